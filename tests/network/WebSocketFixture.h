#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "WebSocketTestServer.h"
#include "core/Director.h"
#include "core/EventDispatcher.h"
#include "core/Log.h"
#include "network/WebSocket.h"
#include "support/ProcessThreads.h"
#include "support/TempDir.h"

namespace ws_test {

using tessera::network::WebSocket;

// Writes every delegate call into a journal ("open", "message", "close",
// "error 1"), with the messages kept whole.
class RecordingDelegate : public WebSocket::Delegate
{
public:
    struct Received
    {
        std::string bytes;
        bool binary = false;
        bool terminated = false; // a NUL follows the last counted byte
    };

    void onOpen(WebSocket*) override { journal.push_back("open"); }
    void onMessage(WebSocket*, const WebSocket::Data& data) override
    {
        journal.push_back("message");
        Received received;
        received.bytes.assign(data.bytes, static_cast<size_t>(data.len));
        received.binary = data.isBinary;
        received.terminated = data.bytes[data.len] == '\0';
        messages.push_back(received);
    }
    void onClose(WebSocket* ws) override
    {
        journal.push_back("close");
        if (onCloseHook)
            onCloseHook(ws);
    }
    void onError(WebSocket*, const WebSocket::ErrorCode& error) override
    {
        journal.push_back("error " + std::to_string(static_cast<int>(error)));
    }

    int count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& entry : journal)
            n += entry == event ? 1 : 0;
        return n;
    }

    std::vector<std::string> journal;
    std::vector<Received> messages;
    std::function<void(WebSocket*)> onCloseHook;
};

using tessera_test::threadsNamed;

class WebSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Sockets listen for the director's reset on its dispatcher, which
        // only delivers while enabled (a headless test has no view to do it).
        tessera::Director::getInstance()->getEventDispatcher()->setEnabled(true);
        ASSERT_TRUE(tessera::logging::openLogFile(logDir.file("qw_debug.log").c_str()));
    }

    void TearDown() override
    {
        sockets.clear();
        tessera::logging::closeLogFile();
    }

    // A socket owned by the test, initialised with url.
    WebSocket* open(RecordingDelegate& delegate, const std::string& url,
                    const std::vector<std::string>* protocols = nullptr, const std::string& caFile = "")
    {
        sockets.push_back(std::make_unique<WebSocket>());
        WebSocket* ws = sockets.back().get();
        EXPECT_TRUE(ws->init(delegate, url, protocols, caFile));
        return ws;
    }

    bool waitOpen(RecordingDelegate& delegate)
    {
        return pumpUntil([&] { return delegate.count("open") == 1; });
    }

    std::string logText()
    {
        std::ifstream in(logDir.file("qw_debug.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    tessera_test::TempDir logDir;
    std::vector<std::unique_ptr<WebSocket>> sockets;
};

} // namespace ws_test
