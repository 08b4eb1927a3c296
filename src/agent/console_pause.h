#pragma once

namespace tenvik {

// The console entry's pause: Enter goes on, "q" and Enter (or the end of the
// input) ends the run as a stop does. With no terminal at standard input
// nobody can answer, so the run ends with a failure instead of waiting for
// ever. A stop request ends the wait at once.
void continue_at_console();

}  // namespace tenvik
