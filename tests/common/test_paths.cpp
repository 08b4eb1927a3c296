// ctest-labels: unit
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/paths.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

// Folder names in the user's language, as under C:\Users\张三 on Windows,
// where a path made from a plain string would name another file.
TEST(Paths, NonAsciiNamesReachTheFileSystemUnchanged) {
    testing::TemporaryDirectory directory;
    const std::filesystem::path folder = directory.path() / std::filesystem::path(u8"张三 的文件");
    std::filesystem::create_directory(folder);
    testing::write_file(folder / std::filesystem::path(u8"配置 ✓.json"), "{}");
    const std::string folder_text = folder.string();
    const std::string file_text = path_join({folder_text, "配置 ✓.json"});

    EXPECT_EQ(native_path(file_text), folder / std::filesystem::path(u8"配置 ✓.json"));
    EXPECT_EQ(native_path(file_text).filename().string(), "配置 ✓.json");
    EXPECT_TRUE(path_exists(file_text));
    EXPECT_FALSE(path_exists(path_join({folder_text, "配置.json"})));
    EXPECT_TRUE(path_is_absolute(folder_text));
    EXPECT_EQ(native_path(absolute_path(file_text)), std::filesystem::absolute(native_path(file_text)).lexically_normal());
}

// A path written with "\" (as Windows users and editors write them) has the
// same folder and name as the same path written with "/" on Windows; elsewhere
// "\" is an ordinary character of a name.
TEST(Paths, ParentAndLastComponentSplitAtEitherSeparatorOnWindowsOnly) {
    const bool windows = std::filesystem::path::preferred_separator == L'\\';
    struct Case {
        std::string path;
        std::string parent;
        std::string last;
    };
    const Case cases[] = {
        {"imgs/新建/screen.png", "imgs/新建", "screen.png"},
        {"imgs\\新建\\screen.png", windows ? "imgs\\新建" : "", windows ? "screen.png" : "imgs\\新建\\screen.png"},
        {"imgs\\新建/screen.png", "imgs\\新建", "screen.png"},
        {"imgs/新建\\screen.png", windows ? "imgs/新建" : "imgs", windows ? "screen.png" : "新建\\screen.png"},
        {"/screen.png", "/", "screen.png"},
        {"\\screen.png", windows ? "\\" : "", windows ? "screen.png" : "\\screen.png"},
        {"screen.png", "", "screen.png"},
        {"imgs/", "imgs", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(path_parent(c.path), c.parent) << c.path;
        EXPECT_EQ(path_last_component(c.path), c.last) << c.path;
    }
}

}  // namespace
}  // namespace tenvik
