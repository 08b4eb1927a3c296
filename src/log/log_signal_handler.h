#pragma once

#include <QObject>
#include <QString>

namespace tenvik {

class LogWindow;

// Carries finished pieces of output to the console window. Connected with Qt's
// automatic connection: a line printed on the GUI thread is appended at once,
// a line printed elsewhere is queued to the GUI thread in emission order.
class LogSignalHandler : public QObject {
    Q_OBJECT

public:
    explicit LogSignalHandler(LogWindow& log_window);

    LogWindow& log_window() const { return log_window_; }

signals:
    void log_signal(const QString& text, const QString& log_type);

private:
    LogWindow& log_window_;
};

}  // namespace tenvik
