#include "agent/agent_core.h"

#include "common/log_print.h"
#include "platform/interrupt_signal.h"
#include "platform/os_name.h"
#include "settings/config.h"

namespace tenvik {

void signal_handler(int) { should_exit.set_in_signal_handler(); }

void init_agent_core() {
    should_exit = false;
    os_name();
    // The handler itself only sets the flag. Outside signal context, once per
    // interrupt, the waits in progress are woken and the message is printed.
    install_interrupt_handler(signal_handler, [] {
        should_exit.wake_waiters();
        log_print("\n收到中断信号，正在优雅退出...");
    });
    init_settings_at_startup();
}

}  // namespace tenvik
