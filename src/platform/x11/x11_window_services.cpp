#include "platform/unavailable_window_services.h"

namespace tenvik {

// The X11 desktop has no capture exclusion.
std::shared_ptr<WindowServices> make_native_window_services() { return std::make_shared<UnavailableWindowServices>(); }

}  // namespace tenvik
