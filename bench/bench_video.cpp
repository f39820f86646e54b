// bench_video: the video player against bare FFmpeg doing the same work.
//
// 300 frames of 640 x 360 H.264 (made by tools/make-video-fixtures.sh): the
// player decodes them on its thread and converts them to RGBA, and its view
// uploads each picture the main thread takes into its texture (a small view,
// so that drawing it costs little). The player plays at 1000 times the normal
// rate, so that every picture is due at once and the pipeline runs as fast as
// it can; the main thread looks every 0.1 ms and takes the newest due picture, so
// pictures it is too slow for are decoded and converted but not uploaded
// (their count is printed). The baseline decodes the same frames with
// libavcodec and converts them with sws_scale in this process; a second one
// also uploads every picture with glTexSubImage2D. The figure is the CPU time
// of all threads. Target: ratio <= 1.15 against the first baseline.
//
// Allocations (malloc, calloc, realloc, operator new included) made by the
// process while the player shows its pictures from 1 s to 9 s are counted too:
// the target is none per frame once warm.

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
#include <string>
#include <thread>
#include <vector>

#include "CountingMalloc.h"
#include "core/Director.h"
#include "core/Scheduler.h"
#include "platform/GLHeaders.h"
#include "platform/GLView.h"
#include "platform/linux/AVPlayerViewController.h"
#include "platform/linux/CCEAGLView.h"
#include "platform/linux/GLViewImpl.h"
#include "platform/linux/NotificationCenter.h"

using namespace tessera;

namespace {

constexpr int kFrames = 300;
constexpr float kRate = 1000.0f;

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

// Decodes every frame with libavcodec and converts it with sws_scale (and,
// given a texture, uploads it into that); the frame count.
int bareDecode(const std::string& path, std::vector<uint8_t>& rgba, GLuint texture)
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
    if (texture)
    {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, context->width, context->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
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
            if (texture)
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, context->width, context->height, GL_RGBA, GL_UNSIGNED_BYTE,
                                rgba.data());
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
    if (texture)
        glFinish();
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
    // Allocations while the pictures from 1 s to 9 s were shown, and how many those were.
    long warmAllocations = 0;
    int warmFrames = 0;
    // Of those: in the main thread's step that takes the picture and hands it
    // to the view, and in drawing the views (the upload, through the GL driver).
    long warmStep = 0;
    long warmDraw = 0;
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
    long allocationsAtStart = 0;
    bool counting = false;
    double shown = -1.0;
    player->setRate(kRate);
    while (!ended)
    {
        const long beforeStep = s_allocations;
        controller.update();
        if (counting)
            run.warmStep += s_allocations - beforeStep;
        // Each new picture reaches the view's texture when the views are drawn.
        if (player->shownFrameTime() != shown)
        {
            shown = player->shownFrameTime();
            const long beforeDraw = s_allocations;
            eaglview->drawSubviews();
            if (counting)
                run.warmDraw += s_allocations - beforeDraw;
            if (shown >= 1.0 && shown < 9.0 && !counting && run.warmFrames == 0)
            {
                allocationsAtStart = s_allocations;
                counting = true;
            }
            if (counting)
                ++run.warmFrames;
            if (counting && shown >= 9.0)
            {
                run.warmAllocations = s_allocations - allocationsAtStart;
                counting = false;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    controller.update();
    eaglview->drawSubviews();
    run.uploads = controller.view()->getUploadCount() - uploadsBefore;
    platform::NotificationCenter::defaultCenter()->removeObserver(token);
    controller.setPlayer(nullptr);
    return run;
}

PlayerRun g_lastRun;

void BM_Bare(benchmark::State& state)
{
    std::vector<uint8_t> rgba;
    int frames = 0;
    for (auto _ : state)
        frames = bareDecode(benchFile(), rgba, 0);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_Bare)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

void BM_BareUpload(benchmark::State& state)
{
    std::vector<uint8_t> rgba;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    int frames = 0;
    for (auto _ : state)
        frames = bareDecode(benchFile(), rgba, texture);
    glDeleteTextures(1, &texture);
    state.counters["frames"] = frames;
}
BENCHMARK(BM_BareUpload)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Iterations(5);

void BM_Player(benchmark::State& state)
{
    auto* eaglview = static_cast<CCEAGLView*>(Director::getInstance()->getOpenGLView()->getEAGLView());
    AVPlayerViewController controller;
    eaglview->addSubview(controller.view());
    controller.view()->setFrame(Rect(0, 0, 16, 9));
    controller.setShowsPlaybackControls(false);
#ifdef COUNTING_MALLOC
    s_countMalloc = true;
#endif
    for (auto _ : state)
        g_lastRun = playThrough(controller, eaglview);
    s_countMalloc = false;
    state.counters["uploads"] = g_lastRun.uploads;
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
    const double player = reporter.cpu["BM_Player/iterations:5/process_time"];
    const double bare = reporter.cpu["BM_Bare/iterations:5/process_time"];
    const double bareUpload = reporter.cpu["BM_BareUpload/iterations:5/process_time"];
    if (player > 0 && bare > 0 && bareUpload > 0)
    {
        std::printf("%d frames of 640 x 360 H.264, CPU of all threads: player %.1f ms (%u pictures uploaded), bare "
                    "decode and sws_scale %.1f ms, ratio %.3f (target <= 1.15); bare with glTexSubImage2D of every "
                    "picture %.1f ms, ratio %.3f\n",
                    kFrames, player, g_lastRun.uploads, bare, player / bare, bareUpload, player / bareUpload);
#ifdef COUNTING_MALLOC
        std::printf("allocations while %d pictures were shown (1 s to 9 s): %ld in all, %ld in taking the "
                    "pictures to the view, %ld in drawing the views (upload and draw through the GL driver)\n",
                    g_lastRun.warmFrames, g_lastRun.warmAllocations, g_lastRun.warmStep, g_lastRun.warmDraw);
#endif
    }
    benchmark::Shutdown();
    std::remove(benchFile().c_str());
    std::remove(benchFile().substr(0, benchFile().rfind('/')).c_str());
    std::fflush(stdout);
    // Destroying the Director would end the process; it simply stays.
    return 0;
}
