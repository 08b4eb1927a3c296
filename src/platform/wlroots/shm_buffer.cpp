/*
 * Reserves memory that this process and the compositor both map, describes it to Wayland as one
 * buffer starting at offset 0, and keeps the mapping and the wl_buffer until destruction.
 */
#include "platform/wlroots/shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace tenvik::wlroots {

ShmBuffer::ShmBuffer(wl_shm* shm, std::uint32_t format, int width, int height, int stride)
    : format_(format), width_(width), height_(height), stride_(stride),
      size_(static_cast<std::size_t>(stride) * height) {
    // Four bytes a pixel are the least a row may take: a width of 1920 needs a stride of 7680 or
    // more.
    if (width <= 0 || height <= 0 || stride < width * 4) {
        throw std::runtime_error("合成器给出的画面尺寸无效（" + std::to_string(width) + "x" + std::to_string(height) + "）");
    }
    int fd = memfd_create("tenvik-screen", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size_)) < 0) {
        std::string reason = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("无法为截屏分配共享内存: " + reason);
    }
    memory_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory_ == MAP_FAILED) {
        std::string reason = std::strerror(errno);
        ::close(fd);
        throw std::runtime_error("无法为截屏分配共享内存: " + reason);
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size_));
    buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
    // The buffer keeps the pool's memory alive on the compositor's side, so neither the pool nor
    // the descriptor is needed any longer.
    wl_shm_pool_destroy(pool);
    ::close(fd);
}

ShmBuffer::~ShmBuffer() {
    wl_buffer_destroy(buffer_);
    munmap(memory_, size_);
}

}  // namespace tenvik::wlroots
