/*
 * Hands the program's visible top-level Qt windows to the platform's own-window service and
 * switches whether they accept keyboard focus. Both jobs scan the windows afresh, so a window
 * shown later is covered only by another call.
 */
#include "ui/own_window_list.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <exception>
#include <vector>

#include "common/log_print.h"
#include "platform/own_windows.h"

namespace tenvik {

namespace {

std::vector<QWidget*> shown_windows() {
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // windowHandle is null until the native window exists, and let_own_windows_take_focus
        // dereferences it.
        if (widget->isWindow() && widget->isVisible() && widget->windowHandle()) windows.push_back(widget);
    }
    return windows;
}

}  // namespace

void follow_the_users_window() {
    try {
        own_windows().follow_active_window();
    } catch (const std::exception& e) {
        log_print("无法跟踪当前活动的窗口:", e.what());
    }
}

void register_own_windows() {
    std::vector<NativeWindowHandle> handles;
    for (QWidget* window : shown_windows()) handles.push_back(static_cast<NativeWindowHandle>(window->winId()));
    own_windows().set_windows(handles);
}

void let_own_windows_take_focus(bool take) {
    for (QWidget* window : shown_windows()) {
        Qt::WindowFlags flags = window->windowFlags();
        // The flag means refusal, hence the negation: take == false sets it.
        flags.setFlag(Qt::WindowDoesNotAcceptFocus, !take);
        // A window already in the wanted state is left alone.
        if (flags == window->windowFlags()) continue;
        // Changed on the native window as it is: setWindowFlags would hide
        // and create it anew, losing its place and its capture exclusion.
        window->overrideWindowFlags(flags);
        window->windowHandle()->setFlags(flags);
    }
}

}  // namespace tenvik
