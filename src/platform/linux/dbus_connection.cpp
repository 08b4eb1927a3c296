/*
 * Keeps one D-Bus connection and one thread that runs a GLib main loop for it. Blocking calls go
 * out from the caller's thread, while signal handlers and the replies of call_in_a_row run on the
 * signal thread. Work that must start there is handed over by run_on_signal_thread, which waits
 * until it is done. The destructor stops and joins the thread before it frees the loop and its
 * context.
 */
#include "platform/linux/dbus_connection.h"

#include <gio/gunixfdlist.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>

namespace tenvik::dbus {

namespace {

struct ErrorOwner {
    GError* error = nullptr;
    ~ErrorOwner() {
        if (error) g_error_free(error);
    }
};

// The service's own text, without GDBus's "GDBus.Error:name: " prefix.
CallError call_error(GError* error, const Target& target, const char* method) {
    bool missing = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                   g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    // Changes the message in place; an error raised on this side, such as a timeout, has no such
    // prefix and keeps its text.
    g_dbus_error_strip_remote_error(error);
    return CallError(target.interface + "." + method + ": " + error->message, missing);
}

}  // namespace

Connection::Connection() {
    ErrorOwner failure;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &failure.error);
    if (address) {
        // A connection built from the address is this object's own, whereas g_bus_get_sync would
        // share one per process. The second flag makes GDBus say Hello, which earns the unique
        // name.
        auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        connection_ = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, &failure.error);
        g_free(address);
    }
    if (!connection_) {
        throw std::runtime_error(std::string("无法连接D-Bus会话总线: ") +
                                 (failure.error ? failure.error->message : "没有会话总线地址"));
    }
    // Our process decides when it ends, not the bus.
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    signal_thread_ = std::thread([this] {
        // A handler writing into a pipe whose reader went away gets EPIPE
        // rather than ending the process.
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        // GDBus brings the callback of an asynchronous call to the context that was the calling
        // thread's default, so call_in_a_row depends on this push.
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        g_main_context_pop_thread_default(context_);
    });
}

Connection::~Connection() {
    for (unsigned id : subscriptions_) g_dbus_connection_signal_unsubscribe(connection_, id);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    // Stopped from inside the loop, so that a quit before the loop runs is not lost.
    run_on_signal_thread([this] { g_main_loop_quit(loop_); });
    // A handler may still be running until here; handlers_ is destroyed with the members
    // afterwards, so the pointer GDBus holds stays valid.
    signal_thread_.join();
    g_object_unref(connection_);
    // Sources the unsubscriptions left behind are dropped with the context.
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

// `work` may capture the caller's locals by reference, because the method returns only after it
// has run.
void Connection::run_on_signal_thread(const std::function<void()>& work) {
    // A handler is already on the signal thread; waiting there for the loop to run the job would
    // never end.
    if (std::this_thread::get_id() == signal_thread_.get_id()) {
        work();
        return;
    }
    struct Job {
        const std::function<void()>* work;
        std::promise<void> done;
    } job{&work, {}};
    std::future<void> done = job.done.get_future();
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
            auto* job = static_cast<Job*>(data);
            (*job->work)();
            job->done.set_value();
            return G_SOURCE_REMOVE;
        },
        &job);
    done.wait();
}

Variant Connection::call(const Target& target, const char* method, GVariant* parameters, int timeout_ms) {
    ErrorOwner failure;
    GVariant* reply = g_dbus_connection_call_sync(connection_, target.service.c_str(), target.path.c_str(),
                                                  target.interface.c_str(), method, parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &failure.error);
    if (!reply) throw call_error(failure.error, target, method);
    return Variant(reply);
}

// Needs a caller off the signal thread, because the wait below would stop the loop that brings the
// replies.
void Connection::call_in_a_row(const Target& target, const std::vector<Call>& calls, int timeout_ms) {
    struct Replies {
        std::mutex mutex;
        std::condition_variable arrived;
        std::size_t missing = 0;
        std::optional<CallError> failure;
    };
    // Belongs to one call and is freed by its callback. The shared Replies outlives the waiter if
    // need be: the last callback may still be unlocking the mutex when call_in_a_row returns.
    struct Pending {
        std::shared_ptr<Replies> replies;
        Target target;
        const char* method;
    };
    auto replies = std::make_shared<Replies>();
    // Counted before sending, as each callback takes one off; with no calls it is zero and the
    // wait ends at once.
    replies->missing = calls.size();
    // Sent from the signal thread, whose loop runs the replies' handler.
    run_on_signal_thread([&] {
        for (const Call& call : calls) {
            g_dbus_connection_call(
                connection_, target.service.c_str(), target.path.c_str(), target.interface.c_str(), call.method,
                call.parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    // Declared before the lock, so the mutex is released before the last reference
                    // to Replies can go.
                    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
                    ErrorOwner failure;
                    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure.error);
                    if (reply) g_variant_unref(reply);
                    Replies& replies = *pending->replies;
                    std::lock_guard lock(replies.mutex);
                    // Only the first failure to arrive is kept, but failed calls count as answered
                    // too, so the wait still ends.
                    if (!reply && !replies.failure) replies.failure = call_error(failure.error, pending->target, pending->method);
                    if (--replies.missing == 0) replies.arrived.notify_all();
                },
                new Pending{replies, target, call.method});
        }
    });
    std::unique_lock lock(replies->mutex);
    replies->arrived.wait(lock, [&] { return replies->missing == 0; });
    if (replies->failure) throw *replies->failure;
}

int Connection::call_for_fd(const Target& target, const char* method, GVariant* parameters, int timeout_ms) {
    ErrorOwner failure;
    GUnixFDList* fd_list = nullptr;
    GVariant* reply = g_dbus_connection_call_with_unix_fd_list_sync(
        connection_, target.service.c_str(), target.path.c_str(), target.interface.c_str(), method, parameters,
        nullptr, G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &fd_list, nullptr, &failure.error);
    if (!reply) throw call_error(failure.error, target, method);
    Variant owned(reply);
    std::vector<int> fds;
    if (fd_list) {
        gint count = 0;
        // Stealing makes the descriptors ours to close; g_free releases only the array.
        gint* stolen = g_unix_fd_list_steal_fds(fd_list, &count);
        fds.assign(stolen, stolen + count);
        g_free(stolen);
        g_object_unref(fd_list);
    }
    // A handle is an index into the descriptor list sent beside the reply, not a descriptor
    // itself. With one descriptor, handle 0 picks fds[0], while handle 1 gives -1, closes the
    // descriptor and throws.
    int index = owned.size() > 0 && g_variant_is_of_type(owned.child(0).get(), G_VARIANT_TYPE_HANDLE)
                    ? g_variant_get_handle(owned.child(0).get())
                    : -1;
    int fd = index >= 0 && index < static_cast<int>(fds.size()) ? fds[index] : -1;
    for (int other : fds) {
        if (other != fd) ::close(other);
    }
    if (fd < 0) throw std::runtime_error(target.interface + "." + method + " 没有给出文件描述符");
    return fd;
}

Variant Connection::property(const Target& target, const char* name) {
    // The reply is a tuple holding a variant, "(v)", hence the child and then the unboxing. A
    // CallError from here names Properties.Get, not the interface asked about.
    Target properties{target.service, target.path, "org.freedesktop.DBus.Properties"};
    Variant reply = call(properties, "Get", g_variant_new("(ss)", target.interface.c_str(), name));
    return reply.child(0).unboxed();
}

bool Connection::name_has_owner(const std::string& name) {
    Target bus{"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus"};
    Variant reply = call(bus, "NameHasOwner", g_variant_new("(s)", name.c_str()));
    return g_variant_get_boolean(reply.child(0).get());
}

std::string Connection::unique_name() const { return g_dbus_connection_get_unique_name(connection_); }

void Connection::subscribe(const std::string& sender, const std::string& interface, const std::string& member,
                           const std::string& path, SignalHandler handler) {
    // On the heap, so the address given to GDBus stays the same when handlers_ grows.
    auto owned = std::make_unique<SignalHandler>(std::move(handler));
    SignalHandler* delivered = owned.get();
    // GDBus takes null as matching anything. The pointers borrow the caller's strings, which last
    // until run_on_signal_thread returns.
    auto text = [](const std::string& value) { return value.empty() ? nullptr : value.c_str(); };
    // Subscribed from the signal thread: GDBus delivers to the context that was
    // the thread's default at subscription.
    run_on_signal_thread([&] {
        // The signal's parameters are only borrowed for the callback, so g_variant_ref gives the
        // Variant a reference of its own to drop.
        subscriptions_.push_back(g_dbus_connection_signal_subscribe(
            connection_, text(sender), text(interface), text(member), text(path), nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               gpointer data) { (*static_cast<SignalHandler*>(data))(Variant(g_variant_ref(parameters))); },
            delivered, nullptr));
    });
    handlers_.push_back(std::move(owned));
}

}  // namespace tenvik::dbus
