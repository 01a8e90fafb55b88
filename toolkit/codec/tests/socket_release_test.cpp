#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dcm/codec/association.h"
#include "socket_test_server.h"

#include <sys/socket.h>

namespace dcm {
namespace {

using testing::LoopbackServer;
using testing::ReadFromClient;
using testing::ReadUntilClosed;

const std::vector<uint8_t> kReleaseRQ = {0x05, 0x00, 0x00, 0x00, 0x00,
                                         0x04, 0x00, 0x00, 0x00, 0x00};
const std::vector<uint8_t> kReleaseRP = {0x06, 0x00, 0x00, 0x00, 0x00,
                                         0x04, 0x00, 0x00, 0x00, 0x00};

// Runs the release exchange on demand and counts the raw reads it makes.
class CountingAssociation : public DCMAssociation {
public:
    int ReadRaw(uint8_t* buffer, uint32_t size) override {
        ++reads;
        return DCMAssociation::ReadRaw(buffer, size);
    }
    void Release() { ReleaseOnDestroy(); }
    int reads = 0;
};

TEST(AssociationRelease, DestroyingAConnectedAssociationSendsReleaseRequest) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    std::vector<uint8_t> request;
    bool closedAfter = false;
    server.Serve([&](int client) {
        request = ReadFromClient(client, kReleaseRQ.size());
        ::send(client, kReleaseRP.data(), kReleaseRP.size(), MSG_NOSIGNAL);
        closedAfter = ReadUntilClosed(client, 5000).empty();
    });
    auto association = std::make_unique<DCMAssociation>();
    ASSERT_TRUE(association->socket().Connect("127.0.0.1", std::to_string(server.port()).c_str()));
    association.reset();
    server.Join();
    EXPECT_EQ(request, kReleaseRQ);
    EXPECT_TRUE(closedAfter);
}

TEST(AssociationRelease, ReplyIsReadIntoTheReleaseResponsePart) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    const std::vector<uint8_t> reply = {0x06, 0x00, 0x00, 0x00, 0x00, 0x04, 0x12, 0x34, 0x56, 0x78};
    server.Serve([&](int client) {
        ReadFromClient(client, kReleaseRQ.size());
        ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        ReadUntilClosed(client, 5000);
    });
    CountingAssociation association;
    ASSERT_TRUE(association.socket().Connect("127.0.0.1", std::to_string(server.port()).c_str()));
    association.Release();
    server.Join();
    EXPECT_FALSE(association.socket().IsConnected());
    EXPECT_EQ(association.releaseRP().pduType, 0x06);
    EXPECT_EQ(association.releaseRP().pduLength, 4u);
    EXPECT_EQ(association.releaseRP().reserved32, 0x12345678u);
}

struct SilentCase {
    const char* name;
    bool peerCloses;  // false: the peer stays silent until we close
};
void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << c.name;
}

class AssociationReleaseNoReply : public ::testing::TestWithParam<SilentCase> {};

// Without an answer the exchange stops at the first failed read: one receive
// time-out at most, not one per field.
TEST_P(AssociationReleaseNoReply, StopsAfterTheFirstFailedRead) {
    LoopbackServer server;
    ASSERT_TRUE(server.ok());
    std::vector<uint8_t> request;
    const bool closes = GetParam().peerCloses;
    server.Serve([&](int client) {
        request = ReadFromClient(client, kReleaseRQ.size());
        if (!closes) {
            ReadUntilClosed(client, 5000);
        }
    });
    CountingAssociation association;
    association.socket().setReceiveTimeout(1);
    ASSERT_TRUE(association.socket().Connect("127.0.0.1", std::to_string(server.port()).c_str()));
    association.Release();
    server.Join();
    EXPECT_EQ(request, kReleaseRQ);
    EXPECT_EQ(association.reads, 1);
    EXPECT_EQ(association.releaseRP().pduType, 0xFF);  // set before the read, never filled
    EXPECT_FALSE(association.socket().IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Peers, AssociationReleaseNoReply,
                         ::testing::Values(SilentCase{"Silent", false},
                                           SilentCase{"Closing", true}),
                         [](const ::testing::TestParamInfo<SilentCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace dcm
