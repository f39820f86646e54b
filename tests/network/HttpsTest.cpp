// HTTPS against a server whose certificate a test authority signed: accepted
// only when that authority is trusted and the name matches; never unchecked.
#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "network/HttpClient.h"
#include "support/TempDir.h"

using namespace tessera::network;
using namespace http_test;
using Type = HttpRequest::Type;

namespace {

class HttpsTest : public ::testing::Test
{
protected:
    // The CA file is client-wide state on the singleton. Resetting it after each test keeps a
    // trusted test authority from carrying over into later tests.
    void TearDown() override { HttpClient::getInstance()->setCAFile(""); }

    // An HTTPS server on 127.0.0.1 with a certificate for `names`, answering "/".
    static std::unique_ptr<LocalServer> startServer(const TestCertificates& certificates)
    {
        // The server presents the certificate and key that the test authority in `certificates`
        // issued. A failed start() returns null, which each test asserts against before fetching.
        auto server = std::make_unique<LocalServer>(
            std::make_unique<httplib::SSLServer>(certificates.serverCertificate(), certificates.serverKey()));
        server->server().Get("/", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("secret", "text/plain");
        });
        if (!server->start())
            return nullptr;
        return server;
    }

    // This directory holds the PEM files written for each test, and the CA paths given to the
    // client point into it.
    tessera_test::TempDir dir;
};

} // namespace

TEST_F(HttpsTest, TheServerIsTrustedOnlyThroughItsAuthority)
{
    TestCertificates certificates("IP:127.0.0.1,DNS:localhost");
    TestCertificates stranger("IP:127.0.0.1");
    ASSERT_TRUE(certificates.isValid());
    ASSERT_TRUE(stranger.isValid());
    dir.write("ca.pem", certificates.caPem());
    dir.write("other-ca.pem", stranger.caPem());
    dir.write("junk.pem", "not a certificate\n");
    auto server = startServer(certificates);
    ASSERT_NE(server, nullptr);

    const struct
    {
        const char* name;
        std::string caFile;
        // -1 stands for a failed connection with no HTTP status. Only a 200 comes with success and
        // the body.
        long code;
    } cases[] = {
        {"the test authority is trusted", dir.file("ca.pem"), 200},
        {"the system store alone", "", -1},
        {"another authority", dir.file("other-ca.pem"), -1},
        {"a file that holds no certificate", dir.file("junk.pem"), -1},
        {"a file that does not exist", dir.file("missing.pem"), -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The trust setting changes between fetches against the same running server, so each fetch
        // must pick up the CA file that is current at that moment.
        HttpClient::getInstance()->setCAFile(c.caFile);
        const Answer answer = fetch(Type::GET, server->url("/"));
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.code, c.code) << answer.error;
        EXPECT_EQ(answer.succeeded, c.code == 200);
        EXPECT_EQ(answer.body, c.code == 200 ? "secret" : "");
        if (c.code == -1)
        {
            EXPECT_NE(answer.error, "");
        }
    }
}

TEST_F(HttpsTest, ACertificateForAnotherNameIsRefused)
{
    // The certificate is validly signed by an authority the client trusts, but it names only
    // elsewhere.test and not 127.0.0.1. The name check alone has to refuse it.
    TestCertificates certificates("DNS:elsewhere.test");
    ASSERT_TRUE(certificates.isValid());
    dir.write("ca.pem", certificates.caPem());
    auto server = startServer(certificates);
    ASSERT_NE(server, nullptr);

    HttpClient::getInstance()->setCAFile(dir.file("ca.pem"));
    const Answer answer = fetch(Type::GET, server->url("/"));
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.code, -1);
    EXPECT_NE(answer.error, "");
    EXPECT_EQ(answer.body, "");
}
