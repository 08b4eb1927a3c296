/*
 * Captures one picture per output in two rounds: each frame first describes the buffer it wants,
 * then is copied into a matching one and reports ready or failed. The handlers note events in a
 * Frame, and capture() dispatches the connection until all frames have moved on. Nothing reaches
 * place until every copy has succeeded. Buffers are kept between calls and replaced when they no
 * longer fit the description, while frame proxies last for one call.
 */
#include "platform/wlroots/screencopy_capture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace tenvik::wlroots {

namespace {

// A frame is paced by the output's refresh: a few of them at most.
struct Frame {
    zwlr_screencopy_frame_v1* proxy = nullptr;
    std::uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    bool described = false;     // a shared-memory buffer was offered
    bool description_done = false;
    bool y_inverted = false;
    bool ready = false;
    bool failed = false;

    // Ends the first wait for a frame. A failure settles it at once; otherwise a buffer offer is
    // needed, and with waits_for_done the closing buffer_done as well, since further offers may
    // come before it.
    bool settled(bool waits_for_done) const { return failed || (described && (description_done || !waits_for_done)); }
};

void on_buffer(void* data, zwlr_screencopy_frame_v1*, std::uint32_t format, std::uint32_t width, std::uint32_t height,
               std::uint32_t stride) {
    auto& frame = *static_cast<Frame*>(data);
    // The first readable offer stays, while an unreadable one may be replaced by the next.
    // described has to be tested too: format starts at 0, which is ARGB8888, so the very first
    // offer would otherwise be dropped.
    if (frame.described && readable_format(frame.format)) return;
    frame.format = format;
    frame.width = static_cast<int>(width);
    frame.height = static_cast<int>(height);
    frame.stride = static_cast<int>(stride);
    frame.described = true;
}
void on_flags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
    // The flags arrive after the copy is requested, so this value counts only once the frame is
    // ready.
    static_cast<Frame*>(data)->y_inverted = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
}
void on_ready(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
    static_cast<Frame*>(data)->ready = true;
}
void on_failed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->failed = true; }
void on_damage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_dmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_buffer_done(void* data, zwlr_screencopy_frame_v1*) { static_cast<Frame*>(data)->description_done = true; }

constexpr zwlr_screencopy_frame_v1_listener kFrameListener{on_buffer, on_flags,  on_ready,      on_failed,
                                                           on_damage, on_dmabuf, on_buffer_done};

}  // namespace

ScreencopyCapture::ScreencopyCapture(WaylandConnection& connection, wl_shm* shm, std::vector<CapturedOutput> outputs)
    : connection_(connection), shm_(shm), outputs_(std::move(outputs)),
      manager_(static_cast<zwlr_screencopy_manager_v1*>(
          connection.bind(zwlr_screencopy_manager_v1_interface, 3, "截屏"))),
      buffers_(outputs_.size()) {}

ScreencopyCapture::~ScreencopyCapture() {
    // Cleared by hand because members would otherwise be destroyed after the manager.
    buffers_.clear();
    zwlr_screencopy_manager_v1_destroy(manager_);
}

void ScreencopyCapture::capture(const std::function<void(std::size_t, const OutputPicture&)>& place) {
    // The listeners keep pointers to these elements, so the vector must not grow or move during
    // the call.
    std::vector<Frame> frames(outputs_.size());
    struct Destroy {
        std::vector<Frame>& frames;
        ~Destroy() {
            for (Frame& frame : frames) {
                if (frame.proxy) zwlr_screencopy_frame_v1_destroy(frame.proxy);
            }
        }
    } destroy{frames};
    // Without the cursor: the other desktops' pictures show none either.
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        frames[i].proxy = zwlr_screencopy_manager_v1_capture_output(manager_, 0, outputs_[i].output);
        zwlr_screencopy_frame_v1_add_listener(frames[i].proxy, &kFrameListener, &frames[i]);
    }
    // buffer_done exists from protocol version 3 on. With an older manager, waiting for it would
    // run into the timeout, so there the first shared-memory offer is enough.
    bool waits_for_done = zwlr_screencopy_manager_v1_get_version(manager_) >= 3;
    auto all = [&](auto settled) { return std::all_of(frames.begin(), frames.end(), settled); };
    if (!connection_.dispatch_until([&] { return all([&](const Frame& f) { return f.settled(waits_for_done); }); },
                                    kCaptureWait)) {
        throw capture_unanswered();
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Frame& frame = frames[i];
        // Must come before the format check: a frame that failed undescribed still has format 0,
        // which passes as readable.
        if (frame.failed) throw no_picture(i, "截屏失败");
        if (!readable_format(frame.format)) throw no_picture(i, "画面格式 " + std::to_string(frame.format) + " 无法读取");
        if (!buffers_[i] || !buffers_[i]->fits(frame.format, frame.width, frame.height, frame.stride)) {
            // Frees the old buffer before the new one is allocated, and leaves the slot empty if
            // that allocation throws.
            buffers_[i].reset();
            buffers_[i] = std::make_unique<ShmBuffer>(shm_, frame.format, frame.width, frame.height, frame.stride);
        }
        zwlr_screencopy_frame_v1_copy(frame.proxy, buffers_[i]->buffer());
    }
    if (!connection_.dispatch_until([&] { return all([](const Frame& f) { return f.ready || f.failed; }); },
                                    kCaptureWait)) {
        throw capture_unanswered();
    }
    // A separate pass, so that a failure on the last output is found before place has received the
    // first.
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].failed) throw no_picture(i, "复制画面失败");
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& frame = frames[i];
        // The stride is the compositor's own and may exceed width * 4. The transform comes from
        // the output list, as this protocol's frames do not report one.
        place(i, {buffers_[i]->bytes(), frame.format, frame.width, frame.height, frame.stride, outputs_[i].transform,
                  frame.y_inverted});
    }
}

}  // namespace tenvik::wlroots
