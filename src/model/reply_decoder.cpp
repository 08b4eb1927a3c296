/*
 * Turns JSON text into a Json value by recursive descent over a single byte cursor, pos_.
 * decode_value picks a reader from the next character, and the object and array readers call it
 * again for their contents, which is why depth_ is counted. Each value reader starts with the
 * cursor on its first character and leaves it just after its last, while whitespace between tokens
 * is skipped by the caller. A number is first scanned for its extent and only then converted. The
 * first fault ends the decoding with an exception that carries the position.
 */
#include "model/reply_decoder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>

#include "common/utf8.h"

namespace tenvik {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a character that is no hexadecimal digit, which read_hex4 turns into a fault.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A decimal literal that does not fit a double is far beyond its range in one
// direction: infinite when its leading digit stands at a positive power of ten.
double out_of_range_real(std::string_view literal) {
    bool negative = literal.front() == '-';
    std::size_t exponent_at = literal.find_first_of("eE");
    std::string_view mantissa = literal.substr(0, exponent_at);
    long long exponent = 0;
    if (exponent_at != std::string_view::npos) {
        std::string_view digits = literal.substr(exponent_at + 1);
        bool exponent_negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
        // The cap keeps a long run of exponent digits from overflowing: "1e99999999999" stops at
        // 1'000'000'000, and ten times that still fits a long long.
        for (char c : digits) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
        if (exponent_negative) exponent = -exponent;
    }
    long long position = 0;  // power of ten just above the leading digit, before the exponent
    std::size_t point = mantissa.find('.');
    std::size_t integer_end = point == std::string_view::npos ? mantissa.size() : point;
    std::size_t first = mantissa.find_first_of("123456789");
    // With only zero digits there is no leading digit to place, so the result is a zero that keeps
    // the literal's sign.
    if (first == std::string_view::npos) return negative ? -0.0 : 0.0;
    // "12.5e400" has its point at 2 and its leading digit at 0, so position is 2 and 2 + 400 > 0
    // gives infinity. "0.001e-400" has them at 1 and 4, so position is -2 and the sum of -402
    // gives zero.
    position = first < integer_end ? static_cast<long long>(integer_end - first)
                                   : -static_cast<long long>(first - integer_end - 1);
    double magnitude = position + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

// Expects a literal already checked by decode_number. An integer is tried as signed 64-bit, then
// as unsigned, then falls through to a double: 9223372036854775808 is one too large for the signed
// type and becomes unsigned, while 18446744073709551616 becomes a real.
Json number_from_literal(std::string_view literal, bool integer) {
    const char* first = literal.data();
    const char* last = first + literal.size();
    if (integer) {
        std::int64_t signed_value = 0;
        if (std::from_chars(first, last, signed_value).ec == std::errc()) return Json(signed_value);
        std::uint64_t unsigned_value = 0;
        if (literal.front() != '-' && std::from_chars(first, last, unsigned_value).ec == std::errc()) {
            return Json(unsigned_value);
        }
    }
    double value = 0.0;
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) return Json(out_of_range_real(literal));
    if (error != std::errc() || end != last) throw JsonDecodeError("number literal could not be read");
    return Json(value);
}

class Decoder {
public:
    explicit Decoder(std::string_view text) : text_(text) {}

    Json decode_whole() {
        skip_whitespace();
        Json value = decode_value();
        skip_whitespace();
        // A value must use up the whole text, so "1 2" fails here at char 2.
        if (pos_ != text_.size()) fail("Extra data", pos_);
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what, std::size_t at) const {
        std::string_view before = text_.substr(0, at);
        std::size_t line = 1;
        for (char c : before) line += c == '\n';
        std::size_t line_start = before.rfind('\n');
        line_start = line_start == std::string_view::npos ? 0 : line_start + 1;
        std::size_t column = utf8_code_point_count(before.substr(line_start)) + 1;
        throw JsonDecodeError(what + ": line " + std::to_string(line) + " column " + std::to_string(column) +
                              " (char " + std::to_string(utf8_code_point_count(before)) + ")");
    }

    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    // substr stops at the end of the text, so a word cut short there compares unequal instead of
    // being read past the end.
    bool next_is(std::string_view word) const { return text_.substr(pos_, word.size()) == word; }

    void skip_whitespace() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++pos_;
    }

    Json decode_value() {
        if (at_end()) fail("Expecting value", pos_);
        switch (peek()) {
            case '{': return decode_object();
            case '[': return decode_array();
            case '"': return Json(decode_string());
            default: break;
        }
        // Words come before numbers because "-Infinity" also begins with a minus sign, which
        // decode_number would reject for want of a digit.
        if (Json word; decode_word(word)) return word;
        if (peek() == '-' || is_digit(peek())) return decode_number();
        fail("Expecting value", pos_);
    }

    // The literal names, and the three non-finite reals that JSON itself lacks.
    bool decode_word(Json& out) {
        static const std::pair<std::string_view, Json> words[] = {
            {"null", Json(nullptr)},
            {"true", Json(true)},
            {"false", Json(false)},
            {"NaN", Json(std::numeric_limits<double>::quiet_NaN())},
            {"Infinity", Json(std::numeric_limits<double>::infinity())},
            {"-Infinity", Json(-std::numeric_limits<double>::infinity())},
        };
        for (const auto& [word, value] : words) {
            // Only the prefix is compared; in "nullx" the word is taken and the x is left for the
            // caller to refuse.
            if (next_is(word)) {
                pos_ += word.size();
                out = value;
                return true;
            }
        }
        return false;
    }

    Json decode_number() {
        std::size_t start = pos_;
        if (peek() == '-') ++pos_;
        if (at_end() || !is_digit(peek())) fail("Expecting value", start);
        // A leading zero stands alone, so "012" reads as 0 and the remaining "12" is refused by
        // the caller.
        if (peek() == '0') {
            ++pos_;
        } else {
            skip_digits();
        }
        bool integer = true;
        // The point belongs to the number only when a digit follows. For "1." the cursor stays on
        // the point and the caller reports it.
        if (!at_end() && peek() == '.' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1])) {
            ++pos_;
            skip_digits();
            integer = false;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            // Looks ahead without moving pos_, so that an exponent without digits, as in "1e+",
            // leaves the cursor on the "e" and the number stays the integer 1.
            std::size_t digits_at = pos_ + 1;
            if (digits_at < text_.size() && (text_[digits_at] == '+' || text_[digits_at] == '-')) ++digits_at;
            if (digits_at < text_.size() && is_digit(text_[digits_at])) {
                pos_ = digits_at;
                skip_digits();
                integer = false;
            }
        }
        return number_from_literal(text_.substr(start, pos_ - start), integer);
    }

    void skip_digits() {
        while (!at_end() && is_digit(peek())) ++pos_;
    }

    // Each successful return from a container must undo this increment, or siblings would add up
    // as if nested. A failure need not, since the exception abandons the decoder. Level 512 is
    // accepted and level 513 refused.
    void enter_container(std::size_t at) {
        if (++depth_ > max_json_nesting) fail("Nesting deeper than " + std::to_string(max_json_nesting), at);
    }

    Json decode_object() {
        enter_container(pos_);
        Json object = Json::object();
        // The ordered map finds a name by a linear search; an index of the
        // names keeps wide objects linear.
        Json::object_t& members = object.get_ref<Json::object_t&>();
        std::unordered_map<std::string, std::size_t> place_of_name;
        ++pos_;
        skip_whitespace();
        if (!at_end() && peek() == '}') {
            ++pos_;
            --depth_;
            return object;
        }
        for (;;) {
            if (at_end() || peek() != '"') fail("Expecting property name enclosed in double quotes", pos_);
            std::string name = decode_string();
            skip_whitespace();
            if (at_end() || peek() != ':') fail("Expecting ':' delimiter", pos_);
            ++pos_;
            skip_whitespace();
            Json value = decode_value();
            // The size before appending is the index the new member will get. try_emplace copies
            // the name, leaving it intact for the move below. For {"a":1,"b":2,"a":3} the second
            // "a" finds index 0 and overwrites the 1, giving a 3 and then b 2.
            auto [place, is_new] = place_of_name.try_emplace(name, members.size());
            if (is_new) {
                members.emplace_back(std::move(name), std::move(value));
            } else {
                (members.begin() + static_cast<std::ptrdiff_t>(place->second))->second = std::move(value);
            }
            skip_whitespace();
            if (!at_end() && peek() == '}') break;
            if (at_end() || peek() != ',') fail("Expecting ',' delimiter", pos_);
            // After a comma the loop demands another name, so a trailing comma as in {"a":1,}
            // fails at the brace.
            ++pos_;
            skip_whitespace();
        }
        ++pos_;
        --depth_;
        return object;
    }

    Json decode_array() {
        enter_container(pos_);
        Json array = Json::array();
        ++pos_;
        skip_whitespace();
        if (!at_end() && peek() == ']') {
            ++pos_;
            --depth_;
            return array;
        }
        for (;;) {
            // The empty array was handled above, so a value is required here, and "[1,]" fails at
            // the closing bracket.
            array.push_back(decode_value());
            skip_whitespace();
            if (!at_end() && peek() == ']') break;
            if (at_end() || peek() != ',') fail("Expecting ',' delimiter", pos_);
            ++pos_;
            skip_whitespace();
        }
        ++pos_;
        --depth_;
        return array;
    }

    std::string decode_string() {
        // Steps over the opening quote but remembers it, because an unterminated string is
        // reported where it began.
        std::size_t start = pos_++;
        std::string out;
        for (;;) {
            if (at_end()) fail("Unterminated string starting at", start);
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would pass for control characters.
            unsigned char c = static_cast<unsigned char>(peek());
            if (c == '"') break;
            if (c == '\\') {
                decode_escape(start, out);
            } else if (c < 0x20) {
                fail("Invalid control character at", pos_);
            } else {
                // Copies a whole sequence at a time; a length of zero marks a malformed one.
                std::size_t length = utf8_sequence_length(text_, pos_);
                if (length == 0) fail("Invalid UTF-8 byte at", pos_);
                out.append(text_.substr(pos_, length));
                pos_ += length;
            }
        }
        ++pos_;
        return out;
    }

    void decode_escape(std::size_t string_start, std::string& out) {
        // Faults in the escape are placed at its backslash, except bad hex digits, which read_hex4
        // places itself.
        std::size_t start = pos_;
        ++pos_;
        if (at_end()) fail("Unterminated string starting at", string_start);
        char kind = peek();
        ++pos_;
        switch (kind) {
            case '"': out += '"'; return;
            case '\\': out += '\\'; return;
            case '/': out += '/'; return;
            case 'b': out += '\b'; return;
            case 'f': out += '\f'; return;
            case 'n': out += '\n'; return;
            case 'r': out += '\r'; return;
            case 't': out += '\t'; return;
            case 'u': break;
            default: fail("Invalid \\escape", start);
        }
        char32_t code_point = read_hex4();
        // A low surrogate is valid only as the second half of a pair, and that half is consumed
        // below, so one met here stands alone.
        if (code_point >= 0xdc00 && code_point <= 0xdfff) fail("Unpaired surrogate escape at", start);
        if (code_point >= 0xd800 && code_point <= 0xdbff) {
            if (!next_is("\\u")) fail("Unpaired surrogate escape at", start);
            // Moves past the backslash and the "u", since read_hex4 expects the cursor on the
            // first digit.
            pos_ += 2;
            char32_t low = read_hex4();
            if (low < 0xdc00 || low > 0xdfff) fail("Unpaired surrogate escape at", start);
            code_point = 0x10000 + ((code_point - 0xd800) << 10) + (low - 0xdc00);
        }
        append_utf8(out, code_point);
    }

    // The four digits after a "\u". Like Python, a fault is placed at the "u",
    // and digits that end the text count as a fault too.
    char32_t read_hex4() {
        std::size_t u_at = pos_ - 1;
        // Checked up front so that the four peeks below stay inside the text.
        if (text_.size() - pos_ <= 4) fail("Invalid \\uXXXX escape", u_at);
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hex_value(peek());
            if (digit < 0) fail("Invalid \\uXXXX escape", u_at);
            value = value * 16 + static_cast<char32_t>(digit);
            ++pos_;
        }
        return value;
    }

    // Only a view: the caller's text must outlive the decoder.
    std::string_view text_;
    // Byte offset of the next unread character, never beyond the text's size.
    std::size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

Json decode_json_value(std::string_view text) { return Decoder(text).decode_whole(); }

}  // namespace tenvik
