/*
 * Throws when a program that is not elevated aims input at an elevated window: the one under the
 * point for the mouse, the foreground one for keys.
 */
#include "platform/input_privilege.h"

#include <stdexcept>

namespace tenvik {

void refuse_input_the_system_would_drop(PrivilegeQueries& queries, std::optional<ScreenPoint> point) {
    std::optional<WindowOwner> owner =
        point ? queries.owner_of_window_at(*point) : queries.owner_of_foreground_window();
    // An unknown owner lets the input through, and the agent's own privilege is asked only when
    // the owner is elevated.
    if (!owner || !owner->elevated || queries.agent_elevated()) return;
    std::string program = owner->program.empty() ? "" : " " + owner->program;
    throw std::runtime_error("目标窗口属于以管理员身份运行的程序（进程 " + std::to_string(owner->process_id) +
                             program + "），本程序未以管理员身份运行，Windows会丢弃发往该窗口的" +
                             (point ? "鼠标" : "键盘") +
                             "输入。请以管理员身份运行本程序，或以普通权限运行目标程序。");
}

}  // namespace tenvik
