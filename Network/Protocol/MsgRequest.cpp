#include "Network/Protocol/MsgRequest.h"

#include "Database/ClientFiles.h"
#include "Network/Protocol/LoginMode.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSString.h"

#include <mutex>
#include <unordered_set>

namespace {

std::string downloadsFolder(const char* kind, const std::string& clientId, ClientFiles::FileType type)
{
    std::string folder = NSString::stringByAppendingPathComponent(NSTemporaryDirectory(), kind);
    folder = NSString::stringByAppendingPathComponent(folder, NSString::lowercaseString(clientId));
    return NSString::stringByAppendingPathComponent(folder, std::to_string(ClientFiles::fileTypeCode(type)));
}

// The folders partial files were put in, made or seen: every file of a batch
// shares one, and a look per file costs more than the file's own work. A
// folder that went away since is looked at again after a failed download.
std::mutex knownFoldersLock;
std::unordered_set<std::string> knownFolders;

void createParentFolder(const std::string& path)
{
    const std::string folder = NSString::stringByDeletingLastPathComponent(path);
    {
        std::lock_guard guard(knownFoldersLock);
        if (knownFolders.contains(folder))
            return;
    }
    auto& files = NSFileManager::defaultManager();
    bool isDirectory = false;
    if ((files.fileExistsAtPathIsDirectory(folder, &isDirectory) && isDirectory)
        || files.createDirectoryAtPathWithIntermediateDirectories(folder, true)) {
        std::lock_guard guard(knownFoldersLock);
        knownFolders.insert(folder);
    }
}

void forgetParentFolder(const std::string& path)
{
    std::lock_guard guard(knownFoldersLock);
    knownFolders.erase(NSString::stringByDeletingLastPathComponent(path));
}

}  // namespace

std::shared_ptr<MsgRequest> MsgRequest::initWithURL(const CFURL& url) { return std::make_shared<MsgRequest>(url); }

MsgRequest::MsgRequest(const CFURL& url, double timeOut)
    : FormDataRequest(url)
{
    setRequestMethod("POST");
    timeOutSeconds = timeOut;
    // Over https the company's certificate and name are checked: unchecked,
    // anyone between the tablet and the server could read the sign-in and
    // the session's data.
    validatesSecureCertificate = true;
    HTTPHeaderFields headers;
    headers.set("Content-Type", kContentType);
    setRequestHeaders(std::move(headers));
}

void MsgRequest::setReqInfo(const std::shared_ptr<RequestInfoBase>& info)
{
    requestType = info->requestType;
    cmdCode = info->cmdCode;
    modelDelegage = info->delegate;
    const std::string& text = info->requestUrlBody ? *info->requestUrlBody : std::string();
    info->postData = ::Data(text.begin(), text.end());
    setPostBody(std::make_shared<::Data>(info->postData));
}

void MsgRequest::setInfoWithRequest(const MsgRequest& earlier)
{
    setrequestCode(earlier.requestCode);
    setDelegate(earlier.delegate());
    requestType = earlier.requestType;
    cmdCode = earlier.cmdCode;
    modelDelegage = earlier.modelDelegage;
    if (auto body = earlier.postBody())
        setPostBody(std::make_shared<::Data>(*body));
}

std::shared_ptr<UploadRequest> UploadRequest::init(const CFURL& url) { return std::make_shared<UploadRequest>(url); }

UploadRequest::UploadRequest(const CFURL& url)
    : MsgRequest(url)
{
    showAccurateProgress = true;
    shouldContinueWhenAppEntersBackground = true;
}

void UploadRequest::setReqInfo(const std::shared_ptr<RequestInfoBase>& info)
{
    showAccurateProgress = true;
    shouldContinueWhenAppEntersBackground = true;
    requestType = info->requestType;
    cmdCode = info->cmdCode;
    modelDelegage = info->delegate;
    if (auto upload = std::dynamic_pointer_cast<UploadRequestInfo>(info)) {
        for (const auto& [key, value] : upload->valueList.dictionaryValue())
            setPostValueForKey(value.isString() ? value.stringValue() : value.description(), key.str());
        if (auto progress = upload->uploadProgressDelegate.lock())
            setUploadProgressDelegate(progress);
    }
    setDataForKey(info->postData, "data");
}

std::shared_ptr<DownloadRequest> DownloadRequest::initWithURL(const CFURL& url)
{
    return std::make_shared<DownloadRequest>(url);
}

DownloadRequest::DownloadRequest(const CFURL& url)
    : MsgRequest(url, 20.0)
{
    // A download sends no body, the URL alone names the file: a kept
    // connection may carry it, and one the server closed while idle may be
    // tried again on a new one without anything having gone out twice.
    shouldAttemptPersistentConnection = true;
    shouldResetDownloadProgress = false;
    allowResumeForFileDownloads = true;
    shouldContinueWhenAppEntersBackground = true;
}

void DownloadRequest::setReqInfo(const std::shared_ptr<RequestInfoBase>& info)
{
    requestType = info->requestType;
    cmdCode = info->cmdCode;
    modelDelegage = info->delegate;
    auto download = std::dynamic_pointer_cast<DownLoadRequestInfo>(info);
    if (!download)
        return;
    downloadId = download->downloadId;
    progressType = download->progressType;
    if (progressType == ProgressType::Percentages)
        percentDelegate = download->downloadProgressDelegate;
    fileName = download->fileName;
    const std::string name = fileName.value_or(std::string());
    const std::string client = LoginMode::sharedInstance()->clientID().value_or(std::string());
    destinationPath = ClientFiles::filePathWithNameFiletype(name, download->imgType);
    // The engine moves the whole file from the partial path onto the
    // destination, and only the file: an error page leaves the old one.
    downloadDestinationPath = destinationPath;
    placeOnlyWholeFiles = true;
    temporaryFileDownloadPath = partialPathFor(client, download->imgType, name);
    createParentFolder(*temporaryFileDownloadPath);
}

void DownloadRequest::setInfoWithRequest(const DownloadRequest& earlier)
{
    setrequestCode(earlier.requestCode);
    setDelegate(earlier.delegate());
    requestType = earlier.requestType;
    downloadId = earlier.downloadId;
    cmdCode = earlier.cmdCode;
    modelDelegage = earlier.modelDelegage;
    progressType = earlier.progressType;
    percentDelegate = earlier.percentDelegate;
    destinationPath = earlier.destinationPath;
    downloadDestinationPath = earlier.downloadDestinationPath;
    fileName = earlier.fileName;
    temporaryFileDownloadPath = earlier.temporaryFileDownloadPath;
    placeOnlyWholeFiles = earlier.placeOnlyWholeFiles;
}

void DownloadRequest::discardPartialDownload()
{
    if (!temporaryFileDownloadPath)
        return;
    // Also the sign of a folder that may have gone: it is looked at again.
    forgetParentFolder(*temporaryFileDownloadPath);
    auto& files = NSFileManager::defaultManager();
    if (files.fileExistsAtPath(*temporaryFileDownloadPath))
        files.removeItemAtPath(*temporaryFileDownloadPath);
}

std::string DownloadRequest::partialPathFor(
    const std::string& clientId, ClientFiles::FileType type, const std::string& name)
{
    return NSString::stringByAppendingPathComponent(downloadsFolder("Downloading", clientId, type), name);
}
