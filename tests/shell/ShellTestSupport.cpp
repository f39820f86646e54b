/*
 * Provides the shell tests' shared tools: a local HTTP server that records multipart POSTs and
 * answers with a body, status and delay the test sets; a fork-and-exec runner that collects a
 * child's combined output under a deadline; plist and file helpers; a headless view made once per
 * process; and a fixture that points the platform folders at per-test temporary directories.
 * ReportServer's listener thread and the test thread share the recorded posts and the reply
 * settings under one mutex. start must run before url or waitForPosts mean anything, and stop
 * joins the listener thread.
 */
#include "ShellTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <httplib.h>

extern char** environ;

#include "core/AutoreleasePool.h"
#include "core/Director.h"
#include "platform/GLContextAttrs.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/FileUtils.h"
#include "platform/StandardUserDefaults.h"
#include "platform/UserDefault.h"
#include "platform/linux/AppPaths.h"

namespace shell_test {

ReportServer::ReportServer() : _server(std::make_unique<httplib::Server>()) {}

ReportServer::~ReportServer() { stop(); }

bool ReportServer::start()
{
    // The handler matches every path. Multipart parts without a filename become plain fields;
    // parts with one go to files and fileNames under the same field name, so a repeated field name
    // keeps only its last part.
    _server->Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
        Post post;
        post.path = req.path;
        for (const auto& part : req.files)
        {
            if (part.second.filename.empty())
            {
                post.fields[part.first] = part.second.content;
            }
            else
            {
                post.files[part.first] = part.second.content;
                post.fileNames[part.first] = part.second.filename;
            }
        }
        // The post is recorded and the reply settings are copied under the lock, then the sleep
        // happens outside it, so a slow reply never blocks posts() or waitForPosts on the test
        // thread.
        std::chrono::milliseconds delay;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _posts.push_back(post);
            delay = _delay;
            res.status = _status;
            res.set_content(_body, "text/plain");
        }
        if (delay.count() > 0)
            std::this_thread::sleep_for(delay);
    });
    // Binding before listening gives a free port at once; a result of zero or below means no port,
    // and start returns false without starting a thread.
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0)
        return false;
    // listen_after_bind blocks until stop(), hence its own thread; the loop below waits until the
    // server runs, so a test may post as soon as start returns.
    _thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void ReportServer::stop()
{
    // Only a started server has a joinable thread, so stop on a server that never started, or has
    // already stopped, does nothing; this lets the destructor call it unconditionally.
    if (_thread.joinable())
    {
        _server->stop();
        _thread.join();
    }
}

std::string ReportServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

void ReportServer::answer(const std::string& body, int status)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _body = body;
    _status = status;
}

std::vector<Post> ReportServer::posts() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _posts;
}

// Polls every 5 ms under the lock and returns true as soon as at least n posts are recorded, false
// once limit has passed; with a zero limit the loop never runs and the result is false.
bool ReportServer::waitForPosts(size_t n, std::chrono::milliseconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_posts.size() >= n)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

ProgramRun runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int timeoutMs)
{
    ProgramRun run;
    // Built before fork: a child of a threaded process may only make async-signal-safe calls.
    std::vector<std::string> args(argv);
    // The char* arrays point into the local copies args and env, which outlive execve, and the
    // extra entries come before every inherited environ entry.
    std::vector<char*> argp;
    for (std::string& a : args)
        argp.push_back(&a[0]);
    argp.push_back(nullptr);
    std::vector<std::string> env(environment);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);

    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the executed program, while the dup2 copies on stdout
    // and stderr lose that flag and survive execve. If pipe or fork fails, the run comes back with
    // exited false, exitCode -1 and no output.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return run;
    const pid_t pid = ::fork();
    if (pid < 0)
        return run;
    // In the child, exit code 127 reports an execve failure, so a missing program shows up as
    // exited with code 127.
    if (pid == 0)
    {
        ::dup2(fds[1], STDOUT_FILENO);
        ::dup2(fds[1], STDERR_FILENO);
        ::execve(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        // When the milliseconds left reach zero or below, the child is killed and the loop ends
        // with timedOut set; any output read so far is kept.
        const long left = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0)
        {
            ::kill(pid, SIGKILL);
            run.timedOut = true;
            break;
        }
        pollfd fd = {fds[0], POLLIN, 0};
        // Each wait lasts at most 100 ms so the deadline is checked again; for example, 250 ms
        // left gives a 100 ms poll. A timeout or poll error loops back to that check.
        if (::poll(&fd, 1, static_cast<int>(std::min(left, 100L))) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(fds[0], buffer, sizeof(buffer));
        // read returns 0 once every write end is closed; the parent closed its own above, so this
        // happens when the child, and anything it left holding the pipe, is gone.
        if (got <= 0)
            break;
        run.output.append(buffer, static_cast<size_t>(got));
    }
    ::close(fds[0]);
    // waitpid also reaps a child killed by SIGKILL; that child is not WIFEXITED, so exited is
    // false and exitCode -1.
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

void copyTree(const std::string& from, const std::string& to)
{
    // Missing parent folders are made too; the copy then puts the contents of from into to and
    // overwrites files already there.
    std::filesystem::create_directories(to);
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

tessera::CCEAGLView* headlessEaglView()
{
    using namespace tessera;
    // The view is retained so autorelease pool clears between tests leave it alive; a failed
    // creation leaves view null, so the next call tries again.
    static GLViewImpl* view = nullptr;
    if (!view)
    {
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
        view = GLViewImpl::createWithRect("shell", Rect(0, 0, 64, 64));
        if (!view)
            return nullptr;
        view->retain();
        Director::getInstance()->setOpenGLView(view);
    }
    return static_cast<CCEAGLView*>(view->getEAGLView());
}

// The leading \x01 byte marks an integer for plist(): integerEntry(3) gives "\x01" "3", which
// plist writes as <integer>3</integer>.
std::string integerEntry(int value) { return "\x01" + std::to_string(value); }

std::string plist(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& entry : entries)
    {
        out += "<key>" + entry.first + "</key>";
        // The integer marker is checked first, and then the exact texts "true" and "false" become
        // <true/> or <false/>, so neither text can be written as a string; keys and values are
        // inserted without escaping.
        if (!entry.second.empty() && entry.second[0] == '\x01')
            out += "<integer>" + entry.second.substr(1) + "</integer>\n";
        else if (entry.second == "true" || entry.second == "false")
            out += "<" + entry.second + "/>\n";
        else
            out += "<string>" + entry.second + "</string>\n";
    }
    return out + "</dict>\n</plist>\n";
}

std::string captureLog(const std::function<void()>& fn)
{
    ::testing::internal::CaptureStdout();
    fn();
    return ::testing::internal::GetCapturedStdout();
}

std::string readFile(const std::string& path)
{
    // A missing or unreadable file gives an empty string, the same as an empty file.
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path)
{
    struct stat info
    {};
    // True for any existing entry, folders included.
    return ::stat(path.c_str(), &info) == 0;
}

std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list; the names are sorted so tests can
    // compare against a fixed list whatever order readdir uses.
    if (DIR* dir = ::opendir(path.c_str()))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ShellFoldersTest::SetUp()
{
    // The folders are set before relaunch, which makes this test's first FileUtils instance.
    tessera::platform::setBundlePath(bundle.path());
    tessera::platform::setWritablePath(writable.path());
    tessera::platform::setCachesPath(caches.path());
    relaunch();
}

void ShellFoldersTest::TearDown()
{
    // Same reset as relaunch but without a new FileUtils; then the current autorelease pool is
    // cleared so objects autoreleased during the test go before the temporary folders are removed.
    tessera::UserDefault::destroyInstance();
    tessera::platform::StandardUserDefaults::reset();
    tessera::FileUtils::destroyInstance();
    tessera::PoolManager::getInstance()->getCurrentPool()->clear();
}

void ShellFoldersTest::relaunch()
{
    tessera::UserDefault::destroyInstance();
    tessera::platform::StandardUserDefaults::reset();
    tessera::FileUtils::destroyInstance();
    // getInstance makes the new FileUtils here, and popup notification is turned off on it.
    tessera::FileUtils::getInstance()->setPopupNotify(false);
}

} // namespace shell_test
