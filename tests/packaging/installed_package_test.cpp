// The installed Debian package as a user meets it: its launchers started by
// name from a shell, in a fresh HOME, on the display of the run. Needs the
// package installed, HOME pointing to an empty folder, a 1920x1080 DISPLAY
// and TENVIK_BINARY_DIR (for the probe window); scripts/test-package sets
// them up. With TENVIK_INSTALLED_ROOT the package is installed in the Debian
// system in that folder instead, whose programs run chrooted into it; HOME
// and the display's socket must be at the same paths inside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/version.h"
#include "packaging/user_settings_edit.h"
#include "support/input_probe.h"
#include "support/program_run.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

fs::path home() {
    const char* value = std::getenv("HOME");
    return value ? value : "";
}

// The root of the system the package is installed in.
fs::path installed_root() {
    const char* value = std::getenv("TENVIK_INSTALLED_ROOT");
    return value && *value ? value : "/";
}

// Started as a user types it into a terminal at home.
std::unique_ptr<testing::ProgramRun> start(const std::string& command) {
    std::vector<std::string> argv{"/bin/sh", "-c", "cd \"$HOME\" && exec " + command};
    if (installed_root() != "/") argv.insert(argv.begin(), {"/usr/sbin/chroot", installed_root().string()});
    return std::make_unique<testing::ProgramRun>(argv, home().string());
}

std::vector<fs::path> report_pages(const fs::path& folder) {
    std::vector<fs::path> pages;
    if (!fs::is_directory(folder / "runs")) return pages;
    for (const auto& entry : fs::directory_iterator(folder / "runs"))
        if (fs::exists(entry.path() / "report.html")) pages.push_back(entry.path() / "report.html");
    return pages;
}

TEST(InstalledPackage, TheConsoleEntryPreparesTheUsersFolderAndClicksTheTargetWindow) {
    const fs::path folder = home() / ".local/share/tenvik";
    ASSERT_FALSE(home().empty());
    ASSERT_FALSE(fs::exists(folder)) << "HOME is not fresh";

    // First start, with no task: the folder is made from the installed defaults.
    auto first = start("tenvik-console");
    first->close_input();
    ASSERT_EQ(first->wait_for_exit(60), 1) << first->output() << first->error_output();
    ASSERT_FALSE(first->output_lines().empty());
    EXPECT_EQ(first->output_lines().front(), std::string("Tenvik ") + tenvik_version());
    for (const char* file : {"config.json", "get_next_action_AI_doubao.txt"})
        EXPECT_EQ(read_file(folder / file), read_file(installed_root() / "usr/share/tenvik" / file)) << file;
    EXPECT_TRUE(fs::is_directory(folder / "imgs"));

    // The user points the settings at the model server, as one edits them.
    testing::FakeChatServer server(testing::click_the_middle_script());
    Json config = testing::point_settings_at(folder / "config.json", server);

    testing::InputProbe probe;
    auto run = start("tenvik-console");
    run->write_input("点击窗口\n");
    run->close_input();
    ASSERT_EQ(run->wait_for_exit(120), 0) << run->output() << run->error_output();
    EXPECT_TRUE(probe.wait_for("press 1 960 540")) << run->output();
    EXPECT_EQ(server.request_count(), 2u);

    EXPECT_EQ(Json::parse(read_file(folder / "config.json")), config) << "the launcher replaced the edited settings";
    std::vector<fs::path> pages = report_pages(folder);
    ASSERT_EQ(pages.size(), 1u) << "no run report in the user's folder";
    EXPECT_NE(read_file(pages[0]).find(tenvik_version()), std::string::npos);
}

TEST(InstalledPackage, TheCaptureToolWritesIntoTheFolderUnderXdgDataHome) {
    const fs::path data_home = home() / "data home";
    auto capture = start("env XDG_DATA_HOME='" + data_home.string() + "' tenvik-capture");
    ASSERT_EQ(capture->wait_for_exit(60), 0) << capture->output() << capture->error_output();
    EXPECT_TRUE(fs::is_regular_file(data_home / "tenvik/imgs/screen.png")) << capture->output();
    EXPECT_TRUE(fs::is_regular_file(data_home / "tenvik/config.json"));
}

}  // namespace
}  // namespace tenvik
