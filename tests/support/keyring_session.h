#pragma once

#include <sys/types.h>

#include "support/private_session_bus.h"

namespace tenvik::testing {

// A private Secret Service while it lives: gnome-keyring-daemon on a private
// session bus (so a call needing a prompt fails at once), unlocked
// non-interactively, with HOME and the XDG folders in a fresh temporary
// folder; see PrivateSessionBus.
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
    PrivateSessionBus bus_;
    pid_t keyring_pid_ = -1;
};

}  // namespace tenvik::testing
