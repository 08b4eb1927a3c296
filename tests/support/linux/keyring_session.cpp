/*
 * Runs gnome-keyring-daemon on the private bus that the bus_ member has set up beforehand, and
 * freezes or wakes it with signals.
 */
#include "support/keyring_session.h"

#include <signal.h>

#include <stdexcept>
#include <string>

#include "support/child_process.h"

namespace tenvik::testing {

KeyringSession::KeyringSession() {
    // Without DISPLAY, so that the daemon never tries to show a prompt.
    const std::string password = "tenvik-test-keyring\n";
    // With --unlock the daemon reads the keyring password from its standard input.
    keyring_pid_ = start_process({"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                                 {"DISPLAY", "WAYLAND_DISPLAY"}, &password);
    if (!bus_.wait_for_name("org.freedesktop.secrets")) {
        // The destructor does not run after a throwing constructor.
        stop_process(keyring_pid_);
        throw std::runtime_error("gnome-keyring-daemon did not take org.freedesktop.secrets");
    }
}

KeyringSession::~KeyringSession() {
    // A process stopped by SIGSTOP does not act on SIGTERM until it is continued.
    resume_keyring();
    stop_process(keyring_pid_);
}

void KeyringSession::pause_keyring() { ::kill(keyring_pid_, SIGSTOP); }

void KeyringSession::resume_keyring() { ::kill(keyring_pid_, SIGCONT); }

}  // namespace tenvik::testing
