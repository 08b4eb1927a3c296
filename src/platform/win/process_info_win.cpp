#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/process_info.h"
#include "platform/win/utf16.h"

namespace tenvik {

std::string native_os_name() { return "Windows"; }

long long current_process_id() { return GetCurrentProcessId(); }

std::string executable_path() {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return "";
        // A path that filled the buffer may have been cut short.
        if (length < buffer.size()) return narrow(buffer.c_str());
        buffer.assign(buffer.size() * 2, L'\0');
    }
}

void declare_dpi_awareness() {
    // Qt would otherwise scale its window geometry away from the device
    // pixels that screenshots and pointer input use.
    for (const char* variable :
         {"QT_SCALE_FACTOR", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_SCREEN_SCALE_FACTORS"})
        _putenv_s(variable, "");
    // The manifest declares the same; this holds where it was not read. Per monitor v2 (Windows 10 1703 on), else per monitor (8.1 on), else
    // system aware (Vista on); the newer calls are looked up at run time.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using ContextFunction = BOOL(WINAPI*)(HANDLE);
    if (auto set_context = reinterpret_cast<ContextFunction>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))) {
        if (set_context(reinterpret_cast<HANDLE>(-4))) return;  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    }
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        using AwarenessFunction = HRESULT(WINAPI*)(int);
        auto set_awareness = reinterpret_cast<AwarenessFunction>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
        bool declared = set_awareness && SUCCEEDED(set_awareness(2));  // PROCESS_PER_MONITOR_DPI_AWARE
        if (declared) return;
    }
    SetProcessDPIAware();
}

}  // namespace tenvik
