/*
 * Collects one exchange's answer from the platform connection's callbacks. startRequest clears the
 * fields and runs the request, the response callback records status and headers, data callbacks
 * append body bytes, and both failure and completion set finish.
 */
#include "network/HttpAsynConnection.h"

namespace tessera {
namespace network {

void HttpAsynConnection::startRequest(const platform::URLRequest& request)
{
    finish = false;
    responseData.clear();
    hasConnError = false;
    connError.clear();
    platform::URLConnection::sendSynchronousRequest(request, this);
}

void HttpAsynConnection::didReceiveResponse(long statusCode, const platform::HTTPHeaderFields& headerFields)
{
    responseHeader = headerFields;
    responseCode = statusCode;
    // Status 200 gets "OK" without asking the platform for a localized text.
    statusString = statusCode == 200 ? "OK" : platform::URLConnection::localizedStringForStatusCode(statusCode);
    // A new response (after a redirect) drops the body of the one before.
    responseData.clear();
}

void HttpAsynConnection::didReceiveData(const char* data, size_t size)
{
    responseData.insert(responseData.end(), data, data + size);
}

void HttpAsynConnection::didFailWithError(const std::string& description)
{
    hasConnError = true;
    connError = description;
    finish = true;
}

void HttpAsynConnection::didFinishLoading() { finish = true; }

} // namespace network
} // namespace tessera
