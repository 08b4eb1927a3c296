#pragma once

#include <memory>
#include <string>

namespace tenvik {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Failures are exceptions with a clear text.
    virtual void set_text(const std::string& text) = 0;
};

// The process-wide clipboard, made on first use from the system's backend.
Clipboard& clipboard();

// Replaces it (tests install a recording stand-in); nullptr restores the backend.
void set_clipboard(std::shared_ptr<Clipboard> replacement);

std::shared_ptr<Clipboard> make_native_clipboard();

}  // namespace tenvik
