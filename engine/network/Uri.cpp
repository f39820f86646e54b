/*
 * Splits a URL text with three regular expressions applied in turn: the whole text, then the part
 * after the scheme when it starts with "//", then the authority inside it. After the matches,
 * doParse builds the derived authority, path-with-query and bracketless host strings. parse wraps
 * doParse and resets every field when it fails, so it never returns a half-filled Uri.
 */
#include "network/Uri.h"

#include <cctype>
#include <regex>

#include "core/Log.h"

namespace tessera {
namespace network {

namespace {

std::string submatch(const std::smatch& match, size_t index)
{
    // An optional group that took no part in the match gives an empty string.
    return match[index].matched ? match[index].str() : std::string();
}

// The low 16 bits of a decimal number of any length (atoi would overflow).
uint16_t portOf(const std::string& digits)
{
    uint32_t value = 0;
    for (char c : digits)
    {
        if (c < '0' || c > '9')
            break;
        // Masking each step keeps the value to 16 bits: "70000" gives 70000 & 0xFFFF = 4464.
        // Reading stops at the first non-digit.
        value = (value * 10 + static_cast<uint32_t>(c - '0')) & 0xFFFF;
    }
    return static_cast<uint16_t>(value);
}

} // namespace

Uri Uri::parse(const std::string& text)
{
    Uri uri;
    if (!uri.doParse(text))
        uri.clear();
    return uri;
}

bool Uri::doParse(const std::string& text)
{
    // Function-local statics: built once, safely, on whichever thread comes first.
    static const std::regex uriRegex("([a-zA-Z][a-zA-Z0-9+.-]*):([^?#]*)(?:\\?([^#]*))?(?:#(.*))?");
    static const std::regex authorityAndPathRegex("//([^/]*)(/.*)?");
    static const std::regex authorityRegex("(?:([^@:]*)(?::([^@]*))?@)?(\\[[^\\]]*\\]|[^\\[:]*)(?::(\\d*))?");

    TS_RETURN_IF(text.empty(), false, "%s", "Empty URI is invalid!");
    TS_RETURN_IF(text.size() > MAX_LENGTH, false, "URI too long: %zu characters", text.size());

    std::string copied = text;
    const bool hasScheme = copied.find("://") != std::string::npos;
    if (!hasScheme)
        copied = "abc://" + copied;

    std::smatch match;
    TS_RETURN_IF(!std::regex_match(copied, match, uriRegex), false, "Invalid URI: %s", text.c_str());

    if (hasScheme)
    {
        _scheme = submatch(match, 1);
        for (char& c : _scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        _isSecure = _scheme == "https" || _scheme == "wss";
    }

    const std::string authorityAndPath = submatch(match, 2);
    std::smatch authorityAndPathMatch;
    // Only a part starting with "//" has an authority. Otherwise the whole part is the path and
    // hasAuthority stays false.
    if (std::regex_match(authorityAndPath, authorityAndPathMatch, authorityAndPathRegex))
    {
        const std::string authority = submatch(authorityAndPathMatch, 1);
        std::smatch authorityMatch;
        TS_RETURN_IF(!std::regex_match(authority, authorityMatch, authorityRegex), false, "Invalid URI authority: %s",
                     authority.c_str());
        const std::string port = submatch(authorityMatch, 4);
        // A colon with no digits leaves _port at 0, the same as writing no port.
        if (!port.empty())
            _port = portOf(port);
        _hasAuthority = true;
        _username = submatch(authorityMatch, 1);
        _password = submatch(authorityMatch, 2);
        _host = submatch(authorityMatch, 3);
        _path = submatch(authorityAndPathMatch, 2);
    }
    else
    {
        _path = authorityAndPath;
    }

    _query = submatch(match, 3);
    _fragment = submatch(match, 4);
    _isValid = true;

    // For example, user "u", no password, host "h" and port 8080 give "u@h:8080". A written ":0"
    // is dropped, since port 0 is never appended.
    _authority.reserve(_host.size() + _username.size() + _password.size() + 8);
    if (!_username.empty() || !_password.empty())
    {
        _authority += _username;
        if (!_password.empty())
        {
            _authority += ':';
            _authority += _password;
        }
        _authority += '@';
    }
    _authority += _host;
    if (_port != 0)
    {
        _authority += ':';
        _authority += std::to_string(_port);
    }

    _pathEtc = _path;
    if (!_query.empty())
    {
        _pathEtc += '?';
        _pathEtc += _query;
    }
    if (!_fragment.empty())
    {
        _pathEtc += '#';
        _pathEtc += _fragment;
    }

    // "[::1]" gives "::1". The authority pattern only accepts a bracketed host that ends in ']',
    // so exactly the two brackets are removed.
    if (!_host.empty() && _host[0] == '[')
        _hostName = _host.substr(1, _host.size() - 2);
    else
        _hostName = _host;
    return true;
}

// Assigning a default-constructed Uri returns every field to its initializer.
void Uri::clear() { *this = Uri(); }

} // namespace network
} // namespace tessera
