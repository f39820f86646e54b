#pragma once

#include <dirent.h>

#include <fstream>
#include <string>

namespace tessera_test {

// Threads of this process, or those of them with the given name. A joined
// thread can stay listed for a moment after the join returns (the kernel wakes
// the joiner before it reaps the task): a check that a count came back waits.
inline int threadsNamed(const std::string* name)
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task"))
    {
        while (dirent* entry = readdir(dir))
        {
            if (entry->d_name[0] == '.')
                continue;
            if (name)
            {
                std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
                std::string line;
                std::getline(comm, line);
                if (line != *name)
                    continue;
            }
            ++count;
        }
        closedir(dir);
    }
    return count;
}

inline int threadsNamed(const std::string& name) { return threadsNamed(&name); }

inline int threadCount() { return threadsNamed(nullptr); }

} // namespace tessera_test
