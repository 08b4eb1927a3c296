/*
 * Converts between UTF-8 and UTF-16 in two passes, the first measuring and the second filling a
 * string of that size.
 */
#pragma once

#include <windows.h>

#include <string>

namespace tenvik {

// UTF-8 text to the UTF-16 the wide Windows calls take, and back.
inline std::wstring widen(const std::string& text) {
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    // The length is passed explicitly, so no terminator is counted: the two bytes of "é" give 1.
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

inline std::string narrow(const wchar_t* text, std::size_t length) {
    if (length == 0) return {};
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), result.data(), bytes, nullptr, nullptr);
    return result;
}

// Needs a null-terminated string and stops at its first null.
inline std::string narrow(const wchar_t* text) { return narrow(text, wcslen(text)); }

}  // namespace tenvik
