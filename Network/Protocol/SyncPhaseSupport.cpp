/*
 * Answers whether a file is in a kind's client folder, from one folder listing when the folder can
 * be read and by checking the path otherwise; deletes or counts as missing only names that pass
 * the path-component check.
 */
#include "Network/Protocol/SyncPhaseSupport.h"

#include "Database/ClientFiles.h"
#include "Network/Protocol/LoginMode.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSPathUtilities.h"

#include <filesystem>
#include <system_error>

namespace SyncPhaseSupport {

bool fileExists(const std::string& path) { return NSFileManager::defaultManager().fileExistsAtPath(path); }

FolderNames::FolderNames(ClientFiles::FileType fileType)
    : m_fileType(fileType)
{
    // The kind's folder is the parent of a path built for a placeholder name; an empty path leaves
    // the folder unlisted, so has() checks each path on disk.
    const std::string any = ClientFiles::filePathWithNameFiletype("x", fileType);
    if (any.empty())
        return;
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(any).parent_path(), error);
    if (error) {
        // A folder that does not exist counts as listed and empty, so every name is missing from
        // it; any other error opening it leaves it unlisted.
        m_listed = error == std::errc::no_such_file_or_directory;
        return;
    }
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        // An error partway through the listing returns with m_listed still false, so the partial
        // sets are never consulted.
        if (error)
            return;
        std::error_code typeError;
        // Links, and entries whose type cannot be read, go to m_links, and has() checks those
        // names on disk.
        if (!it->is_symlink(typeError) && !typeError)
            m_names.insert(it->path().filename().string());
        else
            m_links.insert(it->path().filename().string());
    }
    m_listed = !error;
}

bool FolderNames::has(const std::string& name) const
{
    if (m_listed && !m_links.contains(name))
        return m_names.contains(name);
    return fileExists(ClientFiles::filePathWithNameFiletype(name, m_fileType));
}

void deleteLocalFile(const std::optional<std::string>& name, ClientFiles::FileType fileType, const FolderNames* present)
{
    if (isBlank(name) || !NSPathIsSafeComponent(*name) || !LoginMode::sharedInstance()->clientFolder())
        return;
    std::string path = ClientFiles::filePathWithNameFiletype(*name, fileType);
    if (present ? present->has(*name) : fileExists(path))
        NSFileManager::defaultManager().removeItemAtPath(path);
}

bool isMissing(const std::string& name, const FolderNames& folder)
{
    return !name.empty() && NSPathIsSafeComponent(name) && !folder.has(name);
}

}  // namespace SyncPhaseSupport
