#pragma once

#include <string>
#include <vector>

namespace tenvik::testing {

// Collects what is written to std::cout while it lives.
class CoutCapture {
public:
    CoutCapture();
    ~CoutCapture();
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string text() const;
    // The captured text split at line feeds, without the final empty piece.
    std::vector<std::string> lines() const;

private:
    struct State;
    State* state_;
};

}  // namespace tenvik::testing
