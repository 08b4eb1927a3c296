/*
 * Reads and sets a file's modification time as one count of nanoseconds since the epoch, so that a
 * time read can be written back exactly. Failures throw with the path and the system's message.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/file_times.h"

namespace tenvik::testing {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

// Linux names the modification time st_mtim, macOS st_mtimespec.
template <typename Status>
const timespec& modified(const Status& status) {
    // Being in a template, the branch for the field this platform lacks is discarded without being
    // compiled.
    if constexpr (requires { status.st_mtim; }) {
        return status.st_mtim;
    } else {
        return status.st_mtimespec;
    }
}

// Reads errno, so call it straight after the failing system call.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

std::int64_t modification_time(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) fail("stat", path);
    const timespec& time = modified(status);
    return static_cast<std::int64_t>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

void set_modification_time(const std::string& path, std::int64_t nanoseconds) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // access time as it is
    // Splits the count again: 1500000000 becomes 1 second and 500000000 nanoseconds.
    times[1].tv_sec = static_cast<time_t>(nanoseconds / kNanosecondsPerSecond);
    times[1].tv_nsec = static_cast<long>(nanoseconds % kNanosecondsPerSecond);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) fail("utimensat", path);
}

}  // namespace tenvik::testing
