/*
 * Turns a session description into either permission to run or a refusal text for the user. An
 * empty `unsupported` passes silently, and the opt-in, looked up in the active execution section
 * at the time of the call, passes with a logged warning.
 */
#include "settings/desktop_session_check.h"

#include "common/log_print.h"
#include "settings/config.h"

namespace tenvik {

std::optional<std::string> wayland_refusal(const DesktopSession& session) {
    if (session.unsupported.empty()) return std::nullopt;
    // An opt-in: a section without the key does not allow it.
    auto allowed = EXECUTION_CONFIG.find("allow_wayland");
    // Only a JSON true counts: the text "true" or the number 1 still gives the refusal.
    if (allowed != EXECUTION_CONFIG.end() && *allowed == Json(true)) {
        log_print("警告：当前是Wayland会话（" + session.name +
                  "），截屏和点击可能只对X11程序有效（execution_config.allow_wayland 为 true，照常运行）");
        return std::nullopt;
    }
    return "当前是Wayland桌面会话（" + session.name + "）：" + session.unsupported +
           "。在这里Tenvik只能通过X11截屏和模拟鼠标键盘，只看得到、点得到X11程序：模型会看到错误或黑色的画面，点击也会落空。"
           "请注销，在登录界面选择GNOME或X11/Xorg会话（例如“GNOME on Xorg”）后再启动；"
           "如果确实要在这个桌面上运行，请在 config.json 的 execution_config 中设置 \"allow_wayland\": true。";
}

}  // namespace tenvik
