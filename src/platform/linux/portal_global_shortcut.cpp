#include "platform/linux/portal_global_shortcut.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/linux/dbus_connection.h"
#include "platform/x11/x11_key_names.h"

namespace tenvik {

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kGlobalShortcuts = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutId = "tenvik-stop";
// Binding may show the user a dialog.
constexpr auto kAnswerWait = std::chrono::seconds(60);

const dbus::Target kShortcuts{kPortal, kPortalPath, kGlobalShortcuts};

std::string new_token() {
    static std::atomic<int> counter{0};
    return "tenvik" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
}

// Portal requests answer with a Response signal on an object whose path the
// caller can tell beforehand from its own bus name and the token.
class PortalRequest {
public:
    PortalRequest(dbus::Connection& bus, const std::string& token) : state_(std::make_shared<State>()) {
        std::string sender = bus.unique_name().substr(1);
        for (char& c : sender) {
            if (c == '.') c = '_';
        }
        std::string path = std::string(kPortalPath) + "/request/" + sender + "/" + token;
        bus.subscribe(kPortal, "org.freedesktop.portal.Request", "Response", path,
                      [state = state_](const dbus::Variant& parameters) {
                          std::lock_guard lock(state->mutex);
                          state->code = g_variant_get_uint32(parameters.child(0).get());
                          state->results = parameters.child(1);
                          state->answered.notify_all();
                      });
    }

    // The results of a successful answer; throws for a refusal or no answer.
    dbus::Variant results(const std::string& what) {
        std::unique_lock lock(state_->mutex);
        if (!state_->answered.wait_for(lock, kAnswerWait, [&] { return state_->code.has_value(); })) {
            throw std::runtime_error("桌面在60秒内没有回答" + what);
        }
        if (*state_->code == 1) throw std::runtime_error("用户拒绝了" + what);
        if (*state_->code != 0) throw std::runtime_error("桌面没能完成" + what);
        return state_->results;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable answered;
        std::optional<unsigned> code;
        dbus::Variant results;
    };
    std::shared_ptr<State> state_;
};

void start_options(GVariantBuilder* options, const std::string& token) {
    g_variant_builder_init(options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
}

class PortalGlobalShortcut final : public GlobalKeyChord {
public:
    PortalGlobalShortcut(const KeyChord& chord, std::function<void()> pressed) : pressed_(std::move(pressed)) {
        try {
            bus_.property(kShortcuts, "version");
        } catch (const dbus::CallError& e) {
            throw GlobalKeyChordUnavailable(
                "这个桌面没有全局快捷键接口（xdg-desktop-portal的GlobalShortcuts），停止快捷键 " + chord.text +
                " 不可用。要停止运行，请点控制窗口的“⏹ 停止执行”按钮，或在终端里按 Ctrl+C");
        }
        create_session();
        bus_.subscribe(kPortal, kGlobalShortcuts, "Activated", kPortalPath, [this](const dbus::Variant& parameters) {
            if (parameters.child(0).string() == session_ && parameters.child(1).string() == kShortcutId) pressed_();
        });
        bind(chord);
    }

private:
    void create_session() {
        std::string token = new_token();
        PortalRequest request(bus_, token);
        GVariantBuilder options;
        start_options(&options, token);
        g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(new_token().c_str()));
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
        std::string token = new_token();
        PortalRequest request(bus_, token);
        GVariantBuilder options;
        start_options(&options, token);
        call("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session_.c_str(), &shortcuts, "", &options));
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
    if (!name) throw std::invalid_argument("按键没有通用的名称: " + chord.key_name);
    return trigger + name;
}

std::unique_ptr<GlobalKeyChord> take_portal_global_shortcut(const KeyChord& chord, std::function<void()> pressed) {
    return std::make_unique<PortalGlobalShortcut>(chord, std::move(pressed));
}

}  // namespace tenvik
