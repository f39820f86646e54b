/*
 * Builds test sounds and writes them through libsndfile, along with helpers that damage the files
 * afterwards. ramp and tone fill a Sound's interleaved samples. write turns the container and bit
 * width into a libsndfile format via formatOf and writes every frame in one call.
 * writeFlacClaiming writes a normal FLAC file and then rewrites its frame count in place, while
 * truncate and fileSize work on any file's raw bytes.
 */
#include "audiowriter/AudioWriter.h"

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace audiowriter {

Sound ramp(size_t frames, int channels, int sampleRate)
{
    Sound sound;
    sound.sampleRate = sampleRate;
    sound.channels = channels;
    sound.samples.resize(frames * static_cast<size_t>(channels));
    for (size_t frame = 0; frame < frames; ++frame)
    {
        for (int channel = 0; channel < channels; ++channel)
        {
            // Channel c rises by 7 + 6c per frame from a start of 9973c; for example, frame 1 of
            // channel 1 is 13 + 9973 = 9986. The uint32 product wraps, and the uint16-to-int16
            // casts keep the low 16 bits, so values above 32767 become negative.
            const uint32_t value = static_cast<uint32_t>(frame) * (7u + 6u * channel) + 9973u * channel;
            sound.samples[frame * channels + channel] = static_cast<int16_t>(static_cast<uint16_t>(value));
        }
    }
    return sound;
}

Sound tone(size_t frames, double hertz, double amplitude, int channels, int sampleRate)
{
    Sound sound;
    sound.sampleRate = sampleRate;
    sound.channels = channels;
    sound.samples.resize(frames * static_cast<size_t>(channels));
    // This is the phase advance per frame in radians; 441 Hz at 44100 gives 2π/100, a cycle every
    // 100 frames.
    const double step = 2.0 * M_PI * hertz / sampleRate;
    for (size_t frame = 0; frame < frames; ++frame)
    {
        // lround picks the nearest integer, and the same sample goes to every channel of the
        // frame.
        const auto value = static_cast<int16_t>(std::lround(amplitude * std::sin(step * static_cast<double>(frame))));
        for (int channel = 0; channel < channels; ++channel)
            sound.samples[frame * channels + channel] = value;
    }
    return sound;
}

namespace {

int formatOf(Container container, int bits)
{
    // Any width other than 8, 24 or 32 bits falls back to 16.
    int subtype = SF_FORMAT_PCM_16;
    if (bits == 8)
        subtype = SF_FORMAT_PCM_U8;
    else if (bits == 24)
        subtype = SF_FORMAT_PCM_24;
    else if (bits == 32)
        subtype = SF_FORMAT_PCM_32;
    switch (container)
    {
    case Container::WAV:
        return SF_FORMAT_WAV | subtype;
    case Container::RIFX:
        // RIFX is the WAV format with big-endian samples forced.
        return SF_FORMAT_WAV | subtype | SF_ENDIAN_BIG;
    case Container::AIFF:
        // AIFF and CAF store 8-bit samples as signed, unlike WAV's unsigned 8 bits.
        return SF_FORMAT_AIFF | (bits == 8 ? SF_FORMAT_PCM_S8 : subtype);
    case Container::CAF:
        return SF_FORMAT_CAF | (bits == 8 ? SF_FORMAT_PCM_S8 : subtype);
    case Container::FLAC:
        // FLAC takes only 8, 16 or 24 bits here, so 32 is written as 16.
        return SF_FORMAT_FLAC | (bits == 8 ? SF_FORMAT_PCM_S8 : (bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16));
    case Container::OGG:
        // The compressed containers ignore bits.
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case Container::MP3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    }
    return 0;
}

} // namespace

bool write(const std::string& path, const Sound& sound, Container container, int bits)
{
    SF_INFO info = {};
    info.samplerate = sound.sampleRate;
    info.channels = sound.channels;
    info.format = formatOf(container, bits);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    const auto frames = static_cast<sf_count_t>(sound.frames());
    // A sound with no frames skips the write and counts as written, since 0 == 0.
    const sf_count_t written = frames > 0 ? sf_writef_short(file, sound.samples.data(), frames) : 0;
    sf_close(file);
    return written == frames;
}

bool writeFlacClaiming(const std::string& path, const Sound& sound, uint64_t claimedFrames)
{
    // The limit matches the 36-bit count field, and the file is first written as plain 16-bit
    // FLAC.
    if (claimedFrames >= (uint64_t(1) << 36) || !write(path, sound, Container::FLAC))
        return false;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // The 26 bytes are the 4-byte marker, the 4-byte block header and the first 18 bytes of
    // STREAMINFO, which end at its byte 17.
    char head[26];
    if (!file.read(head, sizeof(head)) || std::string(head, 4) != "fLaC")
        return false;
    // STREAMINFO starts after the marker and its 4-byte block header; its bytes 10..17 hold the
    // rate (20 bits), channels (3), sample width (5) and the total frame count (36).
    uint64_t packed = 0;
    for (int index = 0; index < 8; ++index)
        packed = (packed << 8) | static_cast<unsigned char>(head[18 + index]);
    // The top 28 bits (rate, channels, width) are kept, and the low 36 bits are replaced by the
    // claimed count.
    packed = (packed & ~((uint64_t(1) << 36) - 1)) | claimedFrames;
    // The value is stored back big-endian, lowest byte last.
    for (int index = 7; index >= 0; --index)
    {
        head[18 + index] = static_cast<char>(packed & 0xFF);
        packed >>= 8;
    }
    file.seekp(18);
    file.write(head + 18, 8);
    return static_cast<bool>(file);
}

bool truncate(const std::string& path, size_t bytes)
{
    std::string data;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Asking for more bytes than the file holds fails, while asking for exactly its size rewrites
    // it unchanged.
    if (bytes > data.size())
        return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(bytes));
    return static_cast<bool>(out);
}

size_t fileSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opening at the end makes tellg the size; a file that cannot be opened also reports 0, just
    // like an empty one.
    return in ? static_cast<size_t>(in.tellg()) : 0;
}

} // namespace audiowriter
