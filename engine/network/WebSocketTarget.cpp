/*
 * Turns a socket URL into host, port, path and origin through Uri; an unparsable URL yields a
 * target whose valid stays false and every field at its default.
 */
#include "network/WebSocketTarget.h"

#include "network/Uri.h"

namespace tessera {
namespace network {

WebSocketTarget WebSocketTarget::fromUrl(const std::string& url)
{
    WebSocketTarget target;
    const Uri uri = Uri::parse(url);
    if (!uri.isValid())
        return target;
    target.valid = true;
    target.secure = uri.isSecure();
    target.host = uri.getHostName();
    target.port = uri.getPort() != 0 ? uri.getPort() : (uri.isSecure() ? 443 : 80);
    target.path = uri.getPathEtc().empty() ? "/" : uri.getPathEtc();
    target.origin = uri.getAuthority();
    return target;
}

} // namespace network
} // namespace tessera
