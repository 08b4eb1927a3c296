#include <windows.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/clipboard.h"
#include "platform/win/system_error.h"
#include "platform/win/utf16.h"

namespace tenvik {

namespace {

// Another program may hold the clipboard open for a moment.
constexpr int kOpenAttempts = 20;
constexpr auto kOpenRetryPause = std::chrono::milliseconds(25);

struct WindowDestroy {
    void operator()(HWND window) const { DestroyWindow(window); }
};

// The system keeps CF_UNICODETEXT data after the owner window is gone, so a
// message-only window of the calling thread serves as the owner for one call.
class WinClipboard final : public Clipboard {
public:
    void set_text(const std::string& text) override {
        std::wstring wide = widen(text);
        std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroy> owner(CreateWindowExW(
            0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr));
        if (!owner) win::throw_last_error("无法创建剪贴板窗口");
        open(owner.get());
        try {
            if (!EmptyClipboard()) win::throw_last_error("无法清空剪贴板");
            put_text(wide);
        } catch (...) {
            CloseClipboard();
            throw;
        }
        CloseClipboard();
    }

private:
    static void open(HWND owner) {
        for (int attempt = 1;; ++attempt) {
            if (OpenClipboard(owner)) return;
            if (attempt == kOpenAttempts) win::throw_last_error("剪贴板被其他程序占用，无法打开");
            std::this_thread::sleep_for(kOpenRetryPause);
        }
    }

    static void put_text(const std::wstring& wide) {
        std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!memory) win::throw_last_error("无法为剪贴板分配内存");
        void* target = GlobalLock(memory);
        if (!target) {
            GlobalFree(memory);
            win::throw_last_error("无法为剪贴板分配内存");
        }
        std::memcpy(target, wide.c_str(), bytes);
        GlobalUnlock(memory);
        // Once set, the memory belongs to the system.
        if (!SetClipboardData(CF_UNICODETEXT, memory)) {
            DWORD code = GetLastError();
            GlobalFree(memory);
            SetLastError(code);
            win::throw_last_error("无法写入剪贴板");
        }
    }
};

}  // namespace

std::shared_ptr<Clipboard> make_native_clipboard() { return std::make_shared<WinClipboard>(); }

}  // namespace tenvik
