#pragma once
// A bare client for tests of the page server: it connects to 127.0.0.1, sends bytes exactly as
// given (broken requests included) and reads the status code of what comes back.

#include "platform/files/unique_fd.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zelvora::testing {

// A connection to 127.0.0.1:`port`, invalid when it cannot be made. Connecting and every read
// and write give up after `limit`, so a server that no longer accepts or answers fails the test
// instead of hanging it.
inline UniqueFd connect_to(std::uint16_t port, std::chrono::seconds limit) {
    UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!client.valid()) return client;
    const timeval timeout{static_cast<time_t>(limit.count()), 0};
    ::setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(client.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);  // connect too
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) client.reset();
    return client;
}

// Sends all of `text` in one call; false when the connection took less (or is gone).
inline bool send_text(const UniqueFd& client, std::string_view text) {
    return ::send(client.get(), text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// The status code on the status line ("HTTP/1.x NNN ...") that `reply` begins with, or 0.
inline int status_code_of(const std::string& reply) {
    if (reply.size() < 12 || !reply.starts_with("HTTP/1.")) return 0;
    return std::atoi(reply.c_str() + 9);
}

}  // namespace zelvora::testing
