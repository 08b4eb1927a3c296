/*
 * Turns Windows error codes into readable text and throws them as exceptions.
 */
#include "platform/win/system_error.h"

#include <stdexcept>

#include "platform/win/utf16.h"

namespace tenvik::win {

std::string system_message(DWORD code) {
    wchar_t* message = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `message`,
    // hence the cast and the LocalFree. If it finds no text the pointer stays null and code 5,
    // say, gives just "(5)".
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string description = "(" + std::to_string(code) + ")";
    if (message != nullptr) {
        std::string text = narrow(message);
        LocalFree(message);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
        if (!text.empty()) description += ": " + text;
    }
    return description;
}

void throw_last_error(const std::string& what) {
    // Taken first: building the text may change it.
    DWORD code = GetLastError();
    throw std::runtime_error(what + " " + system_message(code));
}

}  // namespace tenvik::win
