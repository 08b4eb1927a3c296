#pragma once

namespace tenvik::testing::control_window_spots {

// Where the widgets sit inside the control window and the log console, in
// window pixels: the layout of margins, rows and spacing puts them there.
struct Spot {
    int x;
    int y;
};
inline constexpr Spot kKeyField{210, 95};
inline constexpr Spot kTaskBox{260, 185};
inline constexpr Spot kStartButton{135, 285};
inline constexpr Spot kStartButtonFace{60, 285};
inline constexpr Spot kStopButton{385, 285};
// The log console's save button, in its window's pixels.
inline constexpr Spot kSaveButton{144, 373};

}  // namespace tenvik::testing::control_window_spots
