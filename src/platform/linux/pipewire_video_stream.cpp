/*
 * Receives a screen cast from PipeWire and keeps its newest picture and cursor report for callers
 * on other threads. The constructor connects and starts a loop thread; there on_format fixes the
 * geometry and asks for buffers, and on_process drains them into the shared state. The public
 * methods take the mutex, wait on one condition variable where needed, and copy out. A failure is
 * recorded on the loop thread and surfaces in the caller's thread at the next wait that checks for
 * it.
 */
#include "platform/linux/pipewire_video_stream.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>
#include <spa/utils/result.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "common/number_format.h"

namespace tenvik::pipewire {

namespace {

// PipeWire must be initialised before its other calls; call_once lets streams be constructed from
// several threads at once.
void initialise_pipewire_once() {
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

// Where red, green and blue sit in a pixel of four bytes.
struct ChannelOffsets {
    int red;
    int green;
    int blue;
};

// The four-byte formats a screen cast offers; compositors send BGRx or BGRA.
constexpr std::pair<spa_video_format, ChannelOffsets> kFormats[] = {
    {SPA_VIDEO_FORMAT_BGRx, {2, 1, 0}}, {SPA_VIDEO_FORMAT_BGRA, {2, 1, 0}}, {SPA_VIDEO_FORMAT_RGBx, {0, 1, 2}},
    {SPA_VIDEO_FORMAT_RGBA, {0, 1, 2}}, {SPA_VIDEO_FORMAT_xRGB, {1, 2, 3}}, {SPA_VIDEO_FORMAT_ARGB, {1, 2, 3}},
    {SPA_VIDEO_FORMAT_xBGR, {3, 2, 1}}, {SPA_VIDEO_FORMAT_ABGR, {3, 2, 1}},
};

// The cursor metadata's size: the position, and a bitmap of up to that many
// pixels. Producers offer a fixed size of their own (Mutter room for 384 x
// 384), so the range must hold it or no cursor metadata comes at all.
constexpr int cursor_meta_size(int side) { return sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap) + side * side * 4; }

}  // namespace

// PipeWire keeps pointers to the hooks, the event tables and this object itself, so an Impl must
// stay at one address while its stream lives. Holding it by unique_ptr ensures that even if the
// VideoStream is moved.
struct VideoStream::Impl {
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook core_listener{};
    spa_hook stream_listener{};
    pw_core_events core_events{};
    pw_stream_events stream_events{};

    // Guarded by mutex; changed on the PipeWire thread.
    mutable std::mutex mutex;
    // Signalled for pictures, cursor reports and failures alike. Its waiters look for different
    // things, hence notify_all rather than notify_one.
    mutable std::condition_variable changed;
    ChannelOffsets channels{2, 1, 0};
    int width = 0;
    int height = 0;
    std::vector<unsigned char> frame;  // width x height pixels of 4 bytes
    bool have_frame = false;
    std::optional<StreamCursor> cursor;
    // The first failure is kept and never cleared, since what follows is often just its
    // consequence.
    std::optional<std::string> failure;
    bool streaming = false;

    // The caller passes the lock already held. A picture that is already there ends the wait at
    // once, but a failure takes precedence over it: a broken stream throws instead of serving its
    // last picture for ever.
    void await_first_frame(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout) {
        changed.wait_for(lock, timeout, [&] { return have_frame || failure; });
        if (failure) throw std::runtime_error(*failure);
        if (!have_frame) {
            throw std::runtime_error("PipeWire屏幕流在" + format_real(timeout.count() / 1000.0) + "秒内没有送来画面");
        }
    }

    // Takes the mutex itself, so it must not be called with the mutex held.
    void fail(const std::string& text) {
        std::lock_guard lock(mutex);
        if (!failure) failure = text;
        changed.notify_all();
    }

    void on_format(const spa_pod* param) {
        uint32_t media_type = 0;
        uint32_t media_subtype = 0;
        if (spa_format_parse(param, &media_type, &media_subtype) < 0 || media_type != SPA_MEDIA_TYPE_video ||
            media_subtype != SPA_MEDIA_SUBTYPE_raw)
            return;
        spa_video_info_raw info{};
        if (spa_format_video_raw_parse(param, &info) < 0) return;
        // A format outside the table leaves the byte order of the colours unknown, so the stream
        // is failed rather than shown in wrong colours.
        auto format = std::find_if(std::begin(kFormats), std::end(kFormats),
                                   [&](const auto& entry) { return entry.first == info.format; });
        if (format == std::end(kFormats)) {
            fail("PipeWire屏幕流的像素格式不受支持 (" + std::to_string(info.format) + ")");
            return;
        }
        {
            // Geometry, channel order and storage change under one lock, so a reader never pairs
            // an old width with a new frame. Clearing have_frame makes readers wait for a picture
            // of the new format instead of getting the zeroed one.
            std::lock_guard lock(mutex);
            channels = format->second;
            width = static_cast<int>(info.size.width);
            height = static_cast<int>(info.size.height);
            frame.assign(static_cast<std::size_t>(width) * height * 4, 0);
            have_frame = false;
        }
        // Shared memory only (no GPU buffers), a header and the cursor's metadata.
        unsigned char buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
        const spa_pod* params[3];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
            SPA_POD_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr))));
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
        // The range runs from a 1 x 1 bitmap to 1024 x 1024 and prefers 384 x 384, whose pixels
        // alone take 384 * 384 * 4 = 589824 bytes.
        params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
            SPA_PARAM_META_size,
            SPA_POD_CHOICE_RANGE_Int(cursor_meta_size(384), cursor_meta_size(1), cursor_meta_size(1024))));
        pw_stream_update_params(stream, params, 3);
    }

    void take_cursor(spa_buffer* buffer) {
        auto* meta = static_cast<spa_meta_cursor*>(spa_buffer_find_meta_data(buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
        if (!meta) return;
        // Mutter writes id 0 while the pointer is off this stream (on another
        // monitor) or hidden, and 1 with the position otherwise.
        static std::atomic<std::uint64_t> arrivals{0};
        // The counter is shared by all streams of the process, so reports from different monitors
        // can be put in order: the larger number arrived later.
        StreamCursor report{meta->id != 0, {meta->position.x, meta->position.y}, ++arrivals};
        std::lock_guard lock(mutex);
        cursor = report;
        changed.notify_all();
    }

    // A buffer may carry a cursor update alone, without pixels.
    static bool has_picture(const spa_buffer* buffer) {
        // A buffer without a header is not rejected; its data chunk alone then decides.
        if (auto* header = static_cast<spa_meta_header*>(spa_buffer_find_meta_data(buffer, SPA_META_Header, sizeof(spa_meta_header)));
            header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED))
            return false;
        const spa_data& data = buffer->datas[0];
        return data.data && data.chunk && data.chunk->size > 0 && !(data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED);
    }

    void take_frame(spa_buffer* buffer) {
        const spa_data& data = buffer->datas[0];
        std::lock_guard lock(mutex);
        std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
        // A stride of zero or less is read as rows without padding.
        std::size_t stride = data.chunk->stride > 0 ? static_cast<std::size_t>(data.chunk->stride) : row_bytes;
        std::size_t offset = data.chunk->offset % data.maxsize;
        // The last row needs only its pixels, not its padding. At 1920 x 1080 with a stride of
        // 7680 and offset 0 the sum is 7680 * 1079 + 7680 = 8294400 bytes, which must fit in
        // maxsize. A buffer that fails is dropped and the previous picture stays.
        if (stride < row_bytes || offset + stride * (height - 1) + row_bytes > data.maxsize) return;
        const auto* source = static_cast<const unsigned char*>(data.data) + offset;
        // Drops the row padding, so that frame is tightly packed and readers can index it by width
        // alone.
        for (int y = 0; y < height; ++y) std::memcpy(&frame[y * row_bytes], source + y * stride, row_bytes);
        have_frame = true;
        changed.notify_all();
    }

    void on_process() {
        // Only the newest picture matters; every buffer's cursor does. Buffers
        // pile up while this thread waits for a processor, and the newest of
        // them may be a cursor update that follows the picture.
        pw_buffer* newest_picture = nullptr;
        // Each dequeued buffer has to be queued again, or the producer runs out of them. Those
        // without a picture go back at once, and a picture goes back when a newer one replaces it,
        // so at most one is held over.
        while (pw_buffer* buffer = pw_stream_dequeue_buffer(stream)) {
            take_cursor(buffer->buffer);
            if (!has_picture(buffer->buffer)) {
                pw_stream_queue_buffer(stream, buffer);
                continue;
            }
            if (newest_picture) pw_stream_queue_buffer(stream, newest_picture);
            newest_picture = buffer;
        }
        if (!newest_picture) return;
        // The pixels are copied before the buffer is returned, because the producer may overwrite
        // it afterwards.
        take_frame(newest_picture->buffer);
        pw_stream_queue_buffer(stream, newest_picture);
    }

    // An error followed by a disconnection keeps the error's text, as fail() ignores later
    // failures.
    void on_state(pw_stream_state state, const char* error) {
        if (state == PW_STREAM_STATE_ERROR) {
            fail(std::string("PipeWire屏幕流出错: ") + (error ? error : "未知原因"));
        } else if (state == PW_STREAM_STATE_STREAMING) {
            std::lock_guard lock(mutex);
            streaming = true;
        } else if (state == PW_STREAM_STATE_UNCONNECTED) {
            fail("PipeWire屏幕流已断开");
        }
    }
};

// Takes over remote_fd, including when it throws: pw_context_connect_fd closes the descriptor
// itself, so it is closed here only on the paths that never reach that call. A negative remote_fd
// means the user's own PipeWire daemon.
VideoStream::VideoStream(std::uint32_t node_id, int remote_fd) : impl_(std::make_unique<Impl>()) {
    initialise_pipewire_once();
    Impl& s = *impl_;
    s.loop = pw_thread_loop_new("tenvik-screen", nullptr);
    if (!s.loop) {
        if (remote_fd >= 0) close(remote_fd);
        throw std::runtime_error("无法创建PipeWire线程");
    }
    pw_thread_loop_lock(s.loop);
    s.context = pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0);
    if (s.context) {
        s.core = remote_fd >= 0 ? pw_context_connect_fd(s.context, remote_fd, nullptr, 0)
                                : pw_context_connect(s.context, nullptr, 0);
    } else if (remote_fd >= 0) {
        close(remote_fd);
    }
    if (!s.core) {
        // Saved first, since the clean-up calls below may change errno.
        int error = errno;
        pw_thread_loop_unlock(s.loop);
        if (s.context) pw_context_destroy(s.context);
        pw_thread_loop_destroy(s.loop);
        throw std::runtime_error(std::string("无法连接PipeWire（") + std::strerror(error) +
                                 "）：请确认PipeWire正在运行（例如 systemctl --user status pipewire）");
    }
    s.core_events.version = PW_VERSION_CORE_EVENTS;
    s.core_events.error = [](void* data, uint32_t id, int, int res, const char* message) {
        // Only an error on the core object means the connection is lost; errors reported for other
        // objects do not fail the stream.
        if (id == PW_ID_CORE) {
            static_cast<Impl*>(data)->fail(std::string("PipeWire连接出错: ") + (message ? message : spa_strerror(res)));
        }
    };
    pw_core_add_listener(s.core, &s.core_listener, &s.core_events, &s);

    pw_properties* properties = pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                  PW_KEY_MEDIA_ROLE, "Screen", nullptr);
    s.stream = pw_stream_new(s.core, "tenvik-screen", properties);
    s.stream_events.version = PW_VERSION_STREAM_EVENTS;
    s.stream_events.state_changed = [](void* data, pw_stream_state, pw_stream_state state, const char* error) {
        static_cast<Impl*>(data)->on_state(state, error);
    };
    s.stream_events.param_changed = [](void* data, uint32_t id, const spa_pod* param) {
        // A null param means that the format was withdrawn. It is ignored, so the last picture
        // stays available.
        if (id == SPA_PARAM_Format && param) static_cast<Impl*>(data)->on_format(param);
    };
    s.stream_events.process = [](void* data) { static_cast<Impl*>(data)->on_process(); };
    pw_stream_add_listener(s.stream, &s.stream_listener, &s.stream_events, &s);

    unsigned char buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_rectangle size_default{1920, 1080}, size_min{1, 1}, size_max{16384, 16384};
    spa_fraction rate_default{30, 1}, rate_min{0, 1}, rate_max{1000, 1};
    // The 9 counts the default, BGRx, and the eight choices after it, which name it again. These
    // eight are the entries of kFormats; a format offered here but missing there would make
    // on_format fail the stream.
    const spa_pod* format = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
                               SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size_default, &size_min, &size_max),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate_default, &rate_min, &rate_max)));
    // MAP_BUFFERS has PipeWire map the shared memory, without which data.data could be null and
    // has_picture would find no pictures.
    int connected = pw_stream_connect(s.stream, PW_DIRECTION_INPUT, node_id,
                                      static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                                      &format, 1);
    // Not thrown but kept for the first wait to report. No mutex is needed, as the loop thread has
    // not started and nobody else has the object yet.
    if (connected < 0) s.failure = std::string("无法连接PipeWire屏幕流: ") + spa_strerror(connected);
    pw_thread_loop_start(s.loop);
    pw_thread_loop_unlock(s.loop);
}

// Stopping the loop joins its thread, so no callback can run during the teardown; the destructor
// must therefore not run on that thread. The objects then go in reverse order of creation, each
// before the one it was made from.
VideoStream::~VideoStream() {
    Impl& s = *impl_;
    pw_thread_loop_stop(s.loop);
    pw_stream_destroy(s.stream);
    pw_core_disconnect(s.core);
    pw_context_destroy(s.context);
    pw_thread_loop_destroy(s.loop);
}

// The stream's top left corner lies at (left, top) in the target, and either may be negative. The
// lock is held for the whole copy, so take_frame cannot replace rows half way through.
void VideoStream::copy_newest_frame(RgbImage& target, int left, int top, std::chrono::milliseconds first_frame_wait) {
    Impl& s = *impl_;
    std::unique_lock lock(s.mutex);
    s.await_first_frame(lock, first_frame_wait);
    // Cuts the stream to the part that falls inside the target. For a stream 1920 wide at left
    // -100 and a target 800 wide, x runs from 100 to min(1920, 800 + 100) = 900 and fills target
    // columns 0 to 799.
    int x_from = std::max(0, -left);
    int x_to = std::min(s.width, target.width - left);
    int y_from = std::max(0, -top);
    int y_to = std::min(s.height, target.height - top);
    const ChannelOffsets c = s.channels;
    for (int y = y_from; y < y_to; ++y) {
        const unsigned char* in = &s.frame[(static_cast<std::size_t>(y) * s.width + x_from) * 4];
        unsigned char* out = &target.pixels[(static_cast<std::size_t>(y + top) * target.width + left + x_from) * 3];
        for (int x = x_from; x < x_to; ++x, in += 4, out += 3) {
            out[0] = in[c.red];
            out[1] = in[c.green];
            out[2] = in[c.blue];
        }
    }
}

// Reports by its result instead of throwing. A failure ends the wait early, but the answer is
// still true if a picture had arrived before it.
bool VideoStream::wait_for_frame(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->have_frame || impl_->failure; }) &&
           impl_->have_frame;
}

void VideoStream::wait_for_first_frame(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    impl_->await_first_frame(lock, timeout);
}

// Before the first picture, and after a format change until the next one, this is a default
// FrameSize, even though the negotiated size is already known.
VideoStream::FrameSize VideoStream::frame_size() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->have_frame ? FrameSize{impl_->width, impl_->height} : FrameSize{};
}

std::optional<StreamCursor> VideoStream::cursor() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->cursor;
}

// `wanted` runs with the mutex held, so it must not call back into this stream. The report already
// stored is tested first, so a caller that needs a fresh one has to check its arrival number. A
// stream failure does not end this wait early.
bool VideoStream::wait_for_cursor(const std::function<bool(const StreamCursor&)>& wanted,
                                  std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->cursor && wanted(*impl_->cursor); });
}

std::optional<std::string> VideoStream::failure() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->failure;
}

}  // namespace tenvik::pipewire
