#pragma once

namespace tessera {

// Bit counts of the GL surface the application asks for before the view is made.
struct GLContextAttrs
{
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
    int multisamplingCount;
};

} // namespace tessera
