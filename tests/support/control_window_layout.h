#pragma once

namespace tenvik::testing {

// A point of a window in Qt's pixels of that window (device pixels when Qt
// does not scale): where the layout of margins, rows and spacing puts the
// widgets of the control window and of the log console under X11's fonts.
struct Spot {
    int x;
    int y;
};

inline constexpr Spot kKeyField{210, 95};
inline constexpr Spot kTaskBox{260, 185};
inline constexpr Spot kStartButton{135, 285};
inline constexpr Spot kStartButtonFace{60, 285};
inline constexpr Spot kStopButton{385, 285};
// The log console's buttons.
inline constexpr Spot kClearButton{50, 373};
inline constexpr Spot kSaveButton{144, 373};

}  // namespace tenvik::testing
