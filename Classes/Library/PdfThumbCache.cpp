/*
 * Keeps thumbnail pictures in memory under cache keys, and handles the per-document thumbnail
 * folders on disk. A key's entry is either a placeholder, stored when thumbRequestPriority queues
 * a fetch, or an image stored with setObjectForKey. m_slots finds an entry; m_ages lists the keys
 * oldest first, and each slot keeps its place in that list, so replacing or removing a key needs
 * no search. Every store adds its cost to m_totalCost and evicts the oldest keys while the total
 * is over kTotalCostLimit. Folder work uses the caches directory, and removals mostly run on
 * background queues.
 */
#include "Classes/Library/PdfThumbCache.h"

#include "Classes/Library/PdfThumbFetch.h"
#include "Classes/Library/PdfThumbQueue.h"
#include "Classes/Library/PdfThumbRequest.h"
#include "Classes/Library/PdfThumbView.h"
#include "Platform/Foundation/BackgroundWork.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/UIKit/UIImage.h"

#include <cctype>

namespace {

// A document's thumbnail folder is named by its GUID: 8-4-4-4-12 hexadecimal digits.
bool isGUIDName(const std::string& name)
{
    // Length 36, "-" at indexes 8, 13, 18 and 23 and hex digits elsewhere; letters may be either
    // case.
    if (name.size() != 36)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? name[i] != '-' : !std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// Only GUID-named entries go, so other items in the caches directory stay; a directory that cannot
// be listed loses nothing.
void removeThumbFolders(const std::string& caches)
{
    auto& files = NSFileManager::defaultManager();
    if (auto names = files.contentsOfDirectoryAtPath(caches))
        for (const auto& name : *names)
            if (isGUIDName(name))
                files.removeItemAtPath(caches + "/" + name);
}

}  // namespace

PdfThumbCache& PdfThumbCache::sharedInstance()
{
    // Made on the first call, which the language makes thread-safe for a local static, and never
    // deleted.
    static PdfThumbCache* cache = new PdfThumbCache();
    return *cache;
}

PdfThumbCache::Entry PdfThumbCache::thumbRequestPriority(const std::shared_ptr<PdfThumbRequest>& request, bool priority)
{
    std::lock_guard lock(m_lock);
    // A key already present, pending or done, returns its entry and queues nothing, so each key is
    // fetched once until it is removed or evicted.
    auto found = m_slots.find(request->cacheKey());
    if (found != m_slots.end())
        return found->second.entry;
    // The placeholder costs 2, so pending fetches count a little against the limit and can be
    // evicted like images.
    storeLocked(request->cacheKey(), std::monostate {}, 2);
    auto fetch = std::make_shared<PdfThumbFetch>(request);
    fetch->setQueuePriority(priority ? NSOperationQueuePriorityNormal : NSOperationQueuePriorityLow);
    if (auto view = request->thumbView())
        view->setOperation(fetch);
    // A priority request gets normal queue priority and thread priority 0.55; any other gets low
    // and 0.35.
    fetch->setThreadPriority(priority ? 0.55 : 0.35);
    PdfThumbQueue::sharedInstance().addLoadOperation(fetch);
    return std::monostate {};
}

void PdfThumbCache::setObjectForKey(const std::shared_ptr<UIImage>& image, const std::string& key)
{
    if (!image)
        return;
    std::lock_guard lock(m_lock);
    CGSize size = image->size();
    // The cost is 4 per unit of area: a 100 by 150 image costs 60000.
    storeLocked(key, image, static_cast<size_t>(size.width * size.height * 4));
}

void PdfThumbCache::storeLocked(const std::string& key, Entry entry, size_t cost)
{
    // Called with m_lock held. A key already present loses its old cost and age first, so storing
    // it again moves it to the newest end.
    auto found = m_slots.find(key);
    if (found != m_slots.end()) {
        m_totalCost -= found->second.cost;
        m_ages.erase(found->second.age);
        m_slots.erase(found);
    }
    m_ages.push_back(key);
    m_slots.emplace(key, Slot { std::move(entry), cost, std::prev(m_ages.end()) });
    m_totalCost += cost;
    evictLocked();
}

void PdfThumbCache::evictLocked()
{
    // The newest entry stays even when it alone is over the limit.
    while (m_totalCost > kTotalCostLimit && m_ages.size() > 1) {
        // The front of m_ages is the key stored longest ago.
        auto slot = m_slots.find(m_ages.front());
        m_totalCost -= slot->second.cost;
        m_slots.erase(slot);
        m_ages.pop_front();
    }
}

void PdfThumbCache::removeObjectForKey(const std::string& key)
{
    std::lock_guard lock(m_lock);
    auto found = m_slots.find(key);
    if (found == m_slots.end())
        return;
    m_totalCost -= found->second.cost;
    m_ages.erase(found->second.age);
    m_slots.erase(found);
}

void PdfThumbCache::removeNullForKey(const std::string& key)
{
    std::lock_guard lock(m_lock);
    auto found = m_slots.find(key);
    // Only a placeholder is removed; a finished image under the key stays.
    if (found != m_slots.end() && std::holds_alternative<std::monostate>(found->second.entry))
        removeObjectForKey(key);
}

void PdfThumbCache::removeAllObjects()
{
    std::lock_guard lock(m_lock);
    m_slots.clear();
    m_ages.clear();
    m_totalCost = 0;
}

// nullopt for an unknown key, a monostate Entry while a fetch is pending, else the image.
std::optional<PdfThumbCache::Entry> PdfThumbCache::objectForKey(const std::string& key) const
{
    std::lock_guard lock(m_lock);
    auto found = m_slots.find(key);
    if (found == m_slots.end())
        return std::nullopt;
    return found->second.entry;
}

size_t PdfThumbCache::totalCost() const
{
    std::lock_guard lock(m_lock);
    return m_totalCost;
}

std::string PdfThumbCache::appCachesPath()
{
    // Read each time: the home is fixed for the process's life in the
    // application, while tests give every case a fresh one.
    return NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true).front();
}

std::string PdfThumbCache::thumbCachePathForGUID(const std::string& guid) { return appCachesPath() + "/" + guid; }

void PdfThumbCache::createThumbCacheWithGUID(const std::string& guid)
{
    // Intermediate directories are not made, so the caches directory itself must already exist.
    NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectories(
        thumbCachePathForGUID(guid), false);
}

void PdfThumbCache::removeThumbCacheWithGUID(const std::string& guid)
{
    // The path is worked out now and captured; the removal runs later on a background global
    // queue.
    BackgroundTask::start([path = thumbCachePathForGUID(guid)](
                              const BackgroundTask&) { NSFileManager::defaultManager().removeItemAtPath(path); },
        dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_BACKGROUND, 0));
}

void PdfThumbCache::removeAllThumbCaches()
{
    auto& queues = PdfThumbQueue::sharedInstance();
    // Queued operations are cancelled first, so no further renders start before the folders go.
    queues.cancelAllOperations();
    std::string caches = appCachesPath();
    removeThumbFolders(caches);
    // A render under way still writes its picture when it ends: the folders go
    // again after it, and after any render a fetch under way hands over.
    auto work = queues.workQueue();
    // The block runs on the load queue and from there adds the second sweep to the work queue.
    queues.loadQueue()->addOperationWithBlock(
        [work, caches] { work->addOperationWithBlock([caches] { removeThumbFolders(caches); }); });
}

void PdfThumbCache::touchThumbCacheWithGUID(const std::string& guid)
{
    // purgeThumbCachesOlderThan measures a folder's age by this modification date.
    NSFileManager::defaultManager().setModificationDateOfItemAtPath(thumbCachePathForGUID(guid), Clock::wallNow());
}

void PdfThumbCache::purgeThumbCachesOlderThan(double interval)
{
    std::string caches = appCachesPath();
    // The present time is taken on the calling thread, not when the background work runs.
    Date now = Clock::wallNow();
    BackgroundTask::start(
        [caches, now, interval](const BackgroundTask&) {
            auto& files = NSFileManager::defaultManager();
            auto names = files.contentsOfDirectoryAtPath(caches);
            if (!names)
                return;
            for (const auto& name : *names) {
                // Only the length is checked here, not the full GUID form.
                if (name.size() != 36)
                    continue;
                std::string path = caches + "/" + name;
                auto attributes = files.attributesOfItemAtPath(path);
                // Age is in seconds: with an interval of 3600, a folder last modified 7200 seconds
                // ago is removed. A folder whose attributes cannot be read stays.
                if (attributes && now.secondsSince1970 - attributes->fileModificationDate.secondsSince1970 > interval)
                    files.removeItemAtPath(path);
            }
        },
        dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_BACKGROUND, 0));
}
