#pragma once

#include <cstdint>
#include <string>

struct SF_INFO;
typedef struct sf_private_tag SNDFILE;

namespace tessera {
namespace platform {

// A stream description: what a sound file holds, or what its reader asks for.
struct AudioFileFormat
{
    enum class Container
    {
        OTHER,
        WAV, // RIFF (or RIFX) WAVE
        AIFF,
        CAF,
    };

    Container container = Container::OTHER;
    double sampleRate = 0.0;
    uint32_t channels = 0;
    uint32_t bitsPerChannel = 0; // 0 for compressed data
    bool linearPCM = false;      // uncompressed samples as stored (not FLAC, Ogg or MP3)
    bool signedInteger = false;
    bool floatingPoint = false;
    bool bigEndian = false;
};

// What libsndfile's description of an open file says in those terms.
AudioFileFormat describeSoundFile(const SF_INFO& info);

// Stand-in for the device's plain audio file (open, data format, data byte count, read bytes,
// close) over libsndfile: the stored sample bytes, not decoded.
class AudioFile
{
public:
    // Status 0 when the file is open; otherwise libsndfile's error number.
    int open(const std::string& path);
    ~AudioFile();
    void close();

    const AudioFileFormat& dataFormat() const { return _format; }
    // Bytes of sample data: frames x channels x bytes per sample (linear PCM only, else 0).
    uint64_t audioDataByteCount() const;
    // Reads up to `count` bytes from `offset` bytes into the sample data; the bytes read.
    uint64_t readBytes(uint64_t offset, uint64_t count, void* buffer);

private:
    SNDFILE* _file = nullptr;
    AudioFileFormat _format;
    int64_t _frames = 0;
};

} // namespace platform
} // namespace tessera
