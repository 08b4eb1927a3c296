#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tenvik {

class GlobalKeyChord;

// The run's stop key, taken from the whole desktop for the length of a run:
// pressing it stops the run as the stop button does. A chord that cannot be
// taken is logged once and the run goes on without it; an empty setting
// takes nothing.
class StopKeyWatch {
public:
    explicit StopKeyWatch(const std::string& chord_setting);
    ~StopKeyWatch();
    StopKeyWatch(const StopKeyWatch&) = delete;
    StopKeyWatch& operator=(const StopKeyWatch&) = delete;

private:
    std::unique_ptr<GlobalKeyChord> chord_;
};

// Told on the watch's thread when the stop key is pressed, before the run is
// asked to stop (the control window shows its stopping state). An empty
// function removes it.
void set_stop_key_listener(std::function<void()> listener);

// Throws, with a clear text, when pressing these keys would press the run's
// own stop key: the agent never stops itself.
void refuse_stop_key(const std::vector<std::string>& keys);

}  // namespace tenvik
