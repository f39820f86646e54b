// The video decoder module over FFmpeg: demuxes, decodes, converts pictures to
// RGBA with libswscale and sound to 16-bit stereo with libswresample. Built as
// its own shared library; the engine opens it at the first video player.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/linux/VideoDecoderModule.h"

// Everything one opened source holds: the demuxer, at most one decoder per kind, the converters,
// and the packet, frame and sample buffer reused for every unit, all freed by closeSource. A
// stream index of -1 means that kind is absent or could not be decoded.
struct TesseraVideoSource
{
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Interleaved 16-bit stereo output shared by all sound units. sampleCapacity counts frames, so
    // the buffer holds sampleCapacity * 2 values.
    int16_t* samples = nullptr;
    int sampleCapacity = 0;
    int sampleRate = 0;
    int width = 0;
    int height = 0;
    double frameDuration = 0.0;
    // The container's start in seconds, subtracted from every timestamp so that unit times start
    // near 0.
    double startTime = 0.0;
    // demuxEnded is set once av_read_frame fails. Each drained flag is set when its decoder
    // reports EOF, and starts true for an absent kind so that kind never holds back the end.
    bool demuxEnded = false;
    bool videoDrained = false;
    bool audioDrained = false;
    // Atomic so that interruptSource can set it outside the reading call; FFmpeg checks it through
    // interruptCallback during blocking I/O.
    std::atomic<bool> interrupted{false};
};

namespace {

// The largest picture side accepted: a bigger one is almost surely a broken file.
constexpr int kMaxSide = 8192;

// Writes what, followed by ": " and FFmpeg's text when code is negative; a code of 0 or more gives
// what alone. A null or zero-size buffer is left untouched.
void writeError(char* error, size_t size, const char* what, int code)
{
    if (!error || size == 0)
        return;
    char reason[128] = "";
    if (code < 0)
        av_strerror(code, reason, sizeof(reason));
    std::snprintf(error, size, "%s%s%s", what, reason[0] ? ": " : "", reason);
}

// A nonzero return makes FFmpeg abort the blocking operation in progress, so a stalled open or
// read fails once interrupted is set.
int interruptCallback(void* opaque) { return static_cast<TesseraVideoSource*>(opaque)->interrupted.load() ? 1 : 0; }

// Null when no decoder exists, allocation fails or setup fails. avcodec_free_context sets context
// to null, so that failure path also returns null.
AVCodecContext* openDecoder(AVFormatContext* format, int stream)
{
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    context->pkt_timebase = format->streams[stream]->time_base;
    if (avcodec_parameters_to_context(context, parameters) < 0 || avcodec_open2(context, codec, nullptr) < 0)
        avcodec_free_context(&context);
    return context;
}

// Accepts a partly built source: each free call here takes a null member, so every error path of
// openSource can end with it.
void closeSource(TesseraVideoSource* source)
{
    if (!source)
        return;
    sws_freeContext(source->scaler);
    swr_free(&source->resampler);
    av_packet_free(&source->packet);
    av_frame_free(&source->frame);
    av_freep(&source->samples);
    avcodec_free_context(&source->video);
    avcodec_free_context(&source->audio);
    avformat_close_input(&source->format);
    delete source;
}

bool openResampler(TesseraVideoSource* source)
{
    // Output is always interleaved 16-bit stereo at the input's own rate, so only the layout and
    // the format are converted.
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    source->sampleRate = source->audio->sample_rate;
    if (source->sampleRate <= 0 || source->audio->ch_layout.nb_channels <= 0)
        return false;
    return swr_alloc_set_opts2(&source->resampler, &stereo, AV_SAMPLE_FMT_S16, source->sampleRate,
                               &source->audio->ch_layout, source->audio->sample_fmt, source->sampleRate, 0,
                               nullptr) == 0 &&
           swr_init(source->resampler) == 0;
}

TesseraVideoSource* openSource(const TesseraVideoOpenOptions* options, TesseraVideoInfo* info, char* error,
                               size_t errorSize)
{
    if (!options || !options->url || !info)
    {
        writeError(error, errorSize, "no source given", 0);
        return nullptr;
    }
    auto* source = new TesseraVideoSource();
    source->format = avformat_alloc_context();
    if (!source->format)
    {
        delete source;
        writeError(error, errorSize, "out of memory", 0);
        return nullptr;
    }
    // Installed before avformat_open_input, so that even a stalled open can be interrupted.
    source->format->interrupt_callback.callback = interruptCallback;
    source->format->interrupt_callback.opaque = source;

    AVDictionary* dictionary = nullptr;
    if (options->protocolWhitelist)
        av_dict_set(&dictionary, "protocol_whitelist", options->protocolWhitelist, 0);
    // tls_verify is set whether it is 0 or 1. rw_timeout is in microseconds, so a networkTimeout
    // of 10 becomes 10000000.
    av_dict_set_int(&dictionary, "tls_verify", options->tlsVerify, 0);
    if (options->caFile && options->caFile[0])
        av_dict_set(&dictionary, "ca_file", options->caFile, 0);
    if (options->networkTimeout > 0)
        av_dict_set_int(&dictionary, "rw_timeout", int64_t(options->networkTimeout) * 1000000, 0);
    const int opened = avformat_open_input(&source->format, options->url, nullptr, &dictionary);
    av_dict_free(&dictionary);
    if (opened < 0)
    {
        // avformat_open_input frees the context when it fails.
        source->format = nullptr;
        closeSource(source);
        writeError(error, errorSize, "cannot open", opened);
        return nullptr;
    }
    const int found = avformat_find_stream_info(source->format, nullptr);
    if (found < 0)
    {
        closeSource(source);
        writeError(error, errorSize, "no stream information", found);
        return nullptr;
    }

    source->videoStream = av_find_best_stream(source->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A video stream whose decoder fails, or whose width or height is 0 or above kMaxSide, is
    // dropped, and the source continues as sound only.
    if (source->videoStream >= 0)
    {
        source->video = openDecoder(source->format, source->videoStream);
        if (!source->video || source->video->width <= 0 || source->video->height <= 0 ||
            source->video->width > kMaxSide || source->video->height > kMaxSide)
        {
            avcodec_free_context(&source->video);
            source->videoStream = -1;
        }
    }
    // Passing videoStream as the related stream makes FFmpeg prefer sound that belongs to that
    // picture; -1 expresses no preference.
    source->audioStream = av_find_best_stream(source->format, AVMEDIA_TYPE_AUDIO, -1, source->videoStream, nullptr, 0);
    if (source->audioStream >= 0)
    {
        source->audio = openDecoder(source->format, source->audioStream);
        if (!source->audio || !openResampler(source))
        {
            avcodec_free_context(&source->audio);
            swr_free(&source->resampler);
            source->audioStream = -1;
        }
    }
    // Past this point at least one decoder is open, which seekSource relies on when it picks a
    // stream.
    if (!source->video && !source->audio)
    {
        closeSource(source);
        writeError(error, errorSize, "neither picture nor sound can be decoded", 0);
        return nullptr;
    }
    source->packet = av_packet_alloc();
    source->frame = av_frame_alloc();
    if (!source->packet || !source->frame)
    {
        closeSource(source);
        writeError(error, errorSize, "out of memory", 0);
        return nullptr;
    }

    if (source->format->start_time != AV_NOPTS_VALUE)
        source->startTime = source->format->start_time / double(AV_TIME_BASE);
    if (source->video)
    {
        source->width = source->video->width;
        source->height = source->video->height;
        const AVRational rate =
            av_guess_frame_rate(source->format, source->format->streams[source->videoStream], nullptr);
        // For 30000/1001 frames per second the inverse is about 0.0334 s. An unknown rate falls
        // back to 1/25, which is 0.04 s.
        source->frameDuration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25.0;
    }
    info->width = source->width;
    info->height = source->height;
    info->duration = source->format->duration > 0 ? source->format->duration / double(AV_TIME_BASE) : 0.0;
    info->frameDuration = source->frameDuration;
    info->hasVideo = source->video ? 1 : 0;
    info->hasAudio = source->audio ? 1 : 0;
    info->sampleRate = source->sampleRate;
    source->videoDrained = !source->video;
    source->audioDrained = !source->audio;
    return source;
}

// Seconds from the source's start, or -1 when the frame has no timestamp. For example, with a time
// base of 1/90000, a timestamp of 180000 and a startTime of 0.5, the result is 2.0 - 0.5 = 1.5.
double frameTime(const TesseraVideoSource* source, const AVFrame* frame, int stream)
{
    const int64_t timestamp = frame->best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE)
        return -1.0;
    return timestamp * av_q2d(source->format->streams[stream]->time_base) - source->startTime;
}

int convertPicture(TesseraVideoSource* source, TesseraVideoUnit* unit, uint8_t* rgba, int stride)
{
    AVFrame* frame = source->frame;
    // A stream whose pictures change size mid-way is scaled to its first size.
    source->scaler =
        sws_getCachedContext(source->scaler, frame->width, frame->height, AVPixelFormat(frame->format), source->width,
                             source->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // A null rgba buffer also counts as an error. The frame is released on every path, so the
    // shared frame is free for the next receive.
    if (!source->scaler || !rgba)
    {
        av_frame_unref(frame);
        return TESSERA_VIDEO_UNIT_ERROR;
    }
    uint8_t* planes[4] = {rgba, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    // Fills one RGBA plane of source->width by source->height pixels, with rows stride bytes
    // apart; the caller's buffer must be at least that large.
    sws_scale(source->scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    unit->kind = TESSERA_VIDEO_UNIT_PICTURE;
    unit->time = frameTime(source, frame, source->videoStream);
    unit->duration = source->frameDuration;
    av_frame_unref(frame);
    return unit->kind;
}

int convertSound(TesseraVideoSource* source, TesseraVideoUnit* unit)
{
    AVFrame* frame = source->frame;
    // The bound includes samples still held in the resampler, and the buffer only ever grows. For
    // 1152 frames it allocates 1152 * 2 * 2 = 4608 bytes.
    const int needed = swr_get_out_samples(source->resampler, frame->nb_samples);
    if (needed > source->sampleCapacity)
    {
        av_freep(&source->samples);
        source->samples = static_cast<int16_t*>(av_malloc(size_t(needed) * 2 * sizeof(int16_t)));
        source->sampleCapacity = source->samples ? needed : 0;
    }
    if (!source->samples)
    {
        av_frame_unref(frame);
        return TESSERA_VIDEO_UNIT_ERROR;
    }
    uint8_t* out = reinterpret_cast<uint8_t*>(source->samples);
    // A negative result from swr_convert becomes a sound unit of 0 frames and 0 duration, not an
    // error.
    const int frames = swr_convert(source->resampler, &out, source->sampleCapacity,
                                   const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    unit->kind = TESSERA_VIDEO_UNIT_SOUND;
    unit->time = frameTime(source, frame, source->audioStream);
    unit->duration = frames > 0 ? double(frames) / source->sampleRate : 0.0;
    // unit->samples points into the source's buffer, which the next sound conversion overwrites or
    // reallocates.
    unit->samples = source->samples;
    unit->frames = std::max(frames, 0);
    av_frame_unref(frame);
    return unit->kind;
}

// A decoded frame waiting in a decoder, converted; 0 when none is ready.
int receive(TesseraVideoSource* source, TesseraVideoUnit* unit, uint8_t* rgba, int stride)
{
    // Video is tried first. A result other than success or EOF, such as EAGAIN, falls through to
    // audio and then to 0, so that readUnit feeds another packet.
    if (source->video && !source->videoDrained)
    {
        const int result = avcodec_receive_frame(source->video, source->frame);
        if (result == 0)
            return convertPicture(source, unit, rgba, stride);
        if (result == AVERROR_EOF)
            source->videoDrained = true;
    }
    if (source->audio && !source->audioDrained)
    {
        const int result = avcodec_receive_frame(source->audio, source->frame);
        if (result == 0)
            return convertSound(source, unit);
        if (result == AVERROR_EOF)
            source->audioDrained = true;
    }
    return 0;
}

// Loops until a unit is ready. It takes a decoded frame if one is waiting; otherwise it feeds one
// packet. Once the demuxer has ended, it keeps draining until both decoders report EOF, then
// returns END. The unit is cleared first, so any field a kind does not set stays zero.
int readUnit(TesseraVideoSource* source, TesseraVideoUnit* unit, uint8_t* rgba, int stride)
{
    if (!source || !unit)
        return TESSERA_VIDEO_UNIT_ERROR;
    *unit = TesseraVideoUnit{};
    for (;;)
    {
        if (const int kind = receive(source, unit, rgba, stride))
            return kind;
        if (source->demuxEnded)
        {
            if (source->videoDrained && source->audioDrained)
                return TESSERA_VIDEO_UNIT_END;
            // After the null packets, receive yields the remaining frames and finally EOF, which
            // ends this loop.
            continue;
        }
        const int result = av_read_frame(source->format, source->packet);
        if (result < 0)
        {
            // The end, a cut-off file or a broken connection: the decoders give
            // out what they hold, then the source ends.
            source->demuxEnded = true;
            if (source->video)
                avcodec_send_packet(source->video, nullptr);
            if (source->audio)
                avcodec_send_packet(source->audio, nullptr);
            continue;
        }
        // Packets of other streams, or of a kind that was dropped, reach no decoder and are only
        // released.
        AVCodecContext* decoder = source->packet->stream_index == source->videoStream   ? source->video
                                  : source->packet->stream_index == source->audioStream ? source->audio
                                                                                        : nullptr;
        // A packet the decoder refuses (damaged data) is skipped.
        if (decoder)
            avcodec_send_packet(decoder, source->packet);
        av_packet_unref(source->packet);
    }
}

// Seeks on the video stream, or on the sound stream when there is no video; seconds are relative
// to startTime. For example, 12 s with a startTime of 0.5 is 12500000 µs, or 1125000 in a 1/90000
// time base. The BACKWARD flag lands at or before the target.
int seekSource(TesseraVideoSource* source, double seconds)
{
    if (!source)
        return -1;
    const int stream = source->videoStream >= 0 ? source->videoStream : source->audioStream;
    const AVRational base = source->format->streams[stream]->time_base;
    const int64_t target = av_rescale_q(int64_t((seconds + source->startTime) * AV_TIME_BASE), AV_TIME_BASE_Q, base);
    const int result = av_seek_frame(source->format, stream, target, AVSEEK_FLAG_BACKWARD);
    // The decoders, the resampler and the end flags are reset even when the seek fails, so reading
    // continues from wherever the demuxer stands.
    if (source->video)
        avcodec_flush_buffers(source->video);
    if (source->audio)
    {
        avcodec_flush_buffers(source->audio);
        swr_init(source->resampler);
    }
    source->demuxEnded = false;
    source->videoDrained = !source->video;
    source->audioDrained = !source->audio;
    return result < 0 ? -1 : 0;
}

// Only sets the flag, which is never cleared, so every later blocking call on this source fails
// too.
void interruptSource(TesseraVideoSource* source)
{
    if (source)
        source->interrupted = true;
}

const TesseraVideoModule kModule = {
    TESSERA_VIDEO_MODULE_VERSION, openSource, readUnit, seekSource, interruptSource, closeSource,
};

} // namespace

// Besides returning the table, each call lowers FFmpeg's process-wide log level.
extern "C" __attribute__((visibility("default"))) const TesseraVideoModule* tessera_video_module(void)
{
    // Failures reach the engine's log through the open call's error text;
    // FFmpeg's own messages about damaged input would only repeat them.
    av_log_set_level(AV_LOG_FATAL);
    return &kModule;
}
