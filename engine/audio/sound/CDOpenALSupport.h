#pragma once

#include <AL/al.h>

#include <cstdint>
#include <string>

namespace tessera {

// Decoders of the older sound engine. Each returns a new block of PCM bytes (the caller frees it
// with free) and its size, OpenAL format and frequency, or null when the file cannot be used.
// Sample data above this size is refused: no effect needs it, and a damaged header claims more.
constexpr uint64_t kCDMaxAudioDataSize = 256u * 1024u * 1024u;

// The WAV reader for a path without extension or ending in "wav" (any case), else the
// converting reader.
void* CDGetOpenALAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                           ALsizei* outSampleRate);
// RIFF WAV files of 8- or 16-bit little-endian PCM, mono or stereo, read as stored.
void* CDloadWaveAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate);
// Any other sound file, decoded to 16-bit mono or stereo.
void* CDloadCafAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate);

} // namespace tessera
