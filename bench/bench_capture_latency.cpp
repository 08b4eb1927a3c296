// Capture latency at 1920x1080 on X11 (an Xvfb of its own; MIT-SHM) beside
// GNOME Wayland (a headless Mutter of its own with PipeWire, the screen cast
// kept open as a run keeps it, showing a Wayland window) and a wlroots
// desktop (a headless sway of its own, the connection kept as a run keeps
// it), through the product's own backends. Prints the median (min-max) in
// milliseconds of:
//   screenshot        the call every step makes: on X11 a copy of the root
//                     window, on GNOME the newest frame the stream sent, on
//                     sway one screencopy of the output;
//   change -> in hand how long until a change on the screen reaches the
//                     program: on X11 and sway the screenshot is taken when
//                     asked, so it is a pointer move and the screenshot; on
//                     GNOME a pointer move until the stream's next frame (its
//                     cursor metadata) arrives, which is the stream's frame
//                     clock;
//   first screenshot  GNOME: the first of a run (remote-desktop and
//                     screen-cast sessions, one stream, the first frame);
//                     sway: the connection, the outputs, the virtual devices
//                     and the first copy; then the run's end.
//
// Usage: bench_capture_latency [rounds]   (default 20)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gnome/gnome_desktop_automation.h"
#include "platform/gnome/shared_mutter_session.h"
#include "platform/wlroots/wlroots_desktop_automation.h"
#include "platform/x11/x11_desktop_automation.h"
#include "support/gnome_session.h"
#include "support/input_probe.h"
#include "support/sway_session.h"
#include "support/virtual_display.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <typename Work>
std::vector<double> timed(int rounds, Work work) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        Clock::time_point start = Clock::now();
        work(round);
        times.push_back(milliseconds_since(start));
    }
    return times;
}

void print(const char* desktop, const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::size_t middle = times.size() / 2;
    double median = times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    std::printf("%-14s %-18s median %7.1f ms  (%.1f-%.1f, n=%zu)\n", desktop, what, median, times.front(),
                times.back(), times.size());
    std::fflush(stdout);
}

void x11_latency(int rounds) {
    tenvik::testing::VirtualDisplay display(1920, 1080);
    tenvik::x11::X11DesktopAutomation facility;
    facility.screenshot();
    print("X11", "screenshot", timed(rounds, [&](int) { facility.screenshot(); }));
    print("X11", "change -> in hand", timed(rounds, [&](int round) {
              facility.move_to(100 + round % 2 * 800, 500, 0);
              facility.screenshot();
          }));
}

void gnome_latency(int rounds) {
    tenvik::testing::GnomeSession desktop(1920, 1080, 1);
    tenvik::testing::InputProbe window(desktop.input_window());
    tenvik::gnome::GnomeDesktopAutomation facility;
    print("GNOME Wayland", "first screenshot", timed(std::max(3, rounds / 4), [&](int) {
              facility.screenshot();
              facility.end_of_run();
          }));
    facility.screenshot();
    print("GNOME Wayland", "screenshot", timed(rounds, [&](int) { facility.screenshot(); }));
    std::shared_ptr<tenvik::gnome::MutterSession> session = tenvik::gnome::shared_mutter_session();
    const tenvik::gnome::RecordedMonitor& monitor = session->monitors().front();
    print("GNOME Wayland", "change -> in hand", timed(rounds, [&](int round) {
              tenvik::ScreenPoint target{100 + round % 2 * 800, 500};
              session->move_pointer(monitor, target);
              monitor.video->wait_for_cursor(
                  [&](const tenvik::pipewire::StreamCursor& cursor) { return cursor.position == target; },
                  std::chrono::seconds(2));
          }));
    facility.end_of_run();
}

void wlroots_latency(int rounds) {
    tenvik::testing::SwaySession desktop(1920, 1080, 1);
    tenvik::testing::InputProbe window(desktop.input_window());
    tenvik::wlroots::WlrootsDesktopAutomation facility;
    print("sway", "first screenshot", timed(std::max(3, rounds / 4), [&](int) {
              facility.screenshot();
              facility.end_of_run();
          }));
    facility.screenshot();
    print("sway", "screenshot", timed(rounds, [&](int) { facility.screenshot(); }));
    print("sway", "change -> in hand", timed(rounds, [&](int round) {
              facility.move_to(100 + round % 2 * 800, 500, 0);
              facility.screenshot();
          }));
    facility.end_of_run();
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::printf("capture latency, 1920x1080, %d rounds\n", rounds);
    x11_latency(rounds);
    gnome_latency(rounds);
    wlroots_latency(rounds);
    return 0;
}
