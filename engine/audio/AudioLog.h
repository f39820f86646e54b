#pragma once

namespace tessera {
namespace audio {

// One line of the OpenAL engine's own log, on standard output: the level letter, "/", the tag,
// " (", the number, "): " and the printf-style text; a text without its own line end gets one.
void audioLog(char level, const char* tag, int number, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 4, 5)))
#endif
    ;

} // namespace audio
} // namespace tessera
