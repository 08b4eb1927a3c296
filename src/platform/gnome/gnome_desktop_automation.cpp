/*
 * Gives the generic remote-desktop automation two callbacks, one to get the shared session and one
 * to end it.
 */
#include "platform/gnome/gnome_desktop_automation.h"

#include "platform/gnome/shared_mutter_session.h"

namespace tenvik::gnome {

GnomeDesktopAutomation::GnomeDesktopAutomation()
    : RemoteDesktopAutomation([] { return shared_mutter_session(); }, [] { end_shared_mutter_session(); }) {}

}  // namespace tenvik::gnome
