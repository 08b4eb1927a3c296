#include <QApplication>

#include "log/log_window.h"

namespace tenvik {

LogWindow* log_window_instance = nullptr;

namespace {

bool application_exists() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The console outlives its closing but not the application object: widgets
// must go while it still exists, and the streams go back with the window.
void release_log_window() {
    delete log_window_instance;
    log_window_instance = nullptr;
}

}  // namespace

LogWindow* get_log_window() {
    if (log_window_instance) return log_window_instance;
    if (!application_exists()) return nullptr;
    log_window_instance = new LogWindow;
    qAddPostRoutine(release_log_window);
    return log_window_instance;
}

LogWindow* init_log_window() {
    if (!application_exists()) return nullptr;
    LogWindow* window = get_log_window();
    window->show();
    return window;
}

}  // namespace tenvik
