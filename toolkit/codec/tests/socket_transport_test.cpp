#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/codec/socket.h"
#include "socket_test_server.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dcm {
namespace {

using testing::LoopbackServer;
using testing::ReadFromClient;
using testing::ReadUntilClosed;

// Receives until `want` bytes arrived or Receive reports -1 (bounded count).
std::vector<uint8_t> ReceiveAll(DCMSocket& socket, size_t want) {
    std::vector<uint8_t> got;
    uint8_t buffer[4096];
    for (int round = 0; round < 10000 && got.size() < want; ++round) {
        const int n = socket.Receive(buffer, sizeof buffer);
        if (n < 0) {
            break;
        }
        EXPECT_GT(n, 0);
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

TEST(SocketTransport, UnconnectedSocketNeitherSendsNorReceives) {
    DCMSocket socket;
    uint8_t byte = 7;
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_FALSE(socket.Send(&byte, 1));
    EXPECT_EQ(socket.Receive(&byte, 1), -1);
    EXPECT_TRUE(socket.Close());
    EXPECT_EQ(socket.receiveTimeout(), 300);
}

TEST(SocketTransport, LiveCountFollowsObjects) {
    const uint16_t before = DCMSocket::LiveCount();
    {
        DCMSocket a;
        EXPECT_EQ(DCMSocket::LiveCount(), before + 1);
        {
            DCMSocket b;
            EXPECT_EQ(DCMSocket::LiveCount(), before + 2);
        }
        EXPECT_EQ(DCMSocket::LiveCount(), before + 1);
    }
    EXPECT_EQ(DCMSocket::LiveCount(), before);
}

struct ConnectCase {
    const char* host;
};
void PrintTo(const ConnectCase& c, std::ostream* os) {
    *os << c.host;
}

class SocketConnect : public ::testing::TestWithParam<ConnectCase> {};

// Data goes both ways, by numeric host and by host name.
TEST_P(SocketConnect, ExchangesBytesBothWays) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    std::vector<uint8_t> serverGot;
    const std::string reply = "reply from server";
    server.Serve([&](int client) {
        serverGot = ReadFromClient(client, 5);
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    });
    DCMSocket socket;
    const std::string port = std::to_string(server.port());
    ASSERT_TRUE(socket.Connect(GetParam().host, port.c_str()));
    EXPECT_TRUE(socket.IsConnected());
    EXPECT_EQ(socket.port(), server.port());
    EXPECT_EQ(socket.addressValue(), htonl(INADDR_LOOPBACK));
    const uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_TRUE(socket.Send(hello, sizeof hello));
    const auto got = ReceiveAll(socket, reply.size());
    server.Join();
    EXPECT_EQ(std::string(got.begin(), got.end()), reply);
    EXPECT_EQ(serverGot, std::vector<uint8_t>(hello, hello + 5));
    EXPECT_TRUE(socket.Close());
    EXPECT_FALSE(socket.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Hosts, SocketConnect,
                         ::testing::Values(ConnectCase{"127.0.0.1"}, ConnectCase{"localhost"}),
                         [](const ::testing::TestParamInfo<ConnectCase>& p) {
                             return std::string(p.param.host[0] == '1' ? "Numeric" : "Name");
                         });

TEST(SocketTransport, ServiceNameUsesServiceDatabasePort) {
    const servent* entry = ::getservbyname("dicom", "tcp");
    if (entry == nullptr) {
        GTEST_SKIP() << "the service database has no \"dicom\" entry";
    }
    const auto port = ntohs(static_cast<uint16_t>(entry->s_port));
    LoopbackServer server(port);
    if (!server.ok()) {
        GTEST_SKIP() << "cannot listen on 127.0.0.1 port " << port;
    }
    server.Serve([](int client) { ReadUntilClosed(client, 2000); });
    DCMSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", "dicom"));
    EXPECT_EQ(socket.port(), port);
    socket.Close();
}

TEST(SocketTransport, UnknownServiceOrOverlongHostFails) {
    DCMSocket socket;
    EXPECT_FALSE(socket.Connect("127.0.0.1", "no-such-service-xyz"));
    EXPECT_FALSE(socket.IsConnected());
    const std::string longHost(128, '1');
    EXPECT_FALSE(socket.Connect(longHost.c_str(), "104"));
    EXPECT_FALSE(socket.IsConnected());
}

TEST(SocketTransport, RefusedConnectionLeavesSocketUnconnected) {
    uint16_t port = 0;
    {
        LoopbackServer server;  // take a free port, then free it again
        ASSERT_TRUE(server.ok());
        port = server.port();
    }
    DCMSocket socket;
    EXPECT_FALSE(socket.Connect("127.0.0.1", std::to_string(port).c_str()));
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_NE(socket.lastResult(), 0);
}

TEST(SocketTransport, ReceiveAfterPeerClosedGivesMinusOne) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.Serve([](int) {});  // accept and close at once
    DCMSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", std::to_string(server.port()).c_str()));
    server.Join();
    uint8_t buffer[16];
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer), -1);
}

TEST(SocketTransport, SilentPeerTimesOut) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.Serve([](int client) { ReadUntilClosed(client, 5000); });
    DCMSocket socket;
    socket.setReceiveTimeout(1);
    ASSERT_TRUE(socket.Connect("127.0.0.1", std::to_string(server.port()).c_str()));
    uint8_t buffer[16];
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer), -1);
    socket.Close();  // lets the server's read end
}

TEST(SocketTransport, LargeSendArrivesWhole) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    std::vector<uint8_t> data(6 * 1024 * 1024);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 31 + (i >> 13));
    }
    std::vector<uint8_t> serverGot;
    server.Serve([&](int client) { serverGot = ReadFromClient(client, data.size()); });
    DCMSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", std::to_string(server.port()).c_str()));
    EXPECT_TRUE(socket.Send(data.data(), data.size()));
    server.Join();
    EXPECT_TRUE(serverGot == data);
}

TEST(SocketTransport, SendToClosedPeerFailsWithoutKillingProcess) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    server.Serve([](int) {});
    DCMSocket socket;
    ASSERT_TRUE(socket.Connect("127.0.0.1", std::to_string(server.port()).c_str()));
    server.Join();
    std::vector<uint8_t> chunk(65536, 0x42);
    bool failed = false;
    for (int round = 0; round < 200 && !failed; ++round) {
        failed = !socket.Send(chunk.data(), chunk.size());
    }
    EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace dcm
