// ctest-labels: gui
#include <QApplication>
#include <QMessageBox>
#include <QtTest>
#include <string>

#include "common/paths.h"
#include "settings/config.h"
#include "support/output_capture.h"
#include "support/recorded_desktop.h"
#include "support/scoped_directory.h"
#include "ui/settings_file_notice.h"

using namespace tenvik;

// A settings file that is there but cannot be parsed at start-up is told in
// the log and in a box that waits for nobody; a good or missing one is not.
class TestSettingsFileNotice : public QObject {
    Q_OBJECT

private slots:
    void an_unparsable_file_is_shown_in_the_log_and_in_a_box() {
        testing::RecordedDesktop desktop;
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        // Broken twice over: a comma stands before the inner closing brace, and the outer object
        // is never closed.
        testing::write_file(folder.file("config.json"), "{\"api_config\": {\"model_name\": \"mine\",}");
        // Capturing starts before the settings are read, so the message is found whichever of the
        // next two calls logs it.
        testing::CoutCapture output;
        init_settings_at_startup();
        QMessageBox* box = announce_unusable_settings_file();
        // QVERIFY leaves the test on failure, so the box is not dereferenced below when it is
        // null.
        QVERIFY(box);
        QVERIFY(box->isVisible());
        // With no modal widget active, the box blocks no other window.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(box->windowTitle(), QString("Tenvik电脑"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        const std::string named = "配置文件 " + absolute_path("config.json") + " 无法读取或解析: 文件不是有效的JSON";
        QVERIFY(box->text().startsWith(QString::fromStdString(named)));
        QVERIFY2(output.text().find(named) != std::string::npos, output.text().c_str());
        box->close();
    }

    void a_missing_or_good_file_shows_nothing() {
        testing::RecordedDesktop desktop;
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        testing::CoutCapture output;
        // The folder is still empty here, which makes this the missing-file half.
        init_settings_at_startup();
        QVERIFY(announce_unusable_settings_file() == nullptr);
        testing::write_file(folder.file("config.json"), "{}");
        // Read again after the write; otherwise the second check would not be about the new file.
        init_settings_at_startup();
        QVERIFY(announce_unusable_settings_file() == nullptr);
    }
};

// Supplies main() with the QApplication that a message box needs, then runs the private slots as
// tests.
QTEST_MAIN(TestSettingsFileNotice)
#include "test_settings_file_notice.moc"
