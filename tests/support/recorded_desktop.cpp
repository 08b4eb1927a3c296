#include "support/recorded_desktop.h"

#include "common/sleeper.h"
#include "platform/clipboard.h"
#include "support/recording_automation.h"
#include "support/recording_clipboard.h"
#include "support/recording_sleeper.h"

namespace tenvik::testing {

RecordedDesktop::RecordedDesktop() {
    set_desktop_automation(std::make_shared<RecordingAutomation>(record, uniform_screenshot()));
    set_sleeper(std::make_shared<RecordingSleeper>(record));
    set_clipboard(std::make_shared<RecordingClipboard>(record));
}

RecordedDesktop::~RecordedDesktop() {
    set_desktop_automation(nullptr);
    set_sleeper(nullptr);
    set_clipboard(nullptr);
}

}  // namespace tenvik::testing
