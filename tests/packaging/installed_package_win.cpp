// The installed Windows programs as a user meets them: the console entry
// started in the user's working folder (the current directory), as the
// Start-menu shortcuts start programs, against the fake model server on the
// probe window. TENVIK_INSTALLED_PROGRAMS names the installation folder.
// scripts/windows/check-installer runs it after a silent install.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/paths.h"
#include "common/version.h"
#include "packaging/user_settings_edit.h"
#include "support/input_probe.h"
#include "support/environment_variable.h"
#include "support/program_run.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

TEST(InstalledPrograms, TheConsoleEntryInTheWorkingFolderClicksTheTargetWindow) {
    const std::optional<std::string> programs = testing::environment_variable("TENVIK_INSTALLED_PROGRAMS");
    ASSERT_TRUE(programs.has_value());
    const fs::path work = fs::current_path();
    ASSERT_TRUE(fs::exists(work / "config.json")) << "not started in a prepared working folder";

    testing::InputProbe probe;
    testing::FakeChatServer server(testing::click_the_middle_script());
    testing::point_settings_at(work / "config.json", server);

    testing::ProgramRun run({path_join({*programs, "vl_model_test_doubao2.exe"})}, path_text(work));
    run.write_input("点击窗口\r\n");
    ASSERT_EQ(run.wait_for_exit(120), 0) << run.output() << run.error_output();
    EXPECT_TRUE(probe.wait_for("press 1 960 540")) << run.output();
    EXPECT_TRUE(run.wait_for_output(std::string("Tenvik ") + tenvik_version(), 1)) << run.output();
    EXPECT_TRUE(fs::is_directory(work / "runs")) << "no run report in the working folder";
}

}  // namespace
}  // namespace tenvik
