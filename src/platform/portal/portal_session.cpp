/*
 * Opens a remote-desktop session with the desktop portal over D-Bus, then records monitors and
 * sends input and clipboard text through it. The constructor performs the whole handshake, and its
 * order matters: devices, sources and clipboard are requested before the start, and monitors are
 * placed only once frames have arrived. Later calls name the session handle obtained at the
 * beginning. Signals feed back into the object: one marks the session closed, another asks for the
 * clipboard text when an application pastes.
 */
#include "platform/portal/portal_session.h"

#include <chrono>
#include <stdexcept>

#include "common/log_print.h"
#include "platform/linux/desktop_grid.h"
#include "platform/linux/portal_request.h"
#include "platform/portal/restore_token_file.h"
#include "platform/remote_desktop/session_texts.h"

namespace tenvik::portal {

namespace {

constexpr const char* kRemoteDesktop = "org.freedesktop.portal.RemoteDesktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr const char* kClipboard = "org.freedesktop.portal.Clipboard";
constexpr const char* kSession = "org.freedesktop.portal.Session";

const dbus::Target kRemoteDesktopTarget{xdg_portal::kService, xdg_portal::kObjectPath, kRemoteDesktop};
const dbus::Target kScreenCastTarget{xdg_portal::kService, xdg_portal::kObjectPath, kScreenCast};
const dbus::Target kClipboardTarget{xdg_portal::kService, xdg_portal::kObjectPath, kClipboard};

// Device and source types, and modes, as the portal numbers them.
constexpr unsigned kKeyboard = 1;
// Device types are bits: keyboard and pointer together are 1 | 2 = 3.
constexpr unsigned kPointer = 2;
constexpr unsigned kMonitorSource = 1;
constexpr unsigned kCursorAsMetadata = 4;
// Kept until the user revokes it.
constexpr unsigned kPersistUntilRevoked = 2;
// RemoteDesktop sessions persist from this version of the interface on.
constexpr unsigned kPersistingVersion = 2;

// The user reads the dialog and chooses.
constexpr auto kConsentWait = std::chrono::seconds(180);

const char* const kNoPortal =
    "这个桌面没有可用的xdg-desktop-portal远程桌面接口（org.freedesktop.portal.RemoteDesktop和ScreenCast）：请安装并运行"
    "xdg-desktop-portal和桌面对应的后端（KDE Plasma：xdg-desktop-portal-kde；GNOME：xdg-desktop-portal-gnome），"
    "在桌面会话里直接启动Tenvik（不要通过SSH、sudo或容器），必要时注销后重新登录";

const char* const kRefused =
    "远程桌面授权被拒绝了（在桌面的对话框里点了取消或拒绝）：没有授权，Tenvik不能截屏，也不能操作鼠标和键盘。"
    "要继续，请重新开始运行，并在对话框里选择全部显示器、允许远程操作（键盘和鼠标），再点“共享”或“允许”";

const char* const kNoInput =
    "桌面只允许了屏幕共享，没有允许远程操作键盘和鼠标（对话框里的“允许远程交互”或“允许远程控制”没有打开）："
    "请重新开始运行，并在对话框里打开它再点“共享”";

const char* const kClipboardRefused =
    "桌面没有让Tenvik的远程桌面会话使用剪贴板：在这个桌面上粘贴文字（输入文字的步骤）不能用。请重新开始运行，"
    "并在授权对话框里允许使用剪贴板";

// The new variant has a floating reference that the enclosing g_variant_new takes over, so each
// call needs a fresh one.
GVariant* no_options() { return g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0); }

// Reads one half of an (ii) pair: index 0 is x or width, index 1 is y or height.
int int_child(const dbus::Variant& pair, std::size_t index) {
    return g_variant_get_int32(pair.child(index).get());
}

}  // namespace

const char* const kNoClipboardInterface =
    "这个桌面的xdg-desktop-portal没有剪贴板接口（org.freedesktop.portal.Clipboard，1.18版起才有），合成器也不提供"
    "data-control协议：Tenvik无法把文字放进"
    "剪贴板，所以在这个桌面上粘贴文字（输入文字的步骤）不能用。请升级xdg-desktop-portal和桌面的后端，或改用X11会话";

bool portal_reports_pointer(dbus::Connection& bus) {
    try {
        // The property is a bit mask: 7 & 4 is nonzero, so metadata is offered, while 3 & 4 is 0.
        return g_variant_get_uint32(bus.property(kScreenCastTarget, "AvailableCursorModes").get()) & kCursorAsMetadata;
    } catch (const dbus::CallError&) {
        // A portal that does not say which modes it has offers none to rely on.
        return false;
    }
}

// Needs no session: it asks for the interface's version over a short-lived connection, and no
// version means no clipboard interface.
bool portal_offers_clipboard() {
    dbus::Connection bus;
    return xdg_portal::interface_version(bus, kClipboard).has_value();
}

PortalSession::PortalSession() {
    std::optional<unsigned> version = xdg_portal::interface_version(bus_, kRemoteDesktop);
    // Both interfaces are required, as input goes through RemoteDesktop and the picture through
    // ScreenCast.
    if (!version || !xdg_portal::interface_version(bus_, kScreenCast)) throw std::runtime_error(kNoPortal);
    persists_ = version && *version >= kPersistingVersion;
    if (persists_) {
        // A token that cannot be read costs the user only another dialog, so the session goes on
        // without it.
        try {
            restore_token_ = read_restore_token();
        } catch (const std::exception& e) {
            log_print("没能读取保存的桌面授权，将重新询问:", e.what());
        }
    }
    create_session();
    select_devices(*version);
    select_sources();
    request_clipboard();
    dbus::Variant results = start();
    open_streams(results.lookup("streams"));
    // The physical size of a monitor is known only from its frames, so this must come before
    // place_monitors, which computes the scales from it.
    wait_for_first_frames();
    place_monitors();
    prime_input();
}

PortalSession::~PortalSession() {
    // Runs in the destructor's body, while the bus and the other members still exist for a paste
    // being served. The closed flag is handed along because a closed session can finish no copy.
    clipboard_.wait_for_copy([&] { return closed_.load(); });
}

void PortalSession::create_session() {
    xdg_portal::PortalRequest request(bus_);
    GVariantBuilder options;
    request.start_options(&options);
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string(xdg_portal::new_token().c_str()));
    try {
        // The call only starts the request. The portal's answer comes later as a response, which
        // results() waits for; the other handshake steps follow the same pattern.
        bus_.call(kRemoteDesktopTarget, "CreateSession", g_variant_new("(a{sv})", &options));
    } catch (const dbus::CallError& e) {
        throw std::runtime_error(std::string(kNoPortal) + "（" + e.what() + "）");
    }
    // The portal returns the handle as a string although it is an object path, hence string() here
    // and the "o" format in later calls.
    dbus::Variant handle = request.results("创建远程桌面会话").lookup("session_handle");
    if (!handle) throw std::runtime_error("桌面创建的远程桌面会话没有句柄");
    session_ = handle.string();
    // Subscribed on the session's own path, so other sessions do not set the flag. The callback
    // only records the closing; check_running throws it later in the caller's thread.
    bus_.subscribe(xdg_portal::kService, kSession, "Closed", session_,
                   [this](const dbus::Variant&) { closed_ = true; });
}

void PortalSession::select_devices(unsigned remote_desktop_version) {
    xdg_portal::PortalRequest request(bus_);
    GVariantBuilder options;
    request.start_options(&options);
    g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(kKeyboard | kPointer));
    // Interfaces before version 2 have no such options, so neither is sent there. With a token
    // from an earlier run the portal can restore that consent without asking again.
    if (remote_desktop_version >= kPersistingVersion) {
        g_variant_builder_add(&options, "{sv}", "persist_mode", g_variant_new_uint32(kPersistUntilRevoked));
        if (restore_token_) {
            g_variant_builder_add(&options, "{sv}", "restore_token", g_variant_new_string(restore_token_->c_str()));
        }
    }
    try {
        bus_.call(kRemoteDesktopTarget, "SelectDevices", g_variant_new("(oa{sv})", session_.c_str(), &options));
    } catch (const dbus::CallError& e) {
        throw std::runtime_error(std::string("桌面不接受远程操作键盘和鼠标的请求（") + e.what() + "）");
    }
    request.results("选择键盘和鼠标");
}

void PortalSession::select_sources() {
    // Only a mode the portal lists may be requested. Without metadata support the option is left
    // out and the portal's default applies.
    bool cursor_metadata = portal_reports_pointer(bus_);
    xdg_portal::PortalRequest request(bus_);
    GVariantBuilder options;
    request.start_options(&options);
    g_variant_builder_add(&options, "{sv}", "types", g_variant_new_uint32(kMonitorSource));
    // Without this the user could share just one monitor.
    g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(TRUE));
    if (cursor_metadata) g_variant_builder_add(&options, "{sv}", "cursor_mode", g_variant_new_uint32(kCursorAsMetadata));
    try {
        bus_.call(kScreenCastTarget, "SelectSources", g_variant_new("(oa{sv})", session_.c_str(), &options));
    } catch (const dbus::CallError& e) {
        throw std::runtime_error(std::string("桌面不接受录制显示器的请求（") + e.what() + "）");
    }
    request.results("选择要录制的显示器");
}

// Asked before the session starts, as the portal wants; without the
// interface the clipboard stays unavailable.
void PortalSession::request_clipboard() {
    if (!xdg_portal::interface_version(bus_, kClipboard)) {
        no_clipboard_ = kNoClipboardInterface;
        return;
    }
    // The signal comes from the portal's common object rather than the session's, so the handler
    // compares the session handle first. The parameters are session, MIME type and serial.
    bus_.subscribe(xdg_portal::kService, kClipboard, "SelectionTransfer", xdg_portal::kObjectPath,
                   [this](const dbus::Variant& parameters) {
                       if (parameters.child(0).string() != session_) return;
                       serve_clipboard(parameters.child(1).string(), g_variant_get_uint32(parameters.child(2).get()));
                   });
    try {
        bus_.call(kClipboardTarget, "RequestClipboard", g_variant_new("(o@a{sv})", session_.c_str(), no_options()));
    } catch (const dbus::CallError& e) {
        // Kept instead of thrown: the screen and input work without a clipboard, and
        // set_clipboard_text throws this text when it is needed.
        no_clipboard_ = std::string(kClipboardRefused) + "（" + e.what() + "）";
    }
}

dbus::Variant PortalSession::start() {
    log_print(std::string("Tenvik要通过桌面门户（xdg-desktop-portal）开启远程桌面：录制全部显示器的画面，并模拟键盘和鼠标，"
                          "这样才能看到屏幕、按任务操作桌面（文字通过剪贴板粘贴）。") +
              (restore_token_ ? "将使用上次保存的授权，桌面可能不再询问；"
                              : "桌面接下来会弹出授权对话框：请选择全部显示器，允许远程操作键盘和鼠标，再点“共享”或“允许”。") +
              (persists_ ? "授权会保存下来，以后的运行不再询问。"
                         : "这个桌面的门户不能记住远程桌面授权，每次运行都会询问一次。"));
    xdg_portal::PortalRequest request(bus_);
    GVariantBuilder options;
    request.start_options(&options);
    try {
        bus_.call(kRemoteDesktopTarget, "Start", g_variant_new("(osa{sv})", session_.c_str(), "", &options));
    } catch (const dbus::CallError& e) {
        throw std::runtime_error(std::string("桌面没能开始远程桌面会话（") + e.what() + "）：请重新开始运行");
    }
    dbus::Variant results;
    try {
        results = request.results("远程桌面授权请求", kConsentWait);
    } catch (const xdg_portal::PortalRefusal&) {
        // A refusal gets advice of its own, while other failures keep their text and gain a hint
        // to start again.
        throw std::runtime_error(kRefused);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(e.what()) + "：请重新开始运行，并在桌面的对话框里允许远程桌面");
    }
    dbus::Variant devices = results.lookup("devices");
    // A missing entry counts as nothing granted. Both bits must be set: 3 passes, while 1
    // (keyboard only) or 0 (screen sharing only) throws.
    unsigned granted = devices ? g_variant_get_uint32(devices.get()) : 0;
    if ((granted & (kKeyboard | kPointer)) != (kKeyboard | kPointer)) throw std::runtime_error(kNoInput);
    // An earlier reason is left as it is. Otherwise an absent or false clipboard_enabled means the
    // session may not use the clipboard.
    if (!no_clipboard_) {
        dbus::Variant enabled = results.lookup("clipboard_enabled");
        if (!enabled || !g_variant_get_boolean(enabled.get())) no_clipboard_ = kClipboardRefused;
    }
    // A restore token is good for one use, so the new one has to replace the saved one after each
    // start. Failing to save it does not end the session.
    if (dbus::Variant token = results.lookup("restore_token"); token && persists_) {
        try {
            keep_restore_token(token.string());
        } catch (const std::exception& e) {
            log_print("没能保存桌面授权，下次运行会再询问:", e.what());
        }
    }
    return results;
}

// Each stream gets a PipeWire connection of its own from the portal; the
// portal's size and position (in its logical layout) stand in until the
// first frame tells the physical size.
void PortalSession::open_streams(const dbus::Variant& streams) {
    if (!streams || streams.size() == 0) {
        throw std::runtime_error("桌面开始了远程桌面会话，但没有共享任何显示器：请重新开始运行，并在对话框里选择全部显示器");
    }
    for (std::size_t i = 0; i < streams.size(); ++i) {
        // A stream is a pair of its PipeWire node id and a dictionary of properties. Position and
        // size are optional there and stay 0 when absent.
        dbus::Variant stream = streams.child(i);
        remote_desktop::RecordedMonitor monitor;
        monitor.node_id = g_variant_get_uint32(stream.child(0).get());
        dbus::Variant properties = stream.child(1);
        if (dbus::Variant position = properties.lookup("position")) {
            monitor.monitor.area.left = int_child(position, 0);
            monitor.monitor.area.top = int_child(position, 1);
        }
        if (dbus::Variant size = properties.lookup("size")) {
            monitor.monitor.area.width = int_child(size, 0);
            monitor.monitor.area.height = int_child(size, 1);
        }
        int fd = -1;
        try {
            fd = bus_.call_for_fd(kScreenCastTarget, "OpenPipeWireRemote",
                                  g_variant_new("(o@a{sv})", session_.c_str(), no_options()));
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("桌面没有给出屏幕录制的PipeWire连接（") + e.what() + "）：" +
                                     remote_desktop::kStartPipeWire);
        }
        monitor.video = std::make_unique<pipewire::VideoStream>(monitor.node_id, fd);
        monitors_.push_back(std::move(monitor));
    }
}

// The streams on one grid of physical pixels: the portal tells places and
// sizes in its logical layout, the frames the physical size, so each
// stream's scale is their ratio. The portal marks no monitor primary.
void PortalSession::place_monitors() {
    DisplayLayout layout;
    layout.logical = true;
    for (const remote_desktop::RecordedMonitor& recorded : monitors_) {
        pipewire::VideoStream::FrameSize frame = recorded.video->frame_size();
        const ScreenRect& told = recorded.monitor.area;
        // A monitor told as 1536 wide whose frames are 1920 wide has scale 1.25. A width of 0
        // means the portal told no size; scale 1 then avoids dividing by zero.
        double scale = told.width > 0 ? static_cast<double>(frame.width) / told.width : 1;
        layout.monitors.push_back({std::to_string(recorded.node_id), told.left, told.top, scale, 0, false, frame.width,
                                   frame.height});
    }
    // Qualified because the member function of the same name would hide the free one.
    std::vector<PlacedMonitor> placed = tenvik::place_monitors(layout);
    // Matches by index, so the placed monitors must be in the order in which the streams went into
    // the layout. Only now are the portal's logical areas overwritten, after the loop above has
    // read them.
    for (std::size_t i = 0; i < monitors_.size(); ++i) monitors_[i].monitor = placed[i].monitor;
    measure_desktop();
}

// Throws once the session can no longer be used. The closed flag is tested first, so when a stream
// has failed as well, the error speaks of the closed session.
void PortalSession::check_running() const {
    if (closed_) throw std::runtime_error(remote_desktop::session_closed_text("桌面", ""));
    if (std::optional<std::string> failure = stream_failure()) {
        throw std::runtime_error(remote_desktop::stream_stopped_text("桌面", *failure));
    }
}

// Sends input calls in the order given. When one is refused, check_running gets the first word, so
// that an ended session is reported as such and not as refused input.
void PortalSession::notify(const std::vector<dbus::Connection::Call>& calls) {
    try {
        bus_.call_in_a_row(kRemoteDesktopTarget, calls);
    } catch (const dbus::CallError& e) {
        check_running();
        throw std::runtime_error(remote_desktop::input_refused_text("桌面", e.what()));
    }
}

// The point is relative to the monitor's own stream, not to the whole desktop; the node id tells
// the portal which stream is meant.
void PortalSession::move_pointer(const remote_desktop::RecordedMonitor& monitor, ScreenPoint stream_point) {
    notify({{"NotifyPointerMotionAbsolute",
             g_variant_new("(o@a{sv}udd)", session_.c_str(), no_options(), monitor.node_id,
                           static_cast<double>(stream_point.x), static_cast<double>(stream_point.y))}});
}

// Turns the events into one batch, so a press and its release keep their order: pressing and
// releasing a key becomes two calls with states 1 and 0. The portal expects Linux evdev codes for
// buttons and keys alike.
void PortalSession::send(const std::vector<remote_desktop::InputEvent>& events) {
    std::vector<dbus::Connection::Call> calls;
    for (const remote_desktop::InputEvent& event : events) {
        unsigned state = event.pressed ? 1 : 0;
        const char* method =
            event.kind == remote_desktop::InputEvent::Kind::button ? "NotifyPointerButton" : "NotifyKeyboardKeycode";
        calls.push_back({method, g_variant_new("(o@a{sv}iu)", session_.c_str(), no_options(),
                                               static_cast<int>(event.code), state)});
    }
    notify(calls);
}

void PortalSession::scroll(int notches) {
    // Axis 0 is the vertical one.
    if (notches != 0) {
        // The arguments are variadic and read by the format string, so the axis must be unsigned
        // for "u" and the notches a plain int for "i".
        notify({{"NotifyPointerAxisDiscrete", g_variant_new("(o@a{sv}ui)", session_.c_str(), no_options(), 0u, notches)}});
    }
}

// Announces the text without sending it: the portal learns only the MIME types, and
// serve_clipboard delivers the content when something pastes. Throws the stored reason when the
// session has no clipboard.
void PortalSession::set_clipboard_text(const std::string& text) {
    if (no_clipboard_) throw std::runtime_error(*no_clipboard_);
    check_running();
    // Offered before SetSelection, because a paste may ask for the text as soon as the portal
    // knows of the selection.
    clipboard_.offer(text);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "mime_types", remote_desktop::SelectionOffer::mime_types());
    try {
        bus_.call(kClipboardTarget, "SetSelection", g_variant_new("(oa{sv})", session_.c_str(), &options));
    } catch (const dbus::CallError& e) {
        check_running();
        throw std::runtime_error(std::string("无法设置剪贴板（") + e.what() + "）：请重新开始运行");
    }
}

// On the bus's signal thread: an application pastes, and the portal asks for the text.
void PortalSession::serve_clipboard(const std::string& mime_type, unsigned serial) {
    // The serial ties the steps of one transfer together: SelectionWrite yields the descriptor to
    // write into, and SelectionWriteDone tells the portal whether the text was delivered.
    clipboard_.serve(
        mime_type,
        [&] { return bus_.call_for_fd(kClipboardTarget, "SelectionWrite", g_variant_new("(ou)", session_.c_str(), serial)); },
        [&](bool served) {
            bus_.call(kClipboardTarget, "SelectionWriteDone",
                      g_variant_new("(oub)", session_.c_str(), serial, served ? TRUE : FALSE));
        },
        [&] { return closed_.load(); });
}

}  // namespace tenvik::portal
