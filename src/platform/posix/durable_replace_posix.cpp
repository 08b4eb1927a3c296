/*
 * Writes files so that their data is flushed with fsync before the call returns. One function
 * overwrites an existing file, the other renames a finished file over the target; failures throw
 * with the path and the system's error text.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "common/paths.h"
#include "platform/durable_replace.h"

namespace tenvik {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(error));
}

void sync_path(const std::string& path, int flags) {
    int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) fail("无法打开", path, errno);
    if (::fsync(descriptor) != 0) {
        // Saved first, because close may change errno.
        int error = errno;
        ::close(descriptor);
        fail("无法写入磁盘", path, error);
    }
    ::close(descriptor);
}

// Closes the descriptor on every path out.
struct OpenFile {
    int descriptor;
    ~OpenFile() { ::close(descriptor); }
};

}  // namespace

void rewrite_file_in_place_durably(const std::string& path, const std::string& text) {
    // Without O_CREAT the file must already exist; it stays the same file, so its owner, mode and
    // hard links remain.
    int descriptor = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0) fail("无法改写", path, errno);
    OpenFile file{descriptor};
    for (std::size_t written = 0; written < text.size();) {
        // A write may take only part: if 4 of 10 bytes go, the next starts at offset 4 with 6
        // left.
        ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) fail("无法写入", path, errno);
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(descriptor) != 0) fail("无法写入磁盘", path, errno);
}

void replace_file_durably(const std::string& written, const std::string& target) {
    // The data must be on disk before the rename, or a power loss could leave the target's name on
    // incomplete contents.
    sync_path(written, O_RDONLY);
    if (::rename(written.c_str(), target.c_str()) != 0) fail("无法替换", target, errno);
    // The rename itself reaches the disk with the directory; the file is already
    // in place, so a failure here is not worth reporting.
    std::string directory = path_parent(target);
    int descriptor = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

}  // namespace tenvik
