// ctest-labels: unit
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/os_name.h"
#include "settings/mac_app_utils.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

// "{T}" in a path stands for the temporary directory that holds the fake bundle.
std::string expand(std::string text, const std::filesystem::path& root) {
    // Searches from the start after each replacement until no "{T}" is left, so the root path
    // itself must not contain that text, or the loop would not end.
    for (std::size_t pos = text.find("{T}"); pos != std::string::npos; pos = text.find("{T}")) {
        text.replace(pos, 3, root.string());
    }
    return text;
}

// Imitates a process on macOS (or another system) whose executable and working
// directory are given, with the listed files present.
class ResourcePaths : public ::testing::Test {
protected:
    void TearDown() override {
        set_os_name(native_os_name_);
        set_process_location(std::nullopt);
    }

    // Only the presence of the files matters to the lookups tested here, so each gets the same
    // small content. The paths are expanded here, which lets the table be written before the
    // temporary directory exists.
    static void imitate(const std::filesystem::path& root, const std::string& os, const std::string& executable,
                        const std::string& working_directory, const std::vector<std::string>& files) {
        for (const std::string& file : files) testing::write_file(expand(file, root), "{}");
        set_os_name(os);
        set_process_location(ProcessLocation{expand(executable, root), expand(working_directory, root)});
    }

private:
    // Taken before imitate() changes the name, so TearDown can restore it.
    std::string native_os_name_ = os_name();
};

// kExe lies in the bundle's MacOS folder and kRes is the Resources folder beside it. kOutside and
// kPlainDir contain no bundle marker, so a case can turn on the executable or the working
// directory separately.
const std::string kExe = "{T}/A.app/Contents/MacOS/A";
const std::string kRes = "{T}/A.app/Contents/Resources";
const std::string kOutside = "{T}/bin/tenvik";
const std::string kPlainDir = "{T}/work";

struct BundleCase {
    const char* name;
    std::string executable;
    std::string working_directory;
    std::vector<std::string> files;
    // The call is deferred because the table is built before imitate() sets the location the
    // lookup depends on.
    std::function<std::string()> query;
    std::string expected;
};

std::function<std::string()> app_resource_path() { return [] { return get_app_resource_path(); }; }
// The name is captured by copy, so the closure stays valid after this function returns.
std::function<std::string()> resource_file(std::string relative) {
    return [relative] { return get_resource_file_path(relative); };
}
std::function<std::string()> default_imgs() { return [] { return get_default_imgs_path(); }; }
// Turns the flag into text so that it fits the same string comparison as the path lookups.
std::function<std::string()> mac_app() { return [] { return std::string(is_mac_app() ? "yes" : "no"); }; }

// With kExe the base is the executable's path with MacOS replaced by Resources, that is kRes +
// "/A". The file lookup then searches the parent, kRes, first. A base ending in "Resources" is not
// cut back: for MyResources the search starts in kRes + "/MyResources", so kRes + "/data.txt" is
// not found and the relative name comes back unchanged.
TEST_F(ResourcePaths, BundleCasesOnMacOs) {
    // In the working-directory rows the path is cut after the last .app/Contents on its line and
    // Resources is added; the directory's last component, such as MacOS, is then tried as a child
    // folder. At least one character must precede .app, so ".app/Contents" alone gives an empty
    // path. With two lines, the first one that matches decides.
    const BundleCase cases[] = {
        // Outside any bundle nothing changes, whatever exists.
        {"outside", kOutside, kPlainDir, {kPlainDir + "/config.json"}, mac_app(), "no"},
        {"outside path", kOutside, kPlainDir, {kPlainDir + "/config.json"}, resource_file("config.json"),
         "config.json"},
        {"outside resource path", kOutside, kPlainDir, {}, app_resource_path(), ""},
        {"outside imgs", kOutside, kPlainDir, {}, default_imgs(), "imgs"},
        // The markers are tested case-sensitively on the whole text.
        {"marker case", "{T}/A.App/Contents/MacOS/A", "{T}/A.App/Contents", {}, mac_app(), "no"},
        {"executable marker", kExe, kPlainDir, {}, mac_app(), "yes"},
        {"working directory marker", kOutside, "{T}/A.app/Contents", {}, mac_app(), "yes"},

        // The executable's name stays at the end of the resource path when no probe succeeds.
        {"no probe succeeds", kExe, kPlainDir, {kRes + "/config.json"}, app_resource_path(), kRes + "/A"},
        {"parent of the resource path", kExe, kPlainDir, {kRes + "/config.json"}, resource_file("config.json"),
         kRes + "/config.json"},
        {"base holds the settings", kExe, kPlainDir, {kRes + "/A/config.json"}, app_resource_path(), kRes + "/A"},
        {"named child holds the settings", kExe, kPlainDir, {kRes + "/A/A/config.json"}, app_resource_path(),
         kRes + "/A/A"},
        {"sibling Resources holds the settings", kExe, kPlainDir, {kRes + "/Resources/config.json"},
         app_resource_path(), kRes + "/Resources"},
        {"every marker is replaced", "{T}/X.app/Contents/MacOS/Y.app/Contents/MacOS/Y", kPlainDir, {},
         app_resource_path(), "{T}/X.app/Contents/Resources/Y.app/Contents/Resources/Y"},

        // Probes in order: resources_dir, its tenvik_AI folder, the resource path itself.
        {"direct file wins", kExe, kPlainDir, {kRes + "/prompt.txt", kRes + "/tenvik_AI/prompt.txt"},
         resource_file("prompt.txt"), kRes + "/prompt.txt"},
        {"tenvik_AI folder", kExe, kPlainDir, {kRes + "/tenvik_AI/prompt.txt"}, resource_file("prompt.txt"),
         kRes + "/tenvik_AI/prompt.txt"},
        {"resource path itself", kExe, kPlainDir, {kRes + "/A/config.json", kRes + "/A/prompt.txt"},
         resource_file("prompt.txt"), kRes + "/A/prompt.txt"},
        {"nothing found", kExe, kPlainDir, {kRes + "/config.json"}, resource_file("imgs/screen.png"),
         "imgs/screen.png"},
        {"folder found", kExe, kPlainDir, {kRes + "/imgs/screen.png"}, default_imgs(), kRes + "/imgs"},
        {"imgs not in the bundle", kExe, kPlainDir, {kRes + "/config.json"}, default_imgs(), "imgs"},
        // An executable whose name ends in "Resources" is taken as the resource directory itself.
        {"suffix test", "{T}/A.app/Contents/MacOS/MyResources", kPlainDir, {kRes + "/data.txt"},
         resource_file("data.txt"), "data.txt"},
        {"suffix test finds inside", "{T}/A.app/Contents/MacOS/MyResources", kPlainDir,
         {kRes + "/MyResources/data.txt"}, resource_file("data.txt"), kRes + "/MyResources/data.txt"},

        // Working-directory branch, the executable outside any bundle.
        {"working directory in Resources", kOutside, kRes, {}, app_resource_path(), kRes},
        {"working directory finds a file", kOutside, kRes, {kRes + "/config.json"}, resource_file("config.json"),
         kRes + "/config.json"},
        {"last component of the working directory", kOutside, "{T}/A.app/Contents/MacOS",
         {kRes + "/MacOS/config.json"}, app_resource_path(), kRes + "/MacOS"},
        {"the last bundle counts", kOutside, "{T}/x/Outer.app/Contents/Library/Inner.app/Contents/MacOS", {},
         app_resource_path(), "{T}/x/Outer.app/Contents/Library/Inner.app/Contents/Resources"},
        {"nothing before the marker", kOutside, ".app/Contents", {}, app_resource_path(), ""},
        {"the search stops at a line feed", kOutside, "/x/A.app/Contents\n/y/B.app/Contents/z", {},
         app_resource_path(), "/x/A.app/Contents/Resources"},
        {"a later line is searched too", kOutside, ".app/Contents\n/y/B.app/Contents", {}, app_resource_path(),
         "/y/B.app/Contents/Resources"},
    };
    for (const BundleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, because a file left by an earlier one could make a probe
        // succeed that should fail.
        testing::TemporaryDirectory root;
        imitate(root.path(), "Darwin", c.executable, c.working_directory, c.files);
        // The expectation is expanded with the same root as the files; results without "{T}", such
        // as "yes" or "imgs", pass through unchanged.
        EXPECT_EQ(c.query(), expand(c.expected, root.path()));
    }
}

TEST_F(ResourcePaths, OtherSystemsLeaveEveryPathUnchanged) {
    for (const char* os : {"Linux", "Windows"}) {
        SCOPED_TRACE(os);
        testing::TemporaryDirectory root;
        // Executable, working directory and files would all count as a bundle on macOS, so the
        // system name alone must account for the unchanged results.
        imitate(root.path(), os, kExe, kRes, {kRes + "/config.json", kRes + "/imgs/screen.png"});
        EXPECT_FALSE(is_mac_app());
        EXPECT_EQ(get_app_resource_path(), "");
        EXPECT_EQ(get_resource_file_path("config.json"), "config.json");
        EXPECT_EQ(get_default_imgs_path(), "imgs");
    }
}

}  // namespace
}  // namespace tenvik
