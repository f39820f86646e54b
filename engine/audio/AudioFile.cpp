/*
 * Describes and reads sound files through libsndfile without decoding them. describeSoundFile
 * turns libsndfile's format word into a container, byte order and sample layout, and AudioFile
 * keeps one open handle together with that description and the frame count. Byte counts and raw
 * reads depend on the description, so they give 0 for anything not stored as linear PCM.
 */
#include "audio/AudioFile.h"

#include <sndfile.h>

namespace tessera {
namespace platform {

AudioFileFormat describeSoundFile(const SF_INFO& info)
{
    AudioFileFormat format;
    format.sampleRate = info.samplerate;
    format.channels = static_cast<uint32_t>(info.channels);
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const int endian = info.format & SF_FORMAT_ENDMASK;
    bool storedAsIs = true;
    switch (container)
    {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
        format.container = AudioFileFormat::Container::WAV;
        format.bigEndian = endian == SF_ENDIAN_BIG;
        break;
    case SF_FORMAT_AIFF:
        format.container = AudioFileFormat::Container::AIFF;
        // AIFF and CAF count as big-endian unless libsndfile says little; WAV counts as big-endian
        // only when it says big (RIFX).
        format.bigEndian = endian != SF_ENDIAN_LITTLE;
        break;
    case SF_FORMAT_CAF:
        format.container = AudioFileFormat::Container::CAF;
        format.bigEndian = endian != SF_ENDIAN_LITTLE;
        break;
    case SF_FORMAT_FLAC:
    case SF_FORMAT_OGG:
    case SF_FORMAT_MPEG:
        // Compressed containers keep bitsPerChannel 0 and linearPCM false, so byte counts and raw
        // reads give 0 for them.
        storedAsIs = false;
        break;
    default:
        format.bigEndian = endian == SF_ENDIAN_BIG;
        break;
    }
    if (!storedAsIs)
        return format;

    switch (info.format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        format.bitsPerChannel = 8;
        format.linearPCM = true;
        format.signedInteger = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_S8;
        break;
    case SF_FORMAT_PCM_16:
        format.bitsPerChannel = 16;
        format.linearPCM = format.signedInteger = true;
        break;
    case SF_FORMAT_PCM_24:
        format.bitsPerChannel = 24;
        format.linearPCM = format.signedInteger = true;
        break;
    case SF_FORMAT_PCM_32:
        format.bitsPerChannel = 32;
        format.linearPCM = format.signedInteger = true;
        break;
    case SF_FORMAT_FLOAT:
        format.bitsPerChannel = 32;
        format.linearPCM = format.floatingPoint = true;
        break;
    case SF_FORMAT_DOUBLE:
        format.bitsPerChannel = 64;
        format.linearPCM = format.floatingPoint = true;
        break;
    // Any other encoding leaves linearPCM false.
    default:
        break;
    }
    return format;
}

int AudioFile::open(const std::string& path)
{
    close();
    SF_INFO info = {};
    _file = sf_open(path.c_str(), SFM_READ, &info);
    if (!_file)
    {
        const int status = sf_error(nullptr);
        // sf_error(nullptr) reports the last failed open; a 0 there is replaced so a failure never
        // reads as success.
        return status != 0 ? status : SF_ERR_UNRECOGNISED_FORMAT;
    }
    _format = describeSoundFile(info);
    _frames = info.frames;
    return 0;
}

AudioFile::~AudioFile() { close(); }

void AudioFile::close()
{
    if (_file)
        sf_close(_file);
    _file = nullptr;
    _format = AudioFileFormat();
    _frames = 0;
}

uint64_t AudioFile::audioDataByteCount() const
{
    if (!_file || !_format.linearPCM || _frames <= 0)
        return 0;
    // Example: 1000 frames of 16-bit stereo give 1000 x 2 x 2 = 4000 bytes.
    return static_cast<uint64_t>(_frames) * _format.channels * (_format.bitsPerChannel / 8);
}

uint64_t AudioFile::readBytes(uint64_t offset, uint64_t count, void* buffer)
{
    if (!_file || !_format.linearPCM)
        return 0;
    const uint64_t frameBytes = uint64_t(_format.channels) * (_format.bitsPerChannel / 8);
    // The offset must fall on a frame boundary, since libsndfile seeks in frames: with 4-byte
    // frames, offset 4000 seeks to frame 1000 and offset 4002 reads nothing.
    if (frameBytes == 0 || offset % frameBytes != 0)
        return 0;
    if (sf_seek(_file, static_cast<sf_count_t>(offset / frameBytes), SEEK_SET) < 0)
        return 0;
    const sf_count_t got = sf_read_raw(_file, buffer, static_cast<sf_count_t>(count));
    return got > 0 ? static_cast<uint64_t>(got) : 0;
}

} // namespace platform
} // namespace tessera
