// ctest-labels: x11
// Before Xlib, whose macros clash with GoogleTest's names.
#include <gtest/gtest.h>

#include "platform/x11/x11_display.h"

namespace tenvik::x11 {
namespace {

// No window of any client has this id.
constexpr Window kNoSuchWindow = 0x1fffffff;

int other_library_handler(Display*, XErrorEvent*) { return 0; }

// One connection for all cases: a server that resets when its last client
// leaves refuses connections for a moment afterwards.
class ErrorTrapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = open_display_or_throw(); }
    static void TearDownTestSuite() {
        if (display) XCloseDisplay(display);
        display = nullptr;
    }

    void fail_a_request() { XMapWindow(display, kNoSuchWindow); }

    static inline Display* display = nullptr;
};

TEST_F(ErrorTrapTest, RecordsTheErrorOfARequestInsideIt) {
    ErrorTrap trap(display);
    EXPECT_FALSE(trap.failed());
    fail_a_request();
    EXPECT_TRUE(trap.failed());
    EXPECT_EQ(trap.error_code(), BadWindow);
}

// Qt installs a handler of its own when it connects to the display, after ours.
TEST_F(ErrorTrapTest, StillRecordsAfterAnotherLibraryInstalledItsHandler) {
    XSetErrorHandler(other_library_handler);
    ErrorTrap trap(display);
    fail_a_request();
    EXPECT_TRUE(trap.failed());
}

// Xlib's default handler would end the process here.
TEST_F(ErrorTrapTest, AnErrorOutsideATrapDoesNotEndTheProcess) {
    fail_a_request();
    XSync(display, False);
    ErrorTrap trap(display);
    EXPECT_FALSE(trap.failed());
}

}  // namespace
}  // namespace tenvik::x11
