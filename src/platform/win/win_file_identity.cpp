/*
 * Opens a path just long enough to read its volume serial number, file index, size and last write
 * time, and returns them as one identity value. A path that can't be opened or queried, or that
 * names a directory, gives nullopt.
 */
#include <windows.h>

#include "platform/file_identity.h"
#include "platform/win/utf16.h"

namespace tenvik {

namespace {

// Widened before the shift, since shifting a 32-bit value by 32 is undefined: high 1 and low 5
// give 4294967301.
std::uint64_t joined(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

// Closes the handle on every path out.
struct OpenHandle {
    HANDLE handle;
    ~OpenHandle() { CloseHandle(handle); }
};

}  // namespace

std::optional<FileIdentity> file_identity(const std::string& path) {
    // Attributes only, sharing everything, so that looking never disturbs a writer.
    HANDLE handle = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    OpenHandle closes{handle};
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return std::nullopt;
    // FILE_FLAG_BACKUP_SEMANTICS lets the open succeed on directories too, so they are turned away
    // here.
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    // 100-nanosecond ticks since 1601.
    std::uint64_t ticks = joined(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime);
    // Seconds count from 1601, not 1970; 10000003 ticks become 1 second and 300 nanoseconds.
    return FileIdentity{
        .device = information.dwVolumeSerialNumber,
        .file_number = joined(information.nFileIndexHigh, information.nFileIndexLow),
        .size = joined(information.nFileSizeHigh, information.nFileSizeLow),
        .modified_seconds = static_cast<std::int64_t>(ticks / 10000000),
        .modified_nanoseconds = static_cast<std::int64_t>(ticks % 10000000) * 100,
    };
}

}  // namespace tenvik
