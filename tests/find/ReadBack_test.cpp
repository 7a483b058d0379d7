// What qrxfind writes, read back by other programs' parsers: CSV by Python's csv module,
// JSON by its json module and by jq. The fixture's texts hold commas, quotes, a tab, an
// escape sequence, a wide character and a memo of two lines; each must come back whole.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/find/FindFixture.h"

namespace findtest {
namespace {

class ReadBack : public ::testing::Test {
protected:
    void SetUp() override { MakeFixture(dir_.Path()); }

    // Runs qrxfind with `args` into a file, then python3 `script` on that file.
    std::string Python(const std::vector<std::string>& args, const std::string& script) {
        auto r = Qrxfind(dir_.Path(), args);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        { std::ofstream(dir_.Path() / "out", std::ios::binary) << r.out; }
        auto py = testsupport::RunProcess(PYTHON3, {"-c", script, "out"}, dir_.Path());
        EXPECT_EQ(py.exitStatus, 0) << py.err;
        return py.out;
    }
    testsupport::TempDir dir_;
};

// Every row's user field, notes and memo as Python's repr shows them.
const std::string kExpected =
    "['49007', 'A, \"B\"', 'tab\\there \\x1b[31mred', '']\n"
    "['49085', '東京 6%', 'call first', 'line one\\r\\nline, \"two\"']\n"
    "['49085', '東京 6%', 'call first', 'line one\\r\\nline, \"two\"']\n";

TEST_F(ReadBack, CsvByPythonsCsvModule) {
    const std::string script =
        "import csv, sys\n"
        "rows = list(csv.DictReader(open(sys.argv[1], newline='', encoding='utf-8'), "
        "strict=True))\n"
        "for r in rows: print([r['zip'], r['user'], r['notes'], r['memo']])\n";
    EXPECT_EQ(Python({"49007", "49085", "--format", "csv", "--memo"}, script), kExpected);
}

TEST_F(ReadBack, JsonByPythonsJsonModule) {
    const std::string script =
        "import json, sys\n"
        "for r in json.load(open(sys.argv[1], encoding='utf-8')):\n"
        "    print([r['zip'], r['user'], r['notes'], r['memo']])\n";
    EXPECT_EQ(Python({"49007", "49085", "--format", "json", "--memo"}, script), kExpected);
    const std::string lines =
        "import json, sys\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "    r = json.loads(line)\n"
        "    print([r['zip'], r['user'], r['notes'], r['memo']])\n";
    EXPECT_EQ(Python({"49007", "49085", "--format", "jsonl", "--memo"}, lines), kExpected);
}

TEST_F(ReadBack, JsonByJq) {
    if (std::string(JQ).empty() || std::string(JQ).ends_with("NOTFOUND")) GTEST_SKIP() << "no jq";
    auto r = testsupport::RunProcess(
        "/bin/sh",
        {"-c", "\"$0\" --city kalamazoo --format json --memo | jq -r '.[] | .zip + \"=\" + .user'",
         QRXFIND_BIN},
        dir_.Path());
    EXPECT_EQ(r.out, "49007=A, \"B\"\n49008=\n");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

}  // namespace
}  // namespace findtest
