#pragma once

namespace tenvik {

// Checks, with the agent's own settings and key, that a run can work: the
// server is reachable, the base URL, the key, the model and the request form
// are accepted, and the model's points fit the coordinate convention (by a
// calibration on a synthetic screen). Tells the user in Chinese what works
// and what to do about what does not; never shows the key. Returns the exit
// status: 0 only when everything a run needs works.
int run_model_check();

}  // namespace tenvik
