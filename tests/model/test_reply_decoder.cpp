// ctest-labels: unit
#include <gtest/gtest.h>

#include <string>

#include "common/text_form.h"
#include "model/reply_decoder.h"

namespace tenvik {
namespace {

// Checks decode_json_value with a table of texts and the outcome expected for each.
// decode_or_error turns both a decoded value and a decoding error into one string, so a single
// comparison covers success and failure. Values are compared in a Python-like text form, which
// shows member order and keeps 1 apart from 1.0.
struct DecodeCase {
    std::string text;
    std::string expected;  // the text form, or "error: " and the decoder's description
};

// Text values come out in quotes, so a decoded string can never be mistaken for the unquoted
// "error: " result. Only JsonDecodeError is caught; any other exception fails the test.
std::string decode_or_error(const std::string& text) {
    try {
        return to_text_form(decode_json_value(text));
    } catch (const JsonDecodeError& e) {
        return std::string("error: ") + e.what();
    }
}

// Gives depth opening brackets and as many closing ones, so 2 makes [[]]. The depth must not be
// negative, as it becomes an unsigned length.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(DecodeJsonValue, ReadsOneValueStrictly) {
    const DecodeCase cases[] = {
        {" \t\r\n{\"a\": [1, -2, 0.5, -0.0, 1E2, true, false, null]} ", "{'a': [1, -2, 0.5, -0.0, 100.0, True, False, None]}"},
        {R"("\"\\\/\b\f\n\r\t\u00e9\u4e2d\ud83d\ude00")", R"('"\\/\x08\x0c\n\r\té中😀')"},
        {"\"\\u0000\"", R"('\x00')"},
        {"18446744073709551615", "18446744073709551615"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"100000000000000000000", "1e+20"},
        {"1e400", "inf"},
        {"-1e400", "-inf"},
        {"1e-400", "0.0"},
        {"-Infinity", "-inf"},
        {"[NaN]", "[nan]"},
        {"nan", "error: Expecting value: line 1 column 1 (char 0)"},
        {"\xef\xbb\xbf{}", "error: Expecting value: line 1 column 1 (char 0)"},
        {"\u00a0{}", "error: Expecting value: line 1 column 1 (char 0)"},
        {"{} {}", "error: Extra data: line 1 column 4 (char 3)"},
        {"[1,]", "error: Expecting value: line 1 column 4 (char 3)"},
        {"{\"a\": 1,}", "error: Expecting property name enclosed in double quotes: line 1 column 9 (char 8)"},
        {"01", "error: Extra data: line 1 column 2 (char 1)"},
        {"[1 2]", "error: Expecting ',' delimiter: line 1 column 4 (char 3)"},
        {"{'a': 1}", "error: Expecting property name enclosed in double quotes: line 1 column 2 (char 1)"},
        {"\"中文\n\"", "error: Invalid control character at: line 1 column 4 (char 3)"},
        {"\"abc", "error: Unterminated string starting at: line 1 column 1 (char 0)"},
        {R"("\x")", "error: Invalid \\escape: line 1 column 2 (char 1)"},
        // Escape faults stand where Python's decoder puts them: at the "u".
        {R"("\u12g4")", "error: Invalid \\uXXXX escape: line 1 column 3 (char 2)"},
        {R"({"a": "\u12g4"})", "error: Invalid \\uXXXX escape: line 1 column 9 (char 8)"},
        {R"("\u12)", "error: Invalid \\uXXXX escape: line 1 column 3 (char 2)"},
        {R"("\u1234)", "error: Invalid \\uXXXX escape: line 1 column 3 (char 2)"},
        {R"("\ud800\u12g4")", "error: Invalid \\uXXXX escape: line 1 column 9 (char 8)"},
        {R"("\ud800\udc00)", "error: Invalid \\uXXXX escape: line 1 column 9 (char 8)"},
        {R"("\ud83d\ude00)", "error: Invalid \\uXXXX escape: line 1 column 9 (char 8)"},
        {R"("\u00e9)", "error: Invalid \\uXXXX escape: line 1 column 3 (char 2)"},
        {R"("\u00e9")", "'é'"},
        // A backslash that ends the text leaves the string unterminated.
        {R"("abc\)", "error: Unterminated string starting at: line 1 column 1 (char 0)"},
        {R"({"a": "中文\)", "error: Unterminated string starting at: line 1 column 7 (char 6)"},
        {R"("\ud800")", "error: Unpaired surrogate escape at: line 1 column 2 (char 1)"},
        {R"("\udc00\ud800")", "error: Unpaired surrogate escape at: line 1 column 2 (char 1)"},
        {"\"\xed\xa0\x80\"", "error: Invalid UTF-8 byte at: line 1 column 2 (char 1)"},
        {"\"\xc0\xaf\"", "error: Invalid UTF-8 byte at: line 1 column 2 (char 1)"},
        {"\n\n  x", "error: Expecting value: line 3 column 3 (char 4)"},
        // A repeated name keeps its first place and its last value, at every depth.
        {R"({"b": 1, "a": 2, "b": 3, "a": {"c": 4, "d": 5, "c": 6}})", "{'b': 3, 'a': {'c': 6, 'd': 5}}"},
        {nested(max_json_nesting), nested(max_json_nesting)},
        {nested(max_json_nesting + 1), "error: Nesting deeper than 512: line 1 column 513 (char 512)"},
    };
    // The text is printed on failure because the cases have no names, and EXPECT lets the
    // remaining cases run.
    for (const DecodeCase& c : cases) EXPECT_EQ(decode_or_error(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace tenvik
