/*
 * Turns one JSON text into a tree of JsonValue by recursive descent, with every parsing step
 * moving one shared byte offset forward. The kind of a value is chosen from its first character,
 * and arrays and objects recurse for what they contain. A failure throws at once with the offset
 * reached, so a caller gets either the whole tree or none. Lookups in the finished tree answer a
 * missing key with a shared null value.
 */
#include "tools/qrxprep/Json.h"

#include <cstdlib>
#include <string>

#include "tools/qrxprep/PrepError.h"

namespace qrxprep {
namespace {

// Holds only a view, so the text must outlive the parser. at_ never passes text_.size(), which
// keeps the substr calls from throwing.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    JsonValue Document() {
        JsonValue value = Value(0);
        SkipSpace();
        if (at_ != text_.size()) Fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw PrepError("JSON: " + what + " at byte " + std::to_string(at_));
    }
    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Skips white space even when the character then does not match; only the character itself is
    // left unread.
    bool Take(char c) {
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void Expect(char c) {
        if (!Take(c)) Fail(std::string("expected '") + c + "'");
    }
    // Near the end substr returns fewer characters, so a cut-off word simply does not match. What
    // follows the word is not looked at here: for "truex" the x is left over and Document fails on
    // it.
    bool TakeWord(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    JsonValue Value(int depth) {
        // The outermost value has depth 0, so 65 nested values pass and the next one fails. This
        // bounds the recursion and with it the stack.
        if (depth > 64) Fail("nesting too deep");
        SkipSpace();
        if (at_ >= text_.size()) Fail("unexpected end");
        JsonValue value;
        char c = text_[at_];
        if (c == '{') {
            ++at_;
            value.kind = JsonValue::Kind::Object;
            // The empty object must be caught before the loop, which demands a key on each pass;
            // for the same reason a comma right before the closing brace fails.
            if (Take('}')) return value;
            do {
                SkipSpace();
                std::string key = String();
                Expect(':');
                // A repeated key overwrites the earlier value, so the last one counts.
                value.members[key] = Value(depth + 1);
            } while (Take(','));
            Expect('}');
        } else if (c == '[') {
            ++at_;
            value.kind = JsonValue::Kind::Array;
            if (Take(']')) return value;
            do value.items.push_back(Value(depth + 1));
            while (Take(','));
            Expect(']');
        } else if (c == '"') {
            value.kind = JsonValue::Kind::String;
            value.text = String();
        } else if (TakeWord("true")) {
            value.kind = JsonValue::Kind::Bool;
            value.boolean = true;
        } else if (TakeWord("false")) {
            value.kind = JsonValue::Kind::Bool;
        } else if (TakeWord("null")) {
            value.kind = JsonValue::Kind::Null;
        } else {
            value.kind = JsonValue::Kind::Number;
            value.number = Number();
        }
        return value;
    }

    double Number() {
        std::size_t start = at_;
        // Gathers the whole run of characters a number may contain; strtod must then use up all of
        // it. "1e5" gives 100000, while "1-2" stops after the 1 and fails. A character that starts
        // no value leaves an empty run and is refused here too.
        while (at_ < text_.size() &&
               std::string_view("+-0123456789.eE").find(text_[at_]) != std::string_view::npos)
            ++at_;
        std::string digits(text_.substr(start, at_ - start));
        char* end = nullptr;
        double number = std::strtod(digits.c_str(), &end);
        if (digits.empty() || end != digits.c_str() + digits.size()) Fail("bad number");
        return number;
    }

    std::string String() {
        if (at_ >= text_.size() || text_[at_] != '"') Fail("expected a string");
        ++at_;
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the very last byte leaves the loop and ends in the
            // unterminated-string failure below.
            if (at_ >= text_.size()) break;
            char e = text_[at_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u':
                    out += CodePoint();
                    break;
                default:
                    out += e;  // \" \\ \/
            }
        }
        if (at_ >= text_.size()) Fail("unterminated string");
        ++at_;
        return out;
    }

    // \uXXXX (and a surrogate pair) as UTF-8.
    std::string CodePoint() {
        auto hex4 = [this]() {
            if (at_ + 4 > text_.size()) Fail("bad \\u escape");
            std::string digits(text_.substr(at_, 4));
            char* end = nullptr;
            unsigned long value = std::strtoul(digits.c_str(), &end, 16);
            if (end != digits.c_str() + 4) Fail("bad \\u escape");
            at_ += 4;
            return static_cast<char32_t>(value);
        };
        char32_t cp = hex4();
        if (cp >= 0xd800 && cp < 0xdc00 && TakeWord("\\u")) {
            char32_t low = hex4();
            cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        }
        std::string out;
        // The first byte tells the length, and each following byte carries six bits: 0xe9 becomes
        // c3 a9.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
        return out;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    // Static, so the returned reference outlives the call and lookups can be chained through a
    // missing key.
    static const JsonValue none;
    auto found = members.find(key);
    return found == members.end() ? none : found->second;
}

JsonValue ParseJson(std::string_view text) { return Parser(text).Document(); }

}  // namespace qrxprep
