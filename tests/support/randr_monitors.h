#pragma once

#include <memory>
#include <vector>

#include "platform/screen_types.h"

namespace tenvik::testing {

// Divides the X server's one screen into these monitors, as RandR reports
// them to every client, until the end of the scope. The first takes the
// screen's output, so that the server reports no monitor of its own beside them.
class RandrMonitors {
public:
    explicit RandrMonitors(const std::vector<Monitor>& monitors);
    ~RandrMonitors();
    RandrMonitors(const RandrMonitors&) = delete;
    RandrMonitors& operator=(const RandrMonitors&) = delete;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace tenvik::testing
