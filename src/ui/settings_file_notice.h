#pragma once

class QMessageBox;

namespace tenvik {

// When the settings file found at start-up could not be read or parsed: says
// so in the log and in a warning box beside the windows (which neither waits
// nor keeps the application open), and returns the box; nullptr otherwise.
QMessageBox* announce_unusable_settings_file();

}  // namespace tenvik
