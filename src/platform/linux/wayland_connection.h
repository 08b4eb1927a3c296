#pragma once

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tenvik {

// The interfaces the compositor of WAYLAND_DISPLAY announces to its clients
// ("zwlr_screencopy_manager_v1", ...), asked over a connection of its own.
// Throws as the connection does.
std::vector<std::string> wayland_global_interfaces();

// A connection to the compositor named by WAYLAND_DISPLAY, with the globals
// its registry offered at the start. Failures throw with a Chinese text that
// says what to do.
class WaylandConnection {
public:
    WaylandConnection();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }

    bool offers(const wl_interface& interface) const { return globals_.count(interface.name) > 0; }
    // The names of every offered global's interface.
    std::vector<std::string> interfaces() const;
    // Binds the offered global at the lower of its version and `version`;
    // throws naming what the desktop lacks (`what`) when it is not offered.
    void* bind(const wl_interface& interface, std::uint32_t version, const std::string& what);
    // Every offered global of the interface (wl_output), each bound.
    std::vector<void*> bind_each(const wl_interface& interface, std::uint32_t version);

    // Waits until the compositor has handled every request sent so far and
    // the events it sent back on the queue (the default one when null) have
    // been dispatched. Throws when the connection has failed.
    void roundtrip(wl_event_queue* queue = nullptr);
    // Dispatches the queue's events (the default one when null) until the
    // condition holds; false when the time ran out first. Throws when the
    // connection has failed.
    bool dispatch_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                        wl_event_queue* queue = nullptr);
    // Throws the connection's failure, if it has one.
    void check() const;

private:
    [[noreturn]] void fail() const;

    struct Global {
        std::uint32_t name;
        std::uint32_t version;
    };
    static void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version);
    static void removed(void* data, wl_registry* registry, std::uint32_t name);
    static constexpr wl_registry_listener kRegistryListener{announced, removed};

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    std::multimap<std::string, Global> globals_;
};

}  // namespace tenvik
