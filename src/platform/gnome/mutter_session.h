#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_automation.h"
#include "platform/linux/dbus_connection.h"
#include "platform/linux/input_events.h"
#include "platform/linux/pipewire_video_stream.h"

namespace tenvik::gnome {

using evdev::InputEvent;

// One recorded monitor: where it lies on the whole desktop, and its stream.
struct RecordedMonitor {
    Monitor monitor;
    std::string stream_path;
    std::unique_ptr<pipewire::VideoStream> video;
};

// Mutter's own remote-desktop session, tied to a screen-cast session that
// records every monitor, on a private bus connection: what the GNOME backends
// capture, act and paste through. Input goes to Mutter directly, so no
// window needs the focus and no consent dialog appears; GNOME shows its
// screen-sharing indicator while the session lives.
class MutterSession {
public:
    // Starts both sessions and waits for every monitor's first frame, then
    // primes the input (Mutter drops the first events of a new session).
    // Throws with a Chinese text saying what to do.
    MutterSession();
    ~MutterSession();
    MutterSession(const MutterSession&) = delete;
    MutterSession& operator=(const MutterSession&) = delete;

    const std::vector<RecordedMonitor>& monitors() const { return monitors_; }
    // The whole desktop's size: the box round every monitor.
    int width() const { return width_; }
    int height() const { return height_; }

    // Where the newest cursor metadata of the streams puts the pointer: its
    // monitor and the pixel of that monitor's stream. A stream the pointer
    // left may not hear of it, so the newest report counts. nullopt while no
    // stream shows the pointer (hidden, or not reported yet).
    struct ReportedPointer {
        const RecordedMonitor* monitor;
        ScreenPoint on_stream;
    };
    std::optional<ReportedPointer> reported_pointer() const;

    // Where the session's priming motion put the pointer (whole-desktop
    // pixels), and when: the pointer's place until a stream reports it.
    struct Motion {
        ScreenPoint target;
        std::chrono::steady_clock::time_point at;
    };
    const Motion& priming_motion() const { return priming_motion_; }

    // Throws when GNOME or PipeWire ended the session or a stream (the user
    // may have pressed "stop sharing"), saying what to do.
    void check_running() const;

    // Absolute motion to a pixel of a monitor's stream (physical pixels).
    void move_pointer(const RecordedMonitor& monitor, ScreenPoint stream_point);
    // Sends the events in a row, without waiting between them, and returns
    // once Mutter has taken them all: a press and its release arrive
    // together, since an application repeats a key held a moment too long.
    void send(const std::vector<InputEvent>& events);
    // Wheel notches; positive scrolls down, as the kernel counts them.
    void scroll(int notches);

    // Offers the text as the clipboard's content until it is replaced or the
    // session ends; applications ask for it without any window having focus.
    // GNOME keeps a copy of it when the session ends (it reads the text at
    // once for that), so that the clipboard keeps it after the run.
    void set_clipboard_text(const std::string& text);

private:
    void open_sessions();
    void record_monitors();
    void start();
    void prime_input();
    void serve_clipboard(const std::string& mime_type, unsigned serial);
    void notify(const std::vector<dbus::Connection::Call>& calls);

    std::string remote_desktop_path_;
    std::string screen_cast_path_;
    std::vector<RecordedMonitor> monitors_;
    int width_ = 0;
    int height_ = 0;
    Motion priming_motion_;
    std::atomic<bool> closed_{false};

    std::mutex clipboard_mutex_;
    std::condition_variable clipboard_read_;
    std::optional<std::string> clipboard_text_;  // guarded by clipboard_mutex_
    bool clipboard_text_read_ = false;           // guarded by clipboard_mutex_

    // Last, so that it goes first: its signal thread, which runs the handlers
    // above, ends before anything they touch.
    dbus::Connection bus_;
};

}  // namespace tenvik::gnome
