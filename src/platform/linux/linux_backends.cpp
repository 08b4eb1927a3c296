// Where a Linux process's backends that differ between desktops are made, by
// the desktop chosen for it (linux_desktop.h). The rest serve every desktop
// alike: our own windows are X11 windows on Wayland too, through Xwayland
// (x11/x11_own_windows.cpp), and the credential store is the Secret
// Service's (libsecret_credential_store.cpp).
#include <stdexcept>

#include "platform/clipboard.h"
#include "platform/desktop_automation.h"
#include "platform/global_key_chord.h"
#include "platform/gnome/gnome_clipboard.h"
#include "platform/gnome/gnome_desktop_automation.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/portal_global_shortcut.h"
#include "platform/portal/portal_clipboard.h"
#include "platform/portal/portal_desktop_automation.h"
#include "platform/unavailable_window_services.h"
#include "platform/wlroots/wlroots_clipboard.h"
#include "platform/wlroots/wlroots_desktop_automation.h"
#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_desktop_automation.h"
#include "platform/x11/x11_global_key_chord.h"

namespace tenvik {

std::shared_ptr<DesktopAutomation> make_native_desktop_automation() {
    switch (linux_desktop().backend) {
        case LinuxBackend::gnome: return std::make_shared<gnome::GnomeDesktopAutomation>();
        case LinuxBackend::wlroots: return std::make_shared<wlroots::WlrootsDesktopAutomation>();
        case LinuxBackend::portal: return std::make_shared<portal::PortalDesktopAutomation>();
        case LinuxBackend::x11: break;
    }
    return std::make_shared<x11::X11DesktopAutomation>();
}

std::shared_ptr<Clipboard> make_native_clipboard() {
    switch (linux_desktop().backend) {
        case LinuxBackend::gnome: return std::make_shared<gnome::GnomeClipboard>();
        case LinuxBackend::wlroots: return std::make_shared<wlroots::WlrootsClipboard>();
        case LinuxBackend::portal: return portal::make_portal_clipboard();
        case LinuxBackend::x11: break;
    }
    return std::make_shared<x11::X11Clipboard>();
}

std::unique_ptr<GlobalKeyChord> take_global_key_chord(const KeyChord& chord, std::function<void()> pressed) {
    switch (linux_desktop().backend) {
        // A passive X grab sees nothing of a Wayland desktop, and only the
        // portal takes a chord from a Wayland compositor.
        case LinuxBackend::gnome:
        case LinuxBackend::wlroots:
        case LinuxBackend::portal: return take_portal_global_shortcut(chord, std::move(pressed));
        case LinuxBackend::x11: break;
    }
    return x11::take_x11_global_key_chord(chord, std::move(pressed));
}

// No Linux desktop keeps a window out of screen captures.
std::shared_ptr<WindowServices> make_native_window_services() { return std::make_shared<UnavailableWindowServices>(); }

}  // namespace tenvik
