/*
 * Tests the TCP debug Console end to end from the client side. A fixture starts a console on a
 * free loopback port, with the writable folder in a temp directory, and Client objects connect,
 * send lines and read until the "> " prompt. The tests cover command parsing with bars and
 * trimming, help and sub-commands, base64 uploads with their name and size checks, fairness
 * between clients, client and descriptor limits, and shutdown. Other tests call the
 * Console::Utility helpers directly over socket pairs. One test runs in a child process because it
 * lowers the descriptor limit, and reports failures through its exit code.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Console.h"
#include "core/Log.h"
#include "platform/linux/AppPaths.h"
#include "support/TempDir.h"

using namespace tessera;
using tessera_test::TempDir;

namespace {

const std::string kPrompt = "> ";

// Expected reply to a line whose command is not registered, e.g. "Unknown command help. Type
// 'help' for options\n". No test registers help, so "help\n" serves as a probe that the session is
// still parsing lines.
std::string unknown(const std::string& text) { return "Unknown command " + text + ". Type 'help' for options\n"; }

// Binds a loopback socket to port 0 so the kernel picks a free port, reads the choice back with
// getsockname, then closes the socket so the console can bind that same port.
int freeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t length = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

// Counts the entries of /proc/self/fd. The . and .. entries and the descriptor opendir itself uses
// are included, so only the difference between two counts is meaningful.
int openFdCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd"))
    {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// One TCP client on 127.0.0.1.
class Client
{
public:
    // Takes over a socket that is already connected.
    struct Connected
    {
        int fd;
    };
    // Adopts a descriptor that is already connected; the destructor closes it.
    explicit Client(Connected socket) : _fd(socket.fd), _connected(true) {}

    // Connects at once. connected() reports whether connect succeeded, and the destructor closes
    // the descriptor either way.
    explicit Client(int port)
    {
        _fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    ~Client() { close(); }
    void close()
    {
        if (_fd >= 0)
            ::close(_fd);
        _fd = -1;
    }
    bool connected() const { return _connected; }

    void send(const std::string& text)
    {
        // MSG_NOSIGNAL makes a closed peer fail the assertion instead of raising SIGPIPE; a short
        // send also fails it.
        ASSERT_EQ(::send(_fd, text.data(), text.size(), MSG_NOSIGNAL), (ssize_t)text.size());
    }

    // Everything received until the text ends with the prompt (or 5 s pass).
    std::string untilPrompt()
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // The suffix test runs before each read, so the loop stops as soon as the collected
            // text ends with "> ". End of stream or a recv error also stops it. Each poll waits at
            // most 100 ms so the 5 s deadline is checked regularly.
            if (text.size() >= kPrompt.size() &&
                text.compare(text.size() - kPrompt.size(), kPrompt.size(), kPrompt) == 0)
                break;
            pollfd p{_fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buf[4096];
            ssize_t n = recv(_fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            text.append(buf, static_cast<size_t>(n));
        }
        return text;
    }

    // Sends without waiting for the peer; false when the socket buffer is full.
    bool trySend(const std::string& text)
    {
        // MSG_DONTWAIT turns a full send buffer into a short or failed send, which the flood test
        // uses to detect that the server has stopped reading.
        return ::send(_fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == (ssize_t)text.size();
    }

    // Reads until the server closes the connection (true) or the time runs out (false).
    bool closedWithin(int ms, std::string* received = nullptr)
    {
        // Any data read while waiting is appended to received, when given. recv returning 0 (an
        // orderly close) or an error counts as closed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline)
        {
            pollfd p{_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buf[65536];
            ssize_t n = recv(_fd, buf, sizeof(buf), 0);
            if (n <= 0)
                return true;
            if (received)
                received->append(buf, static_cast<size_t>(n));
        }
        return false;
    }

    int fd() const { return _fd; }

    // What arrives within the given time (used to prove nothing more comes).
    std::string drain(int ms)
    {
        std::string text;
        pollfd p{_fd, POLLIN, 0};
        // Each wait lasts up to ms, and the loop ends at the first quiet interval. So it returns
        // after at least ms, and later while data keeps arriving.
        while (poll(&p, 1, ms) > 0)
        {
            char buf[4096];
            ssize_t n = recv(_fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            text.append(buf, static_cast<size_t>(n));
        }
        return text;
    }

private:
    int _fd = -1;
    bool _connected = false;
};

struct ConsoleDeleter
{
    // The console is disposed of through release(), not delete.
    void operator()(Console* console) const { console->release(); }
};

class ConsoleSession : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the Console is built, so files written under the writable path, such as the
        // qw_debug.log the hostile-name test expects, end up in this test's temp folder.
        platform::setWritablePath(dir.path());
        console.reset(new Console());
        port = freeLoopbackPort();
        ASSERT_TRUE(console->listenOnTCP(port));
    }

    std::unique_ptr<Client> connect()
    {
        auto client = std::make_unique<Client>(port);
        EXPECT_TRUE(client->connected());
        // Each new connection must start with exactly the prompt and nothing more.
        EXPECT_EQ(client->untilPrompt(), kPrompt) << "a new client is greeted with the prompt";
        return client;
    }

    TempDir dir;
    std::unique_ptr<Console, ConsoleDeleter> console;
    int port = 0;
};

} // namespace

TEST_F(ConsoleSession, UnknownCommandsAreAnsweredAndTheSessionGoesOn)
{
    auto client = connect();
    struct Case
    {
        std::string line;
        std::string reply;
    };
    // An empty line gives a message without a name. Surrounding spaces are trimmed before the
    // lookup. Upload with no arguments is answered by the upload command itself.
    const Case cases[] = {
        {"help\n", unknown("help") + kPrompt},
        {"  spaced out  \n", unknown("spaced out") + kPrompt},
        {"\n", "Unknown command. Type 'help' for options\n" + kPrompt},
        {"upload\n", "upload: invalid args! Type 'help' for options\n" + kPrompt},
    };
    for (const auto& c : cases)
    {
        client->send(c.line);
        EXPECT_EQ(client->untilPrompt(), c.reply) << "line: " << c.line;
    }

    // Log lines are never forwarded to clients.
    testing::internal::CaptureStdout();
    log("a log line");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(client->drain(300), "");
}

TEST_F(ConsoleSession, CommandsRunInOrderUntilTheFirstUnknownOne)
{
    std::mutex mutex;
    std::vector<std::string> calls;
    auto recorder = [&](const std::string& name) {
        // Commands run on the console's side, so the record is guarded by the mutex. name is
        // captured by value because each returned lambda outlives the recorder call that made it.
        return [&, name](int, const std::string& args) {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(name + "(" + args + ")");
        };
    };
    console->addCommand(Console::Command("a", "", recorder("a")));
    console->addCommand(Console::Command("c", "", recorder("c")));
    auto client = connect();

    struct Case
    {
        std::string line;
        std::string reply;
        std::vector<std::string> calls;
    };
    // Pieces run left to right, and the first unknown or empty piece ends the line: in "a|b|c", a
    // runs, b is reported and c never runs. Spaces around a piece are trimmed but kept inside its
    // arguments ("one  two"). A trailing bar is still reported as an empty command, unlike
    // Utility::split, which drops one trailing empty piece.
    const Case cases[] = {
        {"a|b|c\n", unknown("b") + kPrompt, {"a()"}},
        {" a | c \n", kPrompt, {"a()", "c()"}},
        {"a one  two|c x\n", kPrompt, {"a(one  two)", "c(x)"}},
        {"c||a\n", "Unknown command. Type 'help' for options\n" + kPrompt, {"c()"}},
        {"a|\n", "Unknown command. Type 'help' for options\n" + kPrompt, {"a()"}},
    };
    for (const auto& c : cases)
    {
        {
            // Cleared under the lock because the callbacks write to the vector from the console's
            // side.
            std::lock_guard<std::mutex> lock(mutex);
            calls.clear();
        }
        client->send(c.line);
        EXPECT_EQ(client->untilPrompt(), c.reply) << "line: " << c.line;
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(calls, c.calls) << "line: " << c.line;
    }

    // Once removed, the name is unknown again.
    console->delCommand("a");
    client->send("a\n");
    EXPECT_EQ(client->untilPrompt(), unknown("a") + kPrompt);
}

TEST_F(ConsoleSession, CommandHelpAndSubCommands)
{
    std::atomic<int> subCalls{0};
    std::string subArgs;
    Console::Command command("tool", "Does tool things");
    command.addSubCommand(Console::Command("run", "runs it", [&](int, const std::string& args) {
        subArgs = args;
        ++subCalls;
    }));
    command.addSubCommand(Console::Command("a-rather-long-name", "long one"));
    command.addSubCommand(Console::Command("hidden", ""));
    console->addCommand(command);
    auto client = connect();

    client->send("tool help\n");
    const std::string help = client->untilPrompt();
    // Help output starts with the command's own text, then one line per sub-command, padded with
    // tabs by name length: "run" gets three tabs before its text, "a-rather-long-name" gets one.
    EXPECT_EQ(help.rfind("Does tool things\n", 0), 0u) << help;
    EXPECT_NE(help.find("\trun\t\t\truns it\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\ta-rather-long-name\tlong one\n"), std::string::npos) << help;
    EXPECT_EQ(help.find("hidden"), std::string::npos) << "commands without help are not listed";

    client->send("tool -h\n");
    EXPECT_EQ(client->untilPrompt(), help);

    // The sub-command's handler receives the arguments with its own name still in front: "run
    // fast", not "fast".
    client->send("tool run fast\n");
    EXPECT_EQ(client->untilPrompt(), kPrompt);
    EXPECT_EQ(subCalls.load(), 1);
    EXPECT_EQ(subArgs, "run fast");
}

TEST_F(ConsoleSession, UploadWritesTheDecodedFileIntoTheWritableFolder)
{
    auto client = connect();
    // The file name comes first, then the base64 data; QUJDRA== must be stored as the four bytes
    // ABCD checked below.
    client->send("upload hello.bin QUJDRA==\n");
    EXPECT_EQ(client->untilPrompt(), kPrompt);
    EXPECT_EQ(dir.read("hello.bin"), "ABCD");

    // A group cut short by the line feed is not written.
    client->send("upload cut.bin QUJDRA\n");
    EXPECT_EQ(client->untilPrompt(), kPrompt);
    EXPECT_EQ(dir.read("cut.bin"), "ABC");

    // The same name again replaces the file.
    client->send("upload hello.bin SGk=\n");
    EXPECT_EQ(client->untilPrompt(), kPrompt);
    EXPECT_EQ(dir.read("hello.bin"), "Hi");

    client->send("help\n");
    EXPECT_EQ(client->untilPrompt(), unknown("help") + kPrompt) << "the protocol stays in step after uploads";
}

TEST_F(ConsoleSession, HostileUploadNamesAreRefused)
{
    // The process id keeps parallel test runs from sharing the escape target under /tmp.
    const std::string outside = "tessera-console-escape-" + std::to_string(getpid());
    // Each name climbs out of the folder, uses a separator, a colon or a wildcard, or is empty.
    // The empty name leaves two spaces between upload and the data.
    const std::string names[] = {
        "../" + outside, "..", ".", "", "sub/file", "/tmp/" + outside, "a\\b", "c:x", "what?", "star*",
    };
    auto client = connect();
    for (const auto& name : names)
    {
        client->send("upload " + name + " QUJD\n");
        EXPECT_EQ(client->untilPrompt(), "upload: invalid file name!\n" + kPrompt) << "name: '" << name << "'";
        // The rest of the refused line is file data and must not run as a command.
        client->send("help\n");
        EXPECT_EQ(client->untilPrompt(), unknown("help") + kPrompt) << "name: '" << name << "'";
    }
    // Neither the absolute name nor the ../ name may have created a file outside the temp folder.
    EXPECT_NE(access(("/tmp/" + outside).c_str(), F_OK), 0);

    std::vector<std::string> entries;
    if (DIR* d = opendir(dir.path().c_str()))
    {
        while (dirent* e = readdir(d))
            entries.push_back(e->d_name);
        closedir(d);
    }
    // The sorted listing must hold only the log file besides . and .., so no refused upload left a
    // file behind.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".", "..", "qw_debug.log"}));
}

TEST_F(ConsoleSession, ADroppedClientIsClosed)
{
    // Let the listener settle, then count descriptors around one client's life.
    auto first = connect();
    first.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int before = openFdCount();

    auto client = connect();
    client->send("help\n");
    client->untilPrompt();
    client.reset();

    int after = -1;
    // Re-counts up to 50 times at 100 ms intervals, about 5 s, because the server notices the
    // close asynchronously.
    for (int i = 0; i < 50 && after != before; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = openFdCount();
    }
    EXPECT_EQ(after, before) << "the server side of a closed connection must be closed too";
}

TEST_F(ConsoleSession, ListensOnLoopbackByDefault)
{
    EXPECT_FALSE(console->isIpv6Server());
    char expected[32];
    // /proc/net/tcp writes local_address as eight hex digits of address, a colon, then four hex
    // digits of port, with loopback shown as 0100007F. So port 5000 becomes "0100007F:1388".
    std::snprintf(expected, sizeof(expected), "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    bool found = false;
    while (std::getline(table, line))
    {
        // sl local_address rem_address st ...; 0A is LISTEN.
        char local[64], remote[64], state[8];
        int sl;
        // The port part after the first nine characters selects this port's LISTEN row; the full
        // string must then match, so a socket bound to any other address fails the check.
        if (std::sscanf(line.c_str(), "%d: %63s %63s %7s", &sl, local, remote, state) == 4 &&
            std::string(state) == "0A" && std::string(local).substr(9) == std::string(expected).substr(9))
        {
            EXPECT_EQ(std::string(local), expected);
            found = true;
        }
    }
    EXPECT_TRUE(found) << "no listening socket on port " << port;

    // listenOnFileDescriptor must return false while the console is already listening.
    EXPECT_FALSE(console->listenOnFileDescriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)))
        << "a running console refuses a second listen";
}

TEST(Console, BindAddressMustBeNumeric)
{
    TempDir dir;
    platform::setWritablePath(dir.path());
    std::unique_ptr<Console, ConsoleDeleter> console(new Console());
    // A name rather than a numeric address: listenOnTCP fails and prints a net_listen error on
    // stderr, captured here.
    console->setBindAddress("not-an-address");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(console->listenOnTCP(freeLoopbackPort()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("net_listen error for"), std::string::npos);
}

TEST(Console, StopReturnsPromptlyWhileAClientHoldsAHalfLine)
{
    TempDir dir;
    platform::setWritablePath(dir.path());
    std::unique_ptr<Console, ConsoleDeleter> console(new Console());
    const int port = freeLoopbackPort();
    ASSERT_TRUE(console->listenOnTCP(port));
    Client client(port);
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.untilPrompt(), kPrompt);
    // Leaves an unfinished line in the console's buffer. The 200 ms pause lets the server read it,
    // and stop must not wait for the line to end.
    client.send("upl");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    const auto start = std::chrono::steady_clock::now();
    console->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(ConsoleUtility, SplitAndTrim)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"", {}},          {"a", {"a"}},  {"a|b", {"a", "b"}}, {"a||b", {"a", "", "b"}},
        {"|a", {"", "a"}}, {"a|", {"a"}}, {"a||", {"a", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Console::Utility::split(c.text, '|'), c.pieces) << "text: " << c.text;

    std::vector<std::string> appended{"x"};
    // This overload appends to the vector passed in instead of replacing its contents.
    Console::Utility::split("y|z", '|', appended);
    EXPECT_EQ(appended, (std::vector<std::string>{"x", "y", "z"}));

    // ltrim changes s in place: rtrim then works on the already left-trimmed string and gives
    // "word", not " \t word".
    std::string s = " \t word \r\n";
    EXPECT_EQ(Console::Utility::ltrim(s), "word \r\n");
    EXPECT_EQ(Console::Utility::rtrim(s), "word");
}

TEST(ConsoleUtility, SendToConsole)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);

    testing::internal::CaptureStderr();
    // A buffer that is exactly the two prompt bytes is refused: the call returns 0 and reports the
    // error on stderr.
    EXPECT_EQ(Console::Utility::sendToConsole(fds[0], "> ", 2), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bad parameter error: a buffer is the prompt string."),
              std::string::npos);

    // mydprintf formats like printf onto the descriptor and returns the number of bytes written:
    // "42:x\n" is 5.
    EXPECT_EQ(Console::Utility::mydprintf(fds[0], "%d:%s\n", 42, "x"), 5);
    char buf[16] = {0};
    EXPECT_EQ(recv(fds[1], buf, sizeof(buf), 0), 5);
    EXPECT_STREQ(buf, "42:x\n");

    // A full socket buffer gives partial sends: everything still arrives, in order.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    std::string big(1 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>('a' + i % 23);
    std::string received;
    std::thread reader([&] {
        char chunk[1000];
        while (received.size() < big.size())
        {
            ssize_t n = recv(fds[1], chunk, sizeof(chunk), 0);
            if (n <= 0)
                break;
            received.append(chunk, static_cast<size_t>(n));
            // Occasional 50 µs pauses keep the reader behind the writer, so the buffer keeps
            // filling up.
            if (received.size() % 50 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    EXPECT_EQ(Console::Utility::sendToConsole(fds[0], big.data(), big.size()), static_cast<ssize_t>(big.size()));
    reader.join();
    EXPECT_TRUE(received == big) << "received " << received.size() << " of " << big.size() << " bytes";

    // A vanished peer ends the send without SIGPIPE killing the process.
    close(fds[1]);
    EXPECT_LT(Console::Utility::sendToConsole(fds[0], "line\n", 5), 5);
    close(fds[0]);
}

// One client that trickles half a line and one that asks for a lot and never reads must not
// hold up a third: each client has its own buffers and deadlines.
TEST_F(ConsoleSession, SlowAndNonReadingClientsDoNotHoldUpOthers)
{
    // Each flood line queues four 64 KiB chunks, 256 KiB in all, for a client that never reads
    // them.
    const std::string chunk(64 * 1024, 'x');
    console->addCommand(Console::Command("flood", "", [&](int fd, const std::string&) {
        for (int i = 0; i < 4; ++i)
            Console::Utility::sendToConsole(fd, chunk.data(), chunk.size());
    }));
    console->addCommand(
        Console::Command("ping", "", [](int fd, const std::string&) { Console::Utility::mydprintf(fd, "pong\n"); }));

    auto slow = connect();
    auto silent = connect();
    auto normal = connect();

    // The silent one asks for megabytes and reads nothing, until its socket takes no more.
    for (int i = 0; i < 200 && silent->trySend("flood\n"); ++i)
    {}
    slow->send("pi");

    std::atomic<bool> trickling{true};
    // Sends the rest of the slow client's line one byte every 150 ms. Its 28 bytes take about 4 s,
    // longer than the twenty pings below.
    std::thread trickle([&] {
        const std::string text = "ng|ping|ping|ping|ping|ping\n";
        for (size_t i = 0; trickling && i < text.size(); ++i)
        {
            slow->send(text.substr(i, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
    });

    auto worst = std::chrono::milliseconds(0);
    // Twenty round trips, 50 ms apart, while the other two clients stall; the slowest must stay
    // under 500 ms.
    for (int i = 0; i < 20; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        normal->send("ping\n");
        EXPECT_EQ(normal->untilPrompt(), "pong\n" + kPrompt) << i;
        worst = std::max(
            worst, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_LT(worst.count(), 500) << "the normal client waited";
    trickle.join();
    // Set after join, so it never cuts the trickle short: the whole line has been sent by this
    // point.
    trickling = false;

    // The slow one is served once its line is complete.
    EXPECT_EQ(slow->untilPrompt(), "pong\npong\npong\npong\npong\npong\n" + kPrompt);

    // The silent one, its output stuck for the idle limit, is dropped (seen without reading it).
    pollfd p{silent->fd(), POLLRDHUP, 0};
    EXPECT_EQ(poll(&p, 1, Console::kClientIdleLimitMs + 5000), 1);
    EXPECT_NE(p.revents & (POLLRDHUP | POLLHUP | POLLERR), 0);

    normal->send("ping\n");
    EXPECT_EQ(normal->untilPrompt(), "pong\n" + kPrompt) << "the others stay connected";
}

TEST_F(ConsoleSession, ClientsBeyondTheCapAreToldAndClosed)
{
    std::vector<std::unique_ptr<Client>> clients;
    // Fills every place, and each connection is checked for its greeting prompt.
    for (size_t i = 0; i < Console::kMaxClients; ++i)
        clients.push_back(connect());

    Client extra(port);
    ASSERT_TRUE(extra.connected());
    std::string reply;
    // The extra connection is accepted only to receive the refusal line and then be closed, within
    // 3 s.
    EXPECT_TRUE(extra.closedWithin(3000, &reply));
    EXPECT_EQ(reply, "Console: too many clients (at most 16); try again later\n");

    clients.front()->send("help\n");
    EXPECT_EQ(clients.front()->untilPrompt(), unknown("help") + kPrompt);

    // A place that frees up is taken by the next client.
    clients.pop_back();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto next = connect();
    next->send("help\n");
    EXPECT_EQ(next->untilPrompt(), unknown("help") + kPrompt);
}

TEST_F(ConsoleSession, UploadsLargerThanTheCapAreRefusedAndRemoved)
{
    auto client = connect();
    // Three decoded bytes per group: one group more than the cap holds.
    const size_t groups = Console::kMaxUploadSize / 3 + 1;
    std::string line = "upload big.bin ";
    line.reserve(line.size() + groups * 4 + 16);
    for (size_t i = 0; i < groups; ++i)
        line += "QUJD";
    line += "\nhelp\n";
    // The line is over 22 MB, more than the socket buffers hold. It is sent from a thread while
    // this one reads replies; sending on this thread would block with nobody reading.
    std::thread sender([&] { client->send(line); });
    std::string reply = client->untilPrompt();
    sender.join();
    // untilPrompt stops at the first prompt, so the reply to help may still be pending and is read
    // by a second call.
    if (reply.find(unknown("help")) == std::string::npos)
        reply += client->untilPrompt();
    EXPECT_EQ(reply, "upload: file too large (more than 16777216 bytes)!\n" + kPrompt + unknown("help") + kPrompt)
        << "the rest of the line is not run";
    EXPECT_NE(access(dir.file("big.bin").c_str(), F_OK), 0) << "the cut file is removed";
}

// Descriptors are polled, not put in a select set: numbers above its limit of 1024 are served.
TEST_F(ConsoleSession, DescriptorsAboveTheSelectLimitAreServed)
{
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Needs room to raise the soft limit to 1300 descriptors.
    if (limit.rlim_max < 1300)
        GTEST_SKIP() << "the descriptor limit is too low";
    const rlimit saved = limit;
    limit.rlim_cur = 1300;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> fillers;
    // Duplicates stdin until it gets a descriptor numbered 1100 or more, or dup fails. The sockets
    // opened next then get numbers above select's 1024 limit.
    while (true)
    {
        const int fd = dup(0);
        if (fd < 0)
            break;
        fillers.push_back(fd);
        if (fd >= 1100)
            break;
    }
    auto client = connect();
    client->send("help\n");
    EXPECT_EQ(client->untilPrompt(), unknown("help") + kPrompt);
    EXPECT_GE(client->fd(), 1100) << "the accepted socket is numbered higher still";
    // The fillers are closed and the saved limit restored so later tests run with the usual
    // descriptor table.
    for (int fd : fillers)
        close(fd);
    client.reset();
    setrlimit(RLIMIT_NOFILE, &saved);
}

// Out of descriptors, accept fails while the connection stays queued: the listener pauses
// instead of spinning, and takes the client once descriptors are free again.
namespace {

// Runs in a child process (it lowers the descriptor limit); the exit code says what failed.
int acceptFailuresBackOffChild()
{
    TempDir dir;
    platform::setWritablePath(dir.path());
    // Never released: the child process ends through std::_Exit right after this function returns.
    Console* console = new Console();
    const int port = freeLoopbackPort();
    if (!console->listenOnTCP(port))
        return 2;
    // The client's socket exists before the descriptor table is filled; it connects after.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Stdout is captured so the listener's accept-failure message can be checked at the end.
    testing::internal::CaptureStdout();
    rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    const rlimit saved = limit;
    // Leaves room for eight more descriptors, which the dup loop then uses up, so the listener's
    // accept finds none free.
    limit.rlim_cur = static_cast<rlim_t>(openFdCount() + 8);
    setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> fillers;
    for (int filler; (filler = dup(0)) >= 0;)
        fillers.push_back(filler);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes the handshake and queues the connection without accept, so connect
    // succeeds even though the server cannot take it yet. Connecting needs no new descriptor.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
        return 3;
    Client client(Client::Connected{fd});

    rusage before, after;
    // Measures CPU time over 1.5 s of waiting: more than 500 ms of user plus system time means the
    // listener keeps retrying accept without a pause.
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    getrusage(RUSAGE_SELF, &after);
    auto ms = [](const rusage& u) {
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    if (ms(after) - ms(before) > 500)
        return 4; // spinning

    // Freeing descriptors lets the paused listener accept the queued client, which must then get
    // its prompt and a working session.
    for (int filler : fillers)
        close(filler);
    setrlimit(RLIMIT_NOFILE, &saved);
    if (client.untilPrompt() != kPrompt)
        return 5;
    if (testing::internal::GetCapturedStdout().find("Console: cannot accept a client (Too many open files)") ==
        std::string::npos)
        return 7;
    client.send("help\n");
    if (client.untilPrompt() != unknown("help") + kPrompt)
        return 6;
    return 0;
}

} // namespace

TEST(Console, AcceptFailuresBackOff)
{
    // Runs the child in a death-test subprocess. std::_Exit passes its code straight out without
    // running destructors or atexit handlers, and exit code 0 means every check passed.
    EXPECT_EXIT(std::_Exit(acceptFailuresBackOffChild()), ::testing::ExitedWithCode(0), "");
}
