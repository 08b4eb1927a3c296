/*
 * Passes the text on to the shared Mutter session, which offers it for pasting.
 */
#include "platform/gnome/gnome_clipboard.h"

#include "platform/gnome/shared_mutter_session.h"

namespace tenvik::gnome {

void GnomeClipboard::set_text(const std::string& text) { shared_mutter_session()->set_clipboard_text(text); }

}  // namespace tenvik::gnome
