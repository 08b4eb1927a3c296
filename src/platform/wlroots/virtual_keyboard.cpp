/*
 * Builds a US keymap, uploads it to a new virtual keyboard, then sends keys while tracking their
 * effect in a local xkb state. The compositor and state_ work from the same keymap, so the
 * modifier masks read from state_ mean the same on both sides. key() has to be told of releases as
 * well as presses, or a modifier stays held in state_ and colours the keys that follow.
 */
#include "platform/wlroots/virtual_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/linux/descriptor_write.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace tenvik::wlroots {

namespace {

// xkbcommon numbers keys as X does: the evdev code plus 8.
constexpr unsigned kXkbKeycodeOffset = 8;

}  // namespace

VirtualKeyboard::VirtualKeyboard(zwp_virtual_keyboard_manager_v1* manager, wl_seat* seat) {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names us{"evdev", "pc105", "us", "", ""};
    keymap_ = context_ ? xkb_keymap_new_from_names(context_, &us, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    // A constructor that throws gets no destructor call, so this path and the catch below release
    // by hand; xkb_context_unref accepts null.
    if (!keymap_) {
        xkb_context_unref(context_);
        throw std::runtime_error("无法生成美式键盘布局（xkbcommon）：请安装xkb-data后重新开始运行");
    }
    state_ = xkb_state_new(keymap_);
    std::unique_ptr<char, decltype(&std::free)> text(xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1),
                                                     &std::free);
    // The compositor maps it as a string with its terminating zero.
    std::size_t size = std::strlen(text.get()) + 1;
    int fd = memfd_create("tenvik-keymap", MFD_CLOEXEC);
    try {
        if (fd < 0) throw std::runtime_error(std::string("无法写入键盘布局: ") + std::strerror(errno));
        write_all(fd, text.get(), size);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        xkb_state_unref(state_);
        xkb_keymap_unref(keymap_);
        xkb_context_unref(context_);
        throw;
    }
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
    // libwayland duplicates the descriptor while queuing the request, so ours may be closed
    // straight after.
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
    ::close(fd);
}

VirtualKeyboard::~VirtualKeyboard() {
    zwp_virtual_keyboard_v1_destroy(keyboard_);
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
}

void VirtualKeyboard::key(std::uint32_t time, unsigned code, bool pressed) {
    zwp_virtual_keyboard_v1_key(keyboard_, time, code,
                                pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // Left ctrl, evdev code 29, is keycode 37 here. The state is updated before the masks are
    // read, so its press is reported with ctrl depressed and its release with the bit cleared.
    xkb_state_update_key(state_, code + kXkbKeycodeOffset, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                      xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
}

}  // namespace tenvik::wlroots
