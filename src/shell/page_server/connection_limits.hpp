#pragma once
// What the page server lets one client cost. Any local process can connect to the page's port:
// connections are bounded in number and in the time a request may take to arrive, so that a
// flood of half-sent requests never keeps the window's own requests out for good.

#include <chrono>
#include <cstddef>

namespace zelvora {

struct ConnectionLimits {
    // Connections held at once; later ones wait in the listen queue until one closes.
    std::size_t max_connections = 64;
    // A request must arrive whole within this time from the moment its connection opened or
    // finished its previous answer; otherwise the connection is closed.
    std::chrono::milliseconds request_time_limit{5'000};
    // After an accept fails (out of descriptors, most often), the next try comes when one of our
    // connections closes, or after this pause when the shortage lies elsewhere in the process.
    std::chrono::milliseconds accept_retry{500};
};

}  // namespace zelvora
