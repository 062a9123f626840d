#include "Platform/UIKit/MovieDecoder.h"

#include "Platform/UIKit/MovieStream.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <thread>

namespace {

struct ScaleCloser {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// A decoded picture waits here until its time comes.
struct Picture {
    double time = 0;
    CGImageRef image;
};

// Quarter turns clockwise the stream asks its pictures to be shown at (a
// phone filming upright stores them sideways and says so here); 0 when it
// says nothing, or something other than a plain rotation.
int quarterTurns(const AVStream* stream)
{
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return 0;
    int32_t matrix[9];
    std::memcpy(matrix, data, sizeof matrix);
    // The matrix turns counter-clockwise.
    double degrees = -av_display_rotation_get(matrix);
    if (!std::isfinite(degrees))
        return 0;
    long turns = std::lround(degrees / 90);
    if (std::abs(degrees - static_cast<double>(turns) * 90) > 1)
        return 0;
    return static_cast<int>(((turns % 4) + 4) % 4);
}

// The picture turned clockwise by `turns` quarters. Copied in small squares,
// so that reading rows and writing columns both stay within the cache; each
// step along a row or down a column moves the target by a fixed amount.
Data turned(const Data& pixels, size_t width, size_t height, int turns)
{
    Data out(pixels.size());
    const auto* from = reinterpret_cast<const uint32_t*>(pixels.data());
    auto* to = reinterpret_cast<uint32_t*>(out.data());
    auto w = static_cast<ptrdiff_t>(width), h = static_cast<ptrdiff_t>(height);
    // Where the first pixel lands, and how far the target moves for one pixel right and one row down.
    ptrdiff_t origin = turns == 1 ? h - 1 : turns == 2 ? h * w - 1 : (w - 1) * h;
    ptrdiff_t right = turns == 1 ? h : turns == 2 ? -1 : -h;
    ptrdiff_t down = turns == 1 ? -1 : turns == 2 ? -w : 1;
    constexpr ptrdiff_t kSquare = 32;
    for (ptrdiff_t y0 = 0; y0 < h; y0 += kSquare) {
        for (ptrdiff_t x0 = 0; x0 < w; x0 += kSquare) {
            ptrdiff_t y1 = std::min(h, y0 + kSquare), x1 = std::min(w, x0 + kSquare);
            for (ptrdiff_t y = y0; y < y1; ++y) {
                const uint32_t* source = from + y * w + x0;
                uint32_t* target = to + origin + y * down + x0 * right;
                for (ptrdiff_t x = x0; x < x1; ++x, ++source, target += right)
                    *target = *source;
            }
        }
    }
    return out;
}

}  // namespace

struct MovieDecoder::Impl : MovieCodec::OpenedStream {
    explicit Impl(MovieCodec::OpenedStream opened)
        : OpenedStream(std::move(opened))
    {
    }

    std::unique_ptr<SwsContext, ScaleCloser> scale;
    int turns = 0;
    std::optional<Picture> current;
    std::optional<Picture> next;
    size_t decoded = 0;

    CGImageRef convert()
    {
        int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0 || static_cast<size_t>(w) * static_cast<size_t>(h) > CGImageMaxPixels)
            return nullptr;
        scale.reset(sws_getCachedContext(scale.release(), w, h, static_cast<AVPixelFormat>(frame->format), w, h,
            AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scale)
            return nullptr;
        size_t stride = static_cast<size_t>(w) * 4;
        Data pixels(stride * static_cast<size_t>(h));
        uint8_t* planes[4] = { pixels.data(), nullptr, nullptr, nullptr };
        int strides[4] = { static_cast<int>(stride), 0, 0, 0 };
        sws_scale(scale.get(), frame->data, frame->linesize, 0, h, planes, strides);
        auto width = static_cast<size_t>(w), height = static_cast<size_t>(h);
        if (turns != 0) {
            pixels = turned(pixels, width, height, turns);
            if (turns != 2)
                std::swap(width, height);
        }
        return std::make_shared<CGImage>(width, height, false, std::move(pixels), width * 4);
    }

    // The next picture in decoding order, or nothing at the end of the stream.
    std::optional<Picture> decodeNext()
    {
        while (receiveFrame()) {
            ++decoded;
            int64_t pts = frame->best_effort_timestamp;
            double time = pts == AV_NOPTS_VALUE ? (current ? current->time : 0) : static_cast<double>(pts) * timeBase;
            auto image = convert();
            av_frame_unref(frame.get());
            if (image)
                return Picture { time, image };
        }
        return std::nullopt;
    }

    void seekTo(double seconds)
    {
        seek(seconds);
        current.reset();
        next.reset();
    }
};

MovieDecoder::MovieDecoder(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

MovieDecoder::~MovieDecoder() = default;

std::unique_ptr<MovieDecoder> MovieDecoder::open(const std::string& path)
{
    // Large pictures at a high rate are more than one core decodes in time; a
    // few pictures of delay cost nothing against the sound's half second ahead.
    auto opened = MovieCodec::openBestStream(path, AVMEDIA_TYPE_VIDEO, [](AVCodecContext& codec) {
        codec.thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        codec.thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    });
    if (!opened)
        return nullptr;
    auto impl = std::make_unique<Impl>(std::move(*opened));
    impl->turns = quarterTurns(impl->format->streams[impl->stream]);
    return std::unique_ptr<MovieDecoder>(new MovieDecoder(std::move(impl)));
}

double MovieDecoder::duration() const
{
    AVStream* stream = m_impl->format->streams[m_impl->stream];
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return static_cast<double>(stream->duration) * m_impl->timeBase;
    if (m_impl->format->duration != AV_NOPTS_VALUE && m_impl->format->duration > 0)
        return static_cast<double>(m_impl->format->duration) / AV_TIME_BASE;
    return 0;
}

CGSize MovieDecoder::pictureSize() const
{
    auto width = static_cast<CGFloat>(m_impl->codec->width), height = static_cast<CGFloat>(m_impl->codec->height);
    return m_impl->turns % 2 ? CGSizeMake(height, width) : CGSizeMake(width, height);
}

double MovieDecoder::frameRate() const
{
    AVRational rate = m_impl->format->streams[m_impl->stream]->avg_frame_rate;
    double fps = rate.den ? av_q2d(rate) : 0;
    return fps > 0 && std::isfinite(fps) ? fps : 25;
}

size_t MovieDecoder::decodedPictures() const { return m_impl->decoded; }

CGImageRef MovieDecoder::pictureAtTime(double seconds)
{
    auto& d = *m_impl;
    constexpr double kSeekAhead = 5;
    double half = 0.5 / frameRate();
    bool behind = d.current && seconds + half < d.current->time;
    bool farAhead = d.current && seconds > d.current->time + kSeekAhead;
    if (behind || farAhead)
        d.seekTo(seconds);
    for (;;) {
        if (!d.next) {
            d.next = d.decodeNext();
            if (!d.next)
                break;
        }
        if (d.current && d.next->time > seconds + half)
            break;
        d.current = std::move(d.next);
        d.next.reset();
    }
    return d.current ? d.current->image : nullptr;
}
