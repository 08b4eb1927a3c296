// ctest-labels: unit posix
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/linux_desktop.h"

namespace tenvik {
namespace {

TEST(LinuxDesktopChoice, X11KeepsX11AndOnlyMutterWaylandSessionsGetGnomesBackends) {
    struct Case {
        const char* name;
        SessionFacts facts;
        LinuxBackend backend;
        std::string session_name;
        bool wayland;
        const char* unsupported;  // part of the reason; "" for supported
    };
    const Case cases[] = {
        {"no session variables", {"", "", "", false}, LinuxBackend::x11, "X11", false, ""},
        {"X11 session", {"x11", "", "GNOME", false}, LinuxBackend::x11, "X11", false, ""},
        {"GNOME on Wayland", {"wayland", "wayland-0", "GNOME", true}, LinuxBackend::gnome, "GNOME（Wayland）", true, ""},
        {"Ubuntu's GNOME, a Wayland display alone", {"tty", "wayland-0", "ubuntu:GNOME", true}, LinuxBackend::gnome,
         "GNOME（Wayland）", true, ""},
        {"Mutter's interfaces decide, not the name", {"wayland", "", "", true}, LinuxBackend::gnome,
         "GNOME（Wayland）", true, ""},
        {"KDE on Wayland", {"wayland", "wayland-0", "KDE", false}, LinuxBackend::x11, "KDE（Wayland）", true,
         "只支持GNOME"},
        {"sway", {"wayland", "wayland-1", "sway", false}, LinuxBackend::x11, "sway（Wayland）", true, "只支持GNOME"},
        {"an unnamed Wayland desktop", {"wayland", "", "", false}, LinuxBackend::x11, "未知桌面（Wayland）", true,
         "只支持GNOME"},
        {"GNOME without Mutter's interfaces", {"wayland", "wayland-0", "ubuntu:GNOME", false}, LinuxBackend::x11,
         "GNOME（Wayland）", true, "org.gnome.Mutter.RemoteDesktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxDesktop chosen = choose_linux_desktop(c.facts);
        EXPECT_EQ(chosen.backend, c.backend);
        EXPECT_EQ(chosen.session.name, c.session_name);
        EXPECT_EQ(chosen.session.wayland, c.wayland);
        if (*c.unsupported) {
            EXPECT_NE(chosen.session.unsupported.find(c.unsupported), std::string::npos) << chosen.session.unsupported;
        } else {
            EXPECT_EQ(chosen.session.unsupported, "");
        }
    }
}

}  // namespace
}  // namespace tenvik
