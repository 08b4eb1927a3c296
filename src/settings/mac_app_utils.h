#pragma once

#include <optional>
#include <string>

namespace tenvik {

// True when running as a packaged macOS application.
bool is_mac_app();

// The bundle's resource directory as found, "" outside a packaged application.
std::string get_app_resource_path();

// Where a data file or folder was found inside the bundle, else the path unchanged.
std::string get_resource_file_path(const std::string& relative_path);

// get_resource_file_path("imgs").
std::string get_default_imgs_path();

// What the lookups consult; tests replace it to imitate a bundle.
struct ProcessLocation {
    std::string executable_path;
    std::string working_directory;
};

// nullopt goes back to the real executable path and working directory.
void set_process_location(std::optional<ProcessLocation> location);

}  // namespace tenvik
