// ctest-labels: gui
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <string>

#include "ui/startup_failure.h"

using namespace tenvik;

// Checks the title, text and icon of the message box that reports a startup failure. The reporting
// call returns only once its modal box is closed, so a timer queued beforehand runs inside the
// box's event loop, copies what is shown and accepts the box. The comparisons follow after that.
class TestStartupFailure : public QObject {
    Q_OBJECT

private slots:
    // What a user who started the program from a desktop icon gets to see.
    void a_startup_failure_is_shown_in_a_critical_message_box() {
        const std::string text = "配置文件的 mouse_config.failsafe 必须是 true 或 false";
        QString title, shown;
        // Differs from the expected icon, so a box that was never inspected fails the test.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            shown = box->text();
            icon = box->icon();
            box->accept();
        });
        report_startup_failure(text);
        QCOMPARE(title, QString("Tenvik电脑"));
        QCOMPARE(shown, QString::fromStdString(text));
        QCOMPARE(icon, QMessageBox::Critical);
    }
};

QTEST_MAIN(TestStartupFailure)
#include "test_startup_failure.moc"
