#pragma once

#include <memory>
#include <optional>

namespace tenvik {

// Held while a run drives this desktop (an X display, a Windows session), so
// that two agents never fight over one pointer. It belongs to the process:
// a lock left by a process that ended, even by a crash, blocks nobody.
class DesktopRunLock {
public:
    virtual ~DesktopRunLock() = default;
};

struct DesktopRunLockAttempt {
    std::unique_ptr<DesktopRunLock> lock;  // set when this run may go on
    std::optional<long long> holder_process_id;  // else who runs here, when known
};

// Tries to take the lock of the desktop this process drives, without waiting.
// Throws std::runtime_error when the lock cannot be looked at at all.
DesktopRunLockAttempt try_lock_desktop_for_run();

}  // namespace tenvik
