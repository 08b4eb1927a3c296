#include "platform/window_services.h"

#include <mutex>

namespace tenvik {

namespace {

std::mutex services_mutex;
std::shared_ptr<WindowServices> current_services;

}  // namespace

WindowServices& window_services() {
    std::lock_guard lock(services_mutex);
    if (!current_services) current_services = make_native_window_services();
    return *current_services;
}

void set_window_services(std::shared_ptr<WindowServices> services) {
    std::lock_guard lock(services_mutex);
    current_services = std::move(services);
}

}  // namespace tenvik
