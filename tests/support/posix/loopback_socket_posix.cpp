/*
 * Implements the socket helpers on POSIX calls, with poll providing the time limits in front of
 * accepting and reading. Handles are plain file descriptors widened to SocketHandle, and whoever
 * receives one closes it with close_socket.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "support/loopback_socket.h"

namespace tenvik::testing {

namespace {

// A poll error counts as not ready, just like a timeout. A negative timeout waits without limit.
bool ready_within(SocketHandle socket, int timeout_ms) {
    pollfd waiting{static_cast<int>(socket), POLLIN, 0};
    return ::poll(&waiting, 1, timeout_ms) > 0;
}

}  // namespace

SocketHandle listen_on_loopback(int& port) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) throw std::runtime_error("socket failed");
    // The port stays zero, which makes bind choose a free one; getsockname then tells which it
    // was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // The address holds the port in network byte order, so it is converted before the caller sees
    // it.
    port = ntohs(address.sin_port);
    return listener;
}

std::optional<SocketHandle> accept_within(SocketHandle listener, int timeout_ms) {
    if (!ready_within(listener, timeout_ms)) return std::nullopt;
    int connection = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return std::nullopt;
    return connection;
}

bool readable_within(SocketHandle socket, int timeout_ms) { return ready_within(socket, timeout_ms); }

long receive_some(SocketHandle socket, char* buffer, std::size_t size) {
    return static_cast<long>(::recv(static_cast<int>(socket), buffer, size, 0));
}

bool send_all(SocketHandle socket, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE could end the
        // whole test process. A send may take only part of the data, so the loop continues from
        // what was sent.
        ssize_t now = ::send(static_cast<int>(socket), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (now <= 0) return false;
        sent += static_cast<std::size_t>(now);
    }
    return true;
}

void close_socket(SocketHandle socket) { ::close(static_cast<int>(socket)); }

}  // namespace tenvik::testing
