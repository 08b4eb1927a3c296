/*
 * Records the mouse and keyboard input that reaches a window and hands it to the test as lines of
 * text. Windows delivers messages to the thread that created the window, so run creates it and
 * pumps its messages on one thread; procedure passes each message to handle, which turns input
 * into lines through emit. The test's thread takes them out with new_lines. The two threads share
 * the queue and the end flag under one mutex, and the window handle as an atomic.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/win/utf16.h"
#include "support/input_probe.h"

namespace tenvik::testing {

// A Win32 window of the test's own process, on a thread of its own with its
// own message loop, covering the virtual screen below any topmost window.
// Keys are named by their virtual-key code ("key 0x56 4": v with ctrl held;
// the modifier mask is 1 shift, 4 ctrl, 8 alt).
class InputProbe::Window {
public:
    Window() {
        // Started in the body, when the members declared after thread_, the mutex among them, are
        // already constructed.
        thread_ = std::thread([this] { run(); });
    }

    // Only the window's own thread may destroy it, so the close is posted. Its default handling
    // destroys the window, WM_DESTROY posts the quit message, GetMessageW returns 0 and run comes
    // to its end, which lets join return.
    ~Window() {
        if (HWND window = window_.load()) PostMessageW(window, WM_CLOSE, 0, 0);
        thread_.join();
    }

    // An empty list means that nothing came within the time; nullopt means that the window has
    // ended and its last lines have been handed out.
    std::optional<std::vector<std::string>> new_lines(int timeout_ms) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !pending_.empty() || ended_; });
        if (pending_.empty() && ended_) return std::nullopt;
        std::vector<std::string> lines(pending_.begin(), pending_.end());
        pending_.clear();
        return lines;
    }

private:
    static constexpr const wchar_t* kClassName = L"TenvikInputProbe";

    void emit(const std::string& line) {
        std::lock_guard lock(mutex_);
        pending_.push_back(line);
        arrived_.notify_all();
    }

    void run() {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        window_class.lpszClassName = kClassName;
        RegisterClassW(&window_class);
        HWND window = CreateWindowExW(0, kClassName, L"input probe", WS_POPUP, GetSystemMetrics(SM_XVIRTUALSCREEN),
                                      GetSystemMetrics(SM_YVIRTUALSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                      GetSystemMetrics(SM_CYVIRTUALSCREEN), nullptr, nullptr,
                                      GetModuleHandleW(nullptr), this);
        // The error line is queued before the end is flagged, so new_lines still delivers it.
        if (!window) {
            emit("error no window");
            end();
            return;
        }
        // Stored before "ready" is sent, so that the destructor of a probe that came up has a
        // window to close.
        window_ = window;
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        SetForegroundWindow(window);
        SetFocus(window);
        emit("ready");
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        window_ = nullptr;
        end();
    }

    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        arrived_.notify_all();
    }

    // GetKeyState answers for the moment of the message being handled, not for the keyboard as it
    // is now; a negative value means held. Ctrl and shift together give 4 | 1 = 5.
    static int modifiers() {
        return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 4 : 0) |
               (GetKeyState(VK_MENU) < 0 ? 8 : 0);
    }

    static std::string clipboard_text(HWND window) {
        std::string text;
        if (!OpenClipboard(window)) return text;
        // The data handle stays the clipboard's own: it is locked and copied from, not freed.
        // Whatever fails on the way leaves the text empty.
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (auto* characters = static_cast<const wchar_t*>(GlobalLock(data))) {
                text = narrow(characters);
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return text;
    }

    void on_button(const char* what, int button, LPARAM position) {
        // The window is a popup without a frame, so positions count from the virtual screen's top
        // left corner. LOWORD and HIWORD are unsigned; the cast to short brings negative positions
        // back, 0xFFFF becoming -1.
        emit(std::string(what) + " " + std::to_string(button) + " " +
             std::to_string(static_cast<short>(LOWORD(position))) + " " +
             std::to_string(static_cast<short>(HIWORD(position))));
    }

    void on_key(HWND window, WPARAM key, bool down) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(key));
        if (!down) {
            emit(std::string("keyup ") + code);
            return;
        }
        int held = modifiers();
        emit(std::string("key ") + code + " " + std::to_string(held));
        // The probe pastes by itself, as a plain window has no text field to do it. The text joins
        // field_, so a later Enter reports typed and pasted text together.
        if (key == 'V' && (held & 4)) {
            std::string text = clipboard_text(window);
            field_ += text;
            emit("pasted " + text);
        } else if (key == VK_RETURN) {
            emit("enter " + field_);
        }
    }

    LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        switch (message) {
            case WM_LBUTTONDOWN: on_button("press", 1, lparam); return 0;
            case WM_LBUTTONUP: on_button("release", 1, lparam); return 0;
            case WM_RBUTTONDOWN: on_button("press", 3, lparam); return 0;
            case WM_RBUTTONUP: on_button("release", 3, lparam); return 0;
            case WM_MOUSEWHEEL: {
                int delta = GET_WHEEL_DELTA_WPARAM(wparam);
                // A delta of 240 gives two lines and -120 gives one; a turn smaller than a notch,
                // such as 40, still gives one.
                for (int notch = 0; notch < std::max(1, std::abs(delta) / WHEEL_DELTA); ++notch)
                    emit(delta > 0 ? "wheel up" : "wheel down");
                return 0;
            }
            case WM_KEYDOWN:
            // Keys pressed with alt held come as WM_SYSKEYDOWN. Left to DefWindowProcW, alt with
            // F4 would close the window.
            case WM_SYSKEYDOWN: on_key(window, wparam, true); return 0;
            case WM_KEYUP:
            case WM_SYSKEYUP: on_key(window, wparam, false); return 0;
            case WM_CHAR:
                // Control characters such as Enter's 0x0D stay out of the field, and so do
                // characters that come with ctrl held.
                if (wparam >= 0x20 && !(modifiers() & 4)) {
                    wchar_t character = static_cast<wchar_t>(wparam);
                    field_ += narrow(&character, 1);
                }
                return 0;
            case WM_DESTROY: PostQuitMessage(0); return 0;
            default: return DefWindowProcW(window, message, wparam, lparam);
        }
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // CreateWindowExW's last argument arrives here, and storing it ties the window to its
        // object. Messages that come earlier find no object and get the default handling.
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        return self ? self->handle(window, message, wparam, lparam) : DefWindowProcW(window, message, wparam, lparam);
    }

    std::thread thread_;
    std::atomic<HWND> window_{nullptr};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::string> pending_;
    bool ended_ = false;
    // Used on the window's thread alone, so it needs no lock.
    std::string field_;
};

InputProbe::InputProbe() : window_(std::make_unique<Window>()) {
    if (!wait_for("ready")) throw std::runtime_error("the input probe window did not come up");
    // What was gathered while waiting is dropped, so a test starts with no lines.
    lines_.clear();
}

InputProbe::~InputProbe() = default;

std::optional<std::vector<std::string>> InputProbe::new_lines(int timeout_ms) { return window_->new_lines(timeout_ms); }

}  // namespace tenvik::testing
