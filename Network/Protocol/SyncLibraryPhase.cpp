/*
 * Handles the library phase: asks for the file tables, marks which files are new against what is
 * already stored, and saves the files and categories. For files whose name changed since they were
 * on disk, it stores an update entry with the old name and type. Both the file reply and the icon
 * reply then move on through getProgressFile.
 */
#include "Database/SharedNames.h"
#include "Network/Protocol/SyncModel.h"

#include "Database/ClientFiles.h"
#include "Database/DataAccessManager.h"
#include "Network/Protocol/SyncCommands.h"
#include "Network/Protocol/SyncPhaseSupport.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSString.h"

#include <map>

// The library's file tables and the icon table: which files are new, which
// were replaced, and the covers to fetch again.

using namespace SyncPhaseSupport;

void SyncModel::getProgressProduct()
{
    auto request = std::make_shared<RequestSyncFileTable>();
    request->isFull = needSyncAll("FileSynced");
    NSLog("the rst is %d", send(request));
}

void SyncModel::deleteCoverImages(const std::vector<corvelle_library_files_Entity>& files)
{
    for (const auto& file : files)
        deleteLocalFile(file.cover_image, kLibraryCovers);
}

void SyncModel::getFilesSyncTablesRespond(const std::shared_ptr<SyncFileTableRst>& reply)
{
    if (!reply || !isSuccess(*reply)) {
        breakSync(reply && reply->message ? *reply->message : std::string());
        return;
    }
    auto data = DataAccessManager::sharedDataModel();
    // Taken before the save, so it and present below still describe the library as it stood before
    // this reply.
    auto old = data->getAllLibFiles();
    // Holds only old records with a safe file name whose file exists on disk, keyed by file_id;
    // only these can get an update entry below.
    std::map<int, std::shared_ptr<corvelle_library_files_Entity>> present;
    for (const auto& record : old) {
        if (!record || !record->file_name || !NSPathIsSafeComponent(*record->file_name))
            continue;
        const ClientFiles::FileType type = ClientFiles::getFileType(record->type.value_or(std::string()));
        if (fileExists(ClientFiles::filePathWithNameFiletype(*record->file_name, type)))
            present[record->file_id] = record;
    }

    std::vector<corvelle_library_files_Entity> files = reply->libFileTable;
    // Skipped only when isFull is not "false" and nothing is stored yet, so a first sync marks no
    // file new. Example: stored ids 1 and 2, reply ids 2 and 3: file 3 gets isNew 1 and the stored
    // flags are reset; a reply of ids 1 and 2 instead copies each stored isNew.
    if (reply->isFull == std::optional<std::string>("false") || !old.empty()) {
        auto findOld = [&old](int id) -> std::shared_ptr<corvelle_library_files_Entity> {
            for (const auto& record : old) {
                if (record && record->file_id == id)
                    return record;
            }
            return nullptr;
        };
        bool marked = false;
        for (auto& file : files) {
            if (!findOld(file.file_id)) {
                file.isNew = 1;
                marked = true;
            }
        }
        if (marked) {
            if (!data->updateOldNewFlags()) {
                NSLog("resetting the library's new-file flags failed");
                m_fileSavesOk = false;
            }
        } else {
            for (auto& file : files) {
                if (auto previous = findOld(file.file_id))
                    file.isNew = previous->isNew;
            }
        }
    }

    bool filesSaved = data->saveToDatabaseLibraryFiles(listOf(files));
    if (filesSaved) {
        deleteCoverImages(files);
    } else {
        NSLog("Error on Files sync!");
        // An empty table that fails to save is not counted as a failure; otherwise m_fileSavesOk
        // turns false and FileSynced stays unmarked this run.
        m_fileSavesOk = m_fileSavesOk && files.empty();
    }
    if (!data->saveToDatabaseLibraryCategory(listOf(reply->libCategoryTable))) {
        NSLog("Error on libraryCategory sync!");
        m_fileSavesOk = m_fileSavesOk && reply->libCategoryTable.empty();
    }

    // Runs only on an incremental sync. A listed id counts only if its old file is on disk, the
    // freshly saved record is published, and its file_name differs from the old one; then the old
    // name and type go to an update entry and the record's new mark is cleared.
    if (!reply->libFileUpdateTable.empty() && needSyncAll("FileSynced") == "false") {
        for (const auto& idText : reply->libFileUpdateTable) {
            auto oldRecord = present.find(NSString::intValue(idText));
            if (oldRecord == present.end())
                continue;
            auto stored = data->getFilesByFileId(NSString::intValue(idText));
            if (!stored || stored->published == 0 || oldRecord->second->file_name == stored->file_name)
                continue;
            auto update = std::make_shared<corvelle_library_files_update_Entity>();
            update->fileID = oldRecord->second->file_id;
            update->oldFileName = oldRecord->second->file_name;
            update->oldFileType = oldRecord->second->type;
            if (!data->saveToDatabaseLibraryUpdate(update))
                NSLog("Failed to save to corvelle_update!");
            stored->isNew = 0;
            if (!data->saveLibraryFileToDatabase(stored))
                NSLog("Failed to save to corvelle_library_files");
        }
    }
    setFlag(kNeedreloadlibraryFlag);
    getProgressFile();
}

void SyncModel::getIconSyncTablesRespond(const std::shared_ptr<SyncIconTableRst>& reply)
{
    if (!reply || !isSuccess(*reply)) {
        breakSync(reply && reply->message ? *reply->message : std::string());
        return;
    }
    if (!DataAccessManager::sharedDataModel()->saveToDatabaseIcon(listOf(reply->iconTable)))
        NSLog("Error on Icon sync!");
    getProgressFile();
}
