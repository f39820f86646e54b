#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct lws;
struct lws_context;
struct ssl_ctx_st;

namespace ws_test {

// A CA and two server certificates signed by it, made afresh in a folder:
// "server" names localhost and 127.0.0.1, "stranger" names another host; and
// a self-signed one.
struct TestCertificates
{
    explicit TestCertificates(const std::string& folder);
    bool ok = false;
    std::string caFile;
    std::string serverCert, serverKey;
    std::string strangerCert, strangerKey;
    // Signed by nobody but itself.
    std::string selfSignedCert, selfSignedKey;
};

// One frame as the server's library reported it.
struct Frame
{
    size_t length = 0;
    bool fin = false;
    bool binary = false;
    bool first = false; // opens a message (text or binary opcode), else a continuation
    bool operator==(const Frame& other) const
    {
        return length == other.length && fin == other.fin && binary == other.binary && first == other.first;
    }
};

struct Message
{
    std::string bytes;
    bool binary = false;
    bool compressed = false; // its first frame had RSV1 set (permessage-deflate)
};

// What a client asked for when it connected.
struct Handshake
{
    std::string path;
    std::string args;
    std::string origin;
    std::string host;
    std::string offered;  // the sub-protocols the client offered
    std::string protocol; // the one the server chose
};

// A WebSocket server on 127.0.0.1 (an ephemeral port) with its own service
// thread, recording every frame and message it receives.
class TestServer
{
public:
    struct Options
    {
        bool tls = false;
        std::string certFile, keyFile;
        // Sub-protocols the server accepts besides its default one.
        std::vector<std::string> protocols;
        // Send every text message back; answer a binary one with "got N".
        bool echo = false;
        // Accept the permessage-deflate extension (with the library's default buffers).
        bool deflate = false;
    };

    explicit TestServer(const Options& options);
    TestServer() : TestServer(Options()) {}
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool ok() const { return _port > 0; }
    int port() const { return _port; }
    std::string url(const std::string& path = "/") const;

    std::vector<Frame> frames();
    std::vector<Message> messages();
    std::vector<Handshake> handshakes();
    int openConnections();
    int closedConnections();
    void clearRecords();

    // Each string is sent as one frame: the first opens the message, the rest
    // continue it, the last carries FIN. Goes to every open connection.
    void sendFragments(const std::vector<std::string>& fragments, bool binary);
    void send(const std::string& bytes, bool binary);
    // Bytes written as they are, frame headers included: frames the library would not write.
    void sendRaw(const std::string& bytes);
    // Closes every open connection from the server's side.
    void closeAll();

    // Polls pred until it holds or the time runs out.
    bool waitFor(const std::function<bool()>& pred, int milliseconds = 5000);

    // Called by the library on the server's thread.
    int onCallback(struct lws* wsi, int reason, void* in, size_t len);

private:
    // A frame's payload behind the room the library writes its header into, made once: large
    // messages are moved, not copied, on their way out.
    struct Outgoing
    {
        Outgoing(const std::string& payload, int mode);
        std::string bytes;
        size_t length = 0;
        int mode = 0;
    };
    struct Connection
    {
        std::vector<Outgoing> queue;
        std::string message;
        bool messageBinary = false;
        bool messageCompressed = false;
        bool inMessage = false;
        size_t frameLength = 0;
        bool closeRequested = false;
        // The library may read the last frame written until it next asks for data.
        std::string written;
    };
    struct Command
    {
        std::vector<Outgoing> frames;
        bool close = false;
    };

    void post(Command command);
    void run();

    Options _options;
    std::vector<std::string> _protocolNames;
    std::vector<char> _protocolTable; // lws_protocols records, kept opaque here
    struct lws_context* _context = nullptr;
    struct ssl_ctx_st* _unusedClientContext = nullptr;
    int _port = 0;
    std::thread _thread;
    std::atomic<bool> _quit{false};

    std::mutex _mutex; // guards everything below
    std::map<struct lws*, Connection> _connections;
    std::vector<Command> _commands;
    std::vector<Frame> _frames;
    std::vector<Message> _messages;
    std::vector<Handshake> _handshakes;
    int _closed = 0;
};

// Runs the main thread's queued functions until pred holds or the time runs out.
bool pumpUntil(const std::function<bool()>& pred, int milliseconds = 5000);

} // namespace ws_test
