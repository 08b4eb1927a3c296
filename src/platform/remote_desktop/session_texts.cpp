/*
 * Builds the Chinese messages for a session or stream that ended and for refused input, putting
 * the desktop's name first.
 */
#include "platform/remote_desktop/session_texts.h"

namespace tenvik::remote_desktop {

const char* const kStartPipeWire =
    "请确认PipeWire和WirePlumber正在运行（systemctl --user start pipewire wireplumber；没有安装就安装pipewire和wireplumber后重新登录），然后重新开始运行";

// `stop_place` lands directly before "点了": "在顶栏" gives "可能是在顶栏点了“停止共享”", and an empty one still
// reads as a sentence.
std::string session_closed_text(const std::string& desktop, const std::string& stop_place) {
    return desktop + "结束了Tenvik的远程桌面会话（可能是" + stop_place +
           "点了“停止共享”，或桌面重新启动了）：本次运行不能再截屏和操作，请重新开始运行";
}

std::string stream_stopped_text(const std::string& desktop, const std::string& why) {
    return desktop + "的屏幕录制流已停止（" + why + "）：本次运行不能再截屏。" + kStartPipeWire;
}

std::string input_refused_text(const std::string& desktop, const std::string& why) {
    return desktop + "没有接受模拟输入（" + why + "）：请重新开始运行";
}

}  // namespace tenvik::remote_desktop
