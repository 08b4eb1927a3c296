/*
 * Swaps std::cout's stream buffer for one in memory and puts the old one back on destruction.
 * Captures that overlap must therefore end in the reverse order of their making.
 */
#include "support/output_capture.h"

#include <iostream>
#include <sstream>

namespace tenvik::testing {

struct CoutCapture::State {
    std::ostringstream sink;
    std::streambuf* previous = nullptr;
};

CoutCapture::CoutCapture() : state_(new State) { state_->previous = std::cout.rdbuf(state_->sink.rdbuf()); }

// The old buffer goes back before the state is deleted, or std::cout would keep pointing into
// freed memory.
CoutCapture::~CoutCapture() {
    std::cout.rdbuf(state_->previous);
    delete state_;
}

std::string CoutCapture::text() const { return state_->sink.str(); }

// Empty lines in the middle are kept: "a\n\nb" gives "a", "" and "b".
std::vector<std::string> CoutCapture::lines() const {
    std::vector<std::string> result;
    std::string all = text();
    std::size_t start = 0;
    for (std::size_t end = all.find('\n'); end != std::string::npos; end = all.find('\n', start)) {
        result.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (start < all.size()) result.push_back(all.substr(start));
    return result;
}

}  // namespace tenvik::testing
