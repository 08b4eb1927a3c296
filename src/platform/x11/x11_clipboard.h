#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/clipboard.h"

namespace tenvik::x11 {

// Owns the CLIPBOARD selection from a thread of its own with its own display
// connection, so that pasting works in a program without an event loop. The
// thread serves requests until another program takes the selection or the
// text is replaced.
class X11Clipboard : public Clipboard {
public:
    X11Clipboard();
    ~X11Clipboard() override;

    void set_text(const std::string& text) override;

private:
    struct Owner;
    void stop_owner();

    std::unique_ptr<Owner> owner_;
};

}  // namespace tenvik::x11
