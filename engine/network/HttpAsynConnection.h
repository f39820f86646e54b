#pragma once

#include <string>
#include <vector>

#include "platform/linux/URLConnection.h"

namespace tessera {
namespace network {

// The delegate of one platform connection: collects what the server answered.
// Used once, on the worker thread of one request.
class HttpAsynConnection : public platform::URLConnectionDelegate
{
public:
    // Runs the exchange; when it returns, finish is true.
    void startRequest(const platform::URLRequest& request);

    void didReceiveResponse(long statusCode, const platform::HTTPHeaderFields& headerFields) override;
    void didReceiveData(const char* data, size_t size) override;
    void didFailWithError(const std::string& description) override;
    void didFinishLoading() override;

    platform::HTTPHeaderFields responseHeader;
    std::vector<char> responseData;
    long responseCode = 0;
    std::string statusString;
    // Set when the connection failed: the description of the error.
    bool hasConnError = false;
    std::string connError;
    bool finish = false;
};

} // namespace network
} // namespace tessera
