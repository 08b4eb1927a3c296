#include <atomic>

#include "platform/credential_store.h"

namespace tenvik {

namespace {

// Long enough to type a keyring password into the unlock prompt, short enough
// that a prompt nobody answers does not freeze the window for good.
constexpr double kDefaultWaitLimitSeconds = 60.0;

std::atomic<double> wait_limit_seconds{kDefaultWaitLimitSeconds};

}  // namespace

double credential_wait_limit_seconds() { return wait_limit_seconds.load(); }

void set_credential_wait_limit_seconds(double seconds) {
    wait_limit_seconds.store(seconds > 0 ? seconds : kDefaultWaitLimitSeconds);
}

}  // namespace tenvik
