#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/win/utf16.h"
#include "platform/durable_replace.h"

namespace tenvik {

namespace {

// Takes the error code first: building the text may change it.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    DWORD code = GetLastError();
    throw std::runtime_error(what + " " + path + " (" + std::to_string(code) + ")");
}

}  // namespace

void replace_file_durably(const std::string& written, const std::string& target) {
    std::wstring from = widen(written);
    std::wstring to = widen(target);
    HANDLE file = CreateFileW(from.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("无法打开", written);
    if (!FlushFileBuffers(file)) {
        DWORD code = GetLastError();
        CloseHandle(file);
        SetLastError(code);
        fail("无法写入磁盘", written);
    }
    CloseHandle(file);
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        fail("无法替换", target);
    }
}

}  // namespace tenvik
