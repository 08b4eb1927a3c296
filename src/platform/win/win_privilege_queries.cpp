/*
 * Finds which process owns the window at a point or in the foreground, and whether that process
 * runs elevated. Both lookups go through owner_of, which leads from window to process id to
 * process handle to token; a step that fails on the way gives nullopt, except that an unreadable
 * program name is left empty.
 */
#include "platform/win/win_privilege_queries.h"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/win/utf16.h"
#include "platform/win/win_virtual_screen.h"

namespace tenvik::win {

namespace {

// Closes a handle however the query ends.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() {
        // OpenProcess returns null on failure, and owner_of wraps its result before testing it.
        if (handle_) CloseHandle(handle_);
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Nullopt means that elevation could not be determined, which is different from false.
std::optional<bool> token_elevated(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
    OwnedHandle owned(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size)) return std::nullopt;
    return elevation.TokenIsElevated != 0;
}

std::string program_name(HANDLE process) {
    wchar_t path[MAX_PATH];
    DWORD length = MAX_PATH;
    // Length goes in as the buffer's capacity and comes out as the characters written, without the
    // terminator.
    if (!QueryFullProcessImageNameW(process, 0, path, &length)) return "";
    std::wstring full(path, length);
    // With no separator, npos + 1 wraps to 0 and the whole string is kept.
    return narrow(full.substr(full.find_last_of(L"\\/") + 1).c_str());
}

std::optional<WindowOwner> owner_of(HWND window) {
    if (!window) return std::nullopt;
    DWORD process_id = 0;
    GetWindowThreadProcessId(GetAncestor(window, GA_ROOT), &process_id);
    if (process_id == 0) return std::nullopt;
    OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
    if (!process.get()) return std::nullopt;
    std::optional<bool> elevated = token_elevated(process.get());
    // An unknown elevation makes the whole owner unknown, rather than passing it off as not
    // elevated.
    if (!elevated) return std::nullopt;
    return WindowOwner{process_id, program_name(process.get()), *elevated};
}

class NativePrivilegeQueries final : public PrivilegeQueries {
public:
    // GetCurrentProcess gives a pseudo handle that needs no closing; a failed query counts as not
    // elevated.
    bool agent_elevated() override { return token_elevated(GetCurrentProcess()).value_or(false); }

    std::optional<WindowOwner> owner_of_window_at(ScreenPoint point) override {
        VirtualScreen screen = virtual_screen();
        return owner_of(WindowFromPoint(POINT{point.x + screen.left, point.y + screen.top}));
    }

    std::optional<WindowOwner> owner_of_foreground_window() override { return owner_of(GetForegroundWindow()); }
};

}  // namespace

std::shared_ptr<PrivilegeQueries> make_native_privilege_queries() { return std::make_shared<NativePrivilegeQueries>(); }

}  // namespace tenvik::win
