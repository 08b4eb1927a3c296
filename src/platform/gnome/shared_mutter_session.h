#pragma once

#include <memory>

#include "platform/gnome/mutter_session.h"

namespace tenvik::gnome {

// The one Mutter session of the process, which the desktop automation and the
// clipboard share: opened on first use and kept for the run, so that every
// step's screenshot is the newest frame of a stream already running.
std::shared_ptr<MutterSession> shared_mutter_session();

// Ends it (GNOME's screen-sharing indicator goes away); the next use opens a
// new one.
void end_shared_mutter_session();

}  // namespace tenvik::gnome
