#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>
#include <stdexcept>

#include "support/loopback_socket.h"

namespace tenvik::testing {

namespace {

void start_winsock_once() {
    static std::once_flag once;
    // When the start throws, call_once does not count it as done, and the next call tries again.
    std::call_once(once, [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    });
}

SOCKET as_socket(SocketHandle socket) { return static_cast<SOCKET>(socket); }

bool ready_within(SocketHandle socket, int timeout_ms) {
    WSAPOLLFD waiting{as_socket(socket), POLLRDNORM, 0};
    // A waiting connection makes a listener ready. A hang-up or an error counts as ready too and
    // shows in the call that follows; a timeout (0) and a failed poll (-1) both give false.
    return WSAPoll(&waiting, 1, timeout_ms) > 0;
}

}  // namespace

SocketHandle listen_on_loopback(int& port) {
    start_winsock_once();
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // The port is still 0 here, which makes bind choose a free one; getsockname then reads it back
    // into address.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::closesocket(listener);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return static_cast<SocketHandle>(listener);
}

std::optional<SocketHandle> accept_within(SocketHandle listener, int timeout_ms) {
    if (!ready_within(listener, timeout_ms)) return std::nullopt;
    SOCKET connection = ::accept(as_socket(listener), nullptr, nullptr);
    if (connection == INVALID_SOCKET) return std::nullopt;
    return static_cast<SocketHandle>(connection);
}

bool readable_within(SocketHandle socket, int timeout_ms) { return ready_within(socket, timeout_ms); }

// Gives 0 once the peer has closed its side in order, and a negative number on failure.
long receive_some(SocketHandle socket, char* buffer, std::size_t size) {
    return ::recv(as_socket(socket), buffer, static_cast<int>(size), 0);
}

bool send_all(SocketHandle socket, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, so the loop goes on from there.
        int now = ::send(as_socket(socket), data.data() + sent, static_cast<int>(data.size() - sent), 0);
        if (now <= 0) return false;
        sent += static_cast<std::size_t>(now);
    }
    return true;
}

void close_socket(SocketHandle socket) { ::closesocket(as_socket(socket)); }

}  // namespace tenvik::testing
