/*
 * Creates timestamped report folders and prunes old ones. create_run_folder claims the first free
 * name for a moment; remove_old_run_folders scans the same parent, filters with is_run_folder_name
 * and sorts by age_key. That filter has to come first, since age_key cuts and parses names without
 * checking them. Nothing is remembered between calls: the folders on disk are the only record.
 */
#include "report/run_folders.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/local_time.h"
#include "common/paths.h"

namespace tenvik {

namespace fs = std::filesystem;

namespace {

// '9' stands for a digit.
constexpr std::string_view kTimestampShape = "9999-99-99_99-99-99";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), is_digit); }

// Orders "…_2" before "…_10": by timestamp, then by the number of the suffix.
std::pair<std::string_view, unsigned long> age_key(std::string_view name) {
    std::string_view stamp = name.substr(0, kTimestampShape.size());
    std::string_view suffix = name.substr(kTimestampShape.size());
    // A bare timestamp counts as 1, so it sorts as older than its "_2". The name check allows at
    // most nine digits, which fit an unsigned long.
    unsigned long number = suffix.empty() ? 1 : std::stoul(std::string(suffix.substr(1)));
    return {stamp, number};
}

}  // namespace

bool is_run_folder_name(std::string_view name) {
    if (name.size() < kTimestampShape.size()) return false;
    for (std::size_t i = 0; i < kTimestampShape.size(); ++i) {
        if (kTimestampShape[i] == '9' ? !is_digit(name[i]) : name[i] != kTimestampShape[i]) return false;
    }
    std::string_view suffix = name.substr(kTimestampShape.size());
    // all_digits refuses an empty text, so suffix[1] exists when it is read. "_2" passes; "_",
    // "_02" and "_1234567890" do not.
    return suffix.empty() ||
           (suffix.size() <= 10 && suffix[0] == '_' && all_digits(suffix.substr(1)) && suffix[1] != '0');
}

std::string create_run_folder(const std::string& parent, std::time_t moment) {
    if (!parent.empty()) fs::create_directories(native_path(parent));
    std::string stamp = format_local_time("%Y-%m-%d_%H-%M-%S", moment);
    // create_directory is atomic: two programs starting in the same second get different folders.
    for (int number = 1;; ++number) {
        std::string folder = path_join({parent, number == 1 ? stamp : stamp + "_" + std::to_string(number)});
        // False means the folder already exists, so the next number is tried; other errors throw
        // and end the loop.
        if (fs::create_directory(native_path(folder))) return folder;
    }
}

void remove_old_run_folders(const std::string& parent, long long keep, const std::string& current) {
    if (keep < 1) throw std::invalid_argument("要保留的运行报告数必须至少为1，当前为 " + std::to_string(keep));
    std::string current_name = path_last_component(current);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(native_path(parent.empty() ? "." : parent))) {
        std::string name = path_text(entry.path().filename());
        // The current folder is left out by name, so it survives even if the clock went back and
        // other names look newer.
        if (name == current_name || !is_run_folder_name(name) || !entry.is_directory()) continue;
        if (!fs::is_regular_file(entry.path() / kReportPageName)) continue;
        names.push_back(name);
    }
    // The current folder is one of the kept.
    std::size_t old_ones_kept = static_cast<std::size_t>(keep - 1);
    if (names.size() <= old_ones_kept) return;
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return age_key(a) > age_key(b); });
    // Names are sorted newest first: with keep 3 and five old folders, indices 2 to 4 go. Removal
    // waits until the directory scan is over.
    for (std::size_t i = old_ones_kept; i < names.size(); ++i) fs::remove_all(native_path(path_join({parent, names[i]})));
}

}  // namespace tenvik
