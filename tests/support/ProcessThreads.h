#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

namespace tessera_test {

// Threads of this process that keep(task directory name) accepts. A joined
// thread can stay listed for a moment after the join returns (the kernel wakes
// the joiner before it reaps the task): a check that a count came back waits.
template <typename Keep> int countThreads(Keep keep)
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.' && keep(entry->d_name) ? 1 : 0;
        closedir(dir);
    }
    return count;
}

inline int threadCount()
{
    return countThreads([](const char*) { return true; });
}

inline int threadsNamed(const std::string& name)
{
    return countThreads([&name](const char* task) {
        std::ifstream comm(std::string("/proc/self/task/") + task + "/comm");
        std::string line;
        std::getline(comm, line);
        return line == name;
    });
}

} // namespace tessera_test
