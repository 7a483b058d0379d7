#pragma once
// Which table a damaged file holds and what its rebuilt file gets: read from the schema
// entries and the layout record by the page reader, so that a damaged schema (an entry
// SQLite can no longer parse, an index under a wrong name) or a destroyed layout record
// still tells what to rebuild.
//
// A file of one of the system's three tables (zipdb::SystemTables(), found by the name in
// its schema entry or its layout record) is rebuilt with that table's layout and every
// index the system defines for it, whatever its schema says. A file of any other table is
// rebuilt with the layout its layout record gives and the engine indexes SQLite still
// reads in its schema.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "zipdb/Layout.h"
#include "zipdb/repair/PageReader.h"

namespace zipdb::repair {

struct TableDescription {
    std::string name;  // the system's own spelling for a system table
    Layout layout;
    std::vector<IndexDef> indexes;          // in the order they are created
    std::uint32_t root = 0;                 // the table's b-tree; 0 when its schema entry is lost
    std::vector<std::uint32_t> otherRoots;  // every other b-tree of the file, page 1 first
    bool systemTable = false;
    // The coordinate tables beside QRXInfo (zipdb/Coordinates.h): whether the schema names
    // any of them, and the roots of the tables of points of either layout (0 when its entry
    // is lost or absent): the runs of the packed one, the rows of the other.
    bool coordinateEntries = false;
    std::uint32_t pointRunRoot = 0;
    std::uint32_t coordinateRoot = 0;
};

// `copy` is the working copy the page reader reads (with a readable header), for SQLite
// to read the indexes of a table that is not the system's; `file` names the file in
// messages. Throws NotEngineDatabase for a file that holds several tables, and EngineError
// when the table or its layout cannot be told.
TableDescription DescribeTable(const PageReader& pages, const std::filesystem::path& copy,
                               const std::filesystem::path& file);

}  // namespace zipdb::repair
