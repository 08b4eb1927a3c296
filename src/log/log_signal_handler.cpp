#include "log/log_signal_handler.h"

#include "log/log_window.h"

namespace tenvik {

LogSignalHandler::LogSignalHandler(LogWindow& log_window) : log_window_(log_window) {
    connect(this, &LogSignalHandler::log_signal, &log_window, &LogWindow::append_log);
}

}  // namespace tenvik
