#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

#include "support/scoped_directory.h"

namespace tenvik::testing {

// A private Secret Service while it lives: its own dbus-daemon (a session bus
// configuration without service directories, so nothing is auto-started and a
// call needing a prompt fails at once) and gnome-keyring-daemon, unlocked
// non-interactively, with HOME and the XDG folders in a fresh temporary folder.
// DBUS_SESSION_BUS_ADDRESS, HOME and XDG_* point at it for the test process;
// the previous values come back at the end.
class KeyringSession {
public:
    KeyringSession();
    ~KeyringSession();
    KeyringSession(const KeyringSession&) = delete;
    KeyringSession& operator=(const KeyringSession&) = delete;

    // A paused daemon keeps its bus name but answers nothing, as a keyring
    // waiting for an unlock prompt that nobody answers.
    void pause_keyring();
    void resume_keyring();

private:
    void set_variable(const std::string& name, const std::string& value);

    TemporaryDirectory directory_;
    pid_t bus_pid_ = -1;
    pid_t keyring_pid_ = -1;
    std::map<std::string, std::optional<std::string>> previous_;
};

}  // namespace tenvik::testing
