// A console command added by a script: the console's listener thread receives
// it, but the script's function runs on the main thread (the scheduler's
// queue), never on the console's own thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "EngineFixture.h"
#include "core/Console.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "scripting/lua/LuaBasicConversions.h"

namespace luahost_test {
namespace {

std::thread::id s_mainThread;

// onMainThread() -> whether the caller runs on the test's own thread.
int onMainThread(lua_State* L)
{
    lua_pushboolean(L, std::this_thread::get_id() == s_mainThread);
    return 1;
}

int listeningPort(tessera::Console* console)
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        socklen_t length = sizeof(addr);
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
        close(fd);
        const int port = ntohs(addr.sin_port);
        if (console->listenOnTCP(port))
            return port;
    }
    return 0;
}

TEST_F(LuaEngineTest, ConsoleCommandOfAScriptRunsOnTheMainThread)
{
    s_mainThread = std::this_thread::get_id();
    tessera::Director* director = tessera::Director::getInstance();
    ASSERT_NE(director, nullptr);
    auto* console = new tessera::Console();
    const int port = listeningPort(console);
    ASSERT_NE(port, 0);
    lua_register(L, "onMainThread", onMainThread);
    tessera::object_to_luaval<tessera::Console>(L, "cc.Console", console);
    lua_setglobal(L, "console");
    run("seen = {} "
        "assert(rawequal(console:addCommand({name = 'hello', help = 'greets'}, function(fd, args) "
        "  seen[#seen + 1] = {type(fd), args, onMainThread()} end), console))");

    int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    const std::string line = "hello big world\n";
    ASSERT_EQ(send(client, line.data(), line.size(), MSG_NOSIGNAL), static_cast<ssize_t>(line.size()));

    // The console thread has the command well within this time; it must not
    // have entered the Lua state itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run("assert(#seen == 0, 'the function ran on the console thread')");
    bool ran = false;
    for (int i = 0; i < 200 && !ran; ++i)
    {
        director->getScheduler()->update(0.0f);
        run("ran = #seen > 0");
        lua_getglobal(L, "ran");
        ran = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (!ran)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ran) << "the command never reached the script";
    run("assert(#seen == 1 and seen[1][1] == 'number' and seen[1][2] == 'big world' and seen[1][3] == true, "
        "string.format('%s %s %s', tostring(seen[1][1]), tostring(seen[1][2]), tostring(seen[1][3])))");
    close(client);
    console->stop();
    console->release();
}

} // namespace
} // namespace luahost_test
