#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tessera {
namespace network {

// A URL text split into its parts. A failed parse leaves every field empty,
// false or zero.
class Uri
{
public:
    // Longer texts are refused: the matcher recurses once per character.
    static const size_t MAX_LENGTH = 8192;

    static Uri parse(const std::string& text);

    // Fills the fields; false (with one log line) when the text is no URI.
    bool doParse(const std::string& text);
    void clear();

    bool isValid() const { return _isValid; }
    // The scheme is "https" or "wss".
    bool isSecure() const { return _isSecure; }
    // Lower case; empty when the text had none.
    const std::string& getScheme() const { return _scheme; }
    const std::string& getUserName() const { return _username; }
    const std::string& getPassword() const { return _password; }
    // As written: an IPv6 literal keeps its brackets.
    const std::string& getHost() const { return _host; }
    // The host without the brackets of an IPv6 literal.
    const std::string& getHostName() const { return _hostName; }
    bool hasAuthority() const { return _hasAuthority; }
    // 0 when none is written.
    uint16_t getPort() const { return _port; }
    // [user[:password]@]host[:port]
    const std::string& getAuthority() const { return _authority; }
    // Path, then "?query" and "#fragment" when they are not empty.
    const std::string& getPathEtc() const { return _pathEtc; }
    const std::string& getPath() const { return _path; }
    const std::string& getQuery() const { return _query; }
    const std::string& getFragment() const { return _fragment; }

private:
    bool _isValid = false;
    bool _isSecure = false;
    std::string _scheme;
    std::string _username;
    std::string _password;
    std::string _host;
    std::string _hostName;
    bool _hasAuthority = false;
    uint16_t _port = 0;
    std::string _authority;
    std::string _pathEtc;
    std::string _path;
    std::string _query;
    std::string _fragment;
};

} // namespace network
} // namespace tessera
