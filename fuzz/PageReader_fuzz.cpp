// A database file of any bytes, read by the repair's page reader: first as it stands
// (every page, the schema's records, the freelist), then the way isamrepr reads a damaged
// file (its header made readable, the table described, its rows salvaged). Nothing may
// crash, read outside the file or take a page twice.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/Checks.h"
#include "fuzz/TemporaryFolder.h"
#include "zipdb/Engine.h"
#include "zipdb/repair/FileHeader.h"
#include "zipdb/repair/PageReader.h"
#include "zipdb/repair/Salvage.h"
#include "zipdb/repair/TableDescription.h"

namespace {

namespace repair = zipdb::repair;

std::filesystem::path file;

void WriteFile(const std::uint8_t* data, std::size_t size) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, data, size) != ssize_t(size)) std::abort();
    close(fd);
}

void ReadEveryPage(const repair::PageReader& pages, std::size_t size) {
    FUZZ_CHECK(std::uint64_t(pages.PageCount()) * pages.PageSize() <= size);
    FUZZ_CHECK(pages.ReadPage(0).empty() && pages.ReadPage(pages.PageCount() + 1).empty());
    for (std::uint32_t number = 1; number <= pages.PageCount(); ++number) {
        FUZZ_CHECK(pages.ReadPage(number).size() == pages.PageSize());
        const repair::BtreePage page = pages.ReadBtreePage(number);
        FUZZ_CHECK(page.number == number);
        for (const repair::Cell& cell : page.cells) {
            for (std::uint32_t overflow : cell.overflowPages) FUZZ_CHECK(pages.Valid(overflow));
            FUZZ_CHECK(cell.overflowPages.size() <= pages.PageCount());
        }
        if (!repair::IsInterior(page.type)) FUZZ_CHECK(page.Children().empty());
    }
    pages.TableRecords(1);
    std::set<std::uint32_t> free;
    for (const auto& [number, type] : pages.FreePages()) {
        FUZZ_CHECK(pages.Valid(number));
        FUZZ_CHECK(type == repair::PageType::FreeTrunk || type == repair::PageType::FreeLeaf);
        FUZZ_CHECK(free.insert(number).second);
    }
}

// Any record whose first value is a number is taken as a row, keyed by it: more than the
// repair takes, so that salvage sees every kind of key.
bool AnyRow(const repair::RecordValues& record, std::int64_t& key) {
    if (record.empty() || record[0].kind != repair::ValueKind::Integer) return false;
    key = record[0].integer;
    return true;
}

void Salvage(const repair::PageReader& pages, std::uint32_t root,
             const std::vector<std::uint32_t>& otherRoots) {
    const repair::SalvageResult result = repair::SalvageRows(pages, root, otherRoots, AnyRow);
    FUZZ_CHECK(!(result.rowsLost && result.rowsLostAtMost));
    if (result.rowsLost) FUZZ_CHECK(*result.rowsLost >= 0 && result.pagesUnreadable == 0);
    if (result.rowsLostAtMost) FUZZ_CHECK(*result.rowsLostAtMost >= 0);
}

void ReadAsRepair(std::size_t size) {
    try {
        repair::RepairHeader(file);
    } catch (const zipdb::EngineError&) {
        return;  // the first page is destroyed beyond repair
    }
    const repair::PageReader pages(file);  // the header now fits its pages
    ReadEveryPage(pages, size);
    try {
        const repair::TableDescription table = repair::DescribeTable(pages, file, file);
        Salvage(pages, table.root, table.otherRoots);
    } catch (const zipdb::EngineError&) {
        Salvage(pages, 2, {1});  // the table's description is lost: its tree from page 2
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = fuzz::TemporaryFolder("pagereader-fuzz") / "FUZZ.DBZ";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteFile(data, size);
    try {
        const repair::PageReader pages(file);
        ReadEveryPage(pages, size);
    } catch (const zipdb::EngineError&) {
        // No page size fits the first page: refused as destroyed.
    }
    ReadAsRepair(size);
    return 0;
}
