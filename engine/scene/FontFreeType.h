#pragma once

namespace tessera {

// Outline fonts through FreeType. So far: the one FreeType library of the
// process, opened on first use and closed by shutdownFreeType (the Director
// does so when it resets); fonts themselves come with the label subsystem.
class FontFreeType
{
public:
    // Opens the library when it is not open; false when FreeType fails.
    static bool initFreeType();
    // Closes the library; the next outline-font use opens it again.
    static void shutdownFreeType();
    static bool isFreeTypeInitialized();
};

} // namespace tessera
