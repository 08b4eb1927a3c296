#pragma once

#include <functional>
#include <string>

namespace tenvik {

// The API key store's calls, run one after another in the order they were
// asked for, on one thread of their own: a credential store that waits for an
// unlock prompt never blocks the thread that asks.

// Runs load_api_key(); on_loaded gets the key on the store's thread.
void load_api_key_in_background(std::function<void(const std::string& key)> on_loaded);

// Queues save_api_key(text). A save that has not begun yet is replaced by
// this newer text, so no older text is ever stored after a newer one.
void save_api_key_in_background(const std::string& text);

// Returns once every call asked for before has ended.
void wait_for_api_key_store();

}  // namespace tenvik
