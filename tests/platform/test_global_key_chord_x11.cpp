// ctest-labels: x11
// Before Xlib, whose macros clash with GoogleTest's names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "platform/global_key_chord.h"
#include "support/virtual_display.h"
#include "support/wait_until.h"
#include "support/user_hands.h"

namespace tenvik {
namespace {

// The same chord as the text "ctrl+alt+shift+f12" used below; the two must be changed together.
const std::vector<std::string> kChordKeys{"ctrl", "alt", "shift", "f12"};

// Holds the display on which chords are taken and keys pressed, and the count of reported presses.
// A chord is a local of its test, so it is gone before the counter its callback raises.
class GlobalKeyChordTest : public ::testing::Test {
protected:
    testing::VirtualDisplay display_{640, 480};
    // Atomic, so that the callback may count on another thread than the one that waits.
    std::atomic<int> presses_{0};

    std::unique_ptr<GlobalKeyChord> take(const std::string& text) {
        return take_global_key_chord(parse_key_chord(text), [this] { ++presses_; });
    }
};

// The lock keys add modifier bits of their own, which a grab must cover.
TEST_F(GlobalKeyChordTest, ThePressedChordIsReportedWhateverLockKeysAreOn) {
    auto chord = take("ctrl+alt+shift+f12");
    // All four combinations of the two locks, starting with none.
    const std::vector<std::string> locks[] = {{}, {"capslock"}, {"numlock"}, {"capslock", "numlock"}};
    int expected = 0;
    for (const auto& lock_keys : locks) {
        // A lock key toggles: this press switches it on and the one after the chord switches it
        // off again. Without the second, Caps Lock would still be on in the Num Lock row.
        for (const std::string& lock : lock_keys) testing::press_keys_as_user({lock});
        testing::press_keys_as_user(kChordKeys);
        ++expected;
        // The count runs on over the rows, from 1 to 4. Comparing for equality means that a chord
        // reported twice puts a later row out of step.
        EXPECT_TRUE(testing::wait_until([&] { return presses_ == expected; }, 10)) << lock_keys.size();
        for (const std::string& lock : lock_keys) testing::press_keys_as_user({lock});
    }
}

TEST_F(GlobalKeyChordTest, OtherChordsAndThePlainKeyAreNotTaken) {
    auto chord = take("ctrl+alt+shift+f12");
    testing::press_keys_as_user({"f12"});
    testing::press_keys_as_user({"ctrl", "alt", "f12"});
    testing::press_keys_as_user({"ctrl", "alt", "shift", "f11"});
    // Then the chord, so that the events before it have certainly been seen.
    testing::press_keys_as_user(kChordKeys);
    ASSERT_TRUE(testing::wait_until([&] { return presses_ == 1; }, 10));
    EXPECT_EQ(presses_, 1);
}

// A global, because an Xlib error handler is a plain function that gets no data of the caller's.
int other_client_error = 0;
// Stands in for Xlib's default handler, which would end the test program on the first refused
// grab.
int note_other_client_error(Display*, XErrorEvent* event) {
    other_client_error = event->error_code;
    return 0;
}

// Another program's passive grab of ctrl+alt+F11; true when the server granted it.
bool other_program_grabs_ctrl_alt_f11(Display* other) {
    // Cleared first, or a refusal from an earlier call would make a granted grab look refused.
    other_client_error = 0;
    XSetErrorHandler(note_other_client_error);
    XGrabKey(other, XKeysymToKeycode(other, XK_F11), ControlMask | Mod1Mask, DefaultRootWindow(other), False,
             GrabModeAsync, GrabModeAsync);
    // XGrabKey has no reply, and its error arrives later. XSync waits until the server has handled
    // the request, so the handler has run before the result is read.
    XSync(other, False);
    return other_client_error == 0;
}

TEST_F(GlobalKeyChordTest, AChordHeldByAnotherProgramIsRefusedWithAClearText) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other_program_grabs_ctrl_alt_f11(other));
    try {
        // The other connection already holds this chord, so the call has to throw; reaching the
        // next line is the failure.
        take("ctrl+alt+f11");
        ADD_FAILURE() << "the chord was taken twice";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("快捷键 ctrl+alt+f11 已被其他程序占用"), std::string::npos) << e.what();
    }
    XCloseDisplay(other);
}

TEST_F(GlobalKeyChordTest, TheChordIsHeldWhileTheObjectLivesAndGivenBackAfterwards) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    {
        // The inner block ends the object's life. The same grab by the other connection is refused
        // inside it and granted after it, which shows that destroying the object releases the key.
        auto chord = take("ctrl+alt+f11");
        EXPECT_FALSE(other_program_grabs_ctrl_alt_f11(other));
    }
    EXPECT_TRUE(other_program_grabs_ctrl_alt_f11(other));
    XCloseDisplay(other);
}

}  // namespace
}  // namespace tenvik
