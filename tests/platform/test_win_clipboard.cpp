// ctest-labels: win32
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "platform/clipboard.h"
#include "platform/win/utf16.h"

namespace tenvik {
namespace {

// Writes text through the program's clipboard() and reads it back here with plain Win32 calls, so
// the two sides check each other. Contention comes from a helper thread that holds the clipboard
// open for a given time: set_text has to outlast a short hold and to throw on a long one. An empty
// result means either empty text or no text at all, while a failed open gives a marker string.
std::string clipboard_text() {
    std::string text;
    if (!OpenClipboard(nullptr)) return "<cannot open>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        // The handle still belongs to the clipboard, so the text is copied out before the unlock
        // and the close.
        text = narrow(static_cast<const wchar_t*>(GlobalLock(data)));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Another program holding the clipboard open for a while.
std::future<void> hold_clipboard(std::chrono::milliseconds how_long) {
    std::promise<void> opened;
    std::future<void> is_open = opened.get_future();
    auto holding = std::async(std::launch::async, [how_long, opened = std::move(opened)]() mutable {
        bool open = OpenClipboard(nullptr);
        // Set even if the open failed, or the caller would wait forever.
        opened.set_value();
        std::this_thread::sleep_for(how_long);
        if (open) CloseClipboard();
    });
    // Returns only after the open attempt, so the caller's set_text meets a clipboard already
    // held.
    is_open.wait();
    return holding;
}

TEST(WindowsClipboard, TextOfAnyScriptRoundTrips) {
    for (const std::string& text : {std::string("plain"), std::string("你好，世界 🌏\r\n第二行"), std::string("")}) {
        clipboard().set_text(text);
        EXPECT_EQ(clipboard_text(), text);
    }
}

TEST(WindowsClipboard, AClipboardHeldOpenBrieflyIsWaitedFor) {
    std::future<void> holder = hold_clipboard(std::chrono::milliseconds(150));
    clipboard().set_text("after the wait");
    holder.wait();
    EXPECT_EQ(clipboard_text(), "after the wait");
}

TEST(WindowsClipboard, AClipboardHeldOpenForLongFailsClearly) {
    std::future<void> holder = hold_clipboard(std::chrono::milliseconds(3000));
    try {
        clipboard().set_text("never");
        ADD_FAILURE() << "setting the text did not fail";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("剪贴板被其他程序占用，无法打开"), std::string::npos) << error.what();
    }
    // Lets the holder close the clipboard before another test needs it.
    holder.wait();
}

}  // namespace
}  // namespace tenvik
