#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

// The local version and patch server of the hot update, for tests, benchmarks and the demo.
//
// It serves a folder laid out as the client expects:
//   ROOT/version.diff         the answer to every version query ("{base}" in it becomes the
//                             server's own http://HOST:PORT)
//   ROOT/version-N.diff       the answer to a client that reports patch N, when present
//   ROOT/N/NAME, ROOT/tN/NAME files of server folder N (negative patch numbers use tN),
//   ROOT/0/S/NAME             and of the review build S
// The version query is answered at versionPath; a query of the form "q=..." is taken as a
// review-mode query: Base64, then XXTEA under the shared key, and the answer goes back the same way.
namespace patchserver {

// What a request path gets instead of a plain answer. Switches combine: a delay, then the status
// or the body faults. `times` limits the fault to that many more requests (-1: every request).
struct Fault
{
    int status = 0;           // answer with this status (404, 500...) instead of the file
    bool cutBody = false;     // announce the whole length, send half, drop the connection
    bool wrongBytes = false;  // the right length, one byte changed in every 64
    bool ignoreRange = false; // answer a Range request with the whole file (200)
    int delayMs = 0;          // wait before answering
    int chunkDelayMs = 0;     // send the body in 4 KiB pieces with this pause between them
    int times = -1;
};

// A version query as the server understood it.
struct Query
{
    bool review = false;  // arrived as "q=" and deciphered
    bool decoded = false; // review query that could be deciphered (always true for plain ones)
    std::string text;     // the plain query text (after the '?', deciphered in review mode)
    std::multimap<std::string, std::string> params;

    std::string param(const std::string& name) const;
    bool has(const std::string& name) const { return params.count(name) != 0; }
};

class PatchServer
{
public:
    struct Options
    {
        std::string root;
        std::string host = "127.0.0.1";
        int port = 0; // 0: any free port
        std::string versionPath = "/version";
        std::string reviewKey; // 16 characters; empty: the engine's review-mode key
        int threads = 64;      // requests answered at once
    };

    explicit PatchServer(Options options);
    ~PatchServer();
    PatchServer(const PatchServer&) = delete;
    PatchServer& operator=(const PatchServer&) = delete;

    // Binds and starts answering on a thread of its own; false when it cannot bind.
    bool start();
    // Stops answering (delays and slow bodies end early) and joins the thread.
    void stop();

    int port() const { return _port; }
    // "http://HOST:PORT", without a trailing '/'.
    std::string baseUrl() const;
    std::string versionUrl() const { return baseUrl() + _options.versionPath; }
    const std::string& root() const { return _options.root; }

    // Faults by request path ("/12/res/a.png", "/version"); "*" applies to every file path
    // without a fault of its own (not to the version path).
    void setFault(const std::string& path, const Fault& fault);
    void clearFaults();

    // Requests seen by path, faulted ones included.
    int hits(const std::string& path) const;
    int totalHits() const;
    // Requests being answered right now, and the most ever answered at once.
    int inFlight() const { return _inFlight.load(); }
    int peakInFlight() const { return _peakInFlight.load(); }
    void resetCounters();

    // Version queries in arrival order.
    std::vector<Query> queries() const;

    // Held requests: while a path is held, its requests wait (at most 30 s) until released.
    void hold(const std::string& path);
    void release(const std::string& path);

private:
    // Counts a request as in flight for its lifetime.
    struct InFlight
    {
        explicit InFlight(PatchServer* server);
        ~InFlight();
        PatchServer* _server;
    };

    void answerVersion(const httplib::Request& req, httplib::Response& res);
    void answerFile(const httplib::Request& req, httplib::Response& res);
    // The fault for a path, counting one use of it.
    Fault takeFault(const std::string& path, bool isFile);
    // Sleeps up to ms, returning early (false) when the server stops.
    bool pause(int ms);
    void waitWhileHeld(const std::string& path);
    void count(const std::string& path);

    Options _options;
    std::unique_ptr<httplib::Server> _server;
    std::thread _thread;
    int _port = 0;

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _stopping = false;
    std::map<std::string, Fault> _faults;
    std::map<std::string, int> _hits;
    int _totalHits = 0;
    std::vector<Query> _queries;
    std::vector<std::string> _held;
    std::atomic<int> _inFlight{0};
    std::atomic<int> _peakInFlight{0};
};

// --- the folder side -----------------------------------------------------------------------

// MD5 of bytes as 32 lower-case hexadecimal characters.
std::string md5Hex(const std::string& bytes);

// One file of a diff list.
struct DiffFile
{
    std::string name;
    std::string md5;
    long long size = 0;
    int patch = 0;
};

// A diff list's text ("version.diff"), members in the order the client documents them.
std::string diffJson(const std::string& patchUrl, const std::string& shenheVersion, const std::string& appVersion,
                     int patch, bool updateClose, const std::vector<DiffFile>& files);

// The property list a patch carries as "res/version.plist".
std::string versionPlist(const std::string& appVersion, int patch);

// Writes bytes to root + relative, creating folders; false on failure.
bool writeFile(const std::string& root, const std::string& relative, const std::string& bytes);
bool readFile(const std::string& path, std::string* bytes);

// Builds ROOT/version.diff for patch `patch`: every file under the numbered folders 1..patch,
// a later folder's copy of a name replacing an earlier one; writes ROOT/patch/res/version.plist
// first when that folder has none. patchUrl "{base}/" lets the server fill in its address.
// Returns the number of files listed, -1 on failure (message in *error).
int makeDiff(const std::string& root, int patch, const std::string& appVersion, const std::string& patchUrl,
             std::string* error);

} // namespace patchserver
