// ctest-labels: win32
//
// The stop key's chord taken with RegisterHotKey and pressed with SendInput.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "platform/global_key_chord.h"
#include "support/wait_until.h"
#include "support/user_hands.h"

namespace tenvik {
namespace {

// Registers chords through take_global_key_chord, presses keys as a user would and watches a
// counter that the callback raises. Presses are reported asynchronously, so the tests poll the
// counter instead of reading it once. A chord stays registered as long as the object returned by
// take lives.
const std::vector<std::string> kChordKeys{"ctrl", "alt", "shift", "f12"};

class WinGlobalKeyChordTest : public ::testing::Test {
protected:
    // Atomic, so the callback may run on another thread than the polling test.
    std::atomic<int> presses_{0};

    // The callback captures the fixture, so the chord must not outlive it; the tests keep it in a
    // local variable.
    std::unique_ptr<GlobalKeyChord> take(const std::string& text) {
        return take_global_key_chord(parse_key_chord(text), [this] { ++presses_; });
    }
};

TEST_F(WinGlobalKeyChordTest, ThePressedChordIsReportedAndOtherChordsAreNot) {
    auto chord = take("ctrl+alt+shift+f12");
    // First come incomplete chords, f12 alone and then without shift, which must not count.
    testing::press_keys_as_user({"f12"});
    testing::press_keys_as_user({"ctrl", "alt", "f12"});
    testing::press_keys_as_user(kChordKeys);
    ASSERT_TRUE(testing::wait_until([&] { return presses_ == 1; }, 10));
    testing::press_keys_as_user(kChordKeys);
    EXPECT_TRUE(testing::wait_until([&] { return presses_ == 2; }, 10));
}

// A second registration of the same chord stands for another program's.
TEST_F(WinGlobalKeyChordTest, AChordHeldElsewhereIsRefusedAndOursIsGivenBack) {
    {
        auto first = take("ctrl+alt+shift+f11");
        try {
            // Expected to throw while first still holds the chord.
            take("ctrl+alt+shift+f11");
            ADD_FAILURE() << "the chord was registered twice";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("快捷键 ctrl+alt+shift+f11 无法注册"), std::string::npos) << e.what();
        }
    }
    // Succeeds only if leaving the block released the chord, and the refused attempt left nothing
    // registered.
    auto again = take("ctrl+alt+shift+f11");
    testing::press_keys_as_user({"ctrl", "alt", "shift", "f11"});
    EXPECT_TRUE(testing::wait_until([&] { return presses_ == 1; }, 10));
}

}  // namespace
}  // namespace tenvik
