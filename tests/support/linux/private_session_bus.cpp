/*
 * Gives a test its own D-Bus session: fresh home and XDG folders, a bus configuration, environment
 * variables pointing to both, and then the daemon itself. Processes started while the object lives
 * inherit these variables and so find this bus and these folders. Name queries go through
 * dbus-send, which finds the bus the same way.
 */
#include "support/private_session_bus.h"

#include <filesystem>
#include <stdexcept>

#include "support/child_process.h"
#include "support/wait_until.h"

namespace tenvik::testing {

namespace fs = std::filesystem;

PrivateSessionBus::PrivateSessionBus() {
    for (const char* folder : {"home", "data", "config", "cache", "state", "runtime"}) {
        fs::create_directories(directory_.path() / folder);
    }
    // The XDG specification wants the runtime folder open to its owner alone, whatever the umask
    // made of it.
    fs::permissions(directory_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::string socket = directory_.file("bus");
    // No service folders are listed, so the bus cannot start a service on demand: a call to a name
    // that nobody owns fails instead of launching something from the host.
    write_file(directory_.path() / "bus.conf",
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:path=" + socket + "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n");
    const std::pair<const char*, std::string> variables[] = {
        {"HOME", directory_.file("home")},
        {"XDG_DATA_HOME", directory_.file("data")},
        {"XDG_CONFIG_HOME", directory_.file("config")},
        {"XDG_CACHE_HOME", directory_.file("cache")},
        {"XDG_STATE_HOME", directory_.file("state")},
        {"XDG_RUNTIME_DIR", directory_.file("runtime")},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket},
    };
    for (const auto& [name, value] : variables) environment_.push_back(std::make_unique<EnvironmentOverride>(name, value));

    // --nofork keeps the daemon under the pid recorded here, which is the one stopped later.
    bus_pid_ = start_process({"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + directory_.file("bus.conf")});
    if (!wait_until([&] { return fs::exists(socket); }, 5)) {
        // A throwing constructor gets no destructor call, so the daemon is stopped by hand.
        stop_process(bus_pid_);
        throw std::runtime_error("the private D-Bus session did not start");
    }
}

PrivateSessionBus::~PrivateSessionBus() { stop_process(bus_pid_); }

bool PrivateSessionBus::name_has_owner(const std::string& name) const {
    CommandResult reply = run_command({"/usr/bin/dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                       "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:" + name});
    // A failed dbus-send counts as "no owner", so callers can simply poll while a service is
    // starting.
    return reply.exit_code == 0 && reply.output.find("boolean true") != std::string::npos;
}

bool PrivateSessionBus::wait_for_name(const std::string& name) const {
    return wait_until([&] { return name_has_owner(name); }, 5);
}

}  // namespace tenvik::testing
