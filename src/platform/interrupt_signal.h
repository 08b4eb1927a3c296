#pragma once

#include <functional>

namespace tenvik {

// Installs `handler` for the interrupt signal (SIGINT). The handler runs in
// signal context and may only do async-signal-safe work such as setting an
// atomic flag; system calls it interrupts are resumed. After each interrupt
// `announce` runs once on an ordinary thread, where it may print.
void install_interrupt_handler(void (*handler)(int), std::function<void()> announce);

}  // namespace tenvik
