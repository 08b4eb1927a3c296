/*
 * Captures one picture per output in two rounds over the Wayland connection. The first opens a
 * session on each output's source and waits until its buffer size and formats are known or it has
 * stopped; the second attaches a shared-memory buffer, requests the copy and waits until every
 * frame is ready or failed. The event handlers only record what arrives in a Capture, and
 * capture() acts on those records. Sources and buffers live as long as the object, while sessions
 * and frames last for one call. The same index selects an output in all the lists.
 */
#include "platform/wlroots/image_copy_capture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"

namespace tenvik::wlroots {

namespace {

// One output's session and frame of one screenshot.
struct Capture {
    ext_image_copy_capture_session_v1* session = nullptr;
    ext_image_copy_capture_frame_v1* frame = nullptr;
    int width = 0;
    int height = 0;
    std::uint32_t format = 0;
    // Needed beside format, whose initial 0 is itself a wl_shm code (ARGB8888) and so cannot mean
    // that nothing was offered.
    bool has_format = false;
    bool described = false;
    bool stopped = false;
    unsigned transform = 0;
    bool ready = false;
    bool failed = false;
};

void on_buffer_size(void* data, ext_image_copy_capture_session_v1*, std::uint32_t width, std::uint32_t height) {
    auto& capture = *static_cast<Capture*>(data);
    capture.width = static_cast<int>(width);
    capture.height = static_cast<int>(height);
}
void on_shm_format(void* data, ext_image_copy_capture_session_v1*, std::uint32_t format) {
    auto& capture = *static_cast<Capture*>(data);
    // Keeps the first readable format in the order the compositor sends them; unreadable and later
    // offers change nothing.
    if (!capture.has_format && readable_format(format)) capture.format = format, capture.has_format = true;
}
// libwayland aborts the client on an event whose listener entry is null, so ignored events need an
// empty handler too.
void on_dmabuf_device(void*, ext_image_copy_capture_session_v1*, wl_array*) {}
void on_dmabuf_format(void*, ext_image_copy_capture_session_v1*, std::uint32_t, wl_array*) {}
void on_session_done(void* data, ext_image_copy_capture_session_v1*) { static_cast<Capture*>(data)->described = true; }
void on_stopped(void* data, ext_image_copy_capture_session_v1*) { static_cast<Capture*>(data)->stopped = true; }
constexpr ext_image_copy_capture_session_v1_listener kSessionListener{
    on_buffer_size, on_shm_format, on_dmabuf_device, on_dmabuf_format, on_session_done, on_stopped};

void on_transform(void* data, ext_image_copy_capture_frame_v1*, std::uint32_t transform) {
    static_cast<Capture*>(data)->transform = transform;
}
void on_damage(void*, ext_image_copy_capture_frame_v1*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void on_presentation_time(void*, ext_image_copy_capture_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_ready(void* data, ext_image_copy_capture_frame_v1*) { static_cast<Capture*>(data)->ready = true; }
void on_failed(void* data, ext_image_copy_capture_frame_v1*, std::uint32_t) { static_cast<Capture*>(data)->failed = true; }
constexpr ext_image_copy_capture_frame_v1_listener kFrameListener{on_transform, on_damage, on_presentation_time,
                                                                  on_ready, on_failed};

}  // namespace

ImageCopyCapture::ImageCopyCapture(WaylandConnection& connection, wl_shm* shm, std::vector<CapturedOutput> outputs)
    : connection_(connection), shm_(shm),
      manager_(static_cast<ext_image_copy_capture_manager_v1*>(
          connection.bind(ext_image_copy_capture_manager_v1_interface, 1, "截屏"))),
      source_manager_(static_cast<ext_output_image_capture_source_manager_v1*>(
          connection.bind(ext_output_image_capture_source_manager_v1_interface, 1, "显示器截屏来源"))),
      buffers_(outputs.size()) {
    // Just the output handle is used here; the transform handed to place comes from the frame's
    // own event.
    for (const CapturedOutput& output : outputs) {
        sources_.push_back(ext_output_image_capture_source_manager_v1_create_source(source_manager_, output.output));
    }
}

ImageCopyCapture::~ImageCopyCapture() {
    // Members are destroyed after this body has run, so the buffers are cleared by hand to go
    // before the protocol objects.
    buffers_.clear();
    for (ext_image_capture_source_v1* source : sources_) ext_image_capture_source_v1_destroy(source);
    ext_output_image_capture_source_manager_v1_destroy(source_manager_);
    ext_image_copy_capture_manager_v1_destroy(manager_);
}

void ImageCopyCapture::capture(const std::function<void(std::size_t, const OutputPicture&)>& place) {
    // Sized once and not resized afterwards, because the listeners hold pointers to the elements.
    std::vector<Capture> captures(sources_.size());
    // Declared after captures and so destroyed before it, on return and on a throw alike. A frame
    // goes before the session that made it, and null marks what was not created yet.
    struct Destroy {
        std::vector<Capture>& captures;
        ~Destroy() {
            for (Capture& capture : captures) {
                if (capture.frame) ext_image_copy_capture_frame_v1_destroy(capture.frame);
                if (capture.session) ext_image_copy_capture_session_v1_destroy(capture.session);
            }
        }
    } destroy{captures};
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        // Options 0 leaves the cursor out of the picture.
        captures[i].session = ext_image_copy_capture_manager_v1_create_session(manager_, sources_[i], 0);
        ext_image_copy_capture_session_v1_add_listener(captures[i].session, &kSessionListener, &captures[i]);
    }
    auto all = [&](auto settled) { return std::all_of(captures.begin(), captures.end(), settled); };
    // A stopped session counts as settled too, so it is reported with its output below instead of
    // using up the whole wait.
    if (!connection_.dispatch_until([&] { return all([](const Capture& c) { return c.described || c.stopped; }); },
                                    kCaptureWait)) {
        throw capture_unanswered();
    }
    for (std::size_t i = 0; i < captures.size(); ++i) {
        Capture& capture = captures[i];
        if (capture.stopped) throw no_picture(i, "截屏会话被合成器结束");
        if (!capture.has_format) throw no_picture(i, "没有可读取的共享内存画面格式");
        // The session events give no stride. Readable formats take four bytes a pixel, so a width
        // of 1920 makes rows of 7680 bytes.
        int stride = capture.width * 4;
        if (!buffers_[i] || !buffers_[i]->fits(capture.format, capture.width, capture.height, stride)) {
            // The old buffer is released before the new one is allocated, so the two do not exist
            // together; if the allocation throws, the slot stays empty and the next capture tries
            // again.
            buffers_[i].reset();
            buffers_[i] = std::make_unique<ShmBuffer>(shm_, capture.format, capture.width, capture.height, stride);
        }
        capture.frame = ext_image_copy_capture_session_v1_create_frame(capture.session);
        ext_image_copy_capture_frame_v1_add_listener(capture.frame, &kFrameListener, &capture);
        ext_image_copy_capture_frame_v1_attach_buffer(capture.frame, buffers_[i]->buffer());
        // The buffer may be new or hold an earlier screenshot, so all of it is declared damaged;
        // otherwise the compositor may update just the changed parts. Attaching and damaging must
        // come before the capture request.
        ext_image_copy_capture_frame_v1_damage_buffer(capture.frame, 0, 0, capture.width, capture.height);
        ext_image_copy_capture_frame_v1_capture(capture.frame);
    }
    if (!connection_.dispatch_until([&] { return all([](const Capture& c) { return c.ready || c.failed; }); },
                                    kCaptureWait)) {
        throw capture_unanswered();
    }
    // Failures are looked for in a pass of their own, so place is not called for any output unless
    // all were copied.
    for (std::size_t i = 0; i < captures.size(); ++i) {
        if (captures[i].failed) throw no_picture(i, "复制画面失败");
    }
    for (std::size_t i = 0; i < captures.size(); ++i) {
        const Capture& capture = captures[i];
        place(i, {buffers_[i]->bytes(), capture.format, capture.width, capture.height, capture.width * 4,
                  capture.transform, false});
    }
}

}  // namespace tenvik::wlroots
