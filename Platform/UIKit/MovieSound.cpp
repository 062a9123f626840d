#include "Platform/UIKit/MovieSound.h"

#include "Platform/UIKit/MovieStream.h"

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct ResampleCloser {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

// ALSA writes what goes wrong (no card, no such device) to standard error,
// where the terminal is for people: it goes to the log, as our own lines do.
// On a machine without a sound card the sound system looks for devices every
// few seconds for the rest of the run and each look says the same lines
// again: each complaint is logged the first time, and its repeats are only
// counted, the count logged as it reaches 10, 100, 1000... and once more when
// the application ends. The library may speak from the sound system's thread.
class SoundComplaints {
public:
    static SoundComplaints& shared()
    {
        static auto* complaints = new SoundComplaints();
        return *complaints;
    }

    void complain(const std::string& line)
    {
        bool first = false;
        unsigned long long repeats = 0;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // Past a few dozen different lines the library is rambling: those are counted too.
            if (!m_heard.count(line) && m_heard.size() < kDifferentLines) {
                m_heard.insert(line);
                first = true;
            } else if (++m_repeats == m_nextReport) {
                repeats = m_repeats;
                m_nextReport *= 10;
            }
        }
        if (first)
            NSLog("%@", line);
        else if (repeats)
            NSLog("Sound library: %@ repeated complaints left out of the log so far", std::to_string(repeats));
    }

    // Says how many repeats were left out in all, if any were.
    void tellRepeats()
    {
        unsigned long long repeats;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            repeats = m_repeats;
        }
        if (repeats)
            NSLog("Sound library: %@ repeated complaints left out of the log in all", std::to_string(repeats));
    }

private:
    static constexpr size_t kDifferentLines = 64;
    std::mutex m_lock;
    std::set<std::string> m_heard;
    unsigned long long m_repeats = 0;
    unsigned long long m_nextReport = 10;
};

void logSoundLibraryMessage(const char* file, int line, const char* function, int, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SoundComplaints::shared().complain("Sound library: " + std::string(text) + " (" + std::string(file ? file : "?")
        + ":" + std::to_string(line) + " " + std::string(function ? function : "?") + ")");
}

// The sound system starts once, on first use, and stays for the process.
bool soundSystemReady()
{
    static bool ready = [] {
        snd_lib_error_set_handler(logSoundLibraryMessage);
        static const char owner = 0;
        NSNotificationCenter::defaultCenter().addObserver(&owner, UIApplicationWillTerminateNotification,
            [](const NSNotification&) { SoundComplaints::shared().tellRepeats(); });
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
            return true;
        NSLog("No sound: the sound system did not start (%@)", std::string(SDL_GetError()));
        return false;
    }();
    return ready;
}

}  // namespace

struct MovieSound::Impl : MovieCodec::OpenedStream {
    explicit Impl(MovieCodec::OpenedStream opened)
        : OpenedStream(std::move(opened))
    {
    }

    std::unique_ptr<SwrContext, ResampleCloser> resample;
    SDL_AudioDeviceID device = 0;
    int rate = 0;
    int channels = 0;
    // Movie time of the first sample queued since the last seek, and how many
    // sample frames were queued since.
    double base = 0;
    uint64_t queued = 0;
    // Samples before this time are dropped after a seek (the decoder restarts at a key frame before it).
    double dropBefore = 0;
    std::vector<int16_t> buffer;

    ~Impl()
    {
        if (device)
            SDL_CloseAudioDevice(device);
    }

    size_t frameBytes() const { return static_cast<size_t>(channels) * sizeof(int16_t); }

    uint64_t waiting() const { return SDL_GetQueuedAudioSize(device) / frameBytes(); }

    // Converts the decoded frame and queues what lies at or after `dropBefore`.
    void queueFrame()
    {
        int out = swr_get_out_samples(resample.get(), frame->nb_samples);
        if (out <= 0)
            return;
        buffer.resize(static_cast<size_t>(out) * static_cast<size_t>(channels));
        auto* target = reinterpret_cast<uint8_t*>(buffer.data());
        int made = swr_convert(
            resample.get(), &target, out, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (made <= 0)
            return;
        size_t skip = 0;
        int64_t pts = frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
            double start = static_cast<double>(pts) * timeBase;
            if (start < dropBefore)
                skip = std::min(
                    static_cast<size_t>(made), static_cast<size_t>(std::llround((dropBefore - start) * rate)));
        }
        size_t kept = static_cast<size_t>(made) - skip;
        if (kept == 0)
            return;
        if (queued == 0 && skip == 0 && pts != AV_NOPTS_VALUE)
            // The first sound after a seek may start after the asked time; the clock starts with it.
            base = std::max(base, static_cast<double>(pts) * timeBase);
        SDL_QueueAudio(
            device, buffer.data() + skip * static_cast<size_t>(channels), static_cast<Uint32>(kept * frameBytes()));
        queued += kept;
        dropBefore = 0;
    }

    // Decodes one more frame into the queue; false at the end of the stream.
    bool decodeOne()
    {
        if (!receiveFrame())
            return false;
        queueFrame();
        av_frame_unref(frame.get());
        return true;
    }
};

MovieSound::MovieSound(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{
}

MovieSound::~MovieSound() = default;

std::unique_ptr<MovieSound> MovieSound::open(const std::string& path)
{
    auto opened = MovieCodec::openBestStream(path, AVMEDIA_TYPE_AUDIO);
    if (!opened)
        return nullptr;
    auto impl = std::make_unique<Impl>(std::move(*opened));
    if (impl->codec->sample_rate <= 0 || impl->codec->ch_layout.nb_channels <= 0 || !soundSystemReady())
        return nullptr;

    SDL_AudioSpec want {}, have {};
    want.freq = impl->codec->sample_rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(std::min(impl->codec->ch_layout.nb_channels, 2));
    want.samples = 1024;
    // No callback: samples are queued from the main thread and the device takes them on its own.
    impl->device = SDL_OpenAudioDevice(
        nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (!impl->device) {
        NSLog("No sound: no sound device opens (%@)", std::string(SDL_GetError()));
        return nullptr;
    }
    impl->rate = have.freq;
    impl->channels = have.channels;

    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, impl->channels);
    SwrContext* resample = nullptr;
    int made = swr_alloc_set_opts2(&resample, &outLayout, AV_SAMPLE_FMT_S16, impl->rate, &impl->codec->ch_layout,
        impl->codec->sample_fmt, impl->codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    impl->resample.reset(resample);
    if (made < 0 || !resample || swr_init(resample) < 0)
        return nullptr;
    return std::unique_ptr<MovieSound>(new MovieSound(std::move(impl)));
}

int MovieSound::sampleRate() const { return m_impl->rate; }

int MovieSound::channels() const { return m_impl->channels; }

void MovieSound::feed(double aheadSeconds)
{
    auto& s = *m_impl;
    auto wanted = static_cast<uint64_t>(aheadSeconds * s.rate);
    while (s.waiting() < wanted && s.decodeOne()) { }
}

void MovieSound::play()
{
    feed();
    SDL_PauseAudioDevice(m_impl->device, 0);
}

void MovieSound::pause() { SDL_PauseAudioDevice(m_impl->device, 1); }

void MovieSound::seek(double seconds)
{
    auto& s = *m_impl;
    SDL_ClearQueuedAudio(s.device);
    s.seek(seconds);
    swr_init(s.resample.get());
    s.base = seconds;
    s.queued = 0;
    s.dropBefore = seconds;
}

std::optional<double> MovieSound::heardTime() const
{
    auto& s = *m_impl;
    uint64_t waiting = s.waiting();
    // Also when nothing was ever queued (a file cut short before its first sound): waiting for it would hold
    // the movie at this time for ever.
    if (s.ended && waiting == 0)
        return std::nullopt;
    uint64_t heard = s.queued > waiting ? s.queued - waiting : 0;
    return s.base + static_cast<double>(heard) / s.rate;
}
