/*
 * Stores a copy of the request body. A null buffer or a zero length empties it.
 */
#include "network/HttpRequest.h"

namespace tessera {
namespace network {

void HttpRequest::setRequestData(const char* buffer, size_t length)
{
    if (!buffer || length == 0)
    {
        _requestData.clear();
        return;
    }
    _requestData.assign(buffer, buffer + length);
}

} // namespace network
} // namespace tessera
