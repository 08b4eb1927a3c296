// ctest-labels: unit
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os_name.h"
#include "settings/settings_writer.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

// The numbers lie on both sides of the point where the notation changes, and 1.0 beside 80 checks
// that a float with a whole value stays distinct from an integer.
const char* kDocument = R"({"api_config": {"api_key": "", "名称": "豆包 \"引号\" \\ 🚀"},
  "numbers": {"whole": 1.0, "tiny": 1e-05, "big": 1e16, "fifteen": 1e15, "count": 80, "negative": -3, "share": 0.1},
  "flags": [true, false, null], "empty_object": {}, "empty_array": [], "nested": [[1, {"a": "x"}]],
  "control": "tab\tline\ncr\rbell\u0007del\u007f"})";

// 1e15 is written out in full with ".0", while 1e16 takes an exponent with a plus sign. Control
// character 7 stays escaped but 127 comes out as a raw byte, which the raw literal cannot spell as
// an escape, so an ordinary literal is joined on for the end.
const char* kExpected = R"({
    "api_config": {
        "api_key": "",
        "名称": "豆包 \"引号\" \\ 🚀"
    },
    "numbers": {
        "whole": 1.0,
        "tiny": 1e-05,
        "big": 1e+16,
        "fifteen": 1000000000000000.0,
        "count": 80,
        "negative": -3,
        "share": 0.1
    },
    "flags": [
        true,
        false,
        null
    ],
    "empty_object": {},
    "empty_array": [],
    "nested": [
        [
            1,
            {
                "a": "x"
            }
        ]
    ],
    "control": "tab\tline\ncr\rbell\u0007del)"
                               "\x7f\"\n}";

TEST(SettingsWriter, WritesTheSettingsFormatExactly) {
    std::string text = format_settings_text(Json::parse(kDocument), "\n");
    EXPECT_EQ(text, kExpected);
    EXPECT_NE(text.back(), '\n');
}

TEST(SettingsWriter, UsesCarriageReturnLineFeedOnWindowsOnly) {
    // The name has to be set before platform_line_end() is called, which takes no argument and
    // follows the name last set.
    set_os_name("Windows");
    EXPECT_EQ(format_settings_text(Json::parse(R"({"a": [1]})"), platform_line_end()),
              "{\r\n    \"a\": [\r\n        1\r\n    ]\r\n}");
    set_os_name("Linux");
    EXPECT_EQ(platform_line_end(), "\n");
}

TEST(SettingsWriter, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    testing::TemporaryDirectory directory;
    std::string path = directory.file("config.json");
    testing::write_file(path, "{\"old\": true}");
    write_settings_file(path, Json::parse(R"({"new": "值"})"));
    // The old member must be gone: the new document replaces the old one and is not merged into
    // it.
    EXPECT_EQ(testing::read_file(path), "{\n    \"new\": \"值\"\n}");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

}  // namespace
}  // namespace tenvik
