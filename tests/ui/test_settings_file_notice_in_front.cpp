// ctest-labels: gui x11
//
// The box that tells of an unusable settings file opens in front of the log
// console, which stays on top of other windows, under a real window manager.
#include <QApplication>
#include <QMessageBox>
#include <QtTest>
#include <algorithm>
#include <vector>

#include "log/log_window.h"
#include "settings/config.h"
#include "support/output_capture.h"
#include "support/recorded_desktop.h"
#include "support/scoped_directory.h"
#include "support/virtual_display.h"
#include "support/window_manager.h"
#include "ui/settings_file_notice.h"
// Last: X11's macros (Bool, Status) would break Qt's headers.
#include <X11/Xlib.h>

using namespace tenvik;

// Made before the application object connects to the display.
static testing::VirtualDisplay display(1280, 800);
static testing::WindowManager window_manager;

namespace {

// The position of the window's frame among the root's children, bottom first.
int stacking_position(Display* x_display, Window window) {
    Window root = DefaultRootWindow(x_display);
    Window top_level = window;
    for (;;) {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(x_display, top_level, &root_return, &parent, &children, &count)) return -1;
        if (children) XFree(children);
        if (parent == root) break;
        top_level = parent;
    }
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(x_display, root, &root_return, &parent, &children, &count);
    std::vector<Window> stack(children, children + count);
    if (children) XFree(children);
    auto found = std::find(stack.begin(), stack.end(), top_level);
    return found == stack.end() ? -1 : static_cast<int>(found - stack.begin());
}

}  // namespace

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
        Display* x_display = XOpenDisplay(nullptr);
        QVERIFY(x_display);
        QTRY_VERIFY(stacking_position(x_display, box->winId()) > stacking_position(x_display, console->winId()));
        QVERIFY(stacking_position(x_display, console->winId()) >= 0);
        XCloseDisplay(x_display);
        box->close();
        console->close();
    }
};

QTEST_MAIN(TestSettingsFileNoticeInFront)
#include "test_settings_file_notice_in_front.moc"
