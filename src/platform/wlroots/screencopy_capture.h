#pragma once

#include <memory>
#include <vector>

#include "platform/wlroots/output_capture.h"
#include "platform/wlroots/shm_buffer.h"
#include "platform/linux/wayland_connection.h"

struct zwlr_screencopy_manager_v1;

namespace tenvik::wlroots {

// Pictures through wlroots' screen copy protocol, into shared memory kept
// from one screenshot to the next.
class ScreencopyCapture : public OutputCapture {
public:
    ScreencopyCapture(WaylandConnection& connection, wl_shm* shm, std::vector<CapturedOutput> outputs);
    ~ScreencopyCapture() override;

    void capture(const std::function<void(std::size_t, const OutputPicture&)>& place) override;

private:
    WaylandConnection& connection_;
    wl_shm* shm_;
    std::vector<CapturedOutput> outputs_;
    zwlr_screencopy_manager_v1* manager_;
    std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

}  // namespace tenvik::wlroots
