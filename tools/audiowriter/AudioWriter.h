#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes the sound files the audio tests and benchmarks use, through libsndfile: ramps and tones
// of known samples in WAV (little- or big-endian), AIFF, CAF, FLAC, Ogg Vorbis and MP3, plus the
// damaged kinds (cut short, a header that claims more frames than the file holds). Every sound
// file the tests read is made here.
namespace audiowriter {

// Interleaved signed 16-bit frames.
struct Sound
{
    int sampleRate = 44100;
    int channels = 2;
    std::vector<int16_t> samples;

    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    int16_t at(size_t frame, int channel) const { return samples[frame * static_cast<size_t>(channels) + channel]; }
};

// Frame i, channel c holds a value that differs from its neighbours' in every channel, so a lost,
// doubled or shifted frame or swapped channels change the samples.
Sound ramp(size_t frames, int channels = 2, int sampleRate = 44100);
// A tone of `hertz` at amplitude `amplitude` (of 32767), the same in every channel.
Sound tone(size_t frames, double hertz, double amplitude, int channels = 2, int sampleRate = 44100);

enum class Container
{
    WAV,
    RIFX, // WAV with big-endian samples
    AIFF,
    CAF,
    FLAC,
    OGG, // Vorbis
    MP3,
};

// Sample width for the PCM containers (8 bits is unsigned in WAV); ignored by the compressed ones.
bool write(const std::string& path, const Sound& sound, Container container = Container::WAV, int bits = 16);
// A FLAC file of `sound` whose header claims `claimedFrames` frames (at most 2^36 - 1).
bool writeFlacClaiming(const std::string& path, const Sound& sound, uint64_t claimedFrames);
// Keeps the first `bytes` bytes of the file.
bool truncate(const std::string& path, size_t bytes);
size_t fileSize(const std::string& path);

} // namespace audiowriter
