// A one-connection TCP server on 127.0.0.1 for socket tests: it listens on
// the port asked for (0: any free one), accepts one client in a thread and
// runs a handler on the accepted descriptor. Every wait is bounded.
#pragma once

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dcm::testing {

class LoopbackServer {
public:
    using Handler = std::function<void(int client)>;

    explicit LoopbackServer(uint16_t port = 0) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) {
            return;
        }
        const int on = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }

    ~LoopbackServer() {
        if (thread_.joinable()) {
            thread_.join();
        }
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }

    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] bool ok() const { return listener_ >= 0; }
    [[nodiscard]] uint16_t port() const { return port_; }

    // Accepts one client (waiting at most 5 s) and runs the handler on it;
    // the client descriptor is closed when the handler returns.
    void Serve(Handler handler) {
        thread_ = std::thread([this, h = std::move(handler)] {
            pollfd watch{listener_, POLLIN, 0};
            if (::poll(&watch, 1, 5000) != 1) {
                return;
            }
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            h(client);
            ::close(client);
        });
    }

    // Waits for the handler to finish.
    void Join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// Reads until `want` bytes arrived, the peer closed, or `timeoutMs` of
// silence passed.
inline std::vector<uint8_t> ReadFromClient(int client, size_t want, int timeoutMs = 5000) {
    std::vector<uint8_t> got;
    uint8_t buffer[65536];
    while (got.size() < want) {
        pollfd watch{client, POLLIN, 0};
        if (::poll(&watch, 1, timeoutMs) != 1) {
            break;
        }
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

// Reads until the peer closes or `timeoutMs` of silence passed.
inline std::vector<uint8_t> ReadUntilClosed(int client, int timeoutMs = 5000) {
    return ReadFromClient(client, SIZE_MAX, timeoutMs);
}

}  // namespace dcm::testing
