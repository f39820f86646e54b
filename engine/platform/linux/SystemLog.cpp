/*
 * Formats printf-style arguments into one string and hands it to the engine log as a single "%s"
 * argument, so its text is never formatted a second time.
 */
#include "platform/linux/SystemLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/Log.h"

namespace tessera {
namespace platform {

void systemLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass consumes a va_list, so it works on a copy and args stays usable for the
    // real pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(&text[0], text.size() + 1, format, args);
    va_end(args);
    log("%s", text.c_str());
}

} // namespace platform
} // namespace tessera
