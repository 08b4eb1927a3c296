/*
 * Sets up one Wayland connection for a run, then serves screenshots and input over it. The
 * constructor reads the outputs into layout_ first, because the capture list takes its transforms
 * from there, and makes the virtual pointer and keyboard last. One output index runs through
 * outputs_, reports_, the layout and the capture callback, so these must keep the same order. The
 * input methods queue their requests and end with a roundtrip, so they return once the compositor
 * has handled them.
 */
#include "platform/wlroots/wlroots_session.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "platform/wlroots/image_copy_capture.h"
#include "platform/wlroots/screencopy_capture.h"
#include "ext-image-copy-capture-v1-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace tenvik::wlroots {

// What the compositor tells of one output (read once: a run keeps the layout
// it started with).
struct OutputReport {
    OutputGeometry geometry;
    int scale = 1;
    bool has_logical = false;
};

namespace {

// Absolute motion takes whole numbers over an extent: places are sent in
// thousandths of a logical pixel, so that a physical pixel of a scaled output
// (a third of a logical one at 1.5) is reached exactly.
constexpr double kMotionSteps = 1000;
// A wheel notch as libinput reports it: 15 degrees.
constexpr double kNotchAmount = 15;
// Applications take up a seat's new pointer or keyboard when the seat tells
// them of it; what comes before they have is lost.
constexpr auto kNewDeviceSettle = std::chrono::milliseconds(200);

// Wayland event times have no fixed starting point; only their differences count. The cast keeps
// the low 32 bits, so the value wraps to 0 after about 49.7 days.
std::uint32_t now_ms() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void on_geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t, std::int32_t,
                 const char*, const char*, std::int32_t transform) {
    auto& report = *static_cast<OutputReport*>(data);
    report.geometry.transform = static_cast<unsigned>(transform);
    // wlroots gives the layout place here too; xdg-output's wins when it comes.
    if (!report.has_logical) report.geometry.logical_x = x, report.geometry.logical_y = y;
}
// An output may list several modes; only the one flagged current counts. The comma puts both
// assignments under the one if.
void on_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
    auto& report = *static_cast<OutputReport*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) report.geometry.mode_width = width, report.geometry.mode_height = height;
}
// libwayland aborts on an event whose listener slot is null, so events of no interest still get an
// empty function.
void on_output_done(void*, wl_output*) {}
void on_scale(void* data, wl_output*, std::int32_t scale) { static_cast<OutputReport*>(data)->scale = scale; }
void on_output_name(void* data, wl_output*, const char* name) { static_cast<OutputReport*>(data)->geometry.name = name; }
void on_output_description(void*, wl_output*, const char*) {}
constexpr wl_output_listener kOutputListener{on_geometry, on_mode, on_output_done, on_scale, on_output_name,
                                             on_output_description};

void on_logical_position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto& report = *static_cast<OutputReport*>(data);
    report.geometry.logical_x = x, report.geometry.logical_y = y;
    report.has_logical = true;
}
void on_logical_size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto& report = *static_cast<OutputReport*>(data);
    report.geometry.logical_width = width, report.geometry.logical_height = height;
}
void on_xdg_done(void*, zxdg_output_v1*) {}
// wl_output's name wins whichever comes first: this fills only an empty name, while on_output_name
// overwrites.
void on_xdg_name(void* data, zxdg_output_v1*, const char* name) {
    auto& report = *static_cast<OutputReport*>(data);
    if (report.geometry.name.empty()) report.geometry.name = name;
}
void on_xdg_description(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener kXdgOutputListener{on_logical_position, on_logical_size, on_xdg_done, on_xdg_name,
                                                     on_xdg_description};

// Each event carries the seat's whole set of capabilities, so it replaces the former value instead
// of adding to it.
void on_capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    *static_cast<std::uint32_t*>(data) = capabilities;
}
void on_seat_name(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener{on_capabilities, on_seat_name};

}  // namespace

WlrootsSession::WlrootsSession() {
    shm_ = static_cast<wl_shm*>(connection_.bind(wl_shm_interface, 1, "共享内存"));
    seat_ = static_cast<wl_seat*>(connection_.bind(wl_seat_interface, 1, "输入座位"));
    pointer_manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
        connection_.bind(zwlr_virtual_pointer_manager_v1_interface, 1, "虚拟鼠标"));
    keyboard_manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
        connection_.bind(zwp_virtual_keyboard_manager_v1_interface, 1, "虚拟键盘"));
    read_outputs();
    std::vector<CapturedOutput> captured;
    // Index i must mean the same output in both lists; read_outputs() hands the geometries over in
    // the order of outputs_.
    for (std::size_t i = 0; i < outputs_.size(); ++i) captured.push_back({outputs_[i], layout_->outputs()[i].transform});
    // ext-image-copy-capture only where wlr-screencopy is missing: the
    // latter is what every wlroots compositor has offered for years.
    if (!connection_.offers(zwlr_screencopy_manager_v1_interface) &&
        connection_.offers(ext_image_copy_capture_manager_v1_interface)) {
        capture_ = std::make_unique<ImageCopyCapture>(connection_, shm_, std::move(captured));
    } else {
        // Also the branch taken when neither protocol is offered.
        capture_ = std::make_unique<ScreencopyCapture>(connection_, shm_, std::move(captured));
    }
    wl_seat_add_listener(seat_, &kSeatListener, &seat_capabilities_);
    connection_.roundtrip();
    std::uint32_t before = seat_capabilities_;
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointer_manager_, seat_);
    keyboard_ = std::make_unique<VirtualKeyboard>(keyboard_manager_, seat_);
    connection_.roundtrip();
    // A seat without a keyboard or pointer of its own (a headless desktop)
    // gains them with ours.
    std::uint32_t both = WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD;
    if ((before & both) != both) std::this_thread::sleep_for(kNewDeviceSettle);
}

// What was made from the managers and outputs goes before them: capture_ was given the wl_output
// pointers, so it is reset before the loop destroys those. connection_ is declared first among the
// members and is therefore destroyed last, after the flush below.
WlrootsSession::~WlrootsSession() {
    keyboard_.reset();
    if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
    capture_.reset();
    if (pointer_manager_) zwlr_virtual_pointer_manager_v1_destroy(pointer_manager_);
    if (keyboard_manager_) zwp_virtual_keyboard_manager_v1_destroy(keyboard_manager_);
    for (wl_output* output : outputs_) wl_output_destroy(output);
    if (seat_) wl_seat_destroy(seat_);
    if (shm_) wl_shm_destroy(shm_);
    // Whatever was sent last reaches the compositor before the connection goes.
    wl_display_flush(connection_.display());
}

void WlrootsSession::read_outputs() {
    // Version 4 is the first in which wl_output sends its name.
    for (void* output : connection_.bind_each(wl_output_interface, 4)) outputs_.push_back(static_cast<wl_output*>(output));
    for (wl_output* output : outputs_) {
        // The listener keeps the raw pointer, so each report has an allocation of its own and
        // stays put when the vector grows.
        reports_.push_back(std::make_unique<OutputReport>());
        wl_output_add_listener(output, &kOutputListener, reports_.back().get());
    }
    zxdg_output_manager_v1* xdg = nullptr;
    std::vector<zxdg_output_v1*> xdg_outputs;
    if (connection_.offers(zxdg_output_manager_v1_interface)) {
        xdg = static_cast<zxdg_output_manager_v1*>(connection_.bind(zxdg_output_manager_v1_interface, 3, "显示器布局"));
        for (std::size_t i = 0; i < outputs_.size(); ++i) {
            xdg_outputs.push_back(zxdg_output_manager_v1_get_xdg_output(xdg, outputs_[i]));
            zxdg_output_v1_add_listener(xdg_outputs.back(), &kXdgOutputListener, reports_[i].get());
        }
    }
    // The listeners run inside these calls, and the loop over reports_ below relies on what they
    // have stored.
    connection_.roundtrip();
    connection_.roundtrip();
    for (zxdg_output_v1* output : xdg_outputs) zxdg_output_v1_destroy(output);
    if (xdg) zxdg_output_manager_v1_destroy(xdg);
    std::vector<OutputGeometry> geometries;
    for (const std::unique_ptr<OutputReport>& report : reports_) {
        OutputGeometry geometry = report->geometry;
        if (!report->has_logical && report->scale > 0) {
            // Without xdg-output: the mode divided by the whole-number scale.
            bool turned = geometry.transform % 2 == 1;
            // Odd wl_output transforms are quarter turns, flipped or not, which swap the sides. A
            // 1920x1080 mode with transform 1 and scale 2 becomes 540x960 logical.
            geometry.logical_width = (turned ? geometry.mode_height : geometry.mode_width) / report->scale;
            geometry.logical_height = (turned ? geometry.mode_width : geometry.mode_height) / report->scale;
        }
        geometries.push_back(geometry);
    }
    layout_ = std::make_unique<OutputLayout>(geometries);
}

RgbImage WlrootsSession::screenshot() {
    const OutputLayout& layout = *layout_;
    // The pixels start at zero, so any part of the grid that no output covers stays black. The
    // size is widened before multiplying to keep it out of int: a 3840x1080 grid takes 12441600
    // bytes.
    RgbImage image{layout.width(), layout.height(),
                   std::vector<unsigned char>(static_cast<std::size_t>(layout.width()) * layout.height() * 3)};
    capture_->capture([&](std::size_t output, const OutputPicture& picture) {
        place_output_picture(picture, image, layout.monitors()[output].area);
    });
    return image;
}

void WlrootsSession::move_pointer(std::size_t output, ScreenPoint pixel) {
    LayoutPoint point = layout_->logical_point(output, pixel);
    // Rounding matters: two thirds of a logical pixel must become 667, where plain truncation
    // would give 666. Negative places are raised to 0 first, since converting a negative number to
    // an unsigned one would yield a huge coordinate.
    auto steps = [](double logical) { return static_cast<std::uint32_t>(std::lround(std::max(0.0, logical) * kMotionSteps)); };
    // Position and extent go in the same steps, because the compositor uses their ratio: 960000 of
    // 1920000 is the middle.
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, now_ms(), steps(point.x), steps(point.y),
                                            steps(layout_->logical_width()), steps(layout_->logical_height()));
    zwlr_virtual_pointer_v1_frame(pointer_);
    connection_.roundtrip();
}

// Events go out in the order given, with one roundtrip for the whole batch. Each button change
// gets its own frame, so a press and its release are not merged into one; keys need no frame, and
// VirtualKeyboard::key adds their modifiers.
void WlrootsSession::send(const std::vector<evdev::InputEvent>& events) {
    for (const evdev::InputEvent& event : events) {
        if (event.kind == evdev::InputEvent::Kind::button) {
            zwlr_virtual_pointer_v1_button(pointer_, now_ms(), event.code,
                                           event.pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer_);
        } else {
            keyboard_->key(now_ms(), event.code, event.pressed);
        }
    }
    connection_.roundtrip();
}

void WlrootsSession::scroll(int notches) {
    // One notch a frame, as a wheel sends them: applications count frames.
    int step = notches > 0 ? 1 : -1;
    // i walks from 0 towards notches in the direction of its sign: -3 runs for 0, -1 and -2,
    // sending three frames of -15 with a discrete step of -1. For 0 the step is -1 too, but the
    // loop does not run.
    for (int i = 0; i != notches; i += step) {
        zwlr_virtual_pointer_v1_axis_source(pointer_, WL_POINTER_AXIS_SOURCE_WHEEL);
        zwlr_virtual_pointer_v1_axis_discrete(pointer_, now_ms(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                              wl_fixed_from_double(kNotchAmount * step), step);
        zwlr_virtual_pointer_v1_frame(pointer_);
    }
    connection_.roundtrip();
}

}  // namespace tenvik::wlroots
