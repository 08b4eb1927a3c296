#include "platform/wlroots/selection_server.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "common/log_print.h"
#include "platform/linux/descriptor_write.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace tenvik::wlroots {

namespace {

const char* const kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};

// Offers of other programs' clipboards: this client never reads them.
void on_data_offer(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
void on_selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
    if (offer) zwlr_data_control_offer_v1_destroy(offer);
}
void on_finished(void*, zwlr_data_control_device_v1*) {}
constexpr zwlr_data_control_device_v1_listener kDeviceListener{on_data_offer, on_selection, on_finished, on_selection};

}  // namespace

// A text on offer, owned by the thread that answers pastes once offered.
struct OfferedText {
    SelectionServer* server;
    zwlr_data_control_source_v1* source;
    std::string text;
};

namespace {

// On the serving thread: an application pastes.
void on_send(void* data, zwlr_data_control_source_v1*, const char*, std::int32_t fd) {
    auto& offered = *static_cast<OfferedText*>(data);
    try {
        write_all(fd, offered.text.data(), offered.text.size());
    } catch (const std::exception& e) {
        // Nobody waits for this on our side: the paste in the other program comes out empty.
        log_print("剪贴板内容没能交给粘贴它的程序:", e.what());
    }
    ::close(fd);
}

}  // namespace

// On the serving thread: another text took the clipboard.
void on_cancelled(void* data, zwlr_data_control_source_v1* source) {
    auto* offered = static_cast<OfferedText*>(data);
    {
        std::lock_guard lock(offered->server->mutex_);
        if (offered->server->current_ == offered) offered->server->current_ = nullptr;
    }
    zwlr_data_control_source_v1_destroy(source);
    delete offered;
}

namespace {

constexpr zwlr_data_control_source_v1_listener kSourceListener{on_send, on_cancelled};

}  // namespace

SelectionServer::SelectionServer() {
    seat_ = static_cast<wl_seat*>(connection_.bind(wl_seat_interface, 1, "输入座位"));
    manager_ = static_cast<zwlr_data_control_manager_v1*>(
        connection_.bind(zwlr_data_control_manager_v1_interface, 1, "剪贴板控制"));
    device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
    zwlr_data_control_device_v1_add_listener(device_, &kDeviceListener, this);
    own_queue_ = wl_display_create_queue(connection_.display());
    wake_ = eventfd(0, EFD_CLOEXEC);
    try {
        if (wake_ < 0) throw std::runtime_error(std::string("无法开启剪贴板线程: ") + std::strerror(errno));
        connection_.roundtrip();
    } catch (...) {
        if (wake_ >= 0) ::close(wake_);
        wl_event_queue_destroy(own_queue_);
        zwlr_data_control_device_v1_destroy(device_);
        zwlr_data_control_manager_v1_destroy(manager_);
        wl_seat_destroy(seat_);
        throw;
    }
    thread_ = std::thread([this] { serve(); });
}

SelectionServer::~SelectionServer() {
    stopping_ = true;
    std::uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) log_print("剪贴板线程没能收到结束信号:", std::strerror(errno));
    thread_.join();
    ::close(wake_);
    if (current_) {
        zwlr_data_control_source_v1_destroy(current_->source);
        delete current_;
    }
    zwlr_data_control_device_v1_destroy(device_);
    zwlr_data_control_manager_v1_destroy(manager_);
    wl_seat_destroy(seat_);
    wl_event_queue_destroy(own_queue_);
}

void SelectionServer::offer(const std::string& text) {
    auto* offered = new OfferedText{this, zwlr_data_control_manager_v1_create_data_source(manager_), text};
    zwlr_data_control_source_v1_add_listener(offered->source, &kSourceListener, offered);
    for (const char* type : kTextTypes) zwlr_data_control_source_v1_offer(offered->source, type);
    {
        std::lock_guard lock(mutex_);
        current_ = offered;
    }
    zwlr_data_control_device_v1_set_selection(device_, offered->source);
    // On a queue of this thread's own: the serving thread dispatches the other.
    connection_.roundtrip(own_queue_);
}

// Answers pastes until the server ends or the connection fails.
void SelectionServer::serve() {
    // A program that closes its end of a paste early must not end this one.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
    wl_display* display = connection_.display();
    while (!stopping_) {
        while (wl_display_prepare_read(display) != 0) {
            if (wl_display_dispatch_pending(display) < 0) {
                broken_ = true;
                return;
            }
        }
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wake_, POLLIN, 0}};
        int ready = ::poll(fds, 2, -1);
        if (ready > 0 && fds[0].revents != 0) {
            if (wl_display_read_events(display) < 0) {
                broken_ = true;
                return;
            }
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0) {
            broken_ = true;
            return;
        }
    }
}

}  // namespace tenvik::wlroots
