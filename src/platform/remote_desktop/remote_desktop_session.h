#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/evdev_events.h"
#include "platform/linux/pipewire_video_stream.h"
#include "platform/screen_types.h"

namespace tenvik::remote_desktop {

using evdev::InputEvent;

// One recorded monitor: where it lies on the whole desktop, and its stream
// (named by the desktop's object path or by its PipeWire node).
struct RecordedMonitor {
    Monitor monitor;
    std::string stream_path;
    std::uint32_t node_id = 0;
    std::unique_ptr<pipewire::VideoStream> video;
};

// A remote-desktop session tied to screen-cast streams of every monitor, as
// a Wayland desktop hands them out (Mutter's own interfaces, or a portal):
// what the backends capture and act through. Absolute motion goes to a
// monitor's stream in the pixels of its frames, which are physical pixels.
class RemoteDesktopSession : public evdev::EventSink {
public:
    virtual ~RemoteDesktopSession() = default;

    const std::vector<RecordedMonitor>& monitors() const { return monitors_; }
    // The whole desktop's size: the box round every monitor.
    int width() const { return width_; }
    int height() const { return height_; }

    // Where the newest cursor metadata of the streams puts the pointer: its
    // monitor and the pixel of that monitor's stream. A stream the pointer
    // left may not hear of it, so the newest report counts. nullopt while no
    // stream shows the pointer (hidden, not reported yet, or no metadata).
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

    // Throws when the desktop or PipeWire ended the session or a stream (the
    // user may have pressed "stop sharing"), saying what to do.
    virtual void check_running() const = 0;
    // Absolute motion to a pixel of a monitor's stream (physical pixels).
    virtual void move_pointer(const RecordedMonitor& monitor, ScreenPoint stream_point) = 0;

protected:
    // Why a stream ended, once one has (PipeWire went, or the desktop ended it).
    std::optional<std::string> stream_failure() const;
    // The whole desktop's size, from the monitors' areas.
    void measure_desktop();
    // Waits for every monitor's first frame, so that the first screenshot is
    // whole. Mutter may record a monitor's first picture before its stream
    // is ready and then sends none until the monitor changes: the pointer
    // crossing it makes it draw again. Throws when a stream sends none.
    void wait_for_first_frames();
    // The first events of a new session's virtual devices are lost (Mutter,
    // also behind the portal): one motion to where the pointer already is and
    // a tap of Shift make both devices (where no stream shows the pointer,
    // the motion goes to the primary monitor's centre).
    void prime_input();

    std::vector<RecordedMonitor> monitors_;

private:
    int width_ = 0;
    int height_ = 0;
    Motion priming_motion_;
};

}  // namespace tenvik::remote_desktop
