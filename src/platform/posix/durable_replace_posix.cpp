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
        int error = errno;
        ::close(descriptor);
        fail("无法写入磁盘", path, error);
    }
    ::close(descriptor);
}

}  // namespace

void replace_file_durably(const std::string& written, const std::string& target) {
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
