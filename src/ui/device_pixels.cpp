/*
 * Converts between Qt's logical pixels and device pixels by scaling the offset from the screen's
 * top left corner, which itself stays fixed.
 */
#include "ui/device_pixels.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace tenvik {

namespace {

// Rounds to the nearest pixel, halves away from zero: 5 at factor 1.5 is 7.5 and gives 8.
int scaled(int value, double factor) { return static_cast<int>(std::lround(value * factor)); }

ScreenScale scale_of(const QScreen& screen) { return {screen.geometry(), screen.devicePixelRatio()}; }

}  // namespace

QPoint ScreenScale::to_device(QPoint logical_point) const {
    QPoint origin = logical.topLeft();
    QPoint offset = logical_point - origin;
    // With the corner at (1920, 0) and factor 1.5, (2020, 100) has offset (100, 100) and becomes
    // (2070, 150).
    return origin + QPoint(scaled(offset.x(), factor), scaled(offset.y(), factor));
}

QRect ScreenScale::to_device(const QRect& logical_rect) const {
    return QRect(to_device(logical_rect.topLeft()),
                 QSize(scaled(logical_rect.width(), factor), scaled(logical_rect.height(), factor)));
}

QPoint ScreenScale::to_logical(QPoint device_point) const {
    QPoint origin = logical.topLeft();
    QPoint offset = device_point - origin;
    return origin + QPoint(scaled(offset.x(), 1 / factor), scaled(offset.y(), 1 / factor));
}

ScreenScale screen_scale_of(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    // With no screen at all, the default factor 1.0 leaves points unchanged.
    return screen ? scale_of(*screen) : ScreenScale{};
}

}  // namespace tenvik
