// Round-trip time of small WebSocket messages and throughput of one large
// binary message, against an echo server on 127.0.0.1. Both are set beside
// the floor of the client's service loop: each turn waits up to 2 ms in the
// library and sleeps 3 ms, and writes at most one 65,536-byte fragment.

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
class EchoServer
{
public:
    EchoServer()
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
                connection.replies.emplace_back(std::string(std::stoul(connection.message.substr(5)), 'z'), true);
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
            std::vector<unsigned char> buffer(LWS_PRE + reply.first.size());
            std::memcpy(buffer.data() + LWS_PRE, reply.first.data(), reply.first.size());
            if (lws_write(wsi, buffer.data() + LWS_PRE, reply.first.size(),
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

} // namespace

int main()
{
    lws_set_log_level(LLL_ERR | LLL_WARN, nullptr);
    Director::getInstance();
    EchoServer server;
    if (server.port() <= 0)
    {
        std::printf("bench_websocket: the echo server did not start\n");
        return 1;
    }
    const std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/";

    const double turnFloorMs = 2.0 + 3.0;
    const double fragment = 65536.0;
    const double throughputFloor = fragment / (turnFloorMs / 1000.0) / (1024.0 * 1024.0);

    CountingDelegate delegate;
    auto ws = std::make_unique<WebSocket>();
    ws->init(delegate, url);
    if (!pumpUntil([&] { return delegate.opened || delegate.failed; }, 5.0) || !delegate.opened)
    {
        std::printf("bench_websocket: could not connect to %s\n", url.c_str());
        return 1;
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
            std::printf("bench_websocket: echo %d lost\n", i);
            return 1;
        }
        rtts.push_back(milliseconds(Clock::now() - start));
    }
    std::vector<double> sorted = rtts;
    std::sort(sorted.begin(), sorted.end());
    double total = 0;
    for (double rtt : rtts)
        total += rtt;
    const double mean = total / rounds;
    const double median = sorted[rounds / 2];
    const double p99 = sorted[rounds * 99 / 100];

    // Throughput of one 16 MiB binary message, until the server has it all.
    const size_t bigSize = 16u * 1024 * 1024;
    std::vector<unsigned char> big(bigSize);
    for (size_t i = 0; i < bigSize; ++i)
        big[i] = static_cast<unsigned char>(i * 131 + 7);
    const long before = delegate.messages;
    const auto start = Clock::now();
    ws->send(big.data(), static_cast<unsigned>(big.size()));
    if (!pumpUntil([&] { return delegate.messages > before; }, 120.0) ||
        delegate.last != "got " + std::to_string(bigSize))
    {
        std::printf("bench_websocket: the 16 MiB message was not acknowledged (%s)\n", delegate.last.c_str());
        return 1;
    }
    const double seconds = milliseconds(Clock::now() - start) / 1000.0;
    const double mibPerSecond = bigSize / (1024.0 * 1024.0) / seconds;

    // And the other way: 16 MiB from the server, until it is delivered whole.
    const long beforeIncoming = delegate.messages;
    const auto startIncoming = Clock::now();
    ws->send("blob " + std::to_string(bigSize));
    if (!pumpUntil([&] { return delegate.messages > beforeIncoming; }, 120.0) ||
        delegate.lastBinaryLength != static_cast<int64_t>(bigSize))
    {
        std::printf("bench_websocket: the 16 MiB message from the server did not arrive\n");
        return 1;
    }
    const double secondsIncoming = milliseconds(Clock::now() - startIncoming) / 1000.0;
    const double mibPerSecondIncoming = bigSize / (1024.0 * 1024.0) / secondsIncoming;

    ws->close();
    ws.reset();

    std::printf("service-loop floor: one turn = 2 ms library wait + 3 ms sleep = %.1f ms; "
                "one 65,536-byte fragment per turn = %.1f MiB/s\n",
                turnFloorMs, throughputFloor);
    std::printf("round trip, %d small echo messages: mean %.3f ms, median %.3f ms, p99 %.3f ms; "
                "mean / turn floor = %.2f\n",
                rounds, mean, median, p99, mean / turnFloorMs);
    std::printf("throughput, one 16 MiB binary message sent: %.3f s, %.1f MiB/s; throughput / floor = %.2f\n", seconds,
                mibPerSecond, mibPerSecond / throughputFloor);
    std::printf("throughput, one 16 MiB binary message received: %.3f s, %.1f MiB/s; throughput / floor = %.2f\n",
                secondsIncoming, mibPerSecondIncoming, mibPerSecondIncoming / throughputFloor);
    return 0;
}
