// ctest-labels: unit
#include <gtest/gtest.h>

#include "platform/us_key_places.h"

namespace tenvik {
namespace {

// Runs a table of printable characters through us_key_place and compares the XKB key name and the
// Shift state it gives, then tries characters that should have no key. Characters sharing a key
// differ only in shifted: '1' and '!' are both AE01.
TEST(UsKeyPlaces, EachPrintableCharacterHasTheKeyOfAUsKeyboard) {
    struct Case {
        char character;
        const char* xkb_name;
        bool shifted;
    };
    const Case cases[] = {
        {'v', "AB04", false}, {'V', "AB04", true},  {'q', "AD01", false}, {'a', "AC01", false},
        {'z', "AB01", false}, {'1', "AE01", false}, {'!', "AE01", true},  {'0', "AE10", false},
        {')', "AE10", true},  {'-', "AE11", false}, {'=', "AE12", false}, {'+', "AE12", true},
        {'[', "AD11", false}, {'}', "AD12", true},  {';', "AC10", false}, {'"', "AC11", true},
        {'/', "AB10", false}, {'?', "AB10", true},  {'`', "TLDE", false}, {'~', "TLDE", true},
        {'\\', "BKSL", false}, {'|', "BKSL", true}, {' ', "SPCE", false},
    };
    for (const Case& c : cases) {
        std::optional<UsKeyPlace> place = us_key_place(c.character);
        // Stops the test here, since the next lines dereference place.
        ASSERT_TRUE(place.has_value()) << c.character;
        EXPECT_EQ(place->xkb_name, c.xkb_name) << c.character;
        EXPECT_EQ(place->shifted, c.shifted) << c.character;
    }
    // These lie just outside or well below the printable ASCII range 0x20 to 0x7e, and are shown
    // as numbers on failure.
    for (char other : {'\0', '\t', '\x7f', '\x80'}) EXPECT_FALSE(us_key_place(other).has_value()) << int(other);
}

}  // namespace
}  // namespace tenvik
