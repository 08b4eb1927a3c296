// ctest-labels: unit
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "common/sleeper.h"
#include "common/stop_flag.h"

namespace tenvik {
namespace {

using Clock = std::chrono::steady_clock;

// Far longer than any of these cases takes when the wait is woken: a wait that
// is not woken shows as one that lasts it.
constexpr double kLongWait = 60;

// The flag is shared by the whole process, so it is cleared on both sides of each test; left set,
// it would end the waits of a later test at once.
class StopFlagTest : public ::testing::Test {
protected:
    void SetUp() override { should_exit = false; }
    void TearDown() override { should_exit = false; }
};

TEST_F(StopFlagTest, AWaitEndsWhenTheFlagIsSetFromAnotherThread) {
    struct Case {
        const char* name;
        std::function<void()> wait;
        std::function<void()> stop;
    };
    // The second row sets the flag and wakes the waiters in two separate calls, whereas a plain
    // assignment does both. The last row shows that sleep_seconds watches the same flag and
    // returns normally when woken.
    const Case cases[] = {
        {"flag, set", [] { EXPECT_TRUE(should_exit.wait_for(kLongWait)); }, [] { should_exit = true; }},
        {"flag, set in a signal handler and announced",
         [] { EXPECT_TRUE(should_exit.wait_for(kLongWait)); },
         [] {
             should_exit.set_in_signal_handler();
             should_exit.wake_waiters();
         }},
        {"real sleeper", [] { sleep_seconds(kLongWait); }, [] { should_exit = true; }},
    };
    for (const Case& c : cases) {
        // The previous row left the flag set, so it must be cleared before the new thread starts
        // waiting.
        should_exit = false;
        auto started = Clock::now();
        std::thread waiter(c.wait);
        // Gives the waiter time to be really waiting. If it is slower than that, its wait finds
        // the flag already set and the row still passes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        c.stop();
        waiter.join();
        EXPECT_LT(Clock::now() - started, std::chrono::duration<double>(kLongWait / 2)) << c.name;
    }
}

TEST_F(StopFlagTest, AWaitWithTheFlagClearLastsItsTimeAndSaysSo) {
    auto started = Clock::now();
    EXPECT_FALSE(should_exit.wait_for(0.05));
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(50));
    // With no time left to wait, zero or negative, the result is just the state of the flag.
    EXPECT_FALSE(should_exit.wait_for(0));
    EXPECT_FALSE(should_exit.wait_for(-1));
}

TEST_F(StopFlagTest, ASetFlagEndsEveryWaitAtOnceUntilCleared) {
    should_exit = true;
    EXPECT_TRUE(should_exit.wait_for(kLongWait));
    EXPECT_TRUE(should_exit.wait_for(0));
    EXPECT_THROW(throw_if_stop_requested(), StopRequested);
    should_exit = false;
    EXPECT_NO_THROW(throw_if_stop_requested());
    EXPECT_FALSE(static_cast<bool>(should_exit));
}

}  // namespace
}  // namespace tenvik
