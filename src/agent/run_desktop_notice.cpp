/*
 * Logs which desktop backend the run uses, then, unless it is a dry run or the pointer is visible,
 * names the enabled safety switches that cannot work.
 */
#include "agent/run_desktop_notice.h"

#include <string>

#include "agent/run_desktop.h"
#include "common/log_print.h"
#include "platform/desktop_session.h"
#include "settings/config.h"

namespace tenvik {

void announce_run_desktop(const SafetySettings& safety) {
    log_print("桌面: " + desktop_backend_text());
    if (safety.dry_run || run_desktop().sees_user_pointer()) return;
    std::string unavailable;
    if (safety.hands_off) unavailable = "免手动检测（safety_config.hands_off）";
    // The joining word appears only when hands-off was already named.
    if (startup_values().failsafe) unavailable += (unavailable.empty() ? "" : "和") + std::string("角落急停（mouse_config.failsafe）");
    if (unavailable.empty()) return;
    log_print("这个桌面不告诉程序用户把鼠标移到了哪里，" + unavailable +
              "在本次运行中不起作用。要停止运行，请用停止快捷键、控制窗口的“⏹ 停止执行”按钮，或在终端里按 Ctrl+C");
}

}  // namespace tenvik
