#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/linux/wayland_connection.h"

struct zwlr_data_control_device_v1;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_source_v1;

namespace tenvik::wlroots {

struct OfferedText;

// The seat's clipboard through wlroots' data control protocol, on a
// connection of its own: a text offered here is handed to every application
// that pastes, whichever window has the focus, until another program sets
// the clipboard. A thread of its own answers the pastes.
class SelectionServer {
public:
    // Throws with a Chinese text when the desktop has no data control.
    SelectionServer();
    ~SelectionServer();
    SelectionServer(const SelectionServer&) = delete;
    SelectionServer& operator=(const SelectionServer&) = delete;

    // Makes the text the clipboard's content; returns once the compositor
    // has done so.
    void offer(const std::string& text);
    // The connection failed (the compositor went): a new server is needed.
    bool broken() const { return broken_; }

private:
    void serve();
    friend void on_cancelled(void* data, ::zwlr_data_control_source_v1* source);

    WaylandConnection connection_;
    wl_seat* seat_ = nullptr;
    zwlr_data_control_manager_v1* manager_ = nullptr;
    zwlr_data_control_device_v1* device_ = nullptr;
    wl_event_queue* own_queue_ = nullptr;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> broken_{false};
    std::mutex mutex_;
    OfferedText* current_ = nullptr;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace tenvik::wlroots
