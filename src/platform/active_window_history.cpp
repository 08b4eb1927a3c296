/*
 * Keeps a bounded list of window handles, with the most recently noted one at the back.
 */
#include "platform/active_window_history.h"

#include <algorithm>

namespace tenvik {

void ActiveWindowHistory::note(NativeWindowHandle window) {
    // Removing the earlier entry first means that noting a known window moves it and pushes no
    // other out.
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    windows_.push_back(window);
    if (windows_.size() > kRemembered) windows_.pop_front();
}

std::vector<NativeWindowHandle> ActiveWindowHistory::newest_first() const {
    return {windows_.rbegin(), windows_.rend()};
}

}  // namespace tenvik
