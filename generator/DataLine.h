#pragma once
// One line of a data file QRX1.DAT to QRX9.DAT: six fields separated by "|", each character
// other than CR, LF, blank and "|" stored lowered by ShiftAmount. Decoded bytes are
// ISO-8859-1; they become UTF-8 when a record is filled. Fields after the sixth never go
// into QRXInfo; the data files that qrxprep writes carry the zip code's latitude,
// longitude and accuracy mark there (fields 7 to 9), which the generator keeps beside it.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "zipdb/Coordinates.h"
#include "zipdb/Record.h"

namespace generator {

// The amount by which the supplied data files were lowered.
constexpr int ShiftAmount = 5;

// The decoded line, of the same length, into `decoded` (its storage is reused). Throws
// GenerationError "Illegal function call" when a decoded code would be above 255.
void DecodeLine(std::string_view stored, std::string& decoded);
inline std::string DecodeLine(std::string_view stored) {
    std::string decoded;
    DecodeLine(stored, decoded);
    return decoded;
}

// The first control character of a decoded line other than the tab (codes 0 to 31; the
// line ends never occur inside a line), or npos. The data files hold none: a line with one
// comes from a damaged file or one that is not a data file at all.
std::size_t FindControlCharacter(std::string_view decoded);

// The field of `text` that starts at `position` (1-based; below 1 counts as 1), which is
// advanced past the field's "|". Blanks, tabs and NULs before the field's first other
// character stay in the field, but a field made only of them at the end of the text is
// empty. The field is a part of `text`.
std::string_view NextField(int& position, std::string_view text);

// The field texts of the line being processed, entries 1 to Capacity. A split overwrites
// entries 1 up to and including the first empty field; later entries keep what an earlier
// line left there, so only the first Filled() entries belong to the current line.
class LineFields {
public:
    static constexpr int Capacity = 20;

    void Split(std::string_view decoded);
    const std::string& Entry(int k) const { return entries_.at(static_cast<std::size_t>(k - 1)); }
    int Filled() const { return filled_; }

private:
    std::array<std::string, Capacity> entries_;
    int filled_ = 0;
};

// Fills ZipCode, State, Area, City, County and AreaCode from entries 1 to 6, converted to
// UTF-8. Columns after the first empty field are stored blank: entries left over from an
// earlier line would put one zip code's data into another's record.
void FillZipRecord(const LineFields& fields, zipdb::ZipRecord& record);

// The location of the record's zip code from fields 7 (latitude) and 8 (longitude), in
// decimal degrees, and the accuracy mark of field 9 (a digit 1 to 6, else 0). None when the
// line has no such fields or they are not coordinates: such a zip code has no location.
std::optional<zipdb::ZipPoint> LinePoint(const LineFields& fields, const zipdb::ZipRecord& record);

}  // namespace generator
