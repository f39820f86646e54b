/*
 * Shared helpers for the HTTP tests: sending requests through the HttpClient and pumping the
 * scheduler until their callback runs, an httplib server on its own thread, a raw socket server
 * that replays canned bytes and records what it got, a closed port, and a freshly made authority
 * with a server certificate. fetch builds a request with makeRequest and hands it to send. send
 * installs a callback that copies the response into an Answer, waits through pumpUntil, and then
 * fetch drops the test's reference. LocalServer's url() holds a real port only after start(),
 * while RawServer begins serving from its constructor.
 */
#include "HttpTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "network/HttpClient.h"
#include "network/HttpResponse.h"

using namespace tessera;
using namespace tessera::network;

namespace http_test {

// Each round checks done() first, then the deadline, then runs one scheduler update with a 16 ms
// step and sleeps a millisecond. When done() is already true it returns true without any update.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        scheduler->update(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

HttpRequest* makeRequest(HttpRequest::Type type, const std::string& url, const std::vector<std::string>& headers,
                         const std::string& data)
{
    auto* request = new HttpRequest();
    request->setRequestType(type);
    request->setUrl(url);
    request->setHeaders(headers);
    // Passing the size keeps bytes after an embedded zero byte.
    request->setRequestData(data.data(), data.size());
    return request;
}

bool send(HttpRequest* request, Answer* answer)
{
    // Captured before sending so the callback can tell whether it runs on the calling thread.
    const auto mainThread = std::this_thread::get_id();
    // Comparing with the count before sending lets one Answer serve several sends.
    const int before = answer->calls;
    // The callback keeps answer as a pointer, so the Answer must outlive the exchange.
    request->setResponseCallback([answer, mainThread](HttpClient*, HttpResponse* response) {
        ++answer->calls;
        answer->onMainThread = std::this_thread::get_id() == mainThread;
        answer->succeeded = response->isSucceed();
        answer->code = response->getResponseCode();
        answer->header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
        answer->body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
        answer->error = response->getErrorBuffer();
    });
    HttpClient::getInstance()->sendImmediate(request);
    // False when no callback arrives within pumpUntil's 15-second default.
    return pumpUntil([&] { return answer->calls > before; });
}

Answer fetch(HttpRequest::Type type, const std::string& url, const std::vector<std::string>& headers,
             const std::string& data)
{
    Answer answer;
    HttpRequest* request = makeRequest(type, url, headers, data);
    // The result goes unchecked; an Answer whose calls is still 0 is what a timeout leaves.
    send(request, &answer);
    request->release();
    return answer;
}

// _secure is true for an httplib SSLServer, which url() turns into an https address.
LocalServer::LocalServer(std::unique_ptr<httplib::Server> server)
    : _server(std::move(server)), _secure(dynamic_cast<httplib::SSLServer*>(_server.get()) != nullptr)
{}

LocalServer::~LocalServer()
{
    // stop() ends listen_after_bind, so the serving thread can be joined.
    _server->stop();
    if (_thread.joinable())
        _thread.join();
}

bool LocalServer::start()
{
    if (!_server->is_valid())
        return false;
    // The system picks a free loopback port; zero or less means the bind failed.
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0)
        return false;
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // stop() before the server runs would leave it listening for ever.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits up to five seconds for the serving thread to be running.
    while (!_server->is_running())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string LocalServer::url(const std::string& path) const
{
    return std::string(_secure ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
}

namespace {

int listenOnLoopback(int* port)
{
    // SOCK_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0 from the zero initialization, so bind picks a free port that getsockname
    // reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // Any failing step closes the socket and returns -1, leaving *port untouched.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// Bytes of a request: the header block, then Content-Length bytes of body.
bool requestComplete(const std::string& bytes)
{
    // No blank line yet means the header block is still arriving.
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    size_t bodyLength = 0;
    // Skips the request line, then checks each header line up to the blank line for
    // Content-Length, ignoring case.
    size_t lineStart = bytes.find("\r\n") + 2;
    while (lineStart < end)
    {
        const size_t lineEnd = bytes.find("\r\n", lineStart);
        const std::string line = bytes.substr(lineStart, lineEnd - lineStart);
        if (strncasecmp(line.c_str(), "Content-Length:", 15) == 0)
            bodyLength = std::stoul(line.substr(15));
        lineStart = lineEnd + 2;
    }
    // Without Content-Length the request ends at its blank line. With Content-Length 5 and the
    // blank line at index 36, it is complete at 36 + 4 + 5 = 45 bytes.
    return bytes.size() >= end + 4 + bodyLength;
}

} // namespace

RawServer::RawServer(std::vector<std::string> replies) : _replies(std::move(replies))
{
    // When listening failed no thread runs and isListening() is false.
    _listenFd = listenOnLoopback(&_port);
    if (_listenFd >= 0)
        _thread = std::thread(&RawServer::serve, this);
}

RawServer::~RawServer()
{
    // serve() checks _stop between its 20 ms polls, so the join follows soon after.
    _stop = true;
    if (_thread.joinable())
        _thread.join();
    if (_listenFd >= 0)
        ::close(_listenFd);
}

std::string RawServer::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

std::vector<std::string> RawServer::received()
{
    // Returns a copy under the lock, since serve() appends from its own thread.
    std::lock_guard<std::mutex> lock(_mutex);
    return _received;
}

void RawServer::serve()
{
    // Connections handled so far, used to pick the reply.
    size_t served = 0;
    while (!_stop)
    {
        pollfd listening{_listenFd, POLLIN, 0};
        // Short polls mean _stop is checked about every 20 ms while idle.
        if (::poll(&listening, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::string bytes;
        // Reading stops at a complete request, on stop, after five seconds, or when the peer
        // closes or fails; whatever arrived is recorded either way.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!requestComplete(bytes) && !_stop && std::chrono::steady_clock::now() < end)
        {
            pollfd client{fd, POLLIN, 0};
            if (::poll(&client, 1, 20) <= 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
            if (got <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(got));
        }
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _received.push_back(bytes);
        }
        // Connection n gets reply n, and past the end the last one repeats: with two replies the
        // third connection also gets the second. With no replies nothing is sent.
        const std::string& reply = _replies.empty() ? std::string() : _replies[std::min(served, _replies.size() - 1)];
        ++served;
        size_t sent = 0;
        while (sent < reply.size())
        {
            // MSG_NOSIGNAL keeps a client that already hung up from raising SIGPIPE; a failed
            // write gives up on the rest.
            const ssize_t wrote = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0)
                break;
            sent += static_cast<size_t>(wrote);
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
}

int closedPort()
{
    int port = 0;
    const int fd = listenOnLoopback(&port);
    if (fd < 0)
        return -1;
    // Closing the listener leaves the port with nothing behind it: connecting is refused.
    ::close(fd);
    return port;
}

namespace {

// Returns false instead of asserting, so makeCertificate can report failure as null.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for `key`, signed by issuerKey (itself when issuer is null).
X509* makeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
                      const std::vector<std::pair<int, std::string>>& extensions)
{
    X509* cert = X509_new();
    if (!cert)
        return nullptr;
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A root names itself as issuer; a leaf takes its issuer's subject.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    bool ok = true;
    for (const auto& extension : extensions)
        ok = ok && addExtension(cert, issuer ? issuer : cert, extension.first, extension.second.c_str());
    // On any failure the partly built certificate is freed and null returned; a successful result
    // belongs to the caller.
    if (!ok || X509_sign(cert, issuerKey, EVP_sha256()) <= 0)
    {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

} // namespace

TestCertificates::TestCertificates(const std::string& subjectAltNames)
{
    // Both keys are P-256 EC keys; if either cannot be made, the object stays invalid and
    // isValid() is false.
    _caKey = EVP_EC_gen("P-256");
    _serverKey = EVP_EC_gen("P-256");
    if (!_caKey || !_serverKey)
        return;
    // The root carries a subject key identifier so the leaf's "keyid:always" authority key
    // identifier can be taken from it.
    _caCert = makeCertificate(_caKey, "Tessera Test CA", 1, nullptr, _caKey,
                              {{NID_basic_constraints, "critical,CA:TRUE"},
                               {NID_key_usage, "critical,keyCertSign,cRLSign"},
                               {NID_subject_key_identifier, "hash"}});
    if (!_caCert)
        return;
    // The leaf carries the caller's subject alternative names, the names a host check can match; a
    // value that cannot be parsed leaves it null and isValid() false.
    _serverCert = makeCertificate(_serverKey, "tessera test server", 2, _caCert, _caKey,
                                  {{NID_basic_constraints, "critical,CA:FALSE"},
                                   {NID_key_usage, "critical,digitalSignature"},
                                   {NID_ext_key_usage, "serverAuth"},
                                   {NID_subject_key_identifier, "hash"},
                                   {NID_authority_key_identifier, "keyid:always"},
                                   {NID_subject_alt_name, subjectAltNames}});
}

// The OpenSSL free functions accept null, so a partly built object is destroyed without checks.
TestCertificates::~TestCertificates()
{
    X509_free(_serverCert);
    X509_free(_caCert);
    EVP_PKEY_free(_serverKey);
    EVP_PKEY_free(_caKey);
}

std::string TestCertificates::caPem() const
{
    // Writes the authority certificate into a memory BIO and copies its bytes out before the BIO
    // is freed; the result is empty when there is no certificate or writing fails.
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio)
        return std::string();
    std::string pem;
    if (_caCert && PEM_write_bio_X509(bio, _caCert) == 1)
    {
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        pem.assign(data, static_cast<size_t>(length));
    }
    BIO_free(bio);
    return pem;
}

} // namespace http_test
