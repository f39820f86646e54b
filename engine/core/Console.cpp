#include "core/Console.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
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

// The characters an uploaded file name may not hold.
const char invalid_filename_char[] = {':', '/', '\\', '?', '%', '*', '<', '>', '"', '|', '\r', '\n', '\t'};

constexpr int kListenBacklog = 50;
constexpr size_t kSendPiece = 512;
// A client that neither reads nor writes for this long is treated as gone, so a
// stalled peer cannot hold the listener (and stop()) forever.
constexpr int kClientIdleLimitMs = 5000;
constexpr int kPollSliceMs = 200;

bool isInvalidFilenameChar(char c)
{
    return c == '\0' || std::find(std::begin(invalid_filename_char), std::end(invalid_filename_char), c) !=
                            std::end(invalid_filename_char);
}

// Full send with retries: interrupted and partial sends go on, a full socket
// buffer is waited for up to the idle limit. Returns the bytes sent.
ssize_t sendAll(int fd, const char* data, size_t length, int flags)
{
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
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitedMs < kClientIdleLimitMs)
        {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, kPollSliceMs);
            waitedMs += kPollSliceMs;
            continue;
        }
        break;
    }
    return static_cast<ssize_t>(sent);
}

bool sendText(int fd, const std::string& text)
{
    return Console::Utility::sendToConsole(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// The prompt goes out directly: sendToConsole refuses it by design.
bool sendPrompt(int fd)
{
    const std::string& prompt = Console::Utility::_prompt;
    return sendAll(fd, prompt.data(), prompt.size(), 0) == static_cast<ssize_t>(prompt.size());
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
    s.erase(std::find_if(s.rbegin(), s.rend(), [](unsigned char c) { return !std::isspace(c); }).base(), s.end());
    return s;
}

std::string& Console::Utility::trim(std::string& s) { return ltrim(rtrim(s)); }

std::vector<std::string>& Console::Utility::split(const std::string& s, char delim, std::vector<std::string>& elems)
{
    size_t start = 0;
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
    if (length == _prompt.length() && std::memcmp(buffer, _prompt.data(), length) == 0)
    {
        std::fprintf(stderr, "bad parameter error: a buffer is the prompt string.\n");
        return 0;
    }
    return sendAll(fd, static_cast<const char*>(buffer), length, flags);
}

ssize_t Console::Utility::mydprintf(int sock, const char* format, ...)
{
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
        if (it->second->_callback)
            it->second->_callback(fd, args);
        return;
    }
    if (_callback)
        _callback(fd, args);
}

// ---- Console ----

Console::Console()
{
    FD_ZERO(&_read_set);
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
    if (fd < 0 || fd >= FD_SETSIZE)
    {
        tessera::log("Console: socket %d cannot be watched", fd);
        return false;
    }
    if (_thread.joinable())
        _thread.join();
    _listenfd = fd;
    _running = true;
    _thread = std::thread(&Console::loop, this);
    return true;
}

void Console::stop()
{
    if (_running)
        _endThread = true;
    // A command callback may call stop on the listener thread itself.
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id())
        _thread.join();
}

void Console::addCommand(const Command& command)
{
    auto copy = std::make_unique<Command>(command);
    std::lock_guard<std::mutex> lock(_commandsMutex);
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
    if (!_sendDebugStrings)
        return;
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    _DebugStrings.push_back(buf);
}

void Console::loop()
{
    _running = true;
    FD_ZERO(&_read_set);
    FD_SET(_listenfd, &_read_set);
    _maxfd = _listenfd;

    while (!_endThread)
    {
        fd_set copySet = _read_set;
        timeval timeout{1, 0};
        int ready = ::select(_maxfd + 1, &copySet, nullptr, nullptr, &timeout);
        if (ready < 0)
        {
            if (errno != EINTR)
                tessera::log("Abnormal error in select()\n");
            continue;
        }
        if (ready > 0 && FD_ISSET(_listenfd, &copySet))
        {
            addClient();
            if (--ready == 0)
                continue;
        }

        std::vector<int> toRemove;
        for (int fd : _fds)
        {
            if (ready <= 0)
                break;
            if (!FD_ISSET(fd, &copySet))
                continue;
            --ready;
            int waiting = 0;
            if (::ioctl(fd, FIONREAD, &waiting) < 0)
            {
                tessera::log("Abnormal error in ioctl()\n");
                toRemove.push_back(fd);
                break;
            }
            if (waiting == 0 || !parseCommand(fd))
                toRemove.push_back(fd);
        }
        for (int fd : toRemove)
        {
            FD_CLR(fd, &_read_set);
            _fds.erase(std::remove(_fds.begin(), _fds.end(), fd), _fds.end());
            ::close(fd);
        }

        if (_DebugStringsMutex.try_lock())
        {
            for (const auto& line : _DebugStrings)
                for (int fd : _fds)
                    Utility::sendToConsole(fd, line.data(), line.length());
            _DebugStrings.clear();
            _DebugStringsMutex.unlock();
        }
    }

    for (int fd : _fds)
        ::close(fd);
    _fds.clear();
    ::close(_listenfd);
    _listenfd = -1;
    FD_ZERO(&_read_set);
    _running = false;
}

void Console::addClient()
{
    sockaddr_storage address;
    socklen_t length = sizeof(address);
    int fd = ::accept4(_listenfd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (fd >= FD_SETSIZE)
    {
        ::close(fd);
        return;
    }
    // Blocking sends give up after a while instead of hanging on a peer that stopped reading.
    timeval sendTimeout{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof(sendTimeout));

    FD_SET(fd, &_read_set);
    _fds.push_back(fd);
    _maxfd = std::max(_maxfd, fd);
    sendPrompt(fd);
}

int Console::readByte(int fd, char* c)
{
    int waitedMs = 0;
    for (;;)
    {
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, kPollSliceMs);
        if (ready == 0)
        {
            waitedMs += kPollSliceMs;
            if (_endThread || waitedMs >= kClientIdleLimitMs)
            {
                errno = ETIMEDOUT;
                return -1;
            }
            continue;
        }
        if (ready < 0 && errno != EINTR)
            return -1;
        ssize_t n = ::recv(fd, c, 1, 0);
        if (n == 1)
            return 1;
        if (n == 0)
            return 0;
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
    }
}

ssize_t Console::readLine(int fd, char* buf, size_t maxBytes, bool* gotNewline)
{
    *gotNewline = false;
    size_t count = 0;
    while (count < maxBytes)
    {
        char c;
        int n = readByte(fd, &c);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        if (c == '\n')
        {
            *gotNewline = true;
            break;
        }
        buf[count++] = c;
    }
    return static_cast<ssize_t>(count);
}

void Console::discardLine(int fd)
{
    char c;
    while (readByte(fd, &c) == 1 && c != '\n')
    {}
}

bool Console::parseCommand(int fd)
{
    char buf[512];
    bool gotNewline = false;
    ssize_t count = readLine(fd, buf, 6, &gotNewline);
    if (count < 0)
        return false;

    if (count == 6 && std::memcmp(buf, "upload", 6) == 0)
    {
        char c = 0;
        if (readByte(fd, &c) == 1 && c == ' ')
        {
            if (!commandUpload(fd))
                return false;
        }
        else if (!sendText(fd, "upload: invalid args! Type 'help' for options\n"))
        {
            return false;
        }
        return sendPrompt(fd);
    }

    std::string line(buf, static_cast<size_t>(count));
    if (!gotNewline)
    {
        ssize_t rest = readLine(fd, buf, 505, &gotNewline);
        if (rest < 0)
        {
            sendPrompt(fd);
            sendText(fd, "Unknown error!\n");
            return false;
        }
        line.append(buf, static_cast<size_t>(rest));
    }
    // The line feed belongs to the line: "a|" ends in an empty (unknown) command.
    if (gotNewline)
        line += '\n';

    for (std::string& piece : Utility::split(line, _commandSeparator))
    {
        std::string error;
        if (!performCommand(fd, Utility::trim(piece), &error))
        {
            if (!sendText(fd, error))
                return false;
            break;
        }
    }
    return sendPrompt(fd);
}

bool Console::performCommand(int fd, const std::string& text, std::string* error)
{
    std::vector<std::string> words = Utility::split(text, ' ');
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

bool Console::commandUpload(int fd)
{
    // The name ends at a space; it must stay a plain file name inside the
    // writable folder, so separators, "." and ".." are refused as well.
    std::string name;
    bool lineEnded = false;
    bool connected = true;
    bool invalid = false;
    for (int i = 0; i < 511; ++i)
    {
        char c;
        int n = readByte(fd, &c);
        if (n <= 0)
        {
            connected = false;
            break;
        }
        if (c == ' ')
            break;
        if (isInvalidFilenameChar(c))
        {
            invalid = true;
            lineEnded = c == '\n';
            break;
        }
        name += c;
    }
    if (!connected)
        return false;
    if (invalid || name.empty() || name == "." || name == "..")
    {
        // The rest of the line is file data: it must not run as commands.
        if (!lineEnded)
            discardLine(fd);
        return sendText(fd, "upload: invalid file name!\n");
    }

    if (_writablePath.empty())
        _writablePath = platform::getWritablePath();
    const std::string path = _writablePath + name;
    FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp)
    {
        discardLine(fd);
        return sendText(fd, "can't create file!\n");
    }

    bool writeFailed = false;
    for (;;)
    {
        unsigned char group[4] = {'=', '=', '=', '='};
        int filled = 0;
        bool stop = false;
        while (filled < 4)
        {
            char c;
            if (readByte(fd, &c) != 1 || c == '\n')
            {
                stop = true;
                break;
            }
            group[filled++] = static_cast<unsigned char>(c);
        }
        if (stop)
            break;
        unsigned char* decoded = nullptr;
        int length = base64Decode(group, 4, &decoded);
        if (length > 0 && std::fwrite(decoded, 1, static_cast<size_t>(length), fp) != static_cast<size_t>(length))
            writeFailed = true;
        ccFree(decoded);
    }
    if (std::fclose(fp) != 0 || writeFailed)
        tessera::log("Console: upload of %s could not be written", name.c_str());
    return true;
}

} // namespace tessera
