#pragma once

#include <sys/select.h>
#include <sys/types.h>

#include <atomic>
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
class Console : public Ref
{
public:
    class Utility
    {
    public:
        static std::string& ltrim(std::string& s);
        static std::string& rtrim(std::string& s);
        static std::string& trim(std::string& s);

        static std::vector<std::string>& split(const std::string& s, char delim, std::vector<std::string>& elems);
        static std::vector<std::string> split(const std::string& s, char delim);

        // Sends the whole buffer in pieces of at most 512 bytes, retrying partial
        // sends; stops early only when the client is gone. Never raises SIGPIPE.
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
    void loop();
    void addClient();
    bool parseCommand(int fd);
    bool performCommand(int fd, const std::string& text, std::string* error);
    bool commandUpload(int fd);
    void discardLine(int fd);
    int readByte(int fd, char* c);
    ssize_t readLine(int fd, char* buf, size_t maxBytes, bool* gotNewline);

    char _commandSeparator = '|';
    int _listenfd = -1;
    int _maxfd = -1;
    std::vector<int> _fds;
    std::thread _thread;
    fd_set _read_set;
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
};

} // namespace tessera
