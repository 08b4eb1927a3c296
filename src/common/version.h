#pragma once

namespace tenvik {

// The product's version, e.g. "0.1.0", from project() in the top-level CMakeLists.txt.
const char* tenvik_version();

}  // namespace tenvik
