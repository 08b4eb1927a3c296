#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tenvik::dbus {

// An owned reference to a GVariant.
class Variant {
public:
    Variant() = default;
    // Takes over the caller's reference (a floating one is sunk).
    explicit Variant(GVariant* value) : value_(value ? g_variant_take_ref(value) : nullptr) {}
    ~Variant() {
        if (value_) g_variant_unref(value_);
    }
    Variant(const Variant& other) : value_(other.value_ ? g_variant_ref(other.value_) : nullptr) {}
    Variant(Variant&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    Variant& operator=(Variant other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }

    GVariant* get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }
    // The child at index of a tuple or array.
    Variant child(std::size_t index) const { return Variant(g_variant_get_child_value(value_, index)); }
    std::size_t size() const { return g_variant_n_children(value_); }
    // The value inside a variant ("v").
    Variant unboxed() const { return Variant(g_variant_get_variant(value_)); }
    // A{sv} lookup; an empty Variant when absent.
    Variant lookup(const char* key) const { return Variant(g_variant_lookup_value(value_, key, nullptr)); }
    std::string string() const { return g_variant_get_string(value_, nullptr); }

private:
    GVariant* value_ = nullptr;
};

// A failed call: the service's own error text, or why it could not be reached.
class CallError : public std::runtime_error {
public:
    CallError(const std::string& text, bool service_missing) : std::runtime_error(text), service_missing_(service_missing) {}
    // True when nobody on the bus owns the name called.
    bool service_missing() const { return service_missing_; }

private:
    bool service_missing_;
};

// Where a call goes.
struct Target {
    std::string service;
    std::string path;
    std::string interface;
};

// A private connection to the user's session bus. Services that watch their
// callers (Mutter's sessions, the portals) end what this connection held when
// it closes, also when the process dies. Signals are delivered on a thread of
// the connection's own; a handler must not block for long.
class Connection {
public:
    // Throws with a clear text when there is no session bus to reach.
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Calls and waits for the reply; the parameters (a tuple, possibly
    // floating) are consumed. Throws CallError.
    Variant call(const Target& target, const char* method, GVariant* parameters, int timeout_ms = 5000);
    // Sends the calls one right after the other without waiting in between,
    // so that the service takes them together (a key's press and release),
    // then waits for every reply. Throws the first CallError.
    struct Call {
        const char* method;
        GVariant* parameters;  // consumed
    };
    void call_in_a_row(const Target& target, const std::vector<Call>& calls, int timeout_ms = 5000);
    // The same, for a reply whose first value is a file descriptor (a
    // handle): it is returned open and belongs to the caller. Throws
    // CallError, or a plain failure when the reply names no descriptor.
    int call_for_fd(const Target& target, const char* method, GVariant* parameters, int timeout_ms = 5000);
    Variant property(const Target& target, const char* name);
    bool name_has_owner(const std::string& name);
    // This connection's unique name on the bus (":1.42").
    std::string unique_name() const;

    using SignalHandler = std::function<void(const Variant& parameters)>;
    // Runs the handler on the signal thread for every matching signal from
    // the connection's start to its end. Empty strings match anything.
    void subscribe(const std::string& sender, const std::string& interface, const std::string& member,
                   const std::string& path, SignalHandler handler);

private:
    void run_on_signal_thread(const std::function<void()>& work);

    GDBusConnection* connection_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread signal_thread_;
    std::vector<unsigned> subscriptions_;
    std::vector<std::unique_ptr<SignalHandler>> handlers_;
};

}  // namespace tenvik::dbus
