/*
 * Writes a file through C stdio and turns errno values into Chinese reasons. Open, write, flush
 * and close are each tested, and the first failure throws.
 */
#include "common/file_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace tenvik {

std::string system_error_reason(int error_number) {
    switch (error_number) {
        case EACCES:
        case EPERM: return "没有写入权限";
        case ENOSPC: return "磁盘空间不足";
#ifdef EDQUOT
        case EDQUOT: return "超出了磁盘配额";
#endif
        case ENOENT: return "文件夹不存在";
        case ENOTDIR: return "路径中有一段不是文件夹";
        case EISDIR: return "这是一个文件夹，不是文件";
        case EROFS: return "文件系统是只读的";
        case EIO: return "输入/输出错误（磁盘或设备出错）";
        case EFBIG: return "文件太大";
        case ENAMETOOLONG: return "文件名太长";
        case EMFILE:
        case ENFILE: return "同时打开的文件太多";
        default: return "系统错误 " + std::to_string(error_number) + "（" + std::strerror(error_number) + "）";
    }
}

void write_whole_file(const std::string& path, std::string_view bytes, LineEnds line_ends) {
    // A zero errno means the library gave no reason; it is reported as EIO rather than as error 0.
    auto fail = [&path](int error_number) {
        throw std::runtime_error("无法写入文件 " + path + ": " + system_error_reason(error_number ? error_number : EIO));
    };
    errno = 0;
    // Text mode gives the platform's line ends (CR LF on Windows).
    std::FILE* opened = std::fopen(path.c_str(), line_ends == LineEnds::platform ? "w" : "wb");
    if (opened == nullptr) fail(errno);
    // Closes the file when fail throws before the explicit close below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(opened, std::fclose);
    // An empty view may hold a null pointer, so fwrite is skipped for it.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) fail(errno);
    if (std::fflush(file.get()) != 0) fail(errno);
    errno = 0;
    // Ownership is released first because fclose ends the stream even when it fails, and the
    // destructor must not close it again.
    if (std::fclose(file.release()) != 0) fail(errno);
}

}  // namespace tenvik
