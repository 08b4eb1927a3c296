#include <QApplication>
#include <exception>
#include <optional>
#include <string>

#include "agent/agent_core.h"
#include "common/log_print.h"
#include "common/version.h"
#include "log/log_window.h"
#include "platform/process_info.h"
#include "settings/desktop_session_check.h"
#include "ui/ai_window.h"
#include "ui/capture_exclusion.h"
#include "ui/desktop_windows.h"
#include "ui/own_window_list.h"
#include "ui/settings_file_notice.h"
#include "ui/startup_failure.h"

int main(int argc, char* argv[]) {
    tenvik::declare_dpi_awareness();
    // Both windows draw with the raster engine; Qt's X11 OpenGL set-up would
    // load a software OpenGL stack of some 50 MB for nothing.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    std::optional<std::string> startup_failure;
    try {
        tenvik::init_agent_core();
        startup_failure = tenvik::wayland_refusal();
    } catch (const std::exception& e) {
        startup_failure = e.what();
    }
    if (!startup_failure) tenvik::choose_window_system();
    QApplication application(argc, argv);
    if (startup_failure) {
        tenvik::report_startup_failure(*startup_failure);
        return 1;
    }
    // Before the first window takes the focus from the window the user was in.
    tenvik::follow_the_users_window();
    tenvik::LogWindow* log_console = tenvik::init_log_window();
    tenvik::log_print("Tenvik", tenvik::tenvik_version());
    tenvik::keep_log_console_out_of_capture(static_cast<tenvik::NativeWindowHandle>(log_console->winId()));
    tenvik::announce_window_limits();
    tenvik::AIWindow window;
    tenvik::announce_unusable_settings_file();
    return application.exec();
}
