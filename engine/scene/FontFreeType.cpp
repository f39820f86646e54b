#include "scene/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/Log.h"

namespace tessera {

namespace {
FT_Library s_FTLibrary = nullptr;
}

bool FontFreeType::initFreeType()
{
    if (s_FTLibrary)
        return true;
    if (FT_Init_FreeType(&s_FTLibrary) != 0)
    {
        s_FTLibrary = nullptr;
        log("tessera: FreeType cannot be initialised");
        return false;
    }
    return true;
}

void FontFreeType::shutdownFreeType()
{
    if (s_FTLibrary)
    {
        FT_Done_FreeType(s_FTLibrary);
        s_FTLibrary = nullptr;
    }
}

bool FontFreeType::isFreeTypeInitialized() { return s_FTLibrary != nullptr; }

} // namespace tessera
