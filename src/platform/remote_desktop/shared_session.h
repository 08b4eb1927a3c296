#pragma once

#include <memory>
#include <mutex>

namespace tenvik::remote_desktop {

// The one session of a kind in the process, which the desktop automation and
// the clipboard share: opened on first use and kept for the run, so that
// every step's screenshot is the newest frame of a stream already running
// (and a consent dialog, where the desktop shows one, comes once a run).
template <typename Session>
class SharedSession {
public:
    std::shared_ptr<Session> get() {
        std::lock_guard lock(mutex_);
        if (!session_) session_ = std::make_shared<Session>();
        return session_;
    }

    // Ends it once nobody uses it any more (the desktop's screen-sharing
    // indicator goes away); the next use opens a new one.
    void end() {
        std::shared_ptr<Session> ending;
        {
            std::lock_guard lock(mutex_);
            ending.swap(session_);
        }
        // `ending` goes here, after the lock: a slow ending blocks nobody.
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Session> session_;
};

}  // namespace tenvik::remote_desktop
