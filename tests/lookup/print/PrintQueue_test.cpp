// Reports through a real print queue: a private CUPS daemon (its own configuration, spool,
// logs and socket in a temporary folder; the machine's own CUPS is never used) with a raw
// queue whose backend writes each job to a file. The destination QRX_PRINTER names, or the
// one chosen when it is unset: lp's default destination, or QRX.PRN when lp has none.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "lookup/print/PrintError.h"
#include "lookup/print/PrintJob.h"
#include "tests/lookup/print/Golden.h"
#include "tests/lookup/print/PrivateCups.h"
#include "tests/support/Process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScopedEnv;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The settings of ClientSettings for the scope, LPDEST and PRINTER unset.
class ClientOf {
public:
    explicit ClientOf(const printtest::PrivateCups& cups) : settings_(ClientSettings(cups)) {
        for (std::string& setting : settings_) {
            const std::size_t equals = setting.find('=');
            setting[equals] = '\0';  // the name, as a C string, stays with the object
            scoped_.push_back(
                std::make_unique<ScopedEnv>(setting.c_str(), setting.substr(equals + 1)));
        }
        scoped_.push_back(std::make_unique<ScopedEnv>("LPDEST", std::nullopt));
        scoped_.push_back(std::make_unique<ScopedEnv>("PRINTER", std::nullopt));
    }

private:
    std::vector<std::string> settings_;
    std::vector<std::unique_ptr<ScopedEnv>> scoped_;
};

TEST(PrintQueue, ReportsReachTheDestinationChosen) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir in(dir.Path());
    printtest::PrivateCups cups(dir.Path());
    const std::string reason = cups.Start();
    if (!reason.empty()) GTEST_SKIP() << "no private print queue: " << reason;
    if (!printtest::Installed("lp")) GTEST_SKIP() << "lp is not installed (cups-client)";
    ClientOf client(cups);
    ASSERT_EQ(cups.AddQueue(), "");

    enum class Where { Queue, QrxPrn, Refused };
    struct Case {
        const char* name;
        std::optional<std::string> setting;
        bool queueIsTheDefault;  // made so before the case (and stays so)
        Where where;
        std::string destination;
    };
    const Case cases[] = {
        {"lp with a queue named", "|lp -d qrxtest", false, Where::Queue, "|lp -d qrxtest"},
        {"lp with no default destination", std::nullopt, false, Where::QrxPrn, "QRX.PRN"},
        {"lp with no default destination, setting empty", "", false, Where::QrxPrn, "QRX.PRN"},
        {"lp with a queue the server does not have", "|lp -d nosuch", false, Where::Refused,
         "|lp -d nosuch"},
        {"lp with a default destination", std::nullopt, true, Where::Queue, "|lp"},
    };
    const std::string report = printtest::GoldenText("single-entry.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.queueIsTheDefault) {
            ASSERT_EQ(cups.MakeQueueTheDefault(), "");
        }
        fs::remove(cups.Printed());
        fs::remove("QRX.PRN");
        ScopedEnv printer("QRX_PRINTER", c.setting);
        print::PrintJob job(print::PrinterDestination());
        std::string message;
        try {
            printtest::PrintSampleEntry(job);
            job.Finish();
        } catch (const print::PrintError& e) {
            message = e.what();
        }
        const std::string start = "Could not print to \"" + c.destination + "\": ";
        switch (c.where) {
            case Where::Queue: {
                EXPECT_EQ(message, "");
                const auto printed = cups.WaitForJob();
                ASSERT_TRUE(printed) << "the job never reached the queue's device:\n"
                                     << cups.ErrorLog();
                EXPECT_EQ(*printed, report);
                EXPECT_FALSE(fs::exists("QRX.PRN"));
                break;
            }
            case Where::QrxPrn:
                EXPECT_EQ(message, "");
                EXPECT_EQ(Read("QRX.PRN"), report);
                break;
            case Where::Refused:
                // lp's complaint (in the user's language), then how to choose the printer.
                EXPECT_TRUE(message.starts_with(start + "lp exited with status 1: ")) << message;
                EXPECT_TRUE(message.ends_with(print::kChooseThePrinter)) << message;
                EXPECT_FALSE(fs::exists("QRX.PRN"));
                break;
        }
    }
}

}  // namespace
