/*
 * WebSocket is driven against a local TestServer. After open() and waitOpen(), a test sends from
 * the client or has the server send, then waits. server.waitFor covers what the server recorded;
 * pumpUntil covers delegate calls, which are reported on the main thread. The tests cover message
 * travel in both directions, the 65536-byte framing of outgoing messages, the joining of incoming
 * fragments, URL targets, handshake contents, sub-protocols, ready states, both close paths,
 * director reset, the shared service thread's lifetime, and the incoming message cap. Sockets made
 * through open() belong to the fixture and are destroyed in TearDown, or earlier by
 * sockets.clear().
 */
#include "WebSocketFixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "network/WebSocketTarget.h"

using namespace ws_test;
using tessera::network::WebSocketTarget;

namespace {

// The bytes are deterministic letters: byte i is 'a' + (i*31 + seed) mod 26. With seed 7, byte 0
// is 'h' and byte 1 is 'a' + 38 mod 26 = 'm'. Different seeds give different messages of the same
// length.
std::string pattern(size_t length, unsigned seed = 7)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>('a' + (i * 31 + seed) % 26);
    return bytes;
}

// A port on 127.0.0.1 with nobody listening.
int closedPort()
{
    // The zeroed port asks the kernel for a free one, and getsockname reads back which port it
    // chose. Closing the socket leaves that port with nobody listening, so a connection to it is
    // refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace

TEST_F(WebSocketTest, TextAndBinaryMessagesTravelBothWays)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    RecordingDelegate delegate;
    WebSocket* ws = open(delegate, server.url());
    ASSERT_TRUE(waitOpen(delegate)) << "journal size " << delegate.journal.size();
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::OPEN);

    // The bytes include NUL and 255, so the send takes an explicit length. The expected string is
    // likewise built with length 4 so that its leading NUL counts.
    const unsigned char binary[] = {0, 1, 255, 'x'};
    ws->send("hello");
    ws->send(binary, sizeof(binary));
    ASSERT_TRUE(server.waitFor([&] { return server.messages().size() == 2; }));
    const std::vector<Message> received = server.messages();
    EXPECT_EQ(received[0].bytes, "hello");
    EXPECT_FALSE(received[0].binary);
    EXPECT_EQ(received[1].bytes, std::string("\0\1\xff"
                                             "x",
                                             4));
    EXPECT_TRUE(received[1].binary);

    server.send("from the server", false);
    server.send(std::string("\0\2\3", 3), true);
    ASSERT_TRUE(pumpUntil([&] { return delegate.messages.size() == 2; }));
    EXPECT_EQ(delegate.messages[0].bytes, "from the server");
    EXPECT_FALSE(delegate.messages[0].binary);
    // Terminated means the byte after the last counted one is NUL, so text can also be read as a C
    // string.
    EXPECT_TRUE(delegate.messages[0].terminated) << "text arrives NUL-terminated";
    EXPECT_EQ(delegate.messages[1].bytes, std::string("\0\2\3", 3));
    EXPECT_TRUE(delegate.messages[1].binary);
    // The journal shows that no error or close came between or after the deliveries.
    EXPECT_EQ(delegate.journal, (std::vector<std::string>{"open", "message", "message"}));
}

TEST_F(WebSocketTest, RefusedConnectionReportsErrorThenClose)
{
    RecordingDelegate delegate;
    WebSocket* ws = open(delegate, "ws://127.0.0.1:" + std::to_string(closedPort()) + "/");
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("close") == 1; }));
    // The error report comes before the close, and "error 1" is the ErrorCode cast to int.
    EXPECT_EQ(delegate.journal, (std::vector<std::string>{"error 1", "close"}));
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
    EXPECT_NE(logText().find("WebSocket connection error: "), std::string::npos) << logText();
}

// Outgoing messages are cut into frames of at most 65536 bytes.
TEST_F(WebSocketTest, OutgoingMessagesAreFragmentedAt65536Bytes)
{
    struct Case
    {
        size_t length;
        bool binary;
        std::vector<Frame> frames; // length, fin, binary, first
    };
    // A 200000-byte message is 3 × 65536 = 196608 bytes in three frames without FIN, then 3392
    // bytes in a last frame with FIN. An empty binary message is still one frame, empty and with
    // FIN.
    const std::vector<Case> cases = {
        {65536, false, {{65536, true, false, true}}},
        {65537, false, {{65536, false, false, true}, {1, true, false, false}}},
        {200000,
         false,
         {{65536, false, false, true},
          {65536, false, false, false},
          {65536, false, false, false},
          {3392, true, false, false}}},
        {0, true, {{0, true, true, true}}},
        {65537, true, {{65536, false, true, true}, {1, true, true, false}}},
        {5, false, {{5, true, false, true}}},
    };

    TestServer server;
    ASSERT_TRUE(server.ok());
    RecordingDelegate delegate;
    WebSocket* ws = open(delegate, server.url());
    ASSERT_TRUE(waitOpen(delegate));

    for (const Case& c : cases)
    {
        SCOPED_TRACE((c.binary ? "binary " : "text ") + std::to_string(c.length));
        // The records are cleared for each case so that frames() and messages() hold only this
        // message.
        server.clearRecords();
        const std::string bytes = pattern(c.length);
        if (c.binary)
            ws->send(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
        else
            ws->send(bytes);
        ASSERT_TRUE(server.waitFor([&] { return server.messages().size() == 1; }));
        EXPECT_EQ(server.frames(), c.frames);
        const Message message = server.messages()[0];
        EXPECT_EQ(message.binary, c.binary);
        // Comparing with == inside EXPECT_TRUE keeps a mismatch of large strings from being
        // printed in full; the message reports the sizes instead.
        EXPECT_TRUE(message.bytes == bytes) << "expected " << bytes.size() << " bytes, got " << message.bytes.size();
    }
}

// Several messages queued at once go out whole and in order, each fragmented.
TEST_F(WebSocketTest, QueuedMessagesKeepTheirOrder)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    RecordingDelegate delegate;
    WebSocket* ws = open(delegate, server.url());
    ASSERT_TRUE(waitOpen(delegate));

    std::vector<std::string> sent;
    for (unsigned i = 0; i < 6; ++i)
    {
        // Odd i gives 70000 + i bytes, more than one frame, and even i gives 10 + i bytes, so long
        // and short messages alternate. Seeding with i makes each message distinct.
        sent.push_back(pattern(i % 2 ? 70000 + i : 10 + i, i));
        ws->send(sent.back());
    }
    // The test waits for all six messages and then compares them in the order they were sent.
    ASSERT_TRUE(server.waitFor([&] { return server.messages().size() == sent.size(); }));
    const std::vector<Message> received = server.messages();
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_TRUE(received[i].bytes == sent[i]) << "message " << i;
}

TEST_F(WebSocketTest, IncomingFragmentsAreJoinedIntoOneMessage)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    RecordingDelegate delegate;
    open(delegate, server.url());
    ASSERT_TRUE(waitOpen(delegate));

    // An empty middle fragment adds nothing, so the joined text is "abc" + "def" + "ghi".
    server.sendFragments({"abc", "", "def", "ghi"}, false);
    const std::string big = pattern(150000, 3);
    // The 150000 bytes go out as fragments of 70000, 70000 and 10000 bytes, the first two larger
    // than one outgoing frame.
    server.sendFragments({big.substr(0, 70000), big.substr(70000, 70000), big.substr(140000)}, true);
    // A single empty fragment that carries FIN is a whole empty binary message.
    server.sendFragments({std::string()}, true);
    ASSERT_TRUE(pumpUntil([&] { return delegate.messages.size() == 3; }));
    EXPECT_EQ(delegate.messages[0].bytes, "abcdefghi");
    EXPECT_FALSE(delegate.messages[0].binary);
    EXPECT_TRUE(delegate.messages[0].terminated);
    EXPECT_TRUE(delegate.messages[1].bytes == big);
    EXPECT_TRUE(delegate.messages[1].binary);
    EXPECT_EQ(delegate.messages[2].bytes, "");
    EXPECT_TRUE(delegate.messages[2].binary);
    // Nothing more arrives: each message is delivered once.
    pumpUntil([] { return false; }, 50);
    // After 50 ms of pumping with nothing new sent, the count must still be three.
    EXPECT_EQ(delegate.messages.size(), 3u);
}

// When no port is written, fromUrl uses 80 for ws and 443 for wss and https. An empty path becomes
// "/". The host loses its IPv6 brackets, and the origin is the URI's authority, userinfo and port
// included. A text Uri cannot parse gives valid false, an empty string for every text field, and
// port 0.
TEST(WebSocketTargetTest, DefaultPortsPathsAndOrigin)
{
    struct Case
    {
        const char* url;
        bool valid, secure;
        const char* host;
        int port;
        const char* path;
        const char* origin;
    };
    const Case cases[] = {
        {"ws://example.com", true, false, "example.com", 80, "/", "example.com"},
        {"wss://example.com", true, true, "example.com", 443, "/", "example.com"},
        {"WSS://example.com/", true, true, "example.com", 443, "/", "example.com"},
        {"ws://example.com:8080/chat/room?x=1#top", true, false, "example.com", 8080, "/chat/room?x=1#top",
         "example.com:8080"},
        {"wss://user:pw@example.com:9443", true, true, "example.com", 9443, "/", "user:pw@example.com:9443"},
        {"ws://[::1]:9000/a", true, false, "::1", 9000, "/a", "[::1]:9000"},
        {"https://example.com/x", true, true, "example.com", 443, "/x", "example.com"},
        {"example.com:81/path", true, false, "example.com", 81, "/path", "example.com:81"},
        {"", false, false, "", 0, "", ""},
        {"mailto:someone", false, false, "", 0, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        const WebSocketTarget target = WebSocketTarget::fromUrl(c.url);
        EXPECT_EQ(target.valid, c.valid);
        EXPECT_EQ(target.secure, c.secure);
        EXPECT_EQ(target.host, c.host);
        EXPECT_EQ(target.port, c.port);
        EXPECT_EQ(target.path, c.path);
        EXPECT_EQ(target.origin, c.origin);
    }
}

TEST_F(WebSocketTest, PathQueryAndOriginReachTheServer)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    // This is the authority as written in the URLs, which the origin is expected to carry too.
    const std::string authority = "127.0.0.1:" + std::to_string(server.port());
    struct Case
    {
        std::string url, path, args;
    };
    const Case cases[] = {
        {"ws://" + authority, "/", ""},
        {"ws://" + authority + "/", "/", ""},
        {"ws://" + authority + "/chat/room?x=1", "/chat/room", "x=1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        server.clearRecords();
        RecordingDelegate delegate;
        open(delegate, c.url);
        ASSERT_TRUE(waitOpen(delegate));
        ASSERT_EQ(server.handshakes().size(), 1u);
        const Handshake handshake = server.handshakes()[0];
        EXPECT_EQ(handshake.path, c.path);
        // The query arrives separately from the path, without its "?".
        EXPECT_EQ(handshake.args, c.args);
        EXPECT_EQ(handshake.origin, "http://" + authority) << "the library adds the scheme";
        // The host reaches the server without the port.
        EXPECT_EQ(handshake.host, "127.0.0.1");
        // This destroys the case's socket while its delegate, which is local to the loop body,
        // still exists. The next case then starts with no connection open.
        sockets.clear();
    }
}

TEST_F(WebSocketTest, SubProtocolsAreOfferedAndTheChosenOneIsKept)
{
    TestServer::Options options;
    // The server accepts beta and gamma while the client offers alpha and beta, so beta is the
    // only protocol both sides share.
    options.protocols = {"beta", "gamma"};
    TestServer server(options);
    ASSERT_TRUE(server.ok());

    RecordingDelegate offering;
    const std::vector<std::string> protocols = {"alpha", "beta"};
    WebSocket* ws = open(offering, server.url(), &protocols);
    // Before the handshake answer there is no chosen protocol.
    EXPECT_EQ(ws->getProtocol(), "");
    ASSERT_TRUE(waitOpen(offering));
    EXPECT_EQ(ws->getProtocol(), "beta");
    ASSERT_EQ(server.handshakes().size(), 1u);
    // The offer is sent as one comma-joined list with no blanks.
    EXPECT_EQ(server.handshakes()[0].offered, "alpha,beta");
    EXPECT_EQ(server.handshakes()[0].protocol, "beta");

    // Messages flow on the chosen protocol too.
    ws->send("on beta");
    ASSERT_TRUE(server.waitFor([&] { return server.messages().size() == 1; }));
    EXPECT_EQ(server.messages()[0].bytes, "on beta");

    RecordingDelegate plain;
    // With no list passed, nothing is offered, and the chosen protocol stays empty after open.
    WebSocket* none = open(plain, server.url(), nullptr);
    ASSERT_TRUE(waitOpen(plain));
    EXPECT_EQ(none->getProtocol(), "");
    EXPECT_EQ(server.handshakes()[1].offered, "");
}

TEST_F(WebSocketTest, ReadyStatesFollowTheConnection)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    RecordingDelegate delegate;
    auto ws = std::make_unique<WebSocket>();
    // A socket reads as CONNECTING even before init.
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CONNECTING);
    ASSERT_TRUE(ws->init(delegate, server.url()));
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CONNECTING);
    // This send happens while the socket is still CONNECTING. Like "too late" after closeAsync, it
    // must never reach the server.
    ws->send("too early");
    ASSERT_TRUE(waitOpen(delegate));
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::OPEN);

    ws->closeAsync();
    // closeAsync moves the socket to CLOSING at once; it becomes CLOSED only when the close has
    // been reported.
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSING);
    ws->send("too late");
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("close") == 1; }));
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
    EXPECT_TRUE(server.messages().empty()) << "nothing is sent before open or after close";

    // Neither a second asynchronous close nor a later synchronous one reports again.
    ws->closeAsync();
    // Neither call may add a second close to the journal.
    ws->close();
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(delegate.journal, (std::vector<std::string>{"open", "close"}));
}

TEST_F(WebSocketTest, InitRefusesAnEmptyUrlAndASecondInit)
{
    RecordingDelegate delegate;
    WebSocket ws;
    // An empty URL fails init. The state stays CONNECTING and no delegate call follows.
    EXPECT_FALSE(ws.init(delegate, ""));
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::CONNECTING);
    pumpUntil([] { return false; }, 30);
    EXPECT_TRUE(delegate.journal.empty());

    TestServer server;
    ASSERT_TRUE(server.ok());
    WebSocket twice;
    EXPECT_TRUE(twice.init(delegate, server.url()));
    // The second init returns false. The 30 ms pump after the first handshake gives any second
    // handshake time to show up in the server's records.
    EXPECT_FALSE(twice.init(delegate, server.url()));
    ASSERT_TRUE(waitOpen(delegate));
    EXPECT_TRUE(server.waitFor([&] { return server.handshakes().size() == 1; }));
    pumpUntil([] { return false; }, 30);
    EXPECT_EQ(server.handshakes().size(), 1u);
}

TEST_F(WebSocketTest, ClientClosesAsynchronously)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    RecordingDelegate delegate;
    WebSocket* ws = open(delegate, server.url());
    ASSERT_TRUE(waitOpen(delegate));
    ws->closeAsync();
    EXPECT_EQ(delegate.count("close"), 0) << "reported later, on the main thread";
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("close") == 1; }));
    EXPECT_TRUE(server.waitFor([&] { return server.closedConnections() == 1; }));
}

TEST_F(WebSocketTest, ClientClosesSynchronously)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    RecordingDelegate delegate;
    WebSocket* ws = open(delegate, server.url());
    ASSERT_TRUE(waitOpen(delegate));

    const auto start = std::chrono::steady_clock::now();
    // close() returns only once the close has been reported to the delegate.
    ws->close();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(delegate.journal, (std::vector<std::string>{"open", "close"})) << "close reports before it returns";
    // The wait must stay under CLOSE_WAIT_MILLISECONDS.
    EXPECT_LT(waited, std::chrono::milliseconds(WebSocket::CLOSE_WAIT_MILLISECONDS))
        << "the service thread ended the connection in time";
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
    EXPECT_TRUE(server.waitFor([&] { return server.closedConnections() == 1; }));
    pumpUntil([] { return false; }, 50);
    // Pumping afterwards must not deliver a second close from the queue.
    EXPECT_EQ(delegate.count("close"), 1) << "no second report from the service thread";
}

TEST_F(WebSocketTest, ServerCloses)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    RecordingDelegate delegate;
    WebSocket* ws = open(delegate, server.url());
    ASSERT_TRUE(waitOpen(delegate));
    // The close starts on the server's side, and the client reports it without an error.
    server.closeAll();
    ASSERT_TRUE(pumpUntil([&] { return delegate.count("close") == 1; }));
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
    EXPECT_EQ(delegate.journal, (std::vector<std::string>{"open", "close"}));
}

// A close that comes before the service thread took the connection request
// makes no connection at all.
TEST_F(WebSocketTest, CloseBeforeTheConnectionIsMade)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    // The requests stay queued until both closes are made, however late the main thread runs.
    struct Hold
    {
        // The constructor holds connection requests and the destructor releases them. Keeping the
        // Hold in a unique_ptr lets the test release it at a chosen point and still releases it if
        // an ASSERT returns early.
        Hold() { WebSocket::holdConnectionRequests(true); }
        ~Hold() { WebSocket::holdConnectionRequests(false); }
    };
    auto hold = std::make_unique<Hold>();

    RecordingDelegate early;
    WebSocket* ws = open(early, server.url());
    // This close comes while the socket's request is still held in the queue.
    ws->closeAsync();

    RecordingDelegate earlySync;
    WebSocket* sync = open(earlySync, server.url());
    const auto start = std::chrono::steady_clock::now();
    sync->close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(WebSocket::CLOSE_WAIT_MILLISECONDS))
        << "a request not yet taken is taken back, nothing to wait for";
    // Only a close is reported: the socket was never opened and never failed.
    EXPECT_EQ(earlySync.journal, (std::vector<std::string>{"close"}));
    EXPECT_EQ(sync->getReadyState(), WebSocket::State::CLOSED);

    // Releasing the hold lets the service thread run, and the early socket's close is delivered
    // while pumping.
    hold.reset();
    ASSERT_TRUE(pumpUntil([&] { return early.count("close") == 1; }));
    EXPECT_EQ(early.journal, (std::vector<std::string>{"close"}));
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
    pumpUntil([] { return false; }, 50);
    EXPECT_EQ(earlySync.journal, (std::vector<std::string>{"close"}));
    EXPECT_EQ(early.journal, (std::vector<std::string>{"close"}));
    // No handshake reached the server, so neither socket ever connected.
    EXPECT_EQ(server.handshakes().size(), 0u);
}

TEST_F(WebSocketTest, DirectorResetClosesEverySocket)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    RecordingDelegate delegates[3];
    for (RecordingDelegate& delegate : delegates)
    {
        open(delegate, server.url());
        ASSERT_TRUE(waitOpen(delegate));
    }
    // One more that never gets an answer to its handshake: a listening socket
    // that nobody serves.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    socklen_t size = sizeof(address);
    getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
    RecordingDelegate stuck;
    open(stuck, "ws://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    // The 30 ms pump gives the stuck socket time to start connecting before the reset.
    pumpUntil([] { return false; }, 30);

    const auto start = std::chrono::steady_clock::now();
    // The reset is dispatched synchronously, and every delegate's close is checked right after
    // dispatch returns, with no pumping in between.
    tessera::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(tessera::Director::EVENT_RESET);
    const auto waited = std::chrono::steady_clock::now() - start;
    for (RecordingDelegate& delegate : delegates)
        EXPECT_EQ(delegate.journal, (std::vector<std::string>{"open", "close"}));
    // The stuck socket never opened, so its only report is the close.
    EXPECT_EQ(stuck.journal, (std::vector<std::string>{"close"}));
    for (auto& ws : sockets)
        EXPECT_NE(ws->getReadyState(), WebSocket::State::OPEN);
    // Only the stuck socket may use up its wait.
    EXPECT_LT(waited, std::chrono::milliseconds(WebSocket::CLOSE_WAIT_MILLISECONDS + 500));
    // The three open connections were ended by the client, and the server saw each one close.
    EXPECT_TRUE(server.waitFor([&] { return server.closedConnections() == 3; }));
    ::close(silent);
}

// The server's message and its close are queued for delivery while nobody pumps. The socket is
// destroyed first and then the delegate, before any pump. No assertion follows the last pump: the
// test checks that the queued reports touch neither object, since touching them would show as a
// crash or a sanitizer report.
TEST_F(WebSocketTest, DeliveriesQueuedForADestroyedSocketAreSkipped)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    auto delegate = std::make_unique<RecordingDelegate>();
    auto ws = std::make_unique<WebSocket>();
    ASSERT_TRUE(ws->init(*delegate, server.url()));
    ASSERT_TRUE(waitOpen(*delegate));
    server.send("late", false);
    server.closeAll();
    ASSERT_TRUE(server.waitFor([&] { return server.closedConnections() == 1; }));
    // Give the service thread time to queue both reports, then destroy first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ws.reset();
    delegate.reset();
    pumpUntil([] { return false; }, 50);
}

TEST_F(WebSocketTest, TheLastSocketEndsTheServiceThread)
{
    TestServer server;
    ASSERT_TRUE(server.ok());
    // A joined thread can stay listed for a moment after the join returns.
    const auto serviceThreadGone = [] { return threadsNamed("ws-service") == 0; };
    // A service thread from an earlier test may take a moment to disappear.
    EXPECT_TRUE(server.waitFor(serviceThreadGone));
    {
        RecordingDelegate first, second;
        auto a = std::make_unique<WebSocket>();
        auto b = std::make_unique<WebSocket>();
        ASSERT_TRUE(a->init(first, server.url()));
        ASSERT_TRUE(b->init(second, server.url()));
        EXPECT_TRUE(server.waitFor([] { return threadsNamed("ws-service") == 1; })) << "one thread serves every socket";
        ASSERT_TRUE(waitOpen(first));
        ASSERT_TRUE(waitOpen(second));
        a.reset();
        // One remaining socket keeps the thread alive, and that thread still carries b's message.
        EXPECT_EQ(threadsNamed("ws-service"), 1);
        b->send("still served");
        ASSERT_TRUE(server.waitFor([&] { return server.messages().size() == 1; }));
        b.reset();
        // Destroying the last socket ends the thread.
        EXPECT_TRUE(server.waitFor(serviceThreadGone));
        EXPECT_TRUE(server.waitFor([&] { return server.openConnections() == 0; }))
            << "ending the context ends its connections";
    }
    // A new socket starts a new thread and context.
    RecordingDelegate third;
    WebSocket* c = open(third, server.url());
    EXPECT_TRUE(server.waitFor([] { return threadsNamed("ws-service") == 1; }));
    ASSERT_TRUE(waitOpen(third));
    c->send("again");
    // The total is two, "still served" plus "again", because the server's records were not cleared
    // in between.
    ASSERT_TRUE(server.waitFor([&] { return server.messages().size() == 2; }));
    // Clearing the fixture's sockets ends the thread again, so the test leaves no thread behind.
    sockets.clear();
    EXPECT_TRUE(server.waitFor(serviceThreadGone));
}

// An incoming message longer than the client keeps is refused as soon as a frame's header
// announces it, without reading up to the cap, and the connection closed; exactly the cap is kept.
TEST_F(WebSocketTest, AMessageOverTheCapIsRefusedAtTheFrameThatAnnouncesIt)
{
    // A server's frame header: FIN and opcode, then the payload length in 64 bits.
    auto header = [](unsigned char first, uint64_t length) {
        // The first byte carries FIN and the opcode: 0x82 is a final binary frame, 0x02 a binary
        // frame with more to follow, and 0x80 a final continuation. A second byte of 127 announces
        // a 64-bit length and sets no mask bit, as server frames are unmasked.
        std::string bytes{static_cast<char>(first), static_cast<char>(127)};
        // The length follows in network byte order, most significant byte first.
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += static_cast<char>((length >> shift) & 0xff);
        return bytes;
    };
    const uint64_t cap = static_cast<uint64_t>(WebSocket::MAX_MESSAGE_LENGTH);
    // A first fragment, and the start of a frame: the client's library hands a frame over in reads
    // of its receive buffer (64 KiB), so one such read follows the header.
    const std::string first(1000, 'x');
    const std::string read(65536, 'y');
    const struct
    {
        const char* what;
        // In the second case the fragments add up to 1000 + (cap - 1000 + 1) = cap + 1 bytes,
        // which is over the cap. In the third case they add up to exactly the cap.
        std::string bytes; // the start of a message that never ends
        bool refused;
    } cases[] = {
        {"one frame over the cap", header(0x82, cap + 1) + read, true},
        {"fragments over the cap together",
         header(0x02, first.size()) + first + header(0x80, cap - first.size() + 1) + read, true},
        {"fragments of exactly the cap", header(0x02, first.size()) + first + header(0x80, cap - first.size()) + read,
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestServer server;
        ASSERT_TRUE(server.ok());
        RecordingDelegate delegate;
        WebSocket* ws = open(delegate, server.url());
        ASSERT_TRUE(waitOpen(delegate));
        // The log size is recorded before sending, so the search below looks only at this case's
        // output.
        const size_t logged = logText().size();
        server.sendRaw(c.bytes);
        // A message the client keeps leaves the connection open: the server ends it after the bytes.
        if (!c.refused)
            server.closeAll();
        ASSERT_TRUE(pumpUntil([&] { return delegate.count("close") == 1; }, 30000));
        // No case delivers a message. Even the accepted one never completes, because only one
        // read's worth of bytes follows its header.
        EXPECT_TRUE(delegate.messages.empty());
        EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
        // The "bytes; closing" line appears exactly when the message was refused.
        EXPECT_EQ(logText().find("bytes; closing", logged) != std::string::npos, c.refused) << logText();
        // This destroys the socket before the case's delegate and server go out of scope.
        sockets.clear();
    }
}
