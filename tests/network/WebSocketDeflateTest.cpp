// Messages over a connection whose server accepts the permessage-deflate extension the client
// offers, as common servers do by default.

#include "WebSocketFixture.h"

#include "core/CCCrypto.h"

using namespace ws_test;

namespace {

std::string md5(const std::string& bytes)
{
    return tessera::CCCrypto::MD5String(bytes.data(), static_cast<int>(bytes.size()));
}

// Bytes that compress, but not to nothing: the compressor has real work on every fragment.
std::string noisy(size_t length, uint32_t seed)
{
    std::string bytes(length, '\0');
    uint32_t state = seed;
    for (size_t i = 0; i < length; ++i)
    {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>((i % 7 == 0) ? (state >> 24) : 'a' + (i % 13));
    }
    return bytes;
}

struct Outgoing
{
    std::string bytes;
    bool binary;
};

class WebSocketDeflateTest : public WebSocketTest
{
protected:
    void SetUp() override
    {
        WebSocketTest::SetUp();
        TestServer::Options options;
        options.deflate = true;
        server = std::make_unique<TestServer>(options);
        ASSERT_TRUE(server->ok());
        ws = open(delegate, server->url());
        ASSERT_TRUE(waitOpen(delegate));
    }

    void send(const Outgoing& message)
    {
        if (message.binary)
            ws->send(reinterpret_cast<const unsigned char*>(message.bytes.data()),
                     static_cast<unsigned>(message.bytes.size()));
        else
            ws->send(message.bytes);
    }

    // Sends the messages in order and expects the server to have them all, whole and in order.
    void expectDelivered(const std::vector<Outgoing>& messages)
    {
        server->clearRecords();
        for (const Outgoing& message : messages)
            send(message);
        ASSERT_TRUE(server->waitFor([&] { return server->messages().size() >= messages.size(); }, 20000))
            << server->messages().size() << " of " << messages.size() << " arrived";
        const std::vector<Message> received = server->messages();
        ASSERT_EQ(received.size(), messages.size());
        for (size_t i = 0; i < messages.size(); ++i)
        {
            SCOPED_TRACE("message " + std::to_string(i) + ", " + std::to_string(messages[i].bytes.size()) + " bytes");
            EXPECT_EQ(received[i].binary, messages[i].binary);
            EXPECT_EQ(received[i].compressed, !messages[i].bytes.empty());
            EXPECT_EQ(received[i].bytes.size(), messages[i].bytes.size());
            EXPECT_EQ(md5(received[i].bytes), md5(messages[i].bytes));
        }
        EXPECT_EQ(ws->getReadyState(), WebSocket::State::OPEN) << logText();
    }

    RecordingDelegate delegate;
    std::unique_ptr<TestServer> server;
    WebSocket* ws = nullptr;
};

} // namespace

// Large messages after earlier ones: each fragment's bytes must stay valid while the compressor
// still reads them (they were freed under it, and arrived with bytes overwritten).
TEST_F(WebSocketDeflateTest, LargeMessagesArriveWholeAfterEarlierOnes)
{
    expectDelivered({
        {"first", false},
        {noisy(90 * 1024, 1), true},
        {noisy(200000, 2), true},
        {std::string(150000, 'x') + "end", false},
        {noisy(1024 * 1024 + 3, 3), true},
        {"last", false},
    });
}

// An empty message can follow any other, text or binary, and precede more.
TEST_F(WebSocketDeflateTest, EmptyMessagesAfterEarlierOnes)
{
    expectDelivered({
        {"t", false},
        {"", false},
        {"b", true},
        {"", true},
        {"", true},
        {noisy(70000, 4), false},
        {"", false},
        {"after", false},
    });
}

// The server's compressed messages are inflated whole, with larger buffers than the library's.
TEST_F(WebSocketDeflateTest, CompressedMessagesFromTheServerArriveWhole)
{
    const std::string large = noisy(300000, 5);
    server->send("hello", false);
    server->send(large, true);
    ASSERT_TRUE(pumpUntil([&] { return delegate.messages.size() == 2; }, 20000));
    EXPECT_EQ(delegate.messages[0].bytes, "hello");
    EXPECT_EQ(md5(delegate.messages[1].bytes), md5(large));
    EXPECT_TRUE(delegate.messages[1].binary);
}

// A compressed frame's header tells nothing of its inflated size: the cap holds on what has been
// inflated, and a message over it closes the connection after the ones before it have arrived.
TEST_F(WebSocketDeflateTest, AnInflatedMessageOverTheCapClosesTheConnection)
{
    server->send("before", false);
    server->send(std::string(static_cast<size_t>(WebSocket::MAX_MESSAGE_LENGTH) + 1, 'z'), true);
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("close") == 1; }, 60000));
    ASSERT_EQ(delegate.messages.size(), 1u);
    EXPECT_EQ(delegate.messages[0].bytes, "before");
    EXPECT_NE(logText().find("bytes; closing"), std::string::npos) << logText();
}
