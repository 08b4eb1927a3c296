/*
 * Gives a test its own D-Bus session and an unlocked keyring daemon, with home and XDG folders in
 * a separate directory. The environment is set first, because the programs started afterwards find
 * the bus and their folders through it. The bus must be listening before the keyring daemon
 * starts, and the daemon must own its bus name before the constructor returns. Teardown goes the
 * other way, daemon before bus, and then puts the saved variables back.
 */
#include "support/keyring_session.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"

namespace tenvik::testing {

namespace fs = std::filesystem;

namespace {

// The question goes to the bus driver, so asking does not itself activate a secret service. The
// exit code alone is not enough, as a "false" answer is also a successful call.
bool secret_service_is_up() {
    CommandResult reply = run_command({"/usr/bin/dbus-send", "--session", "--print-reply",
                                       "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
    return reply.exit_code == 0 && reply.output.find("boolean true") != std::string::npos;
}

template <typename Condition>
bool wait_until(Condition condition) {
    // 500 tries with 10 ms between them give about 5 seconds, plus the time the condition itself
    // takes.
    for (int waited = 0; waited < 500; ++waited) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

KeyringSession::KeyringSession() {
    for (const char* folder : {"home", "data", "config", "cache", "runtime"}) {
        fs::create_directories(directory_.path() / folder);
    }
    // Replacing the mode leaves 0700, as the XDG rules demand of a runtime directory.
    fs::permissions(directory_.path() / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::string socket = directory_.file("bus");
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
    set_variable("HOME", directory_.file("home"));
    set_variable("XDG_DATA_HOME", directory_.file("data"));
    set_variable("XDG_CONFIG_HOME", directory_.file("config"));
    set_variable("XDG_CACHE_HOME", directory_.file("cache"));
    set_variable("XDG_RUNTIME_DIR", directory_.file("runtime"));
    set_variable("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);

    bus_pid_ = start_process({"/usr/bin/dbus-daemon", "--nofork", "--config-file=" + directory_.file("bus.conf")});
    if (!wait_until([&] { return fs::exists(socket); })) {
        // The destructor does not run for a constructor that throws, so the bus has to be stopped
        // here.
        stop_process(bus_pid_);
        throw std::runtime_error("the private D-Bus session did not start");
    }
    // Without DISPLAY, so that the daemon never tries to show a prompt.
    const std::string password = "tenvik-test-keyring\n";
    // With --unlock the daemon reads the keyring password from standard input.
    keyring_pid_ = start_process({"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                                 {"DISPLAY", "WAYLAND_DISPLAY"}, &password);
    if (!wait_until(secret_service_is_up)) {
        stop_process(keyring_pid_);
        stop_process(bus_pid_);
        throw std::runtime_error("gnome-keyring-daemon did not take org.freedesktop.secrets");
    }
}

KeyringSession::~KeyringSession() {
    // A process halted by SIGSTOP does not act on SIGTERM until it continues, so a paused daemon
    // is woken before it is stopped.
    resume_keyring();
    stop_process(keyring_pid_);
    stop_process(bus_pid_);
    for (const auto& [name, value] : previous_) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }
}

void KeyringSession::pause_keyring() { ::kill(keyring_pid_, SIGSTOP); }

void KeyringSession::resume_keyring() { ::kill(keyring_pid_, SIGCONT); }

void KeyringSession::set_variable(const std::string& name, const std::string& value) {
    const char* previous = std::getenv(name.c_str());
    // The old value is copied before setenv can invalidate the pointer. nullopt marks a variable
    // that was unset, so that the destructor removes it instead of leaving it empty.
    previous_.emplace(name, previous ? std::optional<std::string>(previous) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace tenvik::testing
