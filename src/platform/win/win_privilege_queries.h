#pragma once

#include <memory>

#include "platform/input_privilege.h"

namespace tenvik::win {

// The process and token queries of Windows behind PrivilegeQueries. Points
// are screenshot pixels ((0, 0) is the virtual screen's top left corner).
std::shared_ptr<PrivilegeQueries> make_native_privilege_queries();

}  // namespace tenvik::win
