#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "common/log_print.h"
#include "common/number_format.h"
#include "ui/ai_window.h"

namespace tenvik {

namespace {

// The new centre along one axis: a jump forward when the window still fits
// before the far edge (measured with the exact half of its size), else back.
int jumped_centre(int centre, int window_size, int available_size) {
    bool fits_forward = centre + WINDOW_MOVE_DISTANCE < available_size - window_size / 2.0;
    return fits_forward ? centre + WINDOW_MOVE_DISTANCE : centre - WINDOW_MOVE_DISTANCE;
}

// The window's new edge along one axis: the upper bound first, then the lower,
// so that a window larger than the area ends at 0.
int clamped_edge(int centre, int window_size, int available_size) {
    return std::max(0, std::min(centre - window_size / 2, available_size - window_size));
}

// Where the screenshot's pixel (0, 0) is on Qt's desktop: the top left corner
// of all screens together, which is left of or above the primary screen's
// origin when a monitor is placed there.
QPoint screenshot_origin() { return QGuiApplication::primaryScreen()->virtualGeometry().topLeft(); }

}  // namespace

void AIWindow::handle_ai_coordinate(double x, double y) {
    if (!is_ai_controlling) return;
    log_print("收到AI输出的坐标: (" + format_real(x) + ", " + format_real(y) + ")");

    // The point is in screenshot pixels; the window is measured in them too.
    QRect window_rect = geometry();
    QPoint window_center = window_rect.center() - screenshot_origin();
    int window_center_x = window_center.x();
    int window_center_y = window_center.y();
    log_print("窗口中心坐标：(" + std::to_string(window_center_x) + "," + std::to_string(window_center_y) + ")");

    double dx = x - window_center_x;
    double dy = y - window_center_y;
    double distance = std::sqrt(dx * dx + dy * dy);
    log_print("AI坐标与窗口中心的距离: " + format_fixed2(distance) + "像素");

    if (distance < AI_COORDINATE_THRESHOLD) move_window_away(window_rect);
}

void AIWindow::move_window_away(const QRect& window_rect) {
    // The window stays on its own monitor, within what its task bars leave.
    QScreen* screen = QGuiApplication::screenAt(window_rect.center());
    QRect available = (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
    int w = window_rect.width();
    int h = window_rect.height();
    QPoint centre = window_rect.center() - available.topLeft();

    int new_x = available.left() +
                clamped_edge(jumped_centre(centre.x(), w, available.width()), w, available.width());
    int new_y = available.top() +
                clamped_edge(jumped_centre(centre.y(), h, available.height()), h, available.height());

    log_print("窗口从 (" + std::to_string(window_rect.left()) + ", " + std::to_string(window_rect.top()) +
              ") 快速移动到 (" + std::to_string(new_x) + ", " + std::to_string(new_y) + ")");
    move(new_x, new_y);
}

}  // namespace tenvik
