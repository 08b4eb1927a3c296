// ctest-labels: win32
//
// Key names to SendInput's virtual keys. Letters and digits must not depend
// on the keyboard layout: on a Russian layout there is no key for "v", yet
// ctrl+v is what every application pastes on.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/win/win_key_codes.h"

namespace tenvik {
namespace {

using Codes = std::vector<std::pair<WORD, bool>>;

Codes codes_for(const std::string& name) {
    Codes codes;
    for (const win::KeyCode& code : win::key_codes_for_name(name)) codes.emplace_back(code.virtual_key, code.extended);
    return codes;
}

void expect_layout_independent_names() {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        WORD key = static_cast<WORD>('A' + (letter - 'a'));
        EXPECT_EQ(codes_for(std::string(1, letter)), (Codes{{key, false}})) << letter;
        // A capital names the same key, without Shift.
        char upper = static_cast<char>('A' + (letter - 'a'));
        EXPECT_EQ(codes_for(std::string(1, upper)), (Codes{{key, false}})) << upper;
    }
    for (char digit = '0'; digit <= '9'; ++digit)
        EXPECT_EQ(codes_for(std::string(1, digit)), (Codes{{static_cast<WORD>(digit), false}})) << digit;

    const std::pair<const char*, Codes> named[] = {
        {"ctrl", {{VK_CONTROL, false}}},   {"alt", {{VK_MENU, false}}},       {"shift", {{VK_SHIFT, false}}},
        {"win", {{VK_LWIN, true}}},        {"command", {{VK_LWIN, true}}},    {"enter", {{VK_RETURN, false}}},
        {"esc", {{VK_ESCAPE, false}}},     {"tab", {{VK_TAB, false}}},        {"space", {{VK_SPACE, false}}},
        {"backspace", {{VK_BACK, false}}}, {"delete", {{VK_DELETE, true}}},   {"up", {{VK_UP, true}}},
        {"pageup", {{VK_PRIOR, true}}},    {"pagedown", {{VK_NEXT, true}}},   {"home", {{VK_HOME, true}}},
        {"f1", {{VK_F1, false}}},          {"F12", {{VK_F12, false}}},        {"num5", {{VK_NUMPAD5, false}}},
    };
    for (const auto& [name, codes] : named) EXPECT_EQ(codes_for(name), codes) << name;
}

TEST(WindowsKeyCodes, LettersDigitsAndNamedKeysHaveFixedVirtualKeys) { expect_layout_independent_names(); }

TEST(WindowsKeyCodes, LettersAndDigitsStayTheSameOnAKeyboardWithoutLatinLetters) {
    HKL russian = LoadKeyboardLayoutW(L"00000419", KLF_ACTIVATE);
    if (!russian || LOWORD(reinterpret_cast<UINT_PTR>(GetKeyboardLayout(0))) != 0x0419)
        GTEST_SKIP() << "this system cannot switch to the Russian keyboard layout";
    expect_layout_independent_names();
    ActivateKeyboardLayout(reinterpret_cast<HKL>(HKL_PREV), 0);
}

}  // namespace
}  // namespace tenvik
