/*
 * Gets file contents onto the disk before returning, either by rewriting a file in place or by
 * moving a finished file over its target. Failures are thrown with the system's message.
 */
#include <windows.h>

#include <string>

#include "platform/durable_replace.h"
#include "platform/win/system_error.h"
#include "platform/win/utf16.h"

namespace tenvik {

namespace {

// Closes the handle on every path out.
struct OpenFile {
    HANDLE handle;
    ~OpenFile() { CloseHandle(handle); }
};

}  // namespace

void rewrite_file_in_place_durably(const std::string& path, const std::string& text) {
    // The file must already exist, and its old content is gone as soon as this succeeds.
    HANDLE handle = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) win::throw_last_error("无法改写 " + path);
    OpenFile file{handle};
    for (std::size_t written = 0; written < text.size();) {
        DWORD count = 0;
        if (!WriteFile(handle, text.data() + written, static_cast<DWORD>(text.size() - written), &count, nullptr))
            win::throw_last_error("无法写入 " + path);
        // A write may take fewer bytes than asked, so the next round goes on from there; empty
        // text writes nothing and leaves an empty file.
        written += count;
    }
    if (!FlushFileBuffers(handle)) win::throw_last_error("无法写入磁盘 " + path);
}

void replace_file_durably(const std::string& written, const std::string& target) {
    std::wstring from = widen(written);
    std::wstring to = widen(target);
    HANDLE file = CreateFileW(from.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) win::throw_last_error("无法打开 " + written);
    if (!FlushFileBuffers(file)) {
        // CloseHandle may change the last error, so the flush's code is kept and put back for the
        // message.
        DWORD code = GetLastError();
        CloseHandle(file);
        SetLastError(code);
        win::throw_last_error("无法写入磁盘 " + written);
    }
    // Opened without sharing, the file could not be moved while this handle is open.
    CloseHandle(file);
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        win::throw_last_error("无法替换 " + target);
    }
}

}  // namespace tenvik
