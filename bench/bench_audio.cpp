// bench_audio: the OpenAL audio engine against bare libsndfile and bare OpenAL doing the same work.
//
// Decoding: the engine decodes a 30 s stereo Ogg file as it plays it (the cache's task, then the
// streaming player's 0.05 s chunks to the end), and a 262,144-frame one whole into its cache; the
// baselines read the same files with a bare sf_readf_short loop. Target: ratio <= 1.1.
//
// Mixing: 10 s of 24 sounds (12 from whole buffers, 12 streaming; and none streaming) rendered
// through a loopback device, the engine's players refilling the streams on their threads; the
// baseline is bare OpenAL with the same sources and buffers, refilled by the rendering thread from
// decoded memory. Target: ratio <= 1.1.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <AL/al.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioCache.h"
#include "audio/AudioDecoder.h"
#include "audio/AudioEngine.h"
#include "audio/AudioEngineImpl.h"
#include "audio/OpenALDevice.h"
#include "audiowriter/AudioWriter.h"
#include "core/Director.h"
#include "core/Scheduler.h"

using namespace tessera;
using namespace tessera::experimental;

namespace {

// 2205 frames is 0.05 s at 44,100 Hz, and 441,000 frames is 10 s, which makes 200 rendering steps
// of one chunk each.
const int kChunk = 2205;
const int kMixFrames = 441000;

// Holds the four files' paths inside one temporary folder. It also keeps the two ramp sounds in
// memory, because the bare mix uploads their samples directly.
struct Files
{
    std::string folder;
    std::string longOgg;
    std::string wholeOgg;
    std::string shortWav;
    std::string streamWav;
    audiowriter::Sound shortSound;
    audiowriter::Sound streamSound;
};

// Built once by the lambda on the first call and never deleted, so it outlives every benchmark.
// main calls it before the runs, so writing the files is never timed.
Files& files()
{
    static Files* made = []() {
        auto* f = new Files();
        char pattern[] = "/tmp/bench_audio-XXXXXX";
        f->folder = mkdtemp(pattern);
        f->longOgg = f->folder + "/long.ogg";
        f->wholeOgg = f->folder + "/whole.ogg";
        f->shortWav = f->folder + "/short.wav";
        f->streamWav = f->folder + "/stream.wav";
        // 44,100 × 30 frames makes a 30 s tone.
        audiowriter::Sound music = audiowriter::tone(44100 * 30, 330.0, 9000.0);
        for (size_t index = 0; index < music.samples.size(); index += 7)
            music.samples[index] = static_cast<int16_t>(music.samples[index] + (index % 1013));
        audiowriter::write(f->longOgg, music, audiowriter::Container::OGG);
        // Keeps the first 262,144 stereo frames (two samples each), about 5.9 s, for the
        // whole-file decode.
        music.samples.resize(262144 * 2);
        audiowriter::write(f->wholeOgg, music, audiowriter::Container::OGG);
        // One second of ramp for the looping whole-buffer sounds and twelve seconds for the
        // streamed ones.
        f->shortSound = audiowriter::ramp(44100);
        audiowriter::write(f->shortWav, f->shortSound);
        f->streamSound = audiowriter::ramp(44100 * 12);
        audiowriter::write(f->streamWav, f->streamSound);
        return f;
    }();
    return *made;
}

// Returns the number of frames decoded. It reads kChunk frames at a time until sf_readf_short
// returns no more.
size_t bareDecode(const std::string& path)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    std::vector<short> buffer(size_t(kChunk) * 3 * 2);
    size_t total = 0;
    sf_count_t got = 0;
    while ((got = sf_readf_short(file, buffer.data(), kChunk)) > 0)
        total += size_t(got);
    sf_close(file);
    return total;
}

void BM_BareDecode30s(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareDecode(files().longOgg));
}

// Follows the engine's path for a streamed file. readDataTask decodes the cache's three chunks,
// counted as 3 × _queBufferFrames, and then a second decoder seeks past them and reads chunk by
// chunk to the end. The inner scope makes sure both objects are destroyed inside the timed
// iteration.
void BM_EngineDecode30s(benchmark::State& state)
{
    for (auto _ : state)
    {
        size_t total = 0;
        {
            AudioCache cache;
            cache._fileFullPath = files().longOgg;
            cache.readDataTask(cache._id);
            total += 3 * cache._queBufferFrames;
            // What the streaming player decodes after the cache's three chunks.
            AudioDecoder decoder;
            decoder.open(files().longOgg.c_str());
            // Room for one chunk in bytes, since readFixedFrames writes raw frames.
            std::vector<char> scratch(size_t(cache._queBufferFrames) * decoder.getBytesPerFrame());
            decoder.seek(3 * cache._queBufferFrames);
            uint32_t got = 0;
            // readFixedFrames returns 0 at the end of the file, which ends the loop.
            while ((got = decoder.readFixedFrames(cache._queBufferFrames, scratch.data())) > 0)
                total += got;
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_BareDecodeWhole(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareDecode(files().wholeOgg));
}

// Decodes the whole file into the cache. The frame count it records is passed to DoNotOptimize.
void BM_EngineDecodeWhole(benchmark::State& state)
{
    for (auto _ : state)
    {
        AudioCache cache;
        cache._fileFullPath = files().wholeOgg;
        cache.readDataTask(cache._id);
        benchmark::DoNotOptimize(cache._framesRead);
    }
}

// Derives from AudioEngine only to reach its static _audioEngineImpl, which the bench needs to
// look up the OpenAL sources.
struct EngineProbe : AudioEngine
{
    static AudioEngineImpl* impl() { return _audioEngineImpl; }
};

// A real-time device leaves the streaming threads 0.1 s to refill; rendering as fast as it can,
// the bench waits only when a stream would run dry within the next step (which would stop it).
void waitForNextStep(ALuint source)
{
    // queued − processed is the number of buffers still waiting to play. For example, 3 queued
    // with 2 processed leaves 1, so the loop sleeps 20 µs and checks again until the stream's
    // thread has queued more.
    for (;;)
    {
        ALint processed = 0, queued = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        if (queued - processed >= 2)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

// Starts 24 looping sounds at gain 0.04. The first 24 − streaming use the short file and the rest
// stream the 12 s file, so with the argument 12, ids 0–11 are whole and 12–23 stream. Before
// timing, it advances the director's scheduler by 0.05 s until every id reports PLAYING.
void BM_EngineMix(benchmark::State& state)
{
    const int streaming = static_cast<int>(state.range(0));
    std::vector<int> ids;
    for (int index = 0; index < 24; ++index)
        ids.push_back(AudioEngine::play2d(index < 24 - streaming ? files().shortWav : files().streamWav, true, 0.04f));
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    for (int id : ids)
    {
        while (AudioEngine::getState(id) != AudioEngine::PLAYING)
        {
            scheduler->update(0.05f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<ALuint> streams;
    // Only the streaming ids' sources are collected, since only those need waiting on and
    // notifying.
    for (size_t index = size_t(24 - streaming); index < ids.size(); ++index)
        streams.push_back(EngineProbe::impl()->getSourceForTesting(ids[index]));
    std::vector<float> out(size_t(kChunk) * 2);
    for (auto _ : state)
    {
        // 200 steps of kChunk frames each. Waiting happens before each render, so no stream runs
        // dry in the middle of a step.
        for (int done = 0; done < kMixFrames; done += kChunk)
        {
            for (ALuint source : streams)
                waitForNextStep(source);
            audio::OpenALDevice::renderSamples(out.data(), kChunk);
            for (ALuint source : streams)
                AudioEngineImpl::myAlSourceNotificationCallback(source, AL_BUFFERS_PROCESSED, nullptr);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Stops all sounds after the timed loop, so the next benchmark starts from silence.
    AudioEngine::stopAll();
}

// Builds the same 24 sources with plain OpenAL. The whole sources share one looping buffer that
// holds the 1 s ramp, and each streaming source gets three queued buffers of kChunk frames.
void BM_BareMix(benchmark::State& state)
{
    const int streaming = static_cast<int>(state.range(0));
    const int whole = 24 - streaming;
    const Files& f = files();
    ALuint sources[24];
    alGenSources(24, sources);
    ALuint wholeBuffer = 0;
    alGenBuffers(1, &wholeBuffer);
    // The size is in bytes: two bytes per int16 sample.
    alBufferData(wholeBuffer, AL_FORMAT_STEREO16, f.shortSound.samples.data(), ALsizei(f.shortSound.samples.size() * 2),
                 44100);
    ALuint streamBuffers[24][3];
    size_t positions[24] = {};
    const size_t streamFrames = f.streamSound.frames();
    // Uploads kChunk stereo frames (kChunk × 4 bytes) from the stream's position, then advances
    // the position modulo streamFrames − kChunk so that no read passes the end. If frames() is
    // 529,200, the modulus is 526,995 = 239 × 2205, and after 239 chunks the position wraps back
    // to 0.
    auto fill = [&](int stream, ALuint buffer) {
        alBufferData(buffer, AL_FORMAT_STEREO16, f.streamSound.samples.data() + positions[stream] * 2, kChunk * 4,
                     44100);
        positions[stream] = (positions[stream] + kChunk) % (streamFrames - kChunk);
    };
    for (int index = 0; index < 24; ++index)
    {
        alSourcef(sources[index], AL_GAIN, 0.04f);
        if (index < whole)
        {
            alSourcei(sources[index], AL_BUFFER, ALint(wholeBuffer));
            alSourcei(sources[index], AL_LOOPING, AL_TRUE);
        }
        else
        {
            alGenBuffers(3, streamBuffers[index - whole]);
            for (ALuint buffer : streamBuffers[index - whole])
                fill(index - whole, buffer);
            alSourceQueueBuffers(sources[index], 3, streamBuffers[index - whole]);
        }
        alSourcePlay(sources[index]);
    }
    std::vector<float> out(size_t(kChunk) * 2);
    for (auto _ : state)
    {
        // Unlike the engine bench, the rendering thread refills here after each render. Every
        // processed buffer is unqueued, refilled and queued again on the same source.
        for (int done = 0; done < kMixFrames; done += kChunk)
        {
            audio::OpenALDevice::renderSamples(out.data(), kChunk);
            for (int stream = 0; stream < streaming; ++stream)
            {
                ALint processed = 0;
                alGetSourcei(sources[whole + stream], AL_BUFFERS_PROCESSED, &processed);
                while (processed-- > 0)
                {
                    ALuint buffer = 0;
                    alSourceUnqueueBuffers(sources[whole + stream], 1, &buffer);
                    fill(stream, buffer);
                    alSourceQueueBuffers(sources[whole + stream], 1, &buffer);
                }
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Sources are stopped and deleted before their buffers are deleted.
    for (ALuint source : sources)
        alSourceStop(source);
    alDeleteSources(24, sources);
    alDeleteBuffers(1, &wholeBuffer);
    for (int stream = 0; stream < streaming; ++stream)
        alDeleteBuffers(3, streamBuffers[stream]);
}

// The "min" statistic, which is computed over the five repetitions.
double smallest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// Keeps the best repetition of each benchmark (other work on the machine only ever adds time) to
// print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Records only the "min" aggregates. It strips a "/repeats:N" segment up to the next slash, so
    // "BM_EngineMix/12/repeats:5/process_time/real_time" becomes the key
    // "BM_EngineMix/12/process_time/real_time" that main looks up. If no slash follows, npos makes
    // the erase run to the end of the name.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
            {
                std::string name = run.run_name.str();
                const size_t repeats = name.find("/repeats:");
                if (repeats != std::string::npos)
                    name.erase(repeats, name.find('/', repeats + 1) - repeats);
                times[name] = run.GetAdjustedRealTime();
                cpu[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Both maps are keyed by the stripped run name and hold times in the benchmarks' unit,
    // milliseconds. They are filled together.
    std::map<std::string, double> times;
    std::map<std::string, double> cpu;
};

} // namespace

// Each benchmark runs five repetitions in milliseconds, and only the aggregates, including "min",
// reach the reporter.
#define AUDIO_BENCHMARK(function)                                                                                      \
    BENCHMARK(function)                                                                                                \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->Repetitions(5)                                                                                               \
        ->ComputeStatistics("min", smallest)                                                                           \
        ->ReportAggregatesOnly(true)

AUDIO_BENCHMARK(BM_BareDecode30s);
AUDIO_BENCHMARK(BM_EngineDecode30s);
AUDIO_BENCHMARK(BM_BareDecodeWhole);
AUDIO_BENCHMARK(BM_EngineDecodeWhole);
// Argument: how many of the 24 sounds stream. CPU time counts every thread of the process.
AUDIO_BENCHMARK(BM_BareMix)->Arg(12)->Arg(0)->MeasureProcessCPUTime()->UseRealTime();
// MeasureProcessCPUTime and UseRealTime append "/process_time/real_time" to the run names, which
// the ratio table below depends on.
AUDIO_BENCHMARK(BM_EngineMix)->Arg(12)->Arg(0)->MeasureProcessCPUTime()->UseRealTime();

// The director must exist and loopback must be set to 44,100 Hz before lazyInit opens the device.
// The engine is ended only after every benchmark has run.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Director::getInstance();
    audio::OpenALDevice::setLoopback(true, 44100);
    if (!AudioEngine::lazyInit())
    {
        std::fprintf(stderr, "bench_audio: no loopback OpenAL device\n");
        return 1;
    }
    files();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    AudioEngine::end();

    const struct
    {
        const char* what;
        const char* engine;
        const char* bare;
    } ratios[] = {
        {"decode 30 s as played", "BM_EngineDecode30s", "BM_BareDecode30s"},
        {"decode whole into the cache", "BM_EngineDecodeWhole", "BM_BareDecodeWhole"},
        {"mix 10 s, 12 of 24 streaming", "BM_EngineMix/12/process_time/real_time",
         "BM_BareMix/12/process_time/real_time"},
        {"mix 10 s, none streaming", "BM_EngineMix/0/process_time/real_time", "BM_BareMix/0/process_time/real_time"},
    };
    // A pair is skipped when either side has no result, for example when a filter excluded it.
    for (const auto& r : ratios)
    {
        auto engine = reporter.times.find(r.engine);
        auto bare = reporter.times.find(r.bare);
        if (engine == reporter.times.end() || bare == reporter.times.end())
            continue;
        // operator[] finds the key here, because ReportRuns sets cpu alongside times.
        const double engineCpu = reporter.cpu[r.engine];
        const double bareCpu = reporter.cpu[r.bare];
        std::printf("%-28s engine %8.3f ms, bare %8.3f ms, ratio %.3f (target <= 1.1); CPU of all threads %.3f / %.3f "
                    "ms, ratio %.3f\n",
                    r.what, engine->second, bare->second, engine->second / bare->second, engineCpu, bareCpu,
                    engineCpu / bareCpu);
    }
    benchmark::Shutdown();
    return 0;
}
