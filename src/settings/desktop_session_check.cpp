#include "settings/desktop_session_check.h"

#include <cstdlib>

#include "common/log_print.h"
#include "settings/config.h"

namespace tenvik {

bool is_wayland_session() {
    const char* session_type = std::getenv("XDG_SESSION_TYPE");
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    return (session_type && std::string(session_type) == "wayland") || (wayland_display && *wayland_display);
}

std::optional<std::string> wayland_refusal() {
    if (!is_wayland_session()) return std::nullopt;
    // An opt-in: a section without the key does not allow it.
    auto allowed = EXECUTION_CONFIG.find("allow_wayland");
    if (allowed != EXECUTION_CONFIG.end() && *allowed == Json(true)) {
        log_print("警告：当前是Wayland会话，截屏和点击可能只对X11程序有效（execution_config.allow_wayland 为 true，照常运行）");
        return std::nullopt;
    }
    return "当前是Wayland桌面会话（XDG_SESSION_TYPE=wayland 或设置了 WAYLAND_DISPLAY）。Tenvik通过X11截屏和模拟鼠标键盘，"
           "在Wayland下只能看到和操作X11程序：模型会看到错误或黑色的画面，点击也会落空。"
           "请注销，在登录界面选择X11/Xorg会话（例如“GNOME on Xorg”）后再启动；"
           "如果确实要在Wayland下运行，请在 config.json 的 execution_config 中设置 \"allow_wayland\": true。";
}

}  // namespace tenvik
