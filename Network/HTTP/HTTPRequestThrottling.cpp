/*
 * Measures upload and download traffic against a process-wide byte-per-second limit and pauses or
 * resumes a request's read stream to keep under it. All state lives in the shared class state and
 * is read and written under its throttleLock. Requests add bytes with
 * incrementBandwidthUsedInLastSecond; measureBandwidthUsage closes one-second periods into a short
 * sample history and sets a wake-up time when a period overran; performThrottling then unschedules
 * or reschedules the read stream around that time. The WWAN setters install the limit together
 * with a reachability observer that keeps isBandwidthThrottledForWWAN current.
 */
#include "Network/HTTP/HTTPRequestClassState.h"

#include "Network/HTTP/HTTPAuthenticationDialog.h"
#include "Network/HTTP/HTTPDataCompressor.h"
#include "Network/HTTP/HTTPInputStream.h"
#include "Network/HTTP/Reachability.h"
#include "Platform/CFNetwork/CFProxySupport.h"
#include "Platform/CFNetwork/MIMETypes.h"
#include "Platform/CFNetwork/NSURLCredentialStorage.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Hashing.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSThread.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sys/utsname.h>

using namespace HTTPRequestDetail;

// ---------------------------------------------------------------------------
// Bandwidth throttling

namespace {
// The limit, in bytes per second, that setShouldThrottleBandwidthForWWAN(true) installs.
constexpr unsigned long mobileDataLimit = 14800;
}

// A limit of zero makes measureBandwidthUsage set no wake-up time from overuse and gives
// maxUploadReadLength a zero allowance.
void HTTPRequest::setMaxBandwidthPerSecond(unsigned long bytes)
{
    std::lock_guard lock(classState().throttleLock);
    classState().maxBandwidthPerSecond = bytes;
}

unsigned long HTTPRequest::maxBandwidthPerSecond()
{
    std::lock_guard lock(classState().throttleLock);
    return classState().maxBandwidthPerSecond;
}

bool HTTPRequest::isBandwidthThrottled()
{
    auto& s = classState();
    std::lock_guard lock(s.throttleLock);
    return s.throttlingApplies();
}

// Bytes pile up in the current period until recordBandwidthUsage closes it and resets the count to
// zero.
void HTTPRequest::incrementBandwidthUsedInLastSecond(unsigned long bytes)
{
    std::lock_guard lock(classState().throttleLock);
    classState().bandwidthUsedInLastSecond += bytes;
}

unsigned long HTTPRequest::averageBandwidthUsedPerSecond()
{
    std::lock_guard lock(classState().throttleLock);
    return classState().averageBandwidthUsedPerSecond;
}

// The caller must hold throttleLock. A period with no traffic wipes the history, so the average
// falls to 0 at once. Otherwise old samples go: one for each whole second of lateness, and more
// until at most five remain before the push, so the history holds at most six. Example: samples
// [a, b, c], late 2.3 s, drops a and b (late 1.3, then 0.3), keeping [c] before the new sample is
// added.
static void recordBandwidthUsage(HTTPRequest::ClassState& s)
{
    double now = Clock::now();
    if (s.bandwidthUsedInLastSecond == 0) {
        s.bandwidthSamples.clear();
    } else {
        // One sample goes for each whole second that passed without a
        // measurement. A period closed a moment after its end has missed none:
        // counting that moment as a missed second would drop a sample at every
        // close and leave the average only the last period.
        double late = s.bandwidthMeasurementDate ? now - *s.bandwidthMeasurementDate : 0;
        while ((late >= 1 || s.bandwidthSamples.size() > 5) && !s.bandwidthSamples.empty()) {
            s.bandwidthSamples.erase(s.bandwidthSamples.begin());
            late -= 1;
        }
    }
    s.bandwidthSamples.push_back(s.bandwidthUsedInLastSecond);
    // The next period ends one second from now; bandwidthMeasurementDate always marks a period's
    // end, not its start.
    s.bandwidthMeasurementDate = now + 1;
    s.bandwidthUsedInLastSecond = 0;
    unsigned long long sum = 0;
    for (auto sample : s.bandwidthSamples)
        sum += sample;
    // After the push the history holds at least one sample, so this never divides by zero; the sum
    // is 64-bit so that six large samples cannot overflow it.
    s.averageBandwidthUsedPerSecond = static_cast<unsigned long>(sum / s.bandwidthSamples.size());
}

void HTTPRequest::measureBandwidthUsage()
{
    auto& s = classState();
    std::lock_guard lock(s.throttleLock);
    // Periods run on the steady clock; one that ends more than a period ahead
    // was measured on another clock and starts afresh, or throttling would hold forever.
    double now = Clock::now();
    if (!s.bandwidthMeasurementDate || *s.bandwidthMeasurementDate < now || *s.bandwidthMeasurementDate > now + 1) {
        // A wake-up time more than two seconds ahead is pulled back to now, so that a stale value
        // cannot stall the stream.
        if (s.throttleWakeUpTime && *s.throttleWakeUpTime > now + 2)
            s.throttleWakeUpTime = now;
        recordBandwidthUsage(s);
    }
    if (s.throttlingApplies() && s.bandwidthUsedInLastSecond > s.maxBandwidthPerSecond && s.maxBandwidthPerSecond > 0) {
        // The wake-up time lies past the period's end in proportion to the overrun. Example: a
        // limit of 1000 and 1500 bytes used gives over = 0.5, so reading resumes half a second
        // after the period ends.
        double over = static_cast<double>(s.bandwidthUsedInLastSecond - s.maxBandwidthPerSecond)
            / static_cast<double>(s.maxBandwidthPerSecond);
        s.throttleWakeUpTime = *s.bandwidthMeasurementDate + over;
    }
}

// Gives an upload a quarter of the limit per read, cut down to what is left of the current period.
// Example: a limit of 1000 with 900 used gives 250, cut to 100; with 1100 used it gives 0. A zero
// allowance, or a period already over, sets the wake-up time to the period's end.
unsigned long HTTPRequest::maxUploadReadLength()
{
    auto& s = classState();
    std::lock_guard lock(s.throttleLock);
    unsigned long allowance = s.maxBandwidthPerSecond / 4;
    if (s.maxBandwidthPerSecond > 0 && s.bandwidthUsedInLastSecond + allowance > s.maxBandwidthPerSecond)
        allowance = s.bandwidthUsedInLastSecond > s.maxBandwidthPerSecond
            ? 0
            : s.maxBandwidthPerSecond - s.bandwidthUsedInLastSecond;
    double now = Clock::now();
    if (allowance == 0 || !s.bandwidthMeasurementDate || *s.bandwidthMeasurementDate < now)
        s.throttleWakeUpTime = s.bandwidthMeasurementDate;
    return allowance;
}

// Call after measuring traffic on a live read stream. When throttled without a known wake-up time,
// the stream's schedule is left as it is. A future wake-up time unschedules the stream and a past
// one reschedules it.
void HTTPRequest::performThrottling()
{
    if (!m_readStream)
        return;
    measureBandwidthUsage();
    if (isBandwidthThrottled()) {
        std::optional<double> wake;
        {
            std::lock_guard lock(classState().throttleLock);
            wake = classState().throttleWakeUpTime;
        }
        if (!wake)
            return;
        if (*wake > Clock::now()) {
            if (m_readStreamIsScheduled)
                unscheduleReadStream();
        } else if (!m_readStreamIsScheduled) {
            scheduleReadStream();
        }
    } else if (!m_readStreamIsScheduled) {
        scheduleReadStream();
    }
}

// Turning the limit off drops the observer before taking the lock. It then clears the limit, the
// WWAN flags and the kept watcher together, so no stale WWAN state remains.
void HTTPRequest::setShouldThrottleBandwidthForWWAN(bool throttle)
{
    if (throttle) {
        throttleBandwidthForWWANUsingLimit(mobileDataLimit);
        return;
    }
    auto& s = classState();
    NSNotificationCenter::defaultCenter().removeObserver(&s);
    std::lock_guard lock(s.throttleLock);
    s.observingReachability = false;
    s.internetReachability = nullptr;
    s.maxBandwidthPerSecond = 0;
    s.shouldThrottleBandwidthForWWANOnly = false;
    s.isBandwidthThrottledForWWAN = false;
}

// Only the first call subscribes: observingReachability is flipped under the lock, and the watcher
// is created outside it. The closing reachabilityChanged sets the WWAN flag at once, without
// waiting for a notification.
void HTTPRequest::throttleBandwidthForWWANUsingLimit(unsigned long limit)
{
    auto& s = classState();
    bool subscribe = false;
    {
        std::lock_guard lock(s.throttleLock);
        s.shouldThrottleBandwidthForWWANOnly = true;
        s.maxBandwidthPerSecond = limit;
        subscribe = !s.observingReachability;
        s.observingReachability = true;
    }
    if (subscribe) {
        // The whole-internet watcher is kept, so its notifier lives as long as the limit does.
        auto watcher = Reachability::reachabilityForInternetConnection();
        if (watcher)
            watcher->startNotifier();
        {
            std::lock_guard lock(s.throttleLock);
            s.internetReachability = watcher;
        }
        NSNotificationCenter::defaultCenter().addObserver(
            &s, kReachabilityChangedNotification, [](const NSNotification&) { reachabilityChanged(); });
    }
    reachabilityChanged();
}

// Builds a fresh probe each call; a probe that cannot be created counts as not WWAN.
bool HTTPRequest::isNetworkReachableViaWWAN()
{
    auto probe = Reachability::reachabilityForInternetConnection();
    return probe && probe->currentReachabilityStatus() == ReachableViaWWAN;
}

// The reachability check runs before the lock is taken, so the lock is held only for the store.
void HTTPRequest::reachabilityChanged()
{
    bool wwan = isNetworkReachableViaWWAN();
    std::lock_guard lock(classState().throttleLock);
    classState().isBandwidthThrottledForWWAN = wwan;
}
