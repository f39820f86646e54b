/*
 * Decodes sound files to interleaved signed 16-bit frames through libsndfile. open pairs the
 * handle with its description and a frame count that a per-path claim, kept in a process-wide map
 * under its own mutex, can replace. Reads need setClientDataFormat to have accepted a format
 * first, and a seek the decoder cannot reach leaves the file at its end.
 */
#include "audio/ExtAudioFile.h"

#include <sndfile.h>

#include <map>
#include <mutex>

namespace tessera {
namespace platform {

namespace {

std::mutex& claimsMutex()
{
    // Allocated once and never freed, so it stays usable during static destruction.
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

std::map<std::string, int64_t>& claims()
{
    static auto* map = new std::map<std::string, int64_t>();
    return *map;
}

} // namespace

int ExtAudioFile::open(const std::string& path, std::unique_ptr<ExtAudioFile>* out)
{
    // Cleared first, so a failed open leaves out empty.
    out->reset();
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
    {
        const int status = sf_error(nullptr);
        return status != 0 ? status : SF_ERR_UNRECOGNISED_FORMAT;
    }
    std::unique_ptr<ExtAudioFile> opened(new ExtAudioFile());
    opened->_file = file;
    opened->_fileFormat = describeSoundFile(info);
    opened->_reportedFrames = info.frames;
    {
        std::lock_guard<std::mutex> lock(claimsMutex());
        auto found = claims().find(path);
        // A claim replaces libsndfile's count only in files opened after it was set.
        if (found != claims().end())
            opened->_reportedFrames = found->second;
    }
    *out = std::move(opened);
    return 0;
}

ExtAudioFile::~ExtAudioFile()
{
    if (_file)
        sf_close(_file);
}

int ExtAudioFile::setClientDataFormat(const Format& format)
{
    // The accepted format only has to match; read always decodes to 16-bit shorts whatever was
    // asked.
    if (format.bitsPerChannel != 16 || !format.signedInteger || format.floatingPoint || !format.linearPCM ||
        format.channels != _fileFormat.channels || format.sampleRate != _fileFormat.sampleRate)
        return kFormatRefused;
    _clientFormatSet = true;
    return 0;
}

int ExtAudioFile::read(uint32_t* frames, void* buffer)
{
    if (!_clientFormatSet)
    {
        *frames = 0;
        return kNoClientFormat;
    }
    // Asking for 0 frames, or reading after a failed seek, delivers 0 frames with status 0.
    if (_atEnd || *frames == 0)
    {
        *frames = 0;
        return 0;
    }
    const sf_count_t got = sf_readf_short(_file, static_cast<short*>(buffer), static_cast<sf_count_t>(*frames));
    if (got < 0)
    {
        *frames = 0;
        return sf_error(_file);
    }
    *frames = static_cast<uint32_t>(got);
    return 0;
}

int ExtAudioFile::seek(int64_t frame)
{
    if (frame < 0)
        return SF_ERR_UNSUPPORTED_ENCODING;
    // Cleared before seeking, so a seek that succeeds ends an earlier end state.
    _atEnd = false;
    if (sf_seek(_file, static_cast<sf_count_t>(frame), SEEK_SET) >= 0)
        return 0;
    // The decoder cannot get there (past the data, or a file that ends early): reads deliver
    // nothing until the next seek.
    _atEnd = true;
    return 0;
}

void ExtAudioFile::setReportedLength(const std::string& path, int64_t frames)
{
    std::lock_guard<std::mutex> lock(claimsMutex());
    if (frames < 0)
        claims().erase(path);
    else
        claims()[path] = frames;
}

} // namespace platform
} // namespace tessera
