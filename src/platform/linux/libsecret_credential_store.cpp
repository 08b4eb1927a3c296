#include <gio/gio.h>
#include <libsecret/secret.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <string>

#include "common/number_format.h"
#include "platform/credential_store.h"

// The freedesktop Secret Service through libsecret. Every call runs the
// asynchronous API on a main context of its own, so it neither needs nor
// disturbs the caller's event loop, and is cancelled once the wait limit has
// passed: a keyring whose unlock prompt nobody answers cannot hang the caller.

namespace tenvik {

namespace {

// After a cancellation libsecret still reports back; this long at most.
constexpr unsigned kCancelGraceMilliseconds = 2000;

// Only the two attributes, not the schema name, select the entry, so items
// written by secret-tool or other keyring clients are found.
const SecretSchema* credential_schema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "org.tenvik.Credential";
        made.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        made.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

// Filled by the completion callback. Lives on the heap: when libsecret never
// reports back even after the cancellation, it is left to it rather than freed.
struct PendingCall {
    GAsyncResult* result = nullptr;
};

void on_call_finished(GObject*, GAsyncResult* result, gpointer data) {
    static_cast<PendingCall*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean on_deadline(gpointer cancellable) {
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return G_SOURCE_REMOVE;
}

gboolean on_grace_over(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
}

std::string timed_out() { return "系统钥匙环在" + format_seconds(credential_wait_limit_seconds()) + "秒内没有响应（解锁提示无人应答？）"; }

std::string describe(const GError* error) {
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return timed_out();
    return std::string("无法访问系统钥匙环: ") + (error->message ? error->message : "未知错误");
}

using StartCall = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

// One asynchronous step on the current thread-default context, bounded by the
// shared cancellable. nullptr when libsecret did not report back in time.
GAsyncResult* wait_for(GMainContext* context, GCancellable* cancellable, const StartCall& start) {
    auto* pending = new PendingCall;
    start(cancellable, on_call_finished, pending);
    bool grace_over = false;
    GSource* grace = nullptr;
    while (pending->result == nullptr && !grace_over) {
        if (grace == nullptr && g_cancellable_is_cancelled(cancellable)) {
            grace = g_timeout_source_new(kCancelGraceMilliseconds);
            g_source_set_callback(grace, on_grace_over, &grace_over, nullptr);
            g_source_attach(grace, context);
        }
        g_main_context_iteration(context, TRUE);
    }
    if (grace != nullptr) {
        g_source_destroy(grace);
        g_source_unref(grace);
    }
    GAsyncResult* result = pending->result;
    if (result != nullptr) delete pending;
    return result;
}

using FinishCall = std::function<CredentialOutcome(GAsyncResult*)>;

// Fetches the session bus, then runs the libsecret call, both within the wait
// limit. The bus connection is held for the call with exit-on-close turned off
// (a vanishing bus must not end the program) and released afterwards together
// with libsecret's cached service, so a later call sees the current bus.
CredentialOutcome run_bounded(const StartCall& start, const FinishCall& finish) {
    static std::mutex one_call_at_a_time;
    std::lock_guard lock(one_call_at_a_time);

    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    GSource* deadline = g_timeout_source_new(static_cast<guint>(credential_wait_limit_seconds() * 1000));
    g_source_set_callback(deadline, on_deadline, cancellable, nullptr);
    g_source_attach(deadline, context);

    CredentialOutcome outcome;
    GAsyncResult* bus_result = wait_for(context, cancellable, [](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
        g_bus_get(G_BUS_TYPE_SESSION, c, cb, d);
    });
    GDBusConnection* bus = nullptr;
    if (bus_result == nullptr) {
        outcome.error = timed_out();
    } else {
        GError* error = nullptr;
        bus = g_bus_get_finish(bus_result, &error);
        g_object_unref(bus_result);
        if (bus == nullptr) {
            outcome.error = describe(error);
            g_error_free(error);
        }
    }
    if (bus != nullptr) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        GAsyncResult* call_result = wait_for(context, cancellable, start);
        if (call_result == nullptr) {
            outcome.error = timed_out();
        } else {
            outcome = finish(call_result);
            g_object_unref(call_result);
        }
        secret_service_disconnect();
        g_object_unref(bus);
    }

    g_source_destroy(deadline);
    g_source_unref(deadline);
    g_object_unref(cancellable);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return outcome;
}

CredentialOutcome failure_or(GError* error, CredentialOutcome success) {
    if (error == nullptr) return success;
    CredentialOutcome failed;
    failed.error = describe(error);
    g_error_free(error);
    return failed;
}

}  // namespace

CredentialOutcome read_credential(const std::string& service, const std::string& account) {
    return run_bounded(
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
            secret_password_lookup(credential_schema(), c, cb, d, "service", service.c_str(), "username",
                                   account.c_str(), nullptr);
        },
        [](GAsyncResult* result) {
            GError* error = nullptr;
            gchar* secret = secret_password_lookup_finish(result, &error);
            CredentialOutcome found;
            if (secret != nullptr) {
                found.secret = std::string(secret);
                secret_password_free(secret);
            }
            return failure_or(error, found);
        });
}

CredentialOutcome write_credential(const std::string& service, const std::string& account, const std::string& secret) {
    std::string label = service + " " + account;
    // Stored without a schema name, exactly like secret-tool stores, so that an
    // entry it wrote under the same two attributes is replaced, not doubled.
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
    g_hash_table_insert(attributes, const_cast<char*>("username"), const_cast<char*>(account.c_str()));
    SecretValue* value = secret_value_new(secret.c_str(), static_cast<gssize>(secret.size()), "text/plain");
    CredentialOutcome outcome = run_bounded(
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
            secret_service_store(nullptr, nullptr, attributes, SECRET_COLLECTION_DEFAULT, label.c_str(), value, c, cb,
                                 d);
        },
        [](GAsyncResult* result) {
            GError* error = nullptr;
            secret_service_store_finish(nullptr, result, &error);
            return failure_or(error, {});
        });
    secret_value_unref(value);
    g_hash_table_unref(attributes);
    return outcome;
}

CredentialOutcome remove_credential(const std::string& service, const std::string& account) {
    return run_bounded(
        [&](GCancellable* c, GAsyncReadyCallback cb, gpointer d) {
            secret_password_clear(credential_schema(), c, cb, d, "service", service.c_str(), "username",
                                  account.c_str(), nullptr);
        },
        [](GAsyncResult* result) {
            GError* error = nullptr;
            // FALSE without an error means there was nothing to remove.
            secret_password_clear_finish(result, &error);
            return failure_or(error, {});
        });
}

}  // namespace tenvik
