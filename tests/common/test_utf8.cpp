// ctest-labels: unit
#include <gtest/gtest.h>

#include <string>

#include "common/unicode_whitespace.h"
#include "common/utf8.h"

namespace tenvik {
namespace {

// Checks UTF-8 validation and Unicode-aware trimming on literal strings, with accepted and
// rejected input side by side.
TEST(Utf8, ValidatesWellFormedTextOnly) {
    EXPECT_TRUE(is_valid_utf8("plain 中文 ✅ 𝄞"));
    EXPECT_TRUE(is_valid_utf8(""));
    // A byte that starts nothing, a cut sequence, two overlong slashes, a surrogate, a value past
    // U+10FFFF and a stray continuation byte must each fail.
    const char* broken[] = {"\xff", "\xc3", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\x80"};
    for (const char* text : broken) EXPECT_FALSE(is_valid_utf8(text)) << testing::PrintToString(text);
}

TEST(TrimUnicodeWhitespace, StripsAtBothEndsOnly) {
    EXPECT_EQ(trim_unicode_whitespace("\n\n  你好\n世界 \t\n"), "你好\n世界");
    EXPECT_EQ(trim_unicode_whitespace("\xe3\x80\x80全角空格\xc2\xa0"), "全角空格");
    EXPECT_EQ(trim_unicode_whitespace(" \n\t "), "");
    EXPECT_EQ(trim_unicode_whitespace("\xef\xbb\xbftext"), "\xef\xbb\xbftext");  // a byte-order mark is no blank
}

}  // namespace
}  // namespace tenvik
