/*
 * Answers the portal's sharing dialog from a background thread, which watches the screen through a
 * Mutter session of its own and clicks once the centre pixel changes. The input window must
 * already cover the centre, since another colour there counts as the dialog. finish() waits for
 * the thread and tells whether the dialog was seen.
 */
#include "support/portal_dialog.h"

#include <chrono>
#include <utility>
#include <vector>

#include "platform/gnome/mutter_session.h"
#include "platform/linux/evdev_keys.h"
#include "support/input_window_picture.h"
#include "support/wait_until.h"

namespace tenvik::testing {

namespace {

// xdp-gnome 43's dialog at 1920 x 1080, scale 1: the switch, then "Share",
// as offsets from the screen's centre.
constexpr ScreenPoint kCentre{960, 540};
// Added to the centre these give (1150, 628) for the switch and (1172, 428) for "Share"; the order
// is the order of the clicks.
constexpr ScreenPoint kClicks[] = {{190, 88}, {212, -112}};

}  // namespace

PortalDialogAnswerer::PortalDialogAnswerer(std::function<std::string()> log)
    : log_(std::move(log)), thread_([this] {
          gnome::MutterSession hand;
          const gnome::RecordedMonitor& screen = hand.monitors().front();
          RgbImage shot{1920, 1080, std::vector<unsigned char>(1920 * 1080 * 3)};
          // The input window fills the screen until the dialog covers its middle.
          bool shown = wait_until(
              [&] {
                  screen.video->copy_newest_frame(shot, 0, 0, std::chrono::seconds(5));
                  return pixel(shot, kCentre.x, kCentre.y) != window_colour(kCentre.x, kCentre.y);
              },
              60);
          // After a minute without a dialog nothing is clicked and shown_ is left untouched.
          if (!shown) return;
          // Taken before the first click, so it holds what was logged up to the dialog and nothing
          // caused by the answer.
          log_at_dialog_ = log_();
          shown_ = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          for (ScreenPoint offset : kClicks) {
              hand.move_pointer(screen, {kCentre.x + offset.x, kCentre.y + offset.y});
              std::this_thread::sleep_for(std::chrono::milliseconds(300));
              hand.send({{gnome::InputEvent::Kind::button, evdev::kLeftButton, true},
                         {gnome::InputEvent::Kind::button, evdev::kLeftButton, false}});
              std::this_thread::sleep_for(std::chrono::milliseconds(500));
          }
      }) {}

PortalDialogAnswerer::~PortalDialogAnswerer() {
    if (thread_.joinable()) thread_.join();
}

bool PortalDialogAnswerer::finish() {
    // The join makes the thread's writes visible here; joinable() lets the destructor follow.
    if (thread_.joinable()) thread_.join();
    return shown_;
}

}  // namespace tenvik::testing
