/*
 * Opens a sound file through the platform ExtAudioFile layer and has it convert to signed 16-bit
 * linear PCM at the file's own rate and channel count. Frames are then handed out by count. open
 * validates the format and caches rate, channels, bytes per frame and a length clamped below
 * INVALID_FRAME_INDEX. read and seek refuse to run until open has succeeded. Any failed open ends
 * in close, which zeroes every cached value.
 */
#include "audio/AudioDecoder.h"

#include <cstring>

#include "audio/AudioLog.h"

namespace tessera {
namespace experimental {

namespace {
const char* const kTag = "AudioDecoder";
}

AudioDecoder::AudioDecoder() = default;

AudioDecoder::~AudioDecoder() { close(); }

bool AudioDecoder::open(const char* path)
{
    bool ret = false;
    do
    {
        if (path == nullptr || std::strlen(path) == 0)
        {
            audio::audioLog('E', kTag, 57, "(path == nullptr || strlen(path) == 0) failed, message: Invalid path!");
            break;
        }
        const int status = platform::ExtAudioFile::open(path, &_extRef);
        if (status != 0)
        {
            audio::audioLog('E', kTag, 65,
                            "(status != noErr) failed, message: ExtAudioFileOpenURL FAILED, Error = %d\n", status);
            break;
        }
        const platform::ExtAudioFile::Format& fileFormat = _extRef->fileDataFormat();
        if (fileFormat.channels > 2)
        {
            audio::audioLog('E', kTag, 73,
                            "(fileFormat.mChannelsPerFrame > 2) failed, message: Unsupported Format, channel count "
                            "is greater than stereo!");
            break;
        }
        // Written as a negated range so a NaN rate, for which every comparison is false, is
        // refused too; since rates below 1 Hz are refused, callers dividing by the rate never
        // divide by zero.
        if (!(fileFormat.sampleRate >= 1.0 && fileFormat.sampleRate <= MAX_SAMPLE_RATE) || fileFormat.channels == 0)
        {
            audio::audioLog('E', kTag, 74,
                            "(sampleRate < 1 || sampleRate > %u || channels == 0) failed, message: Unsupported "
                            "Format, sample rate %.0f, %u channels: %s\n",
                            MAX_SAMPLE_RATE, fileFormat.sampleRate, fileFormat.channels, path);
            break;
        }

        _outputFormat = platform::ExtAudioFile::Format();
        _outputFormat.sampleRate = fileFormat.sampleRate;
        _outputFormat.channels = fileFormat.channels;
        _outputFormat.bitsPerChannel = 16;
        _outputFormat.signedInteger = true;
        _outputFormat.linearPCM = true;
        _sampleRate = static_cast<uint32_t>(fileFormat.sampleRate);
        _channelCount = fileFormat.channels;
        // Two bytes per 16-bit sample: 2 for mono, 4 for stereo.
        _bytesPerFrame = 2 * fileFormat.channels;
        // The values cached above are cleared again by close if this step does not succeed.
        const int clientStatus = _extRef->setClientDataFormat(_outputFormat);
        if (clientStatus != 0)
        {
            audio::audioLog('E', kTag, 92,
                            "(status != noErr) failed, message: ExtAudioFileSetProperty FAILED, Error = %d\n",
                            clientStatus);
            break;
        }

        const int64_t totalFrames = _extRef->fileLengthFrames();
        if (totalFrames <= 0)
        {
            audio::audioLog('E', kTag, 99,
                            "(totalFrames <= 0) failed, message: Total frames is 0, it's an invalid audio file: %s\n",
                            path);
            break;
        }
        // A header may claim more frames than a frame index can name; those past the last index
        // could never be read or sought anyway.
        _totalFrames = totalFrames >= static_cast<int64_t>(INVALID_FRAME_INDEX) ? INVALID_FRAME_INDEX - 1
                                                                                : static_cast<uint32_t>(totalFrames);
        _isOpened = true;
        ret = true;
    } while (false);

    // Every failure path releases the file and zeroes the cached values, so the getters report 0
    // on a closed decoder.
    if (!ret)
        close();
    return ret;
}

void AudioDecoder::close()
{
    _extRef.reset();
    _isOpened = false;
    _totalFrames = 0;
    _bytesPerFrame = 0;
    _sampleRate = 0;
    _channelCount = 0;
}

uint32_t AudioDecoder::read(uint32_t framesToRead, char* pcmBuf)
{
    if (!isOpened())
    {
        audio::audioLog('E', kTag, 136, "(!isOpened()) failed, message: decoder isn't openned");
        return 0;
    }
    if (framesToRead == 0)
    {
        audio::audioLog('E', kTag, 138, "(framesToRead == 0) failed, message: frameToRead is 0");
        return 0;
    }
    // Refused because INVALID_FRAME_INDEX is the reserved sentinel value.
    if (framesToRead == INVALID_FRAME_INDEX)
    {
        audio::audioLog('E', kTag, 137,
                        "(framesToRead == INVALID_FRAME_INDEX) failed, message: frameToRead is INVALID_FRAME_INDEX");
        return 0;
    }
    if (pcmBuf == nullptr)
    {
        audio::audioLog('E', kTag, 139, "(pcmBuf == nullptr) failed, message: pcmBuf is nullptr");
        return 0;
    }
    uint32_t frames = framesToRead;
    // frames is in and out: the request goes in, the count actually delivered comes back; a
    // nonzero status yields 0, the same as the end of the file.
    if (_extRef->read(&frames, pcmBuf) != 0)
        return 0;
    return frames;
}

uint32_t AudioDecoder::readFixedFrames(uint32_t framesToRead, char* pcmBuf)
{
    uint32_t framesRead = 0;
    // Loops because one read may deliver fewer frames than asked.
    while (framesRead < framesToRead)
    {
        const uint32_t got = read(framesToRead - framesRead, pcmBuf + static_cast<size_t>(framesRead) * _bytesPerFrame);
        if (got == 0)
            break;
        framesRead += got;
    }
    // Example: asking 6615 frames with 100 left decodes 100, zeroes the other 6515 and returns
    // 100. On a closed decoder _bytesPerFrame is 0, so nothing is zeroed.
    if (framesRead < framesToRead && pcmBuf != nullptr)
    {
        std::memset(pcmBuf + static_cast<size_t>(framesRead) * _bytesPerFrame, 0,
                    static_cast<size_t>(framesToRead - framesRead) * _bytesPerFrame);
    }
    return framesRead;
}

bool AudioDecoder::seek(uint32_t frameOffset)
{
    if (!isOpened())
    {
        audio::audioLog('E', kTag, 179, "(!isOpened()) failed, message: decoder isn't openned");
        return false;
    }
    // open caps the length at INVALID_FRAME_INDEX - 1, so seeking to getTotalFrames() always
    // passes this check.
    if (frameOffset == INVALID_FRAME_INDEX)
    {
        audio::audioLog('E', kTag, 180,
                        "(frameOffset == INVALID_FRAME_INDEX) failed, message: frameIndex is INVALID_FRAME_INDEX");
        return false;
    }
    return _extRef->seek(frameOffset) == 0;
}

} // namespace experimental
} // namespace tessera
