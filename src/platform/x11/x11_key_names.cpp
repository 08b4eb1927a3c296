#include "platform/x11/x11_key_names.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <unordered_map>

namespace tenvik::x11 {

namespace {

const std::unordered_map<std::string, KeySym>& named_keys() {
    static const std::unordered_map<std::string, KeySym> table = [] {
        std::unordered_map<std::string, KeySym> keys = {
            {"ctrl", XK_Control_L}, {"ctrlleft", XK_Control_L}, {"ctrlright", XK_Control_R},
            {"control", XK_Control_L}, {"alt", XK_Alt_L}, {"altleft", XK_Alt_L}, {"altright", XK_Alt_R},
            {"option", XK_Alt_L}, {"optionleft", XK_Alt_L}, {"optionright", XK_Alt_R},
            {"shift", XK_Shift_L}, {"shiftleft", XK_Shift_L}, {"shiftright", XK_Shift_R},
            {"win", XK_Super_L}, {"winleft", XK_Super_L}, {"winright", XK_Super_R}, {"super", XK_Super_L},
            {"command", XK_Super_L}, {"cmd", XK_Super_L}, {"meta", XK_Super_L}, {"fn", XK_Super_R},
            {"enter", XK_Return}, {"return", XK_Return}, {"\n", XK_Return}, {"\r", XK_Return},
            {"esc", XK_Escape}, {"escape", XK_Escape}, {"tab", XK_Tab}, {"\t", XK_Tab}, {"space", XK_space},
            {"backspace", XK_BackSpace}, {"delete", XK_Delete}, {"del", XK_Delete},
            {"up", XK_Up}, {"down", XK_Down}, {"left", XK_Left}, {"right", XK_Right},
            {"home", XK_Home}, {"end", XK_End}, {"pageup", XK_Prior}, {"pgup", XK_Prior},
            {"pagedown", XK_Next}, {"pgdn", XK_Next}, {"insert", XK_Insert}, {"capslock", XK_Caps_Lock},
            {"numlock", XK_Num_Lock}, {"scrolllock", XK_Scroll_Lock}, {"printscreen", XK_Print},
            {"prntscrn", XK_Print}, {"prtsc", XK_Print}, {"prtscr", XK_Print}, {"print", XK_Print},
            {"pause", XK_Pause}, {"menu", XK_Menu}, {"apps", XK_Menu}, {"clear", XK_Clear},
            {"add", XK_KP_Add}, {"subtract", XK_KP_Subtract}, {"multiply", XK_KP_Multiply},
            {"divide", XK_KP_Divide}, {"decimal", XK_KP_Decimal}, {"separator", XK_KP_Separator},
            {"volumeup", XF86XK_AudioRaiseVolume}, {"volumedown", XF86XK_AudioLowerVolume},
            {"volumemute", XF86XK_AudioMute}, {"playpause", XF86XK_AudioPlay}, {"nexttrack", XF86XK_AudioNext},
            {"prevtrack", XF86XK_AudioPrev}, {"stop", XF86XK_AudioStop},
        };
        for (int n = 1; n <= 24; ++n) keys["f" + std::to_string(n)] = XK_F1 + (n - 1);
        for (int n = 0; n <= 9; ++n) keys["num" + std::to_string(n)] = XK_KP_0 + n;
        return keys;
    }();
    return table;
}

}  // namespace

KeySym keysym_for_key_name(const std::string& name) {
    // Printable ASCII characters are their own Latin-1 keysyms.
    if (name.size() == 1 && name[0] >= 0x20 && name[0] <= 0x7e) return static_cast<KeySym>(name[0]);
    std::string lowered = name;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto found = named_keys().find(lowered);
    if (found == named_keys().end()) throw std::invalid_argument("未知的按键名称: " + name);
    return found->second;
}

}  // namespace tenvik::x11
