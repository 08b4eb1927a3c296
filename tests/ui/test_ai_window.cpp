// ctest-labels: gui
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtTest>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "agent/agent_core.h"
#include "model/chat_client.h"
#include "settings/config.h"
#include "support/output_capture.h"
#include "support/scoped_directory.h"
#include "support/style_rules.h"
#include "support/tree_paths.h"
#include "settings/background_key_store.h"
#include "ui/ai_window.h"
#include "ui/control_window_styles.h"
#include "ui/task_runner.h"

using namespace tenvik;

namespace {

// A run the test ends by hand; like the run loop, it notices the stop flag
// only at a step boundary, here whenever it is woken.
class ScriptedRun {
public:
    // Blocks the calling thread until the test supplies an ending or a step boundary. An ending
    // set before the run gets here stays in outcome_ and is taken at once, so the test need not
    // wait for the worker to arrive.
    RunEnding run(const std::string& task_text) {
        std::unique_lock lock(mutex_);
        task_texts_.push_back(task_text);
        // The condition is checked again after each wake-up. A boundary reached while should_exit
        // is false leaves both parts false, and the run sleeps on.
        woken_.wait(lock, [&] { return outcome_.has_value() || boundary_; });
        // Used up here, or the next run on this object would end as stopped at once.
        boundary_ = false;
        if (!outcome_) return {RunEndKind::stopped, "程序已被用户中断", 15};
        // Taking the ending out leaves outcome_ empty, so a second run on the same object waits
        // for an ending of its own.
        auto outcome = *std::exchange(outcome_, std::nullopt);
        // Checked before the kind, because refuse() also sets RunEndKind::failed; the other way
        // round the HTTP status would be lost in a plain runtime_error.
        if (outcome.refused_status) throw ModelServerRefusal(outcome.text, outcome.refused_status);
        if (outcome.kind == RunEndKind::failed) throw std::runtime_error(outcome.text);
        // The 15 is the step count that the step limit's status text is expected to show.
        return {outcome.kind, outcome.text, 15};
    }
    void finish(const std::string& result, RunEndKind kind = RunEndKind::completed) { end({kind, result, 0}); }
    void fail(const std::string& error) { end({RunEndKind::failed, error, 0}); }
    // The model server answered the request with this HTTP status.
    void refuse(long status, const std::string& error) { end({RunEndKind::failed, error, status}); }
    // Lets a stopped run reach its next step boundary.
    void reach_step_boundary() {
        std::lock_guard lock(mutex_);
        boundary_ = should_exit.load();
        woken_.notify_all();
    }
    // Returns a copy made under the lock, since run() may append from another thread while the
    // test reads.
    std::vector<std::string> task_texts() {
        std::lock_guard lock(mutex_);
        return task_texts_;
    }

private:
    struct Outcome {
        RunEndKind kind;
        std::string text;
        // 0 means that no server refusal took place; finish() and fail() both pass it.
        long refused_status;
    };
    // An ending that no run has taken yet is overwritten, so the last one set counts.
    void end(Outcome outcome) {
        std::lock_guard lock(mutex_);
        outcome_ = std::move(outcome);
        woken_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable woken_;
    std::optional<Outcome> outcome_;
    bool boundary_ = false;
    std::vector<std::string> task_texts_;
};

// QDesktopServices hands a URL to a named slot of a QObject, so a plain function would not do as
// the receiver.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

const QString READY = "🎯 准备就绪";
const QString RUNNING = "🤖 AI正在执行中...";
const QString STOPPING = "⏹️ 正在停止AI执行...";
const QString DONE = "✅ AI执行完成";
// Expected for the HTTP statuses 401, 402 and 403 alone; other failures show their own reason.
const QString FAILED = "❌ AI执行错误，可能密钥错误或欠费";
const QString STOPPED = "⏹️ 已被用户停止";
const QString REFUSED = "⚠️ 请正确填入密钥和需求";

// A snapshot of the window and the global stop flag, compared as a whole, so that a test checking
// one change also notices an unwanted one elsewhere.
struct Shown {
    QString status;
    QString status_sheet;
    bool start_enabled;
    bool stop_enabled;
    bool key_row_visible;
    bool controlling;
    bool stop_flag;
    bool operator==(const Shown&) const = default;
};

// QCOMPARE finds this overload through the argument's namespace and prints both sides with it when
// they differ. Of the style sheet it prints the second to fourth lines, while the comparison
// itself uses the whole sheet.
char* toString(const Shown& shown) {
    return QTest::toString(QString("%1 | start %2 stop %3 key row %4 controlling %5 flag %6 | %7")
                               .arg(shown.status)
                               .arg(shown.start_enabled)
                               .arg(shown.stop_enabled)
                               .arg(shown.key_row_visible)
                               .arg(shown.controlling)
                               .arg(shown.stop_flag)
                               .arg(shown.status_sheet.section('\n', 1, 3).simplified()));
}

// The key row counts as visible when both of its widgets are. isVisible() is false for children of
// a hidden window, so after a close this field is false whatever the row's own state.
Shown shown_by(const AIWindow& window) {
    return {window.status_label->text(),
            window.status_label->styleSheet(),
            window.upload_btn->isEnabled(),
            window.stop_btn->isEnabled(),
            window.api_key_input->isVisible() && window.get_api_key_btn->isVisible(),
            window.is_ai_controlling,
            should_exit.load()};
}

// The state expected when no run is going: start enabled, stop disabled, key row shown, and the
// stop flag down. A test that expects the flag up has to change that field itself.
Shown idle(const QString& status, StatusStyle style) { return {status, status_style(style), true, false, true, false, false}; }
const Shown RUNNING_STATE{RUNNING, status_style(StatusStyle::blue), false, true, false, true, false};
// The worker is still going until its next step boundary, so the window still counts as
// controlling and the start button stays disabled. Status, colour and flag are what differ from
// RUNNING_STATE.
const Shown STOPPING_STATE{STOPPING, status_style(StatusStyle::orange), false, true, false, true, true};

}  // namespace

// Qt Test calls the private slots as tests, with init() and cleanup() around each test and data
// row. A fresh ScriptedRun and window are made every time: the window's worker reaches the script
// through the task runner and blocks in it, while the test thread presses buttons and decides how
// the run ends. The temporary folder is shared by the whole class.
class TestAIWindow : public QObject {
    Q_OBJECT

    std::optional<testing::TemporaryDirectory> folder;
    std::optional<testing::WorkingDirectory> inside;
    // Shared with the task runner's lambda, which may still be using the script on the worker
    // thread.
    std::shared_ptr<ScriptedRun> scripted;
    std::unique_ptr<AIWindow> window;

    void type_inputs(const QString& key, const QString& task) {
        window->api_key_input->setText(key);
        window->input_text->setPlainText(task);
    }

    // The click is delivered before this returns, so a test can check the button's immediate
    // effect on the next line.
    void press_start() { QTest::mouseClick(window->upload_btn, Qt::LeftButton); }

    // Waits until the worker's end has been handled on this thread.
    void wait_for_end_of_run() { QTRY_VERIFY_WITH_TIMEOUT(!window->is_ai_controlling, 10000); }

    // The pictures go to the build tree and so outlast the temporary working directory. Pending
    // events are handled first to let the widgets repaint. A failing QVERIFY here returns from
    // this helper alone; the calling test runs on, already marked as failed.
    void save_screenshot(const QString& name) {
        QDir folder(QString::fromStdString(testing::build_tree_file("screenshots")));
        folder.mkpath(".");
        QApplication::processEvents();
        QVERIFY(window->grab().save(folder.filePath(name)));
    }

private slots:
    void initTestCase() {
        folder.emplace();
        inside.emplace(folder->path());
        // Reloaded after the directory change, so that relative paths lead into the empty
        // temporary folder.
        reload_config();
    }
    void cleanupTestCase() {
        // The working directory is left before the folder it lies in is removed.
        inside.reset();
        folder.reset();
    }

    // The flag, script and runner are in place before the window is built, so no window here can
    // start a run without the script.
    void init() {
        should_exit = false;
        scripted = std::make_shared<ScriptedRun>();
        set_task_runner([run = scripted](const std::string& text) { return run->run(text); });
        window = std::make_unique<AIWindow>();
        // Nothing in the test calls show(); the constructor is expected to show the window itself.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The stored key arrives from the background before the test looks at output.
        wait_for_api_key_store();
        QCoreApplication::processEvents();
    }
    // Some tests leave a run waiting on purpose. It is ended before the window goes, because
    // destroying the window waits for the worker, and that would block on a script nobody wakes.
    void cleanup() {
        if (window->is_ai_controlling) {
            scripted->finish("收尾");
            wait_for_end_of_run();
        }
        window.reset();
        set_task_runner({});
        should_exit = false;
    }

    void sets_up_the_window_as_described() {
        QCOMPARE(window->windowTitle(), QString("Tenvik电脑"));
        // The layout's minimum size may make the window taller than the 320 asked for.
        // Without a window manager X11 puts the contents at the point; Windows
        // puts the frame there, the title bar and borders inside it.
        const bool frame_placed = QSysInfo::kernelType() == QLatin1String("winnt");
        QCOMPARE(frame_placed ? window->frameGeometry().topLeft() : window->geometry().topLeft(), QPoint(100, 100));
        QCOMPARE(window->width(), 520);
        QVERIFY(window->height() >= 320);
        // A byte holds 0.9 as 229 or 230 of 255, about 0.898 or 0.902, so the tolerance of 0.005
        // accepts both and an exact comparison would fail.
        QVERIFY(qAbs(window->windowOpacity() - 0.9) < 0.005);  // X11 keeps it as a byte
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(window->api_key_input->echoMode(), QLineEdit::Password);
        QCOMPARE(window->api_key_input->placeholderText(), QString("请输入API密钥..."));
        QCOMPARE(window->input_text->placeholderText(), QString("请输入您的需求，AI将帮您执行..."));
        QCOMPARE(window->input_text->height(), 120);
        QCOMPARE(window->get_api_key_btn->text(), QString("获取密钥"));
        QCOMPARE(window->upload_btn->text(), QString("🚀 开始执行"));
        QCOMPARE(window->stop_btn->text(), QString("⏹ 停止执行"));
        QCOMPARE(window->upload_btn->font().family(), QString("Microsoft YaHei"));
        QCOMPARE(window->upload_btn->font().pointSize(), 12);
        QVERIFY(window->upload_btn->font().bold());
        QCOMPARE(window->api_key_input->font().pointSize(), 11);
        QVERIFY(!window->api_key_input->font().bold());
        QCOMPARE(window->styleSheet(), control_window_style());
        QCOMPARE(window->stop_btn->styleSheet(), stop_button_style());
        QCOMPARE(shown_by(*window), idle(READY, StatusStyle::blue));
        // No worker exists before the first accepted start.
        QVERIFY(window->ai_thread == nullptr);
        save_screenshot("control_window_ready.png");
    }

    // Expected sheets are put together from shared pieces and compared as text, so order and
    // spacing within the rules matter as far as testing::style_rules keeps them. A deliberate
    // change of a colour or size has to be made here too.
    void every_widget_has_its_font_and_style_sheet() {
        // x stays at 0 while y goes from 0 to 1, so the first colour is at the top edge and the
        // second at the bottom.
        const auto gradient = [](const QString& top, const QString& bottom) {
            return QString("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(top, bottom);
        };
        // %1 occurs twice, and a single arg() call fills both places with the widget's class name.
        const QString text_input_states =
            "%1:focus { border-color: #2196f3; background-color: #ffffff; outline: none; }\n"
            "%1::placeholder { color: #90caf9; }";
        // Left without its closing brace on purpose: each button's entry adds its background,
        // padding and font size and closes the block.
        const QString button_common = "QPushButton { color: white; border: none; border-radius: 8px; font-weight: bold; ";
        const QString disabled = "\nQPushButton:disabled { background: #cfd8dc; color: #90a4ae; }";
        const QString status = "QLabel { color: %1; background-color: %2; padding: 12px; border-radius: 8px; "
                               "margin-top: 8px; font-weight: bold; border: 2px solid %3; font-size: 11pt; }";
        QLabel* title_label = nullptr;
        // Finds the title by elimination, as the label that is not the status line. A further
        // label in the window could be picked up instead and fail the text check below.
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label != window->status_label) title_label = label;
        QVERIFY(title_label);
        QCOMPARE(title_label->text(), QString("Tenvik电脑"));

        struct Look {
            const char* name;
            QWidget* widget;
            int point_size;
            bool bold;
            QString rules;
        };
        // The start and stop entries end with the disabled rule; the key page button's entry has
        // none.
        const Look looks[] = {
            {"title", title_label, 16, true,
             "QLabel { color: #1976d2; padding: 8px; margin-bottom: 8px; background-color: #e3f2fd; "
             "border-radius: 10px; font-weight: bold; border: 2px solid #bbdefb; }"},
            {"key field", window->api_key_input, 11, false,
             "QLineEdit { padding: 10px; border: 2px solid #90caf9; border-radius: 8px; background-color: #f5f9ff; "
             "color: #1565c0; font-size: 11pt; }\n" + text_input_states.arg("QLineEdit")},
            {"key page button", window->get_api_key_btn, 10, true,
             button_common + "background: " + gradient("#42a5f5", "#1976d2") +
                 "; padding: 10px 14px; font-size: 10pt; }\nQPushButton:hover { background: " +
                 gradient("#64b5f6", "#2196f3") + "; }\nQPushButton:pressed { background: " +
                 gradient("#1976d2", "#0d47a1") + "; }"},
            {"task box", window->input_text, 11, false,
             "QTextEdit { padding: 12px; border: 2px solid #90caf9; border-radius: 10px; background-color: #f5f9ff; "
             "color: #1565c0; font-size: 11pt; line-height: 1.5; }\n" + text_input_states.arg("QTextEdit")},
            {"start button", window->upload_btn, 12, true,
             button_common + "background: " + gradient("#42a5f5", "#1976d2") +
                 "; padding: 12px 20px; min-height: 40px; font-size: 12pt; }\nQPushButton:hover { background: " +
                 gradient("#64b5f6", "#2196f3") + "; }\nQPushButton:pressed { background: " +
                 gradient("#1976d2", "#0d47a1") + "; }" + disabled},
            {"stop button", window->stop_btn, 12, true,
             button_common + "background: " + gradient("#90caf9", "#42a5f5") +
                 "; padding: 12px 20px; min-height: 40px; font-size: 12pt; }\nQPushButton:hover { background: " +
                 gradient("#bbdefb", "#64b5f6") + "; }\nQPushButton:pressed { background: " +
                 gradient("#42a5f5", "#1976d2") + "; }" + disabled},
            {"status line", window->status_label, 11, true, status.arg("#1976d2", "#e3f2fd", "#bbdefb")},
        };
        for (const Look& look : looks) {
            QCOMPARE(look.widget->font().family(), QString("Microsoft YaHei"));
            QVERIFY2(look.widget->font().pointSize() == look.point_size, look.name);
            QVERIFY2(look.widget->font().bold() == look.bold, look.name);
            QCOMPARE(testing::style_rules(look.widget->styleSheet()), look.rules);
        }
        QCOMPARE(title_label->alignment(), Qt::AlignCenter);
        QCOMPARE(window->status_label->alignment(), Qt::AlignCenter);
        QCOMPARE(testing::style_rules(window->styleSheet()),
                 "QWidget { background-color: #f0f8ff; background: " + gradient("#f8fdff", "#e6f7ff") + "; }");
        // A fresh window shows the blue status, so the red and orange sheets are checked straight
        // from status_style() instead of from a widget.
        QCOMPARE(testing::style_rules(status_style(StatusStyle::red)), status.arg("#d32f2f", "#ffebee", "#ffcdd2"));
        QCOMPARE(testing::style_rules(status_style(StatusStyle::orange)), status.arg("#f57c00", "#fff3e0", "#ffe0b2"));

        auto* main_layout = qobject_cast<QVBoxLayout*>(window->layout());
        QVERIFY(main_layout);
        QCOMPARE(main_layout->spacing(), 8);
        QCOMPARE(main_layout->contentsMargins(), QMargins(15, 10, 15, 10));
        // indexOf() gives -1 for a widget that is not directly in the layout, so these comparisons
        // check membership as well as order. The key row is item 1, the task box 2 and the button
        // row 3.
        QCOMPARE(main_layout->indexOf(window->input_text), 2);
        auto* key_row = qobject_cast<QHBoxLayout*>(main_layout->itemAt(1)->layout());
        auto* button_row = qobject_cast<QHBoxLayout*>(main_layout->itemAt(3)->layout());
        QVERIFY(key_row && button_row);
        QCOMPARE(key_row->spacing(), 8);
        QCOMPARE(key_row->indexOf(window->api_key_input), 0);
        QCOMPARE(key_row->indexOf(window->get_api_key_btn), 1);
        QCOMPARE(button_row->spacing(), 12);
        QCOMPARE(button_row->indexOf(window->upload_btn), 0);
        QCOMPARE(button_row->indexOf(window->stop_btn), 1);
    }

    // Qt Test pairs this with the test of the same name without "_data" and runs that once per
    // row. The rows cover both inputs with ASCII blanks, line feeds and tabs, and U+3000, which
    // must count as blank too.
    void refuses_a_blank_key_or_task_and_changes_nothing_else_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("task");
        QTest::newRow("blank key") << "   " << "打开浏览器";
        QTest::newRow("ideographic space key") << "\u3000" << "打开浏览器";
        QTest::newRow("blank and line-feed task") << "sk-123" << " \n \n\t";
        QTest::newRow("ideographic space task") << "sk-123" << "\u3000\u3000";
        QTest::newRow("both empty") << "" << "";
    }
    void refuses_a_blank_key_or_task_and_changes_nothing_else() {
        QFETCH(QString, key);
        QFETCH(QString, task);
        type_inputs(key, task);
        should_exit = true;  // left as the agent core had it
        testing::CoutCapture output;
        press_start();
        // idle() expects the flag down, but it was raised before the click. A refused start must
        // not clear it, since clearing belongs to a start that is accepted.
        Shown refused = idle(REFUSED, StatusStyle::red);
        refused.stop_flag = true;
        QCOMPARE(shown_by(*window), refused);
        QVERIFY(window->ai_thread == nullptr);
        QVERIFY(output.text().empty());
        save_screenshot("control_window_refused.png");
    }

    // Leading U+3000 and spaces and the trailing blank and line feed must go, while the line feed
    // between the two lines of the task stays.
    void an_accepted_start_after_a_refusal_runs_the_trimmed_task() {
        type_inputs("  sk-123 ", "");
        press_start();
        QCOMPARE(window->status_label->text(), REFUSED);
        window->input_text->setPlainText("\u3000 打开浏览器\n搜索天气 \n");
        // A flag left over from earlier must be lowered by the start: RUNNING_STATE expects it
        // down, and a raised one would stop the new run.
        should_exit = true;
        press_start();
        QCOMPARE(shown_by(*window), RUNNING_STATE);
        QVERIFY(window->ai_thread != nullptr);
        QCOMPARE(window->ai_thread->user_content, QString("打开浏览器\n搜索天气"));
        save_screenshot("control_window_running.png");
        scripted->finish("任务完成");
        wait_for_end_of_run();
        QCOMPARE(shown_by(*window), idle(DONE, StatusStyle::blue));
        // One text in all shows that the refused first press never reached the runner.
        QCOMPARE(scripted->task_texts().size(), std::size_t{1});
        // The runner's text carries more than the task, so just its end is compared.
        QVERIFY(scripted->task_texts()[0].ends_with("\n用户任务为:打开浏览器\n搜索天气"));
    }

    // The worker keeps the text it was started with, although the box stays editable. The run is
    // left waiting here and cleanup() ends it.
    void editing_the_task_during_a_run_changes_nothing() {
        type_inputs("sk-123", "任务一");
        press_start();
        window->input_text->setPlainText("任务二");
        QVERIFY(window->input_text->isEnabled());
        QCOMPARE(window->ai_thread->user_content, QString("任务一"));
    }

    void stopping_twice_shows_the_orange_status_and_the_run_ends_as_stopped() {
        type_inputs("sk-123", "任务");
        press_start();
        QTest::mouseClick(window->stop_btn, Qt::LeftButton);
        QCOMPARE(shown_by(*window), STOPPING_STATE);
        QTest::mouseClick(window->stop_btn, Qt::LeftButton);
        QCOMPARE(shown_by(*window), STOPPING_STATE);
        // Works because the click has already raised should_exit. Without that the boundary would
        // be recorded as false and the wait below would time out.
        scripted->reach_step_boundary();
        wait_for_end_of_run();
        // Besides the grey status, idle() demands that the end of the run has lowered the stop
        // flag again.
        QCOMPARE(shown_by(*window), idle(STOPPED, StatusStyle::grey));
    }

    void a_failed_run_shows_the_error_and_the_key_row_again() {
        type_inputs("sk-123", "任务");
        press_start();
        QVERIFY(!window->api_key_input->isVisible());
        QVERIFY(!window->get_api_key_btn->isVisible());
        // The message given here must not appear: for a 401 the status line shows the fixed
        // key-or-account text.
        scripted->refuse(401, "模型服务返回 HTTP 401: 鉴权失败");
        wait_for_end_of_run();
        QCOMPARE(shown_by(*window), idle(FAILED, StatusStyle::red));
        save_screenshot("control_window_failed.png");
    }

    // Only a completed task reads as success: each ending says what it was,
    // in a colour of its own, as the log's last line does.
    void each_ending_of_a_run_has_its_own_status() {
        struct Case {
            const char* name;
            std::function<void(ScriptedRun&)> end;
            QString status;
            StatusStyle style;
        };
        // The ending's kind alone must choose the text, so "stopped" is given without a press of
        // the stop button. The statuses 401, 402 and 403 share one text, whereas 500 and a lost
        // connection show the reason they were given.
        const Case cases[] = {
            {"completed", [](ScriptedRun& run) { run.finish("任务完成"); }, DONE, StatusStyle::blue},
            {"given up", [](ScriptedRun& run) { run.finish("太难了", RunEndKind::given_up); },
             "⚠️ 模型放弃了任务（回复 difficult）", StatusStyle::orange},
            {"step limit", [](ScriptedRun& run) { run.finish("还差一步", RunEndKind::step_limit); },
             "⏱️ 已达到步数上限（15 步），任务未完成", StatusStyle::yellow},
            {"stopped", [](ScriptedRun& run) { run.finish("程序已被用户中断", RunEndKind::stopped); }, STOPPED,
             StatusStyle::grey},
            {"key refused", [](ScriptedRun& run) { run.refuse(401, "模型服务返回 HTTP 401: 鉴权失败"); }, FAILED,
             StatusStyle::red},
            {"key forbidden", [](ScriptedRun& run) { run.refuse(403, "模型服务返回 HTTP 403"); }, FAILED,
             StatusStyle::red},
            {"account in arrears", [](ScriptedRun& run) { run.refuse(402, "模型服务返回 HTTP 402: 欠费"); }, FAILED,
             StatusStyle::red},
            {"server error", [](ScriptedRun& run) { run.refuse(500, "模型服务返回 HTTP 500"); },
             "❌ AI执行错误：模型服务返回 HTTP 500", StatusStyle::red},
            {"no connection", [](ScriptedRun& run) { run.fail("无法连接模型服务"); }, "❌ AI执行错误：无法连接模型服务",
             StatusStyle::red},
        };
        // All cases run in one window with one script, so each start also shows that the previous
        // ending left the window ready for another run.
        for (const Case& c : cases) {
            type_inputs("sk-123", "任务");
            press_start();
            c.end(*scripted);
            wait_for_end_of_run();
            // The message prints the state the window really shows, which QVERIFY2 would not do by
            // itself.
            QVERIFY2(shown_by(*window) == idle(c.status, c.style), qPrintable(toString(shown_by(*window))));
        }
    }

    // A long reason is cut to the status line's width and shown whole on hovering.
    void a_long_failure_reason_is_cut_to_the_line_and_kept_whole_in_its_tooltip() {
        // The forty added characters make the reason far too long for the line, whatever font is
        // in use.
        const QString reason = QString("无法连接模型服务 https://ark.cn-beijing.volces.com/api/v3/chat/completions: ") +
                               QString(40, QChar(u'长'));
        type_inputs("sk-123", "任务");
        press_start();
        scripted->fail(reason.toStdString());
        wait_for_end_of_run();
        const QString shown = window->status_label->text();
        // U+2026 is the ellipsis that marks the cut. The start of the reason must still be
        // readable before it.
        QVERIFY2(shown.startsWith("❌ AI执行错误：无法连接模型服务") && shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QCOMPARE(window->status_label->toolTip(), "❌ AI执行错误：" + reason);
        // An uncut label would raise the layout's minimum width and push the window beyond its 520
        // pixels.
        QVERIFY(window->width() <= 520);
    }

    void a_new_run_replaces_the_ended_worker() {
        type_inputs("sk-123", "第一个");
        press_start();
        scripted->finish("完成");
        wait_for_end_of_run();
        // QPointer turns null when the worker is deleted, so its disposal can be observed without
        // touching a dangling pointer.
        QPointer<AIWorker> first = window->ai_thread;
        window->input_text->setPlainText("第二个");
        press_start();
        QVERIFY(window->ai_thread != first.data());
        // The wait keeps handling events, which a deletion put off to the event loop needs.
        QTRY_VERIFY(first.isNull());  // disposed of once its thread had ended
        QCOMPARE(shown_by(*window), RUNNING_STATE);
    }

    // Closing hides the window but does not destroy it, so its fields can still be read while the
    // worker runs on to its boundary.
    void closing_during_a_run_stops_it_at_its_next_step() {
        type_inputs("sk-123", "任务");
        press_start();
        window->close();
        QVERIFY(!window->isVisible());
        QCOMPARE(shown_by(*window), STOPPING_STATE);
        scripted->reach_step_boundary();
        wait_for_end_of_run();
        // The text alone is compared, because idle() expects a visible key row and a hidden window
        // cannot have one.
        QCOMPARE(window->status_label->text(), STOPPED);
        QVERIFY(!should_exit);
    }

    // With no run there is no ending to lower the flag or replace the status. The flag stays up
    // until cleanup() resets it for the next test.
    void closing_when_idle_leaves_the_flag_set() {
        window->close();
        QCOMPARE(window->status_label->text(), STOPPING);
        QVERIFY(should_exit);
    }

    void destroying_the_window_during_a_run_waits_for_its_step_boundary() {
        type_inputs("sk-123", "任务");
        press_start();
        QPointer<AIWorker> worker = window->ai_thread;
        // window.reset() blocks this thread until the worker has ended, so the boundary has to
        // come from another one. It waits for should_exit first, because a boundary reached
        // earlier would be recorded as false and the worker would never wake.
        std::thread boundary([run = scripted] {
            while (!should_exit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            run->reach_step_boundary();
        });
        window.reset();
        boundary.join();
        // The worker must be gone by the time the window's destructor has returned, with no event
        // handling in between.
        QVERIFY(worker.isNull());
        // cleanup() reads window->is_ai_controlling, so it needs a window again.
        window = std::make_unique<AIWindow>();
    }

    void the_key_page_button_opens_the_provider_console() {
        UrlCatcher catcher;
        // While this handler is set, https addresses go to the catcher and no browser is started.
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        QTest::mouseClick(window->get_api_key_btn, Qt::LeftButton);
        // Removed before the comparison, which returns early on failure; otherwise the handler
        // would outlive the catcher on this stack frame.
        QDesktopServices::unsetUrlHandler("https");
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl("https://console.volcengine.com/ark/region:ark+cn-beijing/apiKey")});
    }
};

// The generated main() creates the QApplication that the widgets need. The .moc file is included
// below because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(TestAIWindow)
#include "test_ai_window.moc"
