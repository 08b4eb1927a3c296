// ctest-labels: unit
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "common/text_form.h"
#include "model/reply_parser.h"
#include "support/output_capture.h"

namespace tenvik {
namespace {

// Checks parse_json, which digs a JSON value out of a model's free-form reply, by comparing both
// the result and the exact log. The log shows the path taken: a pattern picks the longest object
// in the text, or failing that the whole text or its brace span is used. The candidate is decoded,
// and if that fails a cleaned form is tried once more before giving up. A second test feeds in
// very large or deeply nested replies and limits the time.
struct ParseCase {
    const char* name;
    std::string reply;
    std::optional<std::string> decoded_text_form;  // nothing when the reply cannot be decoded
    std::string log;
};

// The table below copies this string while it is being initialised, so this and the other
// constants must stay above it: within one file, initialisation follows the order of definition.
const std::string regex_failed = "正则匹配JSON失败，尝试原始方法\n";

std::string extracted(const std::string& candidate) { return "从AI输出中提取的JSON: " + candidate + "\n"; }
// Logged only in the fallback and only when the text holds braces; the array, string and integer
// cases show the failed-match line alone.
std::string braces(const std::string& candidate) { return "提取的有效JSON: " + candidate + "\n"; }
// The lines for a reply that fails twice. When the cleaned text does decode, as with doubled
// braces around a negative number, the log stops after the second of them.
std::string both_failed(const std::string& error, const std::string& cleaned, const std::string& second_error) {
    return "JSON解析错误: " + error + "\n清理后的JSON: " + cleaned + "\n二次解析失败: " + second_error + "\n";
}

// The fill constructor of std::string repeats a single char, whereas 中 takes three bytes, so whole
// pieces are appended instead.
std::string repeated(const std::string& piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += piece;
    return out;
}

// 30 characters, 72 bytes; and 31 characters, 31 bytes.
const std::string chinese_30 = "{\"s\": \"" + repeated("中", 21) + "\"}";
// The frame around the value is 9 characters, and 9 + 22 = 31. This beats chinese_30 by one
// character although it has 41 bytes fewer.
const std::string ascii_31 = "{\"s\": \"" + std::string(22, 'x') + "\"}";
// Also 31 characters, but 9 + 66 = 75 bytes. It ties with ascii_31 in characters, so the earlier
// of the two must win; a count in bytes would choose this one.
const std::string chinese_31 = "{\"s\": \"" + repeated("中", 22) + "\"}";

// The doubled braces show two routes. With the value -1 the pattern finds nothing, the whole span
// fails to decode at its second brace, and the cleaned text with single braces succeeds. With a
// string value the pattern finds the inner object straight away, so no cleaning is needed.
const ParseCase parse_cases[] = {
    {"fenced", "```json\n{\"a\": 1}\n```", "{'a': 1}", extracted("{\"a\": 1}")},
    {"blank_before_fence_keeps_it", " ```json\n{\"a\": 1}\n```", "{'a': 1}", extracted("{\"a\": 1}")},
    {"blank_after_fence_keeps_it", "```json\n{\"a\": 1}\n``` ", "{'a': 1}", extracted("{\"a\": 1}")},
    {"prose_around", "好的，下一步：{\"action\": \"click\", \"n\": 2} 完成。", "{'action': 'click', 'n': 2}",
     extracted("{\"action\": \"click\", \"n\": 2}")},
    {"longer_of_two_wins", "{\"a\": 1} then {\"bb\": 22}", "{'bb': 22}", extracted("{\"bb\": 22}")},
    {"first_of_equal_length_wins", "{\"a\": 1} {\"b\": 2}", "{'a': 1}", extracted("{\"a\": 1}")},
    {"length_in_characters_not_bytes", chinese_30 + " " + ascii_31, "{'s': '" + std::string(22, 'x') + "'}",
     extracted(ascii_31)},
    {"equal_characters_first_wins_whatever_bytes", ascii_31 + " " + chinese_31,
     "{'s': '" + std::string(22, 'x') + "'}", extracted(ascii_31)},
    {"doubled_braces_negative_number", "{{\"a\": -1}}", "{'a': -1}",
     regex_failed + braces("{{\"a\": -1}}") +
         "JSON解析错误: Expecting property name enclosed in double quotes: line 1 column 2 (char 1)\n"
         "清理后的JSON: {\"a\": -1}\n"},
    {"doubled_braces_inner_match", "{{\"a\": \"b\"}}", "{'a': 'b'}", extracted("{\"a\": \"b\"}")},
    {"exponent_number_by_fallback", "{\"a\": 1.5e3}", "{'a': 1500.0}", regex_failed + braces("{\"a\": 1.5e3}")},
    {"empty_object_by_fallback", "{}", "{}", regex_failed + braces("{}")},
    {"array", "[1,2]", "[1, 2]", regex_failed},
    {"text", "\"hello\"", "'hello'", regex_failed},
    {"integer", "42", "42", regex_failed},
    {"integer_and_real_stay_distinct", "{\"a\": 2, \"b\": 2.0}", "{'a': 2, 'b': 2.0}",
     extracted("{\"a\": 2, \"b\": 2.0}")},
    {"plain_prose", "no json here", std::nullopt,
     regex_failed + both_failed("Expecting value: line 1 column 1 (char 0)", "no json here",
                                "Expecting value: line 1 column 1 (char 0)")},
    {"empty", "", std::nullopt,
     regex_failed + both_failed("Expecting value: line 1 column 1 (char 0)", "",
                                "Expecting value: line 1 column 1 (char 0)")},
    {"all_unicode_whitespace", " \n\t\u3000\u00a0\u2028 ", std::nullopt,
     regex_failed + both_failed("Expecting value: line 1 column 1 (char 0)", "",
                                "Expecting value: line 1 column 1 (char 0)")},
    {"raw_line_break_in_string", "{\"a\": \"x\ny\"}", std::nullopt,
     extracted("{\"a\": \"x\ny\"}") + both_failed("Invalid control character at: line 1 column 9 (char 8)",
                                                   "{\"a\": \"x\ny\"}",
                                                   "Invalid control character at: line 1 column 9 (char 8)")},
    {"three_levels_end_one_brace_early", "{\"a\": {\"b\": {\"c\": 1}}}", std::nullopt,
     extracted("{\"a\": {\"b\": {\"c\": 1}}") +
         both_failed("Expecting ',' delimiter: line 1 column 22 (char 21)", "{\"a\": {\"b\": {\"c\": 1}}",
                     "Expecting ',' delimiter: line 1 column 22 (char 21)")},
    {"duplicate_member_first_place_last_value", "{\"a\": 1, \"a\": 2, \"b\": 3}", "{'a': 2, 'b': 3}",
     extracted("{\"a\": 1, \"a\": 2, \"b\": 3}")},
    {"non_finite_words_but_not_inside_strings", "{\"a\": NaN, \"b\": Infinity, \"c\": -Infinity, \"d\": \"NaN -Infinity\"}",
     "{'a': nan, 'b': inf, 'c': -inf, 'd': 'NaN -Infinity'}",
     regex_failed + braces("{\"a\": NaN, \"b\": Infinity, \"c\": -Infinity, \"d\": \"NaN -Infinity\"}")},
    {"byte_order_mark_is_no_json_whitespace", "\xef\xbb\xbf" "42", std::nullopt,
     regex_failed + both_failed("Expecting value: line 1 column 1 (char 0)", "\xef\xbb\xbf" "42",
                                "Expecting value: line 1 column 1 (char 0)")},
    // The log shows the stray byte as an escape, not raw.
    {"invalid_utf8_inside_string", "{\"a\": \"\xff\"}", std::nullopt,
     regex_failed + braces("{\"a\": \"\\xff\"}") +
         both_failed("Invalid UTF-8 byte at: line 1 column 8 (char 7)", "{\"a\": \"\\xff\"}",
                     "Invalid UTF-8 byte at: line 1 column 8 (char 7)")},
    {"invalid_utf8_in_prose_is_passed_over", "\xc0\xaf {\"a\": 1} \xff", "{'a': 1}", extracted("{\"a\": 1}")},
};

class ParseJson : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseJson, DecodesAndLogsEachStep) {
    const ParseCase& c = GetParam();
    // Has to be in place before parse_json is called, since the log is part of what is checked.
    testing::CoutCapture capture;
    std::optional<Json> decoded = parse_json(c.reply);
    std::optional<std::string> text_form;
    // Stays empty when decoding failed, so comparing the two optionals covers both the outcome and
    // the value.
    if (decoded) text_form = to_text_form(*decoded);
    EXPECT_EQ(text_form, c.decoded_text_form);
    // The whole output is compared, so an extra, missing or reordered line fails the case.
    EXPECT_EQ(capture.text(), c.log);
}

// The case name becomes part of the test name, so it must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Replies, ParseJson, ::testing::ValuesIn(parse_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hostile replies: a hang is the fault caught here, so the bound is generous.
struct HostileCase {
    const char* name;
    std::string reply;
    bool decodes;
};

TEST(ParseJsonHostile, FinishesWithoutHanging) {
    const std::size_t megabyte = 1 << 20;
    // The first reply repeats a piece of 100 * 6 + 7 = 607 bytes 1497 times, about 0.9 million
    // bytes. The nested ones go far deeper than the 512 levels the decoder accepts, so they must
    // be refused without exhausting the stack. The four-megabyte object is long but valid, which
    // shows that length alone is no reason to refuse.
    const HostileCase cases[] = {
        // Many cheap matches, each reached only after lazy brackets scan to the end.
        {"backtracking_bomb", repeated(repeated("{\"a\":[", 100) + "{\"b\":1}", megabyte / 700), false},
        {"unclosed_brackets", repeated("{\"a\":[", megabyte / 6) + "}", false},
        {"four_megabyte_object", "{\"a\": \"" + std::string(4 * megabyte, 'x') + "\"}", true},
        {"deep_nesting", repeated("[", megabyte) + repeated("]", megabyte), false},
        {"deep_objects", repeated("{\"a\":", megabyte / 5) + "1" + repeated("}", megabyte / 5), false},
    };
    for (const HostileCase& c : cases) {
        // Keeps the log, which may repeat megabytes of the reply, out of the test output. Failures
        // print the case name for the same reason.
        testing::CoutCapture capture;
        // A steady clock cannot jump when the system time is adjusted, so the measured span is
        // reliable.
        auto start = std::chrono::steady_clock::now();
        std::optional<Json> decoded = parse_json(c.reply);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(decoded.has_value(), c.decodes) << c.name;
        EXPECT_LT(seconds, 5.0) << c.name;
    }
}

}  // namespace
}  // namespace tenvik
