/*
 * Paints straight onto the root window of the current X display, either one plain rectangle or a
 * whole made-up desktop. The desktop is a background computed pixel by pixel, with text windows
 * drawn over it in list order, so later ones cover earlier ones. Each public call uses its own
 * connection and ends with XSync, so the server has processed the drawing when the call returns.
 * The grain and the words come from fixed seeds, which makes the picture repeatable for a given
 * screen.
 */
#include "support/screen_content.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tenvik::testing {

namespace {

struct Connection {
    Connection() : display(XOpenDisplay(nullptr)) {
        // After this throw the destructor does not run, so XCloseDisplay never gets a null
        // display.
        if (!display) throw std::runtime_error("cannot open the display to paint on");
    }
    ~Connection() { XCloseDisplay(display); }
    Display* display;
};

// Fits an 8-bit value into the bits of a colour mask. For the mask 0xF800, which has 5 bits, 200
// becomes 200 >> 3 = 25 and then 25 << 11 = 0xC800.
unsigned long channel(unsigned char value, unsigned long mask) {
    int bits = std::popcount(mask);
    unsigned long scaled = bits >= 8 ? static_cast<unsigned long>(value) << (bits - 8) : value >> (8 - bits);
    return (scaled << std::countr_zero(mask)) & mask;
}

// Composes the pixel from the visual's masks without asking a colormap, which suits TrueColor
// visuals.
unsigned long pixel_of(Display* display, Rgb colour) {
    Visual* visual = DefaultVisual(display, DefaultScreen(display));
    return channel(colour.red, visual->red_mask) | channel(colour.green, visual->green_mask) |
           channel(colour.blue, visual->blue_mask);
}

// Deterministic grain, so that every run paints the same picture.
struct Grain {
    std::uint32_t state = 12345;
    // Gives a value from -spread to spread, both included: a spread of 6 takes the remainder by
    // 13, 0 to 12, and subtracts 6. The upper half of the state is used because the low bits of
    // such a generator repeat after short periods.
    int next(int spread) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(2 * spread + 1)) - spread;
    }
};

// At the centre of the sun red reaches 90 + 30 + 140 = 260 before grain, which would wrap to 4
// without the clamp.
unsigned char clamp_byte(double value) { return static_cast<unsigned char>(std::lround(std::fmin(255, std::fmax(0, value)))); }

void paint_background(Display* display, int width, int height) {
    int screen = DefaultScreen(display);
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                                 ZPixmap, 0, nullptr, static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) throw std::runtime_error("cannot create the background image");
    // XDestroyImage releases this buffer with free, so it must come from malloc. The row size is
    // the one XCreateImage worked out from the width and the 32-bit padding.
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    Grain grain;
    for (int y = 0; y < height; ++y) {
        double v = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x) {
            double u = static_cast<double>(x) / width;
            // A sky-to-field gradient with soft hills and a sun, then grain.
            double hill = 0.6 + 0.08 * std::sin(u * 9.0) + 0.05 * std::sin(u * 23.0 + 1.3);
            // 1 at the centre, 0.7 across and 0.25 down, and about 0.55 at a distance of 0.1.
            double sun = std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.25) * (v - 0.25)) * 60.0);
            Rgb colour;
            // The hill line stays between 0.47 and 0.73 of the height, as the two waves add at
            // most 0.13 either way.
            if (v < hill) {
                // A braced list is evaluated left to right, so the grain is drawn for red, green
                // and blue in a fixed order.
                colour = {clamp_byte(90 + 120 * v + 140 * sun + grain.next(6)),
                          clamp_byte(140 + 90 * v + 120 * sun + grain.next(6)),
                          clamp_byte(230 - 60 * v + 20 * sun + grain.next(6))};
            } else {
                double texture = 20 * std::sin(x * 0.05 + std::sin(y * 0.03) * 4);
                colour = {clamp_byte(60 + texture + 60 * (v - hill) + grain.next(18)),
                          clamp_byte(120 + texture + grain.next(18)),
                          clamp_byte(40 + texture / 2 + grain.next(18))};
            }
            XPutPixel(image, x, y, pixel_of(display, colour));
        }
    }
    GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
    XPutImage(display, DefaultRootWindow(display), gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(display, gc);
    XDestroyImage(image);
}

void paint_text_window(Display* display, GC gc, int x, int y, int width, int height, int seed) {
    Window root = DefaultRootWindow(display);
    XSetForeground(display, gc, pixel_of(display, {60, 63, 70}));
    XFillRectangle(display, root, gc, x, y, static_cast<unsigned>(width), 28);
    XSetForeground(display, gc, pixel_of(display, {250, 250, 248}));
    // The body is what the 28-pixel title bar leaves, so the height must be above 28: a negative
    // difference would turn into a huge unsigned size.
    XFillRectangle(display, root, gc, x, y + 28, static_cast<unsigned>(width), static_cast<unsigned>(height - 28));
    XSetForeground(display, gc, pixel_of(display, {235, 235, 235}));
    std::string title = "Terminal " + std::to_string(seed) + " - ~/projects/tenvik";
    XDrawString(display, root, gc, x + 10, y + 19, title.c_str(), static_cast<int>(title.size()));
    static const char* const words[] = {"build", "capture", "screen", "pointer", "status", "warning", "model",
                                        "request", "0.6667", "1280x720", "done", "[INFO]", "->", "step", "png"};
    XSetForeground(display, gc, pixel_of(display, {25, 25, 30}));
    Grain grain{static_cast<std::uint32_t>(seed * 7919)};
    // XDrawString takes the baseline, so the first text line sits 20 pixels below the title bar,
    // and the last stays more than 6 above the bottom edge.
    for (int line_y = y + 48; line_y < y + height - 6; line_y += 16) {
        std::string line;
        // 4 to 12 words, as next(4) gives -4 to 4.
        int words_in_line = 4 + (grain.next(4) + 4);
        // next(7) + 7 runs from 0 to 14, one index for each of the 15 words.
        for (int i = 0; i < words_in_line; ++i) line += std::string(words[(grain.next(7) + 7) % 15]) + " ";
        XDrawString(display, root, gc, x + 8, line_y, line.c_str(), static_cast<int>(line.size()));
    }
}

}  // namespace

void fill_screen_rectangle(int x, int y, int width, int height, Rgb colour) {
    Connection connection;
    Display* display = connection.display;
    // A new GC clips by child windows, so the rectangle shows only where no mapped window covers
    // the root.
    GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
    XSetForeground(display, gc, pixel_of(display, colour));
    XFillRectangle(display, DefaultRootWindow(display), gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    XFreeGC(display, gc);
    XSync(display, False);
}

void paint_desktop_scene() {
    Connection connection;
    Display* display = connection.display;
    int screen = DefaultScreen(display);
    int width = DisplayWidth(display, screen);
    int height = DisplayHeight(display, screen);
    paint_background(display, width, height);
    GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
    // Windows in proportion to the screen, overlapping like a busy desktop.
    const double boxes[][4] = {{0.04, 0.06, 0.42, 0.48}, {0.30, 0.20, 0.45, 0.55}, {0.62, 0.08, 0.34, 0.40},
                               {0.55, 0.55, 0.40, 0.38}, {0.06, 0.62, 0.36, 0.30}};
    int seed = 1;
    for (const auto& box : boxes) {
        // On a 1280x720 screen the first box lands at 51,43 with a size of 537x345, fractions cut
        // off.
        paint_text_window(display, gc, static_cast<int>(box[0] * width), static_cast<int>(box[1] * height),
                          static_cast<int>(box[2] * width), static_cast<int>(box[3] * height), seed++);
    }
    XFreeGC(display, gc);
    XSync(display, False);
}

}  // namespace tenvik::testing
