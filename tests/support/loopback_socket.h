#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tenvik::testing {

// The few socket calls the fake servers need, over the system's own sockets.
// A socket is an opaque number; failures of set-up calls throw.
using SocketHandle = std::intptr_t;

// A listening TCP socket on 127.0.0.1 and a free port; `port` receives it.
SocketHandle listen_on_loopback(int& port);
// A connection, or nullopt when none came within the time.
std::optional<SocketHandle> accept_within(SocketHandle listener, int timeout_ms);
// True when data (or the peer's end) is waiting within the time.
bool readable_within(SocketHandle socket, int timeout_ms);
// Bytes received into buffer: 0 when the peer closed, < 0 on failure.
long receive_some(SocketHandle socket, char* buffer, std::size_t size);
// False when the peer went away.
bool send_all(SocketHandle socket, const std::string& data);
void close_socket(SocketHandle socket);

}  // namespace tenvik::testing
