#pragma once

#include <optional>
#include <string>

#include "screen/coordinate_convention.h"

namespace tenvik {

// The data file holding the wording that tells the model a convention:
// "coordinate_convention_<type>.txt", found like the prompt files.
std::string convention_wording_path(const CoordinateConvention& convention);

// The system prompt as the model gets it under this convention: unchanged for
// the default; otherwise followed by a blank line and the convention's
// wording, in which {full_scale}, {width} and {height} stand for the full
// scale and the size of the image in the model's own pixels. Throws, naming
// the file, when the wording cannot be read, or when a pixel convention has
// no screenshot size to tell.
std::string with_convention_wording(const std::string& system_prompt, const CoordinateConvention& convention,
                                    const std::optional<PixelSize>& screenshot);

}  // namespace tenvik
