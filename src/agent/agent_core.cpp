#include "agent/agent_core.h"

#include "common/log_print.h"
#include "platform/interrupt_signal.h"
#include "platform/os_name.h"
#include "settings/config.h"

namespace tenvik {

std::atomic<bool> should_exit{false};

void signal_handler(int) { should_exit = true; }

void init_agent_core() {
    should_exit = false;
    os_name();
    // The handler itself only sets the flag; its message is printed once per
    // interrupt outside signal context.
    install_interrupt_handler(signal_handler, [] { log_print("\n收到中断信号，正在优雅退出..."); });
    init_settings_at_startup();
}

}  // namespace tenvik
