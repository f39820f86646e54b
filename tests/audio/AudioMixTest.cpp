/*
 * Renders the engine's mix through a loopback OpenAL device and checks it sample for sample
 * against what the files hold. The cases cover a short sound, a gain change, the size at which a
 * file is no longer decoded whole but streamed in chunks, a looping stream, seeking in a stream, a
 * truncated FLAC file, and a half-rate stream checked against a bare OpenAL render of the same
 * PCM. Streams go through renderStream, which renders a step, fires the processed-buffers
 * notification and waits for the refill. firstMismatch expects each sample as its value / 32768 ×
 * gain.
 */
#include "AudioTestSupport.h"

using namespace audio_test;

namespace {

class AudioMixTest : public LoopbackFixture
{
protected:
    // Plays a sound and pumps until it is PLAYING, so rendering starts from its first frame.
    int playAndWait(const std::string& path, bool loop = false, float volume = 1.0f)
    {
        const int id = AudioEngine::play2d(path, loop, volume);
        EXPECT_GE(id, 0) << path;
        EXPECT_TRUE(waitUntilPlaying(id)) << path;
        return id;
    }
    // The OpenAL source the back end gave the id; renderStream needs it to fire that source's
    // notification.
    ALuint sourceOf(int id) { return EngineProbe::impl()->getSourceForTesting(id); }
};

TEST_F(AudioMixTest, ShortSoundComesOutAsTheFileHoldsIt)
{
    const auto sound = audiowriter::ramp(5000);
    const std::string path = writeSound("short.wav", sound);
    playAndWait(path);
    const std::vector<float> out = render(6000);
    // The render runs 1000 frames past the sound, and firstMismatch expects 0 there, so the tail
    // must be silent.
    EXPECT_EQ(firstMismatch(out, sound), -1) << "silence after the sound's 5000 frames too";
}

TEST_F(AudioMixTest, HalfVolumeAfterTheMixersGainFade)
{
    const auto sound = audiowriter::ramp(20000);
    const std::string path = writeSound("long.wav", sound);
    const int id = playAndWait(path);
    // The first 1000 frames come out at full gain.
    ASSERT_EQ(firstMismatch(render(1000), sound), -1);
    AudioEngine::setVolume(id, 0.5f);
    // OpenAL moves to a new gain over one mixing step (at most 4096 frames here).
    render(4096);
    const std::vector<float> out = render(4000);
    // 1000 + 4096 frames have been rendered, so the comparison starts at sound frame 5096 with
    // gain 0.5.
    EXPECT_EQ(firstMismatch(out, sound, 5096, 0.5f), -1);
}

TEST_F(AudioMixTest, AMebibyteIsDecodedWholeAndOneFrameMoreStreamsSeamlessly)
{
    // At 4 bytes a frame, which the 8820-byte chunks of 2205 frames below show, 262144 frames are
    // exactly 1 MiB and one frame more goes over it.
    const auto whole = audiowriter::ramp(262144);
    const auto streamed = audiowriter::ramp(262145);
    const std::string wholePath = writeSound("whole.wav", whole);
    const std::string streamedPath = writeSound("streamed.wav", streamed);

    const int wholeId = playAndWait(wholePath);
    AudioCache* wholeCache = cacheOf(wholePath);
    // A whole-decoded sound has no streaming chunk size and has all 262144 frames read.
    EXPECT_EQ(wholeCache->_queBufferFrames, 0u);
    EXPECT_EQ(wholeCache->_framesRead, 262144u);
    EXPECT_EQ(firstMismatch(render(262144 + 100), whole), -1);
    // Once played out, the id is dropped and answers ERROR.
    ASSERT_TRUE(pumpUntil([&]() { return AudioEngine::getState(wholeId) == AudioEngine::ERROR; }));

    const int streamedId = playAndWait(streamedPath);
    AudioCache* streamCache = cacheOf(streamedPath);
    // A streamed sound uses 2205-frame chunks (0.05 s at 44100 Hz) of 8820 bytes, three of them
    // queued.
    EXPECT_EQ(streamCache->_queBufferFrames, 2205u);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(streamCache->_queBufferSize[index], 8820) << index;
    // Every chunk boundary, the first three chunks' end included, carries on with the next frame.
    const std::vector<float> out = renderStream(sourceOf(streamedId), 262145 + 3000, 2205, 262145);
    EXPECT_EQ(firstMismatch(out, streamed), -1);
    EXPECT_TRUE(pumpUntil([&]() { return AudioEngine::getState(streamedId) == AudioEngine::ERROR; }))
        << "the end of the stream ends the sound";
}

TEST_F(AudioMixTest, LoopingStreamWrapsToTheFirstFrame)
{
    const auto sound = audiowriter::ramp(262145);
    const std::string path = writeSound("loop.wav", sound);
    const int id = playAndWait(path, true);
    // soundFrames 0 makes every step wait for a refill, since a looping stream never runs out.
    const std::vector<float> out = renderStream(sourceOf(id), 262145 + 9000, 2205);
    EXPECT_EQ(firstMismatch(out, sound, 0, 1.0f, true), -1);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::PLAYING);
    // Past the wrap, the reported position is back near the start too.
    EXPECT_LT(AudioEngine::getCurrentTime(id), 0.5f) << "the position wrapped too";
}

TEST_F(AudioMixTest, SeekingAStreamTakesEffectAfterTheQueuedChunks)
{
    const auto sound = audiowriter::ramp(441000); // 10 s
    const std::string path = writeSound("ten.wav", sound);
    const int id = playAndWait(path);
    const ALuint source = sourceOf(id);
    // One chunk is rendered before seeking.
    std::vector<float> out = renderStream(source, 2205, 2205, 441000);

    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 2.0f));
    // 10.0 s equals the sound's length and is refused, as is a negative time.
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 10.0f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, -0.5f));
    const std::vector<float> more = renderStream(source, 3 * 2205 + 4000, 2205, 441000);
    out.insert(out.end(), more.begin(), more.end());

    // Frames 0 .. 8819 were queued before the seek; then the sound goes on from 2.0 s.
    const std::vector<float> before(out.begin(), out.begin() + 8820 * 2);
    const std::vector<float> after(out.begin() + 8820 * 2, out.end());
    EXPECT_EQ(firstMismatch(before, sound), -1);
    // After the four chunks queued before the seek (4 × 2205 = 8820 frames), output resumes at
    // frame 88200, that is 2.0 s × 44100.
    EXPECT_EQ(firstMismatch(after, sound, 88200), -1);
    EXPECT_GE(AudioEngine::getCurrentTime(id), 2.0f);
}

TEST_F(AudioMixTest, SeekPastTheDecodedFramesOfAShortenedFileFails)
{
    // A FLAC file cut short: its header promises 30000 frames, about half of them are there.
    const auto sound = audiowriter::tone(30000, 441.0, 12000.0);
    const std::string path = _dir.file("cut.flac");
    ASSERT_TRUE(audiowriter::write(path, sound, audiowriter::Container::FLAC));
    // Cutting the file to half its size leaves the header's frame count while the data ends early.
    ASSERT_TRUE(audiowriter::truncate(path, audiowriter::fileSize(path) / 2));

    const int id = playAndWait(path);
    AudioCache* cache = cacheOf(path);
    ASSERT_EQ(cache->_totalFrames, 30000u);
    ASSERT_LT(cache->_framesRead, 30000u);
    ASSERT_GT(cache->_framesRead, 4410u);
    const uint32_t decoded = cache->_framesRead;

    testing::internal::CaptureStdout();
    // A time 100 frames past the decoded end is refused and logs an error line that names the id.
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, (decoded + 100) / 44100.0f));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "E/AudioEngine-inl (628): bool tessera::experimental::AudioEngineImpl::setCurrentTime(int, float): "
                   "audio id = " +
                       std::to_string(id) + "\n");
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 0.05f));

    // What was decoded plays as it is; the missing frames are silence.
    AudioEngine::stop(id);
    // Stopping and playing again starts the render from frame 0.
    playAndWait(path);
    const std::vector<float> out = render(30000 + 100);
    const std::vector<float> head(out.begin(), out.begin() + size_t(decoded) * 2);
    EXPECT_EQ(firstMismatch(head, sound), -1);
    // After the decoded frames, every sample up to 30100 frames must be exactly 0.
    for (size_t index = size_t(decoded) * 2; index < out.size(); ++index)
        ASSERT_EQ(out[index], 0.0f) << index;
}

TEST_F(AudioMixTest, HalfRateStreamMatchesABareRenderOfTheSamePCM)
{
    // 22,050 Hz stereo of more than 1 MiB streams in chunks of 1,102 frames.
    const auto sound = audiowriter::tone(300000, 440.0, 9000.0, 2, 22050);
    std::vector<int16_t> samples = sound.samples;
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] = static_cast<int16_t>(samples[index] + static_cast<int16_t>((index * 37) % 200));
    audiowriter::Sound varied = sound;
    varied.samples = samples;
    const std::string path = writeSound("half.wav", varied);

    // 88160 output frames at 44100 Hz cover 44080 input frames at 22050 Hz, that is 40 chunks of
    // 1102.
    const int outputFrames = 2 * 1102 * 40;
    std::vector<float> bare;
    {
        ALuint buffer = 0, source = 0;
        alGenBuffers(1, &buffer);
        // The bare buffer holds 50 chunks of 1102 frames at 4 bytes each, more than the 40 the
        // render reaches.
        alBufferData(buffer, AL_FORMAT_STEREO16, varied.samples.data(), 1102 * 50 * 4, 22050);
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcePlay(source);
        bare = render(outputFrames);
        alSourceStop(source);
        alDeleteSources(1, &source);
        alDeleteBuffers(1, &buffer);
    }

    const int id = playAndWait(path);
    EXPECT_EQ(cacheOf(path)->_queBufferFrames, 1102u);
    // A step of 2204 output frames plays one 1102-frame chunk at double rate; 600000 is the 300000
    // input frames in output frames.
    const std::vector<float> out = renderStream(sourceOf(id), outputFrames, 2204, 600000);
    ASSERT_EQ(out.size(), bare.size());
    long mismatch = -1;
    for (size_t index = 0; index < out.size() && mismatch < 0; ++index)
    {
        // Exact float equality: the streamed render must match the bare one exactly.
        if (out[index] != bare[index])
            mismatch = static_cast<long>(index);
    }
    EXPECT_EQ(mismatch, -1);
}

} // namespace
