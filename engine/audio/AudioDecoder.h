#pragma once

#include <cstdint>
#include <memory>

#include "audio/ExtAudioFile.h"

namespace tessera {
namespace experimental {

// Decodes a sound file into interleaved signed 16-bit frames at the file's own rate (mono or
// stereo): open, sequential reads, fixed-length reads and seeks by frame.
class AudioDecoder
{
public:
    static constexpr uint32_t INVALID_FRAME_INDEX = UINT32_MAX;
    // Highest sample rate taken; a larger one is a damaged header, not a sound.
    static constexpr uint32_t MAX_SAMPLE_RATE = 384000;

    AudioDecoder();
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    bool open(const char* path);
    bool isOpened() const { return _isOpened; }
    void close();

    // Frames delivered (at most framesToRead; 0 at the end or on an error).
    uint32_t read(uint32_t framesToRead, char* pcmBuf);
    // Reads until framesToRead frames are there or the file ends; the frames still missing are
    // zero-filled. Returns the frames actually decoded.
    uint32_t readFixedFrames(uint32_t framesToRead, char* pcmBuf);
    bool seek(uint32_t frameOffset);

    uint32_t getTotalFrames() const { return _totalFrames; }
    uint32_t getBytesPerFrame() const { return _bytesPerFrame; }
    uint32_t getSampleRate() const { return _sampleRate; }
    uint32_t getChannelCount() const { return _channelCount; }

private:
    bool _isOpened = false;
    std::unique_ptr<platform::ExtAudioFile> _extRef;
    uint32_t _totalFrames = 0;
    uint32_t _bytesPerFrame = 0;
    uint32_t _sampleRate = 0;
    uint32_t _channelCount = 0;
    platform::ExtAudioFile::Format _outputFormat;
};

} // namespace experimental
} // namespace tessera
