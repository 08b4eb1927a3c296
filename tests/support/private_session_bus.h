#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "support/scoped_directory.h"
#include "support/scoped_environment.h"

namespace tenvik::testing {

// A D-Bus session bus of its own while it lives, with HOME and the XDG
// folders in a fresh temporary folder. Its configuration has no service
// directories, so nothing is auto-started: a call to a service that is not
// running fails at once. DBUS_SESSION_BUS_ADDRESS, HOME and XDG_* point at it
// for the test process (and what it starts); the previous values come back at
// the end.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The temporary folder (home/, config/, runtime/ ... are in it).
    const TemporaryDirectory& directory() const { return directory_; }
    // Whether a name has an owner on this bus now.
    bool name_has_owner(const std::string& name) const;
    // Waits up to five seconds for the name to get an owner.
    bool wait_for_name(const std::string& name) const;

private:
    TemporaryDirectory directory_;
    std::vector<std::unique_ptr<EnvironmentOverride>> environment_;
    pid_t bus_pid_ = -1;
};

}  // namespace tenvik::testing
