// ctest-labels: unit posix
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/tree_paths.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// The Linux launchers' preparation of a user's working folder, run from the
// source tree on folders of the test's own.
class PrepareUserFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // One default has a space and non-ASCII characters in its name, so a path left unquoted in
        // the shell script would fail here. The empty imgs folder has to be copied as well.
        write_file(defaults() / "config.json", "{\"v\": 1}");
        write_file(defaults() / "提示 词.txt", "prompt 1");
        fs::create_directories(defaults() / "imgs");
    }

    fs::path defaults() const { return work_.path() / "share"; }
    fs::path folder() const { return work_.path() / "home/.local/share/tenvik"; }
    std::string user_file(const std::string& name) const { return read_file(folder() / name); }

    // Waits for the script to end, so the tests can read the folder straight afterwards. It
    // returns void because ASSERT_EQ can be used only in such functions.
    void prepare() {
        testing::ProgramRun run({"/bin/sh", testing::source_tree_file("packaging/linux/prepare-user-folder"),
                                 defaults().string(), folder().string()},
                                work_.path().string());
        ASSERT_EQ(run.wait_for_exit(30), 0) << run.error_output();
    }

    // Each test gets its own fixture object and with it a new folder, so no test sees the defaults
    // or user files of another.
    testing::TemporaryDirectory work_;
};

TEST_F(PrepareUserFolder, FirstStartCopiesEveryDefaultFileAndFolder) {
    prepare();
    EXPECT_EQ(user_file("config.json"), "{\"v\": 1}");
    EXPECT_EQ(user_file("提示 词.txt"), "prompt 1");
    EXPECT_TRUE(fs::is_directory(folder() / "imgs"));
}

// What each kind of file in the user's folder becomes when a newer package
// brings other defaults.
TEST_F(PrepareUserFolder, AnUpgradeReplacesOnlyDefaultsTheUserLeftAsTheyWere) {
    // The first run puts version 1 in place; the changes after it then give one edited file, one
    // untouched default, one default that is new and one file that no default matches.
    prepare();
    write_file(folder() / "config.json", "{\"v\": 1, \"mine\": true}");
    write_file(folder() / "runs/a/report.html", "report");
    write_file(defaults() / "config.json", "{\"v\": 2}");
    write_file(defaults() / "提示 词.txt", "prompt 2");
    write_file(defaults() / "new.txt", "new");
    prepare();

    EXPECT_EQ(user_file("config.json"), "{\"v\": 1, \"mine\": true}") << "an edited file was overwritten";
    EXPECT_EQ(user_file("提示 词.txt"), "prompt 2") << "an unedited default was not upgraded";
    EXPECT_EQ(user_file("new.txt"), "new");
    EXPECT_EQ(user_file("runs/a/report.html"), "report");

    // Still the user's after a second upgrade.
    write_file(defaults() / "config.json", "{\"v\": 3}");
    // Catches a script that takes the edited text it kept last time for a delivered default: it
    // would then find the file unchanged and replace it with version 3.
    prepare();
    EXPECT_EQ(user_file("config.json"), "{\"v\": 1, \"mine\": true}");
}

TEST_F(PrepareUserFolder, AFileTheUserRemovedComesBackAndOneMadeBeforeIsKept) {
    // Written before the first start, so the script meets a config.json that it never delivered
    // and must leave alone.
    write_file(folder() / "config.json", "{\"own\": true}");
    prepare();
    EXPECT_EQ(user_file("config.json"), "{\"own\": true}");

    fs::remove(folder() / "提示 词.txt");
    prepare();
    EXPECT_EQ(user_file("提示 词.txt"), "prompt 1");
}

}  // namespace
}  // namespace tenvik
