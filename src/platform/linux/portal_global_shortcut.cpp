/*
 * Takes a global key chord through a desktop portal session. Constructing the one class here runs
 * the entire exchange: check for the interface, create a session, listen for activations, bind the
 * shortcut. CreateSession and BindShortcuts each go out as a bus call, whose real outcome is then
 * awaited through a PortalRequest. The order matters, because the session handle is needed both to
 * filter activations and to bind. Afterwards the object has to stay alive for presses to reach the
 * callback.
 */
#include "platform/linux/portal_global_shortcut.h"

#include <X11/Xlib.h>

#include <stdexcept>

#include "platform/linux/dbus_connection.h"
#include "platform/linux/portal_request.h"
#include "platform/x11/x11_key_names.h"

namespace tenvik {

namespace {

constexpr const char* kGlobalShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutId = "tenvik-stop";

const dbus::Target kShortcuts{xdg_portal::kService, xdg_portal::kObjectPath, kGlobalShortcuts};

class PortalGlobalShortcut final : public GlobalKeyChord {
public:
    PortalGlobalShortcut(const KeyChord& chord, std::function<void()> pressed) : pressed_(std::move(pressed)) {
        if (!xdg_portal::interface_version(bus_, kGlobalShortcuts)) {
            throw GlobalKeyChordUnavailable(
                "这个桌面没有全局快捷键接口（xdg-desktop-portal的GlobalShortcuts），停止快捷键 " + chord.text +
                " 不可用。要停止运行，请点控制窗口的“⏹ 停止执行”按钮，或在终端里按 Ctrl+C");
        }
        create_session();
        // Comes after create_session(), so that session_ is already written when the bus thread
        // reads it, and before bind(), so that a press right after the binding is not missed.
        bus_.subscribe(xdg_portal::kService, kGlobalShortcuts, "Activated", xdg_portal::kObjectPath,
                       [this](const dbus::Variant& parameters) {
                           // The signal comes from the portal's shared object path, so both the
                           // session handle and the shortcut id have to match.
                           if (parameters.child(0).string() == session_ && parameters.child(1).string() == kShortcutId)
                               pressed_();
                       });
        bind(chord);
    }

private:
    void create_session() {
        xdg_portal::PortalRequest request(bus_);
        GVariantBuilder options;
        request.start_options(&options);
        g_variant_builder_add(&options, "{sv}", "session_handle_token",
                              g_variant_new_string(xdg_portal::new_token().c_str()));
        // g_variant_new() consumes the builder, so `options` must not be used again after this.
        call("CreateSession", g_variant_new("(a{sv})", &options));
        dbus::Variant handle = request.results("创建全局快捷键会话").lookup("session_handle");
        if (!handle) throw std::runtime_error("桌面创建的全局快捷键会话没有句柄");
        session_ = handle.string();
    }

    void bind(const KeyChord& chord) {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string("停止Tenvik正在进行的运行"));
        g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                              g_variant_new_string(portal_shortcut_trigger(chord).c_str()));
        GVariantBuilder shortcuts;
        g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
        g_variant_builder_add(&shortcuts, "(sa{sv})", kShortcutId, &properties);
        xdg_portal::PortalRequest request(bus_);
        GVariantBuilder options;
        request.start_options(&options);
        call("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options));
        // The returned results are dropped: this waits for the answer and throws when the binding
        // was refused, failed or went unanswered.
        request.results("绑定停止快捷键 " + chord.text);
    }

    void call(const char* method, GVariant* parameters) {
        try {
            bus_.call(kShortcuts, method, parameters);
        } catch (const dbus::CallError& e) {
            throw std::runtime_error(std::string("桌面的全局快捷键接口出错: ") + e.what());
        }
    }

    std::function<void()> pressed_;
    std::string session_;
    // Last, so that it goes first: its thread runs the handler above. Closing
    // it ends the portal session, which gives the shortcut back.
    dbus::Connection bus_;
};

}  // namespace

std::string portal_shortcut_trigger(const KeyChord& chord) {
    std::string trigger;
    if (chord.ctrl) trigger += "CTRL+";
    if (chord.alt) trigger += "ALT+";
    if (chord.shift) trigger += "SHIFT+";
    if (chord.super) trigger += "LOGO+";
    // The XDG shortcuts' key names are the keysyms' names.
    const char* name = XKeysymToString(x11::keysym_of_key(chord.key));
    // XKeysymToString() returns null for a keysym without a name, and appending null to a
    // std::string is undefined.
    if (!name) throw std::invalid_argument("按键没有通用的名称: " + chord.key_name);
    return trigger + name;
}

std::unique_ptr<GlobalKeyChord> take_portal_global_shortcut(const KeyChord& chord, std::function<void()> pressed) {
    return std::make_unique<PortalGlobalShortcut>(chord, std::move(pressed));
}

}  // namespace tenvik
