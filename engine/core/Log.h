#pragma once

namespace tessera {

// One line per call: printf-style, newline added, to stdout and the debug log.
void log(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace tessera
