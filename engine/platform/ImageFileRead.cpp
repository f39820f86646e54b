/*
 * Reads a whole file into a `Data` through stdio and `ccMalloc`, and extracts a path's lower-cased
 * extension.
 */
#include "platform/ImageFileRead.h"

#include <cctype>
#include <cstdio>

#include "core/Log.h"
#include "core/QWAllocator.h"

namespace tessera
{

Data readImageFile(const std::string& fullPath)
{
    Data data;
    if (fullPath.empty()) return data;
    std::FILE* file = std::fopen(fullPath.c_str(), "rb");
    if (!file)
    {
        log("tessera: fopen failed: %s", fullPath.c_str());
        return data;
    }
    long size = -1;
    // The size is taken by seeking to the end. A failed seek, a failed `ftell` or an empty file
    // all return an empty `Data`.
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size <= 0 || std::fseek(file, 0, SEEK_SET) != 0)
    {
        std::fclose(file);
        return data;
    }
    auto* bytes = static_cast<unsigned char*>(ccMalloc(static_cast<size_t>(size)));
    if (!bytes)
    {
        std::fclose(file);
        return data;
    }
    const size_t read = std::fread(bytes, 1, static_cast<size_t>(size), file);
    std::fclose(file);
    // A short read frees the buffer, so `data` is only set when every byte arrived.
    if (read != static_cast<size_t>(size))
    {
        log("tessera: read failed: %s", fullPath.c_str());
        ccFree(bytes);
        return data;
    }
    data.fastSet(bytes, size);
    return data;
}

std::string imageFileExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory name. For example, "dir.v2/file" gives
    // "", while "a/B.PNG" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string extension = path.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace tessera
