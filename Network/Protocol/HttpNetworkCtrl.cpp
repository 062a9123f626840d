/*
 * Sends the client's server messages, uploads and file downloads through four request queues and
 * turns each outcome into a reply for the requester's delegate. It is a shared singleton that runs
 * three operations at a time per queue. Each request gets a tag that carries its command code in
 * the high half and a wrapping sequence number in the low half; every reply, from success, failure
 * or refusal alike, carries that tag back. A message that fails is sent once more after three
 * seconds. A single-file download is retried up to three times, while batch ("overall") downloads
 * report combined progress through a forwarder. Cancelled downloads are marked so that their later
 * failure produces no reply.
 */
#include "Network/Protocol/HttpNetworkCtrl.h"

#include "Database/SharedNames.h"
#include "Network/Protocol/ServerSettings.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/MsgRequest.h"
#include "Network/Protocol/NetworkModel.h"
#include "JSON/QDJSON.h"
#include "Network/Protocol/RequestInterfaceBase.h"
#include "Network/Protocol/ServerInfo.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/PerformRequests.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// The class-level tag sequence: 1 ... 0xFFFE, then 1 again.
int tagSequence = 1;

::Data bytesOf(const char* text) { return ::Data(text, text + std::strlen(text)); }

// Only errors from the request engine's own domain yield a code; any other error is treated as
// code 0 by the callers.
bool isEngineError(const HTTPErrorRef& error) { return error && error->domain == HTTPRequestErrorDomain; }

// Whether a message's answer reads as the server's "200".
bool saysSuccess(const std::optional<::Data>& body)
{
    // A missing body, or one that is not UTF-8, is decoded as an empty reply and so never counts
    // as success.
    if (!body)
        return false;
    auto text = NSString::initWithDataEncoding(*body, NSUTF8StringEncoding);
    NetBaseRst reply;
    RequestInterfaceBase::DecodeResults(reply, text ? JSONValue(*text) : std::nullopt);
    return isSuccess(reply);
}

}  // namespace

// Passes batch download progress to a receiver held weakly, so the forwarder does not keep a
// finished receiver alive.
class HttpNetworkCtrl::ProgressForwarder : public HTTPProgressDelegate {
public:
    explicit ProgressForwarder(std::weak_ptr<NetworkRecDelegate> receiver)
        : m_receiver(std::move(receiver))
    {
    }
    bool respondsToProgressSelector(HTTPSelector selector) const override
    {
        // Claims the progress selector only while the receiver still exists, so callers that check
        // first skip a dead receiver.
        return selector == HTTPSelector::setProgress && !m_receiver.expired();
    }
    void setProgress(float progress) override
    {
        if (auto receiver = m_receiver.lock())
            receiver->setProgress(progress);
    }

private:
    std::weak_ptr<NetworkRecDelegate> m_receiver;
};

// setUp runs after the shared_ptr owns the object because setUp uses shared_from_this and
// weak_from_this, which do not work inside the constructor.
std::shared_ptr<HttpNetworkCtrl> HttpNetworkCtrl::sharedInstance()
{
    static std::mutex classLock;
    // Never destroyed: the network thread may still report while the process exits.
    static auto* instance = new std::shared_ptr<HttpNetworkCtrl>();
    std::lock_guard guard(classLock);
    if (!*instance) {
        *instance = std::shared_ptr<HttpNetworkCtrl>(new HttpNetworkCtrl());
        (*instance)->setUp();
    }
    return *instance;
}

HttpNetworkCtrl::HttpNetworkCtrl()
{
    // Returns true for one in forty draws (value 1 out of 0 to 39), so download percentages are
    // reported on about 2.5% of data chunks. The generator is per thread, so the network threads
    // do not share its state.
    shouldReportChunk = [] {
        static thread_local std::mt19937 generator { std::random_device {}() };
        return std::uniform_int_distribution<int>(0, 39)(generator) == 1;
    };
}

HttpNetworkCtrl::~HttpNetworkCtrl() { NSNotificationCenter::defaultCenter().removeObserver(this); }

// The finish and fail callbacks hold the controller weakly and do nothing once it is gone. Every
// queue allows three concurrent operations.
std::shared_ptr<NetworkQueue> HttpNetworkCtrl::makeQueue()
{
    auto queue = NetworkQueue::queue();
    queue->reset();
    queue->setDelegate(shared_from_this());
    std::weak_ptr<HttpNetworkCtrl> weak = weak_from_this();
    queue->requestDidFinishSelector = [weak](const std::shared_ptr<HTTPRequest>& request) {
        if (auto self = weak.lock())
            self->OperationFinished(request);
    };
    queue->requestDidFailSelector = [weak](const std::shared_ptr<HTTPRequest>& request) {
        if (auto self = weak.lock())
            self->OperationFailed(request);
    };
    queue->setMaxConcurrentOperationCount(3);
    return queue;
}

// The four queues are messages, batch downloads, single-file downloads and uploads. The disconnect
// notification cancels only the batch download queue.
void HttpNetworkCtrl::setUp()
{
    workQueueMsg_ = makeQueue();
    workQueueDownload_ = makeQueue();
    workQueueUpload_ = makeQueue();
    workQueueDownloadCur_ = makeQueue();
    std::weak_ptr<HttpNetworkCtrl> weak = weak_from_this();
    NSNotificationCenter::defaultCenter().addObserver(this, kNetUnconnectNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock())
            self->netUnconnect();
    });
}

// Example: Login (0x102) with sequence 5 gives 0x01020005. The sequence wraps from 0xFFFE back to
// 1, so the low half is never 0. The counter is shared across the process and advanced under
// lock_.
int HttpNetworkCtrl::getTagCode(CommandCode cmdCode)
{
    std::lock_guard guard(lock_);
    int sequence = tagSequence;
    tagSequence = sequence >= 0xFFFE ? 1 : sequence + 1;
    return static_cast<int>((static_cast<unsigned>(codeNumber(cmdCode)) << 16) | static_cast<unsigned>(sequence));
}

std::string HttpNetworkCtrl::GetMsgURLWithHeader(const std::string& head)
{
    auto server = ServerSettings::GetServer();
    std::string url = stringWithFormat(
        "%@%@:%d/%@/%@", server->messageScheme + "://", server->strIP, server->httpPort, server->websiteServer, head);
    NSLog("the url is %@", NetworkModel::loggableURL(url));
    return NSString::stringByAddingPercentEscapesUsingEncoding(url).value_or(std::string());
}

// The path is appended right after the port, so it must carry its own leading slash; no path gives
// an empty string.
std::string HttpNetworkCtrl::GetFileURL(const std::optional<std::string>& path)
{
    if (!path)
        return "";
    auto server = ServerSettings::GetServer();
    std::string url
        = stringWithFormat("%@%@:%d%@", server->imageScheme + "://", server->imageIP, server->imageHttpPort, *path);
    NSLog("the download url is %@", url);
    return url;
}

// Uploads go to the message host but on uploadPort, not the server's HTTP port.
std::string HttpNetworkCtrl::GetUploadFileURL()
{
    auto server = ServerSettings::GetServer();
    std::string url
        = stringWithFormat("%@%@:%d/%@", server->messageScheme + "://", server->strIP, uploadPort, "CorvelleSaas");
    NSLog("the upload url is %@", url);
    return url;
}

// Returns -1 only for a null info. Every other call uses up a tag and returns it, even when the
// download is refused or the request type is not handled, so the caller can always match the
// reply.
int HttpNetworkCtrl::SendHttpRequest(const std::shared_ptr<RequestInfoBase>& info)
{
    if (!info)
        return -1;
    const int tag = getTagCode(info->cmdCode);
    switch (info->requestType) {
    case RequestType::Download: {
        auto download = std::dynamic_pointer_cast<DownLoadRequestInfo>(info);
        if (!download)
            break;
        // Each batch download replaces the queue's progress forwarder with one for its own
        // receiver.
        if (download->progressType == ProgressType::Overall) {
            m_downloadProgress = std::make_shared<ProgressForwarder>(download->downloadProgressDelegate);
            workQueueDownload_->setDownloadProgressDelegate(m_downloadProgress);
        }
        const std::string name = download->fileName.value_or(std::string());
        const std::string client = LoginMode::sharedInstance()->clientID().value_or(std::string());
        // The name and the client id become local path components: anything
        // that could step outside the client's folder is answered as missing.
        if (!NSPathIsSafeComponent(name) || !NSPathIsSafeComponent(client)) {
            NSLog("refused the file name %@ of client %@", name, client);
            refuseDownload(download, tag);
            break;
        }
        // Example: a name that becomes ".../a?b.png" is fetched as ".../a%3Fb.png".
        auto text = ServerSettings::fileURLWithNameFiletype(name, download->imgType);
        if (text) {
            // The URL is all path: a "?" or "#" in a file name would end the
            // path there and fetch another file.
            std::string escaped;
            for (char ch : *text)
                escaped += ch == '?' ? std::string("%3F") : ch == '#' ? std::string("%23") : std::string(1, ch);
            text = escaped;
        }
        // A sync fetches files by the thousand: their addresses would crowd
        // everything else out of the default log, where the sync's phases
        // say how many they fetched instead.
        NSLogVerbose("the img url is %@", text.value_or(std::string()));
        auto url = text ? CFURL::URLWithString(*text) : std::nullopt;
        if (!url) {
            refuseDownload(download, tag);
            break;
        }
        // The request gets this controller as its delegate so that requestDidReceiveData can count
        // bytes and report percentages.
        auto request = DownloadRequest::initWithURL(*url);
        request->setDelegate(shared_from_this());
        request->setReqInfo(download);
        request->setrequestCode(tag);
        if (download->progressType == ProgressType::Overall) {
            workQueueDownload_->addOperation(request);
            workQueueDownload_->go();
        } else {
            // A fresh single-file request clears any retry count left under the same name, so it
            // gets the full three retries.
            dicDownloadCount_.erase(name);
            workQueueDownloadCur_->addOperation(request);
            workQueueDownloadCur_->go();
        }
        break;
    }
    case RequestType::Upload:
    case RequestType::Message: {
        const bool upload = info->requestType == RequestType::Upload;
        auto url
            = CFURL::URLWithString(upload ? GetUploadFileURL() : GetMsgURLWithHeader(info->requestHeader.value_or("")));
        // The reply goes out on the main loop after this call returns, carrying the
        // unable-to-create code, as a refused download does.
        if (!url) {
            // No request can be made of this URL: the receiver still hears.
            auto reply = std::make_shared<RequestInfoBase>();
            reply->recData = bytesOf(kNetworkErrorReply);
            reply->requestType = info->requestType;
            reply->requestCode = tag;
            reply->cmdCode = getCmdcode(tag);
            reply->httpRsp = httpRspForError(HTTPUnableToCreateRequestErrorType);
            std::weak_ptr<HttpNetworkCtrl> weak = weak_from_this();
            auto delegate = info->delegate;
            NSRunLoop::mainRunLoop()->performBlock([weak, reply, delegate] {
                if (auto self = weak.lock())
                    self->deliver(reply, delegate);
            });
            break;
        }
        std::shared_ptr<MsgRequest> request = upload ? UploadRequest::init(*url) : MsgRequest::initWithURL(*url);
        request->setReqInfo(info);
        request->setrequestCode(tag);
        auto& queue = upload ? workQueueUpload_ : workQueueMsg_;
        queue->addOperation(request);
        queue->go();
        break;
    }
    default:
        break;
    }
    return tag;
}

// Counts beyond the int range are clamped to 0x7fffffff before reaching the queue.
void HttpNetworkCtrl::expectDownloads(size_t count)
{
    workQueueDownload_->expectRequests(static_cast<int>(std::min<size_t>(count, 0x7fffffff)));
}

// Answers as if the file were missing. For a batch, the queue is told that one expected request
// will not arrive, so that the batch can still reach its end and report full progress.
void HttpNetworkCtrl::refuseDownload(const std::shared_ptr<DownLoadRequestInfo>& info, int tag)
{
    auto reply = std::make_shared<DownLoadRequestInfo>();
    reply->fileName = info->fileName;
    reply->downloadId = info->downloadId;
    reply->recData = bytesOf(kFileMissingReply);
    reply->requestType = info->requestType;
    reply->requestCode = tag;
    reply->cmdCode = getCmdcode(tag);
    const bool overall = info->progressType == ProgressType::Overall;
    if (overall)
        workQueueDownload_->forgoExpectedRequest();
    std::weak_ptr<HttpNetworkCtrl> weak = weak_from_this();
    auto delegate = info->delegate;
    // Later, on the main loop: the front door registers the message under the
    // tag only once this call has returned.
    NSRunLoop::mainRunLoop()->performBlock([weak, reply, delegate, overall] {
        auto self = weak.lock();
        if (!self)
            return;
        if (overall)
            self->endOfBatchIfDone();
        self->deliver(reply, delegate);
    });
}

// The reply records the requester's delegate, and if the receiver is already gone the reply is
// dropped without notice.
void HttpNetworkCtrl::deliver(
    const std::shared_ptr<RequestInfoBase>& reply, const std::weak_ptr<HTTP_REC_RESPOND>& delegate)
{
    reply->delegate = delegate;
    if (auto receiver = delegate.lock())
        receiver->ReciveHttpRespond(reply);
}

// Reports 1.0 only when the batch queue is empty and the forwarder's receiver is still alive.
void HttpNetworkCtrl::endOfBatchIfDone()
{
    // The queue's own count: it drops as each request ends, before we hear of it.
    if (workQueueDownload_->requestsCount() == 0 && m_downloadProgress
        && m_downloadProgress->respondsToProgressSelector(HTTPSelector::setProgress))
        m_downloadProgress->setProgress(1.0f);
}

// Turns engine error types into the httpRsp values that receivers read; code 0 and any unlisted
// type give -1.
int HttpNetworkCtrl::httpRspForError(long errorCode)
{
    switch (errorCode) {
    case HTTPConnectionFailureErrorType:
        return 6;
    case HTTPRequestTimedOutErrorType:
        return 2;
    case HTTPAuthenticationErrorType:
        return 3;
    case HTTPRequestCancelledErrorType:
        return 1;
    case HTTPUnableToCreateRequestErrorType:
        return 4;
    default:
        return -1;
    }
}

// Only MsgRequest objects are handled; anything else, or a request of another type, gets no reply.
void HttpNetworkCtrl::OperationFinished(const std::shared_ptr<HTTPRequest>& request)
{
    auto message = std::dynamic_pointer_cast<MsgRequest>(request);
    if (!message)
        return;
    std::shared_ptr<RequestInfoBase> reply;
    if (message->requestType == RequestType::Download) {
        auto download = std::dynamic_pointer_cast<DownloadRequest>(request);
        if (!download)
            return;
        const int status = request->responseStatusCode();
        // A 416 counts when the engine found the partial file already whole.
        const bool good = status == 200 || (status == 206 && download->askedForRange())
            || (status == 416 && download->partialDownloadWasComplete());
        // Only the file itself lands at the destination (the engine moved it
        // there): any other answer is a failure, and left what the device has alone.
        if (status != 404 && !good) {
            downloadFailed(download, 0, status);
            return;
        }
        auto info = std::make_shared<DownLoadRequestInfo>();
        info->fileName = download->fileName;
        info->downloadId = download->downloadId;
        // A 404 is not a failure here: the stale file and the partial data are removed and the
        // receiver hears "missing", with no retry.
        if (status == 404) {
            NSFileManager::defaultManager().removeItemAtPath(download->destinationPath);
            download->discardPartialDownload();
            info->recData = bytesOf(kFileMissingReply);
        } else {
            info->recData = bytesOf(kDownloadSuccessReply);
        }
        if (download->progressType == ProgressType::Overall)
            endOfBatchIfDone();
        else
            dicDownloadCount_.erase(download->fileName.value_or(std::string()));
        reply = info;
    } else if (message->requestType == RequestType::Message || message->requestType == RequestType::Upload) {
        // An HTTP error is the server saying it failed the request: a body
        // that still reads as success must not count as one, or an answer
        // the server disowns would mark work done. It goes as a failure
        // (sent once more, then the network error); a refusal in the body
        // stands and reaches the receiver as it is.
        const int status = request->responseStatusCode();
        // Example: a status 500 whose body decodes as success goes down the failure path; a 500
        // whose body reports an error is passed on as a normal reply.
        if ((status < 200 || status > 299) && saysSuccess(request->responseData())) {
            NSLog("the answer of HTTP status %d is taken as a failure", status);
            OperationFailed(request);
            return;
        }
        // Drops the retry mark of a message that succeeded, possibly on its second try.
        if (message->requestType == RequestType::Message)
            dicRequestCount_.erase(message->requestCode);
        reply = std::make_shared<RequestInfoBase>();
        // Taken, not copied: a table reply runs to tens of megabytes, and the
        // request lives on while the receiver reads and stores it.
        if (auto data = request->takeResponseData()) {
            reply->recData = std::move(*data);
            // A zero byte is added after the body, so recData is one byte longer than what the
            // server sent.
            reply->recData.push_back(0);
        }
    } else {
        return;
    }
    reply->requestType = message->requestType;
    reply->requestCode = message->requestCode;
    reply->cmdCode = getCmdcode(message->requestCode);
    deliver(reply, message->modelDelegage);
}

// Errors from outside the engine's domain count as code 0 and are never taken for a cancellation.
void HttpNetworkCtrl::OperationFailed(const std::shared_ptr<HTTPRequest>& request)
{
    auto message = std::dynamic_pointer_cast<MsgRequest>(request);
    if (!message)
        return;
    auto error = request->error();
    const long code = isEngineError(error) ? error->code : 0;
    NSLog("---RequestDidFailed---\n redID = %d, errorID = %d\n", message->requestCode, code);
    if (message->requestType == RequestType::Download) {
        if (auto download = std::dynamic_pointer_cast<DownloadRequest>(request))
            downloadFailed(download, code, request->responseStatusCode());
        return;
    }
    if (message->requestType != RequestType::Message && message->requestType != RequestType::Upload)
        return;
    if (message->requestType == RequestType::Message && code != HTTPRequestCancelledErrorType) {
        // The first failure of a message that was not cancelled sets its mark to 1 and resends it
        // three seconds later. A second failure finds the mark and falls through to the error
        // reply. Uploads are never resent.
        int& tries = dicRequestCount_[message->requestCode];
        if (tries == 0) {
            tries = 1;
            std::weak_ptr<HttpNetworkCtrl> weak = weak_from_this();
            // The delayed resend is registered under this controller, so CancelAllRequests can
            // withdraw it.
            PerformRequests::performAfterDelay(
                this, "reRequestMsg:",
                [weak, message] {
                    if (auto self = weak.lock())
                        self->reRequestMsg(message);
                },
                3.0, message.get());
            return;
        }
    }
    if (message->requestType == RequestType::Message)
        dicRequestCount_.erase(message->requestCode);
    auto reply = std::make_shared<RequestInfoBase>();
    reply->recData = bytesOf(kNetworkErrorReply);
    reply->requestType = message->requestType;
    reply->requestCode = message->requestCode;
    reply->cmdCode = getCmdcode(message->requestCode);
    reply->httpRsp = httpRspForError(code);
    deliver(reply, message->modelDelegage);
}

// A download cancelled through the cancel methods ends silently, apart from the batch-end check.
void HttpNetworkCtrl::downloadFailed(const std::shared_ptr<DownloadRequest>& download, long code, int status)
{
    const std::string name = download->fileName.value_or(std::string());
    if (download->cancelledQuietly) {
        if (download->progressType == ProgressType::Overall)
            endOfBatchIfDone();
        return;
    }
    const bool missing = status == 404;
    if (missing)
        NSFileManager::defaultManager().removeItemAtPath(download->destinationPath);
    // A refused range means the partial file no longer matches the server's;
    // a file that could not be written starts afresh, its folder looked at again.
    if (missing || status == 416 || code == HTTPFileManagementError)
        download->discardPartialDownload();
    if (download->progressType != ProgressType::Overall) {
        if (code != HTTPRequestCancelledErrorType) {
            // The count starts at 0 and a retry is made while it is at most 2: the fourth failure
            // of a file is reported, after three retries. Cancelled single downloads and batch
            // downloads are never retried.
            int& tries = dicDownloadCount_[name];
            if (tries <= 2) {
                ++tries;
                auto retry = DownloadRequest::initWithURL(download->url());
                retry->setInfoWithRequest(*download);
                workQueueDownloadCur_->addOperation(retry);
                workQueueDownloadCur_->go();
                return;
            }
        }
        dicDownloadCount_.erase(name);
    } else {
        endOfBatchIfDone();
    }
    auto reply = std::make_shared<DownLoadRequestInfo>();
    reply->fileName = download->fileName;
    reply->downloadId = download->downloadId;
    // Only a 404 reads as "missing"; every other failure reads as a network error, with the engine
    // code mapped into httpRsp.
    reply->recData = bytesOf(missing ? kFileMissingReply : kNetworkErrorReply);
    reply->requestType = download->requestType;
    reply->requestCode = download->requestCode;
    reply->cmdCode = getCmdcode(download->requestCode);
    reply->httpRsp = httpRspForError(code);
    deliver(reply, download->modelDelegage);
}

// The resend is a new request built from the earlier one's URL and info; its tag's retry mark
// stays at 1, so a failure of the resend is reported.
void HttpNetworkCtrl::reRequestMsg(const std::shared_ptr<MsgRequest>& earlier)
{
    auto request = MsgRequest::initWithURL(earlier->url());
    request->setInfoWithRequest(*earlier);
    workQueueMsg_->addOperation(request);
    workQueueMsg_->go();
}

// Only the received-data callback is claimed; the queues' finish and fail callbacks handle
// everything else.
bool HttpNetworkCtrl::respondsToSelector(HTTPSelector selector) const
{
    return selector == HTTPSelector::requestDidReceiveData;
}

void HttpNetworkCtrl::requestDidReceiveData(const std::shared_ptr<HTTPRequest>& request, const Data& data)
{
    auto download = std::dynamic_pointer_cast<DownloadRequest>(request);
    if (!download || download->requestType != RequestType::Download)
        return;
    // Bytes are counted for every chunk, including ones whose percentage is not reported.
    download->receiveLength += static_cast<long long>(data.size());
    auto receiver = download->percentDelegate.lock();
    if (!receiver || !shouldReportChunk || !shouldReportChunk())
        return;
    auto header = request->responseHeaders().value("Content-Length");
    const double length = header ? std::strtod(header->c_str(), nullptr) : 0.0;
    // Without a known length there is no fraction to report.
    if (!(length > 0))
        return;
    const double partial = static_cast<double>(request->partialDownloadSize());
    const double received = static_cast<double>(download->receiveLength);
    // A resumed download's Content-Length covers only the rest of the file, so the partial size is
    // added to both sides. Example: 500 bytes already on disk, Content-Length 1500 and 300
    // received give 800 / 2000 = 0.4.
    double percent = partial != 0 ? (received + partial) / (length + partial) : received / length;
    auto info = std::make_shared<DownLoadRequestInfo>();
    info->fileName = download->fileName;
    info->downloadId = download->downloadId;
    info->downloadPercent = static_cast<float>(std::clamp(percent, 0.0, 1.0));
    info->downloadProgressDelegate = receiver;
    receiver->ReciveDownloadPercent(info);
}

int HttpNetworkCtrl::cancelInQueue(NetworkQueue& queue, const std::string& fileName, bool forgetRetries)
{
    // Turns off cancel-all-on-failure so that the cancellation does not bring down the other
    // requests in the queue.
    queue.shouldCancelAllRequestsOnFailure = false;
    std::vector<std::shared_ptr<NSOperation>> operations;
    {
        std::lock_guard guard(lock_);
        // The operations are copied under the lock and walked outside it. Only the first matching
        // download is cancelled, and its tag is returned, or 0 when none matches.
        operations = queue.operations();
    }
    for (const auto& operation : operations) {
        auto download = std::dynamic_pointer_cast<DownloadRequest>(operation);
        if (!download || download->cancelledQuietly || download->fileName != fileName)
            continue;
        // Cancelled through the queue so that its count stays true; the
        // failure that follows is swallowed.
        download->cancelledQuietly = true;
        download->setDelegate(nullptr);
        download->cancel();
        if (forgetRetries)
            dicDownloadCount_.erase(fileName);
        return download->requestCode;
    }
    return 0;
}

int HttpNetworkCtrl::CancelDownLoadWithName(const std::string& fileName)
{
    int tag = cancelInQueue(*workQueueDownloadCur_, fileName, true);
    // Both queues are searched; when both hold the file, the batch request's tag is returned.
    if (int overall = cancelInQueue(*workQueueDownload_, fileName, false))
        return overall;
    return tag;
}

// Unlike a cancellation by name, this cancels every matching download in both queues; only
// single-file ones have their retry count dropped.
void HttpNetworkCtrl::CancelDownLoadRequest(int downloadId)
{
    for (auto* queue : { workQueueDownloadCur_.get(), workQueueDownload_.get() }) {
        queue->shouldCancelAllRequestsOnFailure = false;
        std::vector<std::shared_ptr<NSOperation>> operations;
        {
            std::lock_guard guard(lock_);
            operations = queue->operations();
        }
        for (const auto& operation : operations) {
            auto download = std::dynamic_pointer_cast<DownloadRequest>(operation);
            if (!download || download->cancelledQuietly)
                continue;
            NSLog("downloadid is %d,downloadReq id is %d", downloadId, download->downloadId);
            if (download->downloadId != downloadId)
                continue;
            download->cancelledQuietly = true;
            download->setDelegate(nullptr);
            download->cancel();
            if (queue == workQueueDownloadCur_.get())
                dicDownloadCount_.erase(download->fileName.value_or(std::string()));
        }
    }
}

void HttpNetworkCtrl::CancelAllRequests()
{
    // The progress forwarders are detached first, so the cancellations that follow report no final
    // batch progress.
    workQueueDownload_->setDownloadProgressDelegate(nullptr);
    workQueueDownloadCur_->setDownloadProgressDelegate(nullptr);
    m_downloadProgress.reset();
    workQueueMsg_->cancelAllOperations();
    workQueueUpload_->cancelAllOperations();
    workQueueDownload_->cancelAllOperations();
    workQueueDownloadCur_->cancelAllOperations();
    dicDownloadCount_.clear();
    dicRequestCount_.clear();
    // A message waiting for its second try is part of everything.
    PerformRequests::cancelPreviousPerformRequests(this);
}

void HttpNetworkCtrl::netUnconnect()
{
    // A lost connection cancels only batch downloads. Messages, uploads and single-file downloads
    // keep going, and fail or retry on their own.
    NSLog("______________netUnconnect cancel all download operation_________________");
    workQueueDownload_->cancelAllOperations();
}
