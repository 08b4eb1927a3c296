/*
 * Handles SIGINT in two steps: the caller's handler runs at once in signal context, then a byte
 * through a pipe wakes a detached thread that runs the announcement, which may therefore use
 * functions forbidden in a signal handler.
 */
#include "platform/interrupt_signal.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tenvik {

namespace {

// A self-pipe: the handler writes one byte per interrupt, the announcer thread
// reads it and announces outside signal context.
int announcement_pipe[2] = {-1, -1};
void (*installed_handler)(int) = nullptr;

void on_interrupt(int sig) {
    // The interrupted code may be about to read errno, which write can change.
    int saved_errno = errno;
    installed_handler(sig);
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(announcement_pipe[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

void install_interrupt_handler(void (*handler)(int), std::function<void()> announce) {
    static std::once_flag started;
    // Only the first successful call's announce is kept; if pipe fails, the exception lets a later
    // call try again.
    std::call_once(started, [&] {
        if (pipe(announcement_pipe) != 0) throw std::runtime_error("无法创建中断信号管道");
        std::thread([announce = std::move(announce)] {
            char byte;
            while (true) {
                ssize_t count = read(announcement_pipe[0], &byte, 1);
                if (count == 1) {
                    announce();
                } else if (count < 0 && errno == EINTR) {
                    continue;
                } else {
                    return;
                }
            }
        }).detach();
    });
    // Set before sigaction, since on_interrupt calls it without a null check.
    installed_handler = handler;
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace tenvik
