#include "log/log_window.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "common/file_write.h"
#include "log/standard_stream_switch.h"

namespace tenvik {
namespace {

const char* const LOG_FILE_NAME = "tenvik_log.txt";

QString log_colour(const QString& log_type) {
    if (log_type == QLatin1String("error")) return QStringLiteral("#ff5252");
    if (log_type == QLatin1String("warning")) return QStringLiteral("#ff9800");
    if (log_type == QLatin1String("info")) return QStringLiteral("#2196f3");
    return QStringLiteral("#eeffff");
}

QString button_style(const QString& background, const QString& hover_background) {
    return QStringLiteral(
               "QPushButton { background-color: %1; color: white; border: none; padding: 8px 16px; "
               "border-radius: 4px; font-weight: bold; } "
               "QPushButton:hover { background-color: %2; }")
        .arg(background, hover_background);
}

// An HTML fragment treats a line feed as a blank, so a coloured line would run
// into the next one; every line feed becomes a paragraph break of its own.
void insert_coloured(QTextCursor& cursor, const QString& text, const QString& colour) {
    const QStringList pieces = text.split(QLatin1Char('\n'));
    for (int index = 0; index < pieces.size(); ++index) {
        if (index > 0) cursor.insertText(QStringLiteral("\n"), QTextCharFormat());
        if (!pieces[index].isEmpty())
            cursor.insertHtml(QStringLiteral("<span style=\"color:%1\">%2</span>").arg(colour, pieces[index]));
    }
}

}  // namespace

LogWindow::LogWindow() : QWidget(nullptr) {
    signal_handler_ = std::make_unique<LogSignalHandler>(*this);

    StandardStreamSwitch& stdout_switch = StandardStreamSwitch::for_stdout();
    StandardStreamSwitch& stderr_switch = StandardStreamSwitch::for_stderr();
    original_stdout_ = stdout_switch.original();
    original_stderr_ = stderr_switch.original();

    stdout_stream_ = std::make_unique<LogStream>(*signal_handler_);
    stderr_stream_ = std::make_unique<LogStream>(*signal_handler_);
    stdout_switch.take_over(*stdout_stream_);
    stderr_switch.take_over(*stderr_stream_);

    initUI();
}

// The streams go back before the handler and the window are gone, so no
// writer can deliver into them any more.
LogWindow::~LogWindow() { give_back_streams(); }

void LogWindow::initUI() {
    setWindowTitle(QStringLiteral("后台日志"));
    setGeometry(800, 100, 600, 400);
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::Window);

    auto* main_layout = new QVBoxLayout(this);
    main_layout->setSpacing(8);
    main_layout->setContentsMargins(10, 10, 10, 10);

    auto* title_label = new QLabel(QStringLiteral("后台执行日志"));
    title_label->setFont(QFont(QStringLiteral("Microsoft YaHei"), 14, QFont::Bold));
    title_label->setAlignment(Qt::AlignCenter);
    title_label->setStyleSheet(QStringLiteral(
        "QLabel { color: #1976d2; padding: 8px; margin-bottom: 5px; background-color: #e3f2fd; "
        "border-radius: 8px; font-weight: bold; border: 1px solid #bbdefb; }"));
    main_layout->addWidget(title_label);

    log_text_ = new QTextEdit;
    log_text_->setReadOnly(true);
    // A read-only view would still record every insertion and trim for undo,
    // so memory would grow without bound however much is trimmed.
    log_text_->setUndoRedoEnabled(false);
    log_text_->setFont(QFont(QStringLiteral("Consolas"), 10));
    log_text_->setStyleSheet(QStringLiteral(
        "QTextEdit { background-color: #263238; color: #eeffff; border: 1px solid #37474f; "
        "border-radius: 5px; padding: 5px; }"));
    main_layout->addWidget(log_text_);

    auto* button_layout = new QHBoxLayout;
    clear_btn_ = new QPushButton(QStringLiteral("清空日志"));
    connect(clear_btn_, &QPushButton::clicked, this, &LogWindow::clear_log);
    clear_btn_->setStyleSheet(button_style(QStringLiteral("#f44336"), QStringLiteral("#d32f2f")));
    save_btn_ = new QPushButton(QStringLiteral("保存日志"));
    connect(save_btn_, &QPushButton::clicked, this, &LogWindow::save_log);
    save_btn_->setStyleSheet(button_style(QStringLiteral("#4caf50"), QStringLiteral("#388e3c")));
    button_layout->addWidget(clear_btn_);
    button_layout->addWidget(save_btn_);
    button_layout->addStretch();
    main_layout->addLayout(button_layout);

    setStyleSheet(QStringLiteral("QWidget { background-color: #f5f5f5; }"));

    append_log(QStringLiteral("=== 后台日志窗口已启动 ===\n"), QStringLiteral("info"));
}

void LogWindow::append_log(const QString& text, const QString& log_type) {
    // Never the view's own cursor: it may hold the user's selection.
    QTextCursor end(log_text_->document());
    end.movePosition(QTextCursor::End);
    if (log_type == QLatin1String("normal"))
        end.insertText(text, QTextCharFormat());
    else
        insert_coloured(end, text, log_colour(log_type));

    // Also scrolls so that the cursor is visible.
    log_text_->moveCursor(QTextCursor::End);

    log_count_ += static_cast<int>(text.count(QLatin1Char('\n')));
    if (log_count_ > max_log_lines_) trim_oldest_lines();
}

// Whole lines of text (blocks), not the lines the view wraps them into: a
// count of wrapped lines would fall short of the lines printed and leave the
// document growing, with the fragment of a cut line at its top.
void LogWindow::trim_oldest_lines() {
    const int removed = max_log_lines_ / 4;
    QTextCursor oldest(log_text_->document());
    oldest.movePosition(QTextCursor::Start);
    oldest.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, removed);
    oldest.removeSelectedText();
    log_count_ -= removed;
}

void LogWindow::clear_log() {
    log_text_->clear();
    log_count_ = 0;
    append_log(QStringLiteral("=== 日志已清空 ===\n"), QStringLiteral("info"));
}

void LogWindow::save_log() {
    const std::string content = log_text_->toPlainText().toStdString();
    try {
        // The platform's line ends; a failure names the file and the system's reason in Chinese.
        write_whole_file(LOG_FILE_NAME, content, LineEnds::platform);
        append_log(QStringLiteral("日志已保存到 tenvik_log.txt\n"), QStringLiteral("info"));
    } catch (const std::runtime_error& e) {
        append_log(QStringLiteral("保存日志失败: %1\n").arg(QString::fromStdString(e.what())), QStringLiteral("error"));
    }
}

void LogWindow::closeEvent(QCloseEvent* event) {
    give_back_streams();
    event->accept();
}

void LogWindow::give_back_streams() {
    StandardStreamSwitch::for_stdout().give_back(*stdout_stream_);
    StandardStreamSwitch::for_stderr().give_back(*stderr_stream_);
}

}  // namespace tenvik
