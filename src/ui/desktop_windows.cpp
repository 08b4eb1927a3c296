/*
 * Picks the Qt platform for the windows from the desktop session and the environment, and logs
 * what they cannot do there. Both functions return at once unless the session is Wayland with an
 * empty unsupported text.
 */
#include "ui/desktop_windows.h"

#include <QByteArray>
#include <QtGlobal>

#include "common/log_print.h"

namespace tenvik {

namespace {

// A Wayland desktop whose screen, pointer and keyboard this program reaches.
bool served_wayland(const DesktopSession& session) { return session.wayland && session.unsupported.empty(); }

// A DISPLAY that is set but empty counts as no Xwayland.
bool has_xwayland() { return !qEnvironmentVariableIsEmpty("DISPLAY"); }

}  // namespace

void choose_window_system(const DesktopSession& session) {
    if (!served_wayland(session) || qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    qputenv("QT_QPA_PLATFORM", QByteArray(has_xwayland() ? "xcb" : "wayland"));
}

void announce_window_limits(const DesktopSession& session) {
    if (!served_wayland(session)) return;
    log_print("这个桌面（" + session.name +
              "）不能让窗口不被截图：控制窗口和后台日志窗口会出现在截屏里；控制窗口仍会躲开目标点");
    if (!has_xwayland()) {
        log_print("这个桌面没有Xwayland（未设置DISPLAY）：Tenvik的窗口以Wayland窗口运行，控制窗口不能保持在最前面，"
                  "也不能自己移开，不会躲开目标点；请注意不要让它挡住要操作的地方");
    }
}

}  // namespace tenvik
