#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct lws;
struct lws_context;
struct lws_protocols;
struct lws_vhost;

namespace tessera {

class EventDispatcher;
class EventListenerCustom;

namespace network {

class WsThreadHelper;
class WebSocketCallbackWrapper;
struct WsProtocolTable;
struct WsConnectionLink;

// A client WebSocket connection. Every socket of the process shares one
// service thread (libwebsockets); the main thread reaches it only through a
// locked message list, and the delegate is called only on the main thread.
// Construct, call, close and destroy sockets on the main thread.
class WebSocket
{
public:
    enum class ErrorCode
    {
        TIME_OUT,
        CONNECTION_FAILURE,
        UNKNOWN,
    };

    enum class State
    {
        CONNECTING,
        OPEN,
        CLOSING,
        CLOSED,
    };

    // One message. Incoming text is followed by a NUL that `len` leaves out.
    struct Data
    {
        char* bytes = nullptr;
        int64_t len = 0;
        int64_t issued = 0;
        bool isBinary = false;
        void* ext = nullptr;
    };

    class Delegate
    {
    public:
        virtual ~Delegate() {}
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    WebSocket();
    virtual ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Requests the connection; false (and nothing requested) for an empty URL
    // or a socket that was initialised already. A secure socket checks the
    // server's chain against caFilePath when that names an existing file,
    // else against the system store; host names are always checked.
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr,
              const std::string& caFilePath = "");

    // Both do nothing unless the socket is open.
    void send(const std::string& message);
    void send(const unsigned char* binaryMsg, unsigned int len);

    // Waits (a bounded time) for the service thread to end the connection,
    // then calls onClose itself.
    void close();
    // Returns at once; onClose follows when the connection has ended.
    void closeAsync();

    // While held, the service thread leaves new connection requests queued (tests use it to
    // place a close before the request is taken, whatever the machine's load).
    static void holdConnectionRequests(bool hold);

    State getReadyState();
    const std::string& getUrl() const { return _url; }
    // The sub-protocol the server chose; empty until the socket is open.
    std::string getProtocol();

    // Longest incoming message kept; a longer one closes the connection.
    static constexpr int64_t MAX_MESSAGE_LENGTH = 64 * 1024 * 1024;
    // Longest wait of a synchronous close for the service thread.
    static constexpr int CLOSE_WAIT_MILLISECONDS = 1000;

private:
    friend class WsThreadHelper;
    friend class WebSocketCallbackWrapper;

    // Sets the closing state; true when this call started the close.
    bool requestAsyncClose();

    // Service thread, under the instance mutex.
    void onClientOpenConnectionRequest(struct lws_context* context);
    struct lws_vhost* createVhost(struct lws_context* context, struct lws_protocols* protocols);
    int onSocketCallback(struct lws* wsi, int reason, void* in, size_t len);
    void onHandshakeAnswered(struct lws* wsi);
    void onConnectionOpened(struct lws* wsi);
    int onClientWritable(struct lws* wsi);
    // Writes the next fragment of this socket's oldest message; true when it went whole.
    bool writeNextFragment(struct lws* wsi);
    int writeUncompressedEmptyMessage(struct lws* wsi, bool text);
    void onClientReceivedData(struct lws* wsi, void* in, size_t len);
    void onConnectionError(const char* text, size_t len);
    void onConnectionClosed();

    void queueToMainThread(std::function<void()> function);

    std::mutex _readyStateMutex;
    State _readyState = State::CONNECTING;
    std::string _url;
    std::vector<char> _receivedData;
    bool _receiveOverflow = false;
    // The library connection's user data; null when there is no connection.
    WsConnectionLink* _link = nullptr;
    std::shared_ptr<WsProtocolTable> _protocols;
    std::string _clientSupportedProtocols;
    std::string _answeredProtocol; // service thread only
    std::string _selectedProtocol;
    std::shared_ptr<std::atomic<bool>> _isDestroyed;
    Delegate* _delegate = nullptr;
    std::mutex _closeMutex;
    std::condition_variable _closeCondition;
    bool _connectionEnded = false;
    // 0 none, 1 closing synchronously, 2 closed synchronously, 3 closing asynchronously.
    std::atomic<int> _closeMode{0};
    std::string _caFilePath;
    bool _connectionRequested = false;
    EventDispatcher* _resetDispatcher = nullptr;
    EventListenerCustom* _resetDirectorListener = nullptr;
};

} // namespace network
} // namespace tessera
