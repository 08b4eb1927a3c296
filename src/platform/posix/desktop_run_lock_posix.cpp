#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/desktop_run_lock.h"
#include "platform/process_info.h"

// One lock file per user and X display, held with flock: the kernel drops the
// lock with the last descriptor, so a crashed holder leaves nothing that blocks.

namespace tenvik {

namespace {

// ":1", ":1.0" and "unix:1" are one display; its screens share the pointer.
std::string display_name() {
    const char* display = std::getenv("DISPLAY");
    std::string name = display && *display ? display : "none";
    if (name.starts_with("unix:")) name.erase(0, 4);
    std::size_t colon = name.rfind(':');
    std::size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) name.erase(dot);
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return name;
}

// One folder for every process of the user, whatever its environment: a
// shell without XDG_RUNTIME_DIR or with another TMPDIR (ssh, su -) must find
// the lock of the window's run. /tmp is shared with other users, so the
// folder must be the user's own and closed to others.
std::string lock_folder() {
    std::string folder = "/tmp/tenvik-" + std::to_string(::getuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::runtime_error("无法创建运行锁文件夹 " + folder + ": " + std::strerror(errno));
    }
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        throw std::runtime_error("无法查看运行锁文件夹 " + folder + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid() || (status.st_mode & 077) != 0) {
        throw std::runtime_error("运行锁文件夹 " + folder + " 不是当前用户独有的文件夹（可能被其他用户抢先创建），为安全起见不使用它；请删除它后重试");
    }
    return folder;
}

std::string lock_path() { return lock_folder() + "/run-display" + display_name() + ".lock"; }

class FileRunLock : public DesktopRunLock {
public:
    explicit FileRunLock(int descriptor) : descriptor_(descriptor) {}
    ~FileRunLock() override { ::close(descriptor_); }

private:
    int descriptor_;
};

// The holder writes its id right after it took the lock; a moment may pass.
std::optional<long long> read_holder(int descriptor) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        char text[32] = {};
        ssize_t count = ::pread(descriptor, text, sizeof text - 1, 0);
        if (count > 0) {
            char* end = nullptr;
            long long id = std::strtoll(text, &end, 10);
            if (end != text && id > 0) return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

}  // namespace

DesktopRunLockAttempt try_lock_desktop_for_run() {
    std::string path = lock_path();
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        throw std::runtime_error("无法打开运行锁文件 " + path + ": " + std::strerror(errno));
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        if (error != EWOULDBLOCK) {
            ::close(descriptor);
            throw std::runtime_error("无法锁定运行锁文件 " + path + ": " + std::strerror(error));
        }
        DesktopRunLockAttempt busy{nullptr, read_holder(descriptor)};
        ::close(descriptor);
        return busy;
    }
    std::string id = std::to_string(current_process_id());
    if (::ftruncate(descriptor, 0) != 0 || ::pwrite(descriptor, id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) {
        int error = errno;
        ::close(descriptor);
        throw std::runtime_error("无法写入运行锁文件 " + path + ": " + std::strerror(error));
    }
    return {std::make_unique<FileRunLock>(descriptor), std::nullopt};
}

}  // namespace tenvik
