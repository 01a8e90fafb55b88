// TCP client connection of the association object.
//
// The association's byte stream reads through Receive and writes through
// Send. Receive never returns 0 (the stream would take that as "ask again"):
// it gives a positive count, or -1 on time-out, error or a closed peer.
// Send writes every byte or reports failure; SIGPIPE never fires (the
// socket sends with MSG_NOSIGNAL).
//
// A handle value of -1 means "no socket" (descriptor 0 is a valid one here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <netinet/in.h>

namespace dcm {

class DCMSocket {
public:
    static constexpr int kDefaultReceiveTimeout = 300;  // seconds
    static constexpr size_t kMaxHostText = 128;

    DCMSocket() noexcept;
    virtual ~DCMSocket();

    DCMSocket(const DCMSocket&) = delete;
    DCMSocket& operator=(const DCMSocket&) = delete;

    // true when every byte went out; false when not connected or the
    // connection failed part way.
    [[nodiscard]] virtual bool Send(const uint8_t* data, size_t size) noexcept;
    // Bytes received (1..size), or -1: not connected, nothing within the
    // receive time-out, peer closed, or error.
    [[nodiscard]] virtual int Receive(uint8_t* buffer, size_t size) noexcept;
    // Host: a numeric IPv4 text (one starting with a nonzero number is never
    // looked up by name) or a name; service: a port number or a service name.
    [[nodiscard]] virtual bool Connect(const char* host, const char* service);
    bool Close() noexcept;

    [[nodiscard]] bool IsConnected() const noexcept { return connected_; }
    [[nodiscard]] bool connected() const noexcept { return connected_; }
    [[nodiscard]] int lastResult() const noexcept { return lastResult_; }
    [[nodiscard]] int receiveTimeout() const noexcept { return receiveTimeout_; }
    void setReceiveTimeout(int seconds) noexcept { receiveTimeout_ = seconds; }
    // Port (host order) and address of the last connection attempt.
    [[nodiscard]] uint16_t port() const noexcept { return ntohs(address_.sin_port); }
    [[nodiscard]] in_addr_t addressValue() const noexcept { return address_.sin_addr.s_addr; }

    // Number of live socket objects in the process.
    [[nodiscard]] static uint16_t LiveCount() noexcept;

    // The host entry used for the last connection.
    struct HostEntry {
        std::string name;
        std::vector<in_addr> addresses;
    };
    // The service entry used for the last connection; port in network order.
    struct ServiceEntry {
        std::string name;
        std::string protocol;
        uint16_t port = 0;
    };

private:
    bool ResolveHost(const char* host);
    bool ResolveService(const char* service);
    void CloseHandles() noexcept;

    int lastResult_ = 0;
    in_addr_t numericAddress_ = 0;
    int handle_ = -1;
    int secondHandle_ = -1;  // released by Close; nothing here opens it
    bool connected_ = false;
    uint32_t spare_ = 0;
    sockaddr_in address_{};
    HostEntry host_;
    ServiceEntry service_;
    int receiveTimeout_ = kDefaultReceiveTimeout;
    bool counted_ = false;
};

}  // namespace dcm
