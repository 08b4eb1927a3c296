// ctest-labels: gui x11
#include <QLayout>
#include <QtTest>

#include "support/output_capture.h"
#include "support/virtual_display.h"
#include "settings/background_key_store.h"
#include "ui/ai_window.h"

using namespace tenvik;

// A screen of 1920 by 1040 without a window manager: the available area is the whole screen.
static testing::VirtualDisplay display(1920, 1040);

// Feeds screen points to the window and checks both the lines it prints and where it ends up. A
// point less than 500 pixels from the window's centre makes it jump, while a point at that
// distance, or one that comes when no run is active, leaves it in place. Each test and data row
// gets a fresh window from init(), is placed at a known geometry and then sends its points through
// handle_point().
class TestWindowDodging : public QObject {
    Q_OBJECT

    std::unique_ptr<AIWindow> window;

    // Places the window's client area exactly, below the contents' own minimum if need be.
    void place_window(const QRect& geometry) {
        // The layout would otherwise impose its own minimum size again and the exact geometry
        // would not be reached.
        window->layout()->setSizeConstraint(QLayout::SetNoConstraint);
        window->setMinimumSize(0, 0);
        window->setGeometry(geometry);
        QTRY_COMPARE(window->geometry(), geometry);
    }

    // Captures standard output only for the duration of the call, so the returned lines belong to
    // this one point.
    std::vector<std::string> handle_point(double x, double y) {
        testing::CoutCapture output;
        window->handle_ai_coordinate(x, y);
        return output.lines();
    }

private slots:
    void init() {
        window = std::make_unique<AIWindow>();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The stored key arrives from the background before the test looks at output.
        wait_for_api_key_store();
        QCoreApplication::processEvents();
        // Points are ignored without this flag, so the tests that expect a jump depend on it.
        window->is_ai_controlling = true;
    }
    void cleanup() { window.reset(); }

    void a_near_point_makes_the_window_jump_data() {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<QStringList>("expected_log");
        QTest::addColumn<QPoint>("expected_position");
        // QRect::center() rounds down: (100 + 619) / 2 gives 359 and (100 + 419) / 2 gives 259.
        // The offsets to the point are 341 and 241, hence 417.57. Both coordinates grow by 599.
        QTest::newRow("right and down") << QRect(100, 100, 520, 320) << 700.0 << 500.0
                                        << QStringList{"收到AI输出的坐标: (700.0, 500.0)", "窗口中心坐标：(359,259)",
                                                       "AI坐标与窗口中心的距离: 417.57像素",
                                                       "窗口从 (100, 100) 快速移动到 (699, 699)"}
                                        << QPoint(699, 699);
        // Another 599 to the right would end past 1920 and another 599 down past 1040, so both
        // coordinates drop by 601 instead.
        QTest::newRow("left and up") << QRect(1300, 700, 520, 320) << 1559.0 << 859.0
                                     << QStringList{"收到AI输出的坐标: (1559.0, 859.0)", "窗口中心坐标：(1559,859)",
                                                    "AI坐标与窗口中心的距离: 0.00像素",
                                                    "窗口从 (1300, 700) 快速移动到 (699, 99)"}
                                     << QPoint(699, 99);
        // At 2000 pixels the window fits on neither side, so x stays 0 while y still moves.
        QTest::newRow("wider than the screen") << QRect(0, 100, 2000, 320) << 999.0 << 259.0
                                               << QStringList{"收到AI输出的坐标: (999.0, 259.0)",
                                                              "窗口中心坐标：(999,259)",
                                                              "AI坐标与窗口中心的距离: 0.00像素",
                                                              "窗口从 (0, 100) 快速移动到 (0, 699)"}
                                               << QPoint(0, 699);
        // The half-pixel point shows that the distance is taken from the rounded centre (359,
        // 549): 0.5 on each axis gives 0.71.
        QTest::newRow("taller than the screen") << QRect(100, 0, 520, 1100) << 359.5 << 549.5
                                                << QStringList{"收到AI输出的坐标: (359.5, 549.5)",
                                                               "窗口中心坐标：(359,549)",
                                                               "AI坐标与窗口中心的距离: 0.71像素",
                                                               "窗口从 (100, 0) 快速移动到 (699, 0)"}
                                                << QPoint(699, 0);
    }
    void a_near_point_makes_the_window_jump() {
        QFETCH(QRect, geometry);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QStringList, expected_log);
        QFETCH(QPoint, expected_position);
        place_window(geometry);
        QStringList log;
        for (const std::string& line : handle_point(x, y)) log << QString::fromStdString(line);
        QCOMPARE(log, expected_log);
        QTRY_COMPARE(window->pos(), expected_position);
    }

    void a_point_exactly_at_the_threshold_does_not_move_the_window() {
        place_window(QRect(100, 100, 520, 320));
        // 859 - 359 is exactly 500, so the distance is printed but no fourth line about a move
        // follows.
        auto log = handle_point(859.0, 259.0);
        QCOMPARE(log, (std::vector<std::string>{"收到AI输出的坐标: (859.0, 259.0)", "窗口中心坐标：(359,259)",
                                                "AI坐标与窗口中心的距离: 500.00像素"}));
        // Gives a late move time to show up before the position is checked.
        QTest::qWait(50);
        QCOMPARE(window->pos(), QPoint(100, 100));
    }

    void points_are_ignored_while_no_run_is_active() {
        place_window(QRect(100, 100, 520, 320));
        window->is_ai_controlling = false;
        // This point is the window's centre, so only the cleared flag can keep it from jumping,
        // and not even the coordinates are printed.
        QVERIFY(handle_point(359.0, 259.0).empty());
        QTest::qWait(50);
        QCOMPARE(window->pos(), QPoint(100, 100));
    }

    void each_point_of_a_drag_is_handled_on_its_own() {
        place_window(QRect(100, 100, 520, 320));
        auto log = handle_point(359.0, 259.0);
        QCOMPARE(log.back(), std::string("窗口从 (100, 100) 快速移动到 (699, 699)"));
        // The next point is measured from the new position, so the move must have arrived first.
        QTRY_COMPARE(window->pos(), QPoint(699, 699));
        // The centre is now (958, 858). There is still room to the right, 1298 + 520 = 1818, but
        // not below, so x grows by 599 and y drops by 601.
        log = handle_point(958.0, 858.0);
        QCOMPARE(log.back(), std::string("窗口从 (699, 699) 快速移动到 (1298, 98)"));
        QTRY_COMPARE(window->pos(), QPoint(1298, 98));
    }
};

QTEST_MAIN(TestWindowDodging)
#include "test_window_dodging.moc"
