#pragma once
// The coordinates a damaged QRX.DBZ still holds, for its repair. The table of points of
// either layout (zipdb/Coordinates.h: the runs of the packed one, the rows of the other) is
// read like the data table, page by page from its root and, when its tree is not whole, from
// the leaves nothing else reaches; a damaged run is left out whole. The zip codes' runs or
// index are never read, since the points alone rebuild them (zipdb::WriteCoordinates writes
// the packed layout anew).

#include <vector>

#include "zipdb/Coordinates.h"
#include "zipdb/repair/PageReader.h"
#include "zipdb/repair/TableDescription.h"

namespace zipdb::repair {

struct SalvagedCoordinates {
    bool inFile = false;           // the file has coordinate tables, or points of them were found
    std::vector<ZipPoint> points;  // every point that could be read, in the order written
};

// For a file of QRXInfo; nothing for any other table, which has no coordinates.
SalvagedCoordinates SalvageCoordinates(const PageReader& pages, const TableDescription& table);

}  // namespace zipdb::repair
