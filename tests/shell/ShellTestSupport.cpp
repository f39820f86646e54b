#include "ShellTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <httplib.h>

#include "core/AutoreleasePool.h"
#include "platform/FileUtils.h"
#include "platform/StandardUserDefaults.h"
#include "platform/UserDefault.h"
#include "platform/linux/AppPaths.h"

namespace shell_test {

ReportServer::ReportServer() : _server(std::make_unique<httplib::Server>()) {}

ReportServer::~ReportServer() { stop(); }

bool ReportServer::start()
{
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
    _port = _server->bind_to_any_port("127.0.0.1");
    if (_port <= 0)
        return false;
    _thread = std::thread([this] { _server->listen_after_bind(); });
    while (!_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void ReportServer::stop()
{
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

std::string integerEntry(int value) { return "\x01" + std::to_string(value); }

std::string plist(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& entry : entries)
    {
        out += "<key>" + entry.first + "</key>";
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
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0;
}

std::vector<std::string> listFolder(const std::string& path)
{
    std::vector<std::string> names;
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
    tessera::platform::setBundlePath(bundle.path());
    tessera::platform::setWritablePath(writable.path());
    tessera::platform::setCachesPath(caches.path());
    relaunch();
}

void ShellFoldersTest::TearDown()
{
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
    tessera::FileUtils::getInstance()->setPopupNotify(false);
}

} // namespace shell_test
