#!/usr/bin/python3
"""A Wayland-native test window (GTK 3) covering a monitor, for the GNOME tests.

Arguments: the monitor's scale, and a logical point of the monitor to cover
(default 0 0). It prints what it receives, one line each, in the words of
the X11 input probe (tests/support/programs/input_probe_x11.cpp), with
positions in the monitor's physical pixels (the window's own logical ones
times the scale): "ready", "press <button> <x> <y>",
"double <button> <x> <y>" (GTK saw a double click), "release <button> <x> <y>",
"wheel up" / "wheel down", "key <keyval name> <modifier mask>",
"keyup <keyval name>", "pasted <text>" (ctrl+v, read from the clipboard as an
application reads it) and "enter <text field>" (what was typed and pasted
since the last Enter).

Every logical pixel is painted in a colour that tells where it is: red is
x & 255, green y & 255, blue (x >> 8) << 4 | (y >> 8).
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402
import cairo  # noqa: E402

Gdk.set_allowed_backends("wayland")
SCALE = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
ON_POINT = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) > 3 else (0, 0)
MODIFIERS = 0xFF  # Shift, Lock, Control, Mod1 ... Mod5, as X11 numbers them


def emit(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def physical(value):
    return str(round(value * SCALE))


def pattern(width, height):
    """Cairo's RGB24 pixels are blue, green, red and a spare byte in memory."""
    reds = bytes(x & 255 for x in range(width))
    blues = [bytes(((x >> 8) << 4) | high for x in range(width)) for high in range((height >> 8) + 1)]
    spare = b"\xff" * width
    pixels = bytearray(width * height * 4)
    row = bytearray(width * 4)
    for y in range(height):
        row[0::4] = blues[y >> 8]
        row[1::4] = bytes((y & 255,)) * width
        row[2::4] = reds
        row[3::4] = spare
        pixels[y * width * 4:(y + 1) * width * 4] = row
    return pixels


class InputWindow(Gtk.Window):
    def __init__(self):
        super().__init__(title="tenvik-wayland-input-window")
        self.field = ""
        self.picture = None
        self.announced = False
        area = Gtk.DrawingArea()
        area.connect("draw", self.draw)
        self.add(area)
        self.add_events(Gdk.EventMask.BUTTON_PRESS_MASK | Gdk.EventMask.BUTTON_RELEASE_MASK
                        | Gdk.EventMask.SCROLL_MASK | Gdk.EventMask.KEY_PRESS_MASK
                        | Gdk.EventMask.KEY_RELEASE_MASK)
        self.connect("button-press-event", self.pressed)
        self.connect("button-release-event", self.released)
        self.connect("scroll-event", self.scrolled)
        self.connect("key-press-event", self.key_pressed)
        self.connect("key-release-event", self.key_released)
        self.connect("destroy", Gtk.main_quit)
        display = Gdk.Display.get_default()
        wanted = display.get_monitor_at_point(*ON_POINT)
        number = next(n for n in range(display.get_n_monitors()) if display.get_monitor(n) == wanted)
        self.fullscreen_on_monitor(self.get_screen(), number)

    def draw(self, area, context):
        width, height = area.get_allocated_width(), area.get_allocated_height()
        if self.picture is None or self.picture[0:2] != (width, height):
            pixels = pattern(width, height)
            surface = cairo.ImageSurface.create_for_data(pixels, cairo.FORMAT_RGB24, width, height, width * 4)
            self.picture = (width, height, pixels, surface)
        context.set_source_surface(self.picture[3], 0, 0)
        context.get_source().set_filter(cairo.FILTER_NEAREST)
        context.paint()
        GLib.idle_add(self.announce_when_ready)
        return True

    def announce_when_ready(self):
        # Ready once it is drawn full screen. A headless desktop has no
        # keyboard until a remote-desktop session makes one; it then goes to
        # this window, which the compositor has focused.
        state = self.get_window().get_state()
        if state & Gdk.WindowState.FULLSCREEN and not self.announced:
            self.announced = True
            emit("ready")
        return False

    def pressed(self, _widget, event):
        place = f"{event.button} {physical(event.x)} {physical(event.y)}"
        if event.type == Gdk.EventType.BUTTON_PRESS:
            emit("press " + place)
        elif event.type == Gdk.EventType._2BUTTON_PRESS:
            emit("double " + place)
        return True

    def released(self, _widget, event):
        emit(f"release {event.button} {physical(event.x)} {physical(event.y)}")
        return True

    def scrolled(self, _widget, event):
        if event.direction in (Gdk.ScrollDirection.UP, Gdk.ScrollDirection.DOWN):
            emit("wheel up" if event.direction == Gdk.ScrollDirection.UP else "wheel down")
        return True

    def key_pressed(self, _widget, event):
        name = Gdk.keyval_name(event.keyval) or "unknown"
        state = int(event.state) & MODIFIERS
        emit(f"key {name} {state}")
        control = state & int(Gdk.ModifierType.CONTROL_MASK)
        if control and name in ("v", "V"):
            text = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or ""
            self.field += text
            emit("pasted " + text)
        elif name in ("Return", "KP_Enter"):
            emit("enter " + self.field)
            self.field = ""
        elif not control:
            character = Gdk.keyval_to_unicode(event.keyval)
            if character >= 0x20:
                self.field += chr(character)
        return True

    def key_released(self, _widget, event):
        emit("keyup " + (Gdk.keyval_name(event.keyval) or "unknown"))
        return True


InputWindow().show_all()
Gtk.main()
