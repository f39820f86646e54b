/*
 * Performs one blocking HTTP or HTTPS exchange with libcurl and reports it to a delegate. The
 * request's method and header fields are checked first, and then an easy handle is configured
 * whose callbacks share one Exchange record. A multi-handle loop runs the transfer, stopping when
 * the idle timer expires. The header callback collects each response's status and fields and
 * reports them at the blank line, and the body callback forwards data under a size cap. The
 * exchange ends in didFinishLoading or in didFailWithError; a table also maps status codes to
 * reason phrases.
 */
#include "platform/linux/URLConnection.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/Log.h"
#include "network/TransferIdleTimer.h"

namespace tessera {
namespace platform {

namespace {

// A hostile server must not exhaust memory.
constexpr size_t MAX_BODY_BYTES = size_t(256) << 20;
// The header limit applies to each header block separately, because the count restarts at every
// status line.
constexpr size_t MAX_HEADER_BYTES = size_t(1) << 20;
constexpr long MAX_REDIRECTS = 16;

// Compares ASCII letters without regard to case, and only strings of equal length.
bool equalsIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Returns the first match only; header field names are compared without regard to case.
HTTPHeaderFields::iterator findField(HTTPHeaderFields& fields, const std::string& name)
{
    for (auto it = fields.begin(); it != fields.end(); ++it)
        if (equalsIgnoringCase(it->first, name))
            return it;
    return fields.end();
}

bool hasField(const HTTPHeaderFields& fields, const std::string& name)
{
    for (const auto& field : fields)
        if (equalsIgnoringCase(field.first, name))
            return true;
    return false;
}

bool isTokenChar(char c)
{
    // The HTTP token set: letters, digits and the listed symbols.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(const std::string& text)
{
    if (text.empty())
        return false;
    // '\0' is rejected here because strchr would find the string's own terminator and report it as
    // a token character.
    for (char c : text)
        if (c == '\0' || !isTokenChar(c))
            return false;
    return true;
}

// An empty string counts as blank.
bool isBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Trims spaces and tabs at both ends: "  a b\t" becomes "a b", and an all-blank string becomes
// empty.
std::string trimBlanks(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The state of one exchange, shared by the libcurl callbacks.
struct Exchange
{
    // Never null during a transfer, because sendSynchronousRequest returns early for a null
    // delegate.
    URLConnectionDelegate* delegate = nullptr;
    // Between a status line and the blank line that ends its header block.
    bool inHeaderBlock = false;
    long statusCode = 0;
    HTTPHeaderFields fields;
    // Bytes in the current header block; reset at each status line.
    size_t headerBytes = 0;
    // Body bytes since the end of the last header block.
    size_t bodyBytes = 0;
    // Set when a callback aborts the transfer on a limit; it is reported instead of curl's own
    // error.
    std::string overflow;
    network::TransferIdleTimer idle;
};

int onTransferTotals(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent)
{
    // Returning 0 lets the transfer go on; the totals let the idle timer see progress.
    static_cast<Exchange*>(user)->idle.noteTotals(received, sent);
    return 0;
}

// Runs the transfer to its end, or until it has been idle for its limit.
CURLcode perform(CURL* curl, Exchange* exchange, char* errorText)
{
    // A multi handle is used rather than a single blocking perform so that the loop can check the
    // idle timer between polls.
    CURLM* multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(multi, curl) != CURLM_OK)
    {
        curl_multi_cleanup(multi);
        return CURLE_OUT_OF_MEMORY;
    }
    CURLcode result = CURLE_OK;
    for (;;)
    {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
        {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        int left = 0;
        CURLMsg* message = curl_multi_info_read(multi, &left);
        // Only one handle was added, so the first DONE message is this transfer's result.
        if (message && message->msg == CURLMSG_DONE)
        {
            result = message->data.result;
            break;
        }
        if (exchange->idle.expired())
        {
            result = CURLE_OPERATION_TIMEDOUT;
            std::snprintf(errorText, CURL_ERROR_SIZE, "timed out: no byte for %ld s", exchange->idle.limitSeconds());
            break;
        }
        // Waits for activity on the transfer's sockets for at most the time the idle timer
        // returns, then loops to check for completion and idleness again.
        curl_multi_poll(multi, nullptr, 0, exchange->idle.waitMilliseconds(1000), nullptr);
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return result;
}

// libcurl delivers one header line per call, with its line ending. Returning the length accepts
// the line; returning 0 aborts the transfer.
size_t onHeaderLine(char* buffer, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    const size_t length = size * count;
    exchange->idle.touch();
    std::string line(buffer, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();

    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // A new response begins: a redirect's or an interim one's fields are dropped.
        exchange->inHeaderBlock = true;
        exchange->fields.clear();
        exchange->headerBytes = 0;
        const size_t space = line.find(' ');
        // "HTTP/1.1 301 Moved" gives 301, and "HTTP/2 200" gives 200; a line with no space gives
        // 0.
        exchange->statusCode = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
        return length;
    }
    // Trailers after a chunked body belong to no header block.
    if (!exchange->inHeaderBlock)
        return length;
    if (line.empty())
    {
        exchange->inHeaderBlock = false;
        exchange->bodyBytes = 0;
        // Called once per header block, so a redirect or an interim response is reported before
        // the final one.
        exchange->delegate->didReceiveResponse(exchange->statusCode, exchange->fields);
        return length;
    }

    exchange->headerBytes += length;
    if (exchange->headerBytes > MAX_HEADER_BYTES)
    {
        exchange->overflow = "response header too large";
        // Returning less than the length makes curl fail the transfer; the overflow text then
        // becomes the error.
        return 0;
    }
    if ((line[0] == ' ' || line[0] == '\t') && !exchange->fields.empty())
    {
        // An obsolete folded line continues the field before it.
        exchange->fields.back().second += ' ' + trimBlanks(line);
        return length;
    }
    const size_t colon = line.find(':');
    // A line with no colon, or with an empty name, is ignored.
    if (colon == std::string::npos || colon == 0)
        return length;
    const std::string name = line.substr(0, colon);
    const std::string value = trimBlanks(line.substr(colon + 1));
    // Repeated fields are joined: "Accept: a" followed by "accept: b" gives "Accept: a, b".
    auto it = findField(exchange->fields, name);
    if (it == exchange->fields.end())
        exchange->fields.emplace_back(name, value);
    else
        it->second += ", " + value;
    return length;
}

size_t onBodyData(char* buffer, size_t size, size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    const size_t length = size * count;
    exchange->idle.touch();
    // Counted before the data is forwarded, so the delegate never sees bytes beyond 256 MiB.
    exchange->bodyBytes += length;
    if (exchange->bodyBytes > MAX_BODY_BYTES)
    {
        exchange->overflow = "response body too large";
        return 0;
    }
    // Since CURLOPT_ACCEPT_ENCODING is set, these bytes are already decoded.
    exchange->delegate->didReceiveData(buffer, length);
    return length;
}

// Adds the extra certificates to the store that already holds the system's.
CURLcode addExtraCertificates(CURL*, void* sslContext, void* user)
{
    // user is the request's extraCAFile, passed through CURLOPT_SSL_CTX_DATA; it outlives the
    // transfer.
    const auto* file = static_cast<const std::string*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || X509_STORE_load_file(store, file->c_str()) != 1)
    {
        // Clears the OpenSSL error queue so the failure does not linger into later calls on this
        // thread.
        ERR_clear_error();
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

void initCurlOnce()
{
    static std::once_flag once;
    // curl_global_init must run once before any handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyHandle
{
    // May be null when libcurl cannot allocate a handle; the caller checks this.
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    // Frees the header list and the handle on every return from sendSynchronousRequest.
    ~EasyHandle()
    {
        curl_slist_free_all(headers);
        if (curl)
            curl_easy_cleanup(curl);
    }
};

// False when a header line could not be added.
bool appendHeader(curl_slist** list, const std::string& line)
{
    // On failure the old list stays in *list, so EasyHandle still frees it.
    curl_slist* appended = curl_slist_append(*list, line.c_str());
    if (!appended)
        return false;
    *list = appended;
    return true;
}

} // namespace

// Replaces the value of the first field whose name matches without regard to case, keeping that
// field's spelling and position.
void URLRequest::setValue(const std::string& value, const std::string& field)
{
    auto it = findField(headerFields, field);
    if (it == headerFields.end())
        headerFields.emplace_back(field, value);
    else
        it->second = value;
}

void URLConnection::sendSynchronousRequest(const URLRequest& request, URLConnectionDelegate* delegate)
{
    // With no delegate nothing is reported, so nothing is sent.
    if (!delegate)
        return;
    initCurlOnce();
    EasyHandle easy;
    if (!easy.curl)
    {
        delegate->didFailWithError("cannot start a connection");
        return;
    }
    const std::string& method = request.httpMethod;
    // An empty method leaves curl's default. Any other method goes into the request line, so it
    // must be a token.
    if (!method.empty() && !isToken(method))
    {
        log("URLConnection: refused the method \"%s\"", method.c_str());
        delegate->didFailWithError("invalid request method");
        return;
    }

    CURL* curl = easy.curl;
    Exchange exchange;
    exchange.delegate = delegate;
    char errorText[CURL_ERROR_SIZE] = {0};
    // In seconds; zero or a negative value means 30.
    const long timeout = request.timeoutInterval > 0 ? request.timeoutInterval : 30;

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Keeps libcurl from using signals for its timeouts, which a multi-threaded process cannot
    // rely on.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    // Only HTTP and HTTPS, for the first request and for every redirect.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
    // The device's timeout is an idle limit: connecting, or a transfer that stalls.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onTransferTotals);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &exchange);
    // An empty string offers every encoding this libcurl supports and decodes the body.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // The header callback does not receive a proxy's CONNECT response headers.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.extraCAFile.empty())
    {
        curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &request.extraCAFile);
        // This option fails when the TLS backend gives no SSL_CTX to hook into.
        if (curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addExtraCertificates) != CURLE_OK)
        {
            delegate->didFailWithError("extra certificates are not supported by this TLS library");
            return;
        }
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBodyData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);

    // POST and PUT always send a body, possibly empty, with an explicit size. A PUT with no body
    // therefore sends a size of 0.
    const bool hasBody = !request.httpBody.empty() || method == "POST" || method == "PUT";
    if (hasBody)
    {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.httpBody.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.httpBody.empty() ? "" : request.httpBody.data());
    }
    // HEAD asks for no body. Any method other than GET or POST is sent as a custom verb on top of
    // the body setup above.
    if (method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (!method.empty() && method != "GET" && method != "POST")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    else if (method == "POST" && !hasBody)
        curl_easy_setopt(curl, CURLOPT_POST, 1L);

    // &= keeps any failure while the remaining appends still run; a single check follows.
    bool headersAdded = true;
    for (const auto& field : request.headerFields)
    {
        const std::string& name = field.first;
        const std::string& value = field.second;
        // The name must be a token, and the value must not hold CR, LF or NUL. The explicit length
        // of 3 keeps the NUL in the search set.
        if (!isToken(name) || value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        {
            log("URLConnection: dropped the header field \"%s\"", name.c_str());
            continue;
        }
        // "Name:" alone would remove the field; "Name;" sends it empty.
        headersAdded &= appendHeader(&easy.headers, isBlank(value) ? name + ";" : name + ": " + value);
    }
    // Always from the origin, never from a cache on the way.
    if (!hasField(request.headerFields, "Cache-Control"))
        headersAdded &= appendHeader(&easy.headers, "Cache-Control: no-cache");
    // Each default is added only when the request has not named that field in any case.
    if (!hasField(request.headerFields, "Pragma"))
        headersAdded &= appendHeader(&easy.headers, "Pragma: no-cache");
    // No pause waiting for a "100 Continue" that many servers never send.
    if (!hasField(request.headerFields, "Expect"))
        headersAdded &= appendHeader(&easy.headers, "Expect:");
    // A partly built header list is not sent.
    if (!headersAdded)
    {
        delegate->didFailWithError("out of memory");
        return;
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, easy.headers);

    // The idle timer starts just before the transfer.
    exchange.idle.start(timeout);
    const CURLcode result = perform(curl, &exchange, errorText);
    if (result == CURLE_OK)
    {
        delegate->didFinishLoading();
        return;
    }
    // An overflow is reported in its own words, because curl itself reports only a write error.
    if (!exchange.overflow.empty())
        delegate->didFailWithError(exchange.overflow);
    else
        delegate->didFailWithError(errorText[0] ? errorText : curl_easy_strerror(result));
}

// Looks for an exact match first and falls back to the code's class. 299 gives "Success", 600
// gives "Unknown", and -1 gives "Unknown" because -1 / 100 is 0.
std::string URLConnection::localizedStringForStatusCode(long statusCode)
{
    static const struct
    {
        long code;
        const char* text;
    } phrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {103, "Early Hints"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {207, "Multi-Status"},
        {208, "Already Reported"},
        {226, "IM Used"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Content Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    for (const auto& phrase : phrases)
        if (phrase.code == statusCode)
            return phrase.text;
    // Codes outside the table are named by their class.
    switch (statusCode / 100)
    {
    case 1:
        return "Informational";
    case 2:
        return "Success";
    case 3:
        return "Redirection";
    case 4:
        return "Client Error";
    case 5:
        return "Server Error";
    default:
        return "Unknown";
    }
}

} // namespace platform
} // namespace tessera
