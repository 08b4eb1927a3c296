#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <string>

#include "common/log_print.h"
#include "common/number_format.h"
#include "log/log_window.h"
#include "ui/ai_window.h"
#include "ui/device_pixels.h"
#include "ui/dodge_geometry.h"

namespace tenvik {

namespace {

// Where the screenshot's pixel (0, 0) is on the desktop: the top left corner
// of all screens together, which is left of or above the primary screen's
// origin when a monitor is placed there. Qt keeps screens' corners in device
// pixels.
QPoint screenshot_origin() { return QGuiApplication::primaryScreen()->virtualGeometry().topLeft(); }

std::string point_text(QPoint point) {
    return "(" + std::to_string(point.x()) + ", " + std::to_string(point.y()) + ")";
}

// The window where the window system has it, in device pixels: the target
// points' pixels, whatever Qt's scaling.
WindowPlace place_of(const QWidget& window) {
    ScreenScale scale = screen_scale_of(window);
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return {scale.to_device(window.geometry()), scale.to_device(window.frameGeometry()),
            scale.to_device(screen->availableGeometry())};
}

// Steps the window out of the way of the target (desktop device pixels) on
// its own monitor, saying so with `name` in front of the move line.
void step_aside(QWidget& window, const WindowPlace& place, QPointF target, const std::string& name) {
    QPoint new_position = position_clear_of(place, target);
    log_print(name + "从 " + point_text(place.client.topLeft()) + " 快速移动到 " + point_text(new_position));
    window.move(screen_scale_of(window).to_logical(new_position));
}

}  // namespace

void AIWindow::handle_ai_coordinate(double x, double y) {
    if (!is_ai_controlling) return;
    log_print("收到AI输出的坐标: (" + format_real(x) + ", " + format_real(y) + ")");

    // The point is in screenshot pixels; the windows are measured in them too.
    QPointF target = QPointF(x, y) + screenshot_origin();
    WindowPlace place = place_of(*this);
    QPoint window_center = place.client.center() - screenshot_origin();
    log_print("窗口中心坐标：(" + std::to_string(window_center.x()) + "," + std::to_string(window_center.y()) + ")");
    double distance = std::hypot(target.x() - place.client.center().x(), target.y() - place.client.center().y());
    log_print("AI坐标与窗口中心的距离: " + format_fixed2(distance) + "像素");
    if (must_dodge(place, target)) step_aside(*this, place, target, "窗口");

    // The log console stays on top too: it steps aside by the same rule.
    if (LogWindow* console = log_window_instance; console && console->isVisible()) {
        WindowPlace console_place = place_of(*console);
        if (must_dodge(console_place, target)) step_aside(*console, console_place, target, "后台日志窗口");
    }
}

}  // namespace tenvik
