#include <windows.h>

#include <stdexcept>

#include "platform/desktop_run_lock.h"
#include "platform/process_info.h"
#include "platform/win/system_error.h"

// A mutex in the session's own namespace ("Local\"): one per Windows session.
// A holder that ends without releasing it leaves it abandoned, which the next
// run simply takes. The holder's process id waits beside it in a small
// shared memory of the same namespace.

namespace tenvik {

namespace {

const wchar_t* const kMutexName = L"Local\\tenvik-desktop-run";
const wchar_t* const kHolderName = L"Local\\tenvik-desktop-run-holder";

class MutexRunLock : public DesktopRunLock {
public:
    MutexRunLock(HANDLE mutex, HANDLE holder) : mutex_(mutex), holder_(holder) {}
    ~MutexRunLock() override {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
        if (holder_) CloseHandle(holder_);
    }

private:
    HANDLE mutex_;
    HANDLE holder_;
};

std::optional<long long> read_holder() {
    HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, kHolderName);
    if (!mapping) return std::nullopt;
    std::optional<long long> id;
    if (auto* view = static_cast<const DWORD*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(DWORD)))) {
        if (*view != 0) id = *view;
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return id;
}

// Keeps this process's id where a refused run can read it.
HANDLE publish_holder() {
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), kHolderName);
    if (!mapping) return nullptr;
    if (auto* view = static_cast<DWORD*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(DWORD)))) {
        *view = static_cast<DWORD>(current_process_id());
        UnmapViewOfFile(view);
    }
    return mapping;
}

}  // namespace

DesktopRunLockAttempt try_lock_desktop_for_run() {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kMutexName);
    if (!mutex) win::throw_last_error("无法创建运行锁");
    DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        return {std::make_unique<MutexRunLock>(mutex, publish_holder()), std::nullopt};
    }
    CloseHandle(mutex);
    if (waited != WAIT_TIMEOUT) win::throw_last_error("无法锁定运行锁");
    return {nullptr, read_holder()};
}

}  // namespace tenvik
