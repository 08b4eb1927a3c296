#pragma once

#include <memory>
#include <vector>

#include "platform/wlroots/output_capture.h"
#include "platform/wlroots/shm_buffer.h"
#include "platform/linux/wayland_connection.h"

struct ext_image_capture_source_v1;
struct ext_image_copy_capture_manager_v1;
struct ext_output_image_capture_source_manager_v1;

namespace tenvik::wlroots {

// Pictures through the ext-image-copy-capture protocol, for compositors that
// offer it instead of wlr-screencopy. A session may hold back every frame
// after its first until the picture changes, so each screenshot opens a new
// session on each output's source.
class ImageCopyCapture : public OutputCapture {
public:
    ImageCopyCapture(WaylandConnection& connection, wl_shm* shm, std::vector<CapturedOutput> outputs);
    ~ImageCopyCapture() override;

    void capture(const std::function<void(std::size_t, const OutputPicture&)>& place) override;

private:
    WaylandConnection& connection_;
    wl_shm* shm_;
    ext_image_copy_capture_manager_v1* manager_;
    ext_output_image_capture_source_manager_v1* source_manager_;
    std::vector<ext_image_capture_source_v1*> sources_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

}  // namespace tenvik::wlroots
