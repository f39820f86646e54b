#pragma once

#include <cstdint>
#include <string>

namespace tessera {
namespace network {

// What a later file task needs to go on with a partial download: kept in a small text file
// beside the temporary file, replaced atomically.
struct DownloadResumeRecord
{
    std::string url;
    int64_t offset = 0;
    std::string etag;
    std::string lastModified;

    // The If-Range value: a strong entity tag, else the modification date, else empty (the
    // partial body cannot be checked against the server's file and must not be resumed).
    std::string validator() const;

    // False when the file is missing, too large or not a record.
    bool read(const std::string& path);
    // Writes a sibling file and renames it over `path`; false (errno set) on failure.
    bool write(const std::string& path) const;
};

} // namespace network
} // namespace tessera
