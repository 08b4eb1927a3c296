/*
 * Reads and sets a file's modification time in nanoseconds since 1970, converting to and from
 * FILETIME, whose ticks of 100 nanoseconds count from 1601.
 */
#include <windows.h>

#include <stdexcept>

#include "platform/win/utf16.h"
#include "support/file_times.h"

namespace tenvik::testing {

namespace {

// 100-nanosecond ticks from 1601 to 1970.
constexpr std::int64_t kTicksTo1970 = 116444736000000000;

// Closes the handle on every path out.
struct OpenHandle {
    HANDLE handle;
    ~OpenHandle() { CloseHandle(handle); }
};

HANDLE open_attributes(const std::string& path) {
    // Without FILE_FLAG_BACKUP_SEMANTICS CreateFileW would refuse directories.
    HANDLE handle = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    return handle;
}

}  // namespace

std::int64_t modification_time(const std::string& path) {
    OpenHandle file{open_attributes(path)};
    FILETIME written{};
    if (!GetFileTime(file.handle, nullptr, nullptr, &written)) throw std::runtime_error("GetFileTime " + path);
    std::int64_t ticks = (static_cast<std::int64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    // One second past 1970 is tick 116444736010000000; less the offset that is 10000000 ticks, and
    // times 100 it gives 1000000000 nanoseconds.
    return (ticks - kTicksTo1970) * 100;
}

void set_modification_time(const std::string& path, std::int64_t nanoseconds) {
    OpenHandle file{open_attributes(path)};
    // The division drops what is finer than a tick: 1234 nanoseconds become 12 ticks, that is 1200
    // nanoseconds.
    std::int64_t ticks = nanoseconds / 100 + kTicksTo1970;
    FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(ticks >> 32)};
    if (!SetFileTime(file.handle, nullptr, nullptr, &written)) throw std::runtime_error("SetFileTime " + path);
}

}  // namespace tenvik::testing
