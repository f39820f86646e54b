#include "WebSocketFixture.h"

#include <chrono>
#include <random>
#include <thread>

using namespace ws_test;

namespace {

// A socket that may be destroyed at any point of its life, also from inside
// its own close report.
struct Client : public RecordingDelegate
{
    std::unique_ptr<WebSocket> ws;
    bool deleteOnClose = false;

    Client()
    {
        onCloseHook = [this](WebSocket*) {
            if (deleteOnClose)
                ws.reset();
        };
    }
};

// Opens and destroys sockets while they send, receive, connect and close,
// so that every point of a socket's life meets its destruction: a pending
// connection request, queued outgoing messages, queued deliveries, a close
// in progress. Run under the address sanitizer too.
TEST_F(WebSocketTest, SocketsDestroyedWhileBusyLeaveNothingBehind)
{
    TestServer::Options options;
    options.echo = true;
    TestServer server(options);
    ASSERT_TRUE(server.ok());

    std::mt19937 random(38);
    const std::string big(150000, 'b');
    const auto pump = [](int milliseconds) { pumpUntil([] { return false; }, milliseconds); };
    const auto testStart = std::chrono::steady_clock::now();

    // Kept over some rounds so that the service thread sometimes lives on and
    // sometimes restarts.
    std::unique_ptr<Client> keeper;

    for (int round = 0; round < 30; ++round)
    {
        if (round % 10 == 0)
        {
            keeper.reset();
            if (round % 20 == 0)
            {
                keeper = std::make_unique<Client>();
                keeper->ws = std::make_unique<WebSocket>();
                keeper->ws->init(*keeper, server.url());
            }
        }

        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 8; ++i)
        {
            auto client = std::make_unique<Client>();
            client->ws = std::make_unique<WebSocket>();
            client->ws->init(*client, server.url());
            clients.push_back(std::move(client));
        }
        // Some die with their connection request still in the list.
        clients[random() % clients.size()]->ws.reset();

        pump(static_cast<int>(random() % 25));
        server.send("from the server", false);
        for (auto& client : clients)
        {
            if (!client->ws)
                continue;
            switch (random() % 6)
            {
            case 0: // queued messages, then gone
                client->ws->send(big);
                client->ws->send("small");
                client->ws.reset();
                break;
            case 1: // closing asynchronously, gone before the report
                client->ws->send(big);
                client->ws->closeAsync();
                client->ws.reset();
                break;
            case 2: // gone from inside its own close report
                client->deleteOnClose = true;
                client->ws->send("bye");
                client->ws->closeAsync();
                break;
            case 3: // closed synchronously, from inside the report too
                client->deleteOnClose = true;
                client->ws->close();
                break;
            default: // keeps sending for a while
                for (int n = 0; n < 4; ++n)
                    client->ws->send(n % 2 ? big : std::string("ping"));
                break;
            }
        }
        pump(static_cast<int>(random() % 20));
        if (keeper && keeper->ws)
            keeper->ws->send("keeper");
        // The rest go in a random order, some with echoes still on their way.
        std::shuffle(clients.begin(), clients.end(), random);
        for (auto& client : clients)
        {
            client->ws.reset();
            if (random() % 3 == 0)
                pump(1);
        }
        clients.clear();
    }
    keeper.reset();
    pump(20);

    // A joined thread can stay listed for a moment after the join returns.
    EXPECT_TRUE(server.waitFor([] { return threadsNamed("ws-service") == 0; }));
    EXPECT_TRUE(server.waitFor([&] { return server.openConnections() == 0; }));
    EXPECT_LT(std::chrono::steady_clock::now() - testStart, std::chrono::seconds(120));

    // The client still works afterwards.
    RecordingDelegate delegate;
    WebSocket* ws = open(delegate, server.url());
    ASSERT_TRUE(waitOpen(delegate));
    ws->send("echo me");
    ASSERT_TRUE(pumpUntil([&] { return !delegate.messages.empty(); }));
    EXPECT_EQ(delegate.messages.back().bytes, "echo me");
}

} // namespace
