#include <cstdio>

#include "core/Version.h"
#include "platform/linux/AppPaths.h"

int main(int argc, char** argv)
{
    tessera::platform::parseCommandLine(argc, argv);
    std::printf("%s\n", tessera::tesseraVersion());
    return 0;
}
