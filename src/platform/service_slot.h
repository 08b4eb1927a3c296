#pragma once

#include <memory>
#include <mutex>

namespace tenvik {

// Holds the process-wide instance of a platform service: the system's backend,
// made on first use by `make_native`, unless something (a test's recording
// stand-in) was put in its place.
template <typename Service, std::shared_ptr<Service> (*make_native)()>
class ServiceSlot {
public:
    Service& get() {
        std::lock_guard lock(mutex_);
        if (!current_) current_ = make_native();
        return *current_;
    }

    // nullptr goes back to the backend on next use.
    void replace(std::shared_ptr<Service> service) {
        std::lock_guard lock(mutex_);
        current_ = std::move(service);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<Service> current_;
};

}  // namespace tenvik
