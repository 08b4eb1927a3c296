/*
 * Stands in for the Windows and macOS window calls, writing each as a line under the platform's
 * own name. The lines collect in a public list, and answers come from public fields the test fills
 * beforehand. Setters change none of those fields, so a value set here is not what a later getter
 * returns. Asking whether the window list is available leaves no line.
 */
#include "support/recording_window_services.h"

#include <stdexcept>

namespace tenvik::testing {

namespace {

// Puts ", " before each part once there is text, so "4660" and "17" become "4660, 17".
std::string joined(std::initializer_list<std::string> parts) {
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

}  // namespace

// A test makes a call fail under the name recorded here, such as "setLevel", not the C++ method's
// name. The line is written before the throw, so the failed attempt is listed too.
void RecordingWindowServices::record(const std::string& name, const std::string& arguments) {
    calls.push_back(name + "(" + arguments + ")");
    if (auto failure = unavailable_calls.find(name); failure != unavailable_calls.end()) {
        throw std::runtime_error(failure->second);
    }
}

long RecordingWindowServices::get_window_long(NativeWindowHandle window, int index) {
    record("GetWindowLongW", joined({std::to_string(window), std::to_string(index)}));
    return window_long;
}

void RecordingWindowServices::set_window_long(NativeWindowHandle window, int index, long value) {
    record("SetWindowLongW", joined({std::to_string(window), std::to_string(index), std::to_string(value)}));
}

void RecordingWindowServices::set_layered_window_attributes(NativeWindowHandle window, unsigned long color_key,
                                                            unsigned char alpha, unsigned long flags) {
    // std::to_string takes the alpha byte as an integer, so 255 is recorded as "255" and not as a
    // character.
    record("SetLayeredWindowAttributes", joined({std::to_string(window), std::to_string(color_key),
                                                 std::to_string(alpha), std::to_string(flags)}));
}

void RecordingWindowServices::set_window_display_affinity(NativeWindowHandle window, unsigned long affinity) {
    record("SetWindowDisplayAffinity", joined({std::to_string(window), std::to_string(affinity)}));
}

std::vector<AppWindow> RecordingWindowServices::app_windows() {
    record("NSApplication.windows", "");
    return windows;
}

void RecordingWindowServices::set_sharing_type_none(NativeWindowHandle window) {
    record("setSharingType", joined({std::to_string(window), "NSWindowSharingNone"}));
}

void RecordingWindowServices::set_window_level(NativeWindowHandle window, long level) {
    record("setLevel", joined({std::to_string(window), std::to_string(level)}));
}

bool RecordingWindowServices::window_list_available() { return list_available; }

std::vector<ScreenWindowEntry> RecordingWindowServices::on_screen_windows() {
    record("CGWindowListCopyWindowInfo", "kCGWindowListOptionOnScreenOnly, kCGNullWindowID");
    return screen_windows;
}

}  // namespace tenvik::testing
