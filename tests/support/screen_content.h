#pragma once

namespace tenvik::testing {

struct Rgb {
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
};

// Draws straight onto the root window of the display named by DISPLAY, which
// keeps the picture as long as no window covers it.
void fill_screen_rectangle(int x, int y, int width, int height, Rgb colour);

// A desktop-like picture over the whole screen: a photo-like background
// (smooth shapes with grain) and a few windows full of text.
void paint_desktop_scene();

}  // namespace tenvik::testing
