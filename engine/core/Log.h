#pragma once

namespace tessera {

class Console;

// One line per call: printf-style, newline added, to stdout, to the debug log
// file of this run and to the registered console. Safe from any thread.
void log(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Log-and-return for checks of outside input: when `cond` holds, logs one line
// (printf-style, naming what was refused) and returns `value` from the caller.
#define TS_RETURN_IF(cond, value, ...)                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        if (cond)                                                                                                      \
        {                                                                                                              \
            ::tessera::log(__VA_ARGS__);                                                                               \
            return value;                                                                                              \
        }                                                                                                              \
    } while (0)
// The same for functions that return nothing.
#define TS_RETURN_VOID_IF(cond, ...) TS_RETURN_IF(cond, , __VA_ARGS__)

namespace logging {

// Opens the debug log file anew (truncating it); an earlier one is closed.
bool openLogFile(const char* path);
void closeLogFile();

// The console that is offered every line. Registering never creates anything:
// with no console registered, lines go to stdout and the file only.
void setConsole(Console* console);
// Unregisters the console if it is the registered one; no line reaches it afterwards.
void removeConsole(Console* console);

} // namespace logging

} // namespace tessera
