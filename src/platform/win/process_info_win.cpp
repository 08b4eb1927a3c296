#include <windows.h>

#include <string>

#include "platform/process_info.h"
#include "platform/win/utf16.h"

namespace tenvik {

std::string native_os_name() { return "Windows"; }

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

}  // namespace tenvik
