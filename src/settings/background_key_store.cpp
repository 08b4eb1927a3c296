/*
 * Runs key loads and saves one at a time on a single worker thread, started by the first request.
 * Callers append to a queue under the mutex; the worker takes calls from the front and releases
 * the mutex while the store works, so a slow store does not hold up queuing.
 */
#include "settings/background_key_store.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "settings/api_key_store.h"

namespace tenvik {

namespace {

struct KeyStoreCall {
    std::optional<std::string> save_text;  // a save, else a load
    std::function<void(const std::string&)> on_loaded;
};

class KeyStoreThread {
public:
    void queue(KeyStoreCall call) {
        std::lock_guard lock(mutex_);
        // Only the last waiting call can be replaced: save a, save b becomes one save of b, but
        // save a, load, save b stays three calls, so the load keeps its place.
        if (call.save_text && !calls_.empty() && calls_.back().save_text) {
            calls_.back().save_text = std::move(call.save_text);
        } else {
            calls_.push_back(std::move(call));
        }
        if (!thread_started_) {
            // Left running until the process ends: it waits idle between calls.
            std::thread([this] { serve(); }).detach();
            thread_started_ = true;
        }
        // The worker and idle waiters share this condition variable; waking just one could leave
        // the worker asleep.
        changed_.notify_all();
    }

    void wait_until_idle() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return calls_.empty() && !busy_; });
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !calls_.empty(); });
            KeyStoreCall call = std::move(calls_.front());
            calls_.pop_front();
            // Set under the same lock as the pop, or wait_until_idle could see an empty queue
            // while this call has yet to run.
            busy_ = true;
            lock.unlock();
            if (call.save_text) {
                save_api_key(*call.save_text);
            } else {
                std::string key = load_api_key();
                // The mutex is free here, so the callback may queue further calls, but waiting for
                // idle inside it would never end, as busy_ is still set.
                if (call.on_loaded) call.on_loaded(key);
            }
            lock.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<KeyStoreCall> calls_;
    bool busy_ = false;
    bool thread_started_ = false;
};

// Never destroyed: its thread may still wait on it while the process ends.
KeyStoreThread& key_store_thread() {
    static KeyStoreThread* thread = new KeyStoreThread;
    return *thread;
}

}  // namespace

void load_api_key_in_background(std::function<void(const std::string& key)> on_loaded) {
    key_store_thread().queue(KeyStoreCall{std::nullopt, std::move(on_loaded)});
}

void save_api_key_in_background(const std::string& text) { key_store_thread().queue(KeyStoreCall{text, {}}); }

void wait_for_api_key_store() { key_store_thread().wait_until_idle(); }

}  // namespace tenvik
