// ctest-labels: unit posix
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/linux_desktop.h"

namespace tenvik {
namespace {

// Feeds made-up session facts to choose_linux_desktop and checks which backend comes back,
// together with the session's name and the texts about it. Nothing here needs a running desktop:
// the lists below stand for the protocol names a compositor announces, and two small builders turn
// them into SessionFacts. A second test covers the setting that names a backend. There
// request_desktop_backend and requested_desktop_backend share a stored value that outlives each
// call, so the order of the requests matters.
const std::vector<std::string> kSway = {"wl_compositor", "zwlr_screencopy_manager_v1", "zwlr_virtual_pointer_manager_v1",
                                        "zwp_virtual_keyboard_manager_v1", "zwlr_data_control_manager_v1"};
// Shares no capture protocol with kSway: the two ext_ names together stand in for
// zwlr_screencopy_manager_v1, and wlroots is still expected.
const std::vector<std::string> kNewerWlroots = {"ext_image_copy_capture_manager_v1",
                                                "ext_output_image_capture_source_manager_v1",
                                                "zwlr_virtual_pointer_manager_v1", "zwp_virtual_keyboard_manager_v1"};
// Capture and pointer without zwp_virtual_keyboard_manager_v1. The case using it also offers the
// portal and expects that, so two of the three abilities do not make a wlroots backend.
const std::vector<std::string> kNoKeyboard = {"zwlr_screencopy_manager_v1", "zwlr_virtual_pointer_manager_v1"};
// kNewerWlroots less its ext_output_image_capture_source_manager_v1, so that this one name makes
// the difference between wlroots and an unsupported session.
const std::vector<std::string> kCaptureWithoutSource = {
    "ext_image_copy_capture_manager_v1", "zwlr_virtual_pointer_manager_v1", "zwp_virtual_keyboard_manager_v1"};

// For cases about the session variables themselves: type and display are free, while the
// compositor's protocols and the portal are absent. An empty string plays the part of a variable
// that is not set.
SessionFacts session(const char* type, const char* display, const char* desktop, bool mutter) {
    return {type, display, desktop, mutter, {}, false};
}

// Fixes type and display to a plain Wayland session, so a case differs from its neighbours only in
// desktop name, Mutter, protocols and portal.
SessionFacts wayland(const char* desktop, bool mutter, std::vector<std::string> globals = {}, bool portal = false) {
    return {"wayland", "wayland-0", desktop, mutter, std::move(globals), portal};
}

TEST(LinuxDesktopChoice, X11KeepsX11AndWaylandTakesTheFirstOfGnomeWlrootsAndThePortal) {
    struct Case {
        const char* name;
        SessionFacts facts;
        const char* requested;
        LinuxBackend backend;
        std::string session_name;
        // Describes the session and not the backend: a Wayland session that ends up with
        // LinuxBackend::x11 still has true here.
        bool wayland;
        const char* unsupported;  // part of the reason; "" for supported
        const char* backend_text;  // part of it
    };
    // Two outcomes are easy to mix up. A Wayland session without a usable backend gets x11 plus a
    // reason in unsupported, whereas x11 asked for on sway gets x11 with no reason. A refused
    // request does not slide to another backend: wlroots asked for on KDE gives x11 although the
    // portal is there.
    const Case cases[] = {
        {"no session variables", session("", "", "", false), "auto", LinuxBackend::x11, "X11", false, "", "X11"},
        {"X11 session", session("x11", "", "GNOME", false), "auto", LinuxBackend::x11, "X11", false, "", "X11"},
        {"GNOME on Wayland", wayland("GNOME", true), "auto", LinuxBackend::gnome, "GNOME（Wayland）", true, "", "Mutter"},
        {"Ubuntu's GNOME, a Wayland display alone", session("tty", "wayland-0", "ubuntu:GNOME", true), "auto",
         LinuxBackend::gnome, "GNOME（Wayland）", true, "", "Mutter"},
        {"Mutter's interfaces decide, not the name", session("wayland", "", "", true), "auto", LinuxBackend::gnome,
         "GNOME（Wayland）", true, "", "Mutter"},
        {"GNOME before the portal it also offers", wayland("GNOME", true, {}, true), "auto", LinuxBackend::gnome,
         "GNOME（Wayland）", true, "", "Mutter"},
        {"sway", wayland("sway", false, kSway), "auto", LinuxBackend::wlroots, "sway（Wayland）", true, "", "wlroots"},
        {"wlroots before the portal", wayland("Hyprland", false, kSway, true), "auto", LinuxBackend::wlroots,
         "Hyprland（Wayland）", true, "", "wlroots"},
        {"a newer wlroots with image copy capture", wayland("river", false, kNewerWlroots), "auto",
         LinuxBackend::wlroots, "river（Wayland）", true, "", "wlroots"},
        {"KDE through the portal", wayland("KDE", false, {"zwlr_data_control_manager_v1"}, true), "auto",
         LinuxBackend::portal, "KDE（Wayland）", true, "", "xdg-desktop-portal"},
        {"no virtual keyboard: the portal", wayland("labwc", false, kNoKeyboard, true), "auto", LinuxBackend::portal,
         "labwc（Wayland）", true, "", "xdg-desktop-portal"},
        {"image copy without an output source is not enough", wayland("x", false, kCaptureWithoutSource), "auto",
         LinuxBackend::x11, "x（Wayland）", true, "Tenvik在Wayland上支持GNOME、wlroots", "X11"},
        {"KDE without the portal", wayland("KDE", false), "auto", LinuxBackend::x11, "KDE（Wayland）", true,
         "也没有xdg-desktop-portal的远程桌面接口", "X11"},
        {"an unnamed Wayland desktop", session("wayland", "", "", false), "auto", LinuxBackend::x11, "未知桌面（Wayland）",
         true, "Tenvik在Wayland上支持", "X11"},
        {"GNOME without Mutter's interfaces", wayland("ubuntu:GNOME", false), "auto", LinuxBackend::x11,
         "GNOME（Wayland）", true, "org.gnome.Mutter.RemoteDesktop", "X11"},
        // A setting forces a backend the session offers, and refuses one it does not.
        {"the portal forced on GNOME", wayland("GNOME", true, {}, true), "portal", LinuxBackend::portal,
         "GNOME（Wayland）", true, "", "xdg-desktop-portal"},
        {"the portal forced on sway", wayland("sway", false, kSway, true), "portal", LinuxBackend::portal,
         "sway（Wayland）", true, "", "xdg-desktop-portal"},
        {"wlroots forced on KDE", wayland("KDE", false, {}, true), "wlroots", LinuxBackend::x11, "KDE（Wayland）", true,
         "desktop_backend 指定了 \"wlroots\"，但合成器没有提供wlroots的截屏和虚拟输入协议", "X11"},
        {"GNOME forced on sway", wayland("sway", false, kSway), "gnome", LinuxBackend::x11, "sway（Wayland）", true,
         "org.gnome.Mutter.ScreenCast", "X11"},
        {"X11 forced on sway reaches X11 programs", wayland("sway", false, kSway), "x11", LinuxBackend::x11,
         "sway（Wayland）", true, "", "只看得到、点得到X11程序"},
        {"a Wayland backend asked for in an X11 session", session("x11", "", "KDE", false), "portal", LinuxBackend::x11, "X11",
         false, "", "这是X11会话"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxDesktop chosen = choose_linux_desktop(c.facts, c.requested);
        EXPECT_EQ(chosen.backend, c.backend);
        EXPECT_EQ(chosen.session.name, c.session_name);
        EXPECT_EQ(chosen.session.wayland, c.wayland);
        // The empty string needs its own branch, because find("") matches at position 0 of any
        // text and would let an unexpected reason pass.
        if (*c.unsupported) {
            EXPECT_NE(chosen.session.unsupported.find(c.unsupported), std::string::npos) << chosen.session.unsupported;
        } else {
            EXPECT_EQ(chosen.session.unsupported, "");
        }
        // Only a part is compared, so the rest of the wording can change without touching the
        // table.
        EXPECT_NE(chosen.session.backend.find(c.backend_text), std::string::npos) << chosen.session.backend;
    }
}

TEST(LinuxDesktopChoice, ASettingNamesOneOfTheBackendsOrIsRefused) {
    EXPECT_EQ(desktop_backend_names(), (std::vector<std::string>{"auto", "x11", "gnome", "wlroots", "portal"}));
    // "auto" has to stay last: the value left by this loop is what the refusals below are expected
    // to preserve.
    for (const char* name : {"wlroots", "portal", "x11", "gnome", "auto"}) {
        request_desktop_backend(name);
        EXPECT_EQ(requested_desktop_backend(), name);
    }
    // "WLROOTS" shows that case counts, and "Wayland" that a session type is not a backend name.
    // The empty string is refused as well and does not mean "auto".
    for (const char* name : {"", "Wayland", "KDE", "WLROOTS"}) {
        SCOPED_TRACE(name);
        try {
            request_desktop_backend(name);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the check after the handler and the remaining names still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The whole message is compared, with the refused value in quotes at its end; for the
            // empty name it ends in two quotes side by side.
            EXPECT_EQ(std::string(e.what()),
                      std::string("配置文件的 execution_config.desktop_backend 在这个系统上只能是 "
                                  "auto、x11、gnome、wlroots、portal 之一，当前为 \"") +
                          name + "\"");
        }
        // A refused name must leave the earlier request in force.
        EXPECT_EQ(requested_desktop_backend(), "auto");
    }
}

}  // namespace
}  // namespace tenvik
