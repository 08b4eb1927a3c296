// ctest-labels: unit
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/desktop_run_lock.h"
#include "platform/process_info.h"
#include "support/scoped_environment.h"

namespace tenvik {
namespace {

// Another thread stands in for another process: the lock is not the thread's.
DesktopRunLockAttempt attempt_elsewhere(bool keep_it = false) {
    DesktopRunLockAttempt attempt;
    std::thread([&] {
        attempt = try_lock_desktop_for_run();
        // A Windows mutex is released by the thread that took it.
        if (!keep_it) attempt.lock.reset();
    }).join();
    return attempt;
}

TEST(DesktopRunLock, WhileOneRunHoldsTheDesktopAnotherIsRefusedNamingItsProcess) {
    // A display of this test alone (X11); on Windows the session's one lock.
    testing::EnvironmentOverride display("DISPLAY", ":run-lock-" + std::to_string(current_process_id()));
    DesktopRunLockAttempt first = try_lock_desktop_for_run();
    ASSERT_TRUE(first.lock);
    DesktopRunLockAttempt refused = attempt_elsewhere();
    EXPECT_FALSE(refused.lock);
    EXPECT_EQ(refused.holder_process_id, current_process_id());

    first.lock.reset();
    DesktopRunLockAttempt after = try_lock_desktop_for_run();
    EXPECT_TRUE(after.lock);
}

}  // namespace
}  // namespace tenvik
