#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "HttpTestSupport.h"
#include "network/HttpClient.h"
#include "network/HttpResponse.h"

using namespace tessera::network;
using namespace http_test;
using Type = HttpRequest::Type;

namespace {

// What the echo routes last received.
struct Seen
{
    // Guards the three fields below; the echo handler writes them on a server thread and tests
    // read them on the main thread.
    std::mutex mutex;
    std::string method;
    std::string body;
    httplib::Headers headers;
};

// Handlers that hold their answer until released.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    // Set by release(); SetUp sets it back to false before each test.
    bool released = false;
    // Handlers that have reached /rendezvous; that route answers once two are there.
    int arrived = 0;

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        // notify_all wakes every handler blocked on this condition variable, both waitForRelease
        // callers and /rendezvous waiters.
        changed.notify_all();
    }
    void waitForRelease()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // wait_for gives up after ten seconds even when never released, so a handler cannot hold a
        // server thread without end.
        changed.wait_for(lock, std::chrono::seconds(10), [this] { return released; });
    }
};

class HttpClientTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = new LocalServer();
        httplib::Server& server = s_server->server();
        // Records method, body and headers under the lock, then answers "echo:METHOD:BODY", e.g.
        // "echo:POST:a=1&b=2".
        auto echo = [](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(s_seen.mutex);
                s_seen.method = request.method;
                s_seen.body = request.body;
                s_seen.headers = request.headers;
            }
            response.set_content("echo:" + request.method + ":" + request.body, "text/plain");
        };
        server.Get("/echo", echo);
        server.Post("/echo", echo);
        server.Put("/echo", echo);
        server.Delete("/echo", echo);
        // The status is the number in the path, so /status/404 answers 404 with the body "status
        // 404".
        server.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_content("status " + request.matches[1].str(), "text/plain");
        });
        // A relative 302 to /echo, so following it ends at the echo route.
        server.Get("/redirect",
                   [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/echo", 302); });
        server.Post("/redirect",
                    [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/echo", 302); });
        // An absolute 301 to /redirect, which redirects again: two hops before /echo.
        server.Get("/redirect-twice", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(s_server->url("/redirect"), 301);
        });
        // Redirects to itself forever, so only a redirect limit ends it.
        server.Get("/loop",
                   [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/loop", 302); });
        server.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
            // Points at a file: URL, which the client must refuse to follow.
            response.set_redirect("file:///etc/hostname", 302);
        });
        server.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
            // Holds back the whole response, header included, until the gate opens.
            s_gate.waitForRelease();
            response.set_content("late", "text/plain");
        });
        server.Get("/stall", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [](size_t offset, httplib::DataSink& sink) {
                                                      // The first call sends four bytes; the next, at
                                                      // offset 4, blocks on the gate, so the body falls
                                                      // silent midway.
                                                      if (offset == 0)
                                                          return sink.write("part", 4);
                                                      s_gate.waitForRelease();
                                                      sink.done();
                                                      return true;
                                                  });
        });
        server.Get("/ten-then-stall", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider("application/octet-stream",
                                                  [](size_t offset, httplib::DataSink& sink) {
                                                      // As /stall, but ten bytes arrive before the
                                                      // silence.
                                                      if (offset == 0)
                                                          return sink.write("ten bytes.", 10);
                                                      s_gate.waitForRelease();
                                                      sink.done();
                                                      return true;
                                                  });
        });
        server.Get("/rendezvous", [](const httplib::Request&, httplib::Response& response) {
            // A request gets 200 "met" only when a second one arrives while the first still waits
            // here; a lone request waits five seconds and gets 504 "alone".
            std::unique_lock<std::mutex> lock(s_gate.mutex);
            ++s_gate.arrived;
            s_gate.changed.notify_all();
            const bool met = s_gate.changed.wait_for(lock, std::chrono::seconds(5), [] { return s_gate.arrived >= 2; });
            response.status = met ? 200 : 504;
            response.set_content(met ? "met" : "alone", "text/plain");
        });
        ASSERT_TRUE(s_server->start());
    }

    static void TearDownTestSuite()
    {
        // Frees any handler still blocked, since deleting the server joins its serving thread.
        s_gate.release();
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(s_server, nullptr);
        // Reset under the gate's lock because server threads read these fields.
        std::lock_guard<std::mutex> lock(s_gate.mutex);
        s_gate.released = false;
        s_gate.arrived = 0;
    }

    void TearDown() override
    {
        s_gate.release();
        // Tests that shorten the connect timeout rely on this reset to 30, the value the
        // idle-limit test checks first.
        HttpClient::getInstance()->setTimeoutForConnect(30);
    }

    static std::string url(const std::string& path) { return s_server->url(path); }

    static LocalServer* s_server;
    static Seen s_seen;
    static Gate s_gate;
};

LocalServer* HttpClientTest::s_server = nullptr;
Seen HttpClientTest::s_seen;
Gate HttpClientTest::s_gate;

} // namespace

TEST_F(HttpClientTest, MethodsReachTheServerAndOnlyPostAndPutCarryABody)
{
    // Each row holds the type and data sent, then the method, body and Content-Length the echo
    // route must see. GET, DELETE and UNKNOWN drop their data and send no Content-Length; POST and
    // PUT send one even when empty ("0"). The "z\0z" row checks that all 3 bytes around a zero
    // byte go out.
    const struct
    {
        Type type;
        std::string data;
        const char* method;
        std::string body;
        const char* contentLength; // nullptr: no such field
    } cases[] = {
        {Type::GET, "ignored", "GET", "", nullptr},
        {Type::POST, "a=1&b=2", "POST", "a=1&b=2", "7"},
        {Type::POST, std::string("z\0z", 3), "POST", std::string("z\0z", 3), "3"},
        {Type::POST, "", "POST", "", "0"},
        {Type::PUT, "payload", "PUT", "payload", "7"},
        {Type::PUT, "", "PUT", "", "0"},
        {Type::DELETE, "ignored", "DELETE", "", nullptr},
        // No method is set: the transport's default.
        {Type::UNKNOWN, "ignored", "GET", "", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.method) + " with " + std::to_string(c.data.size()) + " bytes");
        const Answer answer = fetch(c.type, url("/echo"), {}, c.data);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.onMainThread);
        EXPECT_TRUE(answer.succeeded);
        EXPECT_EQ(answer.code, 200);
        EXPECT_EQ(answer.body, "echo:" + std::string(c.method) + ":" + c.body);
        // rfind from position 0 checks that the header block begins with the status line.
        EXPECT_EQ(answer.header.rfind("HTTP/1.1 200 OK\n", 0), 0u) << answer.header;
        std::lock_guard<std::mutex> lock(s_seen.mutex);
        EXPECT_EQ(s_seen.method, c.method);
        EXPECT_EQ(s_seen.body, c.body);
        const auto length = s_seen.headers.find("Content-Length");
        if (c.contentLength)
        {
            ASSERT_NE(length, s_seen.headers.end());
            EXPECT_EQ(length->second, c.contentLength);
        }
        else
        {
            EXPECT_EQ(length, s_seen.headers.end());
        }
    }
}

TEST_F(HttpClientTest, ErrorStatusesAreCompletedExchangesWithTheirBodies)
{
    // Non-2xx statuses still count as success: the callback sees succeeded, the code, the body and
    // an empty error.
    const struct
    {
        int code;
        const char* statusLine;
    } cases[] = {
        {200, "HTTP/1.1 200 OK\n"},
        {404, "HTTP/1.1 404 Not Found\n"},
        {500, "HTTP/1.1 500 Internal Server Error\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        const Answer answer = fetch(Type::GET, url("/status/" + std::to_string(c.code)));
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.succeeded);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.body, "status " + std::to_string(c.code));
        EXPECT_EQ(answer.header.rfind(c.statusLine, 0), 0u) << answer.header;
        EXPECT_EQ(answer.error, "");
    }
}

TEST_F(HttpClientTest, ARefusedConnectionCallsBackOnceWithCodeMinusOne)
{
    // A loopback port that was listened on and then closed, so connecting is refused.
    const int port = closedPort();
    ASSERT_GT(port, 0);
    Answer answer;
    HttpRequest* request = makeRequest(Type::GET, "http://127.0.0.1:" + std::to_string(port) + "/");
    // send returns after the first callback; the 200 ms pump below then gives a second call the
    // chance to show up.
    ASSERT_TRUE(send(request, &answer));
    // Nothing more arrives later.
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    request->release();

    EXPECT_EQ(answer.calls, 1);
    EXPECT_TRUE(answer.onMainThread);
    EXPECT_FALSE(answer.succeeded);
    EXPECT_EQ(answer.code, -1);
    EXPECT_NE(answer.error, "");
    EXPECT_LT(answer.error.size(), 256u);
    EXPECT_EQ(answer.header, "");
    EXPECT_EQ(answer.body, "");
}

// The limit is an idle limit, kept to within a second: silent before its header, after a few
// bytes of its body, or after ten.
TEST_F(HttpClientTest, AServerThatFallsSilentHitsTheIdleLimit)
{
    // Checked before the loop changes it; TearDown restores it for the next test.
    EXPECT_EQ(HttpClient::getInstance()->getTimeoutForConnect(), 30);
    const struct
    {
        const char* path;
        int timeout;
    } cases[] = {{"/slow", 1}, {"/stall", 1}, {"/ten-then-stall", 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        HttpClient::getInstance()->setTimeoutForConnect(c.timeout);
        const auto start = std::chrono::steady_clock::now();
        const Answer answer = fetch(Type::GET, url(c.path));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(answer.calls, 1);
        EXPECT_FALSE(answer.succeeded);
        EXPECT_EQ(answer.code, -1);
        EXPECT_NE(answer.error, "");
        EXPECT_EQ(answer.body, "");
        EXPECT_GE(seconds, c.timeout - 0.05);
        EXPECT_LT(seconds, c.timeout + 1.0);
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedWithinLimits)
{
    // code is the expected response code; -1 marks a failed exchange, which carries an empty body.
    const struct
    {
        Type type;
        const char* path;
        long code;
        const char* body;
    } cases[] = {
        {Type::GET, "/redirect", 200, "echo:GET:"},
        {Type::GET, "/redirect-twice", 200, "echo:GET:"},
        // A 302 after a POST continues as GET, as browsers do.
        {Type::POST, "/redirect", 200, "echo:GET:"},
        // An endless loop ends; so does a hop to anything but http or https.
        {Type::GET, "/loop", -1, ""},
        {Type::GET, "/to-file", -1, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Every case sends "data"; the POST case echoes an empty body, showing the data was
        // dropped with the switch to GET.
        const Answer answer = fetch(c.type, url(c.path), {}, "data");
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.body, c.body);
        // After a followed redirect the header block holds only the final response, with no
        // Location from the hops.
        if (c.code == 200)
        {
            EXPECT_EQ(answer.header.find("Location"), std::string::npos) << answer.header;
        }
    }
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken)
{
    // Other schemes, text that is no URL and the empty string each end in one callback with code
    // -1 and no body.
    for (const char* target : {"file:///etc/hostname", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "no url at all", ""})
    {
        SCOPED_TRACE(target);
        const Answer answer = fetch(Type::GET, target);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.code, -1);
        EXPECT_FALSE(answer.succeeded);
        EXPECT_EQ(answer.body, "");
    }
}

TEST_F(HttpClientTest, RequestsSentTogetherRunInParallel)
{
    Answer first;
    Answer second;
    HttpRequest* a = makeRequest(Type::GET, url("/rendezvous"));
    HttpRequest* b = makeRequest(Type::GET, url("/rendezvous"));
    // Both are sent before any pumping, so both are in flight together as /rendezvous needs.
    for (auto [request, answer] : {std::make_pair(a, &first), std::make_pair(b, &second)})
    {
        // A bare callback, since send() pumps until its own answer arrives and would wait out the
        // rendezvous with only one request sent.
        request->setResponseCallback([answer = answer](HttpClient*, HttpResponse* response) {
            ++answer->calls;
            answer->code = response->getResponseCode();
        });
        HttpClient::getInstance()->sendImmediate(request);
    }
    EXPECT_TRUE(pumpUntil([&] { return first.calls == 1 && second.calls == 1; }));
    // Extra pumping to catch a second callback for either request.
    pumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(first.code, 200);
    EXPECT_EQ(second.code, 200);
    a->release();
    b->release();
}

TEST_F(HttpClientTest, ARequestMayChangeOrBeSentAgainWhileInFlight)
{
    // A null request must not disturb the sends that follow.
    HttpClient::getInstance()->sendImmediate(nullptr);

    HttpRequest* request = makeRequest(Type::POST, url("/echo"), {"X-Round:1"}, "first");
    std::vector<std::string> bodies;
    std::vector<HttpRequest*> answered;
    request->setResponseCallback([&](HttpClient* client, HttpResponse* response) {
        EXPECT_EQ(client, HttpClient::getInstance());
        answered.push_back(response->getHttpRequest());
        bodies.emplace_back(response->getResponseData()->begin(), response->getResponseData()->end());
    });
    HttpClient::getInstance()->sendImmediate(request);
    // The client and the response each hold the request while it is in flight.
    EXPECT_EQ(request->getReferenceCount(), 3u);

    // Data and headers changed between sends reach the second exchange, while the first still
    // echoes "first".
    request->setRequestData("second", 6);
    request->setHeaders({"X-Round:2"});
    HttpClient::getInstance()->sendImmediate(request);
    // Two more references for the second exchange: 1 own + 2 + 2 = 5.
    EXPECT_EQ(request->getReferenceCount(), 5u);
    // Changes after the last send reach no exchange.
    request->setUrl("http://127.0.0.1:1/");
    request->setRequestData("third", 5);

    ASSERT_TRUE(pumpUntil([&] { return bodies.size() == 2; }));
    // Sorted because the two exchanges may complete in either order.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"echo:POST:first", "echo:POST:second"}));
    EXPECT_EQ(answered, (std::vector<HttpRequest*>{request, request}));
    // Once both callbacks have run, only the test's own reference is left.
    EXPECT_EQ(request->getReferenceCount(), 1u);
    request->release();
}
