#pragma once

namespace tessera {
namespace platform {

// Stand-in for the system log the device's shell classes write to: one line per call, through the
// engine log (standard output and the debug log file).
void systemLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

} // namespace platform
} // namespace tessera
