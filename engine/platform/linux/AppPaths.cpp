/*
 * Resolves the bundle, writable and caches folders the engine uses, each ending in a slash. An
 * explicit setting or a command-line flag wins. Otherwise a TESSERA_ environment variable, then
 * the XDG variable or HOME, then a fixed folder under /tmp. Each value is computed on first
 * request and kept in a static guarded by one mutex. The writable and caches folders are created
 * on disk when first resolved or set.
 */
#include "platform/linux/AppPaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {
namespace platform {

namespace {

std::mutex s_mutex;
std::string s_bundlePath;
std::string s_writablePath;
std::string s_cachesPath;

std::string withSlash(std::string path)
{
    // An empty path becomes "/".
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

std::string defaultBundlePath()
{
    // A variable set to an empty string counts as unset.
    if (const char* env = std::getenv("TESSERA_BUNDLE"); env && *env)
        return withSlash(env);
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)))
        return withSlash(cwd);
    return "./";
}

std::string defaultWritablePath()
{
    if (const char* env = std::getenv("TESSERA_WRITABLE"); env && *env)
        return withSlash(env);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return withSlash(std::string(xdg) + "/tessera");
    if (const char* home = std::getenv("HOME"); home && *home)
        return withSlash(std::string(home) + "/.local/share/tessera");
    return "/tmp/tessera/";
}

std::string defaultCachesPath()
{
    if (const char* env = std::getenv("TESSERA_CACHES"); env && *env)
        return withSlash(env);
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return withSlash(std::string(xdg) + "/tessera");
    if (const char* home = std::getenv("HOME"); home && *home)
        return withSlash(std::string(home) + "/.cache/tessera");
    return "/tmp/tessera-cache/";
}

} // namespace

const std::string& getBundlePath()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // An empty value means not yet resolved, so the default is worked out here once.
    if (s_bundlePath.empty())
        s_bundlePath = defaultBundlePath();
    return s_bundlePath;
}

const std::string& getWritablePath()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_writablePath.empty())
    {
        s_writablePath = defaultWritablePath();
        makeDirectories(s_writablePath);
    }
    return s_writablePath;
}

void setBundlePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    // Setting an empty path resets it, so the next getter resolves the default again.
    s_bundlePath = path.empty() ? std::string() : withSlash(path);
}

void setWritablePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_writablePath = path.empty() ? std::string() : withSlash(path);
    if (!s_writablePath.empty())
        makeDirectories(s_writablePath);
}

const std::string& getCachesPath()
{
    std::lock_guard<std::mutex> lock(s_mutex);
    if (s_cachesPath.empty())
    {
        s_cachesPath = defaultCachesPath();
        makeDirectories(s_cachesPath);
    }
    return s_cachesPath;
}

void setCachesPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    s_cachesPath = path.empty() ? std::string() : withSlash(path);
    if (!s_cachesPath.empty())
        makeDirectories(s_cachesPath);
}

namespace {

// A relative folder from the command line is taken from the working folder, once: the engine
// later hands these paths to code that does not resolve them the same way.
std::string fromWorkingFolder(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char cwd[4096];
    return getcwd(cwd, sizeof(cwd)) ? withSlash(cwd) + path : path;
}

} // namespace

void parseCommandLine(int argc, char** argv)
{
    // Stops one short of the end so that each flag still has a value after it; ++i consumes that
    // value. Unknown arguments are skipped.
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--bundle") == 0)
            setBundlePath(fromWorkingFolder(argv[++i]));
        else if (std::strcmp(argv[i], "--writable") == 0)
            setWritablePath(fromWorkingFolder(argv[++i]));
    }
}

bool makeDirectories(const std::string& path, mode_t mode)
{
    if (path.empty())
        return false;
    std::string partial;
    partial.reserve(path.size());
    // Each prefix ending at a slash, and the whole path, is created in turn. For "/a/b/" that is
    // "/a/" and then "/a/b/", while the bare root is skipped. A prefix that already exists is not
    // an error.
    for (size_t i = 0; i < path.size(); ++i)
    {
        partial.push_back(path[i]);
        if (path[i] == '/' || i + 1 == path.size())
        {
            if (partial == "/")
                continue;
            if (mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
                return false;
        }
    }
    struct stat st;
    // The final check fails when the path exists but is not a folder, and sets errno to ENOTDIR.
    if (stat(path.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
    {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace platform
} // namespace tessera
