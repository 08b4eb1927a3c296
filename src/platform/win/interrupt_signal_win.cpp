#include "platform/interrupt_signal.h"

#include <csignal>

namespace tenvik {

namespace {

void (*installed_handler)(int) = nullptr;
std::function<void()> installed_announce;

// The C runtime runs SIGINT handlers on a thread of their own, where printing is safe.
void on_interrupt(int sig) {
    std::signal(SIGINT, on_interrupt);
    installed_handler(sig);
    installed_announce();
}

}  // namespace

void install_interrupt_handler(void (*handler)(int), std::function<void()> announce) {
    installed_handler = handler;
    installed_announce = std::move(announce);
    std::signal(SIGINT, on_interrupt);
}

}  // namespace tenvik
