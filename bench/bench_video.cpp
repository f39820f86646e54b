// bench_video: the video player against bare FFmpeg doing the same work.
//
// 300 frames of 640 x 360 H.264 (made by tools/make-video-fixtures.sh): the
// player decodes them on its thread, converts them to RGBA, and its view
// uploads each one it shows into its texture, played at 4 times the normal
// rate with the main thread taking every due picture; the baseline decodes the
// same frames with libavcodec and converts them with sws_scale, in this
// process. The figure is the CPU time of all threads (the player also waits
// for its clock). Target: ratio <= 1.15. The allocations the engine makes
// while warm (frames 30 to 270) are counted too: the target is none per frame.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/GLView.h"
#include "platform/linux/AVPlayerViewController.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/NotificationCenter.h"

namespace {

std::atomic<long long> g_allocations{0};

} // namespace

void* operator new(size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace tessera;

namespace {

constexpr int kFrames = 300;
constexpr float kRate = 4.0f;

const std::string& benchFile()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/bench_video-XXXXXX";
        const std::string folder = mkdtemp(pattern);
        const std::string command =
            std::string(TESSERA_SOURCE_DIR) + "/tools/make-video-fixtures.sh " + folder + " bench";
        if (std::system(command.c_str()) != 0)
            return std::string();
        return folder + "/bench.mp4";
    }();
    return path;
}

// Decodes every frame with libavcodec and converts it with sws_scale; the frame count.
int bareDecode(const std::string& path, std::vector<uint8_t>& rgba)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return 0;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    rgba.resize(size_t(context->width) * context->height * 4);
    int frames = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(context, frame) == 0)
        {
            scaler =
                sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), context->width,
                                     context->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
            int strides[4] = {context->width * 4, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            benchmark::DoNotOptimize(rgba.data());
            ++frames;
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0)
    {
        if (packet->stream_index == stream)
            avcodec_send_packet(context, packet);
        av_packet_unref(packet);
        drain();
    }
    avcodec_send_packet(context, nullptr);
    drain();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return frames;
}

struct PlayerRun
{
    unsigned uploads = 0;
    long long warmAllocations = -1;
};

PlayerRun playThrough(AVPlayerViewController& controller, CCEAGLView* eaglview)
{
    PlayerRun run;
    controller.setPlayer(std::make_unique<AVPlayer>(NSURL::fileURLWithPath(benchFile())));
    AVPlayer* player = controller.player();
    std::atomic<bool> ended{false};
    const void* item = player->currentItem();
    const int token = platform::NotificationCenter::defaultCenter()->addObserver(
        AVPlayerItemDidPlayToEndTimeNotification, [&ended, item](const std::string&, void* object) {
            if (object == item)
                ended = true;
        });
    const unsigned uploadsBefore = controller.view()->getUploadCount();
    long long allocationsAt30 = -1;
    player->setRate(kRate);
    while (!ended)
    {
        controller.update();
        eaglview->drawSubviews();
        const unsigned uploads = controller.view()->getUploadCount() - uploadsBefore;
        if (uploads >= 30 && allocationsAt30 < 0)
            allocationsAt30 = g_allocations;
        if (uploads >= 270 && allocationsAt30 >= 0 && run.warmAllocations < 0)
            run.warmAllocations = g_allocations - allocationsAt30;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    controller.update();
    eaglview->drawSubviews();
    run.uploads = controller.view()->getUploadCount() - uploadsBefore;
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
    controller.setPlayer(nullptr);
    return run;
}

std::map<std::string, double> g_cpu;
PlayerRun g_lastRun;

void BM_Bare(benchmark::State& state)
{
    std::vector<uint8_t> rgba;
    int frames = 0;
    for (auto _ : state)
        frames = bareDecode(benchFile(), rgba);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_Bare)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

void BM_Player(benchmark::State& state)
{
    auto* eaglview = static_cast<CCEAGLView*>(Director::getInstance()->getOpenGLView()->getEAGLView());
    AVPlayerViewController controller;
    eaglview->addSubview(controller.view());
    controller.view()->setFrame(Rect(0, 0, 640, 360));
    controller.setShowsPlaybackControls(false);
    for (auto _ : state)
        g_lastRun = playThrough(controller, eaglview);
    state.counters["uploads"] = g_lastRun.uploads;
    state.counters["warm_allocs"] = double(g_lastRun.warmAllocations);
}
BENCHMARK(BM_Player)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpu;
};

} // namespace

int main(int argc, char** argv)
{
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
    GLView::setGLContextAttrs(attrs);
    GLViewImpl* view = GLViewImpl::createWithRect("bench_video", Rect(0, 0, 640, 360));
    if (!view)
    {
        std::fprintf(stderr, "bench_video: no headless GL view\n");
        return 1;
    }
    Director::getInstance()->setOpenGLView(view);
    if (benchFile().empty())
    {
        std::fprintf(stderr, "bench_video: tools/make-video-fixtures.sh could not write the video\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto player = reporter.cpu.find("BM_Player/iterations:5/process_time");
    const auto bare = reporter.cpu.find("BM_Bare/iterations:5/process_time");
    if (player != reporter.cpu.end() && bare != reporter.cpu.end())
        std::printf("%d frames of 640 x 360 H.264: player %.1f ms CPU (%u of %d pictures uploaded), bare decode and "
                    "sws_scale %.1f ms CPU, ratio %.3f (target <= 1.15); engine allocations over frames 30 to 270: "
                    "%lld\n",
                    kFrames, player->second, g_lastRun.uploads, kFrames, bare->second, player->second / bare->second,
                    g_lastRun.warmAllocations);
    benchmark::Shutdown();
    std::fflush(stdout);
    // Destroying the Director would end the process; it simply stays.
    return 0;
}
