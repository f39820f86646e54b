#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/Console.h"

namespace tessera {

namespace {

constexpr size_t kLogBufferSize = 16 * 1024;
// glibc reports formatting errors (bad wide characters, overflow) whatever the
// buffer size, so doubling is bounded instead of running until memory is gone.
constexpr size_t kMaxErrorRetrySize = 1024 * 1024;

// One lock for the shared buffer, the file and the console pointer: lines from
// different threads never mix, and a console being destroyed is never called.
std::mutex s_logMutex;
char sbuf[kLogBufferSize];
FILE* flog = nullptr;
Console* s_console = nullptr;

} // namespace

void log(const char* format, ...)
{
    std::lock_guard<std::mutex> lock(s_logMutex);

    size_t size = kLogBufferSize;
    char* buffer = sbuf;
    char* heap = nullptr;
    int length = 0;
    for (;;)
    {
        va_list args;
        va_start(args, format);
        // Three bytes stay free: the line feed and the terminating zero always fit.
        length = std::vsnprintf(buffer, size - 3, format, args);
        va_end(args);
        if (length >= 0 && static_cast<size_t>(length) <= size - 4)
            break;
        if (length < 0)
        {
            if (size >= kMaxErrorRetrySize)
            {
                std::free(heap);
                return;
            }
            size *= 2;
        }
        else
        {
            size = static_cast<size_t>(length) + 4;
        }
        std::free(heap);
        heap = static_cast<char*>(std::malloc(size));
        if (!heap)
            return;
        buffer = heap;
    }

    buffer[length] = '\n';
    buffer[length + 1] = '\0';
    const size_t lineLength = static_cast<size_t>(length) + 1;

    std::fwrite(buffer, 1, lineLength, stdout);
    std::fflush(stdout);

    if (s_console)
        s_console->log(buffer);

    if (flog)
    {
        std::fwrite(buffer, 1, lineLength, flog);
        std::fflush(flog);
    }

    std::free(heap);
}

namespace logging {

bool openLogFile(const char* path)
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    if (flog)
        std::fclose(flog);
    flog = path ? std::fopen(path, "wb") : nullptr;
    return flog != nullptr;
}

void closeLogFile()
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    if (flog)
        std::fclose(flog);
    flog = nullptr;
}

void setConsole(Console* console)
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    s_console = console;
}

void removeConsole(Console* console)
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    if (s_console == console)
        s_console = nullptr;
}

} // namespace logging

} // namespace tessera
