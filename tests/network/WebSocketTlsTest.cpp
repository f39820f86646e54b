#include "WebSocketFixture.h"

using namespace ws_test;

namespace {

// Certificates made once for the whole suite: a CA, a server certificate for
// 127.0.0.1 and localhost, and one for another host, all signed by the CA.
class WebSocketTlsTest : public WebSocketTest
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new tessera_test::TempDir();
        s_certs = new TestCertificates(s_dir->path());
    }
    static void TearDownTestSuite()
    {
        delete s_certs;
        delete s_dir;
    }

    static TestServer::Options serverOptions(bool stranger = false)
    {
        TestServer::Options options;
        options.tls = true;
        options.certFile = stranger ? s_certs->strangerCert : s_certs->serverCert;
        options.keyFile = stranger ? s_certs->strangerKey : s_certs->serverKey;
        return options;
    }

    static tessera_test::TempDir* s_dir;
    static TestCertificates* s_certs;
};

tessera_test::TempDir* WebSocketTlsTest::s_dir = nullptr;
TestCertificates* WebSocketTlsTest::s_certs = nullptr;

TEST_F(WebSocketTlsTest, ConnectsWhenTheChainLeadsToTheGivenCa)
{
    ASSERT_TRUE(s_certs->ok);
    TestServer server(serverOptions());
    ASSERT_TRUE(server.ok());
    RecordingDelegate delegate;
    WebSocket* ws = open(delegate, server.url("/secure"), nullptr, s_certs->caFile);
    ASSERT_TRUE(waitOpen(delegate)) << logText();
    ws->send("over tls");
    ASSERT_TRUE(server.waitFor([&] { return server.messages().size() == 1; }));
    EXPECT_EQ(server.messages()[0].bytes, "over tls");
    server.send("answer", false);
    ASSERT_TRUE(pumpUntil([&] { return delegate.messages.size() == 1; }));
    EXPECT_EQ(delegate.messages[0].bytes, "answer");
    EXPECT_EQ(server.handshakes()[0].path, "/secure");
}

// Without a CA file the system store decides, and it does not know the test CA;
// a CA file that does not exist falls back to the same store; a certificate
// for another host fails the address check even though the CA signed it; a
// self-signed one is refused whatever CA is given. The log line tells which.
TEST_F(WebSocketTlsTest, UntrustedOrMisnamedServersAreRefused)
{
    ASSERT_TRUE(s_certs->ok);
    enum Server
    {
        SERVER,
        STRANGER,
        SELF_SIGNED,
    };
    struct Case
    {
        const char* name;
        Server server;
        std::string caFile;
        std::vector<std::string> logLines;
    };
    const std::string refused = "WebSocket connection error: the server's certificate was refused: ";
    const Case cases[] = {
        {"no CA file", SERVER, "", {refused + "unable to get local issuer certificate"}},
        {"missing CA file",
         SERVER,
         s_dir->file("nowhere.pem"),
         {"not found", refused + "unable to get local issuer certificate"}},
        {"certificate for another host", STRANGER, s_certs->caFile, {refused + "IP address mismatch"}},
        {"self-signed certificate", SELF_SIGNED, s_certs->caFile, {refused + "self-signed certificate"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestServer::Options options = serverOptions(c.server == STRANGER);
        if (c.server == SELF_SIGNED)
        {
            options.certFile = s_certs->selfSignedCert;
            options.keyFile = s_certs->selfSignedKey;
        }
        TestServer server(options);
        ASSERT_TRUE(server.ok());
        tessera::logging::closeLogFile();
        ASSERT_TRUE(tessera::logging::openLogFile(logDir.file("qw_debug.log").c_str()));
        RecordingDelegate delegate;
        WebSocket* ws = open(delegate, server.url(), nullptr, c.caFile);
        ASSERT_TRUE(pumpUntil([&] { return delegate.count("close") == 1; }));
        EXPECT_EQ(delegate.journal, (std::vector<std::string>{"error 1", "close"}));
        EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
        const std::string log = logText();
        for (const std::string& line : c.logLines)
            EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(server.openConnections(), 0);
        sockets.clear();
    }
}

} // namespace
