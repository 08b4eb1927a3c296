/*
 * Checks how written key names become keys and chords, and how a list of pressed keys is matched
 * against a chord. Parsing turns a text into modifier flags plus exactly one key, while splitting
 * turns a joined name into the separate names it holds. Both throw std::invalid_argument on text
 * they cannot read. Matching takes an already parsed chord and a list of single names, and answers
 * false for a name it does not know instead of throwing.
 */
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
    // F12 is reached as F1 plus 11, which relies on the function keys standing in order in
    // NamedKey.
    EXPECT_EQ(chord.key, KeyOfName(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + 11)));
    EXPECT_EQ(chord.key_name, "f12");
    EXPECT_EQ(chord.text, "ctrl+alt+shift+f12");
}

TEST(KeyChord, IgnoresBlanksAndCaseOfLongNamesAndTakesEitherSidesModifier) {
    // Left and right modifiers set the same flag, and "win" sets super. key_name keeps the
    // spelling of the text without its blanks, while key is the same for any case.
    KeyChord chord = parse_key_chord(" Control + AltRight+win + Pause ");
    EXPECT_TRUE(chord.ctrl);
    EXPECT_TRUE(chord.alt);
    EXPECT_FALSE(chord.shift);
    EXPECT_TRUE(chord.super);
    EXPECT_EQ(chord.key, KeyOfName(NamedKey::Pause));
    EXPECT_EQ(chord.key_name, "Pause");
}

TEST(KeyChord, RefusesChordsWithoutExactlyOneKeyOrWithUnknownNames) {
    // The reasons differ: no key at all, an empty name between two signs, two keys, an unknown
    // name, and a joining sign with nothing after it.
    for (const char* text : {"", " ", "ctrl+alt", "ctrl++f12", "ctrl+a+b", "ctrl+nosuchkey", "ctrl+alt+", "ctrl-alt-"}) {
        EXPECT_THROW(parse_key_chord(text), std::invalid_argument) << text;
    }
}

TEST(KeyChord, NamesMayBeJoinedWithMinusAndTheKeyMayBePlusOrMinus) {
    struct Case {
        const char* text;
        KeyOfName key;
        bool alt;
    };
    const KeyOfName f12(static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + 11));
    // The first sign after a name joins, and a sign following that is the key: "ctrl + +" is Ctrl
    // with '+'. A letter is stored in lower case, so "Ctrl-Q" gives 'q'.
    const Case cases[] = {{"ctrl-alt-f12", f12, true},
                          {"ctrl + +", '+', false},
                          {"ctrl+-", '-', false},
                          {"Ctrl-Q", 'q', false}};
    for (const Case& c : cases) {
        KeyChord chord = parse_key_chord(c.text);
        EXPECT_TRUE(chord.ctrl) << c.text;
        EXPECT_EQ(chord.alt, c.alt) << c.text;
        EXPECT_EQ(chord.key, c.key) << c.text;
    }
}

TEST(KeyNames, ANameStandsForItselfOrForTheKeyNamesItJoins) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        Names names;
    };
    // Splitting keeps the case as written, unlike parsing a chord's key. "ctrl--" is split at the
    // first minus and the second is the key, but "ctrl+a+" fails, as its last plus joins nothing.
    // A lone "+" is a key, whereas "++" is not a joined name.
    const Case cases[] = {
        {"ctrl", {"ctrl"}},
        {"+", {"+"}},
        {"-", {"-"}},
        {"A", {"A"}},
        {"ctrl+a", {"ctrl", "a"}},
        {"ctrl-a", {"ctrl", "a"}},
        {"Ctrl+Shift+T", {"Ctrl", "Shift", "T"}},
        {"ctrl-shift+t", {"ctrl", "shift", "t"}},
        {"ctrl++", {"ctrl", "+"}},
        {"ctrl+-", {"ctrl", "-"}},
        {"ctrl--", {"ctrl", "-"}},
        {"shift-+", {"shift", "+"}},
        {"alt+f4", {"alt", "f4"}},
        {"num+", {}},
        {"ctrl+a+", {}},
        {"ctrl+", {}},
        {"++", {}},
        {"+a", {}},
        {"ctrl++a", {}},
        {"ctrl+foo", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        // An empty list in a row stands for an exception.
        if (c.names.empty()) {
            EXPECT_THROW(split_joined_key_names(c.name), std::invalid_argument) << c.name;
        } else {
            EXPECT_EQ(split_joined_key_names(c.name), c.names) << c.name;
        }
    }
}

TEST(KeyNames, AFailureNamesTheKeyThatIsNone) {
    // Gives the exception's text, or "no failure" when nothing is thrown, so a missing exception
    // shows up as a plain mismatch below.
    auto failure = [](const std::string& name) {
        try {
            split_joined_key_names(name);
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string("no failure");
    };
    // When the name splits into parts, the message names the unknown part, wherever it stands.
    // With a stray sign at the end or no sign at all, it names the whole text.
    EXPECT_EQ(failure("ctrl+foo"), "未知的按键名称: foo");
    EXPECT_EQ(failure("foo-ctrl"), "未知的按键名称: foo");
    EXPECT_EQ(failure("ctrl+a+"), "未知的按键名称: ctrl+a+");
    EXPECT_EQ(failure("ctrlfoo"), "未知的按键名称: ctrlfoo");
}

TEST(KeyNames, ALetterNamesItsKeyInEitherCase) {
    EXPECT_EQ(key_of_name("A"), KeyOfName('a'));
    EXPECT_EQ(key_of_name("z"), KeyOfName('z'));
    EXPECT_EQ(key_of_name("!"), KeyOfName('!'));
    EXPECT_EQ(key_of_name("ENTER"), KeyOfName(NamedKey::Enter));
    // The two lookups differ in how they fail: find_key_of_name returns an empty optional,
    // key_of_name throws.
    EXPECT_FALSE(find_key_of_name("nosuchkey").has_value());
    EXPECT_THROW(key_of_name("nosuchkey"), std::invalid_argument);
}

TEST(KeyChord, KeysPressTheChordWhateverTheirOrderAndWhatElseIsPressed) {
    KeyChord stop = parse_key_chord("ctrl+alt+shift+f12");
    struct Case {
        std::vector<std::string> keys;
        bool presses;
    };
    // Either side's modifier counts, "option" counts as Alt, and the extra "a" does no harm, but a
    // missing Shift does. A joined name is not split here: "ctrl+alt+shift+f12" as a single entry
    // matches nothing, so a caller has to split such names first.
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

// "Q" and "q" name the same key, so the chord matches although no Shift is listed or asked for.
TEST(KeyChord, ACharacterKeyMatchesItsShiftedForm) {
    KeyChord chord = parse_key_chord("ctrl+alt+q");
    EXPECT_TRUE(keys_press_chord({"ctrl", "alt", "Q"}, chord));
    EXPECT_TRUE(keys_press_chord({"ctrl", "alt", "q"}, chord));
    EXPECT_FALSE(keys_press_chord({"ctrl", "alt", "w"}, chord));
}

}  // namespace
}  // namespace tenvik
