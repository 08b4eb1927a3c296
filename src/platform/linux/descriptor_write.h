#pragma once

#include <cstddef>

namespace tenvik {

// Writes every byte to the file descriptor (a pipe a paste reads, a keymap's
// memory file), going on after interruptions; throws with the system's
// reason when it cannot.
void write_all(int fd, const char* bytes, std::size_t size);

}  // namespace tenvik
