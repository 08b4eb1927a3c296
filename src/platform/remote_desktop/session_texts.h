#pragma once

#include <string>

namespace tenvik::remote_desktop {

// The texts a remote-desktop session shows the user, whichever desktop hands
// it out. `desktop` names that desktop as the user knows it: "GNOME", or
// "桌面" where a portal speaks for whichever desktop runs.

// What to do when the screen cast has no PipeWire to run on.
extern const char* const kStartPipeWire;

// The desktop ended the session; `stop_place` says where its "stop sharing"
// is, when that is known ("在顶栏"), else it is empty.
std::string session_closed_text(const std::string& desktop, const std::string& stop_place);

// A stream ended, for `why`.
std::string stream_stopped_text(const std::string& desktop, const std::string& why);

// The desktop refused the synthetic input, for `why`.
std::string input_refused_text(const std::string& desktop, const std::string& why);

}  // namespace tenvik::remote_desktop
