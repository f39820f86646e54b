/*
 * An HTTP test server for a patch downloader, plus helpers that lay out patch folders on disk. It
 * serves files below a root folder and a version description at a configurable path, with faults
 * that can be injected. start binds the port and runs the accept loop on its own thread. Every
 * request is counted, takes at most one fault, may pause, and blocks while its path is held before
 * being answered. Counters, faults, logged queries, held paths and the stop flag are shared under
 * _mutex, with _changed waking waiters on release and stop. makeDiff merges numbered patch folders
 * 1..patch into one version.diff listing.
 */
#include "PatchServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "app/ReviewCipher.h"
#include "core/CCCrypto.h"

namespace patchserver {

namespace {

// The largest number of bytes a file content provider writes per call.
constexpr size_t kPiece = 4096;

// Request paths name files below the root: no "..", no backslash, no empty name.
bool safeRelative(const std::string& relative)
{
    if (relative.empty() || relative.find('\\') != std::string::npos || relative.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    // Because the loop uses <= it also checks the part after the last slash; only a part that is
    // exactly ".." is refused, so "a/../b" fails while "a/..b" and "a//b" pass.
    while (start <= relative.size())
    {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The next search resumes after the inserted text, so a replacement that contains `from` is
    // never rescanned and cannot loop forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// "a=1&b=x" into pairs; values are percent-decoded, '+' read as a space.
std::multimap<std::string, std::string> parseQuery(const std::string& text)
{
    std::multimap<std::string, std::string> params;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t eq = pair.find('=');
        const std::string name = pair.substr(0, eq);
        // A pair without '=' gets an empty value; pairs with an empty name are skipped, and
        // duplicate names are all kept.
        const std::string value = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
        if (!name.empty())
            params.emplace(httplib::detail::decode_url(name, true), httplib::detail::decode_url(value, true));
        start = end + 1;
    }
    return params;
}

// The first byte of `offset` .. (or -1) from "bytes=N-" or "bytes=N-M"; other forms are not
// used by the downloader and are answered in full.
long long rangeStart(const std::string& header)
{
    if (header.compare(0, 6, "bytes=") != 0)
        return -1;
    const std::string spec = header.substr(6);
    if (spec.empty() || spec.find(',') != std::string::npos || !isdigit(static_cast<unsigned char>(spec[0])))
        return -1;
    // atoll stops at the '-', so "bytes=500-" and "bytes=500-999" both give 500 and the end is
    // ignored; a suffix range such as "bytes=-500" gives -1 because it does not start with a
    // digit.
    return std::atoll(spec.c_str());
}

} // namespace

std::string Query::param(const std::string& name) const
{
    auto it = params.find(name);
    // With repeated names, multimap::find returns one of them; a missing name reads as an empty
    // string.
    return it == params.end() ? std::string() : it->second;
}

PatchServer::PatchServer(Options options) : _options(std::move(options))
{
    // The trailing slash lets every later path be built as root + relative.
    if (!_options.root.empty() && _options.root.back() != '/')
        _options.root += '/';
    // Any key whose length is not exactly 16 is replaced by REVIEW_MODE_KEY.
    if (_options.reviewKey.size() != 16)
        _options.reviewKey = tessera::extension::REVIEW_MODE_KEY;
}

PatchServer::~PatchServer() { stop(); }

bool PatchServer::start()
{
    // A repeated call does not rebind; it reports whether the first one got a port.
    if (_server)
        return _port > 0;
    _server = std::make_unique<httplib::Server>();
    const int threads = std::max(1, _options.threads);
    _server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    _server->set_keep_alive_max_count(100);
    // Headers and body go out in separate writes: without this each answer waits for the
    // client's delayed acknowledgement (some 40 ms).
    _server->set_tcp_nodelay(true);
    // The library listens with a backlog of 5: 32 downloads connecting at once would overflow it
    // and wait a second for the SYN to be sent again. The socket is listened on again below.
    int listening = -1;
    _server->set_socket_options([&listening](int sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });

    _server->Get(_options.versionPath,
                 [this](const httplib::Request& req, httplib::Response& res) { answerVersion(req, res); });
    _server->Get("/(.*)", [this](const httplib::Request& req, httplib::Response& res) { answerFile(req, res); });

    // A positive port is bound exactly; otherwise the library picks any free port and returns it.
    _port = _options.port > 0 ? (_server->bind_to_port(_options.host, _options.port) ? _options.port : -1)
                              : _server->bind_to_any_port(_options.host);
    if (_port <= 0)
    {
        _port = 0;
        _server.reset();
        return false;
    }
    if (listening >= 0)
        ::listen(listening, 256);
    // The accept loop runs on _thread, which stop joins.
    _thread = std::thread([this] { _server->listen_after_bind(); });
    // The socket listens from bind on; wait for the accept loop so that stop() finds it running.
    for (int i = 0; i < 2000 && !_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void PatchServer::stop()
{
    if (!_server)
        return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Setting _stopping under the lock before notifying makes every pause and waitWhileHeld
        // return at once instead of sleeping out its delay.
        _stopping = true;
    }
    _changed.notify_all();
    _server->stop();
    if (_thread.joinable())
        _thread.join();
    _server.reset();
    _port = 0;
}

std::string PatchServer::baseUrl() const { return "http://" + _options.host + ":" + std::to_string(_port); }

void PatchServer::setFault(const std::string& path, const Fault& fault)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Each path has one fault, and a new one replaces the old; the key "*" applies only to file
    // requests without their own fault.
    _faults[path] = fault;
}

void PatchServer::clearFaults()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _faults.clear();
}

int PatchServer::hits(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Counted by the exact request path, so every distinct path has its own tally.
    auto it = _hits.find(path);
    return it == _hits.end() ? 0 : it->second;
}

int PatchServer::totalHits() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _totalHits;
}

void PatchServer::resetCounters()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _hits.clear();
    _totalHits = 0;
    _queries.clear();
    // The peak restarts from the current in-flight count rather than zero, so requests still
    // running stay reflected.
    _peakInFlight = _inFlight.load();
}

std::vector<Query> PatchServer::queries() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _queries;
}

void PatchServer::hold(const std::string& path)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _held.push_back(path);
}

void PatchServer::release(const std::string& path)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Removes every copy of the path, so holding a path twice is undone by a single release.
        _held.erase(std::remove(_held.begin(), _held.end(), path), _held.end());
    }
    _changed.notify_all();
}

PatchServer::InFlight::InFlight(PatchServer* server) : _server(server)
{
    const int now = ++_server->_inFlight;
    int peak = _server->_peakInFlight.load();
    // On failure compare_exchange_weak reloads peak, and the loop ends once peak is at least now,
    // so concurrent constructors can only raise the peak.
    while (now > peak && !_server->_peakInFlight.compare_exchange_weak(peak, now))
    {}
}

// The guard lasts only as long as the handler, so bytes a content provider streams after the
// handler returns are not counted as in flight.
PatchServer::InFlight::~InFlight() { --_server->_inFlight; }

void PatchServer::count(const std::string& path)
{
    std::lock_guard<std::mutex> lock(_mutex);
    ++_hits[path];
    ++_totalHits;
}

Fault PatchServer::takeFault(const std::string& path, bool isFile)
{
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _faults.find(path);
    // Looks for the exact path first, then falls back to "*" only for file requests, so version
    // requests ignore the wildcard.
    if (it == _faults.end() && isFile)
        it = _faults.find("*");
    if (it == _faults.end() || it->second.times == 0)
        return Fault();
    Fault fault = it->second;
    // A negative times never counts down and fires on every request; times 2 fires twice and then
    // the fault is spent.
    if (it->second.times > 0)
        --it->second.times;
    return fault;
}

bool PatchServer::pause(int ms)
{
    std::unique_lock<std::mutex> lock(_mutex);
    // Returns true when the full delay elapsed and false when stop woke it, which tells callers to
    // abandon the answer.
    return !_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return _stopping; });
}

void PatchServer::waitWhileHeld(const std::string& path)
{
    std::unique_lock<std::mutex> lock(_mutex);
    // Returns once the path is released or the server stops, or after 30 s at most, whichever
    // comes first.
    _changed.wait_for(lock, std::chrono::seconds(30),
                      [&] { return _stopping || std::find(_held.begin(), _held.end(), path) == _held.end(); });
}

void PatchServer::answerVersion(const httplib::Request& req, httplib::Response& res)
{
    InFlight inFlight(this);

    // Counting happens before any fault, so delayed or failed requests are still tallied.
    count(req.path);
    Query query;
    query.decoded = true;
    // When a "q" parameter is present, it is deciphered with the review key and the plain text
    // becomes the query; decoded turns false if deciphering fails.
    if (req.has_param("q"))
    {
        query.review = true;
        std::string plain;
        query.decoded =
            tessera::extension::decipherReviewText(req.get_param_value("q"), &plain, _options.reviewKey.c_str());
        query.text = plain;
    }
    else
    {
        const size_t mark = req.target.find('?');
        // Without "q" the raw text after '?' is logged, and parseQuery decodes it.
        query.text = mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
    }
    query.params = parseQuery(query.text);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The query is logged before faults apply, so even failed requests appear in queries().
        _queries.push_back(query);
    }

    const Fault fault = takeFault(req.path, false);
    if (fault.delayMs > 0 && !pause(fault.delayMs))
        return;
    waitWhileHeld(req.path);
    // An injected status takes precedence over a review query that failed to decode.
    if (fault.status)
    {
        res.status = fault.status;
        res.set_content("fault " + std::to_string(fault.status), "text/plain");
        return;
    }
    if (!query.decoded)
    {
        res.status = 400;
        res.set_content("bad review query", "text/plain");
        return;
    }

    std::string diff;
    const std::string patch = query.param("patch");
    // A non-empty patch parameter selects version-<patch>.diff, falling back to version.diff when
    // that file is missing or the parameter is empty.
    if (patch.empty() || !readFile(_options.root + "version-" + patch + ".diff", &diff))
    {
        if (!readFile(_options.root + "version.diff", &diff))
        {
            res.status = 404;
            res.set_content("no version.diff", "text/plain");
            return;
        }
    }
    // Each {base} placeholder becomes this server's own URL, so the diff's links point back here.
    diff = replaceAll(diff, "{base}", baseUrl());
    std::string body = query.review ? tessera::extension::encipherReviewText(diff, _options.reviewKey.c_str()) : diff;
    // Flips bit 0x20 of the middle byte: in a 10-byte body that is byte 5.
    if (fault.wrongBytes && !body.empty())
        body[body.size() / 2] ^= 0x20;
    if (fault.cutBody)
    {
        const size_t full = body.size();
        auto shared = std::make_shared<std::string>(std::move(body));
        // Content-Length announces the full body, but the provider writes only the first half and
        // then returns false, dropping the connection: for 100 bytes it writes 50, and the next
        // call, at offset 50, stops. The shared_ptr keeps the body alive after the handler
        // returns.
        res.set_content_provider(full, "application/json", [shared](size_t offset, size_t, httplib::DataSink& sink) {
            const size_t half = shared->size() / 2;
            if (offset < half)
                sink.write(shared->data() + offset, half - offset);
            return offset < half;
        });
        return;
    }
    res.set_content(body, "application/json");
}

void PatchServer::answerFile(const httplib::Request& req, httplib::Response& res)
{
    InFlight inFlight(this);

    count(req.path);
    const Fault fault = takeFault(req.path, true);
    if (fault.delayMs > 0 && !pause(fault.delayMs))
        return;
    waitWhileHeld(req.path);
    if (fault.status)
    {
        res.status = fault.status;
        res.set_content("fault " + std::to_string(fault.status), "text/plain");
        return;
    }

    // The leading '/' is stripped, so a bare "/" gives an empty name that safeRelative refuses.
    const std::string relative = req.path.size() > 1 ? req.path.substr(1) : std::string();
    auto bytes = std::make_shared<std::string>();
    struct stat info;
    // Anything that is not a regular file, including a folder, is answered with 404.
    if (!safeRelative(relative) || ::stat((_options.root + relative).c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !readFile(_options.root + relative, bytes.get()))
    {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }

    // The ETag is the MD5 of the true content, taken before any corruption, so a wrongBytes answer
    // does not match its own ETag.
    const std::string etag = "\"" + md5Hex(*bytes) + "\"";
    if (fault.wrongBytes)
        for (size_t i = 0; i < bytes->size(); i += 64)
            (*bytes)[i] ^= 0x5a;

    // Ranges are answered here, not by the library, so that the ignoreRange switch can refuse them.
    size_t offset = 0;
    const long long start = req.has_header("Range") ? rangeStart(req.get_header_value("Range")) : -1;
    // Clearing the ranges the library parsed stops it from slicing the provider's output a second
    // time.
    const_cast<httplib::Request&>(req).ranges.clear();
    // A missing If-Range, or one equal to the ETag, allows the range; any other value, such as a
    // date, gets the full file.
    const bool validatorMatches = !req.has_header("If-Range") || req.get_header_value("If-Range") == etag;
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", "Wed, 01 Jan 2025 00:00:00 GMT");
    if (start >= 0 && !fault.ignoreRange && validatorMatches)
    {
        // A start at or past the end gets 416: for a 100-byte file, "bytes=100-" is refused, with
        // the size in Content-Range.
        if (static_cast<size_t>(start) >= bytes->size())
        {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(bytes->size()));
            return;
        }
        offset = static_cast<size_t>(start);
        res.status = 206;
        // The range always runs to the last byte: start 40 of 100 gives "bytes 40-99/100".
        res.set_header("Content-Range", "bytes " + std::to_string(offset) + "-" + std::to_string(bytes->size() - 1) +
                                            "/" + std::to_string(bytes->size()));
    }
    else
        res.status = 200;

    const size_t length = bytes->size() - offset;
    // The declared length is always the full remainder, but a cut body sends only half of it, so
    // the client sees a short read.
    const size_t sendUpTo = fault.cutBody ? length / 2 : length;
    const int chunkDelay = fault.chunkDelayMs;
    res.set_content_provider(length, "application/octet-stream",
                             [this, bytes, offset, sendUpTo, chunkDelay](size_t at, size_t, httplib::DataSink& sink) {
                                 // `at` counts from offset, not from the start of the file.
                                 if (at >= sendUpTo)
                                     return false; // a cut body: the connection drops here
                                 const size_t piece = std::min(kPiece, sendUpTo - at);
                                 // The delay applies between pieces, not before the first: 10000
                                 // bytes send as 4096, 4096 and 1808 with two pauses, and a stop
                                 // aborts the transfer.
                                 if (chunkDelay > 0 && at > 0 && !pause(chunkDelay))
                                     return false;
                                 return sink.write(bytes->data() + offset + at, piece);
                             });
}

// --- the folder side -----------------------------------------------------------------------

std::string md5Hex(const std::string& bytes)
{
    // The byte count is passed as an int.
    return tessera::CCCrypto::MD5String(bytes.data(), static_cast<int>(bytes.size()));
}

namespace {

std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        }
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string xmlText(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        // Only <, > and & are escaped.
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

bool makeFolders(const std::string& path)
{
    // Creates each ancestor folder in turn and ignores failures such as a folder that already
    // exists; starting the search at index 1 skips the root "/" of an absolute path.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0755);
    struct stat info;
    // Succeeds when the path already exists or the final mkdir works.
    return ::stat(path.c_str(), &info) == 0 || ::mkdir(path.c_str(), 0755) == 0;
}

// Every regular file below folder + relative, names relative to folder.
void listFiles(const std::string& folder, const std::string& relative, std::vector<std::string>* out)
{
    const std::string path = folder + relative;
    std::vector<std::string> entries;
    if (auto* dir = ::opendir(path.c_str()))
    {
        while (auto* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                entries.push_back(name);
        }
        ::closedir(dir);
    }
    // Sorting makes the listing order deterministic; folders are walked depth-first in that order.
    std::sort(entries.begin(), entries.end());
    for (const std::string& name : entries)
    {
        struct stat info;
        // stat follows symbolic links, and entries it cannot read are skipped, as is anything that
        // is neither a file nor a folder.
        if (::stat((path + name).c_str(), &info) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            listFiles(folder, relative + name + "/", out);
        else if (S_ISREG(info.st_mode))
            out->push_back(relative + name);
    }
}

} // namespace

std::string diffJson(const std::string& patchUrl, const std::string& shenheVersion, const std::string& appVersion,
                     int patch, bool updateClose, const std::vector<DiffFile>& files)
{
    std::ostringstream out;
    out << "{\n  \"patch_url\": " << jsonString(patchUrl) << ",\n  \"shenhe_version\": " << jsonString(shenheVersion)
        << ",\n  \"app_version\": " << jsonString(appVersion) << ",\n  \"patch\": " << patch
        << ",\n  \"update_close\": " << (updateClose ? "true" : "false") << ",\n  \"files\": [";
    for (size_t i = 0; i < files.size(); ++i)
    {
        const DiffFile& f = files[i];
        out << (i ? ",\n" : "\n") << "    {\"name\": " << jsonString(f.name) << ", \"md5\": " << jsonString(f.md5)
            << ", \"size\": " << f.size << ", \"patch\": " << f.patch << "}";
    }
    // An empty file list is written as "[]".
    out << (files.empty() ? "]\n}\n" : "\n  ]\n}\n");
    return out.str();
}

std::string versionPlist(const std::string& appVersion, int patch)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "\t<key>app_version</key>\n\t<string>" +
           xmlText(appVersion) + "</string>\n\t<key>patch</key>\n\t<integer>" + std::to_string(patch) +
           "</integer>\n</dict>\n</plist>\n";
}

bool writeFile(const std::string& root, const std::string& relative, const std::string& bytes)
{
    const std::string path = root + relative;
    const size_t slash = path.find_last_of('/');
    // Parent folders are created only when the path has a slash after position 0.
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash)))
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state reports a failure to open the file as well as a failed write.
    return static_cast<bool>(file);
}

bool readFile(const std::string& path, std::string* bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream content;
    content << file.rdbuf();
    *bytes = content.str();
    // Only a hard stream error counts as failure, so an empty file reads successfully as an empty
    // string.
    return !file.bad();
}

int makeDiff(const std::string& rootPath, int patch, const std::string& appVersion, const std::string& patchUrl,
             std::string* error)
{
    std::string root = rootPath;
    if (!root.empty() && root.back() != '/')
        root += '/';
    const std::string own = root + std::to_string(patch) + "/";
    struct stat info;
    // version.plist is written only when it is missing, so an existing one is kept and is also
    // listed below as a patch file.
    if (::stat((own + "res/version.plist").c_str(), &info) != 0 &&
        !writeFile(own, "res/version.plist", versionPlist(appVersion, patch)))
    {
        *error = "cannot write " + own + "res/version.plist";
        return -1;
    }

    std::map<std::string, DiffFile> latest;
    // Scans folders 1 through patch in order; a later folder's file replaces an earlier one with
    // the same name, so "a.png" in folders 1 and 3 is listed with patch 3. Missing folders add
    // nothing.
    for (int n = 1; n <= patch; ++n)
    {
        const std::string folder = root + std::to_string(n) + "/";
        std::vector<std::string> names;
        listFiles(folder, std::string(), &names);
        for (const std::string& name : names)
        {
            // Only a version.diff directly in a patch folder is skipped; one in a subfolder is
            // listed.
            if (name == "version.diff")
                continue;
            std::string bytes;
            if (!readFile(folder + name, &bytes))
            {
                *error = "cannot read " + folder + name;
                return -1;
            }
            latest[name] = DiffFile{name, md5Hex(bytes), static_cast<long long>(bytes.size()), n};
        }
    }
    std::vector<DiffFile> files;
    for (auto& entry : latest)
        files.push_back(entry.second);
    // Written to the root with an empty shenhe_version and update_close set to false.
    if (!writeFile(root, "version.diff", diffJson(patchUrl, "", appVersion, patch, false, files)))
    {
        *error = "cannot write " + root + "version.diff";
        return -1;
    }
    // Returns the number of listed files, or -1 with *error set when any read or write fails.
    return static_cast<int>(files.size());
}

} // namespace patchserver
