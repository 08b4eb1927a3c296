#pragma once

#include <string>

namespace tenvik {

// The switches of section "safety_config" that a run keeps from its start to
// its end.
struct SafetySettings {
    // The chord that stops a run from anywhere ("ctrl+alt+shift+f12"); empty for none.
    std::string stop_key;
    // Pause when the user moved the pointer away from where the run left it.
    bool hands_off = true;
    // Do everything but touch the desktop.
    bool dry_run = false;
};

// The section as the settings file holds it at this moment: it is read
// afresh, not taken from the sections the last model request loaded, so that
// a dry run switched on just before a start is one. A file that cannot be
// read or has no such section gives the built-in defaults (its failure is
// logged by the next load of the settings). Throws, naming the key, when a
// key of the section is missing or of the wrong kind.
SafetySettings read_safety_settings(const std::string& config_path = "config.json");

}  // namespace tenvik
