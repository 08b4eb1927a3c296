// ctest-labels: gui
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTextEdit>
#include <QRegularExpression>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>

#include "common/log_print.h"
#include "log/log_window.h"
#include "log_view_probe.h"
#include "support/scoped_directory.h"
#include "support/style_rules.h"
#include "support/tree_paths.h"

using tenvik::LogWindow;
using tenvik::testing::paragraph_colour;
using tenvik::testing::view_lines;

namespace {

// Drives real LogWindow objects through printing, typed entries, trimming, clearing, saving and
// closing, and compares the view's text, paragraph colours, line count and saved file. Each test
// builds its own window, which takes over std::cout and std::cerr until it is closed or destroyed.
// Text printed on the GUI thread is in the view when the print call returns, so the checks follow
// without waiting. The start line is paragraph 0 and counts as a line, which is why expected
// counts begin at 1 and colour loops at paragraph 1.
const QString START_LINE = QStringLiteral("=== 后台日志窗口已启动 ===");

// The log is saved as a text file, with the system's own line ends.
QString as_saved(QString text) {
    // On Windows "a\nb\n" is expected as "a\r\nb\r\n". The text is taken by value because
    // replace() changes it in place.
    return QSysInfo::kernelType() == QLatin1String("winnt") ? text.replace("\n", "\r\n") : text;
}
const QColor INFO_BLUE(QStringLiteral("#2196f3"));
const QColor ERROR_RED(QStringLiteral("#ff5252"));

// What the view shows after its start line.
QString shown_after_start(const LogWindow& window) {
    // The extra 1 skips the line feed after the start line. This holds only while the start line
    // is still first, so not after trimming or clearing.
    return window.log_text()->toPlainText().mid(START_LINE.size() + 1);
}

}  // namespace

// Qt Test runs the private slots in the order declared here, initTestCase() first. A slot ending
// in _data is no test of its own: it fills the table for the slot it is named after.
class LogWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Must come before the first window, which remembers the buffers it finds under the streams;
    // closing_gives_the_streams_back() compares against these.
    void initTestCase() { tenvik::testing::original_streams(); }
    void window_has_its_texts_fonts_and_style_sheets();
    void printed_text_is_assembled_into_lines();
    void log_types_choose_colour_and_form();
    void trimming_removes_the_oldest_whole_lines_data();
    void trimming_removes_the_oldest_whole_lines();
    void long_lines_cannot_outgrow_the_line_limit();
    void clearing_leaves_only_the_clearing_note();
    void saving_twice_keeps_the_first_confirmation_only();
    void saving_into_an_unwritable_place_shows_the_failure_in_red();
    void closing_gives_the_streams_back();
    void screenshot_of_every_log_type();
};

void LogWindowTest::window_has_its_texts_fonts_and_style_sheets() {
    using tenvik::testing::style_rules;
    LogWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("后台日志"));
    QCOMPARE(window.geometry(), QRect(800, 100, 600, 400));
    QCOMPARE(window.windowType(), Qt::Window);
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(window.max_log_lines(), 1000);
    QCOMPARE(style_rules(window.styleSheet()), QStringLiteral("QWidget { background-color: #f5f5f5; }"));

    // Without a name findChild() returns a label it meets in the window's tree, so the checks
    // below count on the title being the only QLabel.
    auto* title_label = window.findChild<QLabel*>();
    QVERIFY(title_label);
    QCOMPARE(title_label->text(), QStringLiteral("后台执行日志"));
    QCOMPARE(title_label->font().family(), QStringLiteral("Microsoft YaHei"));
    QCOMPARE(title_label->font().pointSize(), 14);
    QVERIFY(title_label->font().bold());
    QCOMPARE(title_label->alignment(), Qt::AlignCenter);
    QCOMPARE(style_rules(title_label->styleSheet()),
             QStringLiteral("QLabel { color: #1976d2; padding: 8px; margin-bottom: 5px; background-color: #e3f2fd; "
                            "border-radius: 8px; font-weight: bold; border: 1px solid #bbdefb; }"));

    QVERIFY(window.log_text()->isReadOnly());
    QCOMPARE(window.log_text()->font().family(), QStringLiteral("Consolas"));
    QCOMPARE(window.log_text()->font().pointSize(), 10);
    QCOMPARE(style_rules(window.log_text()->styleSheet()),
             QStringLiteral("QTextEdit { background-color: #263238; color: #eeffff; border: 1px solid #37474f; "
                            "border-radius: 5px; padding: 5px; }"));

    // %1 is the button's normal background and %2 the one under the mouse; the rest is common to
    // both buttons.
    const QString button = QStringLiteral(
        "QPushButton { background-color: %1; color: white; border: none; padding: 8px 16px; border-radius: 4px; "
        "font-weight: bold; }\nQPushButton:hover { background-color: %2; }");
    QCOMPARE(window.clear_btn()->text(), QStringLiteral("清空日志"));
    QCOMPARE(style_rules(window.clear_btn()->styleSheet()), button.arg("#f44336", "#d32f2f"));
    QCOMPARE(window.save_btn()->text(), QStringLiteral("保存日志"));
    QCOMPARE(style_rules(window.save_btn()->styleSheet()), button.arg("#4caf50", "#388e3c"));

    auto* main_layout = qobject_cast<QVBoxLayout*>(window.layout());
    QVERIFY(main_layout);
    QCOMPARE(main_layout->spacing(), 8);
    QCOMPARE(main_layout->contentsMargins(), QMargins(10, 10, 10, 10));
    QCOMPARE(main_layout->indexOf(title_label), 0);
    QCOMPARE(main_layout->indexOf(window.log_text()), 1);
    auto* button_layout = qobject_cast<QHBoxLayout*>(main_layout->itemAt(2)->layout());
    QVERIFY(button_layout);
    QCOMPARE(button_layout->indexOf(window.clear_btn()), 0);
    QCOMPARE(button_layout->indexOf(window.save_btn()), 1);
    QVERIFY(button_layout->itemAt(2)->spacerItem());
}

void LogWindowTest::printed_text_is_assembled_into_lines() {
    struct Case {
        const char* name;
        std::function<void()> print;
        QString shown;
    };
    // The rows fix three rules. Blank lines are dropped. Text without a line feed is held back
    // until the line feed or an explicit flush of std::cout comes. Each stream holds its own
    // unfinished line: "err-" waits while "out-line" is completed and shown first, although
    // std::cerr by default flushes after every output.
    const Case cases[] = {
        {"three lines with a blank middle one", [] { std::cout << "first\n\nthird\n"; }, "first\nthird\n"},
        {"a lone line feed", [] { tenvik::log_print(); }, ""},
        {"abc without a line feed", [] { std::cout << "abc"; }, ""},
        {"abc then def and a line feed", [] { std::cout << "abc"; std::cout << "def\n"; }, "abcdef\n"},
        {"flush after abc", [] { std::cout << "abc" << std::flush; }, "abc"},
        {"log_print", [] { tenvik::log_print("步骤", 3, 1.5); }, "步骤 3 1.5\n"},
        {"standard error in pieces", [] { std::cerr << "错误: " << 42 << '\n'; }, "错误: 42\n"},
        {"standard error with endl", [] { std::cerr << "warn" << std::endl; }, "warn\n"},
        {"both streams keep their own pending line",
         [] { std::cerr << "err-"; std::cout << "out-"; std::cout << "line\n"; std::cerr << "line\n"; },
         "out-line\nerr-line\n"},
    };
    for (const Case& test_case : cases) {
        // A new window for each case keeps an unfinished line, such as the lone "abc", from
        // running into the next case.
        LogWindow window;
        test_case.print();
        QVERIFY2(shown_after_start(window) == test_case.shown,
                 qPrintable(QStringLiteral("%1: shown [%2]").arg(test_case.name, shown_after_start(window))));
        // Line feeds are counted, not paragraphs: "first\nthird\n" gives 1 + 2 = 3, while the
        // flushed "abc" is visible but leaves the count at 1.
        QCOMPARE(window.log_count(), 1 + static_cast<int>(test_case.shown.count(QLatin1Char('\n'))));
        QCOMPARE(paragraph_colour(window, 0), INFO_BLUE);
        for (int paragraph = 1; paragraph < view_lines(window).size(); ++paragraph)
            QVERIFY2(!paragraph_colour(window, paragraph).isValid(), test_case.name);
    }
}

void LogWindowTest::log_types_choose_colour_and_form() {
    struct Case {
        QString log_type;
        QString text;
        QString shown;
        QColor colour;
    };
    // An unknown type such as "other" gets a colour set explicitly, whereas "normal" sets none,
    // hence the invalid QColor(). Markup is interpreted for "info", so its tags vanish from the
    // shown text, but "normal" shows them literally.
    const Case cases[] = {
        {"error", "坏了\n", "坏了", QColor("#ff5252")},
        {"warning", "小心\n", "小心", QColor("#ff9800")},
        {"info", "提示\n", "提示", QColor("#2196f3")},
        {"other", "别的\n", "别的", QColor("#eeffff")},
        {"normal", "普通\n", "普通", QColor()},
        {"info", "a<b>b</b>c\n", "abc", QColor("#2196f3")},
        {"normal", "a<b>b</b>c\n", "a<b>b</b>c", QColor()},
        {"info", "one\ntwo\n", "one\ntwo", QColor("#2196f3")},
    };
    for (const Case& test_case : cases) {
        LogWindow window;
        window.append_log(test_case.text, test_case.log_type);
        const QString context = test_case.log_type + ": " + test_case.text;
        QVERIFY2(shown_after_start(window) == test_case.shown + "\n", qPrintable(context));
        // Counted from the text passed in, since the shown column leaves out the last line feed:
        // "one\ntwo\n" gives 1 + 2 = 3.
        QCOMPARE(window.log_count(), 1 + static_cast<int>(test_case.text.count(QLatin1Char('\n'))));
        for (int paragraph = 1; paragraph < view_lines(window).size(); ++paragraph)
            QVERIFY2(paragraph_colour(window, paragraph) == test_case.colour, qPrintable(context));
    }
}

void LogWindowTest::trimming_removes_the_oldest_whole_lines_data() {
    QTest::addColumn<bool>("first_line_wraps");
    QTest::newRow("short lines") << false;
    QTest::newRow("first printed line wraps") << true;
}

// A wrapped line is one line: trimming takes whole lines of text, however
// the view lays them out.
void LogWindowTest::trimming_removes_the_oldest_whole_lines() {
    QFETCH(bool, first_line_wraps);
    LogWindow window;
    // Wrapping depends on the view's real width, so the window has to be on screen before the long
    // line is laid out.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The start line is counted line 1; printed line n is counted line n + 1.
    if (first_line_wraps) std::cout << std::string(400, 'w') << '\n';
    const int first_numbered = first_line_wraps ? 2 : 1;
    for (int number = first_numbered; number < 1000; ++number) tenvik::log_print("line", number);
    // Exactly at the limit nothing has been trimmed yet; the next line is what sets it off.
    QCOMPARE(window.log_count(), 1000);
    QCOMPARE(view_lines(window).size(), 1000);
    if (first_line_wraps) QVERIFY(window.log_text()->document()->findBlockByNumber(1).layout()->lineCount() > 1);

    tenvik::log_print("line", 1000);
    // The new line makes 1001, and 1001 - 250 = 751.
    QCOMPARE(window.log_count(), 751);
    // 250 lines went: the start line and the printed lines before line 250.
    QCOMPARE(view_lines(window).size(), 751);
    QCOMPARE(view_lines(window).first(), QStringLiteral("line 250"));
    QCOMPARE(view_lines(window).last(), QStringLiteral("line 1000"));
}

// Model replies are long: 10 000 lines of some 310 characters, each wrapping
// over several displayed lines, leave no more than the limit in the view, and
// the first line kept is whole.
void LogWindowTest::long_lines_cannot_outgrow_the_line_limit() {
    LogWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const std::string filler(300, 'x');
    for (int number = 1; number <= 10000; ++number) tenvik::log_print(number, filler);

    const QStringList lines = view_lines(window);
    QVERIFY2(lines.size() <= window.max_log_lines(), qPrintable(QString::number(lines.size())));
    // The document has one block more than view_lines() returns: the empty one after the last line
    // feed.
    QCOMPARE(window.log_text()->document()->blockCount(), lines.size() + 1);
    QCOMPARE(lines.size(), window.log_count());
    // A first line cut anywhere would lack its number or some of the 300 x's, and so fail to
    // match.
    const QString whole_line = QStringLiteral("^\\d+ x{300}$");
    QVERIFY2(QRegularExpression(whole_line).match(lines.first()).hasMatch(), qPrintable(lines.first().left(40)));
    QCOMPARE(lines.last(), QStringLiteral("10000 ") + QString::fromStdString(filler));
}

void LogWindowTest::clearing_leaves_only_the_clearing_note() {
    LogWindow window;
    for (int number = 0; number < 20; ++number) tenvik::log_print("line", number);
    QTest::mouseClick(window.clear_btn(), Qt::LeftButton);
    QCOMPARE(window.log_text()->toPlainText(), QStringLiteral("=== 日志已清空 ===\n"));
    QCOMPARE(window.log_count(), 1);
    QCOMPARE(paragraph_colour(window, 0), INFO_BLUE);
}

void LogWindowTest::saving_twice_keeps_the_first_confirmation_only() {
    tenvik::testing::TemporaryDirectory directory;
    // The log goes to the current directory. Declared second, this object is destroyed before the
    // temporary directory is.
    tenvik::testing::WorkingDirectory inside(directory.path());
    LogWindow window;
    tenvik::log_print("第一行");
    std::cerr << "second line\n";

    QTest::mouseClick(window.save_btn(), Qt::LeftButton);
    const std::string first_file = tenvik::testing::read_file(directory.path() / "tenvik_log.txt");
    // The file holds what the view showed before the click; the confirmation is added only after
    // writing.
    QCOMPARE(QString::fromStdString(first_file), as_saved(START_LINE + "\n第一行\nsecond line\n"));
    QCOMPARE(view_lines(window).last(), QStringLiteral("日志已保存到 tenvik_log.txt"));
    QCOMPARE(paragraph_colour(window, 3), INFO_BLUE);

    QTest::mouseClick(window.save_btn(), Qt::LeftButton);
    const std::string second_file = tenvik::testing::read_file(directory.path() / "tenvik_log.txt");
    // The file is replaced, not appended to. It now includes the first confirmation but not the
    // second, while the view has both: 1 + 2 + 2 = 5 lines.
    QCOMPARE(QString::fromStdString(second_file),
             as_saved(START_LINE + "\n第一行\nsecond line\n日志已保存到 tenvik_log.txt\n"));
    QCOMPARE(view_lines(window).size(), 5);
}

void LogWindowTest::saving_into_an_unwritable_place_shows_the_failure_in_red() {
    tenvik::testing::TemporaryDirectory directory;
    tenvik::testing::WorkingDirectory inside(directory.path());
    // A directory in the file's place stops even a privileged writer.
    std::filesystem::create_directory(directory.path() / "tenvik_log.txt");
    LogWindow window;
    tenvik::log_print("kept");

    window.save_log();
    const QString last = view_lines(window).last();
    // Some reason must follow the prefix; its wording is not compared here.
    QVERIFY2(last.startsWith(QStringLiteral("保存日志失败: ")) && last.size() > QStringLiteral("保存日志失败: ").size(),
             qPrintable(last));
    QCOMPARE(paragraph_colour(window, view_lines(window).size() - 1), ERROR_RED);
    QCOMPARE(view_lines(window).size(), 3);
    // The failed save must leave the directory as it was.
    QVERIFY(std::filesystem::is_directory(directory.path() / "tenvik_log.txt"));
}

void LogWindowTest::closing_gives_the_streams_back() {
    tenvik::testing::OriginalStreams& original = tenvik::testing::original_streams();
    // The buffers last as long as the process, so output from earlier tests has to go first.
    original.clear();
    std::streambuf* const stdout_buffer = std::cout.rdbuf();
    {
        LogWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.original_stdout(), static_cast<std::streambuf*>(&original.out));
        QCOMPARE(window.original_stderr(), static_cast<std::streambuf*>(&original.err));
        tenvik::log_print("while open");
        // With no line feed or flush this stays pending, and closing drops it: it reaches neither
        // the view nor the original buffer.
        std::cout << "pending";
        QVERIFY(window.close());
        QVERIFY(!window.isVisible());

        tenvik::log_print("after close");
        std::cerr << "error after close" << std::endl;
        // Showing the window again does not take the streams over a second time, so "shown again"
        // goes to the original buffer and the count stays at 2.
        window.show();
        tenvik::log_print("shown again");
        QCOMPARE(view_lines(window).last(), QStringLiteral("while open"));
        QCOMPARE(window.log_count(), 2);
    }
    // The pending text was the console's and is not shown anywhere.
    QCOMPARE(QString::fromStdString(original.out.str()), QStringLiteral("after close\nshown again\n"));
    QCOMPARE(QString::fromStdString(original.err.str()), QStringLiteral("error after close\n"));
    // Checked after the window is destroyed too, so its destructor must not disturb streams that
    // close() already gave back.
    QCOMPARE(std::cout.rdbuf(), stdout_buffer);
}

void LogWindowTest::screenshot_of_every_log_type() {
    LogWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    tenvik::log_print("普通输出: 第 1 步, 坐标", 960.0, 540.0);
    std::cerr << "标准错误输出 (normal)\n";
    window.append_log("信息: info line\n", "info");
    window.append_log("警告: warning line\n", "warning");
    window.append_log("错误: error line\n", "error");
    window.append_log("其他类型: other type\n", "other");
    tenvik::log_print("✅ 任务完成");
    // Runs the event loop for a moment so that outstanding layout and paint events are handled
    // before the grab.
    QTest::qWait(100);

    const QString path = QString::fromStdString(tenvik::testing::build_tree_file("log_console_screenshot.png"));
    // No pixels are compared: the test asks only that a picture is written and is not empty.
    QVERIFY(window.grab().save(path));
    QVERIFY(QFileInfo(path).size() > 0);
}

// Creates the application object, which widgets need, before running the slots.
QTEST_MAIN(LogWindowTest)
#include "test_log_window.moc"
