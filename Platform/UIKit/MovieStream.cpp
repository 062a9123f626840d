/*
 * Opens a media file, picks its best stream of the asked kind and opens a decoder on it, with one
 * reusable frame and packet. The caller then repeatedly calls receiveFrame, which reads packets
 * only when the decoder asks for input and drains it at the file's end. Calling seek moves the
 * file position and empties the decoder so decoding restarts there.
 */
#include "Platform/UIKit/MovieStream.h"

namespace MovieCodec {

std::optional<OpenedStream> openBestStream(
    const std::string& path, AVMediaType kind, const std::function<void(AVCodecContext&)>& tune)
{
    av_log_set_level(AV_LOG_QUIET);
    OpenedStream opened;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    // Owned right away, so every later failed return still closes the file.
    opened.format.reset(format);
    if (avformat_find_stream_info(format, nullptr) < 0)
        return std::nullopt;
    const AVCodec* decoder = nullptr;
    opened.stream = av_find_best_stream(format, kind, -1, -1, &decoder, 0);
    if (opened.stream < 0 || !decoder)
        return std::nullopt;
    opened.codec.reset(avcodec_alloc_context3(decoder));
    if (!opened.codec
        || avcodec_parameters_to_context(opened.codec.get(), format->streams[opened.stream]->codecpar) < 0)
        return std::nullopt;
    if (tune)
        tune(*opened.codec);
    if (avcodec_open2(opened.codec.get(), decoder, nullptr) < 0)
        return std::nullopt;
    opened.timeBase = av_q2d(format->streams[opened.stream]->time_base);
    // seek divides by this, so it must be positive.
    if (opened.timeBase <= 0)
        return std::nullopt;
    opened.frame.reset(av_frame_alloc());
    opened.packet.reset(av_packet_alloc());
    if (!opened.frame || !opened.packet)
        return std::nullopt;
    return opened;
}

bool OpenedStream::receiveFrame()
{
    for (;;) {
        int got = avcodec_receive_frame(codec.get(), frame.get());
        if (got == 0)
            return true;
        // EAGAIN means the decoder wants input. Any other error, or EAGAIN once `ended` is set,
        // stops decoding.
        if (got == AVERROR_EOF || ended || got != AVERROR(EAGAIN))
            return false;
        if (av_read_frame(format.get(), packet.get()) < 0) {
            ended = true;
            // A null packet makes the decoder give out what it holds, then report AVERROR_EOF.
            avcodec_send_packet(codec.get(), nullptr);
            continue;
        }
        // Packets of other streams are dropped.
        if (packet->stream_index == stream)
            avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
    }
}

void OpenedStream::seek(double seconds)
{
    // At 2.5 seconds with a time base of 1/90000, the target is 225000.
    int64_t target = static_cast<int64_t>(seconds / timeBase);
    av_seek_frame(format.get(), stream, target, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec.get());
    // Reading resumes after a seek past the file's end.
    ended = false;
}

}  // namespace MovieCodec
