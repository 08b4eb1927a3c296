/*
 * Identifies a regular file by device, inode, size and modification time, so that two results can
 * be compared to notice a replaced or changed file.
 */
#include <sys/stat.h>

#include "platform/file_identity.h"

namespace tenvik {

namespace {

// Linux names the modification time st_mtim, macOS st_mtimespec.
template <typename Status>
const timespec& modification_time(const Status& status) {
    // The check depends on the template parameter, so a missing member selects the other branch
    // instead of failing to compile.
    if constexpr (requires { status.st_mtim; }) {
        return status.st_mtim;
    } else {
        return status.st_mtimespec;
    }
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link yields its target's identity.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const timespec& modified = modification_time(status);
    return FileIdentity{
        .device = static_cast<std::uint64_t>(status.st_dev),
        .file_number = static_cast<std::uint64_t>(status.st_ino),
        .size = static_cast<std::uint64_t>(status.st_size),
        .modified_seconds = static_cast<std::int64_t>(modified.tv_sec),
        .modified_nanoseconds = static_cast<std::int64_t>(modified.tv_nsec),
    };
}

}  // namespace tenvik
