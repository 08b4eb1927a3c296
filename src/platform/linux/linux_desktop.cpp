#include "platform/linux/linux_desktop.h"

#include <cstdlib>
#include <exception>

#include "common/log_print.h"
#include "platform/linux/dbus_connection.h"

namespace tenvik {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool is_wayland(const SessionFacts& facts) { return facts.session_type == "wayland" || !facts.wayland_display.empty(); }

// "ubuntu:GNOME" names GNOME last; "KDE" is KDE.
std::string desktop_name(const std::string& current_desktop) {
    if (current_desktop.empty()) return "未知桌面";
    std::size_t colon = current_desktop.rfind(':');
    return colon == std::string::npos ? current_desktop : current_desktop.substr(colon + 1);
}

}  // namespace

LinuxDesktop choose_linux_desktop(const SessionFacts& facts) {
    if (!is_wayland(facts)) return {LinuxBackend::x11, {"X11", false, ""}};
    if (facts.mutter_remote_desktop) return {LinuxBackend::gnome, {"GNOME（Wayland）", true, ""}};
    std::string name = desktop_name(facts.current_desktop);
    bool looks_like_gnome = facts.current_desktop.find("GNOME") != std::string::npos;
    std::string why = looks_like_gnome
                          ? "会话总线上没有GNOME的远程桌面和屏幕录制接口（org.gnome.Mutter.RemoteDesktop、"
                            "org.gnome.Mutter.ScreenCast）"
                          : std::string("Tenvik在Wayland上目前只支持") + kSupportedWaylandDesktops;
    return {LinuxBackend::x11, {name + "（Wayland）", true, why}};
}

SessionFacts read_session_facts() {
    SessionFacts facts{environment("XDG_SESSION_TYPE"), environment("WAYLAND_DISPLAY"),
                       environment("XDG_CURRENT_DESKTOP"), false};
    if (!is_wayland(facts)) return facts;
    try {
        dbus::Connection bus;
        facts.mutter_remote_desktop =
            bus.name_has_owner("org.gnome.Mutter.RemoteDesktop") && bus.name_has_owner("org.gnome.Mutter.ScreenCast");
    } catch (const std::exception& e) {
        log_print("无法查询桌面的D-Bus接口，按不支持的Wayland桌面处理:", e.what());
    }
    return facts;
}

const LinuxDesktop& linux_desktop() {
    static const LinuxDesktop chosen = [] {
        LinuxDesktop desktop = choose_linux_desktop(read_session_facts());
        if (desktop.backend == LinuxBackend::gnome) {
            log_print("桌面: " + desktop.session.name + "，通过GNOME的屏幕录制和远程桌面接口截屏、操作鼠标键盘和剪贴板");
        }
        return desktop;
    }();
    return chosen;
}

const DesktopSession& desktop_session() { return linux_desktop().session; }

}  // namespace tenvik
