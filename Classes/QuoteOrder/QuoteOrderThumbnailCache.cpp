/*
 * Keeps product thumbnails, scaled to a box, in memory under a key made of the file path and the
 * box size. Each slot records the file's modification time, the check round it was last looked at
 * in, its byte cost and its place in an age list, from oldest to newest use. A lookup returns the
 * cached picture at once if the slot was checked in the current round, or if the file's time is
 * unchanged. Otherwise it queues the caller's completion and starts one background read per key;
 * that read stores the picture and hands it to every completion that waited. imagePathForProduct
 * remembers product paths until forgetImagePaths clears them and starts a new check round.
 */
#include "Classes/QuoteOrder/QuoteOrderThumbnailCache.h"

#include "Classes/Frame/PublicFunction.h"
#include "Database/ClientFiles.h"
#include "Database/DataAccessManager.h"
#include "Platform/Foundation/BackgroundWork.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/UIImage.h"

#include <charconv>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace {

constexpr PublicFunction::FileType kProductImageFolder = PublicFunction::FileType::ProductImage;

// The file's modification time, or -1 when there is no file.
double modificationTime(const std::string& path)
{
    // The error_code overload reports a missing or unreadable file through error instead of
    // throwing.
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error)
        return -1;
    // Seconds since the clock's epoch. The value is only compared for equality with a later
    // reading of the same file.
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Builds "path|width|height" with the shortest text for each side. For example, "a.png" in a 120
// by 90 box gives "a.png|120|90".
std::string keyOf(const std::string& path, CGSize box)
{
    std::string key = path;
    for (const double side : { static_cast<double>(box.width), static_cast<double>(box.height) }) {
        char digits[32];
        key += '|';
        // Appends only the characters written, up to the end pointer to_chars returns. 32 bytes
        // hold any shortest form of a double.
        key.append(digits, std::to_chars(digits, digits + sizeof digits, side).ptr);
    }
    return key;
}

// Four bytes per pixel at the image's scale. For example, a 60 by 45 point image at scale 2 costs
// 120 × 90 × 4 = 43,200. A null image costs nothing.
size_t costOf(const std::shared_ptr<UIImage>& image)
{
    if (!image)
        return 0;
    const CGSize size = image->size();
    const double scale = image->scale();
    return static_cast<size_t>(size.width * scale * size.height * scale * 4);
}

dispatch_queue_t loadingQueue()
{
    // Created once on first use; a serial queue runs its work one item at a time.
    static dispatch_queue_t queue = dispatch_queue_create("QuoteOrderThumbnailCache", DISPATCH_QUEUE_SERIAL);
    return queue;
}

}  // namespace

QuoteOrderThumbnailCache& QuoteOrderThumbnailCache::sharedInstance()
{
    static QuoteOrderThumbnailCache cache;
    return cache;
}

std::string QuoteOrderThumbnailCache::imagePathForProduct(int productId)
{
    // A product's path is looked up in the database only once per check round. A product with no
    // record or no thumbnail name is remembered too.
    if (auto it = m_paths.find(productId); it != m_paths.end())
        return it->second;
    auto data = DataAccessManager::sharedDataModel();
    auto record = data ? data->getImageByKeyId(productId) : nullptr;
    const std::string name = record ? record->image_thumb_address.value_or(std::string()) : std::string();
    std::string path = PublicFunction::filePathWithNameFiletype(name, kProductImageFolder);
    m_paths.emplace(productId, path);
    return path;
}

void QuoteOrderThumbnailCache::forgetImagePaths()
{
    m_paths.clear();
    // Bumping the round makes every slot's checked stamp stale, so each file is looked at again on
    // its next lookup.
    ++m_checks;
}

std::shared_ptr<UIImage> QuoteOrderThumbnailCache::thumbnailForPathSizeCompletion(
    const std::string& path, CGSize box, Completion completion)
{
    const std::string key = keyOf(path, box);
    auto it = m_slots.find(key);
    // A file is looked at once each time the editor comes on screen, not at
    // every fill of a cell while the order is scrolled.
    if (it != m_slots.end() && it->second.checked == m_checks) {
        // splice moves the slot's age node to the newest end without invalidating the iterator the
        // slot holds.
        m_ages.splice(m_ages.end(), m_ages, it->second.age);
        return it->second.image;
    }
    const double modified = modificationTime(path);
    if (it != m_slots.end()) {
        // A file that is still missing gives -1 again, so it matches, and the picture read for it
        // last time is kept.
        if (it->second.modified == modified) {
            it->second.checked = m_checks;
            m_ages.splice(m_ages.end(), m_ages, it->second.age);
            return it->second.image;
        }
        drop(it);
    }
    // The first request for a key starts the read. Later requests only add their completion and
    // get null for now.
    auto& waiting = m_waiting[key];
    waiting.push_back(std::move(completion));
    if (waiting.size() > 1)
        return nullptr;
    BackgroundWork::run(
        m_reads,
        [path, box, fallback = ClientFiles::defaultImageNameForFileType(kProductImageFolder)] {
            auto image = UIImage::imageWithContentsOfFile(path);
            if (!image)
                image = UIImage::imageNamed(fallback);
            // When the path has no readable image, the default product picture is scaled in its
            // place.
            return PublicFunction::scaleImageToFitSize(image, box);
        },
        [](const Reads&) { return true; },
        [key, modified](const std::shared_ptr<Reads>&, const std::shared_ptr<UIImage>& fitted) {
            auto& cache = sharedInstance();
            cache.store(key, fitted, modified);
            // The waiting list is removed before the calls, so a completion that asks for the same
            // key again starts a new list instead of growing the one being walked. An empty node
            // means the list was cleared while the read ran.
            auto node = cache.m_waiting.extract(key);
            if (node.empty())
                return;
            for (const auto& done : node.mapped()) {
                if (done)
                    done(fitted);
            }
        },
        loadingQueue());
    return nullptr;
}

void QuoteOrderThumbnailCache::store(const std::string& key, const std::shared_ptr<UIImage>& image, double modified)
{
    // A failed read stores nothing, so the next lookup reads the file again.
    if (!image)
        return;
    if (auto it = m_slots.find(key); it != m_slots.end())
        drop(it);
    const size_t cost = costOf(image);
    m_ages.push_back(key);
    // The slot is stamped with the current round, so it is not checked again until
    // forgetImagePaths runs.
    m_slots.emplace(key, Slot { image, modified, m_checks, cost, std::prev(m_ages.end()) });
    m_totalCost += cost;
    // The newest picture stays even when it alone is over the limit: it is on screen.
    while (m_totalCost > kTotalCostLimit && m_ages.size() > 1)
        drop(m_slots.find(m_ages.front()));
}

void QuoteOrderThumbnailCache::drop(std::map<std::string, Slot>::iterator slot)
{
    // The cost total, the age list and the map are kept in step, so the iterator must point at a
    // live slot.
    m_totalCost -= slot->second.cost;
    m_ages.erase(slot->second.age);
    m_slots.erase(slot);
}

void QuoteOrderThumbnailCache::removeAllObjects()
{
    // Reads under way were for what is being let go (the client signing out):
    // their pictures are neither kept nor handed to the requests that waited.
    m_reads = std::make_shared<Reads>();
    m_waiting.clear();
    m_slots.clear();
    m_ages.clear();
    m_totalCost = 0;
}
