#pragma once

// Opening a media file on the decoder of one of its streams, and taking that
// stream's decoded frames one by one: the same for the picture and the sound.

#include "Platform/UIKit/MovieCodecClosers.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace MovieCodec {

// One stream of a media file on its open decoder, with the frame and packet
// its decoding goes through: what the picture and the sound decoders hold alike.
struct OpenedStream {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> codec;
    std::unique_ptr<AVFrame, FrameCloser> frame;
    std::unique_ptr<AVPacket, PacketCloser> packet;
    int stream = -1;
    // Seconds per step of the stream's timestamps.
    double timeBase = 0;
    // Every packet of the file has been read.
    bool ended = false;

    // Puts the stream's next decoded frame in `frame`, reading the file's
    // packets as the decoder asks for them. At the file's end the decoder gives
    // what it holds and `ended` is set; false once no frame is left.
    bool receiveFrame();
    // Moves to the key frame at or before `seconds`; the decoder drops what it held.
    void seek(double seconds);
};

// The file with the decoder of its best stream of `kind` ready; `tune` sets the
// decoder's options before it opens. Nothing when the file cannot be read, has
// no such stream, its decoder cannot be had, or its timestamps have no usable
// time base.
std::optional<OpenedStream> openBestStream(
    const std::string& path, AVMediaType kind, const std::function<void(AVCodecContext&)>& tune = nullptr);

}  // namespace MovieCodec
