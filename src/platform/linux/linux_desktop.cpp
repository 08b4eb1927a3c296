/*
 * Settles once per process which family of backends serves this session, together with the text
 * that describes the choice. read_session_facts collects the environment and then asks the session
 * bus and the compositor, choose_linux_desktop decides from those facts alone, and linux_desktop
 * keeps the answer for later callers. The facts are gathered in the order of kWaylandFamilies and
 * stop at the first family found, so the two orders must stay in step. Facts read for one
 * requested backend are fit only for a choice with that same request.
 */
#include "platform/linux/linux_desktop.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <optional>

#include "common/log_print.h"
#include "platform/linux/dbus_connection.h"
#include "platform/linux/portal_request.h"
#include "platform/linux/wayland_connection.h"

namespace tenvik {

namespace {

constexpr const char* kX11Backend = "X11";
constexpr const char* kGnomeBackend = "GNOME（Mutter的屏幕录制和远程桌面接口）";
constexpr const char* kWlrootsBackend = "wlroots（screencopy、虚拟指针、虚拟键盘和data-control协议）";
constexpr const char* kPortalBackend = "桌面门户（xdg-desktop-portal的远程桌面和屏幕录制）";

constexpr const char* kNoMutter =
    "会话总线上没有GNOME的远程桌面和屏幕录制接口（org.gnome.Mutter.RemoteDesktop、org.gnome.Mutter.ScreenCast）";
constexpr const char* kNoWlroots =
    "合成器没有提供wlroots的截屏和虚拟输入协议（zwlr_screencopy_manager_v1或ext_image_copy_capture_manager_v1、"
    "zwlr_virtual_pointer_manager_v1、zwp_virtual_keyboard_manager_v1）";
constexpr const char* kNoPortal =
    "会话总线上没有xdg-desktop-portal的远程桌面和屏幕录制接口（org.freedesktop.portal.RemoteDesktop、"
    "org.freedesktop.portal.ScreenCast）";

// An unset variable and one set to nothing both read as empty, so callers need no null check.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Either sign is enough: a session type of "tty" with WAYLAND_DISPLAY set still counts as Wayland.
bool is_wayland(const SessionFacts& facts) { return facts.session_type == "wayland" || !facts.wayland_display.empty(); }

bool has(const std::vector<std::string>& interfaces, const char* wanted) {
    return std::find(interfaces.begin(), interfaces.end(), wanted) != interfaces.end();
}

// "ubuntu:GNOME" names GNOME last; "KDE" is KDE.
std::string desktop_name(const std::string& current_desktop) {
    if (current_desktop.empty()) return "未知桌面";
    std::size_t colon = current_desktop.rfind(':');
    return colon == std::string::npos ? current_desktop : current_desktop.substr(colon + 1);
}

// One row joins a configuration name to its backend, its texts and its test. The test is a plain
// function pointer, so the lambdas in the table cannot capture and must judge by the facts alone.
struct Family {
    const char* name;  // as execution_config.desktop_backend names it
    LinuxBackend backend;
    const char* backend_text;
    const char* missing;  // why the session does not offer it
    bool (*offered)(const SessionFacts&);
};

// In the order an unforced choice tries them.
const Family kWaylandFamilies[] = {
    {"gnome", LinuxBackend::gnome, kGnomeBackend, kNoMutter,
     [](const SessionFacts& f) { return f.mutter_remote_desktop; }},
    {"wlroots", LinuxBackend::wlroots, kWlrootsBackend, kNoWlroots,
     [](const SessionFacts& f) { return offers_wlroots_protocols(f.wayland_globals); }},
    {"portal", LinuxBackend::portal, kPortalBackend, kNoPortal,
     [](const SessionFacts& f) { return f.portal_remote_desktop; }},
};

LinuxDesktop with_family(const Family& family, const SessionFacts& facts) {
    // Mutter is GNOME whatever the session calls itself.
    std::string name = family.backend == LinuxBackend::gnome ? "GNOME" : desktop_name(facts.current_desktop);
    return {family.backend, {name + "（Wayland）", true, "", family.backend_text}};
}

// The backend stays X11 although the session is Wayland; the reason goes into the session field
// that with_family leaves empty.
LinuxDesktop unsupported(const SessionFacts& facts, const std::string& why) {
    return {LinuxBackend::x11, {desktop_name(facts.current_desktop) + "（Wayland）", true, why, kX11Backend}};
}

// "auto" and unknown names give nullptr, which sends choose_linux_desktop on to the automatic
// order.
const Family* family_named(const std::string& name) {
    for (const Family& family : kWaylandFamilies)
        if (name == family.name) return &family;
    return nullptr;
}

bool portal_offers_remote_desktop(dbus::Connection& bus) {
    return xdg_portal::interface_version(bus, "org.freedesktop.portal.RemoteDesktop") &&
           xdg_portal::interface_version(bus, "org.freedesktop.portal.ScreenCast");
}

}  // namespace

std::vector<std::string> desktop_backend_names() { return {"auto", "x11", "gnome", "wlroots", "portal"}; }

// The ext way of copying needs two interfaces, the capture manager and the source that names an
// output. With only ext_image_copy_capture_manager_v1 and both virtual input managers announced,
// the answer is still false.
bool offers_wlroots_protocols(const std::vector<std::string>& wayland_globals) {
    bool copies_outputs = has(wayland_globals, "zwlr_screencopy_manager_v1") ||
                          (has(wayland_globals, "ext_image_copy_capture_manager_v1") &&
                           has(wayland_globals, "ext_output_image_capture_source_manager_v1"));
    return copies_outputs && has(wayland_globals, "zwlr_virtual_pointer_manager_v1") &&
           has(wayland_globals, "zwp_virtual_keyboard_manager_v1");
}

// Asks for the globals itself instead of reading SessionFacts, whose wayland_globals stay empty
// when Mutter was found first.
bool compositor_offers_data_control() {
    try {
        return has(wayland_global_interfaces(), "zwlr_data_control_manager_v1");
    } catch (const std::exception& e) {
        log_print("无法查询Wayland合成器的接口:", e.what());
        return false;
    }
}

// Touches neither the environment nor the bus, so made-up facts are enough to try every branch. In
// an X11 session a Wayland family in `requested` changes only the descriptive text, not the
// backend.
LinuxDesktop choose_linux_desktop(const SessionFacts& facts, const std::string& requested) {
    if (!is_wayland(facts)) {
        std::string backend = kX11Backend;
        if (requested != "auto" && requested != "x11")
            backend += "（这是X11会话，execution_config.desktop_backend 的 \"" + requested + "\" 不适用）";
        return {LinuxBackend::x11, {"X11", false, "", backend}};
    }
    if (requested == "x11") {
        return {LinuxBackend::x11,
                {desktop_name(facts.current_desktop) + "（Wayland）", true, "",
                 "X11（execution_config.desktop_backend 指定；在Wayland上只看得到、点得到X11程序）"}};
    }
    // A forced family never falls back to another one: "gnome" in a session that offers only the
    // portal gives the X11 backends, marked unsupported with kNoMutter as the reason.
    if (const Family* forced = family_named(requested)) {
        if (forced->offered(facts)) return with_family(*forced, facts);
        return unsupported(facts, std::string("execution_config.desktop_backend 指定了 \"") + requested +
                                      "\"，但" + forced->missing);
    }
    for (const Family& family : kWaylandFamilies)
        if (family.offered(facts)) return with_family(family, facts);
    // Picks only the wording of the reason. GNOME may stand anywhere in the list, so
    // "ubuntu:GNOME" matches as well.
    bool looks_like_gnome = facts.current_desktop.find("GNOME") != std::string::npos;
    return unsupported(facts, looks_like_gnome ? kNoMutter
                                               : std::string("这个桌面既没有wlroots的截屏和虚拟输入协议，也没有"
                                                             "xdg-desktop-portal的远程桌面接口；Tenvik在Wayland上支持") +
                                                     kSupportedWaylandDesktops);
}

SessionFacts read_session_facts(const std::string& requested) {
    SessionFacts facts;
    facts.session_type = environment("XDG_SESSION_TYPE");
    facts.wayland_display = environment("WAYLAND_DISPLAY");
    facts.current_desktop = environment("XDG_CURRENT_DESKTOP");
    // Here the environment already settles the choice, so neither the bus nor the compositor is
    // contacted.
    if (!is_wayland(facts) || requested == "x11") return facts;
    auto wanted = [&](const char* family) { return requested == "auto" || requested == family; };
    // Asked in the order of the choice, and no further than it needs: asking
    // the portal may start it.
    std::optional<dbus::Connection> bus;
    // Without a bus the gnome and portal questions are skipped and their facts stay false, but
    // wlroots can still be found, as it is asked of the compositor.
    try {
        bus.emplace();
    } catch (const std::exception& e) {
        log_print("无法连接会话总线，不查询桌面的D-Bus接口:", e.what());
    }
    if (bus && wanted("gnome")) {
        try {
            facts.mutter_remote_desktop = bus->name_has_owner("org.gnome.Mutter.RemoteDesktop") &&
                                          bus->name_has_owner("org.gnome.Mutter.ScreenCast");
        } catch (const std::exception& e) {
            log_print("无法查询会话总线上的GNOME接口:", e.what());
        }
        // The remaining facts may stay unasked because gnome comes first in kWaylandFamilies. A
        // new family placed before it must be asked before this return.
        if (facts.mutter_remote_desktop) return facts;
    }
    if (wanted("wlroots")) {
        try {
            facts.wayland_globals = wayland_global_interfaces();
        } catch (const std::exception& e) {
            log_print("无法查询Wayland合成器的接口:", e.what());
        }
        // After a failed query the list is empty, which counts as not offered, and the portal gets
        // its turn.
        if (offers_wlroots_protocols(facts.wayland_globals)) return facts;
    }
    if (bus && wanted("portal")) facts.portal_remote_desktop = portal_offers_remote_desktop(*bus);
    return facts;
}

const LinuxDesktop& linux_desktop() {
    // Later changes to the environment or the requested backend have no effect once this has run.
    // Concurrent first callers wait for one initialisation; if it throws, the next call tries
    // again.
    static const LinuxDesktop chosen = [] {
        const std::string& requested = requested_desktop_backend();
        return choose_linux_desktop(read_session_facts(requested), requested);
    }();
    return chosen;
}

const DesktopSession& desktop_session() { return linux_desktop().session; }

}  // namespace tenvik
