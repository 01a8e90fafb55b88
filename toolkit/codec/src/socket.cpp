#include "dcm/codec/socket.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dcm {

namespace {

// Live socket objects; POSIX needs no library start-up, the count is kept
// so that the lifetime of the first and last socket stays observable.
std::atomic<uint16_t> g_liveSockets{0};

void closeHandle(int& handle) noexcept {
    if (handle >= 0) {
        ::close(handle);
        handle = -1;
    }
}

}  // namespace

DCMSocket::DCMSocket() noexcept {
    address_.sin_family = AF_INET;
    // No library to start here: the start-up result is success.
    lastResult_ = 0;
    ++g_liveSockets;
    counted_ = true;
}

DCMSocket::~DCMSocket() {
    if (counted_ && g_liveSockets.load() != 0) {
        CloseHandles();
        --g_liveSockets;
    }
}

uint16_t DCMSocket::LiveCount() noexcept {
    return g_liveSockets.load();
}

void DCMSocket::CloseHandles() noexcept {
    closeHandle(handle_);
    closeHandle(secondHandle_);
}

bool DCMSocket::Close() noexcept {
    CloseHandles();
    connected_ = false;
    spare_ = 0;
    return true;
}

bool DCMSocket::ResolveHost(const char* host) {
    if (host == nullptr) {
        return false;
    }
    const size_t length = strnlen(host, kMaxHostText);
    if (length >= kMaxHostText) {
        return false;
    }
    const std::string text(host, length);
    host_ = HostEntry{};
    if (std::atoi(text.c_str()) == 0) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        hints.ai_flags = AI_CANONNAME;
        addrinfo* found = nullptr;
        if (getaddrinfo(text.c_str(), nullptr, &hints, &found) == 0 && found != nullptr) {
            host_.name = found->ai_canonname != nullptr ? found->ai_canonname : text;
            for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
                if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
                    sockaddr_in in{};
                    std::memcpy(&in, a->ai_addr, sizeof in);
                    host_.addresses.push_back(in.sin_addr);
                }
            }
            freeaddrinfo(found);
            if (!host_.addresses.empty()) {
                return true;
            }
        }
    }
    // A number, or a name nobody knows: read it as a dotted address. An
    // unreadable text gives the address inet_addr gives for it.
    numericAddress_ = inet_addr(text.c_str());
    host_.name = text;
    host_.addresses.assign(1, in_addr{numericAddress_});
    return true;
}

bool DCMSocket::ResolveService(const char* service) {
    if (service == nullptr) {
        return false;
    }
    service_ = ServiceEntry{};
    const auto number = static_cast<uint16_t>(static_cast<unsigned>(std::atoi(service)) & 0xFFFFu);
    if (number != 0) {
        service_.name = service;
        service_.port = htons(number);
        return true;
    }
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    if (getservbyname_r(service, nullptr, &entry, buffer, sizeof buffer, &found) != 0 ||
        found == nullptr) {
        return false;
    }
    service_.name = found->s_name != nullptr ? found->s_name : service;
    service_.protocol = found->s_proto != nullptr ? found->s_proto : "";
    service_.port = static_cast<uint16_t>(found->s_port);
    return true;
}

bool DCMSocket::Connect(const char* host, const char* service) {
    closeHandle(handle_);
    connected_ = false;
    if (!ResolveHost(host) || !ResolveService(service)) {
        return false;
    }
    if (host_.addresses.empty()) {
        return false;
    }
    handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle_ < 0) {
        handle_ = -1;
        return false;
    }
    address_ = sockaddr_in{};
    address_.sin_family = AF_INET;
    address_.sin_port = service_.port;
    address_.sin_addr = host_.addresses.front();
    const int result =
        ::connect(handle_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
    lastResult_ = result;
    if (result == 0) {
        connected_ = true;
        return true;
    }
    closeHandle(handle_);
    return false;
}

bool DCMSocket::Send(const uint8_t* data, size_t size) noexcept {
    if (!connected_) {
        return false;
    }
    // The platform may take only part of a buffer: go on until all is out.
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(handle_, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

int DCMSocket::Receive(uint8_t* buffer, size_t size) noexcept {
    if (!connected_ || buffer == nullptr || size == 0) {
        return -1;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(receiveTimeout_);
    pollfd watch{handle_, POLLIN, 0};
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = ::poll(&watch, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready == 1) {
            break;
        }
        if (ready < 0 && errno == EINTR && left > 0) {
            continue;
        }
        return -1;  // time-out or error
    }
    // One read, capped so that the count fits the int result.
    const size_t want = size > 0x7FFFFFFFu ? 0x7FFFFFFFu : size;
    ssize_t n = 0;
    do {
        n = ::recv(handle_, buffer, want, 0);
    } while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<int>(n) : -1;
}

}  // namespace dcm
