#pragma once
// An engine on a temporary folder with the QRXInfo table open as table 1.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TempFolder.h"
#include "base/Trim.h"
#include "zipdb/Engine.h"

namespace zipdb::test {

inline constexpr int kZip = 1;

struct ZipRow {
    std::string zip, city, state = "NY", area = "", county = "", areaCode = "";
};

inline ZipRecord MakeRecord(const ZipRow& r) {
    ZipRecord rec;
    rec.SetZipCode(r.zip);
    rec.SetCity(r.city);
    rec.SetState(r.state);
    rec.SetArea(r.area);
    rec.SetCounty(r.county);
    rec.SetAreaCode(r.areaCode);
    return rec;
}

inline void Add(Engine& engine, const ZipRow& r) { engine.Insert(kZip, MakeRecord(r)); }

// Every entry of the current folder with its size and time of last change.
inline std::vector<std::string> FilesWithTimes() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::error_code ec;
        const auto size = e.is_regular_file(ec) ? e.file_size(ec) : 0;
        out.push_back(e.path().filename().string() + " " + std::to_string(size) + " " +
                      std::to_string(e.last_write_time(ec).time_since_epoch().count()));
    }
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string Trim(std::string_view s) { return std::string(base::TrimTrailingBlanks(s)); }

class EngineTest : public ::testing::Test {
protected:
    // Opens QRX.DBZ as table 1, creating the six indexes when `withIndexes`.
    void OpenZip(bool withIndexes = true) {
        engine_->OpenTable("QRX.DBZ", "QRXInfo", kZip, QRXInfoLayout());
        if (!withIndexes) return;
        for (const IndexDef& index : QRXInfoIndexes()) {
            engine_->CreateIndex(kZip, index.name, false, index.columns);
        }
    }
    void Add(const ZipRow& r) { engine_->Insert(kZip, MakeRecord(r)); }
    void Reopen() {
        engine_ = std::make_unique<Engine>();
        OpenZip(false);
    }
    // The current row's city, trimmed; throws EngineError without a current row.
    std::string City() {
        ZipRecord rec;
        engine_->Retrieve(kZip, rec);
        return Trim(rec.City());
    }
    // Every city from MoveFirst to AtEnd under the current index.
    std::string Walk() {
        std::string out;
        for (engine_->MoveFirst(kZip); !engine_->AtEnd(kZip); engine_->MoveNext(kZip)) {
            out += (out.empty() ? "" : " ") + City();
        }
        return out;
    }

    TempFolder folder_;
    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>();
};

}  // namespace zipdb::test
