// ctest-labels: win32
//
// A console window of the test's own: what is typed into it arrives as the
// characters typed, and the program's UTF-8 output is shown as such while
// the console gets its own code page back afterwards.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console_text.h"

namespace tenvik {
namespace {

class ConsoleWindow : public ::testing::Test {
protected:
    void SetUp() override {
        FreeConsole();
        ASSERT_TRUE(AllocConsole());
        input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(input_, INVALID_HANDLE_VALUE);
        saved_input_ = GetStdHandle(STD_INPUT_HANDLE);
        SetStdHandle(STD_INPUT_HANDLE, input_);
    }

    void TearDown() override {
        SetStdHandle(STD_INPUT_HANDLE, saved_input_);
        CloseHandle(input_);
        FreeConsole();
    }

    // Key presses as a keyboard makes them, one per character.
    void type(const std::wstring& text) {
        std::vector<INPUT_RECORD> records;
        for (wchar_t character : text) {
            for (BOOL down : {TRUE, FALSE}) {
                INPUT_RECORD record{};
                record.EventType = KEY_EVENT;
                record.Event.KeyEvent.bKeyDown = down;
                record.Event.KeyEvent.wRepeatCount = 1;
                record.Event.KeyEvent.wVirtualKeyCode = character == L'\r' ? VK_RETURN : 0;
                record.Event.KeyEvent.uChar.UnicodeChar = character;
                records.push_back(record);
            }
        }
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &written));
        ASSERT_EQ(written, records.size());
    }

    HANDLE input_ = INVALID_HANDLE_VALUE;
    HANDLE saved_input_ = nullptr;
};

TEST_F(ConsoleWindow, TypedLinesArriveAsUtf8WhateverTheCodePage) {
    ASSERT_TRUE(SetConsoleCP(936));  // a Chinese system's console
    ASSERT_TRUE(input_is_console_window());
    type(L"打开记事本，输入“你好 🚀”\r");
    EXPECT_EQ(read_input_line(), std::optional<std::string>("打开记事本，输入“你好 🚀”"));
    type(L"\r");
    EXPECT_EQ(read_input_line(), std::optional<std::string>(""));
    // Ctrl+Z at the start of a line ends the input.
    type(L"\x1a\r");
    EXPECT_EQ(read_input_line(), std::nullopt);
}

TEST_F(ConsoleWindow, OutputIsShownAsUtf8) {
    ASSERT_TRUE(SetConsoleOutputCP(936));
    use_utf8_console();
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    // Taking the console's code page back at the end is left to the program's exit.
}

}  // namespace
}  // namespace tenvik
