/*
 * Creates a throwaway certificate authority with server, stranger and self-signed certificates as
 * PEM files, and runs a libwebsockets server on a loopback port in its own service thread for
 * tests. Test-thread calls such as send and closeAll queue a Command under the mutex and wake the
 * service loop with lws_cancel_service. The wait-cancelled callback then copies the frames into
 * each open connection's queue and requests writable callbacks, which drain that queue one frame
 * at a time. Received frames, reassembled messages, handshakes and close counts are recorded under
 * the same mutex and read back as copies. waitFor only polls a predicate, while pumpUntil also
 * ticks the engine scheduler.
 */
#include "WebSocketTestServer.h"

#include <libwebsockets.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/Director.h"
#include "core/Scheduler.h"

namespace ws_test {

// ---- certificates ----

namespace {

// Owns a key and certificate pair and frees both on destruction, so a pair that failed half way
// through construction is still released.
struct KeyAndCert
{
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ~KeyAndCert()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// The context names both issuer and subject so that values such as "hash" and "keyid:always" can
// be computed from their keys. Returns false when the value string does not parse or the extension
// cannot be added.
bool addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return added;
}

// A P-256 key and a certificate for commonName, signed by issuer (self-signed when null).
bool makeCertificate(KeyAndCert& out, const char* commonName, const KeyAndCert* issuer, const char* subjectAltName,
                     long serial)
{
    out.key = EVP_EC_gen("P-256");
    out.cert = X509_new();
    if (!out.key || !out.cert)
        return false;
    // Version numbers are zero-based here, so 2 marks an X.509 v3 certificate, which extensions
    // require.
    X509_set_version(out.cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(out.cert), serial);
    // Valid from one hour in the past until 7 * 24 * 3600 = 604800 seconds from now.
    X509_gmtime_adj(X509_getm_notBefore(out.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(out.cert), 7 * 24 * 3600);
    X509_set_pubkey(out.cert, out.key);
    X509_NAME* name = X509_get_subject_name(out.cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("tessera tests"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // With no issuer, the certificate names itself as issuer and is signed with its own key below.
    X509* issuerCert = issuer ? issuer->cert : out.cert;
    X509_set_issuer_name(out.cert, X509_get_subject_name(issuerCert));
    bool ok = addExtension(out.cert, issuerCert, NID_subject_key_identifier, "hash");
    if (issuer)
    {
        // Issued certificates are leaf server certificates: not a CA, signature use only, server
        // authentication, with the given subjectAltName.
        ok = ok && addExtension(out.cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        ok = ok && addExtension(out.cert, issuerCert, NID_key_usage, "critical,digitalSignature");
        ok = ok && addExtension(out.cert, issuerCert, NID_ext_key_usage, "serverAuth");
        ok = ok && addExtension(out.cert, issuerCert, NID_subject_alt_name, subjectAltName);
        // The authority key identifier is taken from the issuer's subject key identifier, which
        // the CA receives from the "hash" extension above.
        ok = ok && addExtension(out.cert, issuerCert, NID_authority_key_identifier, "keyid:always");
    }
    else
    {
        // Self-issued certificates are marked as a CA that may sign certificates and revocation
        // lists.
        ok = ok && addExtension(out.cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        ok = ok && addExtension(out.cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // The && chain stops at the first failed extension, so an incomplete certificate is never
    // signed.
    return ok && X509_sign(out.cert, issuer ? issuer->key : out.key, EVP_sha256()) > 0;
}

// Writes the certificate when cert is non-null, otherwise the private key without encryption. The
// file is truncated if it already exists.
bool writePem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return false;
    const bool ok = cert ? PEM_write_X509(file, cert) == 1
                         : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    return ok;
}

} // namespace

// Paths are made by plain concatenation, so folder must already end with a separator. The && chain
// stops at the first failure and leaves ok false; later files are then not written. Each
// certificate gets its own serial, from 1 to 4.
TestCertificates::TestCertificates(const std::string& folder)
{
    KeyAndCert ca, server, stranger, selfSigned;
    caFile = folder + "ca.pem";
    serverCert = folder + "server.pem";
    serverKey = folder + "server.key";
    strangerCert = folder + "stranger.pem";
    strangerKey = folder + "stranger.key";
    selfSignedCert = folder + "self-signed.pem";
    selfSignedKey = folder + "self-signed.key";
    ok = makeCertificate(ca, "tessera test CA", nullptr, nullptr, 1) &&
         makeCertificate(server, "localhost", &ca, "DNS:localhost,IP:127.0.0.1", 2) &&
         makeCertificate(stranger, "stranger.invalid", &ca, "DNS:stranger.invalid", 3) &&
         writePem(caFile, ca.cert, nullptr) && writePem(serverCert, server.cert, nullptr) &&
         writePem(serverKey, nullptr, server.key) && writePem(strangerCert, stranger.cert, nullptr) &&
         writePem(strangerKey, nullptr, stranger.key) &&
         makeCertificate(selfSigned, "localhost", nullptr, nullptr, 4) &&
         writePem(selfSignedCert, selfSigned.cert, nullptr) && writePem(selfSignedKey, nullptr, selfSigned.key);
}

// ---- server ----

static const lws_extension s_serverExtensions[] = {
    {"permessage-deflate", lws_extension_callback_pm_deflate, "permessage-deflate"},
    {nullptr, nullptr, nullptr},
};

// Recovers the TestServer from the context user pointer set in the constructor; returns 0 when
// there is none.
static int serverCallback(struct lws* wsi, enum lws_callback_reasons reason, void*, void* in, size_t len)
{
    auto* server = static_cast<TestServer*>(lws_context_user(lws_get_context(wsi)));
    return server ? server->onCallback(wsi, static_cast<int>(reason), in, len) : 0;
}

TestServer::TestServer(const Options& options) : _options(options)
{
    // The built-in "tessera-test" protocol always comes first, ahead of any protocols named in the
    // options.
    _protocolNames.push_back("tessera-test");
    for (const std::string& name : options.protocols)
        _protocolNames.push_back(name);
    // Reserves one more zeroed record than there are names; the all-zero record at the end marks
    // the end of the table. Each record's name points into _protocolNames, so that vector must not
    // change afterwards.
    _protocolTable.assign((_protocolNames.size() + 1) * sizeof(lws_protocols), 0);
    auto* records = reinterpret_cast<lws_protocols*>(_protocolTable.data());
    for (size_t i = 0; i < _protocolNames.size(); ++i)
    {
        records[i].name = _protocolNames[i].c_str();
        records[i].callback = serverCallback;
        records[i].rx_buffer_size = 65536;
    }

    lws_set_log_level(LLL_ERR | LLL_WARN, nullptr);
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof(info));
    // Port 0 lets the system pick a free port, which is read back once the context exists.
    info.port = 0;
    info.iface = "127.0.0.1";
    info.protocols = records;
    // A gid and uid of -1 leave the process identity unchanged.
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    if (options.deflate)
        info.extensions = s_serverExtensions;
    if (options.tls)
    {
        info.options |= LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        info.ssl_cert_filepath = options.certFile.c_str();
        info.ssl_private_key_filepath = options.keyFile.c_str();
        // The server never connects out; left to itself the library makes a
        // client context here that it does not free after serving over TLS.
        _unusedClientContext = SSL_CTX_new(TLS_client_method());
        info.provided_client_ssl_ctx = _unusedClientContext;
    }
    // If creation fails, no service thread is started and _context stays null; the destructor
    // relies on this.
    _context = lws_create_context(&info);
    if (!_context)
        return;
    _port = lws_get_vhost_listen_port(lws_get_vhost_by_name(_context, "default"));
    _thread = std::thread(&TestServer::run, this);
}

// Sets the quit flag, wakes lws_service, and joins the thread before destroying the context the
// thread uses. The client SSL_CTX is freed only after the context that references it is gone.
TestServer::~TestServer()
{
    if (!_context)
    {
        SSL_CTX_free(_unusedClientContext);
        return;
    }
    _quit = true;
    lws_cancel_service(_context);
    _thread.join();
    lws_context_destroy(_context);
    SSL_CTX_free(_unusedClientContext);
}

// Each pass services events with a 50 ms timeout and then rechecks the quit flag.
void TestServer::run()
{
    while (!_quit)
        lws_service(_context, 50);
}

std::string TestServer::url(const std::string& path) const
{
    return std::string(_options.tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(_port) + path;
}

// Returns a copy taken under the lock, so the caller can inspect it while the service thread keeps
// appending.
std::vector<Frame> TestServer::frames()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _frames;
}

std::vector<Message> TestServer::messages()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _messages;
}

std::vector<Handshake> TestServer::handshakes()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _handshakes;
}

int TestServer::openConnections()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return static_cast<int>(_connections.size());
}

int TestServer::closedConnections()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _closed;
}

// Leaves open connections and pending commands untouched.
void TestServer::clearRecords()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _frames.clear();
    _messages.clear();
    _handshakes.clear();
    _closed = 0;
}

// LWS_PRE bytes of headroom come before the payload, which lws_write needs for its framing header.
// length excludes the headroom and the spare byte: for "hi", bytes holds LWS_PRE + 3 bytes and
// length is 2.
TestServer::Outgoing::Outgoing(const std::string& payload, int mode) : length(payload.size()), mode(mode)
{
    // One spare byte after the payload, as the library may look one past it.
    bytes.reserve(LWS_PRE + payload.size() + 1);
    bytes.assign(LWS_PRE, '\0');
    bytes += payload;
    bytes += '\0';
}

// The first fragment carries the text or binary opcode and later ones are continuations; every
// fragment except the last has NO_FIN. For three fragments this gives TEXT|NO_FIN,
// CONTINUATION|NO_FIN, then CONTINUATION. A single fragment is sent as a plain TEXT or BINARY
// frame.
void TestServer::sendFragments(const std::vector<std::string>& fragments, bool binary)
{
    Command command;
    for (size_t i = 0; i < fragments.size(); ++i)
    {
        int mode = i == 0 ? (binary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT) : LWS_WRITE_CONTINUATION;
        if (i + 1 < fragments.size())
            mode |= LWS_WRITE_NO_FIN;
        command.frames.emplace_back(fragments[i], mode);
    }
    post(std::move(command));
}

void TestServer::send(const std::string& bytes, bool binary)
{
    Command command;
    command.frames.emplace_back(bytes, binary ? LWS_WRITE_BINARY : LWS_WRITE_TEXT);
    post(std::move(command));
}

// LWS_WRITE_RAW writes the bytes with no WebSocket framing.
void TestServer::sendRaw(const std::string& bytes)
{
    Command command;
    command.frames.emplace_back(bytes, LWS_WRITE_RAW);
    post(std::move(command));
}

// Each connection closes only after the frames already queued for it have been sent.
void TestServer::closeAll()
{
    Command command;
    command.close = true;
    post(std::move(command));
}

// The lock is released before lws_cancel_service, which triggers LWS_CALLBACK_EVENT_WAIT_CANCELLED
// on the service thread. Commands reach only the connections open at that moment; with none open,
// the command is dropped.
void TestServer::post(Command command)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _commands.push_back(std::move(command));
    }
    lws_cancel_service(_context);
}

// Checks pred on the calling thread every 2 ms and returns true as soon as it holds. It drives
// nothing itself and depends on the service thread to make progress.
bool TestServer::waitFor(const std::function<bool()>& pred, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!pred())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The total length excludes the terminating zero, so the buffer has one extra byte. A missing
// header or a failed copy gives an empty string.
static std::string header(struct lws* wsi, enum lws_token_indexes token)
{
    const int length = lws_hdr_total_length(wsi, token);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = lws_hdr_copy(wsi, &text[0], length + 1, token);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

int TestServer::onCallback(struct lws* wsi, int reason, void* in, size_t len)
{
    switch (reason)
    {
    // Records the handshake before the connection is established; returning 0 accepts it. protocol
    // is the subprotocol the library selected.
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
    {
        Handshake handshake;
        handshake.path = header(wsi, WSI_TOKEN_GET_URI);
        handshake.args = header(wsi, WSI_TOKEN_HTTP_URI_ARGS);
        handshake.origin = header(wsi, WSI_TOKEN_ORIGIN);
        handshake.host = header(wsi, WSI_TOKEN_HOST);
        handshake.offered = header(wsi, WSI_TOKEN_PROTOCOL);
        const lws_protocols* protocol = lws_get_protocol(wsi);
        handshake.protocol = protocol && protocol->name ? protocol->name : "";
        std::lock_guard<std::mutex> lock(_mutex);
        _handshakes.push_back(handshake);
        break;
    }
    // Starts a fresh Connection, replacing any leftover state for the same wsi.
    case LWS_CALLBACK_ESTABLISHED:
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _connections[wsi] = Connection();
        break;
    }
    // One frame can arrive in several callbacks. Bytes accumulate until no payload remains, so
    // chunks of 65536 and 34464 bytes give a single Frame of length 100000.
    case LWS_CALLBACK_RECEIVE:
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto found = _connections.find(wsi);
        if (found == _connections.end())
            break;
        Connection& connection = found->second;
        // Empty frames are still recorded, with a length of 0.
        if (in && len > 0)
            connection.message.append(static_cast<const char*>(in), len);
        connection.frameLength += len;
        if (lws_remaining_packet_payload(wsi) > 0)
            break;
        Frame frame;
        frame.length = connection.frameLength;
        frame.fin = lws_is_final_fragment(wsi) != 0;
        frame.binary = lws_frame_is_binary(wsi) != 0;
        // A frame is the first of a message when no message was in progress on this connection.
        frame.first = !connection.inMessage;
        _frames.push_back(frame);
        if (frame.first)
        {
            connection.messageBinary = frame.binary;
            // 0x40 is the RSV1 bit, which permessage-deflate sets on the first frame of a
            // compressed message.
            connection.messageCompressed = (lws_get_reserved_bits(wsi) & 0x40) != 0;
        }
        connection.frameLength = 0;
        connection.inMessage = !frame.fin;
        if (frame.fin)
        {
            Message message;
            message.bytes.swap(connection.message);
            message.binary = connection.messageBinary;
            message.compressed = connection.messageCompressed;
            // In echo mode the message is answered rather than stored: text comes back unchanged,
            // and a 5-byte binary message gets the text "got 5".
            if (_options.echo)
            {
                connection.queue.emplace_back(
                    message.binary ? "got " + std::to_string(message.bytes.size()) : message.bytes, LWS_WRITE_TEXT);
                lws_callback_on_writable(wsi);
            }
            else
                _messages.push_back(std::move(message));
        }
        break;
    }
    // Sends at most one queued frame per callback. When the queue is empty and a close was
    // requested, it sends a normal close status and returns -1 to drop the connection.
    case LWS_CALLBACK_SERVER_WRITEABLE:
    {
        std::lock_guard<std::mutex> lock(_mutex);
        auto found = _connections.find(wsi);
        if (found == _connections.end())
            break;
        Connection& connection = found->second;
        if (connection.queue.empty())
        {
            if (connection.closeRequested)
            {
                lws_close_reason(wsi, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
                return -1;
            }
            break;
        }
        Outgoing out = std::move(connection.queue.front());
        connection.queue.erase(connection.queue.begin());
        // The buffer is kept in the connection rather than a local, so it stays alive after the
        // callback returns.
        connection.written = std::move(out.bytes);
        if (lws_write(wsi, reinterpret_cast<unsigned char*>(&connection.written[LWS_PRE]), out.length,
                      static_cast<enum lws_write_protocol>(out.mode)) < 0)
            return -1;
        // Asks for another writable callback while frames remain or a close is pending, so the
        // close follows the last frame.
        if (!connection.queue.empty() || connection.closeRequested)
            lws_callback_on_writable(wsi);
        break;
    }
    case LWS_CALLBACK_CLOSED:
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Only connections that reached ESTABLISHED are in the map, so only those add to the
        // closed count.
        if (_connections.erase(wsi))
            ++_closed;
        break;
    }
    // Hands every pending command to every open connection and marks them ready; writable
    // callbacks are requested after the lock is released. All commands are cleared, including
    // those no connection received.
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
    {
        std::vector<struct lws*> ready;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            for (Command& command : _commands)
            {
                for (auto entry = _connections.begin(); entry != _connections.end(); ++entry)
                {
                    Connection& connection = entry->second;
                    // The last connection takes the frames themselves.
                    if (std::next(entry) == _connections.end())
                        std::move(command.frames.begin(), command.frames.end(), std::back_inserter(connection.queue));
                    else
                        connection.queue.insert(connection.queue.end(), command.frames.begin(), command.frames.end());
                    connection.closeRequested = connection.closeRequested || command.close;
                    ready.push_back(entry->first);
                }
            }
            _commands.clear();
        }
        for (struct lws* connection : ready)
            lws_callback_on_writable(connection);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Runs a zero-delta scheduler update on the calling thread before each check of pred and sleeps 1
// ms between passes. At least one update runs, even when milliseconds is 0.
bool pumpUntil(const std::function<bool()>& pred, int milliseconds)
{
    tessera::Scheduler* scheduler = tessera::Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true)
    {
        scheduler->update(0.0f);
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace ws_test
