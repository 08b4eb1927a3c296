#include "common/sleeper.h"

#include <chrono>
#include <thread>

namespace tenvik {

namespace {

class RealSleeper : public Sleeper {
public:
    void sleep_seconds(double seconds) override {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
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
