/*
 * Gathers the product pictures' full and thumbnail names on the main thread into a compact
 * ThumbnailPaths, then makes the thumbnails on a background queue, one picture at a time, stopping
 * when the task is cancelled.
 */
#include "Network/Protocol/SyncModel.h"

#include "Database/ClientFiles.h"
#include "Database/DataAccessManager.h"
#include "Network/Protocol/ImageThumbnail.h"
#include "Platform/Foundation/BackgroundWork.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSString.h"

// The thumbnails of the product pictures, made on a worker once the pictures are in.

ThumbnailPaths::ThumbnailPaths(std::string folder)
    : m_folder(std::move(folder))
{
}

// Each pair is stored as both names with a NUL after each, so "a.jpg" and "a_t.jpg" add
// "a.jpg\0a_t.jpg\0"; the folder is joined only when iterating.
void ThumbnailPaths::add(std::string_view full, std::string_view thumb)
{
    m_names.append(full).push_back('\0');
    m_names.append(thumb).push_back('\0');
    ++m_count;
}

std::pair<std::string, std::string> ThumbnailPaths::const_iterator::operator*() const
{
    const std::string_view names(m_list->m_names);
    const size_t fullEnd = names.find('\0', m_at);
    const size_t thumbEnd = names.find('\0', fullEnd + 1);
    return { NSString::stringByAppendingPathComponent(m_list->m_folder, names.substr(m_at, fullEnd - m_at)),
        NSString::stringByAppendingPathComponent(m_list->m_folder, names.substr(fullEnd + 1, thumbEnd - fullEnd - 1)) };
}

// Skips past two NULs, the current pair's two names, to the start of the next pair.
ThumbnailPaths::const_iterator& ThumbnailPaths::const_iterator::operator++()
{
    const std::string_view names(m_list->m_names);
    m_at = names.find('\0', names.find('\0', m_at) + 1) + 1;
    return *this;
}

void SyncModel::startThumbnails()
{
    // Paths are resolved here, on the main thread: the worker must not read the
    // session, which logout or the end of the process may be tearing down.
    auto paths = thumbnailPaths(DataAccessManager::sharedDataModel()->getPublishImages(true));
    // Finished tasks are dropped here, so the list keeps only unfinished ones.
    std::erase_if(m_thumbnailTasks, [](const auto& task) { return task->isDone(); });
    m_thumbnailTasks.push_back(BackgroundTask::start(
        [paths = std::move(paths)](
            const BackgroundTask& task) { createImgThumb(paths, [&task] { return task.isCancelled(); }); },
        m_thumbnailQueue));
}

ThumbnailPaths SyncModel::thumbnailPaths(const ValueArray& images)
{
    // No client folder, no paths: nothing would be written anywhere.
    const std::string client = ClientFiles::clientFolderPath();
    if (client.empty())
        return ThumbnailPaths();
    ThumbnailPaths paths(
        NSString::stringByAppendingPathComponent(client, ClientFiles::localFolderForFileType(kProductImages)));
    for (const Value& entry : images) {
        if (!entry.isDictionary())
            continue;
        const Value& full = entry["imageFull"];
        const Value& thumb = entry["imageThumb"];
        // An entry needs both names as strings that pass NSPathIsSafeComponent; any other entry
        // gets no thumbnail.
        if (full.isString() && thumb.isString() && NSPathIsSafeComponent(full.stringValue())
            && NSPathIsSafeComponent(thumb.stringValue()))
            paths.add(full.stringValue(), thumb.stringValue());
    }
    return paths;
}

void SyncModel::createImgThumb(const ThumbnailPaths& paths, const std::function<bool()>& stop)
{
    for (const auto& [full, thumb] : paths) {
        // Cancellation is checked between pictures, so a picture already being made is finished.
        if (stop && stop())
            return;
        ImageThumbnail::createImgThumbAtPathThumbPath(full, thumb);
    }
}
