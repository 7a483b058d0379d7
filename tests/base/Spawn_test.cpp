// Starting another program: its words as given, no PATH unless asked, its own session when
// asked, and a program that cannot start reported by the call.

#include "base/Spawn.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "tests/support/Process.h"

namespace {

namespace fs = std::filesystem;

TEST(SplitAtBlanks, WordsAtSpacesAndTabs) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(base::SplitAtBlanks(""), Words{});
    EXPECT_EQ(base::SplitAtBlanks(" \t "), Words{});
    EXPECT_EQ(base::SplitAtBlanks("QRX.DBZ stt.bak"), (Words{"QRX.DBZ", "stt.bak"}));
    EXPECT_EQ(base::SplitAtBlanks("  a   b;c\t$x "), (Words{"a", "b;c", "$x"}));
}

// The exit status of a program started with `options`, or the errno it could not start with
// as a negative number.
int StatusOf(const fs::path& program, base::SpawnOptions options = {}) {
    try {
        const pid_t pid = base::Spawn(program, {program.filename().string()}, options);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        return WEXITSTATUS(status);
    } catch (const std::system_error& e) {
        return -e.code().value();
    }
}

TEST(Spawn, ThePathOnlyWhenAsked) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir in(dir.Path());
    fs::create_directory("bin");
    // 7 when it leads a session of its own (field 6 of its stat), else 3.
    std::ofstream("bin/tool")
        << "#!/bin/sh\nset -- $(cat /proc/$$/stat)\n[ \"$6\" = $$ ] && exit 7\nexit 3\n";
    fs::permissions("bin/tool", fs::perms::owner_all);
    testsupport::ScopedEnv path("PATH", (dir.Path() / "bin").string() + ":/usr/bin:/bin");
    EXPECT_EQ(StatusOf("tool"), -ENOENT) << "found through the PATH";
    base::SpawnOptions search;
    search.searchPath = true;
    EXPECT_EQ(StatusOf("tool", search), 3);
    EXPECT_EQ(StatusOf("bin/tool"), 3);
    base::SpawnOptions session = search;
    session.ownSession = true;
    EXPECT_EQ(StatusOf("tool", session), 7) << "not the leader of a session of its own";
    std::ofstream("plain") << "not a program\n";
    EXPECT_EQ(StatusOf("plain"), -EACCES);
}

// Settings given replace the caller's of the same name; the others go with the program.
TEST(Spawn, SettingsReplaceTheCallersOwn) {
    testsupport::TempDir dir;
    testsupport::ScopedChdir in(dir.Path());
    std::ofstream("tool") << "#!/bin/sh\n"
                             "[ \"$QRX_A\" = new ] || exit 1\n"
                             "[ \"$QRX_AB\" = kept ] || exit 2\n"
                             "[ \"$QRX_C\" = added ] || exit 3\n"
                             "exit 0\n";
    fs::permissions("tool", fs::perms::owner_all);
    testsupport::ScopedEnv a("QRX_A", "old"), ab("QRX_AB", "kept"), c("QRX_C", std::nullopt);
    base::SpawnOptions options;
    options.environment = {"QRX_A=new", "QRX_C=added"};
    EXPECT_EQ(StatusOf("tool", options), 0);
    EXPECT_EQ(StatusOf("tool"), 1);
}

}  // namespace
