/*
 * Turns the portal's way of answering a call later into a blocking wait. The constructor
 * subscribes to the answer's signal, start_options() puts the matching token into the call, and
 * results() sleeps until the signal handler has stored the answer. Handler and waiter meet in a
 * State guarded by its mutex.
 */
#include "platform/linux/portal_request.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace tenvik::xdg_portal {

std::string new_token() {
    static std::atomic<int> counter{0};
    return "tenvik" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

std::optional<unsigned> interface_version(dbus::Connection& bus, const char* interface) {
    try {
        return g_variant_get_uint32(bus.property({kService, kObjectPath, interface}, "version").get());
    } catch (const dbus::CallError&) {
        // No such interface, or no portal at all: either way it is not offered.
        return std::nullopt;
    }
}

struct PortalRequest::State {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<unsigned> code;
    dbus::Variant results;
};

PortalRequest::PortalRequest(dbus::Connection& bus) : token_(new_token()), state_(std::make_shared<State>()) {
    // With the unique name ":1.42" and the token "tenvik7_1" the path ends in
    // "/request/1_42/tenvik7_1": the leading colon goes and dots become underscores.
    std::string sender = bus.unique_name().substr(1);
    for (char& c : sender) {
        if (c == '.') c = '_';
    }
    std::string path = std::string(kObjectPath) + "/request/" + sender + "/" + token_;
    // The handler holds the state by shared_ptr and not through `this`, so it can still run after
    // the request object is gone.
    bus.subscribe(kService, "org.freedesktop.portal.Request", "Response", path,
                  [state = state_](const dbus::Variant& parameters) {
                      std::lock_guard lock(state->mutex);
                      state->code = g_variant_get_uint32(parameters.child(0).get());
                      state->results = parameters.child(1);
                      state->answered.notify_all();
                  });
}

void PortalRequest::start_options(GVariantBuilder* options) const {
    g_variant_builder_init(options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token_.c_str()));
}

dbus::Variant PortalRequest::results(const std::string& what, std::chrono::seconds wait) {
    std::unique_lock lock(state_->mutex);
    // The predicate also catches an answer that came before the wait began, when nobody was there
    // to be notified.
    if (!state_->answered.wait_for(lock, wait, [&] { return state_->code.has_value(); })) {
        throw std::runtime_error("桌面在" + std::to_string(wait.count()) + "秒内没有回答" + what);
    }
    // 1: the user cancelled; 2: the request ended some other way.
    if (*state_->code == 1) throw PortalRefusal("用户拒绝了" + what);
    if (*state_->code != 0) throw std::runtime_error("桌面没能完成" + what);
    return state_->results;
}

}  // namespace tenvik::xdg_portal
