#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/AppPaths.h"

namespace tessera_test {

namespace {
int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

void removeTree(const std::string& path) { nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }

// Folders still alive at exit: a death-test child leaves through std::exit, which skips
// its fixture's destructors. Only folders this process made are removed, so a forked
// child never takes its parent's.
struct LiveFolders
{
    std::mutex mutex;
    std::set<std::pair<pid_t, std::string>> folders;
};

LiveFolders& liveFolders()
{
    static LiveFolders* live = [] {
        std::atexit([] {
            LiveFolders& folders = liveFolders();
            std::lock_guard<std::mutex> lock(folders.mutex);
            for (const auto& [owner, path] : folders.folders)
                if (owner == getpid())
                    removeTree(path);
            folders.folders.clear();
        });
        return new LiveFolders();
    }();
    return *live;
}
} // namespace

TempDir::TempDir()
{
    // $TMPDIR when set (a machine whose /tmp is full or small), else /tmp.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tessera-test-XXXXXX";
    const char* made = mkdtemp(pattern.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    _path = std::string(made) + "/";
    LiveFolders& live = liveFolders();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.folders.emplace(getpid(), _path);
}

TempDir::~TempDir()
{
    removeTree(_path);
    LiveFolders& live = liveFolders();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.folders.erase({getpid(), _path});
}

void TempDir::write(const std::string& relative, const std::string& bytes) const
{
    std::string full = file(relative);
    auto slash = full.rfind('/');
    if (slash != std::string::npos)
        tessera::platform::makeDirectories(full.substr(0, slash + 1));
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(const std::string& relative) const
{
    std::ifstream in(file(relative), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace tessera_test
