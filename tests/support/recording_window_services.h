#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/window_services.h"

namespace tenvik::testing {

// Records every window-service call as a line such as
// "SetWindowDisplayAffinity(4660, 17)" and answers from what the test set up.
class RecordingWindowServices : public WindowServices {
public:
    std::vector<std::string> calls;

    long window_long = 0;
    std::vector<AppWindow> windows;
    bool list_available = true;
    std::vector<ScreenWindowEntry> screen_windows;
    // Call name -> the text of the failure it throws instead of being made.
    std::map<std::string, std::string> unavailable_calls;

    long get_window_long(NativeWindowHandle window, int index) override;
    void set_window_long(NativeWindowHandle window, int index, long value) override;
    void set_layered_window_attributes(NativeWindowHandle window, unsigned long color_key, unsigned char alpha,
                                       unsigned long flags) override;
    void set_window_display_affinity(NativeWindowHandle window, unsigned long affinity) override;
    std::vector<AppWindow> app_windows() override;
    void set_sharing_type_none(NativeWindowHandle window) override;
    void set_window_level(NativeWindowHandle window, long level) override;
    bool window_list_available() override;
    std::vector<ScreenWindowEntry> on_screen_windows() override;

private:
    void record(const std::string& name, const std::string& arguments);
};

}  // namespace tenvik::testing
