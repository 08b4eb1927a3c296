#pragma once

#include <memory>
#include <vector>

#include "platform/linux/evdev_events.h"
#include "platform/linux/wayland_connection.h"
#include "platform/screen_types.h"
#include "platform/wlroots/output_capture.h"
#include "platform/wlroots/output_layout.h"
#include "platform/wlroots/virtual_keyboard.h"

struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

namespace tenvik::wlroots {

struct OutputReport;

// The run's connection to a wlroots compositor: its outputs on the
// whole-desktop grid, their pictures, and a pointer and a keyboard of the
// program's own. Failures throw with a Chinese text that says what to do.
class WlrootsSession : public evdev::EventSink {
public:
    WlrootsSession();
    ~WlrootsSession();
    WlrootsSession(const WlrootsSession&) = delete;
    WlrootsSession& operator=(const WlrootsSession&) = delete;

    const OutputLayout& layout() const { return *layout_; }

    // One picture of every output, each at its place on the grid.
    RgbImage screenshot();
    // Absolute motion to a pixel of an output (whole-desktop grid).
    void move_pointer(std::size_t output, ScreenPoint pixel);
    void send(const std::vector<evdev::InputEvent>& events) override;
    void scroll(int notches) override;

private:
    void read_outputs();

    WaylandConnection connection_;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::uint32_t seat_capabilities_ = 0;
    std::vector<wl_output*> outputs_;
    std::vector<std::unique_ptr<OutputReport>> reports_;
    std::unique_ptr<OutputLayout> layout_;
    std::unique_ptr<OutputCapture> capture_;
    zwlr_virtual_pointer_manager_v1* pointer_manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboard_manager_ = nullptr;
    std::unique_ptr<VirtualKeyboard> keyboard_;
};

}  // namespace tenvik::wlroots
