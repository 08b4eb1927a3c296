/*
 * Turns Mutter's GetCurrentState reply into a DisplayLayout. The reply lists physical monitors
 * with their modes apart from logical monitors with position, scale and transform, so the code
 * first maps connectors to current mode sizes and then joins the logical monitors to them by
 * connector name. Members are read by position, so the indexes must follow the reply's D-Bus
 * signature.
 */
#include "platform/gnome/mutter_display_config.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

namespace tenvik::gnome {

namespace {

const dbus::Target kDisplayConfig{"org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                                  "org.gnome.Mutter.DisplayConfig"};

// Mutter's layout-mode property: 1 places monitors in logical pixels.
constexpr unsigned kLogicalLayoutMode = 1;

// The current mode's size of each connector.
std::map<std::string, std::pair<int, int>> current_mode_sizes(const dbus::Variant& monitors) {
    std::map<std::string, std::pair<int, int>> sizes;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        dbus::Variant monitor = monitors.child(i);
        std::string connector = monitor.child(0).child(0).string();
        dbus::Variant modes = monitor.child(1);
        for (std::size_t m = 0; m < modes.size(); ++m) {
            dbus::Variant mode = modes.child(m);
            // A mode without the `is-current` property gives an empty lookup and is passed over,
            // so a connector with no current mode gets no entry in the map.
            dbus::Variant current = mode.child(6).lookup("is-current");
            if (current && g_variant_get_boolean(current.get())) {
                sizes[connector] = {g_variant_get_int32(mode.child(1).get()), g_variant_get_int32(mode.child(2).get())};
            }
        }
    }
    return sizes;
}

}  // namespace

DisplayLayout read_display_layout(dbus::Connection& bus) {
    dbus::Variant state = bus.call(kDisplayConfig, "GetCurrentState", nullptr);
    std::map<std::string, std::pair<int, int>> sizes = current_mode_sizes(state.child(1));
    DisplayLayout layout;
    dbus::Variant mode = state.child(3).lookup("layout-mode");
    // When the property is absent or has another value, `logical` stays false.
    layout.logical = mode && g_variant_get_uint32(mode.get()) == kLogicalLayoutMode;
    dbus::Variant logical_monitors = state.child(2);
    for (std::size_t i = 0; i < logical_monitors.size(); ++i) {
        dbus::Variant logical = logical_monitors.child(i);
        dbus::Variant members = logical.child(5);
        if (members.size() == 0) continue;
        LogicalMonitor monitor;
        // Mirrored monitors share one logical monitor; the first connector stands for the group,
        // so a mirrored pair yields one entry.
        monitor.connector = members.child(0).child(0).string();
        monitor.x = g_variant_get_int32(logical.child(0).get());
        monitor.y = g_variant_get_int32(logical.child(1).get());
        monitor.scale = g_variant_get_double(logical.child(2).get());
        monitor.transform = g_variant_get_uint32(logical.child(3).get());
        monitor.primary = g_variant_get_boolean(logical.child(4).get());
        auto size = sizes.find(monitor.connector);
        if (size == sizes.end()) continue;  // a monitor without a current mode shows nothing
        // The size is stored as the mode gives it, with scale and transform kept beside it: a 3840
        // x 2160 mode at scale 2 stays 3840 x 2160 here.
        std::tie(monitor.mode_width, monitor.mode_height) = size->second;
        layout.monitors.push_back(monitor);
    }
    if (layout.monitors.empty()) throw std::runtime_error("GNOME的显示设置里没有开启的显示器");
    return layout;
}

}  // namespace tenvik::gnome
