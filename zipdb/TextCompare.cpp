#include "zipdb/TextCompare.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/Trim.h"
#include "base/Utf8.h"

// The collating sequence. Each character of a text becomes one or two weights, and texts
// compare weight by weight (a text that runs out first is the smaller):
//
//   weight           characters
//   cp < 0x100       every character up to U+00FF that is not a letter, by code point:
//                    controls, space, ASCII punctuation and digits, Latin-1 signs
//   cp               punctuation and symbols beyond Latin-1 (typographic quotes and
//                    dashes, currency, arrows, ..., see IsPunctuationOrSymbol), by code
//                    point: so digits and punctuation always come before letters
//   kLetterBase + n  the letters A to Z, case ignored; accented Latin letters of Latin-1
//                    and Latin Extended-A (U+00C0..U+017F) take their base letter's weight
//                    (É = E, ñ = N, Ł = L, ſ = S), and the ligatures two (Æ = AE, ß = SS,
//                    Œ = OE, Ĳ = IJ, Þ = TH); ª and º rank as A and O
//   kOtherBase + cp  every other character (Greek, Cyrillic, ..., µ), by code point
//   after those      a byte that is not well-formed UTF-8, by byte value
//
// Before comparing, a text is cut after its 255th character and its trailing spaces are
// dropped, so "NEW YORK" equals "new york   " and "Montréal" equals "MONTREAL".

namespace zipdb {

namespace {

constexpr std::size_t kSignificantChars = 255;
constexpr std::uint32_t kLetterBase = 0x110000;  // above every code point
constexpr std::uint32_t kOtherBase = kLetterBase + 0x100;
constexpr std::uint32_t kInvalidBase = kOtherBase + 0x110000;

// The Unicode blocks of punctuation and symbols beyond Latin-1, which rank with the
// punctuation: General Punctuation to Miscellaneous Symbols and Arrows (dashes, quotes,
// currency, letterlike and number forms, arrows, mathematical and technical signs, box
// drawing, shapes, dingbats), Supplemental Punctuation, CJK Symbols and Punctuation,
// the small and full-width punctuation forms, and the emoji and pictograph planes.
constexpr bool IsPunctuationOrSymbol(std::uint32_t cp) {
    return (cp >= 0x2000 && cp <= 0x2BFF) || (cp >= 0x2E00 && cp <= 0x2E7F) ||
           (cp >= 0x3000 && cp <= 0x303F) || (cp >= 0xFE10 && cp <= 0xFE1F) ||
           (cp >= 0xFE30 && cp <= 0xFE6F) || (cp >= 0xFF01 && cp <= 0xFF0F) ||
           (cp >= 0x1F000 && cp <= 0x1FAFF);
}

// The weights of one character: `second` is nonzero for the two-letter ligatures.
struct Weights {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

constexpr std::uint32_t Letter(char upper) { return kLetterBase + std::uint32_t(upper - 'A'); }

// Base letters of U+00C0..U+017F; '\0' marks a non-letter (× and ÷), two characters a
// ligature. Kept as text so that a reader can check it against a code chart.
// clang-format off
constexpr std::string_view kLatinFold[] = {
    // U+00C0 ÀÁÂÃÄÅÆÇ ÈÉÊË ÌÍÎÏ
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    // U+00D0 ÐÑÒÓÔÕÖ× ØÙÚÛÜÝÞß
    "D", "N", "O", "O", "O", "O", "O", "", "O", "U", "U", "U", "U", "Y", "TH", "SS",
    // U+00E0 àáâãäåæç èéêë ìíîï
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    // U+00F0 ðñòóôõö÷ øùúûüýþÿ
    "D", "N", "O", "O", "O", "O", "O", "", "O", "U", "U", "U", "U", "Y", "TH", "Y",
    // U+0100 ĀāĂăĄąĆćĈĉĊċČčĎď
    "A", "A", "A", "A", "A", "A", "C", "C", "C", "C", "C", "C", "C", "C", "D", "D",
    // U+0110 ĐđĒēĔĕĖėĘęĚěĜĝĞğ
    "D", "D", "E", "E", "E", "E", "E", "E", "E", "E", "E", "E", "G", "G", "G", "G",
    // U+0120 ĠġĢģĤĥĦħĨĩĪīĬĭĮį
    "G", "G", "G", "G", "H", "H", "H", "H", "I", "I", "I", "I", "I", "I", "I", "I",
    // U+0130 İıĲĳĴĵĶķĸĹĺĻļĽľĿ
    "I", "I", "IJ", "IJ", "J", "J", "K", "K", "K", "L", "L", "L", "L", "L", "L", "L",
    // U+0140 ŀŁłŃńŅņŇňŉŊŋŌōŎŏ
    "L", "L", "L", "N", "N", "N", "N", "N", "N", "N", "N", "N", "O", "O", "O", "O",
    // U+0150 ŐőŒœŔŕŖŗŘřŚśŜŝŞş
    "O", "O", "OE", "OE", "R", "R", "R", "R", "R", "R", "S", "S", "S", "S", "S", "S",
    // U+0160 ŠšŢţŤťŦŧŨũŪūŬŭŮů
    "S", "S", "T", "T", "T", "T", "T", "T", "U", "U", "U", "U", "U", "U", "U", "U",
    // U+0170 ŰűŲųŴŵŶŷŸŹźŻżŽžſ
    "U", "U", "U", "U", "W", "W", "Y", "Y", "Y", "Z", "Z", "Z", "Z", "Z", "Z", "S",
};
// clang-format on
static_assert(std::size(kLatinFold) == 0x180 - 0xC0);

// Weights of U+0000..U+017F, built once.
struct WeightTable {
    std::array<Weights, 0x180> w{};
    WeightTable() {
        for (std::uint32_t cp = 0; cp < 0x180; ++cp) {
            Weights& x = w[cp];
            if (cp >= 'A' && cp <= 'Z') {
                x.first = Letter(char(cp));
            } else if (cp >= 'a' && cp <= 'z') {
                x.first = Letter(char(cp - 'a' + 'A'));
            } else if (cp == 0xAA || cp == 0xBA) {  // feminine and masculine ordinal
                x.first = Letter(cp == 0xAA ? 'A' : 'O');
            } else if (cp == 0xB5) {  // micro sign: a Greek letter, ranks with the others
                x.first = kOtherBase + 0x3BC;
            } else if (cp >= 0xC0 && !kLatinFold[cp - 0xC0].empty()) {
                const std::string_view base = kLatinFold[cp - 0xC0];
                x.first = Letter(base[0]);
                if (base.size() > 1) x.second = Letter(base[1]);
            } else if (cp < 0x100) {
                x.first = cp;
            } else {
                x.first = kOtherBase + cp;
            }
        }
    }
};
const WeightTable kWeights;

// The significant part of a text: its first 255 characters without trailing spaces.
[[gnu::noinline]] std::string_view FirstSignificantChars(std::string_view s) {
    return s.substr(0, base::utf8::PrefixOf(s, kSignificantChars).bytes);
}

inline std::string_view Significant(std::string_view s) {
    if (s.size() > kSignificantChars) [[unlikely]]
        s = FirstSignificantChars(s);
    return base::TrimTrailingBlanks(s);
}

// Reads the weights of a text one by one.
class WeightReader {
public:
    WeightReader(std::string_view s, std::size_t from) : s_(s), i_(from) {}

    // False at the end of the text.
    bool Next(std::uint32_t& weight) {
        if (pending_ != 0) {
            weight = pending_;
            pending_ = 0;
            return true;
        }
        if (i_ >= s_.size()) return false;
        const auto b = static_cast<unsigned char>(s_[i_]);
        if (b < 0x80) {  // ASCII: one table look-up
            weight = kWeights.w[b].first;
            ++i_;
            return true;
        }
        const base::utf8::Char c = base::utf8::Decode(s_, i_);
        i_ += c.length;
        if (!c.valid) {
            weight = kInvalidBase + c.codePoint;
        } else if (c.codePoint < kWeights.w.size()) {
            weight = kWeights.w[c.codePoint].first;
            pending_ = kWeights.w[c.codePoint].second;
        } else {
            weight = IsPunctuationOrSymbol(c.codePoint) ? c.codePoint : kOtherBase + c.codePoint;
        }
        return true;
    }

private:
    std::string_view s_;
    std::size_t i_;
    std::uint32_t pending_ = 0;
};

inline bool MidChar(std::string_view s, std::size_t i) {
    return i < s.size() && base::utf8::IsContinuation(static_cast<unsigned char>(s[i]));
}

// The full path from byte k on, where the fast path could not decide: from the start of
// the character in which the texts first differ. Any byte that is not a continuation byte
// starts a character, in well-formed and malformed text alike. Kept out of line, so the
// fast path that decides nearly every comparison stays small.
[[gnu::noinline]] int CompareFrom(std::string_view a, std::string_view b, std::size_t k) {
    while (k > 0 && (MidChar(a, k) || MidChar(b, k))) --k;
    WeightReader ra(a, k), rb(b, k);
    for (;;) {
        std::uint32_t wa = 0, wb = 0;
        const bool ha = ra.Next(wa);
        const bool hb = rb.Next(wb);
        if (!ha || !hb) return int(ha) - int(hb);
        if (wa != wb) return wa < wb ? -1 : 1;
    }
}

// The whole comparison: trimmed to the significant part, then byte by byte as far as that
// decides, then character by character.
[[gnu::noinline]] int CompareSignificant(std::string_view a, std::string_view b) {
    a = Significant(a);
    b = Significant(b);
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());

    // Fast path, byte by byte: identical bytes have identical weights, and where both
    // bytes are ASCII their table weights decide (case folded). Both steps keep the two
    // texts at the same character boundary: an ASCII byte is never part of a longer
    // character, so every character that started before it ended before it in both texts.
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t k = 0;
    // Equal runs eight bytes at a time first: keys in an index share long prefixes.
    for (; k + 8 <= n; k += 8) {
        std::uint64_t wa, wb;
        std::memcpy(&wa, pa + k, 8);
        std::memcpy(&wb, pb + k, 8);
        if (wa != wb) break;
    }
    for (; k < n; ++k) {
        const unsigned char ca = pa[k], cb = pb[k];
        if (ca == cb) continue;
        if ((ca | cb) >= 0x80) break;
        const std::uint32_t wa = kWeights.w[ca].first, wb = kWeights.w[cb].first;
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (k == n) {
        if (a.size() == b.size()) return 0;
        // The longer text goes on with more characters, unless the shorter one ended in
        // the middle of a character of the longer (then the decoder must decide).
        if (!MidChar(a, k) && !MidChar(b, k)) return a.size() < b.size() ? -1 : 1;
    }

    return CompareFrom(a, b, k);
}

// The first byte from `k` on, below `n`, in which the two texts differ; `n` when none does.
// Equal bytes are skipped eight at a time: keys in an index share long prefixes.
inline std::size_t Mismatch(const unsigned char* pa, const unsigned char* pb, std::size_t k,
                            std::size_t n) {
    for (; k + 8 <= n; k += 8) {
        std::uint64_t wa, wb;
        std::memcpy(&wa, pa + k, 8);
        std::memcpy(&wb, pb + k, 8);
        if (wa != wb) {
            const std::uint64_t diff = wa ^ wb;
            if constexpr (std::endian::native == std::endian::little)
                return k + std::size_t(std::countr_zero(diff)) / 8;
            else
                return k + std::size_t(std::countl_zero(diff)) / 8;
        }
    }
    while (k < n && pa[k] == pb[k]) ++k;
    return k;
}

}  // namespace

int CompareText(std::string_view a, std::string_view b) {
    // Nearly every comparison of keys is decided here, without trimming: both texts within
    // 255 bytes (so within 255 characters) and first differing at two ASCII bytes neither
    // of which is a space (a space may start the trailing spaces that do not count), where
    // the texts are plain ASCII. The rest, and texts that are equal up to the end of the
    // shorter, take the whole way.
    if (a.size() <= kSignificantChars && b.size() <= kSignificantChars) [[likely]] {
        const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
        const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
        const std::size_t n = std::min(a.size(), b.size());
        std::size_t k = 0;
        for (; (k = Mismatch(pa, pb, k, n)) < n; ++k) {
            const unsigned char ca = pa[k], cb = pb[k];
            if ((ca | cb) >= 0x80 || ca == ' ' || cb == ' ') break;
            const std::uint32_t wa = kWeights.w[ca].first, wb = kWeights.w[cb].first;
            if (wa != wb) return wa < wb ? -1 : 1;
            // The same letter in the other case: the scan goes on after it.
        }
        if (k == n && a.size() == b.size()) return 0;
    }
    return CompareSignificant(a, b);
}

}  // namespace zipdb

namespace zipdb {

bool TextStartsWith(std::string_view text, std::string_view prefix) {
    WeightReader rt(Significant(text), 0), rp(Significant(prefix), 0);
    for (;;) {
        std::uint32_t wt = 0, wp = 0;
        if (!rp.Next(wp)) return true;
        if (!rt.Next(wt) || wt != wp) return false;
    }
}

std::vector<std::uint32_t> TextWeights(std::string_view text) {
    std::vector<std::uint32_t> weights;
    WeightReader reader(Significant(text), 0);
    for (std::uint32_t w = 0; reader.Next(w);) weights.push_back(w);
    return weights;
}

}  // namespace zipdb
