/*
 * Opens a remote-desktop session and a screen-cast session tied to it, records each placed monitor
 * as a stream of its own, and then sends input and clipboard text over the same bus connection.
 * Construction runs in a fixed order: the session paths come first, the streams are recorded on
 * them, and only the start makes their PipeWire nodes known. Calls go out on the caller's thread,
 * while the bus's signal thread reports closing and serves pastes; `closed_` is atomic because
 * both sides use it.
 */
#include "platform/gnome/mutter_session.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/gnome/mutter_display_config.h"
#include "platform/remote_desktop/session_texts.h"

namespace tenvik::gnome {

namespace {

using remote_desktop::kStartPipeWire;

constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kScreenCast = "org.gnome.Mutter.ScreenCast";
constexpr const char* kRemoteDesktopSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kScreenCastSession = "org.gnome.Mutter.ScreenCast.Session";
constexpr const char* kScreenCastStream = "org.gnome.Mutter.ScreenCast.Stream";

// Mutter's cursor modes: 2 sends the pointer as metadata beside the picture.
constexpr unsigned kCursorAsMetadata = 2;

constexpr auto kStreamWait = std::chrono::seconds(10);

// Returns the exception instead of throwing it, so callers write `throw refused(e)`. PipeWire is
// looked for before the missing service, so an error that fits both gets the PipeWire advice.
std::runtime_error refused(const dbus::CallError& e) {
    std::string text = e.what();
    std::string lowered = text;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // the bytes of non-ASCII text can be where char is signed.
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

// Builds the one-element tuple SetSelection takes, a dictionary with the offered MIME types.
// g_variant_new consumes the builder and returns a floating reference, which the call it is passed
// to takes over.
GVariant* text_types_option() {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "mime-types", remote_desktop::SelectionOffer::mime_types());
    return g_variant_new("(a{sv})", &options);
}

}  // namespace

MutterSession::MutterSession() {
    open_sessions();
    record_monitors();
    start();
    prime_input();
}

// Waits while all members still exist, so the signal thread can go on serving the text to GNOME's
// copy. Once the session is closed no request can come, and the predicate ends the wait.
MutterSession::~MutterSession() {
    clipboard_.wait_for_copy([&] { return closed_.load(); });
}

void MutterSession::open_sessions() {
    try {
        dbus::Variant created = bus_.call({kRemoteDesktop, "/org/gnome/Mutter/RemoteDesktop", kRemoteDesktop},
                                          "CreateSession", nullptr);
        remote_desktop_path_ = created.child(0).string();
        // The screen cast is created with this id, which binds it to the remote-desktop session;
        // pointer positions can then be given relative to its streams.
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
    // Either session closing ends the use of both, so they share one handler. The flag is never
    // reset: a closed MutterSession stays closed, and a new object is needed.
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
        // Node id 0 and the null video only hold the place until start() learns the real node and
        // connects to it.
        monitors_.push_back({monitor.monitor, stream.child(0).string(), 0, nullptr});
    }
    measure_desktop();
}

void MutterSession::start() {
    // The streams' PipeWire nodes are announced once the session starts.
    struct Nodes {
        std::mutex mutex;
        std::condition_variable announced;
        std::vector<std::optional<std::uint32_t>> ids;
    };
    // The handlers share ownership of this state because they stay subscribed after start()
    // returns or throws; a late signal would otherwise write to a dead stack frame.
    auto nodes = std::make_shared<Nodes>();
    nodes->ids.resize(monitors_.size());
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        // Subscribing comes before the Start call, since a node announced before its handler
        // exists would be missed and the wait below would time out. The captured index ties the
        // node to its monitor.
        bus_.subscribe(kScreenCast, kScreenCastStream, "PipeWireStreamAdded", monitors_[i].stream_path,
                       [nodes, i](const dbus::Variant& parameters) {
                           std::lock_guard lock(nodes->mutex);
                           nodes->ids[i] = g_variant_get_uint32(parameters.child(0).get());
                           nodes->announced.notify_all();
                       });
    }
    try {
        // Only the remote-desktop session is started; the screen cast bound to it starts along
        // with it.
        bus_.call({kRemoteDesktop, remote_desktop_path_, kRemoteDesktopSession}, "Start", nullptr);
    } catch (const dbus::CallError& e) {
        throw refused(e);
    }
    {
        std::unique_lock lock(nodes->mutex);
        // One 10-second limit covers all streams together. The predicate is tested before
        // sleeping, so nodes announced already count; with two monitors and one id set, the wait
        // goes on.
        bool all = nodes->announced.wait_for(lock, kStreamWait, [&] {
            return std::all_of(nodes->ids.begin(), nodes->ids.end(), [](const auto& id) { return id.has_value(); });
        });
        if (!all) {
            throw std::runtime_error(std::string("GNOME在10秒内没有开启屏幕录制流：") + kStartPipeWire);
        }
    }
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        // Past the wait each id has a value, so the dereference is valid.
        monitors_[i].node_id = *nodes->ids[i];
        monitors_[i].video = std::make_unique<pipewire::VideoStream>(monitors_[i].node_id);
    }
    wait_for_first_frames();
    try {
        // The trailing comma makes this a one-element tuple, and the `@a{sv}` annotation gives the
        // empty dictionary the type that could not be inferred from `{}`.
        bus_.call({kRemoteDesktop, remote_desktop_path_, kRemoteDesktopSession}, "EnableClipboard",
                  g_variant_new_parsed("(@a{sv} {},)"));
    } catch (const dbus::CallError& e) {
        throw refused(e);
    }
}

void MutterSession::check_running() const {
    // Closing is tested first, so a session that has ended is reported as such even if its streams
    // failed too.
    if (closed_) throw std::runtime_error(remote_desktop::session_closed_text("GNOME", "在顶栏"));
    if (std::optional<std::string> failure = stream_failure()) {
        throw std::runtime_error(remote_desktop::stream_stopped_text("GNOME", *failure));
    }
}

void MutterSession::notify(const std::vector<dbus::Connection::Call>& calls) {
    try {
        bus_.call_in_a_row({kRemoteDesktop, remote_desktop_path_, kRemoteDesktopSession}, calls);
    } catch (const dbus::CallError& e) {
        // A refused call is often just the result of a session that ended, so check_running() gets
        // to throw the more telling error first; the general text is for a session that still
        // runs.
        check_running();
        throw std::runtime_error(remote_desktop::input_refused_text("GNOME", e.what()));
    }
}

void MutterSession::move_pointer(const RecordedMonitor& monitor, ScreenPoint stream_point) {
    // The stream path tells Mutter which monitor is meant, so the point is relative to that stream
    // and not to the whole desktop.
    notify({{"NotifyPointerMotionAbsolute",
             g_variant_new("(sdd)", monitor.stream_path.c_str(), static_cast<double>(stream_point.x),
                           static_cast<double>(stream_point.y))}});
}

// Collects the events into one list in their given order, so a press and its release go out in a
// single row of calls.
void MutterSession::send(const std::vector<InputEvent>& events) {
    std::vector<dbus::Connection::Call> calls;
    for (const InputEvent& event : events) {
        gboolean pressed = event.pressed ? TRUE : FALSE;
        if (event.kind == InputEvent::Kind::button) {
            // Mutter takes a button code as signed (`i`) and a key code as unsigned (`u`). GLib
            // reads the variadic arguments by the format string, so the types must match it.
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
    // The text is offered before Mutter hears of the selection, because it may ask for the content
    // at once, on the signal thread.
    clipboard_.offer(text);
    try {
        bus_.call({kRemoteDesktop, remote_desktop_path_, kRemoteDesktopSession}, "SetSelection", text_types_option());
    } catch (const dbus::CallError& e) {
        check_running();
        throw std::runtime_error(std::string("无法设置GNOME剪贴板（") + e.what() + "）：请重新开始运行");
    }
}

// On the bus's signal thread: an application pastes, and Mutter asks for the text.
void MutterSession::serve_clipboard(const std::string& mime_type, unsigned serial) {
    // The serial names one paste request and must be the same in SelectionWrite, which yields the
    // descriptor to write to, and in SelectionWriteDone, which tells Mutter whether the text was
    // delivered.
    dbus::Target session{kRemoteDesktop, remote_desktop_path_, kRemoteDesktopSession};
    clipboard_.serve(
        mime_type, [&] { return bus_.call_for_fd(session, "SelectionWrite", g_variant_new("(u)", serial)); },
        [&](bool served) {
            bus_.call(session, "SelectionWriteDone", g_variant_new("(ub)", serial, served ? TRUE : FALSE));
        },
        [&] { return closed_.load(); });
}

}  // namespace tenvik::gnome
