// The Debian package as `cpack -G DEB` makes it: the installation under /usr, owned by root,
// with the libraries it needs as dependencies, and programs that run from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/packaging/InstalledFiles.h"
#include "tests/support/Process.h"

namespace packagingtest {
namespace {

namespace fs = std::filesystem;
using testsupport::RunProcess;

std::string Field(const fs::path& deb, const std::string& name) {
    const auto r = RunProcess(DPKG_DEB_PROGRAM, {"-f", deb.string(), name}, deb.parent_path());
    return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
}

TEST(Package, HoldsTheInstallationUnderUsrAndNamesWhatItNeeds) {
    testsupport::TempDir dir;
    const auto made = RunProcess(CPACK_PROGRAM,
                                 {"--config", std::string(BUILD_DIR) + "/CPackConfig.cmake", "-G",
                                  "DEB", "-B", dir.Path().string()},
                                 dir.Path(), "", std::chrono::seconds(120));
    ASSERT_EQ(made.exitStatus, 0) << made.out << made.err;
    std::vector<fs::path> debs;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().extension() == ".deb") debs.push_back(entry.path());
    ASSERT_EQ(debs.size(), 1u) << made.out;
    const fs::path deb = debs.front();
    EXPECT_EQ(deb.filename().string().rfind("qrx_" QRX_VERSION "_", 0), 0u) << deb;

    EXPECT_EQ(Field(deb, "Package"), "qrx");
    EXPECT_EQ(Field(deb, "Version"), QRX_VERSION);
    const std::string depends = Field(deb, "Depends");
    // Linked statically, the programs carry SQLite and the terminal library.
    std::vector<std::string> needed = {"libc6", "libstdc++6"};
    if (!QRX_STATIC_PROGRAMS) needed.insert(needed.end(), {"libsqlite3-0", "libncursesw6"});
    for (const std::string& library : needed)
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;
    EXPECT_NE(Field(deb, "Suggests").find("sqlite3"), std::string::npos);

    // The file list: every installed file under ./usr/, owned by root.
    const auto listed = RunProcess(DPKG_DEB_PROGRAM, {"-c", deb.string()}, dir.Path());
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    std::vector<std::string> files;
    std::istringstream lines(listed.out);
    for (std::string mode, owner, size, date, time, name;
         lines >> mode >> owner >> size >> date >> time >> name;) {
        EXPECT_EQ(owner, "root/root") << name;
        if (mode[0] != 'd') files.push_back(name);
    }
    std::vector<std::string> expected;
    for (std::string_view file : InstalledFiles) expected.push_back("./usr/" + std::string(file));
    EXPECT_EQ(files, expected);

    // Unpacked, the programs run: nothing of the build folder is needed.
    const auto unpacked = RunProcess(DPKG_DEB_PROGRAM, {"-x", deb.string(), "root"}, dir.Path());
    ASSERT_EQ(unpacked.exitStatus, 0) << unpacked.err;
    for (std::string_view program : Programs) {
        const auto r = RunProcess(dir.Path() / "root/usr/bin" / program, {"--version"}, dir.Path());
        EXPECT_EQ(r.out, std::string(program) + " " QRX_VERSION "\n");
    }
}

}  // namespace
}  // namespace packagingtest
