/*
 * Plays a local movie file. path() turns the URL into a file path, and prepareToPlay checks that
 * the file can be read, takes its duration from the MP4 movie header or else from the decoder,
 * opens MovieDecoder and MovieSound, and posts the load notifications. The playback time is the
 * sound's heard time while m_soundClock is set, and otherwise m_position plus the wall time since
 * m_playingSince. A repeating picture timer calls tick to keep the sound fed and the picture
 * current, and a one-shot end timer calls reachedEnd, which waits, repeats, or stops. Methods use
 * shared_from_this and weak_from_this, so the controller must be owned by a shared_ptr.
 */
#include "Platform/UIKit/MPMoviePlayerController.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/MovieDecoder.h"
#include "Platform/UIKit/MovieSound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace {

std::string percentDecoded(const std::string& text) { return NSString::stringByReplacingPercentEscapes(text); }

// Whole minutes and zero-padded seconds, with fractions dropped and negative times shown as 0:00;
// 125.7 gives "2:05".
std::string timeText(double seconds)
{
    long s = static_cast<long>(std::max(0.0, seconds));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld:%02ld", s / 60, s % 60);
    return buffer;
}

// Big-endian reads of a box's fields; false past the end of the file.
bool readBytes(std::ifstream& in, uint64_t offset, unsigned char* out, size_t n)
{
    // Clears the end-of-file or failure state left by an earlier short read; otherwise the seek
    // and the read would both fail.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return static_cast<size_t>(in.gcount()) == n;
}

// Most significant byte first: {0x00, 0x00, 0x01, 0x00} gives 256.
uint64_t bigEndian(const unsigned char* p, size_t n)
{
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The movie header's duration in the boxes between `begin` and `end`,
// descending only into the movie box. Sizes are checked against their
// container, so a damaged file ends the search instead of running off.
std::optional<double> findMovieHeader(std::ifstream& in, uint64_t begin, uint64_t end, int depth, int& budget)
{
    // The budget counts boxes across all levels and is shared by reference, so one file costs at
    // most 10000 box headers.
    uint64_t offset = begin;
    while (offset + 8 <= end && budget-- > 0) {
        unsigned char head[16];
        if (!readBytes(in, offset, head, 8))
            return std::nullopt;
        uint64_t size = bigEndian(head, 4);
        std::string type(reinterpret_cast<char*>(head + 4), 4);
        uint64_t headerSize = 8;
        // A size of 1 means a 64-bit size follows the type, making the header 16 bytes; a size of
        // 0 means the box runs to the end of its container.
        if (size == 1) {
            if (offset + 16 > end || !readBytes(in, offset + 8, head + 8, 8))
                return std::nullopt;
            size = bigEndian(head + 8, 8);
            headerSize = 16;
        } else if (size == 0) {
            size = end - offset;
        }
        // This stops on a box smaller than its own header or larger than what is left, and because
        // every size is at least 8, the offset always moves forward.
        if (size < headerSize || size > end - offset)
            return std::nullopt;
        // Only a top-level movie box is entered, and its result is returned whether or not it
        // holds a header, so boxes after it are not searched.
        if (type == "moov" && depth == 0)
            return findMovieHeader(in, offset + headerSize, offset + size, depth + 1, budget);
        if (type == "mvhd" && depth == 1) {
            unsigned char body[32];
            uint64_t bodySize = size - headerSize;
            if (bodySize < 4 || !readBytes(in, offset + headerSize, body, 4))
                return std::nullopt;
            // Version 1 uses 64-bit dates and duration: the body needs 32 bytes, against 20 for
            // version 0.
            bool wide = body[0] == 1;
            // Version, flags, two dates, the time scale and the duration.
            size_t need = wide ? 4 + 16 + 4 + 8 : 4 + 8 + 4 + 4;
            if (bodySize < need || !readBytes(in, offset + headerSize, body, need))
                return std::nullopt;
            // In version 0 the time scale is at offset 12 and the duration at 16; in version 1
            // they are at 20 and 24. A scale of 600 and a duration of 7200 give 12 seconds.
            uint64_t scale = wide ? bigEndian(body + 20, 4) : bigEndian(body + 12, 4);
            uint64_t duration = wide ? bigEndian(body + 24, 8) : bigEndian(body + 16, 4);
            // An all-ones duration means the length is unknown, which is treated like having no
            // header.
            bool unknown = wide ? duration == UINT64_MAX : duration == UINT32_MAX;
            if (scale == 0 || unknown)
                return std::nullopt;
            return static_cast<double>(duration) / static_cast<double>(scale);
        }
        offset += size;
    }
    return std::nullopt;
}

// The picture area: dark, with the file's name, the state and the time, while
// the file is playable.
class MoviePlayerView : public UIView {
public:
    // The controller keeps this view in m_view, so the view refers back only weakly.
    MoviePlayerView(std::weak_ptr<MPMoviePlayerController> player)
        : UIView(CGRectZero)
        , m_player(std::move(player))
    {
    }
    bool drawsContent() const override { return true; }
    void drawRect(CGRect) override
    {
        auto player = m_player.lock();
        auto c = UIGraphicsGetCurrentContext();
        // Nothing is drawn until the movie has been prepared as playable.
        if (!player || !c || !(player->loadState() & MPMovieLoadStatePlayable))
            return;
        CGRect b = bounds();
        if (const auto& picture = player->currentPicture()) {
            CGContextSetRGBFillColor(c, 0, 0, 0, 1);
            CGContextFillRect(c, b);
            CGFloat w = static_cast<CGFloat>(picture->width()), h = static_cast<CGFloat>(picture->height());
            // Fits the picture inside the bounds and keeps its shape: 1280×720 in 320×240 gives a
            // scale of 0.25, so the picture is drawn at 320×180, 30 points from the top.
            CGFloat scale = std::min(b.size.width / w, b.size.height / h);
            CGRect fitted = CGRectMake(b.origin.x + (b.size.width - w * scale) / 2,
                b.origin.y + (b.size.height - h * scale) / 2, w * scale, h * scale);
            // Upright in the view's y-downward space.
            CGContextSaveGState(c);
            // Moves the origin to the picture's bottom and flips the y axis, so an image drawn in
            // y-up space comes out upright.
            CGContextTranslateCTM(c, fitted.origin.x, CGRectGetMaxY(fitted));
            CGContextScaleCTM(c, 1, -1);
            CGContextDrawImage(c, CGRectMake(0, 0, fitted.size.width, fitted.size.height), picture);
            CGContextRestoreGState(c);
            return;
        }
        UIColor::colorWithWhiteAlpha(0.08f, 1)->setFill();
        CGContextFillRect(c, b);
        std::string url = player->contentURL();
        // Uses the part after the last slash, or the whole URL if there is none, percent-decoded
        // for display.
        std::string name = url.substr(url.find_last_of('/') == std::string::npos ? 0 : url.find_last_of('/') + 1);
        auto font = UIFont::boldSystemFontOfSize(18);
        UIColor::whiteColor()->setFill();
        CGFloat h = font->lineHeight();
        drawInRectWithFontLineBreakModeAlignment(percentDecoded(name),
            CGRectMake(10, CGRectGetMidY(b) - h, b.size.width - 20, h), font, UILineBreakModeMiddleTruncation,
            UITextAlignmentCenter);
        // Indexed by the playback state; the last two states both read "seeking".
        static const char* states[] = { "stopped", "playing", "paused", "interrupted", "seeking", "seeking" };
        std::string status
            = std::string(states[player->playbackState()]) + "  " + timeText(player->currentPlaybackTime());
        if (player->duration() > 0)
            status += " / " + timeText(player->duration());
        auto small = UIFont::systemFontOfSize(13);
        UIColor::colorWithWhiteAlpha(0.7f, 1)->setFill();
        drawInRectWithFontLineBreakModeAlignment(status,
            CGRectMake(10, CGRectGetMidY(b) + 4, b.size.width - 20, small->lineHeight()), small,
            UILineBreakModeTailTruncation, UITextAlignmentCenter);
    }

private:
    std::weak_ptr<MPMoviePlayerController> m_player;
};

}  // namespace

MPMoviePlayerController::MPMoviePlayerController(std::string contentURL)
    : m_url(std::move(contentURL))
{
}

MPMoviePlayerController::~MPMoviePlayerController()
{
    // Invalidated so the run loop drops the timers; their blocks hold only weak references.
    if (m_endTimer)
        m_endTimer->invalidate();
    if (m_pictureTimer)
        m_pictureTimer->invalidate();
}

CGSize MPMoviePlayerController::naturalSize() const { return m_decoder ? m_decoder->pictureSize() : CGSizeZero; }

void MPMoviePlayerController::updatePicture()
{
    if (!m_decoder)
        return;
    // Repaints only when the decoder gives a picture different from the one held.
    auto picture = m_decoder->pictureAtTime(currentPlaybackTime());
    if (picture != m_picture) {
        m_picture = std::move(picture);
        if (m_view)
            m_view->setNeedsDisplay();
    }
}

void MPMoviePlayerController::followSound()
{
    if (!m_sound || !m_soundClock)
        return;
    m_sound->feed();
    // While the sound is the clock, the position follows the last sample heard.
    if (auto heard = m_sound->heardTime()) {
        m_position = *heard;
    } else {
        // The sound has run out before the pictures (or never came): the clock goes on from where it ended.
        m_soundClock = false;
        m_playingSince = Clock::now();
    }
}

void MPMoviePlayerController::tick()
{
    followSound();
    updatePicture();
}

void MPMoviePlayerController::startPictures()
{
    // Stops any running timer first, so that calling this twice never leaves two timers running.
    stopPictures();
    if (!m_decoder && !m_sound)
        return;
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    // One look at the clock a picture (at most 30 a second), on the run loop like the end of the movie;
    // the sound is topped up on the same turns, well within what it holds ahead.
    double interval = 1.0 / std::min(30.0, m_decoder ? m_decoder->frameRate() : 30.0);
    m_pictureTimer = NSTimer::timerWithTimeInterval(interval, true, [weak](NSTimer&) {
        if (auto self = weak.lock())
            self->tick();
    });
    NSRunLoop::currentRunLoop()->addTimer(m_pictureTimer, NSRunLoopCommonModes);
}

void MPMoviePlayerController::stopPictures()
{
    if (m_pictureTimer)
        m_pictureTimer->invalidate();
    m_pictureTimer.reset();
}

std::optional<double> MPMoviePlayerController::movieHeaderDuration(const std::string& path)
{
    // Gives nothing for a file that cannot be opened, an empty file, or one without a usable
    // header; prepareToPlay then asks the decoder.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size <= 0)
        return std::nullopt;
    int budget = 10000;
    return findMovieHeader(in, 0, static_cast<uint64_t>(size), 0, budget);
}

std::string MPMoviePlayerController::path() const
{
    if (m_url.rfind("file://", 0) == 0) {
        std::string rest = m_url.substr(7);
        if (rest.rfind("localhost/", 0) == 0)
            rest = rest.substr(9);
        return percentDecoded(rest);
    }
    if (m_url.rfind("/", 0) == 0)
        return m_url;
    return {};
}

void MPMoviePlayerController::setContentURL(std::string url)
{
    // Stops first, so timers and sound end while the old movie's objects still exist. The reset of
    // everything prepareToPlay sets lets the next play prepare the new file.
    stop();
    m_url = std::move(url);
    m_prepared = m_failed = false;
    m_loadState = MPMovieLoadStateUnknown;
    m_duration = 0;
    m_decoder.reset();
    m_sound.reset();
    m_soundClock = false;
    m_picture.reset();
    if (m_view)
        m_view->setNeedsDisplay();
}

std::shared_ptr<UIView> MPMoviePlayerController::view()
{
    // Created on first request; weak_from_this needs the controller to be owned by a shared_ptr.
    if (!m_view)
        m_view = std::make_shared<MoviePlayerView>(weak_from_this());
    return m_view;
}

void MPMoviePlayerController::post(const std::string& name, Value userInfo)
{
    NSNotificationCenter::defaultCenter().postNotificationName(name, {}, std::move(userInfo), shared_from_this());
}

void MPMoviePlayerController::prepareToPlay()
{
    if (m_prepared)
        return;
    // Set before the checks, so a file that failed is not tried again until setContentURL clears
    // the flag.
    m_prepared = true;
    auto keep = shared_from_this();
    std::string file = path();
    struct stat st { };
    bool readable = !file.empty() && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode)
        && std::ifstream(file, std::ios::binary).good();
    if (!readable) {
        // As on the platform, a file that cannot be played is reported after the call, from the run loop.
        m_failed = true;
        std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
        std::string description = "The movie could not be opened: " + m_url;
        // The block holds a weak reference, so a controller released before that turn posts
        // nothing.
        NSRunLoop::currentRunLoop()->performBlock([weak, description] {
            if (auto self = weak.lock())
                self->post(MPMoviePlayerPlaybackDidFinishNotification,
                    Value::dictionary({ { MPMoviePlayerPlaybackDidFinishReasonUserInfoKey,
                                            Value::integer(MPMovieFinishReasonPlaybackError) },
                        { "error", Value(description) } }));
        });
        return;
    }
    // Marked playable even when the decoder or the sound fails to open; the view then shows the
    // name and the time instead of pictures.
    m_loadState = MPMovieLoadStatePlayable | MPMovieLoadStatePlaythroughOK;
    // The header's duration comes first, and the decoder's is used only when the header gives none
    // or zero.
    m_duration = movieHeaderDuration(file).value_or(0);
    m_decoder = MovieDecoder::open(file);
    if (m_decoder && m_duration <= 0)
        m_duration = m_decoder->duration();
    m_sound = MovieSound::open(file);
    updatePicture();
    post(MPMoviePlayerLoadStateDidChangeNotification);
    if (m_duration > 0)
        post(MPMovieDurationAvailableNotification);
    if (m_view)
        m_view->setNeedsDisplay();
}

double MPMoviePlayerController::currentPlaybackTime() const
{
    double t = m_position;
    // m_soundClock is set only while m_sound exists, so the sound is there here. With no heard
    // time yet, m_position stands.
    if (m_state == MPMoviePlaybackStatePlaying && m_soundClock) {
        if (auto heard = m_sound->heardTime())
            t = *heard;
    } else if (m_state == MPMoviePlaybackStatePlaying) {
        t += Clock::now() - m_playingSince;
    }
    // Clamped to a known duration: 61.2 seconds into a 60-second movie reads 60.
    return m_duration > 0 ? std::min(t, m_duration) : t;
}

void MPMoviePlayerController::setCurrentPlaybackTime(double seconds)
{
    // NaN and infinite values are ignored. Others are clamped to zero and the known duration: -3
    // becomes 0, and 100 on a 60-second movie becomes 60.
    if (!std::isfinite(seconds))
        return;
    seconds = std::max(0.0, seconds);
    if (m_duration > 0)
        seconds = std::min(seconds, m_duration);
    m_position = seconds;
    if (m_sound) {
        m_sound->seek(seconds);
        // The sound drives the clock only while playing; a seek while paused only positions the
        // sound.
        m_soundClock = m_state == MPMoviePlaybackStatePlaying;
        if (m_soundClock)
            m_sound->feed();
    }
    if (m_state == MPMoviePlaybackStatePlaying) {
        // Restarts the wall clock from the new position and replaces the end timer with one for
        // the time that is left.
        m_playingSince = Clock::now();
        cancelEnd();
        scheduleEnd();
    }
    updatePicture();
}

void MPMoviePlayerController::play()
{
    auto keep = shared_from_this();
    prepareToPlay();
    if (m_failed || m_state == MPMoviePlaybackStatePlaying)
        return;
    // Playing from the end starts again from the beginning.
    if (m_duration > 0 && m_position >= m_duration) {
        m_position = 0;
        if (m_sound)
            m_sound->seek(0);
    }
    m_playingSince = Clock::now();
    if (m_sound) {
        m_sound->play();
        m_soundClock = true;
    }
    // The end timer is armed for the duration minus m_position.
    scheduleEnd();
    startPictures();
    setState(MPMoviePlaybackStatePlaying);
}

void MPMoviePlayerController::pause()
{
    if (m_state != MPMoviePlaybackStatePlaying)
        return;
    auto keep = shared_from_this();
    // Silence first, then read the time of the last sample heard.
    if (m_sound)
        m_sound->pause();
    // Read while the state is still Playing, so the elapsed or heard time is included before the
    // position is frozen.
    m_position = currentPlaybackTime();
    m_soundClock = false;
    cancelEnd();
    stopPictures();
    updatePicture();
    setState(MPMoviePlaybackStatePaused);
}

void MPMoviePlayerController::stop()
{
    // Always rewinds and stops the timers, but posts a state change only when the state was not
    // already stopped.
    if (m_sound) {
        m_sound->pause();
        m_sound->seek(0);
    }
    m_soundClock = false;
    cancelEnd();
    stopPictures();
    m_position = 0;
    updatePicture();
    if (m_state != MPMoviePlaybackStateStopped) {
        auto keep = shared_from_this();
        setState(MPMoviePlaybackStateStopped);
    }
}

void MPMoviePlayerController::setState(MPMoviePlaybackState state)
{
    m_state = state;
    // Every state change posts the notification and repaints the view.
    post(MPMoviePlayerPlaybackStateDidChangeNotification);
    if (m_view)
        m_view->setNeedsDisplay();
}

void MPMoviePlayerController::scheduleEnd()
{
    // With no known duration there is no end timer, and playback goes on until it is stopped.
    if (m_duration <= 0)
        return;
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    m_endTimer = NSTimer::timerWithTimeInterval(std::max(0.0, m_duration - m_position), false, [weak](NSTimer&) {
        if (auto self = weak.lock())
            self->reachedEnd();
    });
    NSRunLoop::currentRunLoop()->addTimer(m_endTimer, NSRunLoopCommonModes);
}

void MPMoviePlayerController::cancelEnd()
{
    if (m_endTimer)
        m_endTimer->invalidate();
    m_endTimer.reset();
}

void MPMoviePlayerController::reachedEnd()
{
    auto keep = shared_from_this();
    m_endTimer.reset();
    // Brings the heard time up to date first. If more than 5 ms is left, the end timer is armed
    // again for that remainder.
    followSound();
    // The sound starts a little after the clock, so the end may not be heard yet.
    if (m_soundClock) {
        double left = m_duration - currentPlaybackTime();
        if (left > 0.005) {
            std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
            m_endTimer = NSTimer::timerWithTimeInterval(left, false, [weak](NSTimer&) {
                if (auto self = weak.lock())
                    self->reachedEnd();
            });
            NSRunLoop::currentRunLoop()->addTimer(m_endTimer, NSRunLoopCommonModes);
            return;
        }
    }
    // Repeating starts again at zero without a state change; the picture timer keeps running.
    if (repeatMode == MPMovieRepeatModeOne) {
        m_position = 0;
        m_playingSince = Clock::now();
        if (m_sound) {
            m_sound->seek(0);
            m_sound->feed();
            m_soundClock = true;
        }
        scheduleEnd();
        updatePicture();
        return;
    }
    if (m_sound)
        m_sound->pause();
    m_soundClock = false;
    stopPictures();
    // Left at the end, so the next play starts again from zero.
    m_position = m_duration;
    updatePicture();
    setState(MPMoviePlaybackStateStopped);
    post(MPMoviePlayerPlaybackDidFinishNotification,
        Value::dictionary(
            { { MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, Value::integer(MPMovieFinishReasonPlaybackEnded) } }));
}
