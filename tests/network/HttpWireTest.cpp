// Exact bytes on the wire: request header lines as the server reads them, and
// the response header text built from what a server wrote.
#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "network/HttpClient.h"

using namespace tessera::network;
using namespace http_test;
using Type = HttpRequest::Type;

// Each case has a raw server play its replies in turn, fetches "/first" once, and compares the
// final code, header text and body. The header text is rebuilt as "HTTP/1.1 <code> <reason>"
// followed by one "Name: value" line per field, joined with "\n", whatever version or reason
// phrase the server sent.
TEST(HttpWire, ResponseHeaderTextIsTheStatusLineAndTheFields)
{
    const struct
    {
        const char* name;
        // These are the raw replies the server gives in order, one per request it receives. The
        // vector's size is also the number of requests the test expects, so two entries mean the
        // fetch followed a redirect.
        std::vector<std::string> replies;
        // Fields keep the server's order. A repeated name is merged into the line where it first
        // appeared, as "a, b", with the blanks around each value trimmed: "X-Multi:  b "
        // contributes "b".
        const char* header;
        const char* body;
        // This is the status of the final answer, after any interim or redirect reply has been
        // passed over.
        long code;
    } cases[] = {
        {"no fields", {"HTTP/1.0 200 OK\r\n\r\nplain"}, "HTTP/1.1 200 OK", "plain", 200},
        {"repeated fields are joined",
         {"HTTP/1.1 200 Fine\r\nX-Multi: a\r\nContent-Length: 2\r\nX-Multi:  b \r\nConnection: close\r\n\r\nhi"},
         "HTTP/1.1 200 OK\nX-Multi: a, b\nContent-Length: 2\nConnection: close",
         "hi",
         200},
        {"the reason phrase comes from the table, not the server",
         {"HTTP/1.1 404 Nope\r\nContent-Length: 7\r\nConnection: close\r\n\r\nmissing"},
         "HTTP/1.1 404 Not Found\nContent-Length: 7\nConnection: close",
         "missing",
         404},
        {"a code outside the table is named by its class",
         {"HTTP/1.1 599 Whatever\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
         "HTTP/1.1 599 Server Error\nContent-Length: 0\nConnection: close",
         "",
         599},
        {"an interim response is dropped",
         {"HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n"
          "HTTP/1.1 201 Created\r\nContent-Length: 1\r\nConnection: close\r\n\r\nx"},
         "HTTP/1.1 201 Created\nContent-Length: 1\nConnection: close",
         "x",
         201},
        {"a redirect's fields and body are dropped",
         {"HTTP/1.1 302 Found\r\nLocation: /next\r\nX-First: 1\r\nContent-Length: 5\r\nConnection: close\r\n\r\nmoved",
          "HTTP/1.1 200 OK\r\nX-Second: 2\r\nContent-Length: 5\r\nConnection: close\r\n\r\nfinal"},
         "HTTP/1.1 200 OK\nX-Second: 2\nContent-Length: 5\nConnection: close",
         "final",
         200},
        {"cookies are only fields",
         {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"},
         "HTTP/1.1 200 OK\nSet-Cookie: a=1, b=2\nContent-Length: 0\nConnection: close",
         "",
         200},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RawServer server(c.replies);
        ASSERT_TRUE(server.isListening());
        const Answer answer = fetch(Type::GET, server.url("/first"));
        // Exactly one answer reaches the caller, even when a 103 or a 302 came before the final
        // reply.
        EXPECT_EQ(answer.calls, 1);
        EXPECT_TRUE(answer.succeeded);
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.header, c.header);
        EXPECT_EQ(answer.body, c.body);
        const std::vector<std::string> received = server.received();
        // The redirect case makes two requests and every other case makes one.
        ASSERT_EQ(received.size(), c.replies.size());
        if (received.size() == 2)
        {
            // The second request follows the Location path as a fresh GET. An rfind at position 0
            // checks that "GET /next HTTP/1.1" is a prefix of the request.
            EXPECT_EQ(received[1].rfind("GET /next HTTP/1.1\r\n", 0), 0u) << received[1];
        }
    }
}

// Caller lines written as "Name:value" go out as "Name: value" with the value kept as written. An
// empty or all-blank value goes out as "Name:". A line with no colon, a blank in its name, or a
// CR/LF inside is dropped whole. A name repeated in any case keeps its first spelling and its last
// value.
TEST(HttpWire, RequestHeaderLinesAreSentAsWritten)
{
    RawServer server({"HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"});
    ASSERT_TRUE(server.isListening());
    const Answer answer = fetch(Type::GET, server.url("/h"),
                                {
                                    "X-Tight:v",
                                    "X-Spaced: v",
                                    "X-Colons:a:b",
                                    "X-Empty:",
                                    "X-Blank: ",
                                    "X-Dup:1",
                                    "x-dup:2",
                                    "NoColon",
                                    "X-Evil:a\r\nX-Injected: 1",
                                    "Bad Name:x",
                                    "Accept:text/html",
                                });
    // The 204 reply carries no body and closes the connection, so the server has read exactly one
    // whole request by now.
    EXPECT_EQ(answer.code, 204);
    const std::vector<std::string> received = server.received();
    ASSERT_EQ(received.size(), 1u);
    // This is the full request text, request line and header lines with their CRLFs, exactly as
    // the server read it.
    const std::string& wire = received[0];
    for (const char* line : {
             "\r\nX-Tight: v\r\n",
             // The blank after the colon is part of the value.
             "\r\nX-Spaced:  v\r\n",
             "\r\nX-Colons: a:b\r\n",
             // Empty values are sent, not dropped.
             "\r\nX-Empty:\r\n",
             "\r\nX-Blank:\r\n",
             // A name set twice (in any case) keeps one line with the last value.
             "\r\nX-Dup: 2\r\n",
             "\r\nAccept: text/html\r\n",
             // Caches on the way are bypassed.
             "\r\nCache-Control: no-cache\r\n",
             "\r\nPragma: no-cache\r\n",
         })
        EXPECT_NE(wire.find(line), std::string::npos) << "missing " << line << " in\n" << wire;
    for (const char* absent : {"x-dup", "X-Dup: 1", "NoColon", "X-Evil", "X-Injected", "Bad Name", "*/*"})
        EXPECT_EQ(wire.find(absent), std::string::npos) << "unexpected " << absent << " in\n" << wire;
}

TEST(HttpWire, TheCallersCacheFieldsWin)
{
    RawServer server({"HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"});
    ASSERT_TRUE(server.isListening());
    fetch(Type::GET, server.url("/"), {"Cache-Control:max-age=5", "Pragma:x"});
    const std::vector<std::string> received = server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].find("\r\nCache-Control: max-age=5\r\n"), std::string::npos) << received[0];
    EXPECT_NE(received[0].find("\r\nPragma: x\r\n"), std::string::npos) << received[0];
    // Neither no-cache line appears anywhere in the request.
    EXPECT_EQ(received[0].find("no-cache"), std::string::npos) << received[0];
}
