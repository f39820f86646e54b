#pragma once

#include "platform/linux/VideoDecoderModule.h"

namespace tessera {

// The video decoder module, opened on the first call (the first video player):
// the module's path from the build, else the module beside the program, else
// the loader's search path. Null when none opens or its version differs
// (logged once); players then have nothing to play.
struct VideoDecoderLibrary
{
    static const TesseraVideoModule* get();
    static constexpr const char* kModuleName = "libtessera_video_ffmpeg.so";
};

} // namespace tessera
