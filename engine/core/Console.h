#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"

namespace tessera {

// Debug command server on TCP, served by its own listener thread. Clients get the
// prompt "> ", send commands separated by the command separator, and may upload a
// base64 file into the writable folder. Listens on the loopback address unless
// another address is set explicitly with setBindAddress.
//
// The listener serves every client from one poll loop with non-blocking sockets: each client
// has its own input and output buffers and its own deadlines, so a slow or non-reading client
// never holds up the others. At most kMaxClients are served (one more is told so and closed),
// an upload may hold at most kMaxUploadSize bytes, and a failing accept (out of descriptors)
// is retried after a growing pause instead of at once.
class Console : public Ref
{
public:
    static constexpr size_t kMaxClients = 16;
    static constexpr size_t kMaxUploadSize = size_t(16) << 20;
    // A client whose pending output makes no progress for this long, or that keeps a command
    // line or an upload half-sent for this long, is dropped.
    static constexpr int kClientIdleLimitMs = 5000;

    class Utility
    {
    public:
        static std::string& ltrim(std::string& s);
        static std::string& rtrim(std::string& s);
        static std::string& trim(std::string& s);

        static std::vector<std::string>& split(const std::string& s, char delim, std::vector<std::string>& elems);
        static std::vector<std::string> split(const std::string& s, char delim);

        // To a client of a running console: queued for that client's own sends (the length,
        // or 0 when the client already holds more unsent output than it may). To any other
        // socket: sent whole in pieces of at most 512 bytes, retrying partial sends; stops early
        // only when the peer is gone. Never raises SIGPIPE.
        static ssize_t sendToConsole(int fd, const void* buffer, size_t length, int flags = 0);
        static ssize_t mydprintf(int sock, const char* format, ...)
#if defined(__GNUC__)
            __attribute__((format(printf, 2, 3)))
#endif
            ;

        static const std::string _prompt;
    };

    class Command
    {
    public:
        using Callback = std::function<void(int fd, const std::string& args)>;

        Command();
        Command(const std::string& name, const std::string& help);
        Command(const std::string& name, const std::string& help, const Callback& callback);
        Command(const Command& other);
        Command(Command&& other) noexcept;
        Command& operator=(const Command& other);
        Command& operator=(Command&& other) noexcept;
        ~Command();

        void addSubCommand(const Command& subCommand);
        const Command* getSubCommand(const std::string& name) const;
        void delSubCommand(const std::string& name);

        void commandHelp(int fd, const std::string& args);
        void commandGeneric(int fd, const std::string& args);

        const std::string& getName() const { return _name; }
        const std::string& getHelp() const { return _help; }

    private:
        std::string _name;
        std::string _help;
        Callback _callback;
        std::unordered_map<std::string, std::unique_ptr<Command>> _subCommands;
    };

    Console();
    ~Console() override;

    virtual char getCommandSeparator() const { return _commandSeparator; }
    virtual void setCommandSeparator(char separator) { _commandSeparator = separator; }

    bool listenOnTCP(int port);
    bool listenOnFileDescriptor(int fd);
    void stop();

    void addCommand(const Command& command);
    void delCommand(const std::string& name);

    // Numeric address for the next listenOnTCP. Empty (the default) is the
    // loopback address 127.0.0.1; "0.0.0.0" or "::" listen on every interface.
    void setBindAddress(const std::string& address);
    bool isIpv6Server() const { return _isIpv6Server; }

    // Queues a line for the clients while debug forwarding is on (it never is).
    void log(const char* buf);

private:
    struct Client;

    void loop();
    void acceptClients();
    void serve(Client& client, bool readable);
    bool receive(Client& client);
    void process(Client& client);
    bool processLine(Client& client);
    bool processUploadName(Client& client);
    bool processUploadData(Client& client);
    void runLine(Client& client, std::string line, bool gotNewline);
    bool performCommand(int fd, const std::string& text, std::string* error);
    void finishUpload(Client& client, bool removeFile);
    void dropClient(size_t index);
    int pollTimeoutMs() const;

    char _commandSeparator = '|';
    int _listenfd = -1;
    int _wakefd = -1; // eventfd: wakes the listener for stop() and for output queued by other threads
    std::vector<std::unique_ptr<Client>> _clients;
    std::thread _thread;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endThread{false};
    std::atomic<bool> _isIpv6Server{false};

    // Added and removed on the main thread while the listener looks commands up.
    std::mutex _commandsMutex;
    std::unordered_map<std::string, std::unique_ptr<Command>> _commands;

    bool _sendDebugStrings = false;
    std::mutex _DebugStringsMutex;
    std::vector<std::string> _DebugStrings;

    std::string _bindAddress;
    std::string _writablePath;

    // After a failed accept the listen socket rests until then.
    std::chrono::steady_clock::time_point _acceptResumes;
    int _acceptBackoffMs = 0;
};

} // namespace tessera
