#include "common/sleeper.h"

#include "common/stop_flag.h"

namespace tenvik {

namespace {

// A wait on the stop flag rather than a plain sleep, so that a stop never
// waits for the rest of a pause.
class RealSleeper : public Sleeper {
public:
    void sleep_seconds(double seconds) override { should_exit.wait_for(seconds); }
};

std::shared_ptr<Sleeper>& current_sleeper() {
    static std::shared_ptr<Sleeper> sleeper = std::make_shared<RealSleeper>();
    return sleeper;
}

}  // namespace

void sleep_seconds(double seconds) { current_sleeper()->sleep_seconds(seconds); }

void set_sleeper(std::shared_ptr<Sleeper> sleeper) {
    current_sleeper() = sleeper ? std::move(sleeper) : std::make_shared<RealSleeper>();
}

}  // namespace tenvik
