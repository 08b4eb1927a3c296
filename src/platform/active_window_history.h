#pragma once

#include <deque>
#include <vector>

#include "platform/screen_types.h"

namespace tenvik {

// The latest windows the system made active, each once, the latest last; the
// backends of OwnWindows keep it to find the user's window before ours. Not
// synchronised: its owner guards it.
class ActiveWindowHistory {
public:
    void note(NativeWindowHandle window);
    // Newest first.
    std::vector<NativeWindowHandle> newest_first() const;

private:
    static constexpr std::size_t kRemembered = 16;
    std::deque<NativeWindowHandle> windows_;
};

}  // namespace tenvik
