/*
 * Reads sound files into memory blocks of PCM samples for OpenAL, choosing a reader by the file's
 * extension. WAV files are taken only in forms OpenAL plays directly, and other files are decoded
 * to 16-bit samples. Both readers check the header before they allocate, cap the data at
 * kCDMaxAudioDataSize and free their block on failure, so a null result holds no memory.
 */
#include "audio/sound/CDOpenALSupport.h"

#include <strings.h>

#include <cstdlib>
#include <memory>

#include "audio/AudioFile.h"
#include "audio/ExtAudioFile.h"
#include "core/Log.h"

namespace tessera {

namespace {

// Only a dot after the last slash counts, and a trailing dot gives no extension: "a.WAV" gives
// "WAV", while "dir.v/file" and "file." give an empty string.
std::string pathExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size())
        return std::string();
    return path.substr(dot + 1);
}

} // namespace

void* CDGetOpenALAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate)
{
    const std::string extension = pathExtension(path);
    // An empty extension goes to the WAV reader, so a file with no extension must be a WAV file.
    if (extension.empty() || strcasecmp(extension.c_str(), "wav") == 0)
        return CDloadWaveAudioData(path, outDataSize, outDataFormat, outSampleRate);
    return CDloadCafAudioData(path, outDataSize, outDataFormat, outSampleRate);
}

void* CDloadWaveAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate)
{
    platform::AudioFile file;
    const int status = file.open(path);
    TS_RETURN_IF(status != 0, nullptr, "tessera: CDloadWaveAudioData: cannot open %s (error %d)", path.c_str(), status);
    const platform::AudioFileFormat& format = file.dataFormat();
    TS_RETURN_IF(format.container != platform::AudioFileFormat::Container::WAV || !format.linearPCM ||
                     format.floatingPoint || format.bigEndian || format.channels == 0 || format.channels > 2 ||
                     (format.bitsPerChannel != 8 && format.bitsPerChannel != 16),
                 nullptr,
                 "tessera: CDloadWaveAudioData: %s is not 8- or 16-bit little-endian PCM WAV of 1 or 2 channels "
                 "(%u channels, %u bits)",
                 path.c_str(), format.channels, format.bitsPerChannel);
    const uint64_t byteCount = file.audioDataByteCount();
    // An empty data chunk is refused, as is one above the cap, before any memory is taken.
    TS_RETURN_IF(byteCount == 0 || byteCount > kCDMaxAudioDataSize, nullptr,
                 "tessera: CDloadWaveAudioData: %s holds %llu bytes of sample data (1 to %llu taken)", path.c_str(),
                 static_cast<unsigned long long>(byteCount), static_cast<unsigned long long>(kCDMaxAudioDataSize));
    void* data = std::calloc(static_cast<size_t>(byteCount), 1);
    TS_RETURN_IF(!data, nullptr, "tessera: CDloadWaveAudioData: no memory for %s", path.c_str());
    // A short read is kept, and the size reported is the bytes actually read, not the header's
    // count.
    const uint64_t read = file.readBytes(0, byteCount, data);
    if (read == 0)
    {
        std::free(data);
        tessera::log("tessera: CDloadWaveAudioData: cannot read the samples of %s", path.c_str());
        return nullptr;
    }
    *outDataSize = static_cast<ALsizei>(read);
    *outDataFormat = AL_FORMAT_MONO8 + (format.channels > 1 ? 2 : 0) + (format.bitsPerChannel == 16 ? 1 : 0);
    *outSampleRate = static_cast<ALsizei>(format.sampleRate);
    // The format set above counts on the OpenAL constants MONO8, MONO16, STEREO8 and STEREO16
    // being consecutive: stereo adds 2 and 16-bit adds 1, so 16-bit stereo gives STEREO16.
    return data;
}

void* CDloadCafAudioData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat, ALsizei* outSampleRate)
{
    std::unique_ptr<platform::ExtAudioFile> file;
    const int status = platform::ExtAudioFile::open(path, &file);
    TS_RETURN_IF(status != 0, nullptr, "tessera: CDloadCafAudioData: cannot open %s (error %d)", path.c_str(), status);
    // Only the channel count of the file's own format is checked; the decoder is asked below for
    // 16-bit signed PCM at the file's rate.
    const platform::AudioFileFormat& fileFormat = file->fileDataFormat();
    TS_RETURN_IF(fileFormat.channels == 0 || fileFormat.channels > 2, nullptr,
                 "tessera: CDloadCafAudioData: %s has %u channels (1 or 2 taken)", path.c_str(), fileFormat.channels);

    platform::AudioFileFormat clientFormat;
    clientFormat.sampleRate = fileFormat.sampleRate;
    clientFormat.channels = fileFormat.channels;
    clientFormat.bitsPerChannel = 16;
    clientFormat.linearPCM = clientFormat.signedInteger = true;
    // A file the decoder cannot turn into that client format is refused.
    TS_RETURN_IF(file->setClientDataFormat(clientFormat) != 0, nullptr,
                 "tessera: CDloadCafAudioData: %s cannot be decoded to 16-bit samples", path.c_str());

    const int64_t frames = file->fileLengthFrames();
    const uint64_t bytesPerFrame = 2u * fileFormat.channels;
    // Comparing frames with the cap divided by bytes per frame keeps the multiplication below from
    // overflowing. For stereo, at 4 bytes per frame, at most 67108864 frames pass.
    TS_RETURN_IF(frames <= 0 || uint64_t(frames) > kCDMaxAudioDataSize / bytesPerFrame, nullptr,
                 "tessera: CDloadCafAudioData: %s claims %lld frames (1 to %llu bytes of samples taken)", path.c_str(),
                 static_cast<long long>(frames), static_cast<unsigned long long>(kCDMaxAudioDataSize));
    const uint64_t dataSize = uint64_t(frames) * bytesPerFrame;
    void* data = std::calloc(static_cast<size_t>(dataSize), 1);
    TS_RETURN_IF(!data, nullptr, "tessera: CDloadCafAudioData: no memory for %s", path.c_str());
    // framesRead goes in as the number of frames wanted, and the block has room for all of them.
    uint32_t framesRead = static_cast<uint32_t>(frames);
    if (file->read(&framesRead, data) != 0)
    {
        std::free(data);
        tessera::log("tessera: CDloadCafAudioData: cannot decode %s", path.c_str());
        return nullptr;
    }
    *outDataSize = static_cast<ALsizei>(dataSize);
    *outDataFormat = fileFormat.channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    *outSampleRate = static_cast<ALsizei>(fileFormat.sampleRate);
    return data;
}

} // namespace tessera
