/*
 * Writes a whole buffer by calling write() until nothing is left.
 */
#include "platform/linux/descriptor_write.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tenvik {

void write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t count = ::write(fd, bytes, size);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) throw std::runtime_error(std::string("写入失败: ") + std::strerror(errno));
        // write() may take only part, say 4096 of 10000 bytes, so the next round starts after
        // those.
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
}

}  // namespace tenvik
