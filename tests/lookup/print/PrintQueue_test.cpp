// One report through a real print queue: a private CUPS daemon (its own configuration,
// spool, logs and socket in a temporary folder; the machine's own CUPS is never used) with
// a raw queue whose backend writes each job to a file, and QRX_PRINTER="|lp -d qrxtest".

#include <gtest/gtest.h>

#include "lookup/print/PrintError.h"
#include "lookup/print/PrintJob.h"
#include "tests/lookup/print/Golden.h"
#include "tests/lookup/print/PrivateCups.h"
#include "tests/support/Process.h"

namespace {

using testsupport::ScopedEnv;

TEST(PrintQueue, ReportPrintedThroughLp) {
    testsupport::TempDir dir;
    printtest::PrivateCups cups(dir.Path());
    const std::string reason = cups.Start();
    if (!reason.empty()) GTEST_SKIP() << "no private print queue: " << reason;
    if (!printtest::Installed("lp")) GTEST_SKIP() << "lp is not installed (cups-client)";
    ScopedEnv server("CUPS_SERVER", cups.Socket().string());
    ASSERT_EQ(cups.AddQueue(), "");

    ScopedEnv printer("QRX_PRINTER", "|lp -d qrxtest");
    {
        print::PrintJob job(print::PrinterDestination());
        printtest::PrintSampleEntry(job);
        job.Finish();
    }
    const auto printed = cups.WaitForJob();
    ASSERT_TRUE(printed) << "the job never reached the queue's device:\n" << cups.ErrorLog();
    EXPECT_EQ(*printed, printtest::GoldenText("single-entry.txt"));

    // A queue the server does not have: lp's complaint (in the user's language) follows.
    print::PrintJob wrong(print::DestinationFor("|lp -d nosuch"));
    wrong.Print("a line");
    try {
        wrong.Finish();
        ADD_FAILURE() << "lp took a job for a queue that does not exist";
    } catch (const print::PrintError& e) {
        const std::string expected =
            "Could not print to \"|lp -d nosuch\": lp exited with status 1: ";
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
    }
}

}  // namespace
