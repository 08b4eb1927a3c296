#include "platform/us_key_places.h"


namespace tenvik {

namespace {

// One row of keys, numbered from 01 after its XKB name stem, and what the
// keys type without and with Shift.
struct KeyRow {
    const char* stem;
    std::string plain;
    std::string shifted;
};

const KeyRow kRows[] = {
    {"AE", "1234567890-=", "!@#$%^&*()_+"},
    {"AD", "qwertyuiop[]", "QWERTYUIOP{}"},
    {"AC", "asdfghjkl;'", "ASDFGHJKL:\""},
    {"AB", "zxcvbnm,./", "ZXCVBNM<>?"},
};

// Keys with a name of their own.
struct NamedKeyPlace {
    const char* name;
    char plain;
    char shifted;
};

const NamedKeyPlace kNamedPlaces[] = {{"TLDE", '`', '~'}, {"BKSL", '\\', '|'}, {"SPCE", ' ', ' '}};

}  // namespace

std::optional<UsKeyPlace> us_key_place(char character) {
    for (const NamedKeyPlace& place : kNamedPlaces) {
        if (character == place.plain) return UsKeyPlace{place.name, false};
        if (character == place.shifted) return UsKeyPlace{place.name, true};
    }
    for (const KeyRow& row : kRows) {
        for (bool shifted : {false, true}) {
            std::size_t at = (shifted ? row.shifted : row.plain).find(character);
            if (at == std::string::npos) continue;
            std::string number = std::to_string(at + 1);
            return UsKeyPlace{row.stem + std::string(2 - number.size(), '0') + number, shifted};
        }
    }
    return std::nullopt;
}

}  // namespace tenvik
