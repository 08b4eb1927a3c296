#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace tenvik {

// The name of a report folder: the local time "YYYY-MM-DD_HH-MM-SS",
// followed by "_2", "_3" ... for further runs within the same second.
bool is_run_folder_name(std::string_view name);

// Creates the run's folder named after the moment inside `parent` (made when
// missing) and returns its path. Throws when it cannot be created.
std::string create_run_folder(const std::string& parent, std::time_t moment);

// Removes the report folders in `parent` beyond the newest `keep`, newest by
// name. Only folders this feature made count: a run-folder name and a report
// page inside. `current` always stays. Throws for a `keep` below 1, which
// would remove every earlier report.
void remove_old_run_folders(const std::string& parent, long long keep, const std::string& current);

// The page's file name inside a run folder.
inline constexpr const char* kReportPageName = "report.html";

}  // namespace tenvik
