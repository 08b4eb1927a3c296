#include "platform/held_inputs.h"

#include <algorithm>
#include <exception>

#include "common/log_print.h"

namespace tenvik {

HeldInputs::~HeldInputs() {
    for (auto input = held_.rbegin(); input != held_.rend(); ++input) {
        // A destructor may run while a failure travels: a release that fails
        // too is reported, not thrown.
        std::string what = input->is_button ? "鼠标左键" : "按键 " + input->key;
        try {
            release(*input);
        } catch (const std::exception& error) {
            log_print("释放" + what + "失败: " + error.what());
        } catch (...) {
            log_print("释放" + what + "失败: 未知错误");
        }
    }
}

void HeldInputs::release(const Input& input) {
    if (input.is_button) {
        facility_.mouse_up();
    } else {
        facility_.key_up(input.key);
    }
}

void HeldInputs::forget(const Input& input) {
    auto last = std::find(held_.rbegin(), held_.rend(), input);
    if (last != held_.rend()) held_.erase(std::next(last).base());
}

// An operation that failed is taken as not done: it is remembered only after
// it returned.
void HeldInputs::mouse_down() {
    facility_.mouse_down();
    held_.push_back({true, ""});
}

void HeldInputs::mouse_up() {
    Input button{true, ""};
    release(button);
    forget(button);
}

void HeldInputs::key_down(const std::string& key) {
    facility_.key_down(key);
    held_.push_back({false, key});
}

void HeldInputs::key_up(const std::string& key) {
    Input input{false, key};
    release(input);
    forget(input);
}

}  // namespace tenvik
