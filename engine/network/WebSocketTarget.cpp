#include "network/WebSocketTarget.h"

#include <cctype>
#include <cstdlib>
#include <regex>

#include "core/Log.h"

namespace tessera {
namespace network {

// Until the shared URI parser is in, a split with the same rules.
static bool splitUrl(const std::string& text, WebSocketTarget& target)
{
    static const std::regex uriRegex("([a-zA-Z][a-zA-Z0-9+.-]*):([^?#]*)(?:\\?([^#]*))?(?:#(.*))?");
    static const std::regex authorityAndPathRegex("//([^/]*)(/.*)?");
    static const std::regex authorityRegex("(?:([^@:]*)(?::([^@]*))?@)?(\\[[^\\]]*\\]|[^\\[:]*)(?::(\\d*))?");

    TS_RETURN_IF(text.empty(), false, "%s", "Empty URI is invalid!");
    std::string copy = text;
    const bool hasScheme = copy.find("://") != std::string::npos;
    if (!hasScheme)
        copy = "abc://" + copy;
    std::smatch match;
    TS_RETURN_IF(!std::regex_match(copy, match, uriRegex), false, "Invalid URI: %s", text.c_str());
    std::string scheme;
    if (hasScheme)
    {
        scheme = match[1].str();
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    target.secure = scheme == "https" || scheme == "wss";

    const std::string authorityAndPath = match[2].str();
    const std::string query = match[3].str();
    const std::string fragment = match[4].str();
    std::smatch pathMatch;
    std::string userName, password, host, path;
    unsigned port = 0;
    if (std::regex_match(authorityAndPath, pathMatch, authorityAndPathRegex))
    {
        const std::string authority = pathMatch[1].str();
        std::smatch authorityMatch;
        TS_RETURN_IF(!std::regex_match(authority, authorityMatch, authorityRegex), false, "Invalid URI authority: %s",
                     authority.c_str());
        if (!authorityMatch[4].str().empty())
            port = static_cast<uint16_t>(std::atoi(authorityMatch[4].str().c_str()));
        userName = authorityMatch[1].str();
        password = authorityMatch[2].str();
        host = authorityMatch[3].str();
        path = pathMatch[2].str();
    }
    else
        path = authorityAndPath;

    std::string origin;
    if (!userName.empty() || !password.empty())
    {
        origin += userName;
        if (!password.empty())
            origin += ":" + password;
        origin += "@";
    }
    origin += host;
    if (port != 0)
        origin += ":" + std::to_string(port);

    std::string pathEtc = path;
    if (!query.empty())
        pathEtc += "?" + query;
    if (!fragment.empty())
        pathEtc += "#" + fragment;

    target.host = !host.empty() && host[0] == '[' ? host.substr(1, host.size() - 2) : host;
    target.port = static_cast<int>(port);
    target.path = pathEtc;
    target.origin = origin;
    return true;
}

WebSocketTarget WebSocketTarget::fromUrl(const std::string& url)
{
    WebSocketTarget target;
    if (!splitUrl(url, target))
        return WebSocketTarget();
    target.valid = true;
    if (target.port == 0)
        target.port = target.secure ? 443 : 80;
    if (target.path.empty())
        target.path = "/";
    return target;
}

} // namespace network
} // namespace tessera
