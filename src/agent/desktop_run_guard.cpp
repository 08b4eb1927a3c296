/*
 * Turns a failed try for the desktop's run lock into an exception whose text carries the holder's
 * process number, or says it is unknown when the attempt gives none.
 */
#include "agent/desktop_run_guard.h"

#include <stdexcept>
#include <string>

namespace tenvik {

std::unique_ptr<DesktopRunLock> lock_desktop_or_refuse() {
    DesktopRunLockAttempt attempt = try_lock_desktop_for_run();
    if (attempt.lock) return std::move(attempt.lock);
    std::string holder = attempt.holder_process_id ? "（进程号 " + std::to_string(*attempt.holder_process_id) + "）"
                                                   : "（进程号未知）";
    throw std::runtime_error("这个桌面上已有另一个Tenvik" + holder +
                             "在执行任务，两个代理会争抢同一个鼠标指针；请等它结束或先停止它，再开始新的任务");
}

}  // namespace tenvik
