#pragma once

// The calls between the engine and its video decoder, a shared module opened at
// the first video player (VideoDecoderLibrary). Plain C types only: the module
// is built apart from the engine and links the FFmpeg libraries, so a process
// that never plays a video never maps them.

#include <stddef.h>
#include <stdint.h>

extern "C" {

#define TESSERA_VIDEO_MODULE_VERSION 1
#define TESSERA_VIDEO_MODULE_SYMBOL "tessera_video_module"

struct TesseraVideoSource;

struct TesseraVideoOpenOptions
{
    const char* url;
    // Comma-separated protocols the source may use, including those under it
    // ("http,https,tcp,tls").
    const char* protocolWhitelist;
    int tlsVerify;
    // A PEM file trusted instead of the system store; null or empty for the store.
    const char* caFile;
    // Seconds a network read may stall before the source gives up.
    int networkTimeout;
};

struct TesseraVideoInfo
{
    int width;
    int height;
    // Seconds; 0 when the container does not say.
    double duration;
    // Seconds per video frame (from the stream's frame rate).
    double frameDuration;
    int hasVideo;
    int hasAudio;
    // Sound comes out as interleaved 16-bit stereo at this rate.
    int sampleRate;
};

enum TesseraVideoUnitKind
{
    TESSERA_VIDEO_UNIT_ERROR = -1,
    TESSERA_VIDEO_UNIT_END = 0,
    TESSERA_VIDEO_UNIT_PICTURE = 1,
    TESSERA_VIDEO_UNIT_SOUND = 2,
};

struct TesseraVideoUnit
{
    int kind;
    // Seconds from the start of the media.
    double time;
    double duration;
    // Sound: `frames` stereo frames, valid until the next read on the source.
    const int16_t* samples;
    int frames;
};

struct TesseraVideoModule
{
    int version;
    // Null when the source cannot be opened or holds neither picture nor sound;
    // the reason is written into `error`.
    TesseraVideoSource* (*open)(const TesseraVideoOpenOptions* options, TesseraVideoInfo* info, char* error,
                                size_t errorSize);
    // Decodes the next picture (converted into `rgba`: width x height pixels,
    // `stride` bytes a row) or the next run of sound.
    int (*read)(TesseraVideoSource* source, TesseraVideoUnit* unit, uint8_t* rgba, int stride);
    // Moves to the key frame at or before `seconds`; reads go on from there.
    int (*seek)(TesseraVideoSource* source, double seconds);
    // From any thread: makes blocked and later network reads give up.
    void (*interrupt)(TesseraVideoSource* source);
    void (*close)(TesseraVideoSource* source);
};

typedef const TesseraVideoModule* (*TesseraVideoModuleEntry)(void);
}
