#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/linux/dbus_connection.h"

namespace tenvik::xdg_portal {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kObjectPath = "/org/freedesktop/portal/desktop";

// A token for the portal's handle_token and session_handle_token options,
// unique in the process.
std::string new_token();

// The version of a portal interface; nullopt when the desktop's portal does
// not offer it (or no portal runs).
std::optional<unsigned> interface_version(dbus::Connection& bus, const char* interface);

// The user said no in the portal's dialog.
class PortalRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A portal call that answers later, with a Response signal on a request
// object whose path the caller can tell beforehand from its own bus name and
// the token: made before the call, so that no answer is missed.
class PortalRequest {
public:
    explicit PortalRequest(dbus::Connection& bus);

    // Starts the call's a{sv} options with the request's handle_token.
    void start_options(GVariantBuilder* options) const;

    // The results of a successful answer, waiting up to `wait` for it.
    // Throws PortalRefusal when the user refused, and a plain failure for no
    // answer or another ending; `what` names the request in those texts.
    dbus::Variant results(const std::string& what, std::chrono::seconds wait = std::chrono::seconds(60));

private:
    struct State;
    std::string token_;
    std::shared_ptr<State> state_;
};

}  // namespace tenvik::xdg_portal
