#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include "ui/ai_worker.h"
#include "ui/control_window_styles.h"
#include "ui/dodge_geometry.h"
#include "ui/run_end_status.h"

class QCloseEvent;

namespace tenvik {

// Typing in the key field is saved once it has paused this long.
constexpr int KEY_SAVE_PAUSE_MS = 500;

// The control window: key, task, start and stop, and the run's status line.
class AIWindow : public QWidget {
    Q_OBJECT

public:
    AIWindow();
    // A run still going is asked to stop and awaited: its thread is never destroyed while it runs.
    ~AIWindow() override;

    void initUI();

    AIWorker* ai_thread = nullptr;
    bool is_ai_controlling = false;
    // The run waits because the user moved the pointer; start goes on, stop ends it.
    bool is_ai_paused = false;
    QLineEdit* api_key_input = nullptr;
    QPushButton* get_api_key_btn = nullptr;
    QTextEdit* input_text = nullptr;
    QPushButton* upload_btn = nullptr;
    QPushButton* stop_btn = nullptr;
    QLabel* status_label = nullptr;
    // Runs while the key field's latest text waits for a pause in typing.
    QTimer key_save_pause;

public slots:
    void open_api_key_url();
    void start_ai();
    void stop_ai();
    void ai_finished(const QString& result);
    void ai_error(const QString& error);
    void handle_ai_coordinate(double x, double y);
    void ai_paused();
    void ai_stop_key_pressed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The stored key, loaded off the GUI thread, fills a field still empty.
    void show_loaded_key(const QString& key);
    // The key field's text waiting for a pause in typing goes to the store now.
    void save_typed_key_now();
    void set_status(const QString& text, StatusStyle style);
    void show_running_controls(bool running);
    void end_run(const StatusLine& status);
    // Disposes of the previous run's worker once its thread has ended.
    static void retire_worker(AIWorker* worker);

    bool key_save_pending_ = false;
    // Stop was asked for during the run under way: a pause announced later is not shown.
    bool stop_requested_ = false;
};

}  // namespace tenvik
