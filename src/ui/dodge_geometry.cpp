#include "ui/dodge_geometry.h"

#include <QLineF>
#include <algorithm>
#include <array>
#include <cmath>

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

bool covers(QPoint frame_top_left, QSize frame_size, QPointF target) {
    return QRectF(frame_top_left, frame_size).contains(target);
}

}  // namespace

bool must_dodge(const WindowPlace& place, QPointF target) {
    QPoint centre = place.client.center();
    double distance = std::hypot(target.x() - centre.x(), target.y() - centre.y());
    return distance < AI_COORDINATE_THRESHOLD || QRectF(place.frame).contains(target);
}

QPoint jumped_position(const WindowPlace& place) {
    const QRect& available = place.available;
    int w = place.client.width();
    int h = place.client.height();
    QPoint centre = place.client.center() - available.topLeft();
    return available.topLeft() +
           QPoint(clamped_edge(jumped_centre(centre.x(), w, available.width()), w, available.width()),
                  clamped_edge(jumped_centre(centre.y(), h, available.height()), h, available.height()));
}

QPoint position_clear_of(const WindowPlace& place, QPointF target) {
    QPoint jumped = jumped_position(place);
    QSize size = place.frame.size();
    if (!covers(jumped, size, target)) return jumped;
    const QRect& area = place.available;
    int right = std::max(area.left(), area.left() + area.width() - size.width());
    int bottom = std::max(area.top(), area.top() + area.height() - size.height());
    std::array<QPoint, 4> corners{QPoint(area.left(), area.top()), QPoint(right, area.top()),
                                  QPoint(area.left(), bottom), QPoint(right, bottom)};
    std::stable_sort(corners.begin(), corners.end(), [&](QPoint a, QPoint b) {
        return QLineF(a, jumped).length() < QLineF(b, jumped).length();
    });
    for (QPoint corner : corners) {
        if (!covers(corner, size, target)) return corner;
    }
    return jumped;
}

}  // namespace tenvik
