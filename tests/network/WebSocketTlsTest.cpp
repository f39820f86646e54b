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
// for another host fails the host-name check even though the CA signed it.
TEST_F(WebSocketTlsTest, UntrustedOrMisnamedServersAreRefused)
{
    ASSERT_TRUE(s_certs->ok);
    struct Case
    {
        const char* name;
        bool stranger;
        std::string caFile;
        const char* logLine;
    };
    const Case cases[] = {
        {"no CA file", false, "", "WebSocket connection error: "},
        {"missing CA file", false, s_dir->file("nowhere.pem"), "not found"},
        {"certificate for another host", true, s_certs->caFile, "WebSocket connection error: "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestServer server(serverOptions(c.stranger));
        ASSERT_TRUE(server.ok());
        RecordingDelegate delegate;
        WebSocket* ws = open(delegate, server.url(), nullptr, c.caFile);
        ASSERT_TRUE(pumpUntil([&] { return delegate.count("close") == 1; }));
        EXPECT_EQ(delegate.journal, (std::vector<std::string>{"error 1", "close"}));
        EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
        EXPECT_NE(logText().find(c.logLine), std::string::npos) << logText();
        EXPECT_EQ(server.openConnections(), 0);
        sockets.clear();
    }
}

} // namespace
