#include <windows.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/active_window_history.h"
#include "platform/own_windows.h"
#include "platform/win/win_virtual_screen.h"

// The system tells every change of the foreground window to a hook on the
// thread that set it (the GUI thread, whose message loop delivers it); the
// latest windows are kept, so that the user's window before ours is known
// when a run starts.

namespace tenvik {

namespace {

constexpr int kFocusWaitMilliseconds = 3000;

HWND as_hwnd(NativeWindowHandle handle) { return reinterpret_cast<HWND>(handle); }

class WinOwnWindows;
// The hook's callback has no context argument: the one service it serves.
WinOwnWindows* hooked_service = nullptr;

class WinOwnWindows final : public OwnWindows {
public:
    ~WinOwnWindows() override {
        if (hook_) UnhookWinEvent(hook_);
        hooked_service = nullptr;
    }

    void follow_active_window() override {
        std::lock_guard lock(mutex_);
        if (hook_) return;
        if (HWND foreground = GetForegroundWindow()) note_active(foreground);
        hooked_service = this;
        hook_ = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr, &on_foreground, 0, 0,
                                WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    }

    void set_windows(const std::vector<NativeWindowHandle>& windows) override {
        std::lock_guard lock(mutex_);
        own_.clear();
        for (NativeWindowHandle handle : windows) own_.push_back(as_hwnd(handle));
    }

    bool window_at(ScreenPoint point) override {
        std::lock_guard lock(mutex_);
        if (own_.empty()) return false;
        // Screen pixels start at the virtual screen's corner, Windows' own at the primary monitor's.
        win::VirtualScreen screen = win::virtual_screen();
        HWND under = WindowFromPoint(POINT{point.x + screen.left, point.y + screen.top});
        return under && is_own(GetAncestor(under, GA_ROOT));
    }

    bool has_keyboard_focus() override {
        std::lock_guard lock(mutex_);
        HWND foreground = GetForegroundWindow();
        return foreground && is_own(GetAncestor(foreground, GA_ROOTOWNER));
    }

    bool return_focus() override {
        HWND target = nullptr;
        {
            std::lock_guard lock(mutex_);
            for (NativeWindowHandle handle : history_.newest_first()) {
                HWND candidate = as_hwnd(handle);
                if (!is_own(GetAncestor(candidate, GA_ROOTOWNER)) && IsWindow(candidate) && IsWindowVisible(candidate)) {
                    target = candidate;
                    break;
                }
            }
        }
        if (!target) return false;
        SetForegroundWindow(target);
        for (int waited = 0; waited < kFocusWaitMilliseconds; waited += 10) {
            if (GetForegroundWindow() == target) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    static void CALLBACK on_foreground(HWINEVENTHOOK, DWORD, HWND window, LONG object, LONG, DWORD, DWORD) {
        if (object != OBJID_WINDOW || !window || !hooked_service) return;
        std::lock_guard lock(hooked_service->mutex_);
        hooked_service->note_active(window);
    }

    // Under mutex_.
    bool is_own(HWND window) const { return window && std::find(own_.begin(), own_.end(), window) != own_.end(); }

    void note_active(HWND window) { history_.note(reinterpret_cast<NativeWindowHandle>(window)); }

    std::mutex mutex_;
    std::vector<HWND> own_;
    ActiveWindowHistory history_;
    HWINEVENTHOOK hook_ = nullptr;
};

}  // namespace

std::shared_ptr<OwnWindows> make_native_own_windows() { return std::make_shared<WinOwnWindows>(); }

}  // namespace tenvik
