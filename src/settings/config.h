#pragma once

#include <optional>
#include <string>

#include "common/json.h"

namespace tenvik {

// The built-in defaults: the five sections of the agent core, the run report's
// and the run's safety switches (safety_settings.h).
extern const Json DEFAULT_CONFIG;

// The active sections, replaced whole by every load. Read key by key at the
// moment of use; a missing key fails there.
extern Json API_CONFIG;
extern Json AI_CONFIG;
extern Json EXECUTION_CONFIG;
extern Json SCREENSHOT_CONFIG;
extern Json MOUSE_CONFIG;
extern Json REPORT_CONFIG;

// The parsed settings file, or nullopt (after its message) when it cannot be
// read or parsed, or holds a non-empty value other than an object.
std::optional<Json> load_config(const std::string& config_path = "config.json");

// Loads the file again and replaces the active sections. A missing file gives
// the defaults. A file that is there but cannot be read or parsed gives the
// sections of the last successful load of this process; without one this
// throws a std::runtime_error naming the file and the error, so that no model
// request goes to an endpoint the user did not choose.
void reload_config();

// A value of the active section named like its member in the file
// ("screenshot_config"), looked up at the moment of use. Throws a
// std::runtime_error naming section and key when the key is missing or its
// value is not of the kind asked for.
const Json& setting(const char* section_name, const char* key);
std::string setting_text(const char* section_name, const char* key);
bool setting_flag(const char* section_name, const char* key);
long long setting_integer(const char* section_name, const char* key);
double setting_number(const char* section_name, const char* key);
// As above, and refused (with a text naming the key and the allowed range)
// when out of range.
long long setting_integer_at_least(const char* section_name, const char* key, long long minimum);
double setting_number_between(const char* section_name, const char* key, double lowest, double highest);

// The values fixed once at start-up.
struct StartupValues {
    bool failsafe = false;
    double move_duration = 0.1;
    long long default_max_iterations = 15;
};

// Loads the settings, announces the macOS path fix-ups, asks for the desktop
// backend the settings name, sets the fail-safe switch and fixes the
// start-up values. A file that is there but unusable
// gives the defaults and is noted (settings_file_unusable_at_startup). Throws, as setting() does, when a
// start-up key is missing or of the wrong kind, when `move_duration` lies
// outside 0 to 10 seconds, and for a desktop backend this system has not.
void init_settings_at_startup();

const StartupValues& startup_values();

// Why the settings file found at start-up could not be read or parsed (the
// start-up then used the defaults), nullopt when it could or was missing.
const std::optional<std::string>& settings_file_unusable_at_startup();

}  // namespace tenvik
