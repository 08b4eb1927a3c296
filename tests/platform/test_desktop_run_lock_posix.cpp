// ctest-labels: unit posix
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/desktop_run_lock.h"
#include "platform/process_info.h"
#include "support/scoped_directory.h"
#include "support/scoped_environment.h"

namespace tenvik {
namespace {

std::string own_display(const std::string& name) { return ":" + name + "-" + std::to_string(current_process_id()); }

// Virtual displays side by side (as the tests use them) are separate desktops.
TEST(DesktopRunLockPosix, DifferentDisplaysDoNotBlockEachOther) {
    std::optional<testing::EnvironmentOverride> display;
    display.emplace("DISPLAY", own_display("first"));
    DesktopRunLockAttempt first = try_lock_desktop_for_run();
    ASSERT_TRUE(first.lock);
    display.reset();
    display.emplace("DISPLAY", own_display("second"));
    DesktopRunLockAttempt second = try_lock_desktop_for_run();
    EXPECT_TRUE(second.lock);
    // Screens of one display share its pointer: ":N" and ":N.0" are one desktop.
    display.reset();
    display.emplace("DISPLAY", own_display("second") + ".0");
    EXPECT_FALSE(try_lock_desktop_for_run().lock);
}

// Every process of the user on one display finds the same lock, whatever its
// environment: a shell started by ssh or su - has no XDG_RUNTIME_DIR, or
// another one, or another TMPDIR.
TEST(DesktopRunLockPosix, ProcessesWithDifferentEnvironmentsFindTheSameLock) {
    testing::EnvironmentOverride display("DISPLAY", own_display("environments"));
    testing::TemporaryDirectory runtime;
    testing::TemporaryDirectory other;
    std::optional<testing::EnvironmentOverride> runtime_dir;
    runtime_dir.emplace("XDG_RUNTIME_DIR", runtime.path().string());
    DesktopRunLockAttempt window_run = try_lock_desktop_for_run();
    ASSERT_TRUE(window_run.lock);
    struct Environment {
        const char* name;
        std::optional<std::string> runtime_dir;
        std::optional<std::string> tmpdir;
    };
    const Environment environments[] = {
        {"no XDG_RUNTIME_DIR", std::nullopt, std::nullopt},
        {"another XDG_RUNTIME_DIR", other.path().string(), std::nullopt},
        {"another TMPDIR", std::nullopt, other.path().string()},
    };
    for (const Environment& environment : environments) {
        SCOPED_TRACE(environment.name);
        runtime_dir.reset();
        runtime_dir.emplace("XDG_RUNTIME_DIR", environment.runtime_dir);
        testing::EnvironmentOverride tmpdir("TMPDIR", environment.tmpdir);
        // Another process, as the console entry started from that shell is.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DesktopRunLockAttempt refused = try_lock_desktop_for_run();
            ::_exit(!refused.lock && refused.holder_process_id == ::getppid() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the lock was taken again or its holder not named";
    }
}

// A process that took the lock and died without letting go blocks nobody.
TEST(DesktopRunLockPosix, ALockLeftByACrashedProcessDoesNotBlock) {
    testing::EnvironmentOverride display("DISPLAY", own_display("crash"));
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DesktopRunLockAttempt taken = try_lock_desktop_for_run();
        // Ends at once, as a crash would: no destructor runs.
        ::_exit(taken.lock ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(try_lock_desktop_for_run().lock);
}

// The lock's folder lies in /tmp, which every user can write: a folder there
// that another user made, or one open to others, is not used, and no lock
// file goes into it. Needs root to act as another user.
TEST(DesktopRunLockPosix, AFolderThatIsNotTheUsersOwnIsRefused) {
    if (::getuid() != 0) GTEST_SKIP() << "only root can act as another user";
    // A user id nobody has here; its folder is made by the test as the case says.
    const uid_t user = 61'173;
    const std::filesystem::path folder = "/tmp/tenvik-" + std::to_string(user);
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
    };
    const Case cases[] = {
        {"made by another user", 0, 0700},
        {"open to others", user, 0777},
    };
    testing::EnvironmentOverride display("DISPLAY", own_display("folder"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        ASSERT_EQ(::mkdir(folder.c_str(), c.mode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.owner, c.owner), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(user) != 0 || ::setuid(user) != 0) ::_exit(2);
            try {
                try_lock_desktop_for_run();
            } catch (const std::runtime_error& e) {
                ::_exit(std::string(e.what()).find("不是当前用户独有的文件夹") != std::string::npos ? 0 : 3);
            }
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the folder was used; 2: could not become the user; 3: another failure";
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a lock file went into the folder";
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tenvik
