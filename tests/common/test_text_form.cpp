// ctest-labels: unit
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/text_form.h"

namespace tenvik {
namespace {

// Pins the one-line text form of JSON values, which follows Python's notation: None, True and
// False, quoted texts, and numbers that keep integers apart from reals. Whole replies come first,
// then texts and numbers on their own, and last format_value, which differs only for a text at the
// top level.
TEST(TextForm, RendersADecodedReplyOnOneLine) {
    Json reply = Json::parse(R"({"a": "it's", "b": [1, 2.0], "c": null, "d": true})");
    EXPECT_EQ(to_text_form(reply), R"({'a': "it's", 'b': [1, 2.0], 'c': None, 'd': True})");
    EXPECT_EQ(to_text_form(Json::parse(R"({"e": {}, "f": [], "g": false, "h": -7, "i": [[{"j": []}]]})")),
              "{'e': {}, 'f': [], 'g': False, 'h': -7, 'i': [[{'j': []}]]}");
}

struct TextCase {
    // Printed on failure, since many of the texts hold characters that can't be seen.
    const char* name;
    std::string text;
    std::string expected;
};

TEST(TextForm, QuotesAndEscapesTexts) {
    const TextCase cases[] = {
        {"plain", "abc", "'abc'"},
        {"empty", "", "''"},
        {"single_quote_only", "it's", R"("it's")"},
        {"double_quote_only", "say \"hi\"", R"('say "hi"')"},
        {"both_quotes", "it's \"x\"", R"('it\'s "x"')"},
        {"backslashes", "a\\b\\\\", R"('a\\b\\\\')"},
        {"backslash_in_double_quotes", "it's\\", R"("it's\\")"},
        {"tab_newline_cr", "a\tb\nc\rd", R"('a\tb\nc\rd')"},
        {"control_characters", std::string("\x00\x01\x1f\x7f", 4), R"('\x00\x01\x1f\x7f')"},
        {"next_line_and_no_break_space", "a\u0085b\u00a0c", R"('a\x85b\xa0c')"},
        {"soft_hyphen_is_format", "a\u00adb", R"('a\xadb')"},
        {"zero_width_joiner", "👨\u200d👩", "'👨\\u200d👩'"},
        {"line_and_paragraph_separators", "a\u2028b\u2029c", R"('a\u2028b\u2029c')"},
        {"ideographic_space", "中\u3000文", R"('中\u3000文')"},
        {"ascii_blank_stays", "a b", "'a b'"},
        {"unassigned", "\u0378\U000e0080", R"('\u0378\U000e0080')"},
        {"private_use", "\ue000\U000f0000", R"('\ue000\U000f0000')"},
        {"byte_order_mark", "\ufeffx", R"('\ufeffx')"},
        {"emoji_and_chinese_as_they_are", "完成 ✅ 😀", "'完成 ✅ 😀'"},
        {"ill_formed_utf8_bytes", "a\xff\xc3(b", R"('a\xff\xc3(b')"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(to_text_form(Json(c.text)), c.expected) << c.name;
}

TEST(TextForm, RendersNumbers) {
    // The two widest integers show that neither the signed nor the unsigned range passes through a
    // double. The smallest one is written as a subtraction because its digits without the sign
    // don't fit a long long.
    const std::pair<Json, const char*> cases[] = {
        {Json(std::numeric_limits<double>::infinity()), "inf"},
        {Json(-std::numeric_limits<double>::infinity()), "-inf"},
        {Json(std::nan("")), "nan"},
        {Json(1e-05), "1e-05"},
        {Json(1e16), "1e+16"},
        {Json(1.5e16), "1.5e+16"},
        {Json(1e15), "1000000000000000.0"},
        {Json(2.0), "2.0"},
        {Json(2), "2"},
        {Json(-9223372036854775807LL - 1), "-9223372036854775808"},
        {Json(18446744073709551615ULL), "18446744073709551615"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(to_text_form(value), expected);
}

TEST(FormatValue, InsertsTextsUnchangedAndOtherValuesInTextForm) {
    // The text form would put this in quotes and write the line feed as \n.
    EXPECT_EQ(format_value(Json("it's\n")), "it's\n");
    EXPECT_EQ(format_value(Json(nullptr)), "None");
    EXPECT_EQ(format_value(Json::array({960.0, 1})), "[960.0, 1]");
}

}  // namespace
}  // namespace tenvik
