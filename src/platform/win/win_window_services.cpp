#include <windows.h>

#include <stdexcept>

#include "platform/unavailable_window_services.h"
#include "platform/win/system_error.h"

namespace tenvik {

namespace {

HWND as_hwnd(NativeWindowHandle window) { return reinterpret_cast<HWND>(window); }

// SetWindowDisplayAffinity is missing before Windows 7, so it is looked up at
// run time; the other three calls are as old as user32 itself.
using DisplayAffinityFunction = BOOL(WINAPI*)(HWND, DWORD);

DisplayAffinityFunction display_affinity_function() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) throw std::runtime_error("user32.dll is not loaded");
    FARPROC address = GetProcAddress(user32, "SetWindowDisplayAffinity");
    if (!address) throw std::runtime_error("user32.dll has no SetWindowDisplayAffinity");
    return reinterpret_cast<DisplayAffinityFunction>(reinterpret_cast<void*>(address));
}

// The AppKit and Quartz calls stay unavailable. A call the system refuses
// throws with its reason, so that a window left capturable is never reported
// as hidden.
class Win32WindowServices final : public UnavailableWindowServices {
public:
    long get_window_long(NativeWindowHandle window, int index) override {
        // 0 is a valid style too; only the last error tells a failure.
        SetLastError(ERROR_SUCCESS);
        LONG value = GetWindowLongW(as_hwnd(window), index);
        if (value == 0 && GetLastError() != ERROR_SUCCESS) win::throw_last_error("GetWindowLongW");
        return value;
    }
    void set_window_long(NativeWindowHandle window, int index, long value) override {
        SetLastError(ERROR_SUCCESS);
        if (SetWindowLongW(as_hwnd(window), index, value) == 0 && GetLastError() != ERROR_SUCCESS)
            win::throw_last_error("SetWindowLongW");
    }
    void set_layered_window_attributes(NativeWindowHandle window, unsigned long color_key, unsigned char alpha,
                                       unsigned long flags) override {
        if (!SetLayeredWindowAttributes(as_hwnd(window), static_cast<COLORREF>(color_key), alpha,
                                        static_cast<DWORD>(flags)))
            win::throw_last_error("SetLayeredWindowAttributes");
    }
    void set_window_display_affinity(NativeWindowHandle window, unsigned long affinity) override {
        if (!display_affinity_function()(as_hwnd(window), static_cast<DWORD>(affinity)))
            win::throw_last_error("SetWindowDisplayAffinity");
    }
};

}  // namespace

std::shared_ptr<WindowServices> make_native_window_services() { return std::make_shared<Win32WindowServices>(); }

}  // namespace tenvik
