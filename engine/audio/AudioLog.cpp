/*
 * Builds one log line in memory (header, formatted text, then a line end if missing) and writes it
 * to standard output in a single call.
 */
#include "audio/AudioLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace tessera {
namespace audio {

void audioLog(char level, const char* tag, int number, const char* format, ...)
{
    char head[96];
    std::snprintf(head, sizeof(head), "%c/%s (%d): ", level, tag, number);
    std::string line = head;

    char text[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // vsnprintf returns the full length it needed, so a longer text is formatted again into a
    // buffer one byte larger for the terminator, which is then dropped; the argument list restarts
    // because the first pass consumed it.
    if (length >= static_cast<int>(sizeof(text)))
    {
        std::string large(static_cast<size_t>(length) + 1, '\0');
        va_start(args, format);
        std::vsnprintf(&large[0], large.size(), format, args);
        va_end(args);
        large.resize(static_cast<size_t>(length));
        line += large;
    }
    else if (length > 0)
    {
        line += text;
    }
    if (line.empty() || line.back() != '\n')
        line += '\n';
    // One write per line, so lines of several threads do not interleave.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace audio
} // namespace tessera
