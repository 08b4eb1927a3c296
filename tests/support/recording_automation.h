#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_automation.h"
#include "support/operation_record.h"

namespace tenvik::testing {

// A facility that does nothing but record each operation as a line such as
// "move_to(960.0, 540.0, 0.1)", "click()", "scroll(-500)", "hotkey(ctrl, v)".
// The screenshot is the given image (a failure when none was given).
// A screenshot of one even grey, 1920 by 1080 unless told otherwise.
RgbImage uniform_screenshot(int width = 1920, int height = 1080);

class RecordingAutomation : public DesktopAutomation {
public:
    explicit RecordingAutomation(std::shared_ptr<OperationRecord> record, std::optional<RgbImage> image = std::nullopt)
        : record_(std::move(record)), image_(std::move(image)) {}

    // Makes the named operation (e.g. "click") throw, after recording it.
    void fail_on(const std::string& operation) { failing_operation_ = operation; }

    RgbImage screenshot() override;
    // The monitors the test set; else one primary monitor as large as the
    // screenshot. Asking is no operation and is not recorded.
    std::vector<Monitor> monitors() override;
    void set_monitors(std::vector<Monitor> monitors) { monitors_ = std::move(monitors); }
    // Where the stand-in's own moves left the pointer, or where the test put
    // it; asking is no operation and is not recorded.
    ScreenPoint pointer_position() override;
    // The user moves the pointer.
    void put_pointer(ScreenPoint point) { pointer_ = point; }
    void move_to(double x, double y, double duration_seconds) override;
    void click() override;
    void double_click() override;
    void right_click() override;
    void mouse_down() override;
    void mouse_up() override;
    void scroll(int amount) override;
    void drag_to(double x, double y, double duration_seconds) override;
    void key_down(const std::string& key) override;
    void key_up(const std::string& key) override;
    void press(const std::string& key) override;
    void hotkey(const std::vector<std::string>& keys) override;
    // Asking is no operation and is not recorded; it fails for a key the
    // test made unpressable.
    void check_keys(const std::vector<std::string>& keys) override;
    void make_unpressable(const std::string& key) { unpressable_key_ = key; }
    void set_failsafe(bool enabled) override;
    // Counted, not recorded: it is no operation on the desktop.
    void end_of_run() override { ++runs_ended_; }
    int runs_ended() const { return runs_ended_; }

private:
    void record(const std::string& operation, const std::string& arguments);

    std::shared_ptr<OperationRecord> record_;
    std::optional<RgbImage> image_;
    std::string failing_operation_;
    std::string unpressable_key_;
    ScreenPoint pointer_;
    std::optional<std::vector<Monitor>> monitors_;
    int runs_ended_ = 0;
};

}  // namespace tenvik::testing
