#include "agent/run_memory.h"

namespace tenvik {

void StepHistory::add(std::string entry) {
    entries_.push_back(std::move(entry));
    if (entries_.size() > kMaxEntries) entries_.pop_front();
}

void StepHistory::clear() { entries_.clear(); }

std::string StepHistory::text(const std::string& last_action) const {
    std::string text = "之前的AI输出操作为: ";
    for (const std::string& entry : entries_) text += entry;
    return text + "\n之前已完成的操作为:" + last_action;
}

namespace {

// The first two elements decide: a point's x and y, or a drag's start and end.
// Equality is by value, so 500 equals 500.0 and lists compare element by element.
bool same_target(const Json& remembered, const Json& coordinates) {
    if (!remembered.is_array() || !coordinates.is_array()) return false;
    if (remembered.size() < 2 || coordinates.size() < 2) return false;
    return remembered[0] == coordinates[0] && remembered[1] == coordinates[1];
}

}  // namespace

bool TargetMemory::remembers(const Json& coordinates) const {
    for (const Json& target : targets_) {
        if (same_target(target, coordinates)) return true;
    }
    return false;
}

bool TargetMemory::note(const Json& coordinates) {
    if (remembers(coordinates)) {
        ++same_coordinate_count_;
    } else {
        targets_.push_back(coordinates);
        same_coordinate_count_ = 1;
        if (targets_.size() > kMaxTargets) targets_.pop_front();
    }
    if (same_coordinate_count_ < kRepeatsBeforeWipe) return false;
    same_coordinate_count_ = 0;
    targets_.clear();
    return true;
}

}  // namespace tenvik
