#pragma once

#include <QPoint>
#include <QRect>

class QScreen;
class QWidget;

namespace tenvik {

// One screen as Qt scales it: its geometry in Qt's logical pixels and the
// factor from logical to device pixels (QT_SCALE_FACTOR, per-screen factors).
// Qt keeps a screen's top left corner where it is in device pixels and
// scales the rest from there.
struct ScreenScale {
    QRect logical;
    double factor = 1.0;

    QPoint to_device(QPoint logical_point) const;
    QRect to_device(const QRect& logical_rect) const;
    QPoint to_logical(QPoint device_point) const;
};

// The scale of the screen Qt puts the window on.
ScreenScale screen_scale_of(const QWidget& window);

}  // namespace tenvik
