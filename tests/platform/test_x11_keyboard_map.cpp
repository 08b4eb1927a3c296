// ctest-labels: x11
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/us_key_places.h"
#include "platform/x11/x11_keyboard_map.h"
#include "support/keyboard_layout.h"
#include "support/virtual_display.h"

namespace tenvik {
namespace {

// The keys at the places the US table names type each printable character,
// at the level the table says, under the server's own US layout; and a
// character is typed by the key the map finds for it.
TEST(X11KeyboardMap, TheUsPlacesTypeEachCharacterUnderTheServersUsLayout) {
    testing::VirtualDisplay display(640, 480);
    testing::set_keyboard_layout("us");
    // Opened after the switch, so that Xlib's own copy of the map is the US one.
    Display* connection = XOpenDisplay(nullptr);
    ASSERT_NE(connection, nullptr);
    {
        x11::KeyboardMap map(connection);
        for (char character = 0x20; character < 0x7f; ++character) {
            SCOPED_TRACE(std::string(1, character));
            auto keysym = static_cast<KeySym>(character);
            std::optional<UsKeyPlace> place = us_key_place(character);
            ASSERT_TRUE(place.has_value());
            std::optional<KeyCode> code = map.key_at(place->xkb_name);
            ASSERT_TRUE(code.has_value());
            EXPECT_EQ(XkbKeycodeToKeysym(connection, *code, 0, place->shifted ? 1 : 0), keysym);
            std::optional<x11::KeyToPress> typed = map.key_typing(keysym);
            ASSERT_TRUE(typed.has_value());
            EXPECT_EQ(XkbKeycodeToKeysym(connection, typed->code, 0, typed->shifted ? 1 : 0), keysym);
        }
        EXPECT_FALSE(map.key_at("NONE").has_value());
        EXPECT_FALSE(map.key_typing(0x10000ff).has_value());
    }
    XCloseDisplay(connection);
}

// A layout switched while a connection is open counts at the next map read.
TEST(X11KeyboardMap, AMapReadAfterALayoutSwitchSeesTheNewLayout) {
    testing::VirtualDisplay display(640, 480);
    Display* connection = XOpenDisplay(nullptr);
    ASSERT_NE(connection, nullptr);
    testing::set_keyboard_layout("us");
    EXPECT_TRUE(x11::KeyboardMap(connection).key_typing('v').has_value());
    testing::set_keyboard_layout("ru");
    x11::KeyboardMap russian(connection);
    EXPECT_FALSE(russian.key_typing('v').has_value());
    EXPECT_EQ(russian.key_typing(XK_Cyrillic_em)->code, russian.key_at("AB04"));
    XCloseDisplay(connection);
}

}  // namespace
}  // namespace tenvik
