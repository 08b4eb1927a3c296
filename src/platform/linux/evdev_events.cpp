/*
 * Builds the event lists for clicks, single keys and chords; nothing is sent from here.
 */
#include "platform/linux/evdev_events.h"

namespace tenvik::evdev {

namespace {

using Kind = InputEvent::Kind;

// Shift encloses the key: "!" going down gives Shift then 1, going up gives 1 then Shift.
void add_key(std::vector<InputEvent>& events, const KeyStroke& stroke, bool down) {
    if (down && stroke.shifted) events.push_back({Kind::key, kLeftShift, true});
    events.push_back({Kind::key, stroke.code, down});
    if (!down && stroke.shifted) events.push_back({Kind::key, kLeftShift, false});
}

}  // namespace

std::vector<InputEvent> clicks(unsigned button, int count) {
    std::vector<InputEvent> events;
    // A count of zero or less gives an empty list.
    for (int i = 0; i < count; ++i) {
        events.push_back({Kind::button, button, true});
        events.push_back({Kind::button, button, false});
    }
    return events;
}

std::vector<InputEvent> key_events(const std::string& key, bool down) {
    std::vector<InputEvent> events;
    add_key(events, key_stroke_for_name(key), down);
    return events;
}

std::vector<InputEvent> chord_events(const std::vector<std::string>& keys) {
    std::vector<KeyStroke> strokes;
    for (const std::string& key : keys) strokes.push_back(key_stroke_for_name(key));
    std::vector<InputEvent> events;
    for (const KeyStroke& stroke : strokes) add_key(events, stroke, true);
    // "ctrl", "c" gives ctrl down, c down, c up, ctrl up, so the modifier covers the whole of c.
    for (auto stroke = strokes.rbegin(); stroke != strokes.rend(); ++stroke) add_key(events, *stroke, false);
    return events;
}

}  // namespace tenvik::evdev
