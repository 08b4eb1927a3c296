#pragma once

#include <QPoint>
#include <QRect>

namespace tenvik {

// A target point strictly closer than this to the window's centre makes it jump.
constexpr int AI_COORDINATE_THRESHOLD = 500;
// The jump, along each axis.
constexpr int WINDOW_MOVE_DISTANCE = 600;

// Where a window stands, all in device pixels: its client area, the whole
// window with the frame the window manager puts around it, and the area of
// its monitor that task bars leave.
struct WindowPlace {
    QRect client;
    QRect frame;
    QRect available;
};

// Whether the target makes the window step aside: closer than the threshold
// to the client area's centre, or on the window itself (a large window).
bool must_dodge(const WindowPlace& place, QPointF target);

// The jump: the frame's new top left corner, 600 pixels along each axis from
// the centre (forward where the window still fits, else back), held within
// the available area.
QPoint jumped_position(const WindowPlace& place);

// Where the frame goes: the jump, unless the window would still cover the
// target there; then the corner of the available area nearest the jump that
// leaves the target free. The jump when no corner does (a screen too small).
QPoint position_clear_of(const WindowPlace& place, QPointF target);

}  // namespace tenvik
