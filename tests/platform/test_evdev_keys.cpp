// ctest-labels: unit posix
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/linux/evdev_keys.h"

namespace tenvik {
namespace {

// Key names to the kernel's key codes (linux/input-event-codes.h): a
// character at its US key place, with Shift where US keyboards need it there.
TEST(EvdevKeys, EveryKindOfKeyNameHasItsPlace) {
    // shifted tells whether Shift must be held together with the key at code to get the named
    // character.
    struct Case {
        const char* name;
        unsigned code;
        bool shifted;
    };
    // "!" shares code 2 with "1" and differs in Shift alone. A capital letter is the exception:
    // "A" gives 30 without Shift, just like "a". The function keys are not one run of codes: "f1"
    // is 59 and "f12" is 88, not 70, so counting up from "f1" would give wrong codes.
    const Case cases[] = {
        {"a", 30, false},      {"A", 30, false},       {"q", 16, false},    {"z", 44, false},   {"m", 50, false},
        {"1", 2, false},       {"0", 11, false},       {"!", 2, true},      {")", 11, true},    {"-", 12, false},
        {"_", 12, true},       {"=", 13, false},       {"+", 13, true},     {"[", 26, false},   {"}", 27, true},
        {";", 39, false},      {"\"", 40, true},       {"`", 41, false},    {"~", 41, true},    {"\\", 43, false},
        {"|", 43, true},       {",", 51, false},       {">", 52, true},     {"/", 53, false},   {"?", 53, true},
        {" ", 57, false},      {"space", 57, false},   {"ctrl", 29, false}, {"shift", 42, false},
        {"alt", 56, false},    {"win", 125, false},    {"enter", 28, false}, {"esc", 1, false},
        {"backspace", 14, false}, {"tab", 15, false},  {"f1", 59, false},   {"f12", 88, false}, {"f13", 183, false},
        {"pagedown", 109, false}, {"num7", 71, false}, {"num0", 82, false}, {"menu", 127, false},
    };
    for (const Case& c : cases) {
        evdev::KeyStroke stroke = evdev::key_stroke_for_name(c.name);
        EXPECT_EQ(stroke.code, c.code) << c.name;
        EXPECT_EQ(stroke.shifted, c.shifted) << c.name;
    }
    // A name that is no key throws, so no caller can send a made-up stroke by mistake.
    EXPECT_THROW(evdev::key_stroke_for_name("nosuchkey"), std::invalid_argument);
}

}  // namespace
}  // namespace tenvik
