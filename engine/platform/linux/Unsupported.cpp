/*
 * Logs a device feature's unavailability once per process: a static set of feature names remembers
 * which were already reported.
 */
#include "platform/linux/Unsupported.h"

#include <set>
#include <string>

#include "core/Log.h"

namespace tessera {
namespace platform {

void logUnsupportedOnce(const char* feature, const char* consequence)
{
    static std::set<std::string> s_reported;
    if (s_reported.insert(feature).second)
        tessera::log("tessera: %s is not available here: %s", feature, consequence);
}

} // namespace platform
} // namespace tessera
