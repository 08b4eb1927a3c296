/*
 * Learns what a Wayland compositor offers by connecting, collecting the registry's announcements
 * during one roundtrip and disconnecting again. The listener gets the result vector as its user
 * data and appends each interface name to it, so the vector has to live as long as events can
 * arrive.
 */
#include "platform/linux/wayland_globals.h"

#include <wayland-client.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tenvik {

namespace {

void add_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
}

void ignore_removal(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kListener{add_global, ignore_removal};

}  // namespace

std::vector<std::string> wayland_global_interfaces() {
    // libwayland would print its own complaint to the terminal.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // An absolute WAYLAND_DISPLAY is a complete socket path; a relative or unset one is looked up
    // in XDG_RUNTIME_DIR.
    if (!(name && name[0] == '/') && !std::getenv("XDG_RUNTIME_DIR"))
        throw std::runtime_error("没有设置XDG_RUNTIME_DIR，找不到Wayland合成器的套接字");
    std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(wl_display_connect(nullptr),
                                                                          wl_display_disconnect);
    if (!display) throw std::runtime_error("无法连接Wayland合成器（WAYLAND_DISPLAY）");
    std::vector<std::string> interfaces;
    wl_registry* registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &kListener, &interfaces);
    int answered = wl_display_roundtrip(display.get());
    // Destroyed before the check, so that the throw does not leak it.
    wl_registry_destroy(registry);
    if (answered < 0) throw std::runtime_error("Wayland合成器没有回答它提供哪些接口");
    return interfaces;
}

}  // namespace tenvik
