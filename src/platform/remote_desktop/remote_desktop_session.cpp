/*
 * Works out from the recorded monitors' streams where the pointer is, how large the desktop is and
 * why a stream ended, and gets a new session to deliver frames and take input. The methods here
 * all read monitors_, so it has to be filled first. Waiting for frames and priming both act
 * through move_pointer, which a backend supplies.
 */
#include "platform/remote_desktop/remote_desktop_session.h"

#include <algorithm>
#include <thread>

#include "platform/linux/evdev_keys.h"

namespace tenvik::remote_desktop {

namespace {

constexpr auto kFirstFrameWait = std::chrono::seconds(10);
constexpr auto kFirstFrameBeforeNudge = std::chrono::milliseconds(1500);
constexpr int kFirstFrameNudges = 3;
// After priming, Mutter needs a moment before the next events count.
constexpr auto kPrimeSettle = std::chrono::milliseconds(200);

}  // namespace

std::optional<RemoteDesktopSession::ReportedPointer> RemoteDesktopSession::reported_pointer() const {
    std::optional<ReportedPointer> newest;
    std::uint64_t arrival = 0;
    for (const RecordedMonitor& monitor : monitors_) {
        std::optional<pipewire::StreamCursor> cursor = monitor.video->cursor();
        // The comparison is strict, so on equal arrivals the earlier monitor stays, and an arrival
        // of 0 counts as no report.
        if (cursor && cursor->on_stream && cursor->arrival > arrival) {
            arrival = cursor->arrival;
            newest = ReportedPointer{&monitor, cursor->position};
        }
    }
    return newest;
}

std::optional<std::string> RemoteDesktopSession::stream_failure() const {
    for (const RecordedMonitor& monitor : monitors_) {
        if (std::optional<std::string> failure = monitor.video->failure()) return failure;
    }
    return std::nullopt;
}

void RemoteDesktopSession::measure_desktop() {
    width_ = height_ = 0;
    for (const RecordedMonitor& recorded : monitors_) {
        const ScreenRect& area = recorded.monitor.area;
        // The far edges count, not the sum of widths: areas 1920 wide at left 0 and 2560 wide at
        // left 1920 give 4480.
        width_ = std::max(width_, area.left + area.width);
        height_ = std::max(height_, area.top + area.height);
    }
}

void RemoteDesktopSession::wait_for_first_frames() {
    for (RecordedMonitor& monitor : monitors_) {
        ScreenPoint centre{monitor.monitor.area.width / 2, monitor.monitor.area.height / 2};
        // A new session may drop the first motions.
        for (int nudge = 0; nudge < kFirstFrameNudges && !monitor.video->wait_for_frame(kFirstFrameBeforeNudge);
             ++nudge) {
            // The x alternates so that successive motions differ: for a 1920 wide monitor 960,
            // 961, 960.
            move_pointer(monitor, {centre.x + nudge % 2, centre.y});
        }
        monitor.video->wait_for_first_frame(kFirstFrameWait);
    }
}

void RemoteDesktopSession::prime_input() {
    // Needs at least one monitor; the first one serves when no stream shows the pointer and none
    // is primary.
    const RecordedMonitor* monitor = &monitors_.front();
    ScreenPoint on_stream;
    if (std::optional<ReportedPointer> pointer = reported_pointer()) {
        monitor = pointer->monitor;
        on_stream = pointer->on_stream;
    } else {
        for (const RecordedMonitor& candidate : monitors_) {
            if (candidate.monitor.primary) monitor = &candidate;
        }
        on_stream = {monitor->monitor.area.width / 2, monitor->monitor.area.height / 2};
    }
    move_pointer(*monitor, on_stream);
    // Stream pixels start at the monitor's own corner, so its origin is added to get whole-desktop
    // pixels.
    priming_motion_ = {{monitor->monitor.area.left + on_stream.x, monitor->monitor.area.top + on_stream.y},
                       std::chrono::steady_clock::now()};
    send({{InputEvent::Kind::key, evdev::kLeftShift, true}, {InputEvent::Kind::key, evdev::kLeftShift, false}});
    std::this_thread::sleep_for(kPrimeSettle);
}

}  // namespace tenvik::remote_desktop
