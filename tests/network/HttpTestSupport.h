#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/HttpRequest.h"

namespace http_test {

// Runs scheduler updates on this (the main) thread until done() or the limit.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15));

// What the response callback saw, and how often it was called.
struct Answer
{
    int calls = 0;
    bool succeeded = false;
    long code = 0;
    std::string header;
    std::string body;
    std::string error;
    bool onMainThread = false;
};

// A request with its fields set; the caller owns the one reference.
tessera::network::HttpRequest* makeRequest(tessera::network::HttpRequest::Type type, const std::string& url,
                                           const std::vector<std::string>& headers = {},
                                           const std::string& data = std::string());

// Sets the request's callback to fill `answer`, sends it through the HttpClient
// and pumps the scheduler until the callback ran.
bool send(tessera::network::HttpRequest* request, Answer* answer);

// Sends a fresh request and returns what came back.
Answer fetch(tessera::network::HttpRequest::Type type, const std::string& url,
             const std::vector<std::string>& headers = {}, const std::string& data = std::string());

// An httplib server on 127.0.0.1 and a free port, serving on its own thread.
class LocalServer
{
public:
    explicit LocalServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>());
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& server() { return *_server; }
    // Binds and serves; false when the server cannot.
    bool start();
    int port() const { return _port; }
    // "http://127.0.0.1:port" (https for a TLS server) and the path.
    std::string url(const std::string& path) const;

private:
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = -1;
    bool _secure = false;
};

// A server that answers each connection with the next canned reply, exactly as
// written (the last one repeats), and keeps the exact bytes it received.
class RawServer
{
public:
    explicit RawServer(std::vector<std::string> replies);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    bool isListening() const { return _listenFd >= 0; }
    std::string url(const std::string& path) const;
    std::vector<std::string> received();

private:
    void serve();

    std::vector<std::string> _replies;
    int _listenFd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::mutex _mutex;
    std::vector<std::string> _received;
    std::thread _thread;
};

// A port on 127.0.0.1 on which nothing listens.
int closedPort();

// A certificate authority and a server certificate it signed, made afresh.
class TestCertificates
{
public:
    // subjectAltNames as in a certificate request, e.g. "IP:127.0.0.1,DNS:localhost".
    explicit TestCertificates(const std::string& subjectAltNames);
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    bool isValid() const { return _serverCert != nullptr; }
    X509* serverCertificate() const { return _serverCert; }
    EVP_PKEY* serverKey() const { return _serverKey; }
    // The authority's certificate in PEM form.
    std::string caPem() const;

private:
    EVP_PKEY* _caKey = nullptr;
    X509* _caCert = nullptr;
    EVP_PKEY* _serverKey = nullptr;
    X509* _serverCert = nullptr;
};

} // namespace http_test
