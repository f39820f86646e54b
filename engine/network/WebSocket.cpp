#include "network/WebSocket.h"

#include <libwebsockets.h>
#include <openssl/x509.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <list>
#include <memory>
#include <thread>

#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/EventListenerCustom.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "network/WebSocketTarget.h"
#include "platform/FileUtils.h"

// [SECTION] internal types: protocol tables, frames, messages, connection links
// [SECTION] service thread (WsThreadHelper)
// [SECTION] library callback dispatch
// [SECTION] WebSocket: main thread
// [SECTION] WebSocket: service thread

namespace tessera {
namespace network {

namespace {

constexpr int64_t FRAME_SIZE = 65536;
constexpr size_t RECEIVE_RESERVE = 4096;
// Fragments one writable pass may send while the socket takes them (4 MiB).
constexpr int MAX_FRAGMENTS_PER_PASS = 64;
// The compression extension's buffers, as powers of two. Its default of 1 KiB makes a 64 KiB
// fragment go out (or come in) in 64 pieces, one per service turn; 128 KiB holds any
// compressed fragment at once, and incoming data is inflated a whole read at a time.
constexpr const char* DEFLATE_TX_BUFFER_POWER = "17";
constexpr const char* DEFLATE_RX_BUFFER_POWER = "16";

enum MessageKind : unsigned
{
    WS_MSG_TO_SUBTHREAD_SENDING_STRING = 0,
    WS_MSG_TO_SUBTHREAD_SENDING_BINARY = 1,
    WS_MSG_TO_SUBTHREAD_CREATE_CONNECTION = 2,
};

enum CloseMode : int
{
    CLOSE_NONE = 0,
    CLOSE_SYNC_CLOSING = 1,
    CLOSE_SYNC_CLOSED = 2,
    CLOSE_ASYNC_CLOSING = 3,
};

} // namespace

// [SECTION] internal types: protocol tables, frames, messages, connection links

// A socket's sub-protocol records. The library keeps pointers into them for
// as long as the virtual host lives, that is until the context dies, so the
// service-thread helper keeps a share of every table.
struct WsProtocolTable
{
    std::vector<std::string> names;
    std::vector<lws_protocols> records; // ends with an all-zero record
};

// One outgoing fragment, with the library's header room before the payload.
class WebSocketFrame
{
public:
    bool init(const unsigned char* bytes, int64_t len)
    {
        if ((bytes == nullptr && len > 0) || !_data.empty())
            return false;
        _data.reserve(static_cast<size_t>(len) + LWS_PRE);
        _data.resize(LWS_PRE, 0);
        if (len > 0)
            _data.insert(_data.end(), bytes, bytes + len);
        _payload = _data.data() + LWS_PRE;
        _payloadLength = len;
        _frameLength = len;
        return true;
    }

    void update(int64_t issued)
    {
        _payload += issued;
        _payloadLength -= issued;
    }

    unsigned char* getPayload() const { return _payload; }
    int64_t getPayloadLength() const { return _payloadLength; }
    int64_t getFrameLength() const { return _frameLength; }

private:
    unsigned char* _payload = nullptr;
    int64_t _payloadLength = 0;
    int64_t _frameLength = 0;
    std::vector<unsigned char> _data;
};

// What a connection's library user pointer holds: the owning socket, or null
// once that socket is gone. Only touched under the instance mutex; freed when
// the library destroys the connection.
struct WsConnectionLink
{
    WebSocket* socket = nullptr;
    // The last fragment handed to the library. With compression on, the library
    // keeps reading it on later writable passes of its own, so it lives until the
    // library asks for more data or the connection ends, whatever the socket does.
    std::unique_ptr<WebSocketFrame> written;
    bool compressed = false;
    // What the certificate check refused, for the connection error's log line.
    std::string certificateProblem;
};

struct WsMessage
{
    unsigned what = 0;
    WebSocket::Data* data = nullptr;
    WebSocket* user = nullptr;
};

static void freeMessage(WsMessage* message)
{
    if (WebSocket::Data* data = message->data)
    {
        delete[] data->bytes;
        delete static_cast<WebSocketFrame*>(data->ext);
        delete data;
    }
    delete message;
}

static int callbackTrampoline(struct lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len);

class WebSocketCallbackWrapper
{
public:
    static int onSocketCallback(struct lws* wsi, int reason, void* in, size_t len);
};

// Process-wide state. The registry and every connection link are guarded by
// the instance mutex, which the service thread holds for every callback that
// reaches a socket; a destructor takes it too, so it never overlaps one. It is
// recursive because the library may call back from inside a connection request.
static std::vector<WebSocket*>* s_websocketInstances = nullptr;
static std::recursive_mutex s_instanceMutex;
// Written by the main thread under the instance mutex; the service thread reads
// it under that mutex too.
static WsThreadHelper* s_wsHelper = nullptr;
// Read under the message queue's mutex, so a request queued after the hold began is never taken.
static std::atomic<bool> s_holdConnectionRequests{false};
static lws_protocols s_defaultProtocols[2];
static unsigned int s_protocolIdCounter = 0; // main thread only

static const struct lws_extension s_exts[] = {
    {"permessage-deflate", lws_extension_callback_pm_deflate, "permessage-deflate; client_max_window_bits"},
    {"deflate-frame", lws_extension_callback_pm_deflate, "deflate_frame"},
    {nullptr, nullptr, nullptr},
};

static bool isRegistered(WebSocket* ws)
{
    return s_websocketInstances &&
           std::find(s_websocketInstances->begin(), s_websocketInstances->end(), ws) != s_websocketInstances->end();
}

// [SECTION] service thread (WsThreadHelper)

class WsThreadHelper
{
public:
    ~WsThreadHelper()
    {
        for (WsMessage* message : _subThreadWsMessageQueue)
            freeMessage(message);
    }

    void createWebSocketThread() { _subThreadInstance = std::thread(&WsThreadHelper::wsThreadEntryFunc, this); }

    // Main thread. The thread ends after its current turn; it may still need
    // the instance mutex for closing callbacks, so it is joined without it.
    void quitWebSocketThread()
    {
        _needQuit.store(true, std::memory_order_release);
        wakeUp();
        if (_subThreadInstance.joinable())
            _subThreadInstance.join();
    }

    void sendMessageToWebSocketThread(WsMessage* message)
    {
        {
            std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
            _subThreadWsMessageQueue.push_back(message);
        }
        // The library's service wait does not honour its timeout: without a
        // wake-up the new message could sit until unrelated traffic arrives.
        wakeUp();
    }

    void wakeUp()
    {
        if (lws_context* context = _context.load(std::memory_order_acquire))
            lws_cancel_service(context);
    }

    // Caller holds the instance mutex, so the service thread is not between
    // taking a message and using it.
    void purgeMessagesOf(WebSocket* ws)
    {
        std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
        for (auto it = _subThreadWsMessageQueue.begin(); it != _subThreadWsMessageQueue.end();)
        {
            if ((*it)->user == ws)
            {
                freeMessage(*it);
                it = _subThreadWsMessageQueue.erase(it);
            }
            else
                ++it;
        }
    }

    // Caller holds the instance mutex. True when the socket's connection request was still
    // queued: it is gone and no connection will be made.
    bool takeBackConnectionRequest(WebSocket* ws)
    {
        std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
        for (auto it = _subThreadWsMessageQueue.begin(); it != _subThreadWsMessageQueue.end(); ++it)
        {
            if ((*it)->user == ws && (*it)->what == WS_MSG_TO_SUBTHREAD_CREATE_CONNECTION)
            {
                freeMessage(*it);
                _subThreadWsMessageQueue.erase(it);
                return true;
            }
        }
        return false;
    }

    void keepProtocols(const std::shared_ptr<WsProtocolTable>& table) { _keptProtocols.push_back(table); }

    std::list<WsMessage*> _subThreadWsMessageQueue;
    std::mutex _subThreadWsMessageQueueMutex;

private:
    void wsThreadEntryFunc()
    {
        pthread_setname_np(pthread_self(), "ws-service");

        std::memset(s_defaultProtocols, 0, sizeof(s_defaultProtocols));
        s_defaultProtocols[0].name = "";
        s_defaultProtocols[0].callback = callbackTrampoline;
        s_defaultProtocols[0].per_session_data_size = 0;
        s_defaultProtocols[0].rx_buffer_size = FRAME_SIZE;
        s_defaultProtocols[0].id = UINT_MAX;

        // The library's notices would fill the engine log; errors and warnings stay.
        lws_set_log_level(LLL_ERR | LLL_WARN, nullptr);

        lws_context_creation_info info;
        std::memset(&info, 0, sizeof(info));
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = s_defaultProtocols;
        info.gid = -1;
        info.uid = -1;
        info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS | LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        // Reads per service turn are this size; the library's 4 KiB would cap
        // incoming data near 1 MiB/s given one turn every few milliseconds.
        info.pt_serv_buf_size = FRAME_SIZE;
        lws_context* context = lws_create_context(&info);
        if (!context)
            log("WebSocket: the service context could not be created");
        _context.store(context, std::memory_order_release);

        while (!_needQuit.load(std::memory_order_acquire))
        {
            if (context)
                onSubThreadLoop(context);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }

        if (context)
        {
            _context.store(nullptr, std::memory_order_release);
            lws_context_destroy(context);
        }
    }

    void onSubThreadLoop(lws_context* context)
    {
        {
            std::lock_guard<std::recursive_mutex> instanceLock(s_instanceMutex);
            std::vector<WebSocket*> requests;
            {
                std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
                const bool held = s_holdConnectionRequests.load();
                for (auto it = _subThreadWsMessageQueue.begin(); it != _subThreadWsMessageQueue.end();)
                {
                    if (!held && (*it)->what == WS_MSG_TO_SUBTHREAD_CREATE_CONNECTION)
                    {
                        requests.push_back((*it)->user);
                        freeMessage(*it);
                        it = _subThreadWsMessageQueue.erase(it);
                    }
                    else
                        ++it;
                }
            }
            // Still under the instance mutex: none of these sockets can be
            // destroyed before its request has run.
            for (WebSocket* ws : requests)
                ws->onClientOpenConnectionRequest(context);
        }
        lws_service(context, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    std::thread _subThreadInstance;
    std::atomic<bool> _needQuit{false};
    std::atomic<lws_context*> _context{nullptr};
    std::vector<std::shared_ptr<WsProtocolTable>> _keptProtocols; // main thread only
};

// [SECTION] library callback dispatch

// The certificate check's own verdict, kept for the connection error: the library's error
// text reads the same for every refused certificate. The verdict itself is left unchanged.
static int noteCertificateCheck(struct lws* wsi, X509_STORE_CTX* store, bool passed)
{
    if (passed || !wsi || !store)
        return 0;
    const int error = X509_STORE_CTX_get_error(store);
    if (error == X509_V_OK)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(s_instanceMutex);
    if (auto* link = static_cast<WsConnectionLink*>(lws_wsi_user(wsi)))
    {
        if (link->certificateProblem.empty())
            link->certificateProblem = std::string("the server's certificate was refused: ") +
                                       X509_verify_cert_error_string(error) + " (certificate " +
                                       std::to_string(X509_STORE_CTX_get_error_depth(store)) + " of the chain)";
    }
    return 0;
}

static int callbackTrampoline(struct lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len)
{
    if (reason == LWS_CALLBACK_OPENSSL_PERFORM_SERVER_CERT_VERIFICATION)
        return noteCertificateCheck(wsi, static_cast<X509_STORE_CTX*>(user), len != 0);
    return WebSocketCallbackWrapper::onSocketCallback(wsi, static_cast<int>(reason), in, len);
}

int WebSocketCallbackWrapper::onSocketCallback(struct lws* wsi, int reason, void* in, size_t len)
{
    if (!wsi)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(s_instanceMutex);
    auto* link = static_cast<WsConnectionLink*>(lws_wsi_user(wsi));
    if (!link)
        return 0;
    WebSocket* ws = link->socket;
    int result = 0;
    if (ws && isRegistered(ws))
        result = ws->onSocketCallback(wsi, reason, in, len);
    if (reason == LWS_CALLBACK_WSI_DESTROY)
    {
        if (ws && ws->_link == link)
            ws->_link = nullptr;
        lws_set_wsi_user(wsi, nullptr);
        delete link;
    }
    return result;
}

// [SECTION] WebSocket: main thread

WebSocket::WebSocket() : _isDestroyed(std::make_shared<std::atomic<bool>>(false))
{
    _receivedData.reserve(RECEIVE_RESERVE);
    {
        std::lock_guard<std::recursive_mutex> lock(s_instanceMutex);
        if (!s_websocketInstances)
            s_websocketInstances = new std::vector<WebSocket*>();
        s_websocketInstances->push_back(this);
    }

    // Retained: the director's reset drops every listener of its dispatcher,
    // and the destructor still removes this one.
    _resetDispatcher = Director::getInstance()->getEventDispatcher();
    if (_resetDispatcher)
    {
        _resetDispatcher->retain();
        std::shared_ptr<std::atomic<bool>> isDestroyed = _isDestroyed;
        _resetDirectorListener =
            _resetDispatcher->addCustomEventListener(Director::EVENT_RESET, [this, isDestroyed](EventCustom*) {
                if (!*isDestroyed)
                    close();
            });
        _resetDirectorListener->retain();
    }
}

WebSocket::~WebSocket()
{
    _isDestroyed->store(true);
    if (_resetDispatcher)
    {
        _resetDispatcher->removeEventListener(_resetDirectorListener);
        _resetDirectorListener->release();
        _resetDispatcher->release();
    }

    WsThreadHelper* helperToStop = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(s_instanceMutex);
        if (s_websocketInstances)
        {
            auto it = std::find(s_websocketInstances->begin(), s_websocketInstances->end(), this);
            if (it != s_websocketInstances->end())
                s_websocketInstances->erase(it);
        }
        // The connection lives on until the context ends; its callbacks find
        // no socket from now on.
        if (_link)
        {
            _link->socket = nullptr;
            _link = nullptr;
        }
        if (s_wsHelper)
        {
            s_wsHelper->purgeMessagesOf(this);
            if (!s_websocketInstances || s_websocketInstances->empty())
            {
                helperToStop = s_wsHelper;
                s_wsHelper = nullptr;
            }
        }
    }
    if (helperToStop)
    {
        helperToStop->quitWebSocketThread();
        delete helperToStop;
    }
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols,
                     const std::string& caFilePath)
{
    TS_RETURN_IF(_connectionRequested, false, "WebSocket: %s was initialised already", _url.c_str());
    _delegate = &delegate;
    _url = url;
    _caFilePath = caFilePath;
    if (url.empty())
        return false;

    // Resolved here, on the main thread, where FileUtils lives.
    if (!_caFilePath.empty())
    {
        FileUtils* fileUtils = FileUtils::getInstance();
        if (fileUtils->isFileExist(_caFilePath))
            _caFilePath = fileUtils->fullPathForFilename(_caFilePath);
        else
        {
            log("WebSocket: CA file %s not found, checking %s against the system store", caFilePath.c_str(),
                url.c_str());
            _caFilePath.clear();
        }
    }

    if (protocols && !protocols->empty())
    {
        auto table = std::make_shared<WsProtocolTable>();
        table->names = *protocols;
        table->records.resize(protocols->size() + 1);
        std::memset(table->records.data(), 0, table->records.size() * sizeof(lws_protocols));
        for (size_t i = 0; i < protocols->size(); ++i)
        {
            lws_protocols& record = table->records[i];
            record.callback = callbackTrampoline;
            record.name = table->names[i].c_str();
            record.id = ++s_protocolIdCounter;
            record.per_session_data_size = 0;
            record.rx_buffer_size = FRAME_SIZE;
            record.user = nullptr;
            if (i > 0)
                _clientSupportedProtocols += ",";
            _clientSupportedProtocols += table->names[i];
        }
        _protocols = table;
    }

    bool createdHelper = false;
    if (!s_wsHelper)
    {
        std::lock_guard<std::recursive_mutex> lock(s_instanceMutex);
        s_wsHelper = new WsThreadHelper();
        createdHelper = true;
    }
    if (_protocols)
        s_wsHelper->keepProtocols(_protocols);

    _connectionRequested = true;
    auto* message = new WsMessage();
    message->what = WS_MSG_TO_SUBTHREAD_CREATE_CONNECTION;
    message->user = this;
    s_wsHelper->sendMessageToWebSocketThread(message);

    if (createdHelper)
        s_wsHelper->createWebSocketThread();
    return true;
}

void WebSocket::send(const std::string& message)
{
    if (getReadyState() != State::OPEN || !s_wsHelper)
        return;
    auto* data = new Data();
    data->bytes = new char[message.size() + 1];
    std::memcpy(data->bytes, message.data(), message.size());
    data->bytes[message.size()] = '\0';
    data->len = static_cast<int64_t>(message.size());

    auto* wsMessage = new WsMessage();
    wsMessage->what = WS_MSG_TO_SUBTHREAD_SENDING_STRING;
    wsMessage->data = data;
    wsMessage->user = this;
    s_wsHelper->sendMessageToWebSocketThread(wsMessage);
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len)
{
    if (getReadyState() != State::OPEN || !s_wsHelper)
        return;
    if (!binaryMsg && len > 0)
        return;
    auto* data = new Data();
    data->bytes = new char[len == 0 ? 1 : len];
    if (len == 0)
        data->bytes[0] = '\0';
    else
        std::memcpy(data->bytes, binaryMsg, len);
    data->len = len;

    auto* wsMessage = new WsMessage();
    wsMessage->what = WS_MSG_TO_SUBTHREAD_SENDING_BINARY;
    wsMessage->data = data;
    wsMessage->user = this;
    s_wsHelper->sendMessageToWebSocketThread(wsMessage);
}

void WebSocket::close()
{
    int expected = CLOSE_NONE;
    if (!_closeMode.compare_exchange_strong(expected, CLOSE_SYNC_CLOSING))
        return;

    {
        std::unique_lock<std::mutex> lock(_readyStateMutex);
        if (_readyState == State::CLOSED)
        {
            lock.unlock();
            if (_delegate)
                _delegate->onClose(this);
            return;
        }
        _readyState = State::CLOSING;
        if (!_connectionRequested)
            _readyState = State::CLOSED;
    }
    // A request the service thread has not taken yet is taken back: no connection is made and
    // there is nothing to wait for.
    bool takenBack = false;
    if (_connectionRequested)
    {
        std::lock_guard<std::recursive_mutex> instanceLock(s_instanceMutex);
        if (s_wsHelper && s_wsHelper->takeBackConnectionRequest(this))
        {
            std::lock_guard<std::mutex> lock(_readyStateMutex);
            _readyState = State::CLOSED;
            takenBack = true;
        }
    }
    // The ready-state mutex is free again: the service thread's closing
    // callback needs it before it can report.
    if (_connectionRequested && !takenBack)
    {
        if (s_wsHelper)
            s_wsHelper->wakeUp();
        std::unique_lock<std::mutex> lock(_closeMutex);
        _closeCondition.wait_for(lock, std::chrono::milliseconds(CLOSE_WAIT_MILLISECONDS),
                                 [this] { return _connectionEnded; });
    }
    _closeMode.store(CLOSE_SYNC_CLOSED);
    if (_delegate)
        _delegate->onClose(this);
}

void WebSocket::holdConnectionRequests(bool hold)
{
    s_holdConnectionRequests.store(hold);
    if (!hold && s_wsHelper)
        s_wsHelper->wakeUp();
}

void WebSocket::closeAsync()
{
    if (requestAsyncClose() && s_wsHelper)
        s_wsHelper->wakeUp();
}

bool WebSocket::requestAsyncClose()
{
    int expected = CLOSE_NONE;
    if (!_closeMode.compare_exchange_strong(expected, CLOSE_ASYNC_CLOSING))
        return false;
    std::lock_guard<std::mutex> lock(_readyStateMutex);
    if (_readyState == State::CONNECTING || _readyState == State::OPEN)
        _readyState = State::CLOSING;
    return true;
}

WebSocket::State WebSocket::getReadyState()
{
    std::lock_guard<std::mutex> lock(_readyStateMutex);
    return _readyState;
}

std::string WebSocket::getProtocol()
{
    std::lock_guard<std::mutex> lock(_readyStateMutex);
    return _selectedProtocol;
}

void WebSocket::queueToMainThread(std::function<void()> function)
{
    Director::getInstance()->getScheduler()->performFunctionInMainThread(function);
}

// [SECTION] WebSocket: service thread (every function below runs under the instance mutex)

void WebSocket::onClientOpenConnectionRequest(lws_context* context)
{
    if (getReadyState() != State::CONNECTING)
    {
        // Closed before the request was taken: no connection is made.
        onConnectionClosed();
        return;
    }

    const WebSocketTarget target = WebSocketTarget::fromUrl(_url);
    if (!target.valid)
    {
        onConnectionError(nullptr, 0);
        return;
    }

    int sslConnection = target.secure ? LCCSCF_USE_SSL : 0;
    struct lws_vhost* vhost = createVhost(context, _protocols ? _protocols->records.data() : s_defaultProtocols);
    if (!vhost)
    {
        static const char text[] = "the connection's virtual host could not be created";
        onConnectionError(text, sizeof(text) - 1);
        return;
    }

    lws_client_connect_info info;
    std::memset(&info, 0, sizeof(info));
    info.context = context;
    info.address = target.host.c_str();
    info.host = target.host.c_str();
    info.port = target.port;
    info.ssl_connection = sslConnection;
    info.path = target.path.c_str();
    info.origin = target.origin.c_str();
    info.protocol = _clientSupportedProtocols.empty() ? nullptr : _clientSupportedProtocols.c_str();
    info.ietf_version_or_minus_one = -1;
    info.vhost = vhost;

    auto* link = new WsConnectionLink();
    link->socket = this;
    _link = link;
    info.userdata = link;

    struct lws* wsi = lws_client_connect_via_info(&info);
    if (!wsi)
    {
        // The library may have reported and destroyed the connection already
        // (the link is then gone); otherwise the link is still ours.
        if (_link == link)
        {
            _link = nullptr;
            delete link;
        }
        onConnectionError(nullptr, 0);
    }
}

struct lws_vhost* WebSocket::createVhost(lws_context* context, struct lws_protocols* protocols)
{
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof(info));
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols;
    info.gid = -1;
    info.uid = -1;
    info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS | LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
    // Extensions are offered per virtual host by this library version.
    info.extensions = s_exts;
    // The server's chain is always checked, with host names: against the
    // given CA file when there is one, else against the system store.
    if (!_caFilePath.empty())
        info.client_ssl_ca_filepath = _caFilePath.c_str();
    return lws_create_vhost(context, &info);
}

int WebSocket::onSocketCallback(struct lws* wsi, int reason, void* in, size_t len)
{
    switch (reason)
    {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        if (_link && !_link->certificateProblem.empty())
            onConnectionError(_link->certificateProblem.data(), _link->certificateProblem.size());
        else
            onConnectionError(static_cast<const char*>(in), len);
        break;
    case LWS_CALLBACK_CLIENT_FILTER_PRE_ESTABLISH:
        onHandshakeAnswered(wsi);
        break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        onConnectionOpened(wsi);
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
        onClientReceivedData(wsi, in, len);
        break;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        return onClientWritable(wsi);
    case LWS_CALLBACK_WSI_DESTROY:
        onConnectionClosed();
        break;
    default:
        break;
    }
    return 0;
}

// The library keeps a client bound to its first protocol record whatever the
// server chose, so the server's answer is taken from the handshake while its
// headers are still there.
void WebSocket::onHandshakeAnswered(struct lws* wsi)
{
    _answeredProtocol.clear();
    const int length = lws_hdr_total_length(wsi, WSI_TOKEN_PROTOCOL);
    if (length <= 0)
        return;
    _answeredProtocol.resize(static_cast<size_t>(length) + 1);
    const int copied = lws_hdr_copy(wsi, &_answeredProtocol[0], length + 1, WSI_TOKEN_PROTOCOL);
    _answeredProtocol.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
}

void WebSocket::onConnectionOpened(struct lws* wsi)
{
    std::string selected = _answeredProtocol;
    if (selected.empty())
    {
        if (const struct lws_protocols* protocol = lws_get_protocol(wsi))
            selected = protocol->name ? protocol->name : "";
    }
    if (_link)
    {
        for (const char* extension : {"permessage-deflate", "deflate-frame"})
        {
            if (lws_set_extension_option(wsi, extension, "tx_buf_size", DEFLATE_TX_BUFFER_POWER) == 0)
            {
                lws_set_extension_option(wsi, extension, "rx_buf_size", DEFLATE_RX_BUFFER_POWER);
                _link->compressed = true;
            }
        }
    }
    lws_callback_on_writable(wsi);
    {
        std::lock_guard<std::mutex> lock(_readyStateMutex);
        if (_readyState == State::CLOSING || _readyState == State::CLOSED)
            return;
        _readyState = State::OPEN;
        _selectedProtocol = selected;
    }
    std::shared_ptr<std::atomic<bool>> isDestroyed = _isDestroyed;
    queueToMainThread([this, isDestroyed] {
        if (!*isDestroyed && _delegate)
            _delegate->onOpen(this);
    });
}

int WebSocket::onClientWritable(struct lws* wsi)
{
    {
        std::lock_guard<std::mutex> lock(_readyStateMutex);
        if (_readyState == State::CLOSING)
            return -1;
    }
    if (!_link)
        return 0;

    // While compression still drains the last fragment (or the socket is full) the library
    // keeps that fragment's buffer in use; it calls back once it is done.
    if (!lws_send_pipe_choked(wsi))
    {
        _link->written.reset();
        // Fragments go back to back while the socket takes them, within a bound per pass so
        // that other connections and incoming data get their turn.
        for (int sent = 0; sent < MAX_FRAGMENTS_PER_PASS && writeNextFragment(wsi); ++sent)
        {
            if (!_link || lws_send_pipe_choked(wsi))
                break;
            _link->written.reset();
        }
    }

    if (_link)
        lws_callback_on_writable(wsi);
    return 0;
}

bool WebSocket::writeNextFragment(struct lws* wsi)
{
    if (!s_wsHelper)
        return false;
    std::lock_guard<std::mutex> lock(s_wsHelper->_subThreadWsMessageQueueMutex);
    auto& queue = s_wsHelper->_subThreadWsMessageQueue;
    auto it = std::find_if(queue.begin(), queue.end(), [this](WsMessage* message) {
        return message->user == this && message->what != WS_MSG_TO_SUBTHREAD_CREATE_CONNECTION;
    });
    if (it == queue.end())
        return false;

    WsMessage* message = *it;
    Data* data = message->data;
    const bool text = message->what == WS_MSG_TO_SUBTHREAD_SENDING_STRING;
    auto drop = [&] {
        freeMessage(message);
        queue.erase(it);
    };

    // The compressor cannot flush an empty message once it has sent one: it goes uncompressed.
    if (data->len == 0 && _link->compressed)
    {
        if (writeUncompressedEmptyMessage(wsi, text) < 0)
            requestAsyncClose();
        drop();
        return true;
    }

    const int64_t remaining = data->len - data->issued;
    const int64_t n = std::min(remaining, FRAME_SIZE);
    auto* frame = static_cast<WebSocketFrame*>(data->ext);
    if (!frame)
    {
        frame = new WebSocketFrame();
        if (!frame->init(reinterpret_cast<unsigned char*>(data->bytes) + data->issued, n))
        {
            delete frame;
            drop();
            return true;
        }
        data->ext = frame;
    }

    int writeProtocol;
    if (data->issued == 0)
    {
        writeProtocol = text ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
        if (data->len > FRAME_SIZE)
            writeProtocol |= LWS_WRITE_NO_FIN;
    }
    else
    {
        writeProtocol = LWS_WRITE_CONTINUATION;
        if (remaining > FRAME_SIZE)
            writeProtocol |= LWS_WRITE_NO_FIN;
    }

    const int written = lws_write(wsi, frame->getPayload(), static_cast<size_t>(frame->getPayloadLength()),
                                  static_cast<enum lws_write_protocol>(writeProtocol));
    if (written < 0)
    {
        drop();
        requestAsyncClose();
        return false;
    }
    if (written < frame->getPayloadLength())
    {
        frame->update(written);
        return false;
    }

    // The library may still read the fragment: the link keeps it, not the message.
    _link->written.reset(frame);
    data->ext = nullptr;
    if (remaining > frame->getFrameLength())
    {
        data->issued += frame->getFrameLength();
        return true;
    }
    drop();
    return true;
}

int WebSocket::writeUncompressedEmptyMessage(struct lws* wsi, bool text)
{
    // FIN and opcode, then the mask bit with length 0 and the (unused) masking key; RSV1
    // stays clear, which marks the message as not compressed.
    unsigned char buffer[LWS_PRE + 6] = {0};
    unsigned char* frame = buffer + LWS_PRE;
    frame[0] = static_cast<unsigned char>(0x80 | (text ? 0x1 : 0x2));
    frame[1] = 0x80;
    if (lws_get_random(lws_get_context(wsi), frame + 2, 4) != 4)
        return -1;
    return lws_write(wsi, frame, 6, LWS_WRITE_RAW);
}

void WebSocket::onClientReceivedData(struct lws* wsi, void* in, size_t len)
{
    if (in && len > 0 && !_receiveOverflow)
    {
        // A frame's header tells how much of it is still to come: a message that cannot fit is
        // refused at its first bytes, not after the cap has been read. Inflated data has no such
        // bound ahead and is counted as it comes.
        int64_t coming = static_cast<int64_t>(len);
        if (!_link || !_link->compressed)
            coming += static_cast<int64_t>(lws_remaining_packet_payload(wsi));
        if (static_cast<int64_t>(_receivedData.size()) + coming > MAX_MESSAGE_LENGTH)
        {
            log("WebSocket: a message from %s is over %lld bytes; closing", _url.c_str(),
                static_cast<long long>(MAX_MESSAGE_LENGTH));
            _receiveOverflow = true;
            std::vector<char>().swap(_receivedData);
            _receivedData.reserve(RECEIVE_RESERVE);
            requestAsyncClose();
        }
        else
        {
            const char* bytes = static_cast<const char*>(in);
            _receivedData.insert(_receivedData.end(), bytes, bytes + len);
        }
    }

    if (lws_remaining_packet_payload(wsi) > 0 || !lws_is_final_fragment(wsi))
        return;
    if (_receiveOverflow)
    {
        _receiveOverflow = false;
        return;
    }

    auto message = std::make_shared<std::vector<char>>(std::move(_receivedData));
    _receivedData = std::vector<char>();
    _receivedData.reserve(RECEIVE_RESERVE);

    const int64_t size = static_cast<int64_t>(message->size());
    const bool binary = lws_frame_is_binary(wsi) != 0;
    // Text is NUL-terminated for its readers; binary gets the same byte so that
    // even an empty message has bytes to point at. Neither is counted.
    message->push_back('\0');

    std::shared_ptr<std::atomic<bool>> isDestroyed = _isDestroyed;
    queueToMainThread([this, isDestroyed, message, size, binary] {
        if (*isDestroyed || !_delegate)
            return;
        Data data;
        data.bytes = message->data();
        data.len = size;
        data.issued = 0;
        data.isBinary = binary;
        _delegate->onMessage(this, data);
    });
}

void WebSocket::onConnectionError(const char* text, size_t len)
{
    std::string error;
    {
        std::lock_guard<std::mutex> lock(_readyStateMutex);
        if (text && len > 0)
            error.assign(text, strnlen(text, len));
        if (_readyState == State::CLOSED)
            return;
        _readyState = State::CLOSING;
    }

    std::shared_ptr<std::atomic<bool>> isDestroyed = _isDestroyed;
    queueToMainThread([this, isDestroyed, error] {
        if (*isDestroyed)
            return;
        log("WebSocket connection error: %s", error.c_str());
        if (_delegate)
        {
            const ErrorCode code = ErrorCode::CONNECTION_FAILURE;
            _delegate->onError(this, code);
        }
    });

    onConnectionClosed();
}

void WebSocket::onConnectionClosed()
{
    bool syncCloseWaits;
    {
        std::lock_guard<std::mutex> lock(_readyStateMutex);
        if (_readyState == State::CLOSED)
            return;
        _readyState = State::CLOSED;
        const int mode = _closeMode.load();
        syncCloseWaits = mode == CLOSE_SYNC_CLOSING || mode == CLOSE_SYNC_CLOSED;
    }

    if (syncCloseWaits)
    {
        // close() reports onClose itself once it wakes.
        std::lock_guard<std::mutex> lock(_closeMutex);
        _connectionEnded = true;
        _closeCondition.notify_all();
        return;
    }

    std::shared_ptr<std::atomic<bool>> isDestroyed = _isDestroyed;
    queueToMainThread([this, isDestroyed] {
        if (!*isDestroyed && _delegate)
            _delegate->onClose(this);
    });
}

} // namespace network
} // namespace tessera
