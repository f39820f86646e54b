#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tessera {
namespace platform {

using HTTPHeaderFields = std::vector<std::pair<std::string, std::string>>;

// Stand-in for the device's mutable URL request: what one exchange sends.
struct URLRequest
{
    std::string url;
    // Empty: the transport's default method (GET).
    std::string httpMethod;
    // In the order first set; a name set again (any case) keeps its place and takes the new value.
    HTTPHeaderFields headerFields;
    std::vector<char> httpBody;
    // Seconds without progress, while connecting or transferring, before the exchange fails.
    int timeoutInterval = 30;
    // A PEM file of certificates trusted besides the system store; empty for none.
    std::string extraCAFile;

    void setValue(const std::string& value, const std::string& field);
};

// What the connection reports, in order, on the thread that runs it.
class URLConnectionDelegate
{
public:
    virtual ~URLConnectionDelegate() = default;
    // A response begins (again after a redirect): its status and header fields, a field
    // that came several times joined with ", ".
    virtual void didReceiveResponse(long statusCode, const HTTPHeaderFields& headerFields) = 0;
    virtual void didReceiveData(const char* data, size_t size) = 0;
    // Ends the exchange.
    virtual void didFailWithError(const std::string& description) = 0;
    // Ends the exchange.
    virtual void didFinishLoading() = 0;
};

// Stand-in for the device's URL connection, over libcurl: runs one exchange
// on the calling thread and returns once the delegate was told how it ended.
// Caches are bypassed, redirects followed, only http and https are spoken,
// and server certificates and host names are always verified.
class URLConnection
{
public:
    static void sendSynchronousRequest(const URLRequest& request, URLConnectionDelegate* delegate);

    // The reason phrase of a status code, from a fixed table.
    static std::string localizedStringForStatusCode(long statusCode);
};

} // namespace platform
} // namespace tessera
