#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/screen_types.h"

namespace tenvik::pipewire {

// What a stream's cursor metadata last said: whether the pointer is on the
// stream, and where, in the stream's pixels. Reports of all streams of the
// process are numbered in the order they arrived, so that the newest of
// several streams' reports can be told (a stream the pointer left may not
// hear of it).
struct StreamCursor {
    bool on_stream = false;
    ScreenPoint position;
    std::uint64_t arrival = 0;
};

// A screen-cast video stream of a PipeWire node, read on a thread of its own
// from shared memory. The newest frame and the newest cursor metadata are
// kept: a screen cast sends frames only when something changed, so the newest
// frame is the screen as it is now.
class VideoStream {
public:
    // `remote_fd` is a PipeWire connection someone opened for us (a portal's
    // OpenPipeWireRemote), taken over; -1 connects to the user's PipeWire.
    // Throws with a clear text when PipeWire cannot be reached.
    explicit VideoStream(std::uint32_t node_id, int remote_fd = -1);
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    // Copies the newest frame into `target` with its top left corner at
    // (left, top), clipped to the target, waiting up to `first_frame_wait`
    // for a first frame. Throws when none came or the stream has ended.
    void copy_newest_frame(RgbImage& target, int left, int top, std::chrono::milliseconds first_frame_wait);

    // Whether a frame has come, waiting up to the timeout for the first.
    bool wait_for_frame(std::chrono::milliseconds timeout) const;
    // The same, throwing when none came or the stream has ended.
    void wait_for_first_frame(std::chrono::milliseconds timeout) const;

    // The size of the frames in pixels; zero before the first.
    struct FrameSize {
        int width = 0;
        int height = 0;
    };
    FrameSize frame_size() const;

    // The newest cursor metadata; nullopt before the first.
    std::optional<StreamCursor> cursor() const;
    // Waits until the cursor metadata satisfies `wanted`, up to the timeout;
    // true when it did.
    bool wait_for_cursor(const std::function<bool(const StreamCursor&)>& wanted,
                         std::chrono::milliseconds timeout) const;

    // Why the stream ended, once it has.
    std::optional<std::string> failure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tenvik::pipewire
