#include "core/Utils.h"

#include <cstdlib>
#include <cstring>

namespace tessera {
namespace utils {

double atof(const char* str)
{
    if (str == nullptr)
        return 0.0;
    char buf[256];
    std::strncpy(buf, str, sizeof(buf) - 1);
    buf[sizeof(buf) - 1] = '\0';
    if (char* dot = std::strchr(buf, '.'); dot && dot - buf <= 247)
        dot[8] = '\0';
    return std::atof(buf);
}

} // namespace utils

int ccNextPOT(int x)
{
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}

} // namespace tessera
