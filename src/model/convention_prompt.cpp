/*
 * Extends the system prompt with the wording of a non-default coordinate convention, read from a
 * data file chosen by the convention's kind. The placeholders in the wording are then filled in;
 * kinds other than relative also need the screenshot's size for this.
 */
#include "model/convention_prompt.h"

#include <stdexcept>

#include "model/prompt_file.h"
#include "settings/mac_app_utils.h"

namespace tenvik {

namespace {

// Searches on behind the inserted value, so a value containing the placeholder is not replaced
// again and the loop ends.
void replace_all(std::string& text, const std::string& placeholder, const std::string& value) {
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
}

}  // namespace

std::string convention_wording_path(const CoordinateConvention& convention) {
    std::string name = "coordinate_convention_" + convention_kind_name(convention.kind) + ".txt";
    return is_mac_app() ? get_resource_file_path(name) : name;
}

std::string with_convention_wording(const std::string& system_prompt, const CoordinateConvention& convention,
                                    const std::optional<PixelSize>& screenshot) {
    // Returns before any file is read, so the default needs neither a wording file nor a
    // screenshot size.
    if (convention.is_default()) return system_prompt;
    std::string wording = read_prompt_file(convention_wording_path(convention), "坐标约定说明文件");
    replace_all(wording, "{full_scale}", full_scale_text(convention));
    if (convention.kind != ConventionKind::relative) {
        // The model answers in pixels of an image whose size it must be told.
        if (!screenshot) throw std::runtime_error("无法读取截图尺寸，不能告诉模型像素坐标的范围");
        PixelSize space = model_pixel_space(*screenshot, convention);
        replace_all(wording, "{width}", std::to_string(space.width));
        replace_all(wording, "{height}", std::to_string(space.height));
    }
    return system_prompt + "\n\n" + wording;
}

}  // namespace tenvik
