#pragma once

#include <memory>
#include <streambuf>

#include <QString>
#include <QWidget>

#include "log/log_signal_handler.h"
#include "log/log_stream.h"

class QCloseEvent;
class QPushButton;
class QTextEdit;

namespace tenvik {

// The log console: takes over standard output and standard error while it is
// open and shows their lines, colour-coded, in a dark read-only view.
class LogWindow : public QWidget {
    Q_OBJECT

public:
    LogWindow();
    ~LogWindow() override;

    LogSignalHandler& signal_handler() const { return *signal_handler_; }
    std::streambuf* original_stdout() const { return original_stdout_; }
    std::streambuf* original_stderr() const { return original_stderr_; }
    LogStream& stdout_stream() const { return *stdout_stream_; }
    LogStream& stderr_stream() const { return *stderr_stream_; }
    int log_count() const { return log_count_; }
    int max_log_lines() const { return max_log_lines_; }
    QTextEdit* log_text() const { return log_text_; }
    QPushButton* clear_btn() const { return clear_btn_; }
    QPushButton* save_btn() const { return save_btn_; }

public slots:
    void append_log(const QString& text, const QString& log_type = QStringLiteral("normal"));
    void clear_log();
    void save_log();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void initUI();
    void give_back_streams();
    void trim_oldest_lines();

    std::unique_ptr<LogSignalHandler> signal_handler_;
    std::streambuf* original_stdout_ = nullptr;
    std::streambuf* original_stderr_ = nullptr;
    std::unique_ptr<LogStream> stdout_stream_;
    std::unique_ptr<LogStream> stderr_stream_;
    int log_count_ = 0;
    int max_log_lines_ = 1000;
    QTextEdit* log_text_ = nullptr;
    QPushButton* clear_btn_ = nullptr;
    QPushButton* save_btn_ = nullptr;
};

// The one console of the process, or nothing before it is made.
extern LogWindow* log_window_instance;

// The console, made on the first call; nothing while no application object exists.
LogWindow* get_log_window();
// Makes (if needed) and shows the console; nothing while no application object exists.
LogWindow* init_log_window();

}  // namespace tenvik
