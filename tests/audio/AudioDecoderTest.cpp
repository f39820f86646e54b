/*
 * Checks the decoder and the cache built on it. Decoder tests check the exact log line of each
 * refused call, decoding of several containers to interleaved 16-bit frames at the file's own
 * rate, and zero-filled fixed reads past the end. Cache tests preload through the engine and poll
 * _isLoadingFinished. They then check the OpenAL format, the duration, and the choice between one
 * whole buffer and three queued chunks, including headers that claim too many or too few frames.
 * Further tests cover load callbacks, which arrive on the main thread, and uncaching before,
 * during or after decoding.
 */
#include "AudioTestSupport.h"

#include <cmath>
#include <functional>

#include "audio/AudioDecoder.h"
#include "audio/ExtAudioFile.h"

using namespace audio_test;

namespace {

class AudioDecoderTest : public ::testing::Test
{
protected:
    // A failed write is reported with EXPECT, but the path is still returned, so the caller goes
    // on and its own checks fail.
    std::string write(const std::string& name, const audiowriter::Sound& sound,
                      audiowriter::Container container = audiowriter::Container::WAV)
    {
        const std::string path = _dir.file(name);
        EXPECT_TRUE(audiowriter::write(path, sound, container)) << path;
        return path;
    }
    tessera_test::TempDir _dir;
};

TEST_F(AudioDecoderTest, RefusalsLogTheirLines)
{
    const std::string six = write("six.wav", audiowriter::ramp(100, 6));
    const std::string empty = write("empty.wav", audiowriter::ramp(0));
    const std::string good = write("good.wav", audiowriter::ramp(100));
    // 64 bytes holds the 10 stereo 16-bit frames (40 bytes) that the read calls below ask for.
    char buffer[64];
    const struct
    {
        const char* what;
        std::function<void(AudioDecoder&)> call;
        std::string line;
    } cases[] = {
        {"empty path", [](AudioDecoder& d) { EXPECT_FALSE(d.open("")); },
         "E/AudioDecoder (57): (path == nullptr || strlen(path) == 0) failed, message: Invalid path!\n"},
        {"null path", [](AudioDecoder& d) { EXPECT_FALSE(d.open(nullptr)); },
         "E/AudioDecoder (57): (path == nullptr || strlen(path) == 0) failed, message: Invalid path!\n"},
        {"six channels", [&](AudioDecoder& d) { EXPECT_FALSE(d.open(six.c_str())); },
         "E/AudioDecoder (73): (fileFormat.mChannelsPerFrame > 2) failed, message: Unsupported Format, channel "
         "count is greater than stereo!\n"},
        {"no frames", [&](AudioDecoder& d) { EXPECT_FALSE(d.open(empty.c_str())); },
         "E/AudioDecoder (99): (totalFrames <= 0) failed, message: Total frames is 0, it's an invalid audio file: " +
             empty + "\n"},
        {"read unopened", [&](AudioDecoder& d) { EXPECT_EQ(d.read(10, buffer), 0u); },
         "E/AudioDecoder (136): (!isOpened()) failed, message: decoder isn't openned\n"},
        {"read invalid count",
         [&](AudioDecoder& d) {
             // The decoder is opened first, so the one captured line is the read refusal. A
             // successful open logs nothing, since the comparison is exact.
             ASSERT_TRUE(d.open(good.c_str()));
             EXPECT_EQ(d.read(AudioDecoder::INVALID_FRAME_INDEX, buffer), 0u);
         },
         "E/AudioDecoder (137): (framesToRead == INVALID_FRAME_INDEX) failed, message: frameToRead is "
         "INVALID_FRAME_INDEX\n"},
        {"read nothing",
         [&](AudioDecoder& d) {
             ASSERT_TRUE(d.open(good.c_str()));
             EXPECT_EQ(d.read(0, buffer), 0u);
         },
         "E/AudioDecoder (138): (framesToRead == 0) failed, message: frameToRead is 0\n"},
        {"read into null",
         [&](AudioDecoder& d) {
             ASSERT_TRUE(d.open(good.c_str()));
             EXPECT_EQ(d.read(10, nullptr), 0u);
         },
         "E/AudioDecoder (139): (pcmBuf == nullptr) failed, message: pcmBuf is nullptr\n"},
        {"seek unopened", [](AudioDecoder& d) { EXPECT_FALSE(d.seek(0)); },
         "E/AudioDecoder (179): (!isOpened()) failed, message: decoder isn't openned\n"},
        {"seek invalid",
         [&](AudioDecoder& d) {
             // Seeking to 0 would be allowed, so INVALID_FRAME_INDEX is what makes this seek the
             // refused case.
             ASSERT_TRUE(d.open(good.c_str()));
             EXPECT_FALSE(d.seek(AudioDecoder::INVALID_FRAME_INDEX));
         },
         "E/AudioDecoder (180): (frameOffset == INVALID_FRAME_INDEX) failed, message: frameIndex is "
         "INVALID_FRAME_INDEX\n"},
    };
    // Each case gets its own decoder, so an open in one case never carries over into the next.
    for (const auto& c : cases)
    {
        AudioDecoder decoder;
        testing::internal::CaptureStdout();
        c.call(decoder);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.what;
    }

    AudioDecoder missing;
    testing::internal::CaptureStdout();
    // A missing file fails in the open call itself, and the size getters then report 0.
    EXPECT_FALSE(missing.open(_dir.file("none.wav").c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "E/AudioDecoder (65): (status != noErr) failed, message: ExtAudioFileOpenURL FAILED, Error = 2\n");
    EXPECT_EQ(missing.getTotalFrames(), 0u);
    EXPECT_EQ(missing.getSampleRate(), 0u);
}

TEST_F(AudioDecoderTest, FormatsDecodeToSixteenBitFramesAtTheFilesRate)
{
    // Arguments are 22050 frames of a 440 Hz tone with peak 10000, in 2 channels at 44100 Hz.
    const auto signal = audiowriter::tone(22050, 440.0, 10000.0, 2, 44100);
    const struct
    {
        const char* name;
        audiowriter::Container container;
        bool exact;
    } cases[] = {
        {"a.wav", audiowriter::Container::WAV, true},  {"a.aiff", audiowriter::Container::AIFF, true},
        {"a.caf", audiowriter::Container::CAF, true},  {"a.flac", audiowriter::Container::FLAC, true},
        {"a.ogg", audiowriter::Container::OGG, false}, {"a.mp3", audiowriter::Container::MP3, false},
    };
    for (const auto& c : cases)
    {
        const std::string path = write(c.name, signal, c.container);
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(path.c_str())) << c.name;
        EXPECT_EQ(decoder.getChannelCount(), 2u) << c.name;
        EXPECT_EQ(decoder.getBytesPerFrame(), 4u) << c.name;
        EXPECT_EQ(decoder.getSampleRate(), 44100u) << c.name;
        // Two samples per stereo frame, with 4096 spare samples past the reported total.
        std::vector<int16_t> pcm(size_t(decoder.getTotalFrames()) * 2 + 4096);
        const uint32_t frames = decoder.readFixedFrames(decoder.getTotalFrames(), reinterpret_cast<char*>(pcm.data()));
        EXPECT_EQ(frames, decoder.getTotalFrames()) << c.name;
        // Lossless containers must give back the written samples one for one.
        if (c.exact)
        {
            ASSERT_EQ(frames, 22050u) << c.name;
            EXPECT_TRUE(std::equal(signal.samples.begin(), signal.samples.end(), pcm.begin())) << c.name;
            continue;
        }
        // Lossy: about the same length and loudness (the encoders here lose up to about 15 %).
        EXPECT_NEAR(double(frames), 22050.0, 2500.0) << c.name;
        double energy = 0.0;
        for (uint32_t index = 0; index < frames * 2; ++index)
            energy += double(pcm[index]) * pcm[index];
        // A sine with peak 10000 has an RMS of 10000/√2, about 7071. The tolerance of 1400 is
        // roughly 20 % of that.
        const double rms = std::sqrt(energy / (frames * 2));
        EXPECT_NEAR(rms, 10000.0 / std::sqrt(2.0), 1400.0) << c.name;
    }

    // Mono at 22050 Hz gives 1 channel and 2 bytes per frame, with the rate reported as written.
    const std::string mono = write("mono.wav", audiowriter::ramp(1000, 1, 22050));
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(mono.c_str()));
    EXPECT_EQ(decoder.getChannelCount(), 1u);
    EXPECT_EQ(decoder.getBytesPerFrame(), 2u);
    EXPECT_EQ(decoder.getSampleRate(), 22050u);
}

// After seeking to frame 960 of 1000, only 40 frames remain. A fixed read of 100 frames returns
// 40, fills the first 80 samples with real data and zeroes the other 120 of the 200. A plain read
// then returns 0.
TEST_F(AudioDecoderTest, FixedReadsZeroFillPastTheEnd)
{
    const auto sound = audiowriter::ramp(1000);
    const std::string path = write("ramp.wav", sound);
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(path.c_str()));
    ASSERT_TRUE(decoder.seek(960));
    // The 0x5555 fill shows that the zeros come from the read, not from leftover memory.
    std::vector<int16_t> pcm(200, 0x5555);
    EXPECT_EQ(decoder.readFixedFrames(100, reinterpret_cast<char*>(pcm.data())), 40u);
    for (int index = 0; index < 80; ++index)
        ASSERT_EQ(pcm[index], sound.samples[960 * 2 + index]) << index;
    for (int index = 80; index < 200; ++index)
        ASSERT_EQ(pcm[index], 0) << index;
    EXPECT_EQ(decoder.read(10, reinterpret_cast<char*>(pcm.data())), 0u) << "at the end";
}

class AudioCacheTest : public AudioEngineFixture
{
protected:
    // lazyInit is asserted here because every cache test goes through the engine's preload.
    void SetUp() override
    {
        AudioEngineFixture::SetUp();
        ASSERT_TRUE(AudioEngine::lazyInit());
    }
    // Decodes the file into its cache and waits for the end of decoding.
    AudioCache* decode(const std::string& path)
    {
        // No load callback is given. The loop polls for up to 20 s, because decoding runs on
        // another thread.
        AudioCache* cache = EngineProbe::impl()->preload(path, nullptr);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!cache->_isLoadingFinished && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(cache->_isLoadingFinished) << path;
        return cache;
    }
};

// The cases show where streaming starts. 262144 stereo frames × 4 bytes is exactly 1048576 bytes
// and stays whole (chunk 0). 262145 frames, or 524289 mono frames × 2 bytes, goes over that and
// streams in chunks of 0.05 s: 2205 frames at 44100 Hz, or 1102 at 22050 Hz.
TEST_F(AudioCacheTest, FormatsDurationAndTheStreamingThreshold)
{
    const struct
    {
        const char* name;
        audiowriter::Sound sound;
        ALenum format;
        uint32_t chunkFrames;
    } cases[] = {
        {"stereo.wav", audiowriter::ramp(262144), AL_FORMAT_STEREO16, 0},
        {"longer.wav", audiowriter::ramp(262145), AL_FORMAT_STEREO16, 2205},
        {"mono.wav", audiowriter::ramp(22050, 1, 22050), AL_FORMAT_MONO16, 0},
        {"monolong.wav", audiowriter::ramp(524289, 1, 22050), AL_FORMAT_MONO16, 1102},
        // Rates so low that 0.15 s holds less than a frame.
        {"onehertz.wav", audiowriter::ramp(100, 1, 1), AL_FORMAT_MONO16, 0},
        {"sixhertz.wav", audiowriter::ramp(100, 2, 6), AL_FORMAT_STEREO16, 0},
    };
    for (const auto& c : cases)
    {
        const std::string path = writeSound(c.name, c.sound);
        AudioCache* cache = decode(path);
        EXPECT_EQ(cache->getState(), AudioCache::State::READY) << c.name;
        EXPECT_EQ(cache->_format, c.format) << c.name;
        EXPECT_EQ(cache->_sampleRate, c.sound.sampleRate) << c.name;
        EXPECT_EQ(cache->_totalFrames, c.sound.frames()) << c.name;
        EXPECT_FLOAT_EQ(cache->_duration, float(c.sound.frames()) / c.sound.sampleRate) << c.name;
        EXPECT_EQ(cache->_queBufferFrames, c.chunkFrames) << c.name;
        // In the whole-buffer case, every frame is read and the OpenAL buffer size is the sample
        // count × 2 bytes.
        if (c.chunkFrames == 0)
        {
            EXPECT_EQ(cache->_framesRead, c.sound.frames()) << c.name;
            ALint size = 0;
            alGetBufferi(cache->_alBufferId, AL_SIZE, &size);
            EXPECT_EQ(size_t(size), c.sound.samples.size() * 2) << c.name;
            continue;
        }
        // In the streamed case, each of the first three chunks holds chunkFrames × channels × 2
        // bytes, 8820 bytes for longer.wav. The chunks hold the sound's samples in order.
        for (uint32_t chunk = 0; chunk < 3; ++chunk)
        {
            ASSERT_EQ(size_t(cache->_queBufferSize[chunk]), c.chunkFrames * c.sound.channels * 2u) << c.name;
            const auto* samples = reinterpret_cast<const int16_t*>(cache->_queBuffers[chunk]);
            const size_t first = size_t(chunk) * c.chunkFrames * c.sound.channels;
            EXPECT_TRUE(
                std::equal(samples, samples + c.chunkFrames * c.sound.channels, c.sound.samples.begin() + first))
                << c.name << " chunk " << chunk;
        }
    }

    // A six-channel file is refused at decoder open, which leaves the cache FAILED.
    const std::string six = writeSound("six.wav", audiowriter::ramp(500, 6));
    testing::internal::CaptureStdout();
    EXPECT_EQ(decode(six)->getState(), AudioCache::State::FAILED);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("E/AudioDecoder (73)"), std::string::npos);
}

// In 32-bit arithmetic, 2^31 frames × 4 bytes wraps to 0, which would look small enough for one
// whole buffer. The 2205-frame chunks show that the streaming path is taken, and the first chunk
// holds the real start of the tone.
TEST_F(AudioCacheTest, HeaderSizesCannotWrapTheWholeFileBlock)
{
    // 2^31 stereo frames claim 8 GiB of PCM: the sound streams and simply ends where its data does.
    const auto sound = audiowriter::tone(20000, 300.0, 8000.0);
    const std::string path = _dir.file("claims.flac");
    ASSERT_TRUE(audiowriter::writeFlacClaiming(path, sound, uint64_t(1) << 31));
    AudioCache* cache = decode(path);
    EXPECT_EQ(cache->getState(), AudioCache::State::READY);
    EXPECT_EQ(cache->_totalFrames, uint32_t(1) << 31);
    EXPECT_EQ(cache->_queBufferFrames, 2205u);
    EXPECT_EQ(cache->_alBufferId, 0xFFFFFFFFu);
    const auto* first = reinterpret_cast<const int16_t*>(cache->_queBuffers[0]);
    EXPECT_TRUE(std::equal(first, first + 2205 * 2, sound.samples.begin()));

    // A rate no sound has is refused before anything is sized from it.
    const std::string fast = writeSound("fast.wav", audiowriter::ramp(1000, 2, 500000));
    testing::internal::CaptureStdout();
    EXPECT_EQ(decode(fast)->getState(), AudioCache::State::FAILED);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("E/AudioDecoder (74): "), std::string::npos) << log;
}

// Frames found past the header's count are kept: the frame counts grow to 4000 and the buffer to
// 4000 × 4 = 16000 bytes. The duration still comes from the header, 3000/44100 s, about 0.068 s.
TEST_F(AudioCacheTest, FramesPastTheReportedLengthJoinTheSound)
{
    // The header counts 3000 frames; the decoder finds 1000 more.
    const auto sound = audiowriter::ramp(4000);
    const std::string path = writeSound("more.wav", sound);
    platform::ExtAudioFile::setReportedLength(path, 3000);
    AudioCache* cache = decode(path);
    // The reported-length override is keyed by path and is set back once decoding has finished.
    platform::ExtAudioFile::setReportedLength(path, -1);
    EXPECT_EQ(cache->getState(), AudioCache::State::READY);
    EXPECT_EQ(cache->_totalFrames, 4000u);
    EXPECT_EQ(cache->_framesRead, 4000u);
    EXPECT_FLOAT_EQ(cache->_duration, 3000.0f / 44100.0f);
    ALint size = 0;
    alGetBufferi(cache->_alBufferId, AL_SIZE, &size);
    EXPECT_EQ(size, 16000);
}

// The truncated file decodes fewer frames than its header reports. The total and the buffer size
// still follow the header: 30000 × 4 = 120000 bytes.
TEST_F(AudioCacheTest, AFileEndingEarlyKeepsItsReportedLength)
{
    const auto sound = audiowriter::tone(30000, 441.0, 12000.0);
    const std::string path = _dir.file("cut.flac");
    ASSERT_TRUE(audiowriter::write(path, sound, audiowriter::Container::FLAC));
    ASSERT_TRUE(audiowriter::truncate(path, audiowriter::fileSize(path) / 2));
    AudioCache* cache = decode(path);
    EXPECT_EQ(cache->getState(), AudioCache::State::READY);
    EXPECT_EQ(cache->_totalFrames, 30000u);
    EXPECT_LT(cache->_framesRead, 30000u);
    ALint size = 0;
    alGetBufferi(cache->_alBufferId, AL_SIZE, &size);
    EXPECT_EQ(size, 120000);
}

TEST_F(AudioCacheTest, LoadCallbacksReportTheResultOnTheMainThread)
{
    const std::string good = writeSound("good.wav", audiowriter::ramp(3000));
    const std::string bad = _dir.file("bad.wav");
    // A RIFF/WAVE header followed by junk gives a file that fails to load.
    _dir.write("bad.wav", "RIFF....WAVEjunk");

    std::vector<std::string> results;
    const auto mainThread = std::this_thread::get_id();
    bool offThread = false;
    // note returns a callback tagged with a label. what is captured by value because it is note's
    // own parameter and is gone once note returns.
    auto note = [&](const char* what) {
        return [&, what](bool ok) {
            offThread = offThread || std::this_thread::get_id() != mainThread;
            results.push_back(std::string(what) + (ok ? " true" : " false"));
        };
    };
    AudioEngine::preload(good, note("good"));
    AudioEngine::preload(bad, note("bad"));
    // The two loads can finish in either order, so the results are sorted before comparing.
    ASSERT_TRUE(pumpUntil([&]() { return results.size() == 2; }));
    EXPECT_FALSE(offThread);
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::string>{"bad false", "good true"}));

    // A finished cache answers at once.
    results.clear();
    // A cache that has finished loading calls back synchronously, in call order, and gives its
    // earlier result.
    AudioEngine::preload(good, note("again"));
    AudioEngine::preload(bad, note("again"));
    EXPECT_EQ(results, (std::vector<std::string>{"again true", "again false"}));
}

// A decoding thread may finish a short file before preload returns; the callback still waits for
// an update, so an uncache before it always silences it.
TEST_F(AudioCacheTest, AFreshCacheNeverCallsItsLoadCallbackFromInsidePreload)
{
    // 300 rounds of a 64-frame file give the decoding thread many chances to finish before preload
    // returns. The callback must still not run inside preload.
    const std::string path = writeSound("tiny.wav", audiowriter::ramp(64));
    int calls = 0;
    for (int round = 0; round < 300; ++round)
    {
        AudioEngine::preload(path, [&](bool) { ++calls; });
        ASSERT_EQ(calls, 0) << "round " << round;
        // Decoded first, so the callback is queued when the cache goes (and uncache does not wait).
        const AudioCache* cache = cacheOf(path);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!cache->_isLoadingFinished && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
        ASSERT_TRUE(cache->_isLoadingFinished) << "round " << round;
        // The uncache output is captured only to keep it out of the test log.
        testing::internal::CaptureStdout();
        AudioEngine::uncache(path);
        testing::internal::GetCapturedStdout();
    }
    pumpOnce();
    EXPECT_EQ(calls, 0);
}

TEST_F(AudioCacheTest, UncachingWhileDecodingStopsTheDecodingAndCallsNothing)
{
    // 262144 frames is large enough that decoding is usually still running when uncache comes.
    const std::string path = writeSound("whole.wav", audiowriter::ramp(262144));
    int calls = 0;
    AudioEngine::preload(path, [&](bool) { ++calls; });
    AudioCache* cache = cacheOf(path);
    // The flag is copied out while the cache exists, so it can still be read after the uncache.
    const auto destroyed = cache->_isDestroyed;
    testing::internal::CaptureStdout();
    AudioEngine::uncache(path);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(*destroyed);
    // Two pumps give any queued load callback every chance to run, and it must not.
    pumpOnce();
    pumpOnce();
    EXPECT_EQ(calls, 0);
}

TEST_F(AudioCacheTest, ACacheWhoseTaskNeverRunsCanStillGo)
{
    const std::string path = writeSound("queued.wav", audiowriter::ramp(1000));
    // The gate is held by pointer so that the opener thread can open it while the main thread is
    // inside end.
    auto gate = std::make_unique<DecoderGate>();
    gate->close();
    AudioEngine::preload(path, [](bool) {});
    EXPECT_EQ(cacheOf(path)->getState(), AudioCache::State::INITIAL);
    // The workers finish the gate's tasks and stop; the decoding task stays queued.
    std::thread opener([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate->open();
    });
    testing::internal::CaptureStdout();
    AudioEngine::end();
    const std::string log = testing::internal::GetCapturedStdout();
    // The opener is joined before the checks, so the gate is open and the thread has finished
    // before the test's locals go.
    opener.join();
    EXPECT_EQ(EngineProbe::impl(), nullptr);
    // end reports the cache whose decoding never started and still tears the engine down, which
    // leaves impl null.
    EXPECT_NE(log.find("buffer isn't ready, state=0"), std::string::npos) << log;
}

} // namespace
