#import <AppKit/AppKit.h>
#import <CoreGraphics/CoreGraphics.h>
#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "platform/unavailable_window_services.h"

namespace tenvik {

namespace {

NSWindow* as_window(NativeWindowHandle window) { return (__bridge NSWindow*)reinterpret_cast<void*>(window); }

std::string to_utf8(NSString* text) { return text ? std::string([text UTF8String]) : std::string(); }

// The user32 calls stay unavailable.
class AppKitWindowServices final : public UnavailableWindowServices {
public:
    std::vector<AppWindow> app_windows() override {
        NSApplication* application = [NSApplication sharedApplication];
        if (!application) throw std::runtime_error("NSApplication is not available");
        std::vector<AppWindow> windows;
        for (NSWindow* window in [application windows]) {
            windows.push_back({reinterpret_cast<NativeWindowHandle>((__bridge void*)window), to_utf8([window title])});
        }
        return windows;
    }
    void set_sharing_type_none(NativeWindowHandle window) override {
        [as_window(window) setSharingType:NSWindowSharingNone];
    }
    void set_window_level(NativeWindowHandle window, long level) override {
        [as_window(window) setLevel:static_cast<NSWindowLevel>(level)];
    }

    bool window_list_available() override {
        return dlsym(RTLD_DEFAULT, "CGWindowListCopyWindowInfo") != nullptr;
    }

    std::vector<ScreenWindowEntry> on_screen_windows() override {
        CFArrayRef list = CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly, kCGNullWindowID);
        if (!list) throw std::runtime_error("CGWindowListCopyWindowInfo returned no list");
        std::vector<ScreenWindowEntry> entries;
        for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
            auto info = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(list, i));
            ScreenWindowEntry entry;
            if (auto name = static_cast<CFStringRef>(CFDictionaryGetValue(info, kCGWindowName))) {
                entry.name = to_utf8((__bridge NSString*)name);
            }
            if (auto number = static_cast<CFNumberRef>(CFDictionaryGetValue(info, kCGWindowNumber))) {
                long long value = 0;
                if (CFNumberGetValue(number, kCFNumberLongLongType, &value)) entry.number = value;
            }
            entries.push_back(std::move(entry));
        }
        CFRelease(list);
        return entries;
    }
};

}  // namespace

std::shared_ptr<WindowServices> make_native_window_services() { return std::make_shared<AppKitWindowServices>(); }

}  // namespace tenvik
