#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_chord.h"

namespace tenvik {
namespace {

TEST(KeyChord, ParsesModifiersAndOneKey) {
    KeyChord chord = parse_key_chord("ctrl+alt+shift+f12");
    EXPECT_TRUE(chord.ctrl);
    EXPECT_TRUE(chord.alt);
    EXPECT_TRUE(chord.shift);
    EXPECT_FALSE(chord.super);
    EXPECT_EQ(chord.key, KeyOfName(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + 11)));
    EXPECT_EQ(chord.key_name, "f12");
    EXPECT_EQ(chord.text, "ctrl+alt+shift+f12");
}

TEST(KeyChord, IgnoresBlanksAndCaseOfLongNamesAndTakesEitherSidesModifier) {
    KeyChord chord = parse_key_chord(" Control + AltRight+win + Pause ");
    EXPECT_TRUE(chord.ctrl);
    EXPECT_TRUE(chord.alt);
    EXPECT_FALSE(chord.shift);
    EXPECT_TRUE(chord.super);
    EXPECT_EQ(chord.key, KeyOfName(NamedKey::Pause));
    EXPECT_EQ(chord.key_name, "Pause");
}

TEST(KeyChord, RefusesChordsWithoutExactlyOneKeyOrWithUnknownNames) {
    for (const char* text : {"", "ctrl+alt", "ctrl++f12", "ctrl+a+b", "ctrl+nosuchkey", "ctrl+alt+"}) {
        EXPECT_THROW(parse_key_chord(text), std::invalid_argument) << text;
    }
}

TEST(KeyChord, KeysPressTheChordWhateverTheirOrderAndWhatElseIsPressed) {
    KeyChord stop = parse_key_chord("ctrl+alt+shift+f12");
    struct Case {
        std::vector<std::string> keys;
        bool presses;
    };
    const Case cases[] = {
        {{"ctrl", "alt", "shift", "f12"}, true},
        {{"f12", "shift", "alt", "ctrl"}, true},
        {{"ctrlright", "altleft", "shiftright", "F12"}, true},
        {{"control", "option", "shift", "a", "f12"}, true},
        {{"ctrl", "alt", "f12"}, false},
        {{"ctrl", "alt", "shift", "f11"}, false},
        {{"ctrl", "alt", "shift"}, false},
        {{"ctrl", "alt", "shift", "nosuchkey"}, false},
        {{"ctrl+alt+shift+f12"}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& key : c.keys) joined += key + " ";
        EXPECT_EQ(keys_press_chord(c.keys, stop), c.presses) << joined;
    }
}

TEST(KeyChord, ACharacterKeyMatchesItsShiftedForm) {
    KeyChord chord = parse_key_chord("ctrl+alt+q");
    EXPECT_TRUE(keys_press_chord({"ctrl", "alt", "Q"}, chord));
    EXPECT_TRUE(keys_press_chord({"ctrl", "alt", "q"}, chord));
    EXPECT_FALSE(keys_press_chord({"ctrl", "alt", "w"}, chord));
}

}  // namespace
}  // namespace tenvik
