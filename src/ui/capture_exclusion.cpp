/*
 * Asks the operating system to leave the program's windows out of screenshots, with the calls
 * chosen by os_name(). Windows works on the native handle, while macOS looks the window up by its
 * title. Standard exceptions thrown while the settings are applied are caught and logged here, so
 * a refused setting does not end the program.
 */
#include "ui/capture_exclusion.h"

#include <exception>
#include <stdexcept>

#include "common/log_print.h"
#include "platform/os_name.h"

namespace tenvik {

namespace {

constexpr int GWL_EXSTYLE = -20;
constexpr long WS_EX_LAYERED = 0x80000;
constexpr unsigned long WDA_EXCLUDEFROMCAPTURE = 0x11;
// The window's opacity 0.9 as a byte: 229.5 with the fraction dropped.
constexpr unsigned char LAYERED_WINDOW_ALPHA = 229;
constexpr unsigned long LWA_ALPHA = 2;
constexpr long MACOS_WINDOW_LEVEL = 1000;

void exclude_on_windows(WindowServices& services, NativeWindowHandle window) {
    try {
        // The present style is read first and the layered bit added to it, since writing that bit
        // alone would clear the others. The opacity call comes after, because Windows accepts it
        // only for a layered window.
        long style = services.get_window_long(window, GWL_EXSTYLE);
        services.set_window_long(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
        services.set_layered_window_attributes(window, 0, LAYERED_WINDOW_ALPHA, LWA_ALPHA);
        services.set_window_display_affinity(window, WDA_EXCLUDEFROMCAPTURE);
        log_print("窗口已设置为不可被截图");
    } catch (const std::exception& e) {
        log_print("设置窗口不可被截图时出错:", e.what());
    }
}

// Changes only the first window whose title matches exactly; with no match it returns without a
// log line.
void hide_app_window_from_sharing(WindowServices& services, const std::string& title) {
    for (const AppWindow& app_window : services.app_windows()) {
        if (app_window.title != title) continue;
        services.set_sharing_type_none(app_window.handle);
        log_print("macOS系统：窗口已设置为不可被截图");
        services.set_window_level(app_window.handle, MACOS_WINDOW_LEVEL);
        log_print("macOS系统：窗口级别已设置为最高");
        return;
    }
}

// Only looks up and logs the window's number; no setting is changed. A matching entry without a
// number throws, which exclude_on_macos catches.
void report_screen_window_number(WindowServices& services, const std::string& title) {
    if (!services.window_list_available()) {
        log_print("macOS系统：Quartz模块未安装，跳过额外防截图设置");
        return;
    }
    for (const ScreenWindowEntry& entry : services.on_screen_windows()) {
        if (entry.name != title) continue;
        if (!entry.number) throw std::runtime_error("窗口列表条目缺少 kCGWindowNumber");
        long long window_id = *entry.number;
        log_print("macOS系统：找到窗口ID:", window_id);
        return;
    }
}

void exclude_on_macos(WindowServices& services, const std::string& title) {
    log_print("macOS系统：窗口透明度设置已应用");
    try {
        hide_app_window_from_sharing(services, title);
        // Comes second, so that a failure in this lookup leaves the sharing type and level already
        // set.
        report_screen_window_number(services, title);
    } catch (const std::exception& e) {
        log_print("macOS系统：设置窗口不可被截图时出错:", e.what());
        log_print("注意：窗口防截图需要可用的 macOS 原生窗口接口（AppKit 与 Quartz）");
    }
}

}  // namespace

void keep_log_console_out_of_capture(NativeWindowHandle window) {
    if (os_name() != "Windows") return;
    try {
        window_services().set_window_display_affinity(window, WDA_EXCLUDEFROMCAPTURE);
    } catch (const std::exception& e) {
        log_print("设置后台日志窗口不可被截图时出错:", e.what());
    }
}

void exclude_window_from_capture(NativeWindowHandle window, const std::string& title) {
    const std::string& current_os = os_name();
    if (current_os == "Windows") {
        exclude_on_windows(window_services(), window);
    } else if (current_os == "Darwin") {
        exclude_on_macos(window_services(), title);
    } else {
        log_print(current_os + "系统：使用默认窗口设置");
    }
}

}  // namespace tenvik
