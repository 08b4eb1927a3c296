#include "platform/gnome/mutter_session.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <stdexcept>
#include <thread>

#include "common/log_print.h"
#include "platform/gnome/mutter_display_config.h"
#include "platform/linux/descriptor_write.h"
#include "platform/linux/evdev_keys.h"

namespace tenvik::gnome {

namespace {

constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kScreenCast = "org.gnome.Mutter.ScreenCast";
constexpr const char* kRemoteDesktopSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kScreenCastSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char* kScreenCastStream = "org.gnome.Mutter.ScreenCast.Stream";

// Mutter's cursor modes: 2 sends the pointer as metadata beside the picture.
constexpr unsigned kCursorAsMetadata = 2;

constexpr auto kStreamWait = std::chrono::seconds(10);
constexpr auto kFirstFrameWait = std::chrono::seconds(10);
constexpr auto kFirstFrameBeforeNudge = std::chrono::milliseconds(1500);
constexpr int kFirstFrameNudges = 3;
constexpr auto kClipboardCopyWait = std::chrono::seconds(2);
// After priming, Mutter needs a moment before the next events count.
constexpr auto kPrimeSettle = std::chrono::milliseconds(200);

const char* const kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};

const char* const kClosedText =
    "GNOME结束了Tenvik的远程桌面会话（可能是在顶栏点了“停止共享”，或桌面重新启动了）：本次运行不能再截屏和操作，请重新开始运行";

const char* const kStartPipeWire =
    "请确认PipeWire和WirePlumber正在运行（systemctl --user start pipewire wireplumber；没有安装就安装pipewire和wireplumber后重新登录），然后重新开始运行";

std::runtime_error refused(const dbus::CallError& e) {
    std::string text = e.what();
    std::string lowered = text;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lowered.find("pipewire") != std::string::npos) {
        return std::runtime_error("GNOME无法开启屏幕录制，它连不上PipeWire（" + text + "）：" + kStartPipeWire);
    }
    if (e.service_missing()) {
        return std::runtime_error(std::string("GNOME的远程桌面接口不可用（") + e.what() +
                                  "）：请在GNOME桌面会话里直接启动Tenvik（不要通过SSH、sudo或容器），必要时注销后重新登录");
    }
    return std::runtime_error(std::string("GNOME拒绝了远程桌面会话（") + e.what() +
                              "）：请在GNOME桌面会话里直接启动Tenvik，并关闭正在使用远程桌面的其他程序后再试");
}

GVariant* text_types_option() {
    GVariantBuilder types;
    g_variant_builder_init(&types, G_VARIANT_TYPE("as"));
    for (const char* type : kTextTypes) g_variant_builder_add(&types, "s", type);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "mime-types", g_variant_builder_end(&types));
    return g_variant_new("(a{sv})", &options);
}

}  // namespace

MutterSession::MutterSession() {
    open_sessions();
    record_monitors();
    start();
    prime_input();
}

MutterSession::~MutterSession() {
    // GNOME copies the clipboard's text as soon as it is offered; a session
    // ending right after the offer waits a moment for that copy.
    std::unique_lock lock(clipboard_mutex_);
    clipboard_read_.wait_for(lock, kClipboardCopyWait, [&] { return !clipboard_text_ || clipboard_text_read_ || closed_; });
}

void MutterSession::open_sessions() {
    try {
        dbus::Variant created = bus_.call({kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop},
                                          "CreateSession", nullptr);
        remote_desktop_path_ = created.child(0).string();
        dbus::Variant id = bus_.property({kRemoteDesktop, remote_desktop_path_, kRemoteDesktopSession}, "SessionId");
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&options, "{sv}", "remote-desktop-session-id", g_variant_new_string(id.string().c_str()));
        dbus::Variant cast = bus_.call({kScreenCast, "/org/gnome/Mutter/ScreenCast", kScreenCast}, "CreateSession",
                                       g_variant_new("(a{sv})", &options));
        screen_cast_path_ = cast.child(0).string();
    } catch (const dbus::CallError& e) {
        throw refused(e);
    }
    auto on_closed = [this](const dbus::Variant&) { closed_ = true; };
    bus_.subscribe(kRemoteDesktop, kRemoteDesktopSession, "Closed", remote_desktop_path_, on_closed);
    bus_.subscribe(kScreenCast, kScreenCastSession, "Closed", screen_cast_path_, on_closed);
    bus_.subscribe(kRemoteDesktop, kRemoteDesktopSession, "SelectionTransfer", remote_desktop_path_,
                   [this](const dbus::Variant& parameters) {
                       serve_clipboard(parameters.child(0).string(), g_variant_get_uint32(parameters.child(1).get()));
                   });
}

void MutterSession::record_monitors() {
    std::vector<PlacedMonitor> placed = place_monitors(read_display_layout(bus_));
    for (const PlacedMonitor& monitor : placed) {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "cursor-mode", g_variant_new_uint32(kCursorAsMetadata));
        dbus::Variant stream;
        try {
            stream = bus_.call({kScreenCast, screen_cast_path_, kScreenCastSession}, "RecordMonitor",
                               g_variant_new("(sa{sv})", monitor.connector.c_str(), &properties));
        } catch (const dbus::CallError& e) {
            throw refused(e);
        }
        monitors_.push_back({monitor.monitor, stream.child(0).string(), nullptr});
        width_ = std::max(width_, monitor.monitor.area.left + monitor.monitor.area.width);
        height_ = std::max(height_, monitor.monitor.area.top + monitor.monitor.area.height);
    }
}

void MutterSession::start() {
    // The streams' PipeWire nodes are announced once the session starts.
    struct Nodes {
        std::mutex mutex;
        std::condition_variable announced;
        std::vector<std::optional<std::uint32_t>> ids;
    };
    auto nodes = std::make_shared<Nodes>();
    nodes->ids.resize(monitors_.size());
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        bus_.subscribe(kScreenCast, kScreenCastStream, "PipeWireStreamAdded", monitors_[i].stream_path,
                       [nodes, i](const dbus::Variant& parameters) {
                           std::lock_guard lock(nodes->mutex);
                           nodes->ids[i] = g_variant_get_uint32(parameters.child(0).get());
                           nodes->announced.notify_all();
                       });
    }
    try {
        bus_.call({kRemoteDesktop, remote_desktop_path_, kRemoteDesktopSession}, "Start", nullptr);
    } catch (const dbus::CallError& e) {
        throw refused(e);
    }
    {
        std::unique_lock lock(nodes->mutex);
        bool all = nodes->announced.wait_for(lock, kStreamWait, [&] {
            return std::all_of(nodes->ids.begin(), nodes->ids.end(), [](const auto& id) { return id.has_value(); });
        });
        if (!all) {
            throw std::runtime_error(std::string("GNOME在10秒内没有开启屏幕录制流：") + kStartPipeWire);
        }
    }
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        monitors_[i].video = std::make_unique<pipewire::VideoStream>(*nodes->ids[i]);
    }
    // Every monitor's first frame, so that the first screenshot is whole.
    // Mutter may record a monitor's first picture before its stream is ready
    // and then sends none until the monitor changes: the pointer crossing it
    // makes it draw again.
    RgbImage scratch{width_, height_, std::vector<unsigned char>(static_cast<std::size_t>(width_) * height_ * 3)};
    for (RecordedMonitor& monitor : monitors_) {
        ScreenPoint centre{monitor.monitor.area.width / 2, monitor.monitor.area.height / 2};
        // A new session may drop the first motions.
        for (int nudge = 0; nudge < kFirstFrameNudges && !monitor.video->wait_for_frame(kFirstFrameBeforeNudge);
             ++nudge) {
            move_pointer(monitor, {centre.x + nudge % 2, centre.y});
        }
        monitor.video->copy_newest_frame(scratch, monitor.monitor.area.left, monitor.monitor.area.top, kFirstFrameWait);
    }
    try {
        bus_.call({kRemoteDesktop, remote_desktop_path_, kRemoteDesktopSession}, "EnableClipboard",
                  g_variant_new_parsed("(@a{sv} {},)"));
    } catch (const dbus::CallError& e) {
        throw refused(e);
    }
}

// The first events of a new session's virtual devices are lost: one motion
// to where the pointer already is and a tap of Shift make both devices
// (where no stream shows the pointer, the motion goes to the primary
// monitor's centre).
void MutterSession::prime_input() {
    const RecordedMonitor* monitor = &monitors_.front();
    ScreenPoint on_stream;
    if (std::optional<ReportedPointer> pointer = reported_pointer()) {
        monitor = pointer->monitor;
        on_stream = pointer->on_stream;
    } else {
        for (const RecordedMonitor& candidate : monitors_) {
            if (candidate.monitor.primary) monitor = &candidate;
        }
        on_stream = {monitor->monitor.area.width / 2, monitor->monitor.area.height / 2};
    }
    move_pointer(*monitor, on_stream);
    priming_motion_ = {{monitor->monitor.area.left + on_stream.x, monitor->monitor.area.top + on_stream.y},
                       std::chrono::steady_clock::now()};
    send({{InputEvent::Kind::key, evdev::kLeftShift, true}, {InputEvent::Kind::key, evdev::kLeftShift, false}});
    std::this_thread::sleep_for(kPrimeSettle);
}

std::optional<MutterSession::ReportedPointer> MutterSession::reported_pointer() const {
    std::optional<ReportedPointer> newest;
    std::uint64_t arrival = 0;
    for (const RecordedMonitor& monitor : monitors_) {
        std::optional<pipewire::StreamCursor> cursor = monitor.video->cursor();
        if (cursor && cursor->on_stream && cursor->arrival > arrival) {
            arrival = cursor->arrival;
            newest = ReportedPointer{&monitor, cursor->position};
        }
    }
    return newest;
}

void MutterSession::check_running() const {
    if (closed_) throw std::runtime_error(kClosedText);
    for (const RecordedMonitor& monitor : monitors_) {
        if (std::optional<std::string> failure = monitor.video->failure()) {
            throw std::runtime_error("GNOME的屏幕录制流已停止（" + *failure + "）：本次运行不能再截屏。" +
                                     kStartPipeWire);
        }
    }
}

void MutterSession::notify(const std::vector<dbus::Connection::Call>& calls) {
    try {
        bus_.call_in_a_row({kRemoteDesktop, remote_desktop_path_, kRemoteDesktopSession}, calls);
    } catch (const dbus::CallError& e) {
        check_running();
        throw std::runtime_error(std::string("GNOME没有接受模拟输入（") + e.what() + "）：请重新开始运行");
    }
}

void MutterSession::move_pointer(const RecordedMonitor& monitor, ScreenPoint stream_point) {
    notify({{"NotifyPointerMotionAbsolute",
             g_variant_new("(sdd)", monitor.stream_path.c_str(), static_cast<double>(stream_point.x),
                           static_cast<double>(stream_point.y))}});
}

void MutterSession::send(const std::vector<InputEvent>& events) {
    std::vector<dbus::Connection::Call> calls;
    for (const InputEvent& event : events) {
        gboolean pressed = event.pressed ? TRUE : FALSE;
        if (event.kind == InputEvent::Kind::button) {
            calls.push_back({"NotifyPointerButton", g_variant_new("(ib)", static_cast<int>(event.code), pressed)});
        } else {
            calls.push_back({"NotifyKeyboardKeycode", g_variant_new("(ub)", event.code, pressed)});
        }
    }
    notify(calls);
}

void MutterSession::scroll(int notches) {
    // Axis 0 is the vertical one.
    if (notches != 0) notify({{"NotifyPointerAxisDiscrete", g_variant_new("(ui)", 0u, notches)}});
}

void MutterSession::set_clipboard_text(const std::string& text) {
    {
        std::lock_guard lock(clipboard_mutex_);
        clipboard_text_ = text;
        clipboard_text_read_ = false;
    }
    try {
        bus_.call({kRemoteDesktop, remote_desktop_path_, kRemoteDesktopSession}, "SetSelection", text_types_option());
    } catch (const dbus::CallError& e) {
        check_running();
        throw std::runtime_error(std::string("无法设置GNOME剪贴板（") + e.what() + "）：请重新开始运行");
    }
}

// On the bus's signal thread: an application pastes, and Mutter asks for the text.
void MutterSession::serve_clipboard(const std::string& mime_type, unsigned serial) {
    dbus::Target session{kRemoteDesktop, remote_desktop_path_, kRemoteDesktopSession};
    std::optional<std::string> text;
    {
        std::lock_guard lock(clipboard_mutex_);
        text = clipboard_text_;
    }
    bool offered = std::find(std::begin(kTextTypes), std::end(kTextTypes), mime_type) != std::end(kTextTypes);
    bool served = false;
    try {
        if (text && offered) {
            std::vector<int> fds;
            dbus::Variant reply = bus_.call_with_fds(session, "SelectionWrite", g_variant_new("(u)", serial), fds);
            int index = g_variant_get_handle(reply.child(0).get());
            int fd = index >= 0 && index < static_cast<int>(fds.size()) ? fds[index] : -1;
            try {
                if (fd < 0) throw std::runtime_error("GNOME没有给出写入剪贴板的管道");
                write_all(fd, text->data(), text->size());
                served = true;
            } catch (...) {
                for (int open : fds) ::close(open);
                throw;
            }
            for (int open : fds) ::close(open);
        }
        bus_.call(session, "SelectionWriteDone", g_variant_new("(ub)", serial, served ? TRUE : FALSE));
        if (served) {
            std::lock_guard lock(clipboard_mutex_);
            clipboard_text_read_ = clipboard_text_ == text;
            clipboard_read_.notify_all();
        }
    } catch (const std::exception& e) {
        // Nobody waits for this on our side: the paste in the other program comes out empty.
        if (!closed_) log_print("剪贴板内容没能交给粘贴它的程序:", e.what());
    }
}

}  // namespace tenvik::gnome
