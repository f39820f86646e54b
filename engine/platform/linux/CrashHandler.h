#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tessera {
namespace platform {

// Stand-in for the crash-report kit's capture. Handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT and SIGTRAP run on an alternate stack and, using only async-signal-safe calls, write
// into the reports folder a small report "<id>.dmp" (signal, code, fault address, registers, a
// libunwind backtrace of the crashing thread, the memory map for symbolising it) and then its
// configuration "Config-<id>" (the records set with setConfiguration plus the crash time and
// uptime, in the record format the uploader reads), renamed into place last so a half-written
// report is never picked up. Then the previous handlers are put back and the signal raised again.
// install, uninstall and setConfiguration are main-thread calls.
class CrashHandler
{
public:
    // False when the folder cannot be made or a handler cannot be installed.
    static bool install(const std::string& folder);
    static void uninstall();
    static bool isInstalled();

    // Records (key, value) every report's configuration starts with; replaces the earlier set.
    // "MinidumpDir" and "MinidumpID" are added by the handler.
    static void setConfiguration(const std::vector<std::pair<std::string, std::string>>& records);

    // Id of the report the next crash writes: a random UUID made at install.
    static std::string reportId();

    // Gives the calling thread an alternate signal stack (the installing thread gets one).
    static bool installAlternateStack();
};

} // namespace platform
} // namespace tessera
