/*
 * Runs the control window, which takes a key and a task, gives each run its own worker thread and
 * shows how it goes. The worker's signals lead back to the window's slots, and both a result and
 * an error pass through end_run, which resets flags and controls for the next run. Stopping only
 * raises should_exit; the window stays in its running state until the worker reports an end. Key
 * edits are saved separately, after a pause in typing or at once when a run starts or the window
 * closes or is destroyed.
 */
#include "ui/ai_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "agent/agent_core.h"
#include "common/unicode_whitespace.h"
#include "settings/background_key_store.h"
#include "ui/capture_exclusion.h"
#include "ui/own_window_list.h"

namespace tenvik {

namespace {

const char* const API_KEY_PAGE = "https://console.volcengine.com/ark/region:ark+cn-beijing/apiKey";
const char* const FONT_FAMILY = "Microsoft YaHei";
// The status line's padding (12px) and border (2px) on both sides.
constexpr int kStatusPaddingAndBorder = 2 * (12 + 2);

QFont window_font(int point_size, QFont::Weight weight) { return QFont(FONT_FAMILY, point_size, weight); }

}  // namespace

AIWindow::AIWindow() {
    follow_the_users_window();
    // Single-shot and restarted by each edit, so a burst of typing leads to one save,
    // KEY_SAVE_PAUSE_MS after the last change.
    key_save_pause.setSingleShot(true);
    key_save_pause.setInterval(KEY_SAVE_PAUSE_MS);
    connect(&key_save_pause, &QTimer::timeout, this, &AIWindow::save_typed_key_now);
    initUI();
}

AIWindow::~AIWindow() {
    // The latest key is kept, and no load reports back to a window that is gone.
    save_typed_key_now();
    wait_for_api_key_store();
    if (ai_thread && ai_thread->isRunning()) should_exit = true;
    delete ai_thread;
}

void AIWindow::initUI() {
    setWindowTitle("Tenvik电脑");
    setGeometry(100, 100, 520, 320);
    // Changing the flags of a visible window hides it, so this comes before show().
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setWindowOpacity(0.9);

    show();
    exclude_window_from_capture(static_cast<NativeWindowHandle>(winId()), windowTitle().toStdString());

    auto* main_layout = new QVBoxLayout();
    main_layout->setSpacing(8);
    main_layout->setContentsMargins(15, 10, 15, 10);

    auto* title_label = new QLabel("Tenvik电脑");
    title_label->setFont(window_font(16, QFont::Bold));
    title_label->setAlignment(Qt::AlignCenter);
    title_label->setStyleSheet(title_label_style());
    main_layout->addWidget(title_label);

    auto* key_layout = new QHBoxLayout();
    key_layout->setSpacing(8);
    api_key_input = new QLineEdit();
    api_key_input->setPlaceholderText("请输入API密钥...");
    api_key_input->setFont(window_font(11, QFont::Normal));
    api_key_input->setEchoMode(QLineEdit::Password);
    api_key_input->setStyleSheet(key_field_style());
    // No credential store call on the GUI thread: a locked keyring may wait a
    // minute for its unlock prompt. The text is saved once typing pauses.
    connect(api_key_input, &QLineEdit::textChanged, this, [this] {
        // textChanged also fires for setText, so a stored key filled in by show_loaded_key is
        // marked for saving as well.
        key_save_pending_ = true;
        key_save_pause.start();
    });
    key_layout->addWidget(api_key_input);
    get_api_key_btn = new QPushButton("获取密钥");
    get_api_key_btn->setFont(window_font(10, QFont::Bold));
    get_api_key_btn->setStyleSheet(key_page_button_style());
    connect(get_api_key_btn, &QPushButton::clicked, this, &AIWindow::open_api_key_url);
    key_layout->addWidget(get_api_key_btn);
    main_layout->addLayout(key_layout);

    input_text = new QTextEdit();
    input_text->setPlaceholderText("请输入您的需求，AI将帮您执行...");
    input_text->setFont(window_font(11, QFont::Normal));
    input_text->setFixedHeight(120);
    input_text->setStyleSheet(task_box_style());
    main_layout->addWidget(input_text);

    auto* button_layout = new QHBoxLayout();
    button_layout->setSpacing(12);
    upload_btn = new QPushButton("🚀 开始执行");
    upload_btn->setFont(window_font(12, QFont::Bold));
    upload_btn->setStyleSheet(start_button_style());
    upload_btn->setEnabled(true);
    connect(upload_btn, &QPushButton::clicked, this, &AIWindow::start_ai);
    button_layout->addWidget(upload_btn);
    stop_btn = new QPushButton("⏹ 停止执行");
    stop_btn->setFont(window_font(12, QFont::Bold));
    stop_btn->setStyleSheet(stop_button_style());
    stop_btn->setEnabled(false);
    connect(stop_btn, &QPushButton::clicked, this, &AIWindow::stop_ai);
    button_layout->addWidget(stop_btn);
    main_layout->addLayout(button_layout);

    status_label = new QLabel("🎯 准备就绪");
    status_label->setFont(window_font(11, QFont::Bold));
    status_label->setAlignment(Qt::AlignCenter);
    status_label->setStyleSheet(status_style(StatusStyle::blue));
    main_layout->addWidget(status_label);

    // The callback need not run on the GUI thread, where alone widgets may be touched, so it only
    // queues a call. With the window as context object, a call still queued when the window is
    // destroyed is dropped.
    load_api_key_in_background([this](const std::string& key) {
        QString loaded = QString::fromStdString(key);
        QMetaObject::invokeMethod(this, [this, loaded] { show_loaded_key(loaded); }, Qt::QueuedConnection);
    });

    // Hands the widgets, created without a parent, to the window, which deletes them with itself.
    setLayout(main_layout);
    setStyleSheet(control_window_style());
}

void AIWindow::open_api_key_url() { QDesktopServices::openUrl(QUrl(API_KEY_PAGE)); }

// The start button serves two states. A paused run goes on with its existing worker, and edits
// made to the task meanwhile are not read; otherwise the fields are checked and a new run begins.
void AIWindow::start_ai() {
    if (is_ai_paused) {
        is_ai_paused = false;
        set_status("🤖 AI正在执行中...", StatusStyle::blue);
        upload_btn->setEnabled(false);
        ai_thread->resume();
        return;
    }
    // The same white space as everywhere else in the agent, U+3000 included.
    std::string api_key = std::string(trim_unicode_whitespace(api_key_input->text().toStdString()));
    std::string task = std::string(trim_unicode_whitespace(input_text->toPlainText().toStdString()));
    // Checked before any run state changes, so a refused start alters nothing but the status line.
    if (api_key.empty() || task.empty()) {
        set_status("⚠️ 请正确填入密钥和需求", StatusStyle::red);
        return;
    }
    // The worker waits for this save before its run looks the key up.
    save_typed_key_now();
    // stop_ai raises this flag even when no run is under way, so it is cleared before each new
    // worker starts.
    should_exit = false;
    set_status("🤖 AI正在执行中...", StatusStyle::blue);
    show_running_controls(true);
    is_ai_controlling = true;
    register_own_windows();
    // Paired with the opposite call in end_run; a new way to end a run must go through there too.
    let_own_windows_take_focus(false);

    // The previous worker is handed over for deletion before its pointer is overwritten; a null
    // pointer is accepted.
    retire_worker(ai_thread);
    ai_thread = new AIWorker(QString::fromStdString(task));
    // This signal carries the result text and is not QThread::finished, which retire_worker uses.
    // The connections are made before start(), so no early signal is missed.
    connect(ai_thread, &AIWorker::finished, this, &AIWindow::ai_finished);
    connect(ai_thread, &AIWorker::error, this, &AIWindow::ai_error);
    connect(ai_thread, &AIWorker::ai_coordinate, this, &AIWindow::handle_ai_coordinate);
    connect(ai_thread, &AIWorker::paused, this, &AIWindow::ai_paused);
    connect(ai_thread, &AIWorker::stop_key_pressed, this, &AIWindow::ai_stop_key_pressed);
    ai_thread->start();
}

void AIWindow::stop_ai() {
    if (is_ai_paused) {
        // Stopping, not paused: start no longer goes on.
        is_ai_paused = false;
        upload_btn->setEnabled(false);
    }
    should_exit = true;
    // Set only during a run: left over from an idle stop, it would make ai_paused ignore the
    // pauses of the next run.
    stop_requested_ = is_ai_controlling;
    set_status("⏹️ 正在停止AI执行...", StatusStyle::orange);
}

void AIWindow::ai_finished(const QString& result) {
    // sender() is null when the slot is called directly and not by a signal; the text is then
    // shown as that of a completed run.
    const auto* worker = qobject_cast<const AIWorker*>(sender());
    end_run(finished_status(worker ? worker->ending() : RunEnding{RunEndKind::completed, result.toStdString(), 0}));
}

void AIWindow::ai_error(const QString& error) {
    const auto* worker = qobject_cast<const AIWorker*>(sender());
    // Without a worker to ask, the error is not treated as a refused key or account.
    end_run(failed_status(error, worker && worker->key_or_account_refused()));
}

void AIWindow::ai_paused() {
    // A stop already asked for wins over the pause.
    if (!is_ai_controlling || stop_requested_) return;
    is_ai_paused = true;
    set_status("⏸️ 检测到您移动了鼠标，已暂停：点击开始继续，点击停止结束", StatusStyle::purple);
    // Start now acts as the resume button; start_ai disables it again when the run goes on.
    upload_btn->setEnabled(true);
}

void AIWindow::ai_stop_key_pressed() {
    // The key may have been pressed just as the run ended by itself.
    if (is_ai_controlling) stop_ai();
}

void AIWindow::closeEvent(QCloseEvent* event) {
    // Closing a widget hides it and need not destroy it, so the save is not left to the
    // destructor.
    save_typed_key_now();
    stop_ai();
    event->accept();
}

void AIWindow::show_loaded_key(const QString& key) {
    // What the user typed meanwhile is newer than what was stored.
    if (api_key_input->text().isEmpty()) api_key_input->setText(key);
}

void AIWindow::save_typed_key_now() {
    // Stopping the timer and clearing the mark let several callers use this freely: one edit is
    // saved once. A field the user emptied is saved too, as an empty text.
    key_save_pause.stop();
    if (!key_save_pending_) return;
    key_save_pending_ = false;
    save_api_key_in_background(api_key_input->text().toStdString());
}

void AIWindow::set_status(const QString& text, StatusStyle style) {
    // Removes the tooltip of an earlier run's end, which is why end_run sets its own only after
    // calling set_status.
    status_label->setToolTip(QString());
    status_label->setText(text);
    status_label->setStyleSheet(status_style(style));
}

void AIWindow::show_running_controls(bool running) {
    upload_btn->setEnabled(!running);
    stop_btn->setEnabled(running);
    api_key_input->setVisible(!running);
    get_api_key_btn->setVisible(!running);
}

void AIWindow::end_run(const StatusLine& status) {
    // A long reason is cut to the line's width; the whole of it shows on hovering.
    QFontMetrics metrics(status_label->font());
    // A label 490 pixels wide leaves 490 - 28 = 462 for the text; the lower bound keeps a label
    // narrower than its frame from giving a negative width.
    int room = std::max(status_label->width() - kStatusPaddingAndBorder, 0);
    QString shown = metrics.horizontalAdvance(status.text) > room ? metrics.elidedText(status.text, Qt::ElideRight, room)
                                                                   : status.text;
    set_status(shown, status.style);
    status_label->setToolTip(shown == status.text ? QString() : status.text);
    show_running_controls(false);
    let_own_windows_take_focus(true);
    should_exit = false;
    is_ai_controlling = false;
    is_ai_paused = false;
    stop_requested_ = false;
}

// Deletes a worker without making the GUI thread wait for it. The caller must replace its own
// pointer right away, as start_ai does, because the object goes at some later moment.
void AIWindow::retire_worker(AIWorker* worker) {
    if (!worker) return;
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The thread may have ended before the connection existed; a second deleteLater is harmless.
    if (worker->isFinished()) worker->deleteLater();
}

}  // namespace tenvik
