// Round-trip time of small WebSocket messages and throughput of one large
// binary message each way, against an echo server on 127.0.0.1, first without
// and then with the permessage-deflate extension; the deflate figures are set
// beside the plain ones of the same run. The plain ones are also set beside
// the client's service loop: each turn waits up to 2 ms in the library and
// sleeps 3 ms.

#include <libwebsockets.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "network/WebSocket.h"

using namespace tessera;
using tessera::network::WebSocket;
using Clock = std::chrono::steady_clock;

namespace {

// Echoes text, but answers "blob N" with a binary message of N bytes; answers
// a binary message with "got N" once it is whole.
// What a game sends: runs of text with numbers among them, so compression has work to do,
// neither all zeros nor noise.
std::string payload(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i)
    {
        state = state * 1664525u + 1013904223u;
        bytes[i] = (i % 4 == 0) ? static_cast<char>('0' + (state >> 28) % 10) : static_cast<char>('a' + i % 23);
    }
    return bytes;
}

const lws_extension s_deflate[] = {
    {"permessage-deflate", lws_extension_callback_pm_deflate, "permessage-deflate"},
    {nullptr, nullptr, nullptr},
};

class EchoServer
{
public:
    explicit EchoServer(bool deflate)
    {
        std::memset(_protocols, 0, sizeof(_protocols));
        _protocols[0].name = "echo";
        _protocols[0].callback = &EchoServer::callback;
        _protocols[0].rx_buffer_size = 65536;
        lws_context_creation_info info;
        std::memset(&info, 0, sizeof(info));
        info.port = 0;
        info.iface = "127.0.0.1";
        info.protocols = _protocols;
        info.gid = -1;
        info.uid = -1;
        info.user = this;
        if (deflate)
            info.extensions = s_deflate;
        _context = lws_create_context(&info);
        if (!_context)
            return;
        _port = lws_get_vhost_listen_port(lws_get_vhost_by_name(_context, "default"));
        _thread = std::thread([this] {
            while (!_quit)
                lws_service(_context, 50);
        });
    }

    ~EchoServer()
    {
        if (!_context)
            return;
        _quit = true;
        lws_cancel_service(_context);
        _thread.join();
        lws_context_destroy(_context);
    }

    int port() const { return _port; }

private:
    struct Connection
    {
        std::string message;
        std::vector<std::pair<std::string, bool>> replies; // bytes, binary
        // Read by the compressor until the library next asks for data.
        std::vector<unsigned char> written;
    };

    static int callback(struct lws* wsi, enum lws_callback_reasons reason, void*, void* in, size_t len)
    {
        auto* server = static_cast<EchoServer*>(lws_context_user(lws_get_context(wsi)));
        if (!server)
            return 0;
        switch (reason)
        {
        case LWS_CALLBACK_ESTABLISHED:
            server->_connections[wsi] = Connection();
            // Large buffers, so that the server's side of compression is not what is measured.
            if (lws_set_extension_option(wsi, "permessage-deflate", "tx_buf_size", "17") == 0)
                lws_set_extension_option(wsi, "permessage-deflate", "rx_buf_size", "16");
            break;
        case LWS_CALLBACK_RECEIVE:
        {
            Connection& connection = server->_connections[wsi];
            connection.message.append(static_cast<const char*>(in), len);
            if (lws_remaining_packet_payload(wsi) > 0 || !lws_is_final_fragment(wsi))
                break;
            if (lws_frame_is_binary(wsi))
                connection.replies.emplace_back("got " + std::to_string(connection.message.size()), false);
            else if (connection.message.compare(0, 5, "blob ") == 0)
                connection.replies.emplace_back(payload(std::stoul(connection.message.substr(5))), true);
            else
                connection.replies.emplace_back(connection.message, false);
            connection.message.clear();
            lws_callback_on_writable(wsi);
            break;
        }
        case LWS_CALLBACK_SERVER_WRITEABLE:
        {
            Connection& connection = server->_connections[wsi];
            if (connection.replies.empty())
                break;
            const std::pair<std::string, bool> reply = connection.replies.front();
            connection.replies.erase(connection.replies.begin());
            connection.written.assign(LWS_PRE + reply.first.size(), 0);
            std::memcpy(connection.written.data() + LWS_PRE, reply.first.data(), reply.first.size());
            if (lws_write(wsi, connection.written.data() + LWS_PRE, reply.first.size(),
                          reply.second ? LWS_WRITE_BINARY : LWS_WRITE_TEXT) < 0)
                return -1;
            if (!connection.replies.empty())
                lws_callback_on_writable(wsi);
            break;
        }
        case LWS_CALLBACK_CLOSED:
            server->_connections.erase(wsi);
            break;
        default:
            break;
        }
        return 0;
    }

    lws_protocols _protocols[2];
    struct lws_context* _context = nullptr;
    int _port = 0;
    std::thread _thread;
    std::atomic<bool> _quit{false};
    std::map<struct lws*, Connection> _connections; // server thread only
};

class CountingDelegate : public WebSocket::Delegate
{
public:
    void onOpen(WebSocket*) override { opened = true; }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        if (data.isBinary)
            lastBinaryLength = data.len;
        else
            last.assign(data.bytes, static_cast<size_t>(data.len));
        ++messages;
    }
    void onClose(WebSocket*) override { closed = true; }
    void onError(WebSocket*, const WebSocket::ErrorCode&) override { failed = true; }

    bool opened = false, closed = false, failed = false;
    long messages = 0;
    std::string last;
    int64_t lastBinaryLength = -1;
};

// The main thread's part: run what the service thread queued, as frames would,
// but without waiting for a frame.
template <typename Pred> bool pumpUntil(Pred pred, double seconds)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (!pred())
    {
        if (Clock::now() > deadline)
            return false;
        scheduler->update(0.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures
{
    double mean = 0, median = 0, p99 = 0;
    double sentSeconds = 0, receivedSeconds = 0;
};

// Connects to a fresh echo server and measures; false (with a line saying why) on failure.
bool measure(bool deflate, Figures* figures)
{
    const char* mode = deflate ? "deflate" : "plain";
    EchoServer server(deflate);
    if (server.port() <= 0)
    {
        std::printf("bench_websocket: the %s echo server did not start\n", mode);
        return false;
    }
    const std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";

    CountingDelegate delegate;
    auto ws = std::make_unique<WebSocket>();
    ws->init(delegate, url);
    if (!pumpUntil([&] { return delegate.opened || delegate.failed; }, 5.0) || !delegate.opened)
    {
        std::printf("bench_websocket: could not connect to %s\n", url.c_str());
        return false;
    }

    // Round trips, one message in flight at a time.
    const int rounds = 1000;
    std::vector<double> rtts;
    rtts.reserve(rounds);
    for (int i = 0; i < rounds; ++i)
    {
        const long before = delegate.messages;
        const std::string text = "ping " + std::to_string(i);
        const auto start = Clock::now();
        ws->send(text);
        if (!pumpUntil([&] { return delegate.messages > before; }, 5.0) || delegate.last != text)
        {
            std::printf("bench_websocket: %s echo %d lost\n", mode, i);
            return false;
        }
        rtts.push_back(milliseconds(Clock::now() - start));
    }
    std::vector<double> sorted = rtts;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double rtt : rtts)
        total += rtt;
    figures->mean = total / rounds;
    figures->median = sorted[rounds / 2];
    figures->p99 = sorted[rounds * 99 / 100];

    // One 16 MiB binary message, until the server has it all.
    const size_t bigSize = 16u * 1024 * 1024;
    const std::string big = payload(bigSize);
    const long before = delegate.messages;
    const auto start = Clock::now();
    ws->send(reinterpret_cast<const unsigned char*>(big.data()), static_cast<unsigned>(big.size()));
    if (!pumpUntil([&] { return delegate.messages > before; }, 120.0) ||
        delegate.last != "got " + std::to_string(bigSize))
    {
        std::printf("bench_websocket: the %s 16 MiB message was not acknowledged (%s)\n", mode, delegate.last.c_str());
        return false;
    }
    figures->sentSeconds = milliseconds(Clock::now() - start) / 1000.0;

    // And the other way: 16 MiB from the server, until it is delivered whole.
    const long beforeIncoming = delegate.messages;
    const auto startIncoming = Clock::now();
    ws->send("blob " + std::to_string(bigSize));
    if (!pumpUntil([&] { return delegate.messages > beforeIncoming; }, 120.0) ||
        delegate.lastBinaryLength != static_cast<int64_t>(bigSize))
    {
        std::printf("bench_websocket: the %s 16 MiB message from the server did not arrive\n", mode);
        return false;
    }
    figures->receivedSeconds = milliseconds(Clock::now() - startIncoming) / 1000.0;

    ws->close();
    return true;
}

} // namespace

int main()
{
    lws_set_log_level(LLL_ERR | LLL_WARN, nullptr);
    Director::getInstance();

    Figures plain, deflate;
    if (!measure(false, &plain) || !measure(true, &deflate))
        return 1;

    const double turnFloorMs = 2.0 + 3.0;
    const double mib = 16.0;
    std::printf("service-loop turn: 2 ms library wait + 3 ms sleep = %.1f ms\n", turnFloorMs);
    for (const auto& entry : {std::make_pair("plain", &plain), std::make_pair("deflate", &deflate)})
    {
        const Figures& f = *entry.second;
        std::printf("%-7s round trip, 1000 small echo messages: mean %.3f ms, median %.3f ms, p99 %.3f ms; "
                    "mean / turn = %.2f\n",
                    entry.first, f.mean, f.median, f.p99, f.mean / turnFloorMs);
        std::printf("%-7s one 16 MiB binary message sent: %.3f s, %.1f MiB/s; received: %.3f s, %.1f MiB/s\n",
                    entry.first, f.sentSeconds, mib / f.sentSeconds, f.receivedSeconds, mib / f.receivedSeconds);
    }
    std::printf("deflate / plain time: round trip (mean) %.2f, 16 MiB sent %.2f, 16 MiB received %.2f "
                "(target <= 1.5 for the 16 MiB messages)\n",
                deflate.mean / plain.mean, deflate.sentSeconds / plain.sentSeconds,
                deflate.receivedSeconds / plain.receivedSeconds);
    return 0;
}
