#pragma once

#include <string>

namespace tessera {
namespace network {

// Where a socket's URL leads: what the client hands the library to connect.
struct WebSocketTarget
{
    bool valid = false;
    bool secure = false; // "wss" or "https"
    std::string host;    // the host name, without the brackets of an IPv6 literal
    int port = 0;        // the URL's port, else 443 when secure and 80 otherwise
    std::string path;    // path, query and fragment; "/" when the URL has none
    std::string origin;  // the URL's authority

    static WebSocketTarget fromUrl(const std::string& url);
};

} // namespace network
} // namespace tessera
