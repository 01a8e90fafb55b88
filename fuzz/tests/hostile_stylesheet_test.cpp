// Stylesheets that are not XSLT, never finish, or try to reach the network or write
// files: the transform fails with a message and touches nothing outside its result.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "hostile_support.h"
#include "render/xslt_render.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvex::reliability {
namespace {

namespace fs = std::filesystem;

constexpr const char* kReport =
    "<?xml version=\"1.0\"?>\n<DICOMXMLConverted created=\"using DCMXMConv\">"
    "<a><b/><b/><b/></a><a><b/><b/></a></DICOMXMLConverted>\n";

std::string stylesheet(const std::string& body, const std::string& extraNamespaces = "") {
    return "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" "
           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" " +
           extraNamespaces + ">\n" + body + "\n</xsl:stylesheet>\n";
}

class HostileStylesheet : public ::testing::Test {
protected:
    void SetUp() override {
        xml_ = (dir_ / "report.xml").string();
        put(xml_, kReport);
    }
    render::RenderResult renderWith(const std::string& xslText) {
        const std::string xsl = (dir_ / "sheet.xsl").string();
        put(xsl, xslText);
        render::RenderLimits limits;
        limits.timeLimit = std::chrono::milliseconds(1500);
        limits.maxMemoryBytes = std::size_t{32} << 20;
        return render::renderXmlFile(xml_, xsl, limits);
    }

    ScratchDir dir_;
    std::string xml_;
};

struct BadSheet {
    const char* name;
    std::string text;
    bool mayStillRender = false;     // libxslt reports it and renders around it
    const char* mentions = nullptr;  // a text the errors must hold
};

void PrintTo(const BadSheet& c, std::ostream* os) {
    *os << c.name;
}

const BadSheet kBadSheets[] = {
    {"Empty", ""},
    {"Binary", std::string("\x00\xff\xfe\x01 not xml", 13)},
    {"PlainXml", "<?xml version=\"1.0\"?><report><p>text</p></report>"},
    {"UnknownInstruction", stylesheet("<xsl:template match=\"/\"><xsl:frobnicate/></xsl:template>"),
     true},
    {"UnboundedRecursion",
     stylesheet("<xsl:template match=\"/\"><xsl:call-template name=\"r\"/></xsl:template>"
                "<xsl:template name=\"r\"><x><xsl:call-template name=\"r\"/></x></xsl:template>")},
    {"UnboundedRecursionWithParameter",
     stylesheet(
         "<xsl:template match=\"/\"><xsl:call-template name=\"r\"><xsl:with-param "
         "name=\"n\" select=\"0\"/></xsl:call-template></xsl:template>"
         "<xsl:template name=\"r\"><xsl:param name=\"n\"/><xsl:call-template name=\"r\">"
         "<xsl:with-param name=\"n\" select=\"$n + 1\"/></xsl:call-template></xsl:template>")},
    // Shallow recursion that doubles a string: stopped by the memory cap long before the
    // depth or time limits.
    {"StringDoubling",
     stylesheet("<xsl:template match=\"/\"><xsl:call-template name=\"d\"><xsl:with-param "
                "name=\"s\" select=\"'0123456789abcdef'\"/></xsl:call-template></xsl:template>"
                "<xsl:template name=\"d\"><xsl:param name=\"s\"/><xsl:call-template name=\"d\">"
                "<xsl:with-param name=\"s\" select=\"concat($s, $s)\"/></xsl:call-template>"
                "</xsl:template>"),
     false, "of memory"},
    // No recursion, just far too much work: stopped by the time or operation limit.
    {"RunawayLoops",
     stylesheet("<xsl:template match=\"/\"><xsl:for-each select=\"//node()\"><xsl:for-each "
                "select=\"//node()\"><xsl:for-each select=\"//node()\"><xsl:for-each "
                "select=\"//node()\"><xsl:for-each select=\"//node()\"><xsl:for-each "
                "select=\"//node()\"><xsl:for-each select=\"//node()\"><xsl:for-each "
                "select=\"//node()\"><xsl:for-each select=\"//node()\"><xsl:for-each "
                "select=\"//node()\"><xsl:for-each select=\"//node()\"><xsl:value-of "
                "select=\"count(//node()[. = current()])\"/></xsl:for-each></xsl:for-each>"
                "</xsl:for-each></xsl:for-each></xsl:for-each></xsl:for-each></xsl:for-each>"
                "</xsl:for-each></xsl:for-each></xsl:for-each></xsl:for-each></xsl:template>")},
};

class BadStylesheet : public HostileStylesheet, public ::testing::WithParamInterface<BadSheet> {};

TEST_P(BadStylesheet, FailsWithAMessage) {
    const render::RenderResult result = renderWith(GetParam().text);
    if (!GetParam().mayStillRender) {
        EXPECT_FALSE(result.ok);
    }
    EXPECT_FALSE(result.errors.empty());
    if (GetParam().mentions != nullptr) {
        EXPECT_NE(result.errors.find(GetParam().mentions), std::string::npos) << result.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Sheets, BadStylesheet, ::testing::ValuesIn(kBadSheets),
                         [](const ::testing::TestParamInfo<BadSheet>& param) {
                             return std::string(param.param.name);
                         });

// A listening socket on loopback: the transform must never connect to it.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~Listener() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int port() const { return port_; }
    bool wasContacted() const {
        const int client = ::accept(fd_, nullptr, nullptr);
        if (client >= 0) {
            ::close(client);
            return true;
        }
        return false;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST_F(HostileStylesheet, NetworkReadsAreRefused) {
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x.xml";
    const render::RenderResult viaDocument =
        renderWith(stylesheet("<xsl:template match=\"/\"><out><xsl:copy-of select=\"document('" +
                              url + "')\"/></out></xsl:template>"));
    EXPECT_FALSE(viaDocument.errors.empty());
    const render::RenderResult viaImport = renderWith(stylesheet(
        "<xsl:import href=\"" + url + "\"/><xsl:template match=\"/\"><out/></xsl:template>"));
    EXPECT_FALSE(viaImport.ok);
    EXPECT_FALSE(listener.wasContacted()) << "the stylesheet reached the network";
}

TEST_F(HostileStylesheet, FileWritesAreRefused) {
    const fs::path planted = dir_ / "planted.txt";
    const fs::path plantedFolder = dir_ / "new-folder" / "planted.txt";
    const std::string exslt =
        "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\"";
    for (const fs::path& target : {planted, plantedFolder}) {
        const render::RenderResult result = renderWith(
            stylesheet("<xsl:template match=\"/\"><exsl:document href=\"" + target.string() +
                           "\" method=\"text\">written</exsl:document><out/></xsl:template>",
                       exslt));
        EXPECT_FALSE(result.errors.empty()) << target;
        EXPECT_FALSE(fs::exists(target)) << "the stylesheet wrote " << target;
    }
    EXPECT_FALSE(fs::exists(dir_ / "new-folder")) << "the stylesheet made a folder";
}

}  // namespace
}  // namespace tarvex::reliability
