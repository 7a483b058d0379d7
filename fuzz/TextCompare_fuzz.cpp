// The text comparison is a total order on any bytes: antisymmetric, transitive, blind to
// trailing spaces, to case and to what follows the 255th character.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <string>

#include "base/Utf8.h"
#include "fuzz/Checks.h"
#include "zipdb/TextCompare.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }
int Compare(const std::string& a, const std::string& b) { return Sign(zipdb::CompareText(a, b)); }

// The text with every ASCII and Latin-1 letter in the other case where it has one;
// malformed bytes stay as they are (so they stay malformed).
std::string OtherCase(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const base::utf8::Char c = base::utf8::Decode(s, i);
        if (!c.valid) {
            out += s[i];
        } else {
            char32_t other = base::utf8::UpperLatin1(c.codePoint);
            if (other == c.codePoint && c.codePoint < 0x100) {
                // Lowered: the code points of the upper-case Latin-1 letters are 32 below.
                const bool upper =
                    (c.codePoint >= 'A' && c.codePoint <= 'Z') ||
                    (c.codePoint >= 0xC0 && c.codePoint <= 0xDE && c.codePoint != 0xD7);
                if (upper) other = c.codePoint + 32;
            }
            base::utf8::Append(out, other);
        }
        i += c.length;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    std::array<std::string, 3> t;
    t[0] = input.ConsumeRandomLengthString();
    t[1] = input.ConsumeRandomLengthString();
    t[2] = input.ConsumeRemainingBytesAsString();

    int c[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = Compare(t[i], t[j]);
    for (int i = 0; i < 3; ++i) {
        FUZZ_CHECK(c[i][i] == 0);
        for (int j = 0; j < 3; ++j) FUZZ_CHECK(c[i][j] == -c[j][i]);
    }
    // Transitivity, for every order of the three: x <= y <= z gives x <= z, strictly when
    // either step is strict.
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            for (int z = 0; z < 3; ++z) {
                if (c[x][y] <= 0 && c[y][z] <= 0) {
                    FUZZ_CHECK(c[x][z] <= 0);
                    if (c[x][y] < 0 || c[y][z] < 0) FUZZ_CHECK(c[x][z] < 0);
                }
            }
        }
    }

    for (const std::string& s : t) {
        FUZZ_CHECK(Compare(s, s + "   ") == 0);
        FUZZ_CHECK(Compare(s + " ", t[0]) == Compare(s, t[0]));
        const std::string other = OtherCase(s);
        FUZZ_CHECK(Compare(s, other) == 0);
        FUZZ_CHECK(Compare(other, t[1]) == Compare(s, t[1]));
        // Past the 255th character nothing counts (unless the appended bytes would finish
        // a character the 255th cut short).
        const std::string_view first = base::utf8::FirstChars(s, 255);
        const std::string longer = std::string(first) + t[2];
        if (base::utf8::Length(first) == 255 &&
            base::utf8::PrefixOf(longer, 255).bytes == first.size())
            FUZZ_CHECK(Compare(s, longer) == 0);
    }
    return 0;
}
