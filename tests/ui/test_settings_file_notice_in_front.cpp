// ctest-labels: gui
//
// The box that tells of an unusable settings file opens in front of the log
// console, which stays on top of other windows: under a real window manager
// on X11, and on Windows.
#include <QApplication>
#include <QMessageBox>
#include <QtTest>

#include "log/log_window.h"
#include "settings/config.h"
#include "support/output_capture.h"
#include "support/recorded_desktop.h"
#include "support/scoped_directory.h"
#include "support/window_stacking.h"
#include "ui/settings_file_notice.h"
#ifndef _WIN32
#include "support/virtual_display.h"
#include "support/window_manager.h"
#endif

using namespace tenvik;

#ifndef _WIN32
// Made before the application object connects to the display.
static testing::VirtualDisplay display(1280, 800);
static testing::WindowManager window_manager;
#endif

class TestSettingsFileNoticeInFront : public QObject {
    Q_OBJECT

private slots:
    void the_box_opens_in_front_of_the_log_console() {
        testing::RecordedDesktop desktop;
        testing::TemporaryDirectory folder;
        testing::WorkingDirectory inside(folder.path());
        testing::write_file(folder.file("config.json"), "{\"api_config\": {\"model_name\": \"mine\",}");
        LogWindow* console = init_log_window();
        QVERIFY(QTest::qWaitForWindowExposed(console));
        {
            testing::CoutCapture output;
            init_settings_at_startup();
        }
        QMessageBox* box = announce_unusable_settings_file();
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        const auto box_window = static_cast<NativeWindowHandle>(box->winId());
        const auto console_window = static_cast<NativeWindowHandle>(console->winId());
        QTRY_VERIFY(testing::shown_above(box_window, console_window));
        box->close();
        console->close();
    }
};

QTEST_MAIN(TestSettingsFileNoticeInFront)
#include "test_settings_file_notice_in_front.moc"
