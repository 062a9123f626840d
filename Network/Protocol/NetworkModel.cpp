#include "Network/Protocol/NetworkModel.h"
#include "Platform/Foundation/MainThreadCheck.h"

#include "Network/Protocol/HttpNetworkCtrl.h"
#include "Network/Protocol/ProtocolServices.h"
#include "JSON/QDJSON.h"
#include "Network/Protocol/RequestDownload.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/TextEncoding.h"

#include <algorithm>
#include <string_view>
#include <vector>

std::shared_ptr<NetworkModel> NetworkModel::sharedInstance()
{
    static std::mutex classLock;
    // Never destroyed, like the transport it hands requests to.
    static auto* instance = new std::shared_ptr<NetworkModel>();
    std::lock_guard guard(classLock);
    if (!*instance)
        *instance = std::shared_ptr<NetworkModel>(new NetworkModel());
    return *instance;
}

namespace {

// The envelope's "methodName", for the log line of a request.
std::string methodNameOf(const std::string& body)
{
    static constexpr std::string_view key = "\"methodName\":\"";
    const size_t start = body.find(key);
    if (start == std::string::npos)
        return "(no method)";
    const size_t from = start + key.size();
    const size_t end = body.find('"', from);
    return end == std::string::npos ? std::string("(no method)") : body.substr(from, std::min<size_t>(end - from, 64));
}

}  // namespace

int NetworkModel::sendRequest(const std::shared_ptr<RequestInterfaceBase>& request)
{
    FOUNDATION_CHECK_MAIN_THREAD();
    if (!request)
        return -1;
    if (request->requestType == RequestType::Message) {
        auto body = request->RequestEncode();
        // The body may carry a customer's details or a whole order: its
        // method and size are logged, the body itself only when verbose.
        NSLog("request %d: %@, %zu bytes", codeNumber(request->cmdCode),
            body ? methodNameOf(*body) : std::string("(null)"), body ? body->size() : size_t(0));
        // Masking reads the whole body: only done when it is to be shown.
        if (NSLogIsVerbose())
            NSLogVerbose("the request body is %@,request id is %d", body ? loggableBody(*body) : std::string("(null)"),
                codeNumber(request->cmdCode));
        // Every command makes its envelope from valid inputs; one that cannot
        // would only post an empty body, so nothing is sent.
        if (!body)
            return -1;
        auto info = std::make_shared<RequestInfoBase>();
        info->requestType = request->requestType;
        info->cmdCode = request->cmdCode;
        info->requestUrlBody = std::move(body);
        info->delegate = shared_from_this();
        info->requestHeader = request->requestHead;
        const int tag = send(info);
        info->requestCode = tag;
        request->requestCode = tag;
        std::lock_guard guard(lock_);
        dicRequestList_[tag] = request;
        return tag;
    }
    if (request->requestType == RequestType::Download) {
        auto download = std::dynamic_pointer_cast<RequestDownload>(request);
        if (!download)
            return -1;
        if (download->progressType != ProgressType::Overall) {
            for (const std::string& name : download->fileNameList)
                sendFile(download, name);
            return download->downloadId;
        }
        // A batch waits as names and goes out a few files at a time: its
        // transfers and their descriptors stay few whatever its size.
        if (download->fileNameList.empty())
            return download->downloadId;
        if (!transportForTesting_)
            HttpNetworkCtrl::sharedInstance()->expectDownloads(download->fileNameList.size());
        {
            std::lock_guard guard(lock_);
            waitingBatches_.push_back({ download, 0 });
        }
        feedBatchFiles();
        return download->downloadId;
    }
    return -1;
}

int NetworkModel::sendFile(const std::shared_ptr<RequestDownload>& download, const std::string& name)
{
    auto info = std::make_shared<DownLoadRequestInfo>();
    info->requestType = download->requestType;
    info->cmdCode = download->cmdCode;
    info->fileId = download->fileId;
    info->fileName = name;
    info->imgType = download->imgType;
    info->progressType = download->progressType;
    info->delegate = shared_from_this();
    info->downloadProgressDelegate = download->receiveDelegete;
    info->downloadId = download->downloadId;
    const int tag = send(info);
    info->requestCode = tag;
    std::lock_guard guard(lock_);
    dicRequestList_[tag] = download;
    return tag;
}

void NetworkModel::feedBatchFiles()
{
    // A transport that answers at once must not feed from inside the feeding.
    if (feeding_)
        return;
    feeding_ = true;
    for (;;) {
        std::shared_ptr<RequestDownload> download;
        std::string name;
        {
            std::lock_guard guard(lock_);
            if (waitingBatches_.empty() || batchFilesOut_.size() >= kBatchFilesInFlight)
                break;
            WaitingBatch& batch = waitingBatches_.front();
            download = batch.request;
            name = download->fileNameList[batch.next++];
            if (batch.next >= download->fileNameList.size())
                waitingBatches_.pop_front();
        }
        const int tag = sendFile(download, name);
        std::lock_guard guard(lock_);
        batchFilesOut_.insert(tag);
    }
    feeding_ = false;
}

size_t NetworkModel::registeredCount()
{
    std::lock_guard guard(lock_);
    return dicRequestList_.size();
}

size_t NetworkModel::waitingBatchFiles()
{
    std::lock_guard guard(lock_);
    size_t files = 0;
    for (const auto& batch : waitingBatches_)
        files += batch.request->fileNameList.size() - batch.next;
    return files;
}

int NetworkModel::send(const std::shared_ptr<RequestInfoBase>& info)
{
    if (transportForTesting_)
        return transportForTesting_(info);
    return HttpNetworkCtrl::sharedInstance()->SendHttpRequest(info);
}

void NetworkModel::setTransportForTesting(Transport transport)
{
    auto model = sharedInstance();
    std::lock_guard guard(model->lock_);
    model->transportForTesting_ = std::move(transport);
    model->dicRequestList_.clear();
    model->waitingBatches_.clear();
    model->batchFilesOut_.clear();
}

void NetworkModel::ReciveHttpRespond(const std::shared_ptr<RequestInfoBase>& info) { deliver(info, true, true); }

void NetworkModel::ReciveDidFailed(const std::shared_ptr<RequestInfoBase>& info)
{
    NSLog("request failed!");
    deliver(info, false, false);
}

void NetworkModel::deliver(const std::shared_ptr<RequestInfoBase>& info, bool divertLockedUser, bool fillDownloadFields)
{
    FOUNDATION_CHECK_MAIN_THREAD();
    if (!info)
        return;
    // A batch file's end, whatever its outcome, makes room for the next one;
    // the next goes out once this reply has been handled.
    bool batchFileEnded = false;
    if (info->requestType == RequestType::Download) {
        std::lock_guard guard(lock_);
        batchFileEnded = batchFilesOut_.erase(info->requestCode) > 0;
    }
    struct FeedAfter {
        NetworkModel* model;
        bool on;
        ~FeedAfter()
        {
            if (on)
                model->feedBatchFiles();
        }
    } feedAfter { this, batchFileEnded };
    // The transport ends a message's bytes with a zero; the text stops there.
    // Read in place: a table reply runs to megabytes.
    std::string_view text(
        info->recData.empty() ? "" : reinterpret_cast<const char*>(info->recData.data()), info->recData.size());
    while (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    const bool readable = TextEncoding::isValidUTF8(text);
    // A file's reply is the transport's own fixed text; its address was
    // logged as it went out, one line a file.
    if (info->requestType != RequestType::Download) {
        NSLog(
            "reply to request %d: %zu bytes%@", codeNumber(info->cmdCode), text.size(), readable ? "" : ", not UTF-8");
        if (readable && NSLogIsVerbose())
            NSLogVerbose("the reply to request %d is %@", codeNumber(info->cmdCode), loggableReply(text));
    }

    std::shared_ptr<RequestInterfaceBase> message;
    {
        std::lock_guard guard(lock_);
        auto it = dicRequestList_.find(info->requestCode);
        if (it != dicRequestList_.end())
            message = it->second;
    }
    // A table command reads its records straight from the text; every other
    // reply, and text of a form it leaves alone, is parsed whole.
    std::shared_ptr<NetBaseRst> fromText;
    if (message && readable && (info->requestType == RequestType::Message || info->requestType == RequestType::Upload))
        fromText = message->RequestDecodeText(text);
    std::optional<Value> reply = readable && !fromText ? JSONValue(text) : std::nullopt;
    if (reply && !reply->isDictionary())
        reply.reset();
    // The descriptor is ours now: the bytes go as soon as they are read, so
    // a table reply is never held as text, tree and records all at once.
    text = "";
    ::Data().swap(info->recData);

    if (!message)
        return;

    std::shared_ptr<NetBaseRst> result;
    if (info->requestType == RequestType::Download) {
        result = message->RequestDecodeTaking(std::move(reply));
        auto download = std::dynamic_pointer_cast<DownloadRst>(result);
        auto sent = std::dynamic_pointer_cast<RequestDownload>(message);
        auto descriptor = std::dynamic_pointer_cast<DownLoadRequestInfo>(info);
        if (download && sent && fillDownloadFields) {
            download->fileId = sent->fileId;
            download->type = sent->imgType;
            if (descriptor) {
                download->fileName = descriptor->fileName;
                download->downloadId = descriptor->downloadId;
            }
        }
        if (result)
            result->cmdCode = info->cmdCode;
    } else if (info->requestType == RequestType::Message || info->requestType == RequestType::Upload) {
        result = fromText ? std::move(fromText) : message->RequestDecodeTaking(std::move(reply));
        if (result) {
            result->cmdCode = info->cmdCode;
            result->requestCode = info->requestCode;
        }
    }
    // The receiver gets the records; the tree they came from is done with.
    reply.reset();

    if (result) {
        result->httpRsp = info->httpRsp;
        if (divertLockedUser && result->status && *result->status == "114") {
            ProtocolServices::logoutWithLockedUser(*result->status, result->message);
        } else if (auto receiver = message->receiveDelegete.lock()) {
            receiver->ReciveHttpRespondInfo(result);
        }
    }

    std::lock_guard guard(lock_);
    dicRequestList_.erase(info->requestCode);
}

void NetworkModel::cancelDownloadReuest(const std::string& fileName)
{
    const int tag = HttpNetworkCtrl::sharedInstance()->CancelDownLoadWithName(fileName);
    if (tag == 0)
        return;
    bool batchFileEnded = false;
    {
        std::lock_guard guard(lock_);
        dicRequestList_.erase(tag);
        batchFileEnded = batchFilesOut_.erase(tag) > 0;
    }
    if (batchFileEnded)
        feedBatchFiles();
}

void NetworkModel::cancelAllRequests()
{
    // With a test transport in place the engine never saw these messages.
    if (!transportForTesting_)
        HttpNetworkCtrl::sharedInstance()->CancelAllRequests();
    std::lock_guard guard(lock_);
    dicRequestList_.clear();
    waitingBatches_.clear();
    batchFilesOut_.clear();
}

void NetworkModel::removeAllReuest(const NetworkRecDelegate* receiver)
{
    std::vector<int> tags;
    {
        std::lock_guard guard(lock_);
        for (const auto& [tag, message] : dicRequestList_) {
            if (message->receiveDelegete.lock().get() == receiver)
                tags.push_back(tag);
        }
    }
    std::lock_guard guard(lock_);
    for (int tag : tags)
        dicRequestList_.erase(tag);
}
