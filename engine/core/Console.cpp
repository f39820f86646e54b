/*
 * Serves a line-based TCP debug console from one listener thread. loop polls a wake-up eventfd,
 * the listening socket and every client. serve reads into the client's input buffer, process runs
 * a small state machine (command lines, upload name, upload data, discard), and flush sends queued
 * output without blocking. Text for a registered client goes through a registry keyed by socket,
 * so sendToConsole from command callbacks or other threads appends to that client's Output and
 * wakes the listener. Clients whose output stalls, or who leave a line or upload half-sent, for
 * kClientIdleLimitMs are dropped, and buffered log lines are forwarded to every client.
 */
#include "core/Console.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/Base64.h"
#include "core/Log.h"
#include "core/QWAllocator.h"
#include "platform/AppPaths.h"

namespace tessera {

namespace {

using Clock = std::chrono::steady_clock;

// The characters an uploaded file name may not hold.
const char invalid_filename_char[] = {':', '/', '\\', '?', '%', '*', '<', '>', '"', '|', '\r', '\n', '\t'};

constexpr int kListenBacklog = 50;
constexpr size_t kSendPiece = 512;
// Waits of a blocking send to a socket that is not a console client.
constexpr int kBlockingSendLimitMs = 5000;
constexpr int kPollSliceMs = 200;
// A command line holds at most this many characters; the rest is read as the next line.
constexpr size_t kMaxLine = 511;
// When this many characters have been read with no space, the name is cut off there and treated as
// complete.
constexpr size_t kMaxUploadName = 511;
// Output a client may have waiting; a client that lets more pile up is dropped.
constexpr size_t kMaxPendingOutput = size_t(1) << 20;
// A client is not read from while this much of its output waits: it cannot make more.
constexpr size_t kPauseInputAtOutput = size_t(64) << 10;
constexpr size_t kReadChunk = 4096;
constexpr int kAcceptBackoffFirstMs = 50;
constexpr int kAcceptBackoffMaxMs = 1000;

bool isInvalidFilenameChar(char c)
{
    // NUL is refused as well, since it would cut short the path passed to fopen.
    return c == '\0' || std::find(std::begin(invalid_filename_char), std::end(invalid_filename_char), c) !=
                            std::end(invalid_filename_char);
}

// Full send with retries on a socket that is not a console client: interrupted and partial
// sends go on, a full socket buffer is waited for up to the limit. Returns the bytes sent.
ssize_t sendAll(int fd, const char* data, size_t length, int flags)
{
    // The wait budget resets after each piece that moves, so a slow but progressing peer is not
    // cut off; 25 empty waits of 200 ms end the send.
    size_t sent = 0;
    int waitedMs = 0;
    while (sent < length)
    {
        const size_t piece = std::min(length - sent, kSendPiece);
        const ssize_t n = ::send(fd, data + sent, piece, flags | MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += static_cast<size_t>(n);
            waitedMs = 0;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitedMs < kBlockingSendLimitMs)
        {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, kPollSliceMs);
            waitedMs += kPollSliceMs;
            continue;
        }
        // Any other error, a zero return or a used-up wait budget stops the send here, and the
        // caller learns of it only through a short count.
        break;
    }
    return static_cast<ssize_t>(sent);
}

// What a console client has waiting to go out. Shared with sendToConsole, which command
// callbacks (and other threads) call with the client's socket.
struct Output
{
    std::mutex mutex;
    std::string pending;
    bool overflowed = false; // more was queued than a client may hold: drop it
};

struct Registered
{
    std::shared_ptr<Output> output;
    int wakefd;
    // The listener thread; queueOutput skips waking it when it queues its own output, since the
    // loop polls for writability whenever output is pending.
    std::thread::id listener;
};

// Maps each registered client's socket to its output queue. Its mutex is always taken before an
// Output mutex, never after one.
std::mutex s_registryMutex;
std::unordered_map<int, Registered> s_registry;

void wake(int wakefd)
{
    // eventfd adds the 8-byte value to its counter; a failed write is ignored because one pending
    // wake-up is enough.
    const uint64_t one = 1;
    if (wakefd >= 0)
        (void)!::write(wakefd, &one, sizeof(one));
}

// Queues text for a registered client; false when the socket is not one. The listener is woken
// under the registry lock, so that its wake-up descriptor cannot be closed in between.
bool queueOutput(int fd, const char* data, size_t length, bool* accepted)
{
    std::lock_guard<std::mutex> registryLock(s_registryMutex);
    auto it = s_registry.find(fd);
    if (it == s_registry.end())
        return false;
    Output& output = *it->second.output;
    {
        // Once a client overflows, every later text is refused even after its queue drains, and
        // flush then reports the client gone.
        std::lock_guard<std::mutex> lock(output.mutex);
        *accepted = !output.overflowed && output.pending.size() + length <= kMaxPendingOutput;
        if (*accepted)
            output.pending.append(data, length);
        else
            output.overflowed = true;
    }
    if (it->second.listener != std::this_thread::get_id())
        wake(it->second.wakefd);
    return true;
}

bool sendText(int fd, const std::string& text)
{
    // True only when the whole text was queued or sent; callers here ignore the result.
    return Console::Utility::sendToConsole(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// The prompt goes out directly: sendToConsole refuses it by design.
void sendPrompt(int fd)
{
    const std::string& prompt = Console::Utility::_prompt;
    bool accepted = false;
    // A socket not in the registry gets the prompt through a blocking full send.
    if (!queueOutput(fd, prompt.data(), prompt.size(), &accepted))
        sendAll(fd, prompt.data(), prompt.size(), 0);
}

void sendHelp(int fd, const std::unordered_map<std::string, std::unique_ptr<Console::Command>>& commands,
              const char* heading)
{
    std::string text = heading;
    for (const auto& entry : commands)
    {
        const Console::Command& command = *entry.second;
        if (command.getHelp().empty())
            continue;
        text += '\t';
        text += command.getName();
        const size_t length = command.getName().length();
        // Pads names to a column with tabs: 5 characters get 3 tabs, 10 get 2, 20 get 1, and names
        // over 23 characters get none.
        if (length <= 23)
            text.append(3 - length / 8, '\t');
        text += command.getHelp();
        text += '\n';
    }
    if (!text.empty())
        sendText(fd, text);
}

} // namespace

const std::string Console::Utility::_prompt("> ");

// ---- Utility ----

std::string& Console::Utility::ltrim(std::string& s)
{
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), [](unsigned char c) { return !std::isspace(c); }));
    return s;
}

std::string& Console::Utility::rtrim(std::string& s)
{
    // base() of the reverse iterator points just after the last non-space, so everything from
    // there to the end is erased.
    s.erase(std::find_if(s.rbegin(), s.rend(), [](unsigned char c) { return !std::isspace(c); }).base(), s.end());
    return s;
}

std::string& Console::Utility::trim(std::string& s) { return ltrim(rtrim(s)); }

std::vector<std::string>& Console::Utility::split(const std::string& s, char delim, std::vector<std::string>& elems)
{
    size_t start = 0;
    // Empty fields are kept, but a trailing delimiter adds no empty last element: "a||b|" gives
    // "a", "", "b".
    while (start < s.size())
    {
        const size_t end = s.find(delim, start);
        if (end == std::string::npos)
        {
            elems.push_back(s.substr(start));
            break;
        }
        elems.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return elems;
}

std::vector<std::string> Console::Utility::split(const std::string& s, char delim)
{
    std::vector<std::string> elems;
    split(s, delim, elems);
    return elems;
}

ssize_t Console::Utility::sendToConsole(int fd, const void* buffer, size_t length, int flags)
{
    // Any buffer equal to the prompt bytes returns 0 and sends nothing, even when it is ordinary
    // output.
    if (length == _prompt.length() && std::memcmp(buffer, _prompt.data(), length) == 0)
    {
        std::fprintf(stderr, "bad parameter error: a buffer is the prompt string.\n");
        return 0;
    }
    bool accepted = false;
    // For a registered client the result is all or nothing: the full length when queued, or 0 when
    // the output limit would be passed.
    if (queueOutput(fd, static_cast<const char*>(buffer), length, &accepted))
        return accepted ? static_cast<ssize_t>(length) : 0;
    return sendAll(fd, static_cast<const char*>(buffer), length, flags);
}

ssize_t Console::Utility::mydprintf(int sock, const char* format, ...)
{
    // Output longer than the buffer is cut to 16385 characters; vsnprintf returns the untruncated
    // length, hence the min below.
    char buf[16386];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    if (n < 0)
        return 0;
    const size_t length = std::min(static_cast<size_t>(n), sizeof(buf) - 1);
    return sendToConsole(sock, buf, length);
}

// ---- Command ----

Console::Command::Command() = default;

Console::Command::Command(const std::string& name, const std::string& help) : _name(name), _help(help) {}

Console::Command::Command(const std::string& name, const std::string& help, const Callback& callback)
    : _name(name), _help(help), _callback(callback)
{}

Console::Command::Command(const Command& other) { *this = other; }

Console::Command::Command(Command&& other) noexcept = default;

Console::Command& Console::Command::operator=(const Command& other)
{
    if (this == &other)
        return *this;
    _name = other._name;
    _help = other._help;
    _callback = other._callback;
    // Built aside first: other may be one of our own sub-commands.
    std::unordered_map<std::string, std::unique_ptr<Command>> copies;
    for (const auto& entry : other._subCommands)
        copies.emplace(entry.first, std::make_unique<Command>(*entry.second));
    _subCommands = std::move(copies);
    return *this;
}

Console::Command& Console::Command::operator=(Command&& other) noexcept = default;

Console::Command::~Command() = default;

void Console::Command::addSubCommand(const Command& subCommand)
{
    // The copy also deep-copies the sub-commands; a sub-command of the same name replaces the
    // earlier one.
    auto copy = std::make_unique<Command>(subCommand);
    _subCommands[copy->_name] = std::move(copy);
}

const Console::Command* Console::Command::getSubCommand(const std::string& name) const
{
    auto it = _subCommands.find(name);
    return it == _subCommands.end() ? nullptr : it->second.get();
}

void Console::Command::delSubCommand(const std::string& name) { _subCommands.erase(name); }

void Console::Command::commandHelp(int fd, const std::string& /*args*/)
{
    if (!_help.empty())
        sendText(fd, _help + "\n");
    if (!_subCommands.empty())
        sendHelp(fd, _subCommands, "");
}

void Console::Command::commandGeneric(int fd, const std::string& args)
{
    std::string key = args;
    const size_t space = args.find(' ');
    // The key is the first word of args, and args with no space are the key as a whole, so "add 3"
    // looks up "add".
    if (space != std::string::npos && space > 0)
        key = args.substr(0, space);

    if (key == "help" || key == "-h")
    {
        commandHelp(fd, args);
        return;
    }
    auto it = _subCommands.find(key);
    if (it != _subCommands.end())
    {
        // A matched sub-command receives the full args, its own name included, so its callback
        // sees "add 3"; with no callback nothing runs.
        if (it->second->_callback)
            it->second->_callback(fd, args);
        return;
    }
    // When no sub-command matched, the command's own callback, if any, handles args; when there is
    // neither, nothing is sent.
    if (_callback)
        _callback(fd, args);
}

// ---- Console ----

struct Console::Client
{
    enum class State
    {
        Line,       // reading command lines
        UploadName, // after "upload ": the file name, up to a space
        UploadData, // base64 groups up to the line feed
        Discard,    // the rest of a refused line
    };

    explicit Client(int socket) : fd(socket), output(std::make_shared<Output>()) {}

    int fd;
    std::shared_ptr<Output> output;
    std::string input;  // received, not handled yet
    bool ended = false; // the peer closed its side
    bool drop = false;
    bool abort = false; // dropped for not reading: reset the connection
    State state = State::Line;
    std::string uploadName;
    // Characters of the upload name consumed so far, including the ending space or the refused
    // character; capped at kMaxUploadName.
    size_t uploadNameRead = 0;
    std::string uploadPath;
    FILE* upload = nullptr;
    size_t uploadBytes = 0;
    bool uploadWriteFailed = false;
    Clock::time_point lastInput = Clock::now();
    // When the oldest unsent output stopped moving (while some waits).
    Clock::time_point outputStalledSince = Clock::now();
    bool outputWaiting = false;

    // Sends what it can without blocking; false when the client is gone.
    bool flush()
    {
        // The output lock is held for the whole flush, so other threads queueing to this client
        // wait while it sends.
        std::lock_guard<std::mutex> lock(output->mutex);
        if (output->overflowed)
            return false;
        size_t sent = 0;
        while (sent < output->pending.size())
        {
            const ssize_t n =
                ::send(fd, output->pending.data() + sent, output->pending.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
            {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            return false;
        }
        output->pending.erase(0, sent);
        const Clock::time_point now = Clock::now();
        // The stall clock restarts when output first starts waiting or when some of it moved; it
        // keeps running only while nothing is sent.
        if (output->pending.empty())
            outputWaiting = false;
        else if (!outputWaiting || sent > 0)
            outputWaiting = true, outputStalledSince = now;
        return true;
    }

    size_t pendingOutput() const
    {
        std::lock_guard<std::mutex> lock(output->mutex);
        return output->pending.size();
    }

    // True mid-upload, while discarding, or with unhandled bytes; only then does the input idle
    // limit apply.
    bool holdsHalfInput() const { return state != State::Line || !input.empty(); }
};

Console::Console()
{
    const std::string path = platform::getWritablePath() + "qw_debug.log";
    if (!logging::openLogFile(path.c_str()))
        tessera::log("Console: cannot open the debug log %s", path.c_str());
    logging::setConsole(this);
}

Console::~Console()
{
    stop();
    logging::removeConsole(this);
    logging::closeLogFile();
}

bool Console::listenOnTCP(int port)
{
    char portString[16];
    std::snprintf(portString, sizeof(portString), "%d", port);

    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST makes the bind address a literal address, with no name lookup.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;

    // Only the loopback address unless another one was asked for explicitly.
    const char* host = _bindAddress.empty() ? "127.0.0.1" : _bindAddress.c_str();
    addrinfo* results = nullptr;
    int rc = ::getaddrinfo(host, portString, &hints, &results);
    if (rc != 0)
    {
        std::fprintf(stderr, "net_listen error for %s: %s\n", portString, gai_strerror(rc));
        return false;
    }

    int listenfd = -1;
    int family = AF_INET;
    // Takes the first address that can be bound; each socket that fails to bind is closed before
    // the next try.
    for (addrinfo* ai = results; ai; ai = ai->ai_next)
    {
        listenfd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (listenfd < 0)
            continue;
        const int on = 1;
        ::setsockopt(listenfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (::bind(listenfd, ai->ai_addr, ai->ai_addrlen) == 0)
        {
            family = ai->ai_family;
            break;
        }
        ::close(listenfd);
        listenfd = -1;
    }
    ::freeaddrinfo(results);

    if (listenfd < 0)
    {
        std::perror("net_listen");
        return false;
    }
    if (::listen(listenfd, kListenBacklog) != 0)
    {
        std::perror("net_listen");
        ::close(listenfd);
        return false;
    }

    // Read back so that port 0 logs the port the system chose.
    sockaddr_storage bound;
    socklen_t boundLength = sizeof(bound);
    ::getsockname(listenfd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    char address[INET6_ADDRSTRLEN];
    if (family == AF_INET6)
    {
        _isIpv6Server = true;
        auto* sin6 = reinterpret_cast<sockaddr_in6*>(&bound);
        if (::inet_ntop(AF_INET6, &sin6->sin6_addr, address, sizeof(address)))
            tessera::log("Console: IPV6 server is listening on [%s]:%d", address, ntohs(sin6->sin6_port));
        else
            std::perror("inet_ntop");
    }
    else
    {
        _isIpv6Server = false;
        auto* sin = reinterpret_cast<sockaddr_in*>(&bound);
        if (::inet_ntop(AF_INET, &sin->sin_addr, address, sizeof(address)))
            tessera::log("Console: IPV4 server is listening on %s:%d", address, ntohs(sin->sin_port));
        else
            std::perror("inet_ntop");
    }

    if (!listenOnFileDescriptor(listenfd))
    {
        ::close(listenfd);
        return false;
    }
    return true;
}

bool Console::listenOnFileDescriptor(int fd)
{
    TS_RETURN_IF(_running, false, "Console already started. 'stop' it before calling 'listen' again");
    TS_RETURN_IF(fd < 0, false, "Console: socket %d cannot be watched", fd);
    // A thread left unjoined, as when stop ran on the listener thread itself, is joined before a
    // new one starts.
    if (_thread.joinable())
        _thread.join();
    // The eventfd is kept across restarts and is closed only by stop, once no thread is left to
    // wake.
    if (_wakefd < 0)
        _wakefd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    TS_RETURN_IF(_wakefd < 0, false, "Console: cannot create the listener's wake-up descriptor: %s",
                 std::strerror(errno));
    // Accepting never blocks: a connection may be gone by the time the listener takes it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    _listenfd = fd;
    _acceptBackoffMs = 0;
    _running = true;
    // _running is set before the thread starts, so a second listen call fails at once; loop clears
    // it on exit.
    _thread = std::thread(&Console::loop, this);
    return true;
}

void Console::stop()
{
    if (_running)
    {
        _endThread = true;
        wake(_wakefd);
    }
    // A command callback may call stop on the listener thread itself.
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id())
        _thread.join();
    // While the thread still runs (stop was called from it), the wake-up descriptor stays open for
    // that loop and for a later listen.
    if (!_thread.joinable() && _wakefd >= 0)
    {
        ::close(_wakefd);
        _wakefd = -1;
    }
}

void Console::addCommand(const Command& command)
{
    auto copy = std::make_unique<Command>(command);
    std::lock_guard<std::mutex> lock(_commandsMutex);
    // Stored as a copy; a command of the same name replaces the earlier one, even while a copy of
    // the old one is running.
    _commands[copy->getName()] = std::move(copy);
}

void Console::delCommand(const std::string& name)
{
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands.erase(name);
}

void Console::setBindAddress(const std::string& address) { _bindAddress = address; }

void Console::log(const char* buf)
{
    // Checked without the lock; while sending is off, lines are dropped, not buffered.
    if (!_sendDebugStrings)
        return;
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    _DebugStrings.push_back(buf);
}

int Console::pollTimeoutMs() const
{
    const Clock::time_point now = Clock::now();
    Clock::time_point next = now + std::chrono::seconds(1);
    if (_acceptBackoffMs > 0)
        next = std::min(next, _acceptResumes);
    const auto limit = std::chrono::milliseconds(kClientIdleLimitMs);
    for (const auto& client : _clients)
    {
        if (client->outputWaiting)
            next = std::min(next, client->outputStalledSince + limit);
        if (client->holdsHalfInput())
            next = std::min(next, client->lastInput + limit);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    // One millisecond is added so poll does not wake just before a deadline, and the wait is
    // clamped to 0–1000 ms: a stall due in 250.4 ms gives 251.
    return static_cast<int>(std::max<long long>(0, std::min<long long>(ms + 1, 1000)));
}

void Console::loop()
{
    _running = true;
    std::vector<pollfd> fds;
    while (!_endThread)
    {
        fds.clear();
        fds.push_back({_wakefd, POLLIN, 0});
        const bool acceptNow = _acceptBackoffMs == 0 || Clock::now() >= _acceptResumes;
        // During an accept backoff the listening socket is left out as fd -1, which poll ignores.
        fds.push_back({acceptNow ? _listenfd : -1, POLLIN, 0});
        for (const auto& client : _clients)
        {
            short events = 0;
            // Reading stops while 4096 bytes of input are unhandled or 64 KiB of output waits;
            // clients whose peer has closed are not read at all.
            if (!client->ended && client->input.size() < kReadChunk && client->pendingOutput() < kPauseInputAtOutput)
                events |= POLLIN;
            if (client->pendingOutput() > 0)
                events |= POLLOUT;
            fds.push_back({client->fd, events, 0});
        }

        const int ready = ::poll(fds.data(), fds.size(), pollTimeoutMs());
        if (ready < 0)
        {
            if (errno != EINTR)
                tessera::log("Abnormal error in select()\n");
            continue;
        }
        if (fds[0].revents & POLLIN)
        {
            uint64_t count = 0;
            (void)!::read(_wakefd, &count, sizeof(count));
        }
        if (_endThread)
            break;

        // Clients first (those polled), then newcomers, so that indexes match the poll list.
        const size_t polled = fds.size() - 2;
        for (size_t i = 0; i < polled && i < _clients.size(); ++i)
            serve(*_clients[i], (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) != 0);
        // Clients are dropped back to front so that each erase does not shift the indexes still to
        // be checked.
        for (size_t i = _clients.size(); i-- > 0;)
        {
            if (_clients[i]->drop)
                dropClient(i);
        }
        if (fds[1].fd >= 0 && (fds[1].revents & POLLIN))
            acceptClients();

        // try_lock keeps a logging thread from stalling the loop, and the lines wait for a later
        // pass; each line is queued for every client.
        if (_DebugStringsMutex.try_lock())
        {
            for (const auto& line : _DebugStrings)
                for (const auto& client : _clients)
                    Utility::sendToConsole(client->fd, line.data(), line.length());
            _DebugStrings.clear();
            _DebugStringsMutex.unlock();
        }
    }

    // On exit every client is dropped and the listening socket closed; the eventfd is left for
    // stop.
    while (!_clients.empty())
        dropClient(_clients.size() - 1);
    ::close(_listenfd);
    _listenfd = -1;
    _running = false;
}

void Console::acceptClients()
{
    // A few per pass: a flood of connections must not starve the clients already served.
    for (int n = 0; n < 16; ++n)
    {
        sockaddr_storage address;
        socklen_t length = sizeof(address);
        const int fd =
            ::accept4(_listenfd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
        {
            // Other errors, including EAGAIN when the queue is empty or a connection vanished,
            // just end this pass.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            {
                // Out of descriptors or memory: the connection stays queued; retrying at once
                // would spin.
                if (_acceptBackoffMs == 0)
                    tessera::log("Console: cannot accept a client (%s); retrying after a pause", std::strerror(errno));
                // The backoff doubles from 50 ms up to 1000 ms: 50, 100, 200, 400, 800, 1000.
                _acceptBackoffMs =
                    _acceptBackoffMs == 0 ? kAcceptBackoffFirstMs : std::min(_acceptBackoffMs * 2, kAcceptBackoffMaxMs);
                _acceptResumes = Clock::now() + std::chrono::milliseconds(_acceptBackoffMs);
            }
            return;
        }
        _acceptBackoffMs = 0;
        if (_clients.size() >= kMaxClients)
        {
            // A refused client gets one non-blocking try at this notice and is then closed; a
            // notice that does not fit is lost.
            char text[96];
            const int n = std::snprintf(text, sizeof(text),
                                        "Console: too many clients (at most %zu); try again later\n", kMaxClients);
            (void)!::send(fd, text, static_cast<size_t>(n), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        auto client = std::make_unique<Client>(fd);
        {
            std::lock_guard<std::mutex> lock(s_registryMutex);
            // Registered before the prompt goes out, so sendPrompt queues the prompt instead of
            // sending it with a blocking send.
            s_registry[fd] = Registered{client->output, _wakefd, std::this_thread::get_id()};
        }
        _clients.push_back(std::move(client));
        sendPrompt(fd);
        // Flushed at once so the prompt reaches the new client before its first poll pass.
        _clients.back()->flush();
    }
}

void Console::dropClient(size_t index)
{
    Client& client = *_clients[index];
    if (client.upload)
        finishUpload(client, false);
    if (client.abort)
    {
        // Reset rather than close: a peer that stopped reading would keep its unsent output
        // (and the connection) alive in the kernel for as long as it likes.
        const linger reset{1, 0};
        ::setsockopt(client.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    }
    {
        std::lock_guard<std::mutex> lock(s_registryMutex);
        // Unregistered under the lock first, so a concurrent queueOutput either finishes with this
        // entry or no longer finds it.
        s_registry.erase(client.fd);
    }
    ::close(client.fd);
    _clients.erase(_clients.begin() + static_cast<std::ptrdiff_t>(index));
}

void Console::serve(Client& client, bool readable)
{
    if (readable && !receive(client))
    {
        client.drop = true;
        // A failed read drops the client without flushing its queued output.
        return;
    }
    process(client);
    if (!client.flush())
    {
        // A failed send or an overflowed queue resets the connection instead of closing it
        // gracefully.
        client.drop = client.abort = true;
        return;
    }
    const Clock::time_point now = Clock::now();
    const auto limit = std::chrono::milliseconds(kClientIdleLimitMs);
    if (client.outputWaiting && now - client.outputStalledSince >= limit)
    {
        client.drop = client.abort = true; // it stopped reading
        return;
    }
    if (client.ended)
    {
        // Whatever it left was handled above; what is still unsent goes now or never.
        client.drop = true;
        return;
    }
    // Input idle time is checked only while output is below the pause mark; a client blocked
    // behind its own output is judged by the stall limit instead.
    if (client.holdsHalfInput() && client.pendingOutput() < kPauseInputAtOutput && now - client.lastInput >= limit)
    {
        // A line or an upload left half-sent: as a failed read.
        if (client.state == Client::State::Line)
        {
            // The prompt goes first and then the error text, both flushed once before the drop.
            sendPrompt(client.fd);
            sendText(client.fd, "Unknown error!\n");
            client.flush();
        }
        client.drop = true;
    }
}

// Reads what is waiting (one chunk); false when the connection failed.
bool Console::receive(Client& client)
{
    char buffer[kReadChunk];
    for (;;)
    {
        // One successful read per call; the loop repeats only on EINTR.
        const ssize_t n = ::recv(client.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n > 0)
        {
            client.input.append(buffer, static_cast<size_t>(n));
            client.lastInput = Clock::now();
            return true;
        }
        if (n == 0)
        {
            client.ended = true;
            return true;
        }
        if (errno == EINTR)
            continue;
        // EAGAIN means nothing was waiting and keeps the client; any other error drops it.
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

void Console::process(Client& client)
{
    for (;;)
    {
        // Stops when the client is to be dropped, when the thread is ending, or when enough output
        // waits that more commands would only pile up more.
        if (client.drop || _endThread || client.pendingOutput() >= kPauseInputAtOutput)
            return;
        bool progressed = false;
        switch (client.state)
        {
        case Client::State::Line:
            progressed = processLine(client);
            break;
        case Client::State::UploadName:
            progressed = processUploadName(client);
            break;
        case Client::State::UploadData:
            progressed = processUploadData(client);
            break;
        case Client::State::Discard:
        {
            const size_t newline = client.input.find('\n');
            client.input.erase(0, newline == std::string::npos ? std::string::npos : newline + 1);
            if (newline != std::string::npos)
                client.state = Client::State::Line;
            progressed = newline != std::string::npos;
            break;
        }
        }
        if (!progressed)
            return;
        // Each step that consumed input counts as activity for the idle limit.
        client.lastInput = Clock::now();
    }
}

// One command line: up to 511 characters through the line feed. The first six decide whether
// it is an upload. False when more input is needed.
bool Console::processLine(Client& client)
{
    std::string& in = client.input;
    if (in.empty())
        return false;
    const size_t newline = in.find('\n');
    const size_t head = std::min<size_t>(in.size(), 6);
    // A line feed within the first six characters ends a short line, such as "help\n", before the
    // upload test.
    if (newline != std::string::npos && newline < head)
    {
        std::string line = in.substr(0, newline);
        in.erase(0, newline + 1);
        runLine(client, std::move(line), true);
        return true;
    }
    if (in.size() < 6)
    {
        // Fewer than six characters with no line feed wait for more input, unless the peer has
        // closed: then they run as a final line without a line feed.
        if (!client.ended)
            return false;
        std::string line = std::move(in);
        in.clear();
        runLine(client, std::move(line), false);
        return true;
    }
    if (in.compare(0, 6, "upload") == 0)
    {
        // With exactly "upload" buffered, the code waits for the seventh character to tell "upload
        // " from, for example, "uploadx".
        if (in.size() < 7 && !client.ended)
            return false;
        const bool space = in.size() >= 7 && in[6] == ' ';
        // Seven characters are removed either way, so "uploadxyz" loses "uploadx" and "yz" is read
        // as the next line.
        in.erase(0, std::min<size_t>(in.size(), 7));
        if (space)
        {
            client.state = Client::State::UploadName;
            client.uploadName.clear();
            client.uploadNameRead = 0;
            return true;
        }
        sendText(client.fd, "upload: invalid args! Type 'help' for options\n");
        sendPrompt(client.fd);
        return true;
    }
    if (newline != std::string::npos && newline < kMaxLine)
    {
        std::string line = in.substr(0, newline);
        in.erase(0, newline + 1);
        runLine(client, std::move(line), true);
        return true;
    }
    // With 511 or more characters and no line feed among the first 511, those 511 run as a line
    // without a line feed.
    if (in.size() >= kMaxLine || client.ended)
    {
        const size_t length = std::min(in.size(), kMaxLine);
        std::string line = in.substr(0, length);
        in.erase(0, length);
        runLine(client, std::move(line), false);
        return true;
    }
    return false;
}

void Console::runLine(Client& client, std::string line, bool gotNewline)
{
    // The line feed belongs to the line: "a|" ends in an empty (unknown) command.
    if (gotNewline)
        line += '\n';
    // Each separated piece is trimmed and run in order; the first unknown command sends its error
    // and skips the rest of the line, and one prompt follows the whole line.
    for (std::string& piece : Utility::split(line, _commandSeparator))
    {
        std::string error;
        if (!performCommand(client.fd, Utility::trim(piece), &error))
        {
            sendText(client.fd, error);
            break;
        }
    }
    sendPrompt(client.fd);
}

bool Console::performCommand(int fd, const std::string& text, std::string* error)
{
    // Splits on single spaces, so "cmd  x" gives "cmd", "", "x" and the args become " x" with a
    // leading space.
    std::vector<std::string> words = Utility::split(text, ' ');
    // Only an empty trimmed piece gives no words, since split returns nothing for an empty string.
    if (words.empty())
    {
        *error = "Unknown command. Type 'help' for options\n";
        return false;
    }

    // Run a copy outside the lock: the callback may add or delete commands.
    Command command;
    {
        std::lock_guard<std::mutex> lock(_commandsMutex);
        auto it = _commands.find(Utility::trim(words[0]));
        if (it == _commands.end())
        {
            *error = "Unknown command " + text + ". Type 'help' for options\n";
            return false;
        }
        command = *it->second;
    }

    std::string args;
    for (size_t i = 1; i < words.size(); ++i)
    {
        if (i > 1)
            args += ' ';
        args += Utility::trim(words[i]);
    }
    command.commandGeneric(fd, args);
    return true;
}

// The file name, up to a space; it must stay a plain file name inside the writable folder, so
// separators, "." and ".." are refused as well.
bool Console::processUploadName(Client& client)
{
    std::string& in = client.input;
    bool complete = false;
    bool invalid = false;
    bool lineEnded = false;
    size_t used = 0;
    // Reads up to the remaining name allowance; a space ends the name and is consumed with it.
    while (used < in.size() && client.uploadNameRead < kMaxUploadName)
    {
        const char c = in[used++];
        ++client.uploadNameRead;
        if (c == ' ')
        {
            complete = true;
            break;
        }
        if (isInvalidFilenameChar(c))
        {
            invalid = true;
            // Only a refused line feed ends the line; any other refused character leaves the rest
            // of the line to be discarded.
            lineEnded = c == '\n';
            break;
        }
        client.uploadName += c;
    }
    in.erase(0, used);
    complete = complete || (!invalid && client.uploadNameRead >= kMaxUploadName);
    if (!complete && !invalid)
    {
        // A peer that closes in the middle of the name is gone: nothing is written, no reply.
        if (client.ended)
            client.drop = true;
        return false;
    }

    const std::string& name = client.uploadName;
    // "." and ".." would name the folder itself or its parent; the separators are already refused
    // above.
    if (invalid || name.empty() || name == "." || name == "..")
    {
        // The rest of the line is file data: it must not run as commands.
        client.state = lineEnded ? Client::State::Line : Client::State::Discard;
        sendText(client.fd, "upload: invalid file name!\n");
        sendPrompt(client.fd);
        return true;
    }

    // The writable path is looked up once and then kept.
    if (_writablePath.empty())
        _writablePath = platform::getWritablePath();
    client.uploadPath = _writablePath + name;
    // The "wb" mode truncates an existing file of the same name.
    client.upload = std::fopen(client.uploadPath.c_str(), "wb");
    if (!client.upload)
    {
        client.state = Client::State::Discard;
        sendText(client.fd, "can't create file!\n");
        sendPrompt(client.fd);
        return true;
    }
    client.uploadBytes = 0;
    client.uploadWriteFailed = false;
    client.state = Client::State::UploadData;
    return true;
}

// Base64 in groups of four up to the line feed; a group cut short by it is not written.
bool Console::processUploadData(Client& client)
{
    std::string& in = client.input;
    size_t used = 0;
    bool finished = false;
    const size_t newline = in.find('\n');
    while (!finished)
    {
        // take is below 4 only when fewer than four bytes remain; such a tail waits for more input
        // unless a line feed cuts it.
        const size_t take = std::min<size_t>(4, in.size() - used);
        // A line feed inside the next group ends the upload there, and the bytes of that partial
        // group are dropped.
        if (newline != std::string::npos && newline < used + take)
        {
            used = newline + 1;
            finished = true;
            break;
        }
        if (take < 4)
            break;
        unsigned char* decoded = nullptr;
        // Each group of four decodes on its own; a group that decodes to nothing is skipped
        // without an error.
        const int length = base64Decode(reinterpret_cast<const unsigned char*>(in.data() + used), 4, &decoded);
        used += 4;
        if (length > 0)
        {
            client.uploadBytes += static_cast<size_t>(length);
            // Passing kMaxUploadSize stops the upload before this group is written; the partial
            // file is deleted and the rest of the line discarded.
            if (client.uploadBytes > kMaxUploadSize)
            {
                ccFree(decoded);
                in.erase(0, used);
                finishUpload(client, true);
                client.state = Client::State::Discard;
                char text[96];
                std::snprintf(text, sizeof(text), "upload: file too large (more than %zu bytes)!\n", kMaxUploadSize);
                sendText(client.fd, text);
                sendPrompt(client.fd);
                return true;
            }
            // A short write is recorded and the upload continues, so the failure is only logged at
            // the end.
            if (std::fwrite(decoded, 1, static_cast<size_t>(length), client.upload) != static_cast<size_t>(length))
                client.uploadWriteFailed = true;
        }
        ccFree(decoded);
    }
    in.erase(0, used);
    // Returns whether any group was consumed; a tail under four bytes stays in the input.
    if (!finished && !client.ended)
        return used > 0;
    // The line feed, or the peer closed: the file is complete.
    finishUpload(client, false);
    client.state = Client::State::Line;
    sendPrompt(client.fd);
    return true;
}

void Console::finishUpload(Client& client, bool removeFile)
{
    if (!client.upload)
        return;
    const bool closed = std::fclose(client.upload) == 0;
    client.upload = nullptr;
    // removeFile deletes the partial file; otherwise a failed write or close is only logged, and
    // the file stays.
    if (removeFile)
        ::unlink(client.uploadPath.c_str());
    else if (!closed || client.uploadWriteFailed)
        tessera::log("Console: upload of %s could not be written", client.uploadName.c_str());
}

} // namespace tessera
