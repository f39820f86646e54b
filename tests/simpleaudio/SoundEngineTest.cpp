/*
 * Tests CDSoundEngine directly, by default on a loopback device. The fixture creates and retains
 * an engine and writes a 4410-frame stereo ramp. Each test loads buffers by sound id and plays
 * them on source groups, then checks the returned source names, the engine's tables and the OpenAL
 * source and listener state. Helper types are covered on the same engine: interpolators, faders,
 * the file readers, bundle path resolution and asynchronous loading.
 */
#include "SimpleAudioTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "audio/sound/CDAsynchBufferLoader.h"
#include "audio/sound/CDOpenALSupport.h"
#include "audio/sound/CDPropertyModifier.h"
#include "audio/sound/CDSoundSource.h"
#include "audio/sound/CDUtilities.h"
#include "core/Value.h"
#include "platform/linux/NotificationCenter.h"

using namespace simpleaudio_test;

namespace {

// The engine is released in TearDown before the base TearDown runs, so it has given the device
// back by the time the base checks that users is 0.
class SoundEngineTest : public SoundStackFixture
{
protected:
    explicit SoundEngineTest(bool loopback = true) : SoundStackFixture(loopback) {}
    void SetUp() override
    {
        SoundStackFixture::SetUp();
        _engine = CDSoundEngine::create();
        ASSERT_NE(_engine, nullptr);
        // Retained so the pool drains during a test and in the base TearDown do not free it.
        _engine->retain();
        ASSERT_TRUE(_engine->functioning());
        _sound = audiowriter::ramp(4410);
        _path = write("ramp.wav", _sound);
    }
    void TearDown() override
    {
        if (_engine)
            _engine->release();
        SoundStackFixture::TearDown();
    }
    // Plays a loaded sound on group 0 with the plain settings.
    ALuint play(int soundId, int group = 0) { return _engine->playSound(soundId, group, 1.0f, 0.0f, 1.0f, false); }

    CDSoundEngine* _engine = nullptr;
    audiowriter::Sound _sound;
    std::string _path;
};

TEST_F(SoundEngineTest, BufferTableStartsAt64AndGrowsInSteps)
{
    // A new engine has 64 buffer slots, all empty, 32 sources and one group.
    EXPECT_EQ(_engine->bufferTotal(), 64);
    EXPECT_EQ(_engine->sourceTotal(), 32);
    EXPECT_EQ(_engine->sourceGroupTotal(), 1);
    for (int id = 0; id < 64; ++id)
        ASSERT_EQ(_engine->bufferInfo(id).state, kCDBufferEmpty) << id;

    // Each total here is the smallest multiple of 16 above the id: 64 gives 80, 79 fits in 80, 100
    // gives 112, and 112 gives 128; id 5 is already inside, so the table stays at 128.
    const struct
    {
        int soundId;
        int totalAfter;
    } cases[] = {{64, 80}, {79, 80}, {100, 112}, {112, 128}, {5, 128}};
    for (const auto& c : cases)
    {
        EXPECT_TRUE(_engine->loadBuffer(c.soundId, _path)) << c.soundId;
        EXPECT_EQ(_engine->bufferTotal(), c.totalAfter) << c.soundId;
        EXPECT_TRUE(_engine->validateBufferId(c.soundId)) << c.soundId;
    }

    // From 64 slots: id 100 in one step of 48; id 80, 16 past the end, takes two steps.
    const struct
    {
        int soundId;
        int total;
    } fresh[] = {{100, 112}, {80, 96}, {64, 80}};
    for (const auto& c : fresh)
    {
        // Each fresh engine starts at 64 slots, so its total shows the growth from 64 alone.
        CDSoundEngine* engine = CDSoundEngine::create();
        ASSERT_TRUE(engine->loadBuffer(c.soundId, _path)) << c.soundId;
        EXPECT_EQ(engine->bufferTotal(), c.total) << c.soundId;
        EXPECT_TRUE(engine->validateBufferId(c.soundId)) << c.soundId;
    }

    testing::internal::CaptureStdout();
    // Ids 65536 and -1 are refused and logged before any growth, so the total stays at 128.
    EXPECT_FALSE(_engine->loadBuffer(65536, _path));
    EXPECT_FALSE(_engine->loadBuffer(-1, _path));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(_engine->bufferTotal(), 128) << "refused before the table grows";
    EXPECT_NE(log.find("sound id 65536 refused"), std::string::npos) << log;
}

TEST_F(SoundEngineTest, PlaysOfSlotsOrGroupsThatAreNotThereAreRefused)
{
    ASSERT_TRUE(_engine->loadBuffer(1, _path));
    // A failed load marks its slot kCDBufferFailed instead of leaving it empty.
    EXPECT_FALSE(_engine->loadBuffer(2, _dir.file("missing.wav")));
    EXPECT_EQ(_engine->bufferInfo(2).state, kCDBufferFailed);

    const struct
    {
        const char* what;
        int soundId;
        int group;
    } cases[] = {
        {"empty slot", 0, 0},   {"failed slot", 2, 0},          {"id past the table", 5000, 0},
        {"negative id", -4, 0}, {"group past the table", 1, 1}, {"negative group", 1, -1},
    };
    // Every bad slot or group gives kCDResultMuted; only the loaded id on group 0 plays.
    for (const auto& c : cases)
        EXPECT_EQ(play(c.soundId, c.group), kCDResultMuted) << c.what;
    EXPECT_NE(play(1), kCDResultMuted);

    // Attaching a source to an id outside the table, whether too high or negative, fails.
    CDSoundSource* loose = _engine->soundSourceForSound(1, 0);
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(_engine->_soundSourceAttachToBuffer(loose, 90000));
    EXPECT_FALSE(_engine->_soundSourceAttachToBuffer(loose, -2));
    // Out-of-range groups report false, and buffer queries on a missing, failed or empty slot
    // return -1.
    EXPECT_FALSE(_engine->sourceGroupEnabled(7));
    EXPECT_FALSE(_engine->sourceGroupEnabled(-1));
    EXPECT_EQ(_engine->bufferDurationInSeconds(9999), -1.0f);
    EXPECT_EQ(_engine->bufferSizeInBytes(2), -1);
    EXPECT_EQ(_engine->bufferFrequencyInHertz(0), -1);
}

TEST_F(SoundEngineTest, SourcesRotateWithinAGroupAndSkipLockedOnes)
{
    const int groups[] = {2, 3};
    // Groups of 2 and 3 take the 32 sources in order: group 0 owns sources 0 and 1, and group 1
    // starts at source 2.
    _engine->defineSourceGroups(groups, 2);
    ASSERT_EQ(_engine->sourceGroupTotal(), 2);
    ASSERT_TRUE(_engine->loadBuffer(0, _path));

    // Plays take a group's sources in turn and wrap to the first, which is stopped and reused.
    EXPECT_EQ(play(0), _engine->sourceName(0));
    EXPECT_EQ(play(0), _engine->sourceName(1));
    EXPECT_EQ(play(0), _engine->sourceName(0)) << "the first is stopped and taken again";
    EXPECT_EQ(play(0, 1), _engine->sourceName(2)) << "group 1 starts after group 0's sources";

    // The next source of group 0 is source 1; while it is retained it stays locked and every play
    // skips it.
    CDSoundSource* held = _engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    held->retain();
    EXPECT_EQ(held->sourceId(), _engine->sourceName(1));
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(play(0), _engine->sourceName(0)) << round;
    held->release();
    // Releasing it and draining the pool frees the lock, so the rotation comes back to source 1.
    drainAutoreleasePool();
    EXPECT_EQ(play(0), _engine->sourceName(1)) << "released: the slot is free again";

    // A partition larger than the sources there are is refused; the one in force stays.
    const int tooMany[] = {30, 3};
    testing::internal::CaptureStdout();
    // 30 + 3 = 33 is more than the 32 sources, so the call is logged and ignored; group 1 still
    // plays its next source, source 3.
    _engine->defineSourceGroups(tooMany, 2);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("source groups of 33 sources refused, 32 sources exist"), std::string::npos) << log;
    EXPECT_EQ(play(0, 1), _engine->sourceName(3));

    // The array form counts an entry that is not a number as no sources.
    _engine->defineSourceGroups(ValueVector{Value(1), Value("x"), Value(2)});
    ASSERT_EQ(_engine->sourceGroupTotal(), 3);
    EXPECT_EQ(play(0, 1), kCDResultNoSource);
    EXPECT_EQ(play(0, 2), _engine->sourceName(1));
}

TEST_F(SoundEngineTest, ValuesOpenALRefusesDoNotKeepTheLastPlaysSettings)
{
    const int groups[] = {1};
    // With one source in the group, both plays in each case land on the same source, so any
    // setting left over from the first play would show.
    _engine->defineSourceGroups(groups, 1);
    ASSERT_TRUE(_engine->loadBuffer(0, _path));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN pitch and gain fall back to 1 and NaN pan to 0; a negative pitch becomes 1 and a
    // negative gain 0, while an in-range negative pan stays; an infinite pan becomes 0.
    const struct
    {
        const char* what;
        float pitch, pan, gain;
        float wantPitch, wantPan, wantGain;
    } cases[] = {
        {"not numbers", nan, nan, nan, 1.0f, 0.0f, 1.0f},
        {"negative", -2.0f, -0.5f, -1.0f, 1.0f, -0.5f, 0.0f},
        {"endless pan", 0.5f, -inf, 0.75f, 0.5f, 0.0f, 0.75f},
    };
    for (const auto& c : cases)
    {
        // The one source of the group last played with other settings.
        const ALuint before = _engine->playSound(0, 0, 2.0f, 0.5f, 0.3f, false);
        const ALuint source = _engine->playSound(0, 0, c.pitch, c.pan, c.gain, false);
        ASSERT_EQ(source, before) << c.what;
        ALfloat pitch = 0.0f, gain = 0.0f, position[3] = {};
        alGetSourcef(source, AL_PITCH, &pitch);
        alGetSourcef(source, AL_GAIN, &gain);
        // Pan is read back as the x coordinate of the source position.
        alGetSourcefv(source, AL_POSITION, position);
        EXPECT_EQ(pitch, c.wantPitch) << c.what;
        EXPECT_EQ(position[0], c.wantPan) << c.what;
        EXPECT_EQ(gain, c.wantGain) << c.what;
        // The play must still start despite the refused values.
        EXPECT_EQ(sourceState(source), AL_PLAYING) << c.what;
    }
}

TEST_F(SoundEngineTest, NonInterruptibleGroupKeepsItsSoundsPlaying)
{
    const int groups[] = {2};
    _engine->defineSourceGroups(groups, 1);
    // Once both sources play, a third play gets kCDResultNoSource instead of cutting one off;
    // stopping one frees it for the next play.
    _engine->setSourceGroupNonInterruptible(0, true);
    ASSERT_TRUE(_engine->loadBuffer(0, _path));
    const ALuint first = play(0);
    const ALuint second = play(0);
    ASSERT_NE(first, second);
    EXPECT_EQ(play(0), kCDResultNoSource);
    EXPECT_EQ(sourceState(first), AL_PLAYING);
    EXPECT_EQ(sourceState(second), AL_PLAYING);
    _engine->stopSound(first);
    EXPECT_EQ(play(0), first);
}

TEST_F(SoundEngineTest, GroupSilencingStopsAndRefuses)
{
    ASSERT_TRUE(_engine->loadBuffer(0, _path));
    const ALuint source = play(0);
    ASSERT_EQ(sourceState(source), AL_PLAYING);
    // Passing true stops the group's playing source and makes plays on it return kCDResultMuted,
    // and false lets them play again; disabling the whole engine has the same effect on plays.
    _engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(_engine->sourceGroupEnabled(0));
    EXPECT_EQ(sourceState(source), AL_STOPPED);
    EXPECT_EQ(play(0), kCDResultMuted);
    _engine->setSourceGroupEnabled(0, false);
    EXPECT_NE(play(0), kCDResultMuted);

    _engine->setEnabled(false);
    EXPECT_EQ(play(0), kCDResultMuted);
    _engine->setEnabled(true);
    EXPECT_NE(play(0), kCDResultMuted);
}

TEST_F(SoundEngineTest, MasterGainSurvivesMuting)
{
    float listener = 0.0f;
    // Muting sets the listener gain to 0 but keeps masterGain; a gain set while muted is stored
    // and reaches the listener on unmute.
    _engine->setMasterGain(0.4f);
    _engine->setMute(true);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f);
    EXPECT_FLOAT_EQ(_engine->masterGain(), 0.4f);
    _engine->setMute(false);
    EXPECT_FLOAT_EQ(_engine->masterGain(), 0.4f);

    _engine->setMute(true);
    _engine->setMasterGain(0.6f);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_EQ(listener, 0.0f) << "still silent";
    _engine->setMute(false);
    EXPECT_FLOAT_EQ(_engine->masterGain(), 0.6f);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 0.6f);
}

TEST_F(SoundEngineTest, DurationsFollowTheFormat)
{
    // 88200 bytes at 22050 Hz: stereo 16-bit is 4 bytes a frame, so 22050 frames and 1 s; mono
    // 16-bit and stereo 8-bit are 2 bytes, so 2 s; mono 8-bit is 1 byte, so 4 s.
    std::vector<char> data(88200, 0);
    const struct
    {
        ALenum format;
        float seconds;
    } cases[] = {
        {AL_FORMAT_STEREO16, 1.0f}, {AL_FORMAT_MONO16, 2.0f}, {AL_FORMAT_STEREO8, 2.0f}, {AL_FORMAT_MONO8, 4.0f}};
    int id = 10;
    for (const auto& c : cases)
    {
        ASSERT_TRUE(_engine->loadBufferFromData(id, data.data(), c.format, 88200, 22050));
        EXPECT_FLOAT_EQ(_engine->bufferDurationInSeconds(id), c.seconds) << c.format;
        EXPECT_EQ(_engine->bufferSizeInBytes(id), 88200);
        EXPECT_EQ(_engine->bufferFrequencyInHertz(id), 22050);
        ++id;
    }
    // Null data fails and marks the slot failed, and an unloaded slot reports a duration of -1.
    EXPECT_FALSE(_engine->loadBufferFromData(20, nullptr, AL_FORMAT_MONO16, 10, 22050));
    EXPECT_EQ(_engine->bufferInfo(20).state, kCDBufferFailed);
    EXPECT_TRUE(_engine->unloadBuffer(10));
    EXPECT_EQ(_engine->bufferDurationInSeconds(10), -1.0f);
}

TEST_F(SoundEngineTest, InterpolatorsAndModifiers)
{
    // The S-curve values match 3t^2 - 2t^3, so at 0.25 it is 0.1875 - 0.03125 = 0.15625.
    // Exponential endpoints are exact, linear at t 7 gives the end value, and the unknown type 9
    // gives 0.
    const struct
    {
        int type;
        float start, end, t, expected;
    } cases[] = {
        {kCDInterpolationLinear, 0.0f, 1.0f, 0.25f, 0.25f},
        {kCDInterpolationSCurve, 0.0f, 1.0f, 0.5f, 0.5f},
        {kCDInterpolationSCurve, 0.0f, 1.0f, 0.25f, 0.15625f},
        {kCDInterpolationExponential, 0.0f, 1.0f, 0.0f, 0.0f},
        {kCDInterpolationExponential, 0.0f, 1.0f, 1.0f, 1.0f},
        {kCDInterpolationExponential, 0.0f, 1.0f, 0.5f, std::pow(2.0f, -5.0f) - 0.001f},
        {kCDInterpolationExponential, 1.0f, 0.0f, 0.0f, 1.0f},
        {kCDInterpolationExponential, 1.0f, 0.0f, 0.5f, 1.0f - (1.0f - std::pow(2.0f, -5.0f))},
        {kCDInterpolationLinear, 2.0f, 4.0f, 7.0f, 4.0f},
        {9, 0.0f, 1.0f, 0.5f, 0.0f},
    };
    for (const auto& c : cases)
    {
        CDFloatInterpolator* interpolator = CDFloatInterpolator::create(c.type, c.start, c.end);
        EXPECT_FLOAT_EQ(interpolator->interpolate(c.t), c.expected)
            << "type " << c.type << " from " << c.start << " to " << c.end << " at " << c.t;
    }

    ASSERT_TRUE(_engine->loadBuffer(0, _path));
    CDSoundSource* source = _engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    // Fading gain from 1 to 0.2, modify(0.5) gives 1 + (0.2 - 1) * 0.5 = 0.6, and modify(1)
    // reaches 0.2 and, with stopTargetWhenComplete set, stops the source.
    CDSoundSourceFader* fader = CDSoundSourceFader::create(source, kCDInterpolationLinear, 1.0f, 0.2f);
    EXPECT_EQ(fader->endValue(), 0.2f);
    fader->stopTargetWhenComplete = true;
    ASSERT_TRUE(source->play());
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.6f);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.2f);
    EXPECT_FALSE(source->isPlaying()) << "stopped at the end";

    CDSoundEngineFader* master = CDSoundEngineFader::create(_engine, kCDInterpolationLinear, 1.0f, 0.0f);
    // setEndValue retargets the engine fader to 0.5, so halfway the master gain is 1 + (0.5 - 1) *
    // 0.5 = 0.75.
    master->setEndValue(0.5f);
    master->modify(0.5f);
    EXPECT_FLOAT_EQ(_engine->masterGain(), 0.75f);
}

TEST_F(SoundEngineTest, ReadersAreChosenByExtensionAndRefuseWhatTheyCannotTake)
{
    const auto stereo = audiowriter::ramp(1000);
    // The extension is matched regardless of case (eight.WAV), and a name with no extension still
    // loads its WAV data. A .wav holding RIFX, 24-bit, three-channel or FLAC data is refused, and
    // the 8-bit CAF comes back as 16-bit.
    const struct
    {
        const char* name;
        audiowriter::Container container;
        int bits;
        int channels;
        ALenum format; // 0: refused
    } cases[] = {
        {"eight.WAV", audiowriter::Container::WAV, 8, 2, AL_FORMAT_STEREO8},
        {"eightmono.wav", audiowriter::Container::WAV, 8, 1, AL_FORMAT_MONO8},
        {"sixteen.wav", audiowriter::Container::WAV, 16, 2, AL_FORMAT_STEREO16},
        {"noextension", audiowriter::Container::WAV, 16, 1, AL_FORMAT_MONO16},
        {"big.wav", audiowriter::Container::RIFX, 16, 2, 0},
        {"deep.wav", audiowriter::Container::WAV, 24, 2, 0},
        {"three.wav", audiowriter::Container::WAV, 16, 3, 0},
        {"flac.wav", audiowriter::Container::FLAC, 16, 2, 0},
        {"eight.caf", audiowriter::Container::CAF, 8, 2, AL_FORMAT_STEREO16},
        {"sound.mp3", audiowriter::Container::MP3, 16, 2, AL_FORMAT_STEREO16},
        {"sound.ogg", audiowriter::Container::OGG, 16, 1, AL_FORMAT_MONO16},
        {"three.aiff", audiowriter::Container::AIFF, 16, 3, 0},
    };
    int id = 0;
    for (const auto& c : cases)
    {
        // Each case writes a 1000-frame ramp with its own channel count, container and bit depth.
        const std::string path = write(c.name, audiowriter::ramp(1000, c.channels), c.container, c.bits);
        ALsizei size = 0, rate = 0;
        ALenum format = 0;
        testing::internal::CaptureStdout();
        void* data = CDGetOpenALAudioData(path, &size, &format, &rate);
        testing::internal::GetCapturedStdout();
        // A refused file gives null data and the engine marks the slot failed; an accepted one
        // reports its format at 44100 Hz and loads.
        if (c.format == 0)
        {
            EXPECT_EQ(data, nullptr) << c.name;
            EXPECT_FALSE(_engine->loadBuffer(id, path)) << c.name;
            EXPECT_EQ(_engine->bufferInfo(id).state, kCDBufferFailed) << c.name;
        }
        else
        {
            ASSERT_NE(data, nullptr) << c.name;
            EXPECT_EQ(format, c.format) << c.name;
            EXPECT_EQ(rate, 44100) << c.name;
            EXPECT_TRUE(_engine->loadBuffer(id, path)) << c.name;
        }
        // The caller owns the returned data and frees it with std::free; for the refused cases it
        // is null.
        std::free(data);
        ++id;
    }

    // The WAV reader hands over the stored bytes: 16-bit samples as written.
    ALsizei size = 0, rate = 0;
    ALenum format = 0;
    void* data = CDloadWaveAudioData(_path, &size, &format, &rate);
    ASSERT_NE(data, nullptr);
    // 4410 stereo 16-bit frames at 4 bytes each make 17640 bytes.
    EXPECT_EQ(size, 4410 * 4);
    EXPECT_EQ(std::memcmp(data, _sound.samples.data(), size_t(size)), 0);
    std::free(data);

    // A header claiming 2^31 frames is refused before anything is sized from it.
    const std::string claims = _dir.file("claims.flac");
    // A FLAC file whose header claims 2^31 frames goes through the CAF loader, which refuses it
    // and logs the claimed count.
    ASSERT_TRUE(audiowriter::writeFlacClaiming(claims, audiowriter::ramp(3000), uint64_t(1) << 31));
    testing::internal::CaptureStdout();
    EXPECT_EQ(CDloadCafAudioData(claims, &size, &format, &rate), nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("claims 2147483648 frames"), std::string::npos) << log;
}

TEST_F(SoundEngineTest, RelativePathsResolveInTheBundle)
{
    // With the bundle at the temporary directory, a relative path becomes its bundle path only
    // when that file exists there; absolute paths, missing files, paths with '..' and the empty
    // string come back unchanged.
    platform::setBundlePath(_dir.path());
    _dir.write("sfx/hit.wav", "x");
    const struct
    {
        std::string given;
        std::string expected;
    } cases[] = {
        {"/abs/path.wav", "/abs/path.wav"},
        {"sfx/hit.wav", _dir.file("sfx/hit.wav")},
        {"sfx/miss.wav", "sfx/miss.wav"},
        {"hit.wav", "hit.wav"},
        {"sfx/../sfx/hit.wav", "sfx/../sfx/hit.wav"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDUtilities::fullPathFromRelativePath(c.given), c.expected) << c.given;
}

TEST_F(SoundEngineTest, AsynchronousLoadsReportCompletionWhilePlaysGoOn)
{
    // The observer's counters are atomics because the main loop reads them while the loads run.
    std::atomic<int> completions{0};
    std::atomic<float> progressSeen{0.0f};
    const int token = platform::NotificationCenter::defaultCenter()->addObserver(
        kCDN_AsynchLoadComplete, [&](const std::string&, void*) {
            progressSeen = _engine->asynchLoadProgress();
            ++completions;
        });
    ASSERT_TRUE(_engine->loadBuffer(0, _path));
    std::vector<CDBufferLoadRequest*> requests;
    // Ids far apart make the table grow several times while the main thread plays from it.
    for (int index = 1; index <= 12; ++index)
        requests.push_back(CDBufferLoadRequest::create(index * 40, _path));
    requests.push_back(CDBufferLoadRequest::create(7, _dir.file("missing.wav")));
    _engine->loadBuffersAsynchronously(requests);
    // Spin until the completion notice arrives; the plays and queries in the loop use the table
    // while it grows.
    while (completions.load() == 0)
    {
        play(0);
        _engine->validateBufferId(200);
        _engine->bufferDurationInSeconds(0);
    }
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
    // Progress is 1 when the notice fires, and id 480 makes the table 496, the smallest multiple
    // of 16 above 480.
    EXPECT_EQ(progressSeen.load(), 1.0f);
    EXPECT_EQ(_engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(_engine->validateBufferId(480));
    EXPECT_EQ(_engine->bufferTotal(), 496);
    EXPECT_EQ(_engine->bufferInfo(7).state, kCDBufferFailed);
}

TEST_F(SoundEngineTest, StartFailingWithoutAContextPostsBadContext)
{
    ASSERT_TRUE(_engine->loadBuffer(0, _path));
    int notices = 0;
    const int token = platform::NotificationCenter::defaultCenter()->addObserver(
        kCDN_BadAlContext, [&](const std::string&, void*) { ++notices; });
    ALCcontext* context = alcGetCurrentContext();
    // The context is restored before any assertion, so a failure cannot leave later tests without
    // a current context.
    alcMakeContextCurrent(nullptr);
    const ALuint result = play(0);
    alcMakeContextCurrent(context);
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
    // Without a context the play returns kCDResultNoSource and posts kCDN_BadAlContext exactly
    // once.
    EXPECT_EQ(result, kCDResultNoSource);
    EXPECT_EQ(notices, 1);
    EXPECT_NE(play(0), kCDResultNoSource);
}

TEST_F(SoundEngineTest, SoundSourcesControlTheirOwnSource)
{
    ASSERT_TRUE(_engine->loadBuffer(3, _path));
    CDSoundSource* source = _engine->soundSourceForSound(3, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->soundId(), 3);
    // 4410 frames at 44100 Hz is 0.1 s.
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.1f);
    source->setPan(0.5f);
    EXPECT_FLOAT_EQ(source->pan(), 0.5f);
    source->setLooping(true);
    EXPECT_TRUE(source->looping());
    source->setGain(0.3f);
    // gain() reports the set gain even while muted, including a gain set while muted.
    source->setMute(true);
    EXPECT_FLOAT_EQ(source->gain(), 0.3f);
    source->setGain(0.8f);
    source->setMute(false);
    EXPECT_FLOAT_EQ(source->gain(), 0.8f);
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    // Disabling stops the source, and play then returns false.
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
}

class SoundEngineWithoutContextTest : public SoundStackFixture
{
protected:
    // Creates no engine in SetUp, so each test makes its own on the loopback device.
    SoundEngineWithoutContextTest() : SoundStackFixture(true) {}
};

TEST_F(SoundEngineWithoutContextTest, ADeviceWithoutAContextIsNotFunctioning)
{
    // The loopback device takes no context below 8000 Hz.
    CDSoundEngine::setMixerSampleRate(1.0f);
    testing::internal::CaptureStdout();
    // An engine still comes back but is not functioning: it has no sources, the device has been
    // closed again, plays return kCDResultMuted and no sound source is given.
    CDSoundEngine* engine = CDSoundEngine::create();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(engine->functioning());
    EXPECT_EQ(engine->sourceTotal(), 0);
    EXPECT_EQ(audio::OpenALDevice::device(), nullptr) << "closed again";
    EXPECT_EQ(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kCDResultMuted);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);

    // The rate set is the output frequency of the device the next engine opens.
    CDSoundEngine::setMixerSampleRate(22050.0f);
    engine = CDSoundEngine::create();
    ASSERT_TRUE(engine->functioning());
    EXPECT_EQ(audio::OpenALDevice::frequency(), 22050);
}

} // namespace
