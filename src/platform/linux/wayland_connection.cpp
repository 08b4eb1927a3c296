/*
 * Connects to the Wayland compositor, collects the globals it announces and binds them by
 * interface name. The constructor's roundtrip runs the registry listener, which fills globals_;
 * bind(), bind_each() and interfaces() look things up there. roundtrip() and dispatch_until() then
 * drive the event queues, and their connection errors go through fail(), which always throws.
 */
#include "platform/linux/wayland_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <poll.h>

namespace tenvik {

std::vector<std::string> wayland_global_interfaces() { return WaylandConnection().interfaces(); }

namespace {

[[noreturn]] void cannot_connect(const std::string& why) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    throw std::runtime_error(std::string("无法连接Wayland合成器（WAYLAND_DISPLAY=") + (name ? name : "") + "，" + why +
                             "）：请在桌面会话里直接启动Tenvik（不要通过SSH、sudo或容器）");
}

}  // namespace

WaylandConnection::WaylandConnection() {
    // Checked first, as libwayland would print its own complaint to the terminal.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // An absolute path in WAYLAND_DISPLAY names the socket by itself; a relative name is resolved
    // against XDG_RUNTIME_DIR.
    if (!(name && name[0] == '/') && !std::getenv("XDG_RUNTIME_DIR")) cannot_connect("没有设置XDG_RUNTIME_DIR");
    display_ = wl_display_connect(nullptr);
    if (!display_) cannot_connect(std::strerror(errno));
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    try {
        roundtrip();
    } catch (...) {
        // The destructor does not run when the constructor throws, so both handles are released
        // here.
        wl_registry_destroy(registry_);
        wl_display_disconnect(display_);
        throw;
    }
}

WaylandConnection::~WaylandConnection() {
    wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

std::vector<std::string> WaylandConnection::interfaces() const {
    std::vector<std::string> names;
    for (const auto& [interface, global] : globals_) names.push_back(interface);
    return names;
}

void WaylandConnection::announced(void* data, wl_registry*, std::uint32_t name, const char* interface,
                                  std::uint32_t version) {
    static_cast<WaylandConnection*>(data)->globals_.insert({interface, {name, version}});
}

// An output unplugged later fails its next capture, which says what to do.
void WaylandConnection::removed(void*, wl_registry*, std::uint32_t) {}

void* WaylandConnection::bind(const wl_interface& interface, std::uint32_t version, const std::string& what) {
    auto global = globals_.find(interface.name);
    if (global == globals_.end()) {
        throw std::runtime_error("这个Wayland桌面没有提供" + what + "接口（" + interface.name +
                                 "）：Tenvik在这里需要wlroots合成器（如sway）的截屏、虚拟鼠标、虚拟键盘和剪贴板接口，"
                                 "请升级合成器，或改用X11会话");
    }
    // Binding above the announced version is a protocol error, so the lower one is taken: asking
    // for 4 where 3 is offered binds 3.
    return wl_registry_bind(registry_, global->second.name, &interface, std::min(version, global->second.version));
}

std::vector<void*> WaylandConnection::bind_each(const wl_interface& interface, std::uint32_t version) {
    std::vector<void*> bound;
    auto [first, last] = globals_.equal_range(interface.name);
    for (auto global = first; global != last; ++global) {
        bound.push_back(wl_registry_bind(registry_, global->second.name, &interface, std::min(version, global->second.version)));
    }
    return bound;
}

void WaylandConnection::check() const {
    int error = wl_display_get_error(display_);
    if (error == 0) return;
    std::string what = std::strerror(error);
    const wl_interface* interface = nullptr;
    std::uint32_t id = 0;
    if (error == EPROTO) {
        std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        what = std::string("协议错误: ") + (interface ? interface->name : "?") + " " + std::to_string(code);
    }
    throw std::runtime_error("与Wayland合成器的连接断开了（" + what + "）：请确认桌面仍在运行，然后重新开始运行");
}

void WaylandConnection::fail() const {
    // Throws with the details if the display has recorded an error; the general text below is for
    // failures that left none.
    check();
    throw std::runtime_error("与Wayland合成器的连接出错了：请确认桌面仍在运行，然后重新开始运行");
}

void WaylandConnection::roundtrip(wl_event_queue* queue) {
    int result = queue ? wl_display_roundtrip_queue(display_, queue) : wl_display_roundtrip(display_);
    if (result < 0) fail();
}

// The condition is tested before the deadline, so one that already holds gives true even with a
// zero timeout. Listeners run on the calling thread, inside the dispatch calls.
bool WaylandConnection::dispatch_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                                       wl_event_queue* queue) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    auto dispatch_pending = [&] {
        return queue ? wl_display_dispatch_queue_pending(display_, queue) : wl_display_dispatch_pending(display_);
    };
    while (!condition()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Preparing a read fails while the queue still holds undispatched events, so they are
        // dispatched until it is empty. A successful prepare has to be followed by a read or a
        // cancel, or other reading threads could hang.
        while ((queue ? wl_display_prepare_read_queue(display_, queue) : wl_display_prepare_read(display_)) != 0) {
            if (dispatch_pending() < 0) fail();
        }
        // The events just dispatched may have fulfilled the condition; polling now could sleep for
        // the rest of the timeout.
        if (condition()) {
            wl_display_cancel_read(display_);
            return true;
        }
        // EAGAIN means that the socket's send buffer is full, not that the connection broke.
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            fail();
        }
        pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
        // The cast above rounds down: with 7.8 ms left it gives 7, and adding one polls for 8
        // instead of waking early.
        int ready = ::poll(&readable, 1, static_cast<int>(left.count()) + 1);
        if (ready > 0) {
            if (wl_display_read_events(display_) < 0) fail();
        } else {
            wl_display_cancel_read(display_);
            if (ready < 0 && errno != EINTR) fail();
        }
        // Reading only queues the events; this runs their listeners before the condition is tested
        // again.
        if (dispatch_pending() < 0) fail();
    }
    return true;
}

}  // namespace tenvik
