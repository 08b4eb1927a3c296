#pragma once

#include <optional>
#include <string>

namespace tenvik {

// The outcome of one credential store call. A failure carries a description
// that never contains the secret.
struct CredentialOutcome {
    std::optional<std::string> secret;  // read only: the entry's text, nullopt when there is no entry
    std::optional<std::string> error;   // set when the call failed

    bool failed() const { return error.has_value(); }
};

// The operating system's credential store, one entry per service and account.
// None of these ends the program or blocks without bound: a keyring that asks
// the user to unlock it is waited for at most credential_wait_limit_seconds().
CredentialOutcome read_credential(const std::string& service, const std::string& account);
// Creates the entry or replaces its secret.
CredentialOutcome write_credential(const std::string& service, const std::string& account, const std::string& secret);
// Removing an entry that does not exist is no failure.
CredentialOutcome remove_credential(const std::string& service, const std::string& account);

// How long one call may wait for the credential store (an unlock prompt
// included) before it gives up with a failure.
double credential_wait_limit_seconds();
// Tests shorten the wait; a value <= 0 restores the default.
void set_credential_wait_limit_seconds(double seconds);

}  // namespace tenvik
