#pragma once

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>

namespace tenvik::wlroots {

// A wl_buffer in shared memory of our own, which a compositor copies an
// output's picture into.
class ShmBuffer {
public:
    ShmBuffer(wl_shm* shm, std::uint32_t format, int width, int height, int stride);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    bool fits(std::uint32_t format, int width, int height, int stride) const {
        return format == format_ && width == width_ && height == height_ && stride == stride_;
    }
    wl_buffer* buffer() const { return buffer_; }
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(memory_); }

private:
    std::uint32_t format_;
    int width_;
    int height_;
    int stride_;
    std::size_t size_;
    void* memory_ = nullptr;
    wl_buffer* buffer_ = nullptr;
};

}  // namespace tenvik::wlroots
