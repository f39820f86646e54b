/*
 * Uri::parse is checked against a table of texts, one parameterized test per row, comparing every
 * accessor with the expected value. Further tests check that each kind of failure prints its
 * reason to stdout and leaves every accessor empty or zero. They also check that a text of exactly
 * MAX_LENGTH characters still parses, and that clear() produces the same empty state as a failed
 * parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "network/Uri.h"

using tessera::network::Uri;

namespace {

struct UriCase
{
    const char* text;
    const char* scheme;
    // In this table, only wss and https rows are secure.
    bool secure;
    const char* userName;
    const char* password;
    const char* host;
    const char* hostName;
    bool hasAuthority;
    uint16_t port;
    const char* authority;
    const char* path;
    const char* query;
    const char* fragment;
    const char* pathEtc;
};

const UriCase kParsed[] = {
    // text, scheme, secure, user, password, host, host name, has authority, port, authority, path, query, fragment,
    // path etc.
    {"ws://example.com:8080/chat?room=1#top", "ws", false, "", "", "example.com", "example.com", true, 8080,
     "example.com:8080", "/chat", "room=1", "top", "/chat?room=1#top"},
    {"WSS://Example.com/Chat", "wss", true, "", "", "Example.com", "Example.com", true, 0, "Example.com", "/Chat", "",
     "", "/Chat"},
    {"HTTPS://host/", "https", true, "", "", "host", "host", true, 0, "host", "/", "", "", "/"},
    {"http://host/", "http", false, "", "", "host", "host", true, 0, "host", "/", "", "", "/"},
    // No "://": read as if a scheme were there, and none is kept.
    {"localhost:8080/path/x", "", false, "", "", "localhost", "localhost", true, 8080, "localhost:8080", "/path/x", "",
     "", "/path/x"},
    // Only the low 16 bits of the port are kept, however long it is written.
    {"ws://h:99999/", "ws", false, "", "", "h", "h", true, 34463, "h:34463", "/", "", "", "/"},
    {"ws://h:123456789012345678901/", "ws", false, "", "", "h", "h", true, 27701, "h:27701", "/", "", "", "/"},
    {"ws://h:/", "ws", false, "", "", "h", "h", true, 0, "h", "/", "", "", "/"},
    {"ws://[::1]:9000/socket", "ws", false, "", "", "[::1]", "::1", true, 9000, "[::1]:9000", "/socket", "", "",
     "/socket"},
    {"wss://[fe80::1%25eth0]/", "wss", true, "", "", "[fe80::1%25eth0]", "fe80::1%25eth0", true, 0, "[fe80::1%25eth0]",
     "/", "", "", "/"},
    {"ws://user:pass@host:81/p", "ws", false, "user", "pass", "host", "host", true, 81, "user:pass@host:81", "/p", "",
     "", "/p"},
    {"ws://:secret@host/", "ws", false, "", "secret", "host", "host", true, 0, ":secret@host", "/", "", "", "/"},
    {"ws://user@host", "ws", false, "user", "", "host", "host", true, 0, "user@host", "", "", "", ""},
    // An authority and no path: both path forms stay empty.
    {"ws://host", "ws", false, "", "", "host", "host", true, 0, "host", "", "", "", ""},
    {"http://h/p?#", "http", false, "", "", "h", "h", true, 0, "h", "/p", "", "", "/p"},
    {"http://h/p?q=1", "http", false, "", "", "h", "h", true, 0, "h", "/p", "q=1", "", "/p?q=1"},
    {"http://h/p#frag", "http", false, "", "", "h", "h", true, 0, "h", "/p", "", "frag", "/p#frag"},
    {"http://h?q#f", "http", false, "", "", "h", "h", true, 0, "h", "", "q", "f", "?q#f"},
    {"file:///etc/hosts", "file", false, "", "", "", "", true, 0, "", "/etc/hosts", "", "", "/etc/hosts"},
};

class UriParsed : public ::testing::TestWithParam<UriCase>
{};

} // namespace

// Every accessor is compared with its row, and SCOPED_TRACE puts the input text into any failure
// message.
TEST_P(UriParsed, FillsEveryField)
{
    const UriCase& c = GetParam();
    const Uri uri = Uri::parse(c.text);
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(uri.isValid());
    EXPECT_EQ(uri.getScheme(), c.scheme);
    EXPECT_EQ(uri.isSecure(), c.secure);
    EXPECT_EQ(uri.getUserName(), c.userName);
    EXPECT_EQ(uri.getPassword(), c.password);
    EXPECT_EQ(uri.getHost(), c.host);
    EXPECT_EQ(uri.getHostName(), c.hostName);
    EXPECT_EQ(uri.hasAuthority(), c.hasAuthority);
    EXPECT_EQ(uri.getPort(), c.port);
    EXPECT_EQ(uri.getAuthority(), c.authority);
    EXPECT_EQ(uri.getPath(), c.path);
    EXPECT_EQ(uri.getQuery(), c.query);
    EXPECT_EQ(uri.getFragment(), c.fragment);
    EXPECT_EQ(uri.getPathEtc(), c.pathEtc);
}

INSTANTIATE_TEST_SUITE_P(Cases, UriParsed, ::testing::ValuesIn(kParsed));

namespace {

// This is the state that every failed parse and every clear() must leave: all strings empty, port
// 0, and valid, secure and authority all false.
void expectCleared(const Uri& uri)
{
    EXPECT_FALSE(uri.isValid());
    EXPECT_FALSE(uri.isSecure());
    EXPECT_EQ(uri.getScheme(), "");
    EXPECT_EQ(uri.getUserName(), "");
    EXPECT_EQ(uri.getPassword(), "");
    EXPECT_EQ(uri.getHost(), "");
    EXPECT_EQ(uri.getHostName(), "");
    EXPECT_FALSE(uri.hasAuthority());
    EXPECT_EQ(uri.getPort(), 0);
    EXPECT_EQ(uri.getAuthority(), "");
    EXPECT_EQ(uri.getPath(), "");
    EXPECT_EQ(uri.getQuery(), "");
    EXPECT_EQ(uri.getFragment(), "");
    EXPECT_EQ(uri.getPathEtc(), "");
}

} // namespace

TEST(Uri, FailuresLogTheirReasonAndGiveAClearedObject)
{
    const std::string tooLong = "ws://h/" + std::string(Uri::MAX_LENGTH, 'a');
    const struct
    {
        std::string text;
        // The expected stdout output is matched exactly, trailing newline included.
        std::string logged;
    } cases[] = {
        {"", "Empty URI is invalid!\n"},
        // A word, ':' and a word that is no port: the whole text is taken as the authority.
        {"mailto:someone", "Invalid URI authority: mailto:someone\n"},
        // The scheme was read before the authority failed; it must not survive.
        {"WSS://[::1/x", "Invalid URI authority: [::1\n"},
        {"1ws://host/", "Invalid URI: 1ws://host/\n"},
        {tooLong, "URI too long: " + std::to_string(tooLong.size()) + " characters\n"},
    };
    for (const auto& c : cases)
    {
        // The trace is cut to 40 characters so the over-long case does not flood the output.
        SCOPED_TRACE(c.text.substr(0, 40));
        // Failures are reported on stdout, so stdout is captured around the parse call alone.
        testing::internal::CaptureStdout();
        const Uri uri = Uri::parse(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.logged);
        expectCleared(uri);
    }
}

TEST(Uri, ALongestAcceptedTextParses)
{
    const std::string prefix = "wss://host:443/";
    // The text is exactly MAX_LENGTH characters: the 15-character prefix followed by 'p' up to the
    // limit.
    const std::string text = prefix + std::string(Uri::MAX_LENGTH - prefix.size(), 'p');
    const Uri uri = Uri::parse(text);
    EXPECT_TRUE(uri.isValid());
    // The path is the slash that ends the prefix plus every 'p', which is why it is one longer
    // than the letters.
    EXPECT_EQ(uri.getPath().size(), Uri::MAX_LENGTH - prefix.size() + 1);
    EXPECT_EQ(uri.getPort(), 443);
}

TEST(Uri, ClearResetsAParsedObject)
{
    Uri uri = Uri::parse("wss://u:p@[::1]:9/a?b#c");
    ASSERT_TRUE(uri.isValid());
    // clear() is applied to an object with every part filled: user, password, IPv6 host, port,
    // path, query and fragment.
    uri.clear();
    expectCleared(uri);
}
