/*
 * Brings up a headless GNOME desktop on a private session bus: PipeWire and WirePlumber, then
 * either Mutter with its Xwayland or gnome-shell with the desktop portal, and last the monitor
 * layout, set over D-Bus. Start-up waits for visible signs, such as a socket, a bus name or a log
 * line, before going on to what depends on them. Environment overrides are made before the
 * processes that must inherit them. The started pids collect in processes_, which teardown walks
 * backwards, after a failed start too.
 */
#include "support/gnome_session.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <regex>
#include <stdexcept>

#include "platform/linux/dbus_connection.h"
#include "support/child_process.h"
#include "support/environment_variable.h"
#include "support/logged_process.h"
#include "support/wayland_input_window.h"
#include "support/wait_until.h"

namespace tenvik::testing {

namespace fs = std::filesystem;

namespace {

const dbus::Target kDisplayConfig{"org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                                  "org.gnome.Mutter.DisplayConfig"};

}  // namespace

GnomeSession::GnomeSession(int width, int height, double scale, std::optional<Size> monitor_on_the_left, Shell shell)
    : width_(width), height_(height), scale_(scale), left_(monitor_on_the_left), shell_(shell) {
    // A scale of 1.25 differs from its floor, 1, and switches the feature on; 2 equals its floor
    // and leaves it off.
    bool fractional = scale != std::floor(scale);
    // GSettings from a key file: no dconf daemon; fractional scales need
    // Mutter's layout in logical pixels.
    write_file(bus_.directory().path() / "config/glib-2.0/settings/keyfile",
               std::string(fractional ? "[org/gnome/mutter]\nexperimental-features=['scale-monitor-framebuffer']\n" : "") +
                   // A pointer at (0, 0) would open the shell's overview.
                   "[org/gnome/desktop/interface]\nenable-animations=false\nenable-hot-corners=false\n");
    const std::pair<const char*, std::optional<std::string>> variables[] = {
        {"GSETTINGS_BACKEND", "keyfile"},
        {"XDG_SESSION_TYPE", "wayland"},
        {"XDG_CURRENT_DESKTOP", "GNOME"},
        {"WAYLAND_DISPLAY", "tenvik-gnome-" + std::to_string(::getpid())},
        {"DISPLAY", std::nullopt},
        // GTK's accessibility bridge would look for a bus this session does not have.
        {"NO_AT_BRIDGE", "1"},
    };
    // Children copy the environment when they are launched, so this has to come before the first
    // start_logged.
    for (const auto& [name, value] : variables) environment_.push_back(std::make_unique<EnvironmentOverride>(name, value));
    try {
        std::string runtime = bus_.directory().file("runtime");
        processes_.push_back(start_logged("pipewire", bus_.directory().file("pipewire.log")));
        // WirePlumber is a client of PipeWire and needs this socket, which appears in the private
        // XDG_RUNTIME_DIR.
        if (!wait_until([&] { return fs::exists(runtime + "/pipewire-0"); }, 10))
            throw std::runtime_error("PipeWire did not start");
        processes_.push_back(start_logged("wireplumber", bus_.directory().file("wireplumber.log")));
        // Copied while the list holds just these two, so that stop_pipewire can later take them
        // down and leave the compositor running.
        pipewire_ = processes_;
        if (shell_ == Shell::with_portal) {
            start_shell();
            start_portal();
        } else {
            start_mutter();
        }
        // A single monitor at scale 1 is left as the compositor set it up.
        if (scale != 1 || left_) apply_layout();
    } catch (...) {
        // A constructor that throws gets no destructor call, so the processes started so far are
        // stopped here. The bus and the environment overrides are members and clean up after
        // themselves.
        stop_all();
        throw;
    }
}

GnomeSession::~GnomeSession() { stop_all(); }

void GnomeSession::stop_all() {
    // Last started, first stopped: portals go before the shell they talk to, and PipeWire goes at
    // the end.
    for (auto pid = processes_.rbegin(); pid != processes_.rend(); ++pid) stop_process(*pid);
    processes_.clear();
}

std::vector<std::string> GnomeSession::input_window() const {
    // The second argument is the x at which apply_layout puts the primary monitor: the width of
    // the left one, or 0 without it.
    return wayland_input_window(scale_, left_ ? left_->width : 0);
}

void GnomeSession::stop_pipewire() {
    for (auto pid = pipewire_.rbegin(); pid != pipewire_.rend(); ++pid) {
        stop_process(*pid);
        // Also forgotten here, or stop_all would later signal a pid that is gone and may by then
        // belong to another process.
        std::erase(processes_, *pid);
    }
    pipewire_.clear();
}

// Whichever compositor runs writes to mutter.log, gnome-shell included. The portal logs exist only
// once start_portal has begun, hence the check. Since the start-up errors append this text, it has
// to work halfway through a start.
std::string GnomeSession::log() const {
    std::string text = read_file(bus_.directory().file("mutter.log"));
    for (const char* portal_log : {"xdp-gnome.log", "xdp.log"}) {
        if (fs::exists(bus_.directory().file(portal_log))) text += read_file(bus_.directory().file(portal_log));
    }
    return text;
}

void GnomeSession::start_mutter() {
    std::string display = environment_variable("WAYLAND_DISPLAY").value();
    std::string socket = bus_.directory().file("runtime") + "/" + display;
    auto monitor = [](int width, int height) {
        return " --virtual-monitor " + std::to_string(width) + "x" + std::to_string(height);
    };
    // The order of the monitors matters: apply_layout takes index 0 as the primary one and index 1
    // as the one on the left.
    processes_.push_back(start_logged("mutter --headless --wayland --wayland-display " +
                                          display + monitor(width_, height_) +
                                          (left_ ? monitor(left_->width, left_->height) : ""),
                                      bus_.directory().file("mutter.log")));
    // Both signs are needed: the socket lets Wayland clients connect, and the bus name shows that
    // the screen cast service is there.
    if (!wait_until([&] { return fs::exists(socket) && bus_.name_has_owner("org.gnome.Mutter.ScreenCast"); }, 20))
        throw std::runtime_error("Mutter did not start: " + log());
    // Mutter picks a free X display for its Xwayland and says which.
    static const std::regex announced("Using public X11 display (:[0-9]+)");
    std::smatch found;
    if (!wait_until([&] {
            std::string text = log();
            if (!std::regex_search(text, found, announced)) return false;
            // The match only points into text, which dies when the lambda returns, so the name is
            // copied out here. A log line ending in "display :1" gives ":1".
            x_display_ = found[1];
            return true;
        }, 20))
        throw std::runtime_error("Mutter started no Xwayland: " + log());
    // Its clients need the authority file Mutter made beside its socket.
    std::string authority;
    for (const auto& entry : fs::directory_iterator(bus_.directory().file("runtime"))) {
        if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth.")) authority = entry.path().string();
    }
    if (authority.empty()) throw std::runtime_error("Mutter made no Xwayland authority file: " + log());
    // Xlib reads XAUTHORITY when it connects, so this must come before the first XOpenDisplay
    // below.
    environment_.push_back(std::make_unique<EnvironmentOverride>("XAUTHORITY", authority));
    // An announced display need not accept clients yet, so a real connection is opened and closed
    // until one succeeds.
    if (!wait_until([&] {
            Display* display = XOpenDisplay(x_display_.c_str());
            if (display) XCloseDisplay(display);
            return display != nullptr;
        }, 20))
        throw std::runtime_error("Xwayland on " + x_display_ + " does not answer: " + log());
    environment_.push_back(std::make_unique<EnvironmentOverride>("DISPLAY", x_display_));
}

void GnomeSession::start_shell() {
    // gnome-shell talks to logind on the system bus wherever /run/systemd/seats
    // exists, and does not start without one: an empty private bus will do.
    std::string system_bus = bus_.directory().file("runtime") + "/system-bus";
    // The stock session configuration needs no system privileges, and --nofork keeps the daemon
    // from detaching itself from the process that was started.
    processes_.push_back(start_logged("dbus-daemon --session --nofork --address=unix:path=" + system_bus,
                                      bus_.directory().file("system-bus.log")));
    if (!wait_until([&] { return fs::exists(system_bus); }, 10)) throw std::runtime_error("the system bus did not start");
    // Must be in place before gnome-shell is launched below, which inherits it.
    environment_.push_back(std::make_unique<EnvironmentOverride>("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + system_bus));
    std::string display = environment_variable("WAYLAND_DISPLAY").value();
    std::string socket = bus_.directory().file("runtime") + "/" + display;
    // With --no-x11 there is no Xwayland to wait for, so this path sets neither x_display_ nor
    // DISPLAY.
    processes_.push_back(start_logged("gnome-shell --headless --wayland --no-x11 --wayland-display " + display +
                                          " --virtual-monitor " + std::to_string(width_) + "x" + std::to_string(height_),
                                      bus_.directory().file("mutter.log")));
    if (!wait_until([&] { return fs::exists(socket) && bus_.name_has_owner("org.gnome.Mutter.ScreenCast"); }, 30))
        throw std::runtime_error("gnome-shell did not start: " + log());
    // It opens the overview, where windows are thumbnails, as its start-up
    // ends: closed once it has started.
    if (!wait_until([&] { return log().find("GNOME Shell started") != std::string::npos; }, 30))
        throw std::runtime_error("gnome-shell did not finish starting: " + log());
    // Connects to the private bus, whose address is already in the environment by now.
    dbus::Connection bus;
    const dbus::Target shell{"org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell"};
    const dbus::Target properties{shell.service, shell.path, "org.freedesktop.DBus.Properties"};
    if (!wait_until([&] {
            try {
                // A pass that finds the overview open asks for it to close and reports failure, so
                // success comes only from a later pass that reads the property as false. A call
                // error counts as "not yet" and is tried again.
                if (!g_variant_get_boolean(bus.property(shell, "OverviewActive").get())) return true;
                bus.call(properties, "Set", g_variant_new_parsed("('org.gnome.Shell', 'OverviewActive', <false>)"));
                return false;
            } catch (const dbus::CallError&) {
                return false;
            }
        }, 20))
        throw std::runtime_error("gnome-shell's overview stays open: " + log());
}

// The GNOME backend first: the frontend looks its backends up once, at start.
void GnomeSession::start_portal() {
    processes_.push_back(start_logged("/usr/libexec/xdg-desktop-portal-gnome", bus_.directory().file("xdp-gnome.log")));
    if (!wait_until([&] { return bus_.name_has_owner("org.freedesktop.impl.portal.desktop.gnome"); }, 20))
        throw std::runtime_error("xdg-desktop-portal-gnome did not start: " + log());
    processes_.push_back(start_logged("/usr/libexec/xdg-desktop-portal -r", bus_.directory().file("xdp.log")));
    if (!wait_until([&] { return bus_.name_has_owner("org.freedesktop.portal.Desktop"); }, 20))
        throw std::runtime_error("xdg-desktop-portal did not start: " + log());
}

// The primary monitor (Mutter's first) at its scale, the second one left of it.
void GnomeSession::apply_layout() {
    dbus::Connection bus;
    dbus::Variant state = bus.call(kDisplayConfig, "GetCurrentState", nullptr);
    // Mutter accepts a new layout only with the serial of its current state, so this must be read
    // just before applying.
    unsigned serial = g_variant_get_uint32(state.child(0).get());
    auto connector_and_mode = [&](std::size_t index) {
        dbus::Variant monitor = state.child(1).child(index);
        // A monitor starts with its identity, whose first field is the connector, followed by its
        // list of modes, whose first field is the mode's id. The first mode listed is the one
        // used.
        return std::pair{monitor.child(0).child(0).string(), monitor.child(1).child(0).child(0).string()};
    };
    GVariantBuilder logical;
    g_variant_builder_init(&logical, G_VARIANT_TYPE("a(iiduba(ssa{sv}))"));
    auto add = [&](std::size_t index, int x, double scale, bool primary) {
        auto [connector, mode] = connector_and_mode(index);
        // Both monitors are aligned at y = 0 and not rotated; the empty dictionary means no extra
        // properties.
        g_variant_builder_add_value(&logical, g_variant_new_parsed("(%i, 0, %d, uint32 0, %b, [(%s, %s, @a{sv} {})])", x,
                                                                   scale, primary, connector.c_str(), mode.c_str()));
    };
    // With a left monitor 1280 wide, the primary starts at x = 1280 and the left one covers 0 to
    // 1279. The left one has scale 1, so its logical width equals its width in pixels and no gap
    // or overlap arises.
    add(0, left_ ? left_->width : 0, scale_, true);
    if (left_) add(1, 0, 1, false);
    // g_variant_new finishes the builder and takes its contents, so the builder needs no clearing
    // afterwards.
    bus.call(kDisplayConfig, "ApplyMonitorsConfig",
             g_variant_new("(uua(iiduba(ssa{sv}))@a{sv})", serial, 1u, &logical, g_variant_new_parsed("@a{sv} {}")));
}

}  // namespace tenvik::testing
