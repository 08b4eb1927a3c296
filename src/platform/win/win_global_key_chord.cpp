#include <windows.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "platform/global_key_chord.h"
#include "platform/win/system_error.h"
#include "platform/win/win_key_codes.h"

namespace tenvik {

namespace {

constexpr int kHotKeyId = 1;

// RegisterHotKey on a thread with a message loop of its own: the hot key
// belongs to the thread that registers it, and WM_HOTKEY arrives in its queue.
// Windows ignores the lock keys for hot keys by itself.
class WinGlobalKeyChord final : public GlobalKeyChord {
public:
    WinGlobalKeyChord(const KeyChord& chord, std::function<void()> pressed) : pressed_(std::move(pressed)) {
        std::vector<win::KeyCode> codes = win::key_codes_for_name(chord.key_name);
        UINT modifiers = MOD_NOREPEAT | (chord.ctrl ? MOD_CONTROL : 0) | (chord.alt ? MOD_ALT : 0) |
                         (chord.shift ? MOD_SHIFT : 0) | (chord.super ? MOD_WIN : 0);
        // A character's own key is the last code; those before are the modifiers it needs.
        UINT virtual_key = codes.back().virtual_key;
        // Empty once the chord is the thread's, else why the system refused it.
        std::promise<std::string> registered;
        std::future<std::string> failure = registered.get_future();
        thread_ = std::thread([this, modifiers, virtual_key, text = chord.text, &registered] {
            MSG message;
            // Makes the thread's message queue before anyone posts to it.
            PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
            if (!RegisterHotKey(nullptr, kHotKeyId, modifiers, virtual_key)) {
                registered.set_value("快捷键 " + text + " 无法注册，可能已被其他程序占用 " +
                                     win::system_message(GetLastError()));
                return;
            }
            thread_id_ = GetCurrentThreadId();
            registered.set_value("");
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                if (message.message == WM_HOTKEY && message.wParam == kHotKeyId) pressed_();
            }
            UnregisterHotKey(nullptr, kHotKeyId);
        });
        std::string refused = failure.get();
        if (!refused.empty()) {
            thread_.join();
            throw std::runtime_error(refused);
        }
    }

    ~WinGlobalKeyChord() override {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }

private:
    std::function<void()> pressed_;
    std::thread thread_;
    DWORD thread_id_ = 0;
};

}  // namespace

std::unique_ptr<GlobalKeyChord> take_global_key_chord(const KeyChord& chord, std::function<void()> pressed) {
    return std::make_unique<WinGlobalKeyChord>(chord, std::move(pressed));
}

}  // namespace tenvik
