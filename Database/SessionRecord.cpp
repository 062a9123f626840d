/*
 * Keeps one process-wide record source behind a mutex: setSource swaps it in and returns the old
 * one, and record copies it under the lock and calls it, giving an empty record when none is
 * installed.
 */
#include "Database/SessionRecord.h"

#include <mutex>
#include <utility>

namespace CurrentSession {

namespace {

    std::mutex& sourceLock()
    {
        static std::mutex lock;
        return lock;
    }

    std::function<SessionRecord()>& installed()
    {
        static std::function<SessionRecord()> source;
        return source;
    }

}  // namespace

std::function<SessionRecord()> setSource(std::function<SessionRecord()> source)
{
    std::lock_guard<std::mutex> guard(sourceLock());
    return std::exchange(installed(), std::move(source));
}

SessionRecord record()
{
    std::function<SessionRecord()> source;
    {
        std::lock_guard<std::mutex> guard(sourceLock());
        source = installed();
    }
    // Called outside the lock, so a source that itself calls setSource or record does not
    // deadlock.
    return source ? source() : SessionRecord();
}

}  // namespace CurrentSession
