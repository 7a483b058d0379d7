#pragma once
// A small folder of zip code files for qrxfind: nine rows in four states, two rows of one
// zip code, an accented city, the companion files with text that needs quoting in every
// format (commas, quotes, a tab, an escape sequence, a wide character, a memo of two
// lines) and a caption.

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Process.h"

namespace findtest {

// Writes the fixture into `dir`; `companions`: TAX.DBZ, MEMO.DBZ and QRX.LBL too;
// `coordinates`: the coordinates of every zip code but 43701-1234.
void MakeFixture(const std::filesystem::path& dir, bool companions = true, bool coordinates = true);

// The built qrxfind run in `dir` with `args`.
testsupport::ProcessResult Qrxfind(const std::filesystem::path& dir,
                                   const std::vector<std::string>& args);

// The names of the files in `dir` with their contents, to show that nothing changed.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::filesystem::path& dir);

}  // namespace findtest
