#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/AudioFile.h"

namespace tessera {
namespace platform {

// Stand-in for the device's extended audio file (open, formats, length, read, seek, dispose),
// decoding with libsndfile: WAV, AIFF, CAF, FLAC, Ogg and MP3 files. It delivers what the device's
// decoder delivers to its callers: interleaved signed 16-bit frames at the file's own rate.
class ExtAudioFile
{
public:
    using Format = AudioFileFormat;

    // Status 0 when `out` holds the open file; otherwise libsndfile's error number.
    static int open(const std::string& path, std::unique_ptr<ExtAudioFile>* out);
    ~ExtAudioFile();
    ExtAudioFile(const ExtAudioFile&) = delete;
    ExtAudioFile& operator=(const ExtAudioFile&) = delete;

    const Format& fileDataFormat() const { return _fileFormat; }
    // Only interleaved signed 16-bit integers at the file's rate and channel count are delivered;
    // any other client format is refused (kFormatRefused).
    int setClientDataFormat(const Format& format);
    // Frames as the file's header reports them (libsndfile's count, or what a test made it claim).
    int64_t fileLengthFrames() const { return _reportedFrames; }
    // Decodes up to *frames frames into `buffer`; *frames becomes the frames delivered, 0 at the
    // end. Non-zero status: no client format set, or a decoding error.
    int read(uint32_t* frames, void* buffer);
    // Status 0 when the next read starts at `frame`; a frame past what the decoder can reach leaves
    // it at the end (reads deliver nothing), as the device's decoder does.
    int seek(int64_t frame);

    // Tests: files at `path` opened from now on report `frames` as their length, whatever their
    // header says (a header that under-counts its data); a negative count removes the claim.
    static void setReportedLength(const std::string& path, int64_t frames);

    static constexpr int kFormatRefused = -50;
    static constexpr int kNoClientFormat = -51;

private:
    ExtAudioFile() = default;

    SNDFILE* _file = nullptr;
    Format _fileFormat;
    int64_t _reportedFrames = 0;
    bool _clientFormatSet = false;
    bool _atEnd = false;
};

} // namespace platform
} // namespace tessera
