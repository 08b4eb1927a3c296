#include <windows.h>

#include <string>

#include "platform/durable_replace.h"
#include "platform/win/system_error.h"
#include "platform/win/utf16.h"

namespace tenvik {

void replace_file_durably(const std::string& written, const std::string& target) {
    std::wstring from = widen(written);
    std::wstring to = widen(target);
    HANDLE file = CreateFileW(from.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) win::throw_last_error("无法打开 " + written);
    if (!FlushFileBuffers(file)) {
        DWORD code = GetLastError();
        CloseHandle(file);
        SetLastError(code);
        win::throw_last_error("无法写入磁盘 " + written);
    }
    CloseHandle(file);
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        win::throw_last_error("无法替换 " + target);
    }
}

}  // namespace tenvik
