// The command map's wrapper: a command that fails for anything but damage shows its message
// in a box and the program goes on; damage and every other exception end the program.

#include "lookup/LookupProgram.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>

#include "base/FileError.h"
#include "lookup/print/PrintError.h"
#include "tests/lookup/Fixture.h"

namespace lookuptest {
namespace {

using zipdb::EngineError;
using zipdb::ErrorKind;

struct FailureCase {
    const char* name;
    std::function<void()> fail;
    bool goesOn;  // shown in a box, the program goes on; otherwise the exception escapes
};

TEST(RunCommand, ShowsFailuresThatLeaveTheFilesSoundAndLetsTheRestThrough) {
    const std::vector<FailureCase> cases = {
        {"Busy", [] { throw EngineError("QRX.DBZ: in use", ErrorKind::Busy); }, true},
        {"CannotWrite", [] { throw EngineError("TAX.DBZ: disk full", ErrorKind::CannotWrite); },
         true},
        {"NoCurrentRow", [] { throw EngineError("no current row", ErrorKind::NoCurrentRow); },
         true},
        {"OtherEngineError", [] { throw EngineError("a misuse"); }, true},
        {"LookupError", [] { throw lookup::LookupError("QRX.LBL: Path/File access error"); }, true},
        {"PrintError",
         [] { throw print::PrintError("Could not print to \"|lp\": lp exited with status 1"); },
         true},
        {"FileError",
         [] { throw base::FileError("REGISTER.DOC", EIO, "REGISTER.DOC: Input/output error"); },
         true},
        {"Damaged", [] { throw EngineError("QRX.DBZ: damaged", ErrorKind::Damaged); }, false},
        {"AnythingElse", [] { throw std::runtime_error("out of luck"); }, false},
    };
    for (const FailureCase& c : cases) {
        Program qrx;
        MakeZipDatabase("QRX.DBZ", FivePlaces());
        qrx.Start();
        if (!c.goesOn) {
            EXPECT_ANY_THROW(lookup::RunCommand(qrx.P(), c.fail)) << c.name;
            EXPECT_FALSE(qrx.OnScreen("Error")) << c.name;
            continue;
        }
        std::string message;
        try {
            c.fail();
        } catch (const std::exception& e) {
            message = e.what();
        }
        qrx.View().PushAction([&] {
            EXPECT_TRUE(qrx.OnScreen(message)) << c.name;
            EXPECT_TRUE(qrx.OnScreen(" Error ")) << c.name;
        });
        qrx.View().PressKey(screen::key::Enter);  // OK
        EXPECT_FALSE(lookup::RunCommand(qrx.P(), c.fail)) << c.name;
        EXPECT_EQ(qrx.View().Pending(), 0u) << c.name << ": the box did not wait for OK";
        EXPECT_TRUE(lookup::RunCommand(qrx.P(), [] {})) << c.name;
        qrx.Key(screen::key::PageDown);
        EXPECT_EQ(qrx.Boxes().zip, "36310") << c.name;
    }
}

// Real failures through the bound handlers.
TEST(CommandMap, AFailingKeyIsReportedAndConsumedAndTheProgramGoesOn) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();
    auto& city = qrx.F().txtCity;
    city.SetCursorPos(3);
    qrx.P().engine.CloseTable(lookup::QRXInfo);  // every move now fails
    qrx.View().PressKey(screen::key::Home);
    qrx.View().PushAction([&] { EXPECT_TRUE(qrx.OnScreen(" Error ")); });
    qrx.View().PressKey(screen::key::Enter);
    qrx.View().Push(screen::CharEvent(U'x'));
    qrx.Continue();
    EXPECT_FALSE(qrx.App().Quitting());
    EXPECT_EQ(qrx.View().Pending(), 0u);
    // Home never reached the box: the character went in where the cursor was.
    EXPECT_EQ(city.Text().substr(0, 5), "ABBxE");
}

TEST(CommandMap, DamageFoundByACommandEndsTheProgram) {
    Program qrx;
    MakeZipDatabase("QRX.DBZ", FivePlaces());
    qrx.Start();  // the program waits: no read transaction holds the file
    std::ofstream("QRX.DBZ", std::ios::binary | std::ios::trunc) << std::string(8192, 'x');
    qrx.View().PressKey(screen::key::PageDown);
    try {
        qrx.Continue();
        ADD_FAILURE() << "the damage went unnoticed";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::Damaged) << e.what();
    }
}

}  // namespace
}  // namespace lookuptest
