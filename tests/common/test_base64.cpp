// ctest-labels: unit
#include <gtest/gtest.h>

#include <string>

#include "common/base64.h"

namespace tenvik {
namespace {

struct Base64Case {
    std::string bytes;
    std::string expected;
};

TEST(Base64Encode, MatchesTheStandardAlphabetWithPadding) {
    const Base64Case cases[] = {
        // The test vectors of RFC 4648.
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        // Bytes above 127 and the two last letters of the alphabet.
        {std::string("\xfb\xff\xbf", 3), "+/+/"},
        {std::string("\x00\x00\x00\xff", 4), "AAAA/w=="},
        {std::string("\x89PNG\r\n\x1a\n", 8), "iVBORw0KGgo="},
    };
    for (const Base64Case& c : cases) EXPECT_EQ(base64_encode(c.bytes), c.expected) << c.expected;
}

TEST(Base64Encode, LongInputHasNoLineBreaks) {
    std::string encoded = base64_encode(std::string(3000, 'a'));
    EXPECT_EQ(encoded.size(), 4000u);
    EXPECT_EQ(encoded.find_first_not_of("YWFh"), std::string::npos);
}

}  // namespace
}  // namespace tenvik
