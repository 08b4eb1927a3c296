// ctest-labels: unit
#include <gtest/gtest.h>

#include <string>

#include "common/base64.h"

namespace tenvik {
namespace {

TEST(Base64, EncodesTheStandardVectorsWithPadding) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(base64_encode(bytes), expected) << bytes;
}

TEST(Base64, UsesPlusAndSlashAndNoLineBreaks) {
    EXPECT_EQ(base64_encode(std::string("\xfb\xff\xbf", 3)), "+/+/");
    std::string long_input(200, '\0');
    std::string encoded = base64_encode(long_input);
    EXPECT_EQ(encoded.size(), 268u);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    EXPECT_EQ(encoded.substr(0, 8), "AAAAAAAA");
}

}  // namespace
}  // namespace tenvik
