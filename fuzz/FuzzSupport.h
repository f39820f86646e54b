#pragma once

// Shared by the fuzz targets that read from files: a private folder that holds the one input file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fuzz_support {

// A folder of its own for this process, made on first use (ends with '/').
inline const std::string& scratchFolder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/tessera-fuzz-XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        return std::string(name) + "/";
    }();
    return folder;
}

// Writes the input to `name` in the scratch folder; returns the full path.
inline std::string writeInput(const char* name, const uint8_t* data, size_t size)
{
    const std::string path = scratchFolder() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        std::abort();
    return path;
}

} // namespace fuzz_support
