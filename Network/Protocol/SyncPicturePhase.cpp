/*
 * Finds the missing pictures of three kinds by matching the database's names against one listing
 * of each kind's folder, then fetches each kind in one batch request: product pictures, then
 * icons, then library covers, and after them the customer tables or the product finish report.
 * Each download reply settles one file; a failed file is asked for once more on its own, and its
 * second failure gives it up. fileSettled counts a kind's answers and logs the tally once all have
 * come. The next kind starts 0.1 s after a kind's list is cleared, or at once when its list is
 * empty.
 */
#include "Network/Protocol/SyncModel.h"

#include "Database/DataAccessManager.h"
#include "Network/Protocol/RequestDownload.h"
#include "Network/Protocol/SyncPhaseSupport.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/PerformRequests.h"

#include <algorithm>

// The pictures: the missing product images, icons and library covers, one
// batch download per kind, each kind after the one before it.

using namespace SyncPhaseSupport;

void SyncModel::getProgressFile()
{
    addAllImageLists();
    startDownloadProductImage(kProductImages);
}

void SyncModel::addAllImageLists()
{
    auto data = DataAccessManager::sharedDataModel();
    ValueArray images = data->getPublishImages(true);
    // The wanted count is two per published image, full picture and thumbnail, whether present or
    // not: 10 images give 20, however many of them are missing.
    m_productImgCount = static_cast<int>(images.size() * 2);
    const FolderNames productFolder(kProductImages);
    for (const Value& entry : images) {
        for (const char* key : { "imageFull", "imageThumb" }) {
            const Value& name = entry[key];
            // Non-string names are skipped, and isMissing drops empty and unsafe names, so the
            // list holds only names the folder lacks.
            if (name.isString() && isMissing(name.stringValue(), productFolder))
                m_downloadRemotingPImgList.push_back(name.stringValue());
        }
    }
    auto icons = data->getAllIconAddress();
    m_iconImgCount = static_cast<int>(icons.size());
    const FolderNames iconFolder(kIcons);
    for (const auto& name : icons) {
        if (isMissing(name, iconFolder))
            m_downloadRemotingPImgListIcon.push_back(name);
    }
    auto covers = data->getAllFilesImg();
    m_libImgCount = static_cast<int>(covers.size());
    const FolderNames coverFolder(kLibraryCovers);
    for (const auto& name : covers) {
        if (isMissing(name, coverFolder))
            m_downloadRemotingPImgListLibimg.push_back(name);
    }
}

// Maps a kind to its list; any other kind gives null, and the caller then fetches nothing.
std::vector<std::string>* SyncModel::listFor(ClientFiles::FileType imageType)
{
    switch (imageType) {
    case kProductImages:
        return &m_downloadRemotingPImgList;
    case kIcons:
        return &m_downloadRemotingPImgListIcon;
    case kLibraryCovers:
        return &m_downloadRemotingPImgListLibimg;
    default:
        return nullptr;
    }
}

// Gives the totals set by addAllImageLists, not the missing counts; any other kind gives 0.
int SyncModel::wantedCountFor(ClientFiles::FileType imageType) const
{
    switch (imageType) {
    case kProductImages:
        return m_productImgCount;
    case kIcons:
        return m_iconImgCount;
    case kLibraryCovers:
        return m_libImgCount;
    default:
        return 0;
    }
}

void SyncModel::startDownloadProductImage(ClientFiles::FileType imageType)
{
    // Set first, because a download reply that is not a DownloadRst is counted against this kind.
    m_imageType = imageType;
    continueDownloadImages();
    auto* list = listFor(imageType);
    // A kind with no list ends the chain of kinds here.
    if (!list)
        return;
    // Restarts the kind's tally with the number asked for, dropping any tally left over from
    // before.
    m_fetchCounts[imageType] = FetchCount { list->size(), 0, 0 };
    if (list->empty()) {
        // With nothing asked, this logs 0 of 0 at once; the next kind then starts directly,
        // without the 0.1 s delay.
        fileSettled(imageType, false);
        downloadimageFinished(imageType);
        if (imageType == kProductImages)
            startDownloadProductImage(kIcons);
        else if (imageType == kIcons)
            startDownloadProductImage(kLibraryCovers);
        else
            endImagePhase();
        return;
    }
    auto request = std::make_shared<RequestDownload>();
    request->imgType = imageType;
    request->progressType = ProgressType::Overall;
    // The whole list is copied into one request, so the list itself stays until imagesDownloaded
    // clears it.
    request->fileNameList = *list;
    NSLog("the downloadId is %d", send(request));
}

void SyncModel::imagesDownloaded(ClientFiles::FileType imageType)
{
    // The delayed start holds only a weak pointer, so a model freed within the 0.1 s starts
    // nothing.
    std::weak_ptr<SyncModel> weak = weak_from_this();
    auto later = [this, weak](ClientFiles::FileType next) {
        PerformRequests::performAfterDelay(
            this, "startDownloadProductImage",
            [weak, next] {
                if (auto strong = weak.lock())
                    strong->startDownloadProductImage(next);
            },
            0.1);
    };
    switch (imageType) {
    case kProductImages:
        m_downloadRemotingPImgList.clear();
        // Thumbnails are made from the product pictures just fetched, on the worker, while the
        // icons follow.
        startThumbnails();
        later(kIcons);
        break;
    case kIcons:
        m_downloadRemotingPImgListIcon.clear();
        later(kLibraryCovers);
        break;
    case kLibraryCovers:
        m_downloadRemotingPImgListLibimg.clear();
        endImagePhase();
        break;
    default:
        break;
    }
}

void SyncModel::endImagePhase()
{
    // Customer tables follow only when the customer module is shown; otherwise the run goes on to
    // the product finish report.
    if (m_isCustomerOnShow)
        getCustomerSync();
    else
        syncFinishedtype("product");
}

void SyncModel::downloadimageFinished(ClientFiles::FileType imageType)
{
    if (auto delegate = m_delegate.lock())
        delegate->downloadimageFinished(imageType);
}

void SyncModel::downloadFileRespond(const std::shared_ptr<NetBaseRst>& reply)
{
    auto download = std::dynamic_pointer_cast<DownloadRst>(reply);
    // A reply of another type carries no kind, so the kind being fetched is used.
    const ClientFiles::FileType imageType = download ? download->type : m_imageType;
    if (isSuccess(*reply)) {
        fileSettled(imageType, true);
        return;
    }
    downloadimageFaildImageType(download ? download->fileName : std::nullopt, imageType);
}

void SyncModel::downloadimageFaildImageType(const std::optional<std::string>& fileName, ClientFiles::FileType imageType)
{
    // A missing name becomes the empty string, so a second nameless failure also finds itself in
    // the retry list.
    std::string name = fileName.value_or(std::string());
    // Tried once more already: the file is given up.
    if (std::find(m_retryImageArry.begin(), m_retryImageArry.end(), name) != m_retryImageArry.end()) {
        fileSettled(imageType, false);
        return;
    }
    m_retryImageArry.push_back(name);
    NSLog("the the file %@ can't be down!", name);
    // Without a name there is nothing to ask for again.
    if (!fileName) {
        fileSettled(imageType, false);
        return;
    }
    retryDownloadImageImageType(fileName, imageType);
}

void SyncModel::fileSettled(ClientFiles::FileType imageType, bool fetched)
{
    auto counted = m_fetchCounts.find(imageType);
    if (counted == m_fetchCounts.end())
        return;
    FetchCount& count = counted->second;
    if (fetched)
        ++count.fetched;
    // A file's first failure settles nothing; the answer to its single retry does. With asked 3,
    // the third call logs and erases the tally, so later answers for the kind are ignored.
    if (count.asked > 0 && ++count.settled < count.asked)
        return;
    // The default log holds this line for the kind, and the verbose one each
    // file's address too.
    const char* kind = imageType == kProductImages ? "product pictures"
        : imageType == kIcons                      ? "icons"
                                                   : "library covers";
    NSLog("the sync fetched %d of the %d missing %s", static_cast<int>(count.fetched), static_cast<int>(count.asked),
        kind);
    m_fetchCounts.erase(counted);
}

void SyncModel::retryDownloadImageImageType(const std::optional<std::string>& fileName, ClientFiles::FileType imageType)
{
    if (!fileName)
        return;
    // The retry asks for this one file alone, of the same kind.
    auto request = std::make_shared<RequestDownload>();
    request->imgType = imageType;
    request->progressType = ProgressType::Overall;
    request->fileNameList = { *fileName };
    NSLog("the downloadId is %d", send(request));
}
