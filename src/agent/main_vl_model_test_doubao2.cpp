#include <chrono>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "agent/vl_model_test_doubao2.h"
#include "common/character_escapes.h"
#include "common/local_time.h"
#include "common/log_print.h"
#include "common/unicode_whitespace.h"
#include "common/utf8.h"
#include "common/version.h"
#include "common/wall_clock.h"
#include "platform/console_text.h"
#include "platform/process_info.h"
#include "settings/api_key_help.h"
#include "settings/api_key_store.h"
#include "settings/config.h"
#include "settings/desktop_session_check.h"

// The agent core as a terminal program: one task from standard input.
int main() {
    using namespace tenvik;
    declare_dpi_awareness();
    use_utf8_console();
    log_print("Tenvik", tenvik_version());
    try {
        init_agent_core();
        if (std::optional<std::string> refusal = wayland_refusal()) throw std::runtime_error(*refusal);
    } catch (const std::exception& e) {
        std::cerr << escape_terminal_controls(e.what()) << std::endl;
        return 1;
    }

    log_print("=== 本地图片分析工具 ===");
    log_print("按 Ctrl+C 可以随时退出程序");
    std::cout << "请输入您的需求：" << std::flush;
    std::optional<std::string> line = read_input_line();
    if (!line) {
        std::cerr << "\n输入已结束，未读到任何需求" << std::endl;
        return 1;
    }
    const std::string& task = *line;
    // Text in another encoding (GBK piped in from elsewhere) cannot be sent
    // to the model; it is refused here, before anything happens on the screen.
    if (std::size_t valid = utf8_valid_prefix_length(task); valid != task.size()) {
        std::cerr << "输入的需求不是有效的UTF-8文本（第" << valid + 1 << "个字节无效），请以UTF-8编码输入" << std::endl;
        return 1;
    }
    // The same white space as the window refuses, U+3000 included.
    if (trim_unicode_whitespace(task).empty()) {
        std::cerr << "输入的需求为空（只有空白字符），请输入要执行的任务" << std::endl;
        return 1;
    }
    // An interrupt here does not cut the wait short: the run then stops at its first step.
    std::this_thread::sleep_for(std::chrono::seconds(3));

    std::string user_content = make_task_text(task, current_time());
    log_print("正在处理...");
    log_print(user_content);
    // Without a key every step skips the model: said once, with the way out.
    if (load_api_key().empty()) log_print(how_to_provide_api_key());

    double start = monotonic_seconds();
    try {
        auto_control_computer(user_content, setting_integer("execution_config", "max_visual_model_iterations"));
    } catch (const std::exception& e) {
        std::cerr << escape_terminal_controls(e.what()) << std::endl;
        return 1;
    }
    log_print("处理时间:", monotonic_seconds() - start, "秒");
    if (should_exit) log_print("程序已成功退出");
    return 0;
}
