/*
 * Saves and loads a download's resume record as a small text file: a magic first line, then
 * key=value lines for url, offset, etag and last-modified. read accepts only a regular file no
 * larger than kMaxRecordSize that starts with the magic line, has a valid non-negative offset and
 * a non-empty url, and only then replaces *this. write refuses values with line breaks or NUL,
 * writes the whole text to a unique sibling, flushes it and renames it over the path, so a reader
 * sees either the old record or the new one.
 */
#include "network/DownloadResumeRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {
namespace network {

namespace {

const char* const kMagic = "tessera-download-resume 1";
// A record is a few hundred bytes; anything larger is not one of ours.
const off_t kMaxRecordSize = 64 * 1024;

// True when the value has no CR, LF or NUL; any of them would split it into extra lines or cut it
// short, so the value read back would not match the one written.
bool isSingleLine(const std::string& value)
{
    return value.find_first_of("\r\n", 0) == std::string::npos && value.find('\0') == std::string::npos;
}

// Loops until every byte is written, since write may take only part of the buffer; EINTR retries,
// while an error or a zero-byte write gives false.
bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// A weak tag (starting "W/") cannot guard a byte range, so the date is used instead; e.g. etag
// "W/x" with an empty lastModified gives an empty string.
std::string DownloadResumeRecord::validator() const
{
    if (!etag.empty() && etag.compare(0, 2, "W/") != 0)
        return etag;
    return lastModified;
}

bool DownloadResumeRecord::read(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    std::string text;
    // A non-regular or oversized file leaves text empty, which then fails because no magic line is
    // found.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxRecordSize)
    {
        // Reads up to the size fstat reported; a short read ends the loop and the text is cut down
        // to the bytes that arrived.
        text.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < text.size())
        {
            const ssize_t n = ::read(fd, &text[done], text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        text.resize(done);
    }
    ::close(fd);

    DownloadResumeRecord record;
    bool magic = false;
    bool hasOffset = false;
    size_t start = 0;
    while (start < text.size())
    {
        // The last line needs no trailing newline: without one it runs to the end of the text.
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // The first line must equal the magic line exactly; anything else rejects the whole file
        // at once.
        if (!magic)
        {
            if (line != kMagic)
                return false;
            magic = true;
            continue;
        }
        const size_t eq = line.find('=');
        // Lines without '=' are skipped, as are unknown keys; a repeated key keeps its last value.
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "url")
            record.url = value;
        else if (key == "etag")
            record.etag = value;
        else if (key == "last-modified")
            record.lastModified = value;
        else if (key == "offset")
        {
            char* rest = nullptr;
            // errno is cleared so an overflow, which strtoll reports through ERANGE, can be seen;
            // e.g. "12a" leaves rest at 'a' and is refused, as are "-5" and an empty value.
            errno = 0;
            const long long number = std::strtoll(value.c_str(), &rest, 10);
            if (errno != 0 || rest == value.c_str() || *rest != '\0' || number < 0)
                return false;
            record.offset = number;
            hasOffset = true;
        }
    }
    // magic is still false only for empty text; url and offset are required, while etag and the
    // date may be empty.
    if (!magic || !hasOffset || record.url.empty())
        return false;
    *this = std::move(record);
    return true;
}

bool DownloadResumeRecord::write(const std::string& path) const
{
    // Refused before any file is touched, with errno EINVAL left for the caller.
    if (!isSingleLine(url) || !isSingleLine(etag) || !isSingleLine(lastModified))
    {
        errno = EINVAL;
        return false;
    }
    // The magic line comes first, then one key per line, every line ended by a newline.
    const std::string text = std::string(kMagic) + "\nurl=" + url + "\noffset=" + std::to_string(offset) +
                             "\netag=" + etag + "\nlast-modified=" + lastModified + "\n";

    // mkostemp replaces the six X with a unique suffix and creates the file in the same directory,
    // so the rename below stays within one file system and replaces the path atomically.
    std::string sibling = path + ".XXXXXX";
    const int fd = ::mkostemp(&sibling[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    // fsync comes before the rename so the record's name never points at data not yet on disk.
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    // Saved at once: close and unlink below may overwrite errno.
    int error = errno;
    // A close failure counts only when nothing failed before, so the first error is the one
    // reported.
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(sibling.c_str(), path.c_str()) == 0)
        return true;
    // When the rename itself failed, its errno replaces the saved one; a failed write, fsync or
    // close keeps its own.
    if (ok)
        error = errno;
    ::unlink(sibling.c_str());
    // Restored after unlink so the caller sees the cause of the failure, not the result of the
    // cleanup.
    errno = error;
    return false;
}

} // namespace network
} // namespace tessera
