// ctest-labels: python
//
// The stop key through the GlobalShortcuts portal, against a stand-in portal
// on a private session bus.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/linux/portal_global_shortcut.h"
#include "support/private_session_bus.h"
#include "support/program_run.h"
#include "support/tree_paths.h"
#include "support/wait_until.h"

namespace tenvik {
namespace {

// Runs take_portal_global_shortcut against a Python process that plays the portal and is steered
// through its input and output. A test starts that process first, then takes a chord; a "press"
// line written to the process should come back as a call that raises presses_. Failures are told
// apart by exception type, and a separate test checks the trigger text without any bus.
class PortalGlobalShortcut : public ::testing::Test {
protected:
    // The stand-in portal, up on the bus.
    std::unique_ptr<testing::ProgramRun> start_portal(const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv{"/usr/bin/python3",
                                      testing::source_tree_file("tests/support/programs/fake_portal.py")};
        // Options follow the script's path, so Python hands them to the script and does not read
        // them itself.
        argv.insert(argv.end(), options.begin(), options.end());
        auto portal = std::make_unique<testing::ProgramRun>(argv, bus_.directory().path().string());
        // Not ASSERT_TRUE, which returns without a value and so cannot be used in a function
        // returning a pointer.
        EXPECT_TRUE(portal->wait_for_output("ready", 20)) << portal->error_output();
        return portal;
    }

    // The callback holds this, so the chord must be gone before the fixture is.
    std::unique_ptr<GlobalKeyChord> take(const std::string& chord) {
        return take_portal_global_shortcut(parse_key_chord(chord), [this] { ++presses_; });
    }

    testing::PrivateSessionBus bus_;
    // Atomic, so that the callback may count on another thread while the test polls.
    std::atomic<int> presses_{0};
};

TEST_F(PortalGlobalShortcut, TheChordIsBoundAsThePreferredTriggerAndItsActivationIsReported) {
    auto portal = start_portal();
    auto chord = take("ctrl+alt+shift+f12");
    // Waiting for the binding first keeps the press below from arriving before there is a shortcut
    // to activate.
    EXPECT_TRUE(portal->wait_for_output("bound tenvik-stop CTRL+ALT+SHIFT+F12", 5)) << portal->output();
    portal->write_input("press\n");
    EXPECT_TRUE(testing::wait_until([&] { return presses_ == 1; }, 5));
    portal->write_input("press\n");
    EXPECT_TRUE(testing::wait_until([&] { return presses_ == 2; }, 5));
    chord.reset();
    portal->write_input("press\n");
    // Destroying the chord must end the reports. Silence gives no signal to wait for, so a passing
    // run spends the whole 0.5 here.
    EXPECT_FALSE(testing::wait_until([&] { return presses_ == 3; }, 0.5));
}

// Without the interface the text says so and how to stop instead; it is the
// kind of failure that is the same on every run.
TEST_F(PortalGlobalShortcut, ADesktopWithoutThePortalHasNoStopKeyAndSaysHowToStop) {
    try {
        take("ctrl+alt+shift+f12");
        FAIL() << "taken without a portal";
    } catch (const GlobalKeyChordUnavailable& e) {
        std::string text = e.what();
        EXPECT_NE(text.find("GlobalShortcuts"), std::string::npos) << text;
        EXPECT_NE(text.find("⏹ 停止执行"), std::string::npos) << text;
        EXPECT_NE(text.find("Ctrl+C"), std::string::npos) << text;
    }
}

TEST_F(PortalGlobalShortcut, ABindingTheUserRefusesFailsForThisRunOnly) {
    auto portal = start_portal({"--refuse"});
    try {
        take("ctrl+alt+shift+f12");
        FAIL() << "taken although refused";
    } catch (const GlobalKeyChordUnavailable& e) {
        // Stands before the std::runtime_error handler so that this more specific type is not
        // accepted as an ordinary refusal.
        FAIL() << "a refusal is no missing facility: " << e.what();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("拒绝"), std::string::npos) << e.what();
    }
}

TEST(PortalShortcutTrigger, ModifiersFirstThenTheKeysymName) {
    // The modifiers' order in the result does not follow the input: shift+ctrl+q gives
    // CTRL+SHIFT+q. Letters stay lower case while f12 becomes F12, and pagedown takes its keysym
    // name, Next.
    const std::pair<const char*, const char*> cases[] = {
        {"ctrl+alt+shift+f12", "CTRL+ALT+SHIFT+F12"}, {"shift+ctrl+q", "CTRL+SHIFT+q"},
        {"win+a", "LOGO+a"},   {"alt+enter", "ALT+Return"}, {"ctrl+,", "CTRL+comma"},
        {"ctrl+pagedown", "CTRL+Next"},
    };
    for (const auto& [chord, trigger] : cases) EXPECT_EQ(portal_shortcut_trigger(parse_key_chord(chord)), trigger) << chord;
}

}  // namespace
}  // namespace tenvik
