/*
 * Keeps one token line in a per-user file. Reading and saving share one path and one format check,
 * so whatever is saved can be read back. A save writes a sibling ".new" file and renames it over
 * the old one, so a failed write leaves the earlier token in place.
 */
#include "platform/portal/restore_token_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "platform/durable_replace.h"
#include "platform/linux/descriptor_write.h"

namespace tenvik::portal {

namespace fs = std::filesystem;

namespace {

// A token is one line of printable characters (xdg-desktop-portal's are UUIDs).
bool plausible(const std::string& token) {
    if (token.empty() || token.size() > 1024) return false;
    for (unsigned char c : token) {
        // Spaces, control characters and bytes from 0x80 up fail, so an accepted token cannot
        // contain a line break.
        if (c < 0x21 || c > 0x7e) return false;
    }
    return true;
}

}  // namespace

std::string restore_token_path() {
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path folder;
    // A relative XDG_DATA_HOME is invalid and ignored, as other programs do.
    if (data && *data && fs::path(data).is_absolute()) {
        folder = data;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = fs::path(home) / ".local" / "share";
    } else {
        throw std::runtime_error("没有设置HOME，找不到保存桌面授权的用户数据文件夹");
    }
    return (folder / "tenvik" / "portal-restore-token").string();
}

std::optional<std::string> read_restore_token() {
    std::string path = restore_token_path();
    std::ifstream file(path);
    if (!file) {
        // A missing folder gives ENOENT too, so a first run counts as having no token; other
        // errors throw.
        if (errno == ENOENT) return std::nullopt;
        throw std::runtime_error("无法读取保存的桌面授权 " + path + ": " + std::strerror(errno));
    }
    std::string token;
    std::getline(file, token);
    // An empty or damaged file counts as no token rather than as an error.
    if (!plausible(token)) return std::nullopt;
    return token;
}

void keep_restore_token(const std::string& token) {
    if (!plausible(token)) throw std::runtime_error("桌面给出的授权令牌格式不对，没有保存");
    fs::path path = restore_token_path();
    fs::path folder = path.parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error("无法创建文件夹 " + folder.string() + ": " + error.message());
    // Set on every save, because create_directories leaves the mode of an existing folder alone.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) throw std::runtime_error("无法设置文件夹 " + folder.string() + " 的权限: " + error.message());
    // Made readable by the user only before the token goes in.
    std::string written = path.string() + ".new";
    // O_TRUNC empties a leftover from an interrupted save; O_NOFOLLOW makes the open fail if the
    // name is a symbolic link.
    int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("无法写入 " + written + ": " + std::strerror(errno));
    std::string line = token + "\n";
    try {
        try {
            // The mode given to open applies only to a file it creates, so a leftover needs this.
            if (::fchmod(fd, 0600) != 0) throw std::runtime_error(std::strerror(errno));
            write_all(fd, line.data(), line.size());
        } catch (const std::runtime_error& e) {
            throw std::runtime_error("无法写入 " + written + ": " + e.what());
        }
        ::close(std::exchange(fd, -1));
        replace_file_durably(written, path.string());
    } catch (...) {
        // After the normal close fd is -1, which prevents a second close here.
        if (fd >= 0) ::close(fd);
        // Passing error keeps a failed removal from throwing in place of the original exception.
        fs::remove(written, error);
        throw;
    }
}

}  // namespace tenvik::portal
