#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/clipboard.h"

namespace tenvik {

// The clipboard of a desktop that lets no program set it: every use fails
// with the reason, which tells the user what does not work and why.
class UnavailableClipboard : public Clipboard {
public:
    explicit UnavailableClipboard(std::string reason) : reason_(std::move(reason)) {}
    void set_text(const std::string&) override { throw std::runtime_error(reason_); }

private:
    std::string reason_;
};

}  // namespace tenvik
