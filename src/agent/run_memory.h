#pragma once

#include <deque>
#include <string>

#include "common/json.h"

namespace tenvik {

// The history entries sent back to the model: at most ten, oldest first.
class StepHistory {
public:
    static constexpr std::size_t kMaxEntries = 10;

    void add(std::string entry);
    void clear();
    // "之前的AI输出操作为: " + entries + "\n之前已完成的操作为:" + last action.
    std::string text(const std::string& last_action) const;

private:
    std::deque<std::string> entries_;
};

// The distinct recent targets, to notice a model that keeps coming back to them.
class TargetMemory {
public:
    static constexpr std::size_t kMaxTargets = 3;
    static constexpr int kRepeatsBeforeWipe = 3;

    // Notes a reply's target; true when it has now come back often enough that
    // the memory (and with it the history) is to be wiped. The memory wipes itself.
    bool note(const Json& coordinates);

private:
    bool remembers(const Json& coordinates) const;

    std::deque<Json> targets_;
    int same_coordinate_count_ = 0;
};

}  // namespace tenvik
