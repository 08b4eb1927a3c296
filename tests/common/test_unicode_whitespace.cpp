// ctest-labels: unit
#include <gtest/gtest.h>

// Holds the whitespace test and the trimming to what PCRE2 matches as whitespace, over all code
// points and then on whole texts. The width must be defined before pcre2.h is included, as it
// selects the 8-bit functions used below.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>

#include "common/unicode_whitespace.h"
#include "common/utf8.h"

namespace tenvik {
namespace {

// Trimming and the clean-up must agree with "\s" of the reply patterns.
TEST(UnicodeWhitespace, AgreesWithThePatternWhitespaceOnEveryCodePoint) {
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    // Without PCRE2_UCP, \s would match ASCII whitespace only.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("\\s"), PCRE2_ZERO_TERMINATED, PCRE2_UTF | PCRE2_UCP, &error_code,
                                     &error_offset, nullptr);
    ASSERT_NE(code, nullptr);
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(code, nullptr);
    int whitespace_count = 0;
    for (char32_t c = 0; c < 0x110000; ++c) {
        // Surrogates are not characters and have no valid UTF-8 form to match against.
        if (c >= 0xd800 && c < 0xe000) continue;
        std::string subject;
        append_utf8(subject, c);
        bool pattern_says =
            pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, 0, match, nullptr) >= 0;
        whitespace_count += pattern_says;
        EXPECT_EQ(is_unicode_whitespace(c), pattern_says) << std::hex << static_cast<unsigned>(c);
    }
    // Keeps the loop from passing when both sides find no whitespace at all.
    EXPECT_GT(whitespace_count, 20);
    pcre2_match_data_free(match);
    pcre2_code_free(code);
}

TEST(UnicodeWhitespace, TrimsBothEndsAndStopsAtIllFormedBytes) {
    // In the fifth row the leading blank goes, then the cut-off sequence E3 80 stops the trimming,
    // so the blank after it stays.
    const std::pair<std::string, std::string> cases[] = {
        {"\u3000\t a b\u2029\u00a0\n", "a b"},
        {" \u0085 ", ""},
        {"", ""},
        {"\xa0x\xa0", "\xa0x\xa0"},  // stray continuation bytes, not U+00A0
        {" \xe3\x80 x", "\xe3\x80 x"},
        {"\ufeffx\u200b", "\ufeffx\u200b"},  // format characters are no whitespace
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_unicode_whitespace(text), trimmed) << text;
}

}  // namespace
}  // namespace tenvik
