#pragma once

// Opening a media file on the decoder of one of its streams, and taking that
// stream's decoded frames one by one: the same for the picture and the sound.

#include "Platform/UIKit/MovieCodecClosers.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace MovieCodec {

struct OpenedStream {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> codec;
    int stream = -1;
};

// The file with the decoder of its best stream of `kind` ready; `tune` sets the
// decoder's options before it opens. Nothing when the file cannot be read, has
// no such stream, or its decoder cannot be had.
std::optional<OpenedStream> openBestStream(
    const std::string& path, AVMediaType kind, const std::function<void(AVCodecContext&)>& tune = nullptr);

// Puts the stream's next decoded frame in `frame`, reading the file's packets
// as the decoder asks for them. At the file's end the decoder gives what it
// holds and `ended` is set; false once no frame is left.
bool receiveFrame(
    AVFormatContext& format, AVCodecContext& codec, int stream, AVPacket& packet, AVFrame& frame, bool& ended);

}  // namespace MovieCodec
