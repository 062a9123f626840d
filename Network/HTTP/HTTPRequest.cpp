/*
 * Runs each HTTP request from start to finish and keeps the state that all requests share. The
 * shared state holds defaults, the user agent, the operation queue, one network thread, the pool
 * of kept connections and the activity indicator, each guarded by classLock, connectionPoolLock or
 * throttleLock. Each request guards its own fields with m_cancelledLock and m_responseLock. A
 * request moves through startAsynchronous, the shared queue, start, main on the network thread,
 * and then startRequest, which builds, attaches and opens a read stream. From then on a 0.25 s
 * status timer polls for timeouts, upload progress and throttling. Reports made on the network
 * thread are collected in a per-thread outbox and sent to the main thread in batches.
 */
#include "Network/HTTP/HTTPRequestClassState.h"

#include "Network/HTTP/HTTPAuthenticationDialog.h"
#include "Network/HTTP/HTTPDataCompressor.h"
#include "Network/HTTP/HTTPInputStream.h"
#include "Network/HTTP/Reachability.h"
#include "Platform/CFNetwork/CFProxySupport.h"
#include "Platform/CFNetwork/MIMETypes.h"
#include "Platform/CFNetwork/NSURLCredentialStorage.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Hashing.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSThread.h"
#include "Platform/UIKit/UIApplication.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/timerfd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <utility>

HTTPRequest::ClassState& HTTPRequest::classState()
{
    static auto* state = new ClassState;  // lives for the process, like the network thread
    return *state;
}

namespace HTTPRequestDetail {

// Each error is built once, on first use, and the same object is returned on every later call. Any
// code other than the first four, including an unknown one, gets the redirection error.
HTTPErrorRef sharedError(long code)
{
    static const HTTPErrorRef timedOut = HTTPError::make(HTTPRequestTimedOutErrorType, "The request timed out");
    static const HTTPErrorRef authentication = HTTPError::make(HTTPAuthenticationErrorType, "Authentication needed");
    static const HTTPErrorRef cancelled = HTTPError::make(HTTPRequestCancelledErrorType, "The request was cancelled");
    static const HTTPErrorRef badURL
        = HTTPError::make(HTTPUnableToCreateRequestErrorType, "Unable to create request (bad url?)");
    static const HTTPErrorRef redirects
        = HTTPError::make(HTTPTooMuchRedirectionErrorType, "The request failed because it redirected too many times");
    switch (code) {
    case HTTPRequestTimedOutErrorType:
        return timedOut;
    case HTTPAuthenticationErrorType:
        return authentication;
    case HTTPRequestCancelledErrorType:
        return cancelled;
    case HTTPUnableToCreateRequestErrorType:
        return badURL;
    default:
        return redirects;
    }
}

// The cast to unsigned char keeps bytes above 127 valid for isspace. Input that is all whitespace
// comes back empty.
std::string trimmed(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return std::string(s);
}

// Only a path is made; no file is created. For example, "/tmp" becomes "/tmp/" followed by a fresh
// UUID string, and a directory that already ends in '/' gets no second slash.
std::string temporaryPath()
{
    std::string dir = NSTemporaryDirectory();
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + Hashing::uuidString();
}

// Wraps the text as an underlying error in the Cocoa domain with code 0, to be attached to a
// file-management error.
HTTPErrorRef fileSystemError(const std::string& text) { return HTTPError::other("NSCocoaErrorDomain", 0, text); }

// Base 0 lets the prefix choose the radix. "0x1F" gives 31, "017" gives 15 as octal, "17" gives
// 17, and text with no leading number gives 0.
uint64_t parseCPrefixedUnsigned(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 0); }

namespace {

    // Set on the engine's network thread only.
    thread_local bool t_isNetworkThread = false;
    // Blocks waiting for the main thread. Only postToMainThread fills it, and only on the network
    // thread.
    thread_local std::vector<std::function<void()>> t_mainThreadOutbox;
    // When the oldest report in the outbox was made.
    thread_local std::chrono::steady_clock::time_point t_mainThreadOutboxSince;
    // The longest a report waits: long downloads keep the network thread
    // turning without a pause, and requests one after another keep it waiting
    // on answers; either way their reports must still reach the screen soon.
    constexpr std::chrono::microseconds kMainThreadOutboxHold { 2000 };
    // Wakes the network thread when held reports are due while it waits on
    // its sockets. Real time, whatever the clock the timers follow: a test's
    // manual clock must not keep reports from the main thread.
    thread_local int t_outboxTimer = -1;
    // Mirrors whether the timer is set, so a pending deadline, which is the oldest report's, is
    // not pushed back by a later wait.
    thread_local bool t_outboxTimerArmed = false;

    // Converts the delay to seconds and nanoseconds; for example 1500 µs becomes 0 s and 1,500,000
    // ns. The interval stays zero, so the timer fires once, and an all-zero value disarms it.
    void setOutboxTimer(std::chrono::microseconds after)
    {
        itimerspec when {};
        when.it_value.tv_sec = static_cast<time_t>(after.count() / 1000000);
        when.it_value.tv_nsec = static_cast<long>(after.count() % 1000000) * 1000;
        timerfd_settime(t_outboxTimer, 0, &when, nullptr);
    }

    // Disarms first so the timer cannot fire later for reports already sent. The exchange leaves
    // the outbox empty, and the whole batch goes as one non-waiting main-thread block that runs
    // the reports in the order they were queued.
    void sendMainThreadOutbox()
    {
        if (t_outboxTimerArmed) {
            t_outboxTimerArmed = false;
            setOutboxTimer(std::chrono::microseconds(0));  // disarms it
        }
        NSThread::performOnMainThread(
            [batch = std::exchange(t_mainThreadOutbox, {})] {
                for (auto& block : batch)
                    block();
            },
            false);
    }

    // Every main-thread wake-up costs both threads a trip through the
    // scheduler, more than a small request's own work. So the outbox goes when
    // the network thread is about to wait with no transfer under way (a lone
    // request's reports at once), and otherwise once its oldest report has
    // waited kMainThreadOutboxHold: while transfers run, each wake-up of the
    // main thread then carries the reports of many turns and requests.
    void sendMainThreadOutboxIfDue(RunLoopActivity activity)
    {
        // t_mainThreadOutboxSince means something only while a report is held, so an empty outbox
        // ends the check here.
        if (t_mainThreadOutbox.empty())
            return;
        const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - t_mainThreadOutboxSince);
        // For example, if the oldest report has waited 2500 µs, it goes now whatever the activity.
        // At 500 µs before sources nothing happens; at 500 µs before waiting with transfers
        // running, the timer is set for the remaining 1500 µs.
        if (waited >= kMainThreadOutboxHold) {
            sendMainThreadOutbox();
        } else if (activity == RunLoopBeforeWaiting) {
            // Without a timer nothing would wake the thread while it waits, and with no transfer
            // running nothing else will, so the reports go now.
            if (t_outboxTimer < 0 || !HTTPRequest::isNetworkInUse()) {
                sendMainThreadOutbox();
            } else if (!t_outboxTimerArmed) {
                t_outboxTimerArmed = true;
                setOutboxTimer(kMainThreadOutboxHold - waited);
            }
        }
    }

    // Reading the 8-byte expiration count clears the descriptor's readable state; otherwise the
    // run loop would keep reporting it as ready.
    void outboxTimerFired()
    {
        uint64_t expirations;
        [[maybe_unused]] auto read = ::read(t_outboxTimer, &expirations, sizeof expirations);
        t_outboxTimerArmed = false;
        if (!t_mainThreadOutbox.empty())
            sendMainThreadOutbox();
    }

}  // namespace

// Off the network thread the block is posted at once. On it, the block is queued, and the first
// one queued stamps the time from which the hold is measured.
void postToMainThread(std::function<void()> block)
{
    if (!t_isNetworkThread) {
        NSThread::performOnMainThread(std::move(block), false);
        return;
    }
    t_mainThreadOutbox.push_back(std::move(block));
    if (t_mainThreadOutbox.size() == 1)
        t_mainThreadOutboxSince = std::chrono::steady_clock::now();
}

// On the main thread the block runs inline, so it can run ahead of reports still held in the
// network thread's outbox.
void onMainThread(std::function<void()> block)
{
    if (NSThread::isMainThread())
        block();
    else
        postToMainThread(std::move(block));
}

}  // namespace HTTPRequestDetail

using namespace HTTPRequestDetail;

// ---------------------------------------------------------------------------
// Construction and class-level values

std::shared_ptr<HTTPRequest> HTTPRequest::requestWithURL(const CFURL& url)
{
    // Made shared because the request later hands out strong and weak references to itself for
    // run-loop callbacks and thread hops.
    return std::make_shared<HTTPRequest>(url);
}

// The class defaults are copied here, so changing them later does not affect requests that already
// exist.
HTTPRequest::HTTPRequest(const CFURL& url)
    : m_url(url)
{
    timeOutSeconds = defaultTimeOutSeconds();
    downloadCache = defaultCache();
}

HTTPRequest::~HTTPRequest()
{
    // The timer holds the request only weakly; invalidating it takes it off its run loop.
    if (m_statusTimer)
        m_statusTimer->invalidate();
    if (m_readStream)
        m_readStream->close();
    if (m_postBodyReadStream)
        m_postBodyReadStream->close();
    // A request that goes away unfinished leaves no temporary files behind,
    // unless they are kept for a resume.
    if (temporaryUncompressedDataDownloadPath)
        NSFileManager::defaultManager().removeItemAtPath(*temporaryUncompressedDataDownloadPath);
    // The partial download file survives when resume is allowed, so a later request's Range header
    // can continue from it, and also once the request has completed.
    if (temporaryFileDownloadPath && !allowResumeForFileDownloads && !m_complete)
        NSFileManager::defaultManager().removeItemAtPath(*temporaryFileDownloadPath);
    // Only body files this request made itself are deleted; a postBodyFilePath supplied by the
    // caller is left in place.
    if (didCreateTemporaryPostDataFile) {
        if (postBodyFilePath)
            NSFileManager::defaultManager().removeItemAtPath(*postBodyFilePath);
        if (compressedPostBodyFilePath)
            NSFileManager::defaultManager().removeItemAtPath(*compressedPostBodyFilePath);
    }
    // Done last so that the blocks' destructors run on the main thread and not on whichever thread
    // drops the request.
    releaseBlocksOnMainThread();
}

// Each block that is set is moved into a shared_ptr captured by an empty lambda. Clearing the
// vector on the main thread is what destroys the block there. Each field is set to null, so
// nothing here can call the block afterwards.
void HTTPRequest::releaseBlocksOnMainThread()
{
    // Made only when there is a block to hand over: most requests have none.
    std::shared_ptr<std::vector<std::function<void()>>> blocks;
    auto move = [&](auto& block) {
        if (block) {
            if (!blocks)
                blocks = std::make_shared<std::vector<std::function<void()>>>();
            // decay_t gives the member's function type. The shared_ptr keeps the lambda copyable,
            // as std::function requires, while the block itself is destroyed only once, when the
            // last copy goes.
            auto held = std::make_shared<std::decay_t<decltype(block)>>(std::move(block));
            blocks->push_back([held] {});
            block = nullptr;
        }
    };
    move(m_completionBlock);
    move(m_failureBlock);
    move(m_startedBlock);
    move(m_headersReceivedBlock);
    move(m_bytesReceivedBlock);
    move(m_bytesSentBlock);
    move(m_downloadSizeIncrementedBlock);
    move(m_uploadSizeIncrementedBlock);
    move(m_dataReceivedBlock);
    move(m_proxyAuthenticationNeededBlock);
    move(m_authenticationNeededBlock);
    move(m_requestRedirectedBlock);
    // With no block set, no main-thread trip is made.
    if (!blocks)
        return;
    // Blocks may hold screens and other main-thread objects: drop them there.
    onMainThread([blocks] { blocks->clear(); });
}

// The class defaults are read and written under classLock because requests are made on any thread.
double HTTPRequest::defaultTimeOutSeconds()
{
    std::lock_guard lock(classState().classLock);
    return classState().defaultTimeOutSeconds;
}

void HTTPRequest::setDefaultTimeOutSeconds(double seconds)
{
    std::lock_guard lock(classState().classLock);
    classState().defaultTimeOutSeconds = seconds;
}

// Built once, lazily, under classLock. userAgentBuilt is set before the attempt, so an app with no
// name is not retried and the result stays empty, which leaves requests without a User-Agent. For
// example, name "Foo", short version "1.2" and build "34" give "Foo 1.2 rv:34 (machine; sysname
// release; locale)"; short and build both "5" give just "5".
std::optional<std::string> HTTPRequest::defaultUserAgentString()
{
    auto& s = classState();
    std::lock_guard lock(s.classLock);
    if (!s.userAgentBuilt) {
        s.userAgentBuilt = true;
        auto bundle = NSBundle::mainBundle();
        auto info = [&](const char* key) -> std::string {
            return bundle ? bundle->objectForInfoDictionaryKey(key).stringValue() : std::string();
        };
        std::string appName = info("CFBundleDisplayName");
        if (appName.empty())
            appName = info("CFBundleName");
        if (!appName.empty()) {
            std::string shortVersion = info("CFBundleShortVersionString");
            std::string build = info("CFBundleVersion");
            std::string version = !shortVersion.empty() && !build.empty() && shortVersion != build
                ? stringWithFormat("%@ rv:%@", shortVersion, build)
                : (shortVersion.empty() ? build : shortVersion);
            utsname system {};
            uname(&system);
            // LANG "de_DE.UTF-8" gives "de_DE", a value without a dot is used whole, and an unset
            // or empty LANG gives "en_US".
            const char* locale = std::getenv("LANG");
            std::string localeId
                = locale && *locale ? std::string(locale).substr(0, std::string(locale).find('.')) : "en_US";
            s.defaultUserAgent = stringWithFormat(
                "%@ %@ (%@; %@ %@; %@)", appName, version, system.machine, system.sysname, system.release, localeId);
        }
    }
    return s.defaultUserAgent;
}

// Marks the value as built, so setting nothing keeps requests without a default agent instead of
// rebuilding one.
void HTTPRequest::setDefaultUserAgentString(std::optional<std::string> agent)
{
    auto& s = classState();
    std::lock_guard lock(s.classLock);
    s.userAgentBuilt = true;
    s.defaultUserAgent = std::move(agent);
}

std::shared_ptr<HTTPCacheDelegate> HTTPRequest::defaultCache()
{
    std::lock_guard lock(classState().classLock);
    return classState().defaultCache;
}

void HTTPRequest::setDefaultCache(std::shared_ptr<HTTPCacheDelegate> cache)
{
    std::lock_guard lock(classState().classLock);
    classState().defaultCache = std::move(cache);
}

// Made lazily, with at most four requests running at once; startAsynchronous adds requests to it.
std::shared_ptr<NSOperationQueue> HTTPRequest::sharedQueue()
{
    auto& s = classState();
    std::lock_guard lock(s.classLock);
    if (!s.sharedQueue) {
        s.sharedQueue = NSOperationQueue::make();
        s.sharedQueue->setMaxConcurrentOperationCount(4);
    }
    return s.sharedQueue;
}

// Every request uses one network thread; the argument is not looked at. The thread sets up its run
// loop, marks itself as the network thread, and then runs the loop for the rest of the process, so
// the locals below stay alive.
std::shared_ptr<NSThread> HTTPRequest::threadForRequest(HTTPRequest*)
{
    auto& s = classState();
    std::lock_guard lock(s.classLock);
    if (!s.networkThread) {
        s.networkThread = NSThread::make([] {
            auto loop = NSRunLoop::currentRunLoop();
            // An empty source keeps the loop from returning for lack of work.
            auto keepAlive = loop->addSource({}, { NSDefaultRunLoopMode });
            // The observer fires before sources are handled and before each wait, in common modes,
            // so held reports are checked on every turn of the loop.
            auto outbox = loop->addObserver(
                RunLoopBeforeSources | RunLoopBeforeWaiting, sendMainThreadOutboxIfDue, { NSRunLoopCommonModes });
            // Non-blocking, so the read in outboxTimerFired never stalls the thread. If creation
            // fails, t_outboxTimer stays negative and reports go out at every wait.
            t_outboxTimer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
            RunLoopSourceRef outboxTimer;
            if (t_outboxTimer >= 0)
                outboxTimer = loop->addFileDescriptor(t_outboxTimer, RunLoopFileReadable,
                    [](int, unsigned) { outboxTimerFired(); }, { NSRunLoopCommonModes });
            // Set after setup and before the loop first runs, so every block that runs on this
            // thread afterwards reports through the outbox.
            t_isNetworkThread = true;
            for (;;)
                loop->runMode(NSDefaultRunLoopMode, NSRunLoopDistantFuture);
        });
        s.networkThread->setName("HTTPRequest network thread");
        s.networkThread->start();
    }
    return s.networkThread;
}

// ---------------------------------------------------------------------------
// Locked accessors

CFURL HTTPRequest::url() const
{
    std::lock_guard lock(m_cancelledLock);
    return m_url;
}

// The credentials, the built message and the redirect target belong to the old URL, so a changed
// URL drops them; an unchanged one keeps everything.
void HTTPRequest::setURL(const CFURL& url)
{
    std::lock_guard lock(m_cancelledLock);
    if (url == m_url)
        return;
    m_url = url;
    m_requestAuthentication = nullptr;
    m_proxyAuthentication = nullptr;
    m_request = nullptr;
    m_redirectURL.reset();
}

std::string HTTPRequest::requestMethod() const
{
    std::lock_guard lock(m_cancelledLock);
    return m_requestMethod;
}

// A body-carrying method, or any body already present, turns off persistent-connection attempts.
// Switching back to another method does not turn them on again.
void HTTPRequest::setRequestMethod(const std::string& method)
{
    std::lock_guard lock(m_cancelledLock);
    if (method == m_requestMethod)
        return;
    m_requestMethod = method;
    if (method == "POST" || method == "PUT" || (m_postBody && !m_postBody->empty()) || postBodyFilePath)
        shouldAttemptPersistentConnection = false;
}

// The delegates are held weakly; the getter returns null once their owner has gone.
std::shared_ptr<HTTPRequestDelegate> HTTPRequest::delegate() const
{
    std::lock_guard lock(m_cancelledLock);
    return m_delegate.lock();
}

void HTTPRequest::setDelegate(const std::shared_ptr<HTTPRequestDelegate>& delegate)
{
    std::lock_guard lock(m_cancelledLock);
    m_delegate = delegate;
}

std::shared_ptr<HTTPRequestQueueReceiver> HTTPRequest::queue() const
{
    std::lock_guard lock(m_cancelledLock);
    return m_queue;
}

void HTTPRequest::setQueue(const std::shared_ptr<HTTPRequestQueueReceiver>& queue)
{
    std::lock_guard lock(m_cancelledLock);
    m_queue = queue;
}

std::shared_ptr<HTTPProgressDelegate> HTTPRequest::uploadProgressDelegate() const
{
    std::lock_guard lock(m_cancelledLock);
    return m_uploadProgressDelegate.lock();
}

void HTTPRequest::setUploadProgressDelegate(const std::shared_ptr<HTTPProgressDelegate>& delegate)
{
    std::lock_guard lock(m_cancelledLock);
    m_uploadProgressDelegate = delegate;
}

std::shared_ptr<HTTPProgressDelegate> HTTPRequest::downloadProgressDelegate() const
{
    std::lock_guard lock(m_cancelledLock);
    return m_downloadProgressDelegate.lock();
}

void HTTPRequest::setDownloadProgressDelegate(const std::shared_ptr<HTTPProgressDelegate>& delegate)
{
    std::lock_guard lock(m_cancelledLock);
    m_downloadProgressDelegate = delegate;
}

bool HTTPRequest::isCancelled() const
{
    // Read without cancelledLock: the operation queue asks while holding its own lock, and a
    // request tells its queue of state changes while holding cancelledLock, so taking it here
    // would deadlock a queue that cancels its requests.
    return m_cancelled.load();
}

// Takes no lock. m_requestHeaders is changed here, during header building and during retries, all
// without m_cancelledLock.
void HTTPRequest::addRequestHeader(const std::string& name, const std::string& value)
{
    m_requestHeaders.set(name, value);
}

HTTPErrorRef HTTPRequest::error() const
{
    std::lock_guard lock(m_responseLock);
    return m_error;
}

std::string HTTPRequest::responseStatusMessage() const
{
    std::lock_guard lock(m_responseLock);
    return m_responseStatusMessage;
}

HTTPHeaderFields HTTPRequest::responseHeaders() const
{
    std::lock_guard lock(m_responseLock);
    return m_responseHeaders;
}

std::vector<NSHTTPCookie> HTTPRequest::responseCookies() const
{
    std::lock_guard lock(m_responseLock);
    return m_responseCookies;
}

std::optional<CFURL> HTTPRequest::originalURL() const
{
    std::lock_guard lock(m_cancelledLock);
    return m_originalURL;
}

// Read under the pool lock because takeKeptConnection replaces m_connectionInfo under that lock.
std::optional<long> HTTPRequest::connectionID() const
{
    std::lock_guard lock(classState().connectionPoolLock);
    if (!m_connectionInfo)
        return std::nullopt;
    return m_connectionInfo->id;
}

// Every block setter assigns its field under m_cancelledLock, the lock that
// releaseBlocksOnMainThread runs under in clearDelegatesAndCancel.
#define HTTP_BLOCK_SETTER(Setter, Field, Type)                                                                         \
    void HTTPRequest::Setter(Type block)                                                                               \
    {                                                                                                                  \
        std::lock_guard lock(m_cancelledLock);                                                                         \
        Field = std::move(block);                                                                                      \
    }
HTTP_BLOCK_SETTER(setStartedBlock, m_startedBlock, BasicBlock)
HTTP_BLOCK_SETTER(setHeadersReceivedBlock, m_headersReceivedBlock, HeadersBlock)
HTTP_BLOCK_SETTER(setCompletionBlock, m_completionBlock, BasicBlock)
HTTP_BLOCK_SETTER(setFailedBlock, m_failureBlock, BasicBlock)
HTTP_BLOCK_SETTER(setBytesReceivedBlock, m_bytesReceivedBlock, ProgressBlock)
HTTP_BLOCK_SETTER(setBytesSentBlock, m_bytesSentBlock, ProgressBlock)
HTTP_BLOCK_SETTER(setDownloadSizeIncrementedBlock, m_downloadSizeIncrementedBlock, SizeBlock)
HTTP_BLOCK_SETTER(setUploadSizeIncrementedBlock, m_uploadSizeIncrementedBlock, SizeBlock)
HTTP_BLOCK_SETTER(setDataReceivedBlock, m_dataReceivedBlock, DataBlock)
HTTP_BLOCK_SETTER(setAuthenticationNeededBlock, m_authenticationNeededBlock, BasicBlock)
HTTP_BLOCK_SETTER(setProxyAuthenticationNeededBlock, m_proxyAuthenticationNeededBlock, BasicBlock)
HTTP_BLOCK_SETTER(setRequestRedirectedBlock, m_requestRedirectedBlock, BasicBlock)
#undef HTTP_BLOCK_SETTER

// ---------------------------------------------------------------------------
// Starting, building and running

void HTTPRequest::startAsynchronous() { sharedQueue()->addOperation(protect<HTTPRequest>()); }

// Called by the operation queue. The captured strong reference keeps the request alive until main
// runs on the network thread; the hop does not wait.
void HTTPRequest::start()
{
    m_inProgress = true;
    stateDidChange();
    auto me = protect<HTTPRequest>();
    threadForRequest(this)->performBlock([me] { me->main(); }, false);
}

// Runs main on the calling thread in a private run-loop mode. The stream and the status timer
// attach to this thread's loop in that mode, and the loop is spun until the request completes. A
// request that is already cancelled or complete just clears m_inProgress.
void HTTPRequest::startSynchronous()
{
    m_isSynchronous = true;
    runLoopMode = HTTPRequestRunLoopMode;
    m_inProgress = true;
    if (!isCancelled() && !m_complete) {
        main();
        auto loop = NSRunLoop::currentRunLoop();
        while (!m_complete)
            loop->runMode(runLoopMode, NSRunLoopDistantFuture);
    }
    m_inProgress = false;
}

// The order matters. An earlier error finishes at once; then the URL is checked, the body is built
// (except for a HEAD probe), the message is created, headers are built (the main request's first,
// so a probe can copy them), the cache is consulted, authorization is added, and the headers are
// copied into the message. Only when configureProxies returns true does the transfer start.
void HTTPRequest::main()
{
    std::unique_lock lock(m_cancelledLock);
    if (m_error) {
        m_complete = true;
        lock.unlock();
        markAsFinished();
        return;
    }
    m_complete = false;
    m_didUseCachedResponse = false;
    // File URLs have no host and are let through; any other URL without a host fails.
    if (m_url.host().empty() && m_url.scheme() != "file") {
        failWithError(sharedError(HTTPUnableToCreateRequestErrorType));
        return;
    }
    if (!isHEADProbe())
        buildPostBody();
    if (m_error)
        return;
    // Only GET requests use the cache.
    if (m_requestMethod != "GET")
        downloadCache = nullptr;
    m_request = CFHTTPMessage::createRequest(
        m_requestMethod, m_url, useHTTPVersionOne ? kCFHTTPVersion1_0 : kCFHTTPVersion1_1);
    if (!m_request) {
        failWithError(sharedError(HTTPUnableToCreateRequestErrorType));
        return;
    }
    if (auto main = mainRequest.lock())
        main->buildRequestHeaders();
    buildRequestHeaders();
    if (m_error)
        return;
    // A policy of 0 means none was set, so the cache's default is taken. When either of bits 4 or
    // 8 is set, stored validators are sent so the server can answer that nothing changed.
    if (downloadCache) {
        if (cachePolicy == 0)
            cachePolicy = downloadCache->defaultCachePolicy();
        if (downloadCache->canUseCachedDataForRequest(*this)) {
            useDataFromCache();
            return;
        }
        if (cachePolicy & (4 | 8)) {
            if (auto stored = downloadCache->cachedResponseHeadersForURL(m_url)) {
                if (auto etag = stored->value("Etag"))
                    m_requestHeaders.set("If-None-Match", *etag);
                if (auto modified = stored->value("Last-Modified"))
                    m_requestHeaders.set("If-Modified-Since", *modified);
            }
        }
    }
    applyAuthorizationHeader();
    // The message gets a copy of the headers at this point; later changes to m_requestHeaders do
    // not reach it, which is why refreshRangeForRetry sets both.
    for (const auto& [name, value] : m_requestHeaders)
        m_request->setHeaderFieldValue(name, value);
    if (configureProxies())
        startRequest();
}

// Runs once per request. The write stream for a file body is closed first so that every appended
// byte is on disk before the size is read. A compressed file is made once and reused on later
// attempts. An empty in-memory body compresses to nothing, with no error, and gives a length of 0.
void HTTPRequest::buildPostBody()
{
    if (m_haveBuiltPostBody)
        return;
    uint64_t length = 0;
    if (postBodyFilePath) {
        if (m_postBodyWriteStream) {
            m_postBodyWriteStream->close();
            m_postBodyWriteStream = nullptr;
        }
        std::string path = *postBodyFilePath;
        if (shouldCompressRequestBody) {
            if (!compressedPostBodyFilePath) {
                compressedPostBodyFilePath = temporaryPath();
                HTTPErrorRef error;
                if (!HTTPDataCompressor::compressDataFromFileToFileError(
                        *postBodyFilePath, *compressedPostBodyFilePath, &error)) {
                    failWithError(error);
                    return;
                }
            }
            path = *compressedPostBodyFilePath;
        }
        auto size = NSFileManager::defaultManager().fileSizeAtPath(path);
        if (!size) {
            failWithError(HTTPError::make(HTTPFileManagementError,
                stringWithFormat("Failed to get attributes for file at path '%@'", path),
                fileSystemError("No such file")));
            return;
        }
        length = *size;
    } else if (m_postBody) {
        if (shouldCompressRequestBody) {
            HTTPErrorRef error;
            auto compressed = HTTPDataCompressor::compressDataError(*m_postBody, &error);
            if (error) {
                failWithError(error);
                return;
            }
            m_compressedPostBody = compressed ? std::make_shared<Data>(std::move(*compressed)) : nullptr;
            length = m_compressedPostBody ? m_compressedPostBody->size() : 0;
        } else {
            length = m_postBody->size();
        }
    }
    m_postLength = length;
    // A body on GET, DELETE or HEAD turns the request into POST, which also stops
    // persistent-connection attempts. For example, GET with a 10-byte body becomes POST with
    // Content-Length "10"; when compressed, the compressed size is what is sent.
    if (length > 0) {
        if (m_requestMethod == "GET" || m_requestMethod == "DELETE" || m_requestMethod == "HEAD")
            setRequestMethod("POST");
        addRequestHeader("Content-Length", std::to_string(length));
    } else if (m_requestMethod == "POST" || m_requestMethod == "PUT") {
        // Servers refuse a body-carrying method whose length they cannot tell.
        addRequestHeader("Content-Length", "0");
    }
    m_haveBuiltPostBody = true;
}

// In disk mode a temporary path is made once and marked for deletion, and the file is opened
// without appending, so it starts empty. In memory mode an empty buffer is made once.
void HTTPRequest::setupPostBody()
{
    if (shouldStreamPostDataFromDisk) {
        if (!postBodyFilePath) {
            postBodyFilePath = temporaryPath();
            didCreateTemporaryPostDataFile = true;
        }
        if (!m_postBodyWriteStream) {
            m_postBodyWriteStream = NSOutputStream::outputStreamToFileAtPath(*postBodyFilePath, false);
            m_postBodyWriteStream->open();
        }
    } else if (!m_postBody) {
        m_postBody = std::make_shared<Data>();
    }
}

void HTTPRequest::appendPostData(const Data& data)
{
    // Set up before the empty check, so even an empty append creates the body or its file.
    setupPostBody();
    if (data.empty())
        return;
    if (shouldStreamPostDataFromDisk)
        m_postBodyWriteStream->write(data.data(), data.size());
    else
        m_postBody->insert(m_postBody->end(), data.begin(), data.end());
}

// Copies in 256 KiB chunks and stops at the first read that returns zero or less.
void HTTPRequest::appendPostDataFromFile(const std::string& path)
{
    setupPostBody();
    auto input = NSInputStream::inputStreamWithFileAtPath(path);
    input->open();
    Data buffer(262144);
    for (;;) {
        long n = input->read(buffer.data(), buffer.size());
        if (n <= 0)
            break;
        if (shouldStreamPostDataFromDisk)
            m_postBodyWriteStream->write(buffer.data(), static_cast<size_t>(n));
        else
            m_postBody->insert(m_postBody->end(), buffer.begin(), buffer.begin() + n);
    }
    input->close();
}

// Runs once. A HEAD probe only copies its main request's headers, which main built first, and so
// gets no cookies, agent or Range of its own. Any other request adds cookies, a User-Agent unless
// one is set, encoding headers and, when resuming, a Range.
void HTTPRequest::buildRequestHeaders()
{
    if (m_haveBuiltRequestHeaders)
        return;
    m_haveBuiltRequestHeaders = true;
    if (auto main = mainRequest.lock()) {
        for (const auto& [name, value] : main->m_requestHeaders)
            m_requestHeaders.set(name, value);
        return;
    }
    applyCookieHeader();
    if (!m_requestHeaders.contains("User-Agent")) {
        if (userAgentString)
            addRequestHeader("User-Agent", *userAgentString);
        else if (auto agent = defaultUserAgentString())
            addRequestHeader("User-Agent", *agent);
    }
    if (allowCompressedResponse)
        addRequestHeader("Accept-Encoding", "gzip");
    if (shouldCompressRequestBody)
        addRequestHeader("Content-Encoding", "gzip");
    updatePartialDownloadSize();
    // For example, 4096 bytes already on disk give "Range: bytes=4096-", asking for the rest.
    if (m_partialDownloadSize > 0)
        addRequestHeader(
            "Range", stringWithFormat("bytes=%llu-", static_cast<unsigned long long>(m_partialDownloadSize)));
}

// Stored cookies are appended to requestCookies, and a probe uses its main request's list. The
// header joins the cookies in order, for example "a=1; b=2"; with no cookies, no header is added.
void HTTPRequest::applyCookieHeader()
{
    if (useCookiePersistence) {
        for (auto& cookie : NSHTTPCookieStorage::sharedHTTPCookieStorage().cookiesForURL(m_url))
            requestCookies.push_back(cookie);
    }
    auto main = mainRequest.lock();
    const auto& cookies = main ? main->requestCookies : requestCookies;
    if (cookies.empty())
        return;
    std::string header;
    for (const auto& cookie : cookies) {
        if (header.empty())
            header = stringWithFormat("%@=%@", cookie.name, cookie.value);
        else
            header = stringWithFormat("%@; %@=%@", header, cookie.name, cookie.value);
    }
    addRequestHeader("Cookie", header);
}

// Acts only when resuming is allowed and both paths are set. A missing temporary file leaves the
// size as it was; a size that cannot be read fails the request.
void HTTPRequest::updatePartialDownloadSize()
{
    if (!allowResumeForFileDownloads || !downloadDestinationPath || !temporaryFileDownloadPath)
        return;
    auto& files = NSFileManager::defaultManager();
    if (!files.fileExistsAtPath(*temporaryFileDownloadPath))
        return;
    auto size = files.fileSizeAtPath(*temporaryFileDownloadPath);
    if (!size) {
        failWithError(HTTPError::make(HTTPFileManagementError,
            stringWithFormat("Failed to get attributes for file at path '%@'", *temporaryFileDownloadPath),
            fileSystemError("Unreadable file")));
        return;
    }
    m_partialDownloadSize = *size;
}

// Runs once per attempt, including retries. The order is: reset, create the stream, apply security
// and proxies, take over a kept connection, attach, register a weak client so the stream never
// keeps the request alive, open, close the streams it replaced, then reset progress and start the
// status timer.
void HTTPRequest::startRequest()
{
    if (isCancelled())
        return;
    resetForAttempt();
    // Kept so takeKeptConnection can hand back the previous attempt's stream for closing, unless
    // that stream is the one being reused.
    auto previous = m_readStream;
    if (!createReadStream())
        return;
    applySecurityAndProxySettings();
    // Closed only once the new stream has opened: it may take over their connection.
    auto replaced = takeKeptConnection(previous);
    // While a throttle pause runs, the stream is left unattached and no events arrive.
    if (!isThrottledNow())
        scheduleReadStream();
    auto weak = weakSelf<HTTPRequest>();
    m_readStream->setClient(
        kCFStreamEventHasBytesAvailable | kCFStreamEventErrorOccurred | kCFStreamEventEndEncountered,
        [weak](CFHTTPReadStream&, CFStreamEventType type) {
            if (auto me = weak.lock())
                me->handleNetworkEvent(type);
        });
    bool opened = m_readStream->open();
    for (auto& stream : replaced)
        stream->close();
    // The connection is marked not reusable so that destroyReadStream closes the stream.
    if (!opened) {
        m_connectionCanBeReused = false;
        destroyReadStream();
        failWithError(HTTPError::make(HTTPInternalErrorWhileBuildingRequestType, "Unable to start HTTP connection"));
        return;
    }
    resetProgress();
    armStatusTimer();
}

// Clears one attempt's response state so a retry or redirect starts afresh. The original URL is
// recorded only when no redirect has happened yet. Upload progress already reported is taken back
// so that a resent body is not counted twice.
void HTTPRequest::resetForAttempt()
{
    // Retries, redirects and resumed attempts are the same request to its
    // delegate, blocks and queue: they hear of its start once.
    if (!m_reportedStart) {
        m_reportedStart = true;
        requestStarted();
    }
    m_downloadComplete = false;
    m_complete = false;
    m_totalBytesRead = 0;
    m_lastBytesRead = 0;
    if (m_redirectCount == 0)
        m_originalURL = m_url;
    if (m_lastBytesSent > 0)
        removeUploadProgressSoFar();
    m_lastBytesSent = 0;
    m_contentLength = 0;
    {
        std::lock_guard lock(m_responseLock);
        m_responseHeaders.clear();
        m_haveResponseHeaders = false;
    }
    if (!downloadDestinationPath)
        m_rawResponseData = std::make_shared<Data>();
    m_inflatedResponseData = nullptr;
    m_inflationFailed = false;
    m_dataDecompressor = nullptr;  // each attempt's body is a stream of its own
    m_readStreamIsScheduled = false;
    m_connectionCanBeReused = false;  // this attempt's answer decides
}

// A disk body is used only if its file exists, preferring the compressed file when that exists.
// Otherwise a non-empty memory body is used, compressed if a compressed copy was made. With
// neither, the request goes without a body stream.
bool HTTPRequest::createReadStream()
{
    if (postBodyFilePath && shouldStreamPostDataFromDisk
        && NSFileManager::defaultManager().fileExistsAtPath(*postBodyFilePath)) {
        std::string path = compressedPostBodyFilePath
                && NSFileManager::defaultManager().fileExistsAtPath(*compressedPostBodyFilePath)
            ? *compressedPostBodyFilePath
            : *postBodyFilePath;
        m_postBodyReadStream = HTTPInputStream::inputStreamWithFileAtPathRequest(path, protect<HTTPRequest>());
    } else if (m_postBody && !m_postBody->empty()) {
        auto body = shouldCompressRequestBody && m_compressedPostBody ? m_compressedPostBody : m_postBody;
        m_postBodyReadStream = HTTPInputStream::inputStreamWithDataRequest(body, protect<HTTPRequest>());
    } else {
        m_postBodyReadStream = nullptr;
    }
    m_readStream = m_postBodyReadStream
        ? CFHTTPReadStream::createForStreamedHTTPRequest(m_request, m_postBodyReadStream)
        : CFHTTPReadStream::createForHTTPRequest(m_request);
    if (!m_readStream) {
        failWithError(HTTPError::make(HTTPInternalErrorWhileBuildingRequestType, "Unable to create read stream"));
        return false;
    }
    return true;
}

// The scheme is compared case-insensitively. Turning validation off relaxes all four checks. A
// proxy is set only with a host and a non-zero port, and defaults to HTTP; only a SOCKS proxy is
// given the credentials here.
void HTTPRequest::applySecurityAndProxySettings()
{
    if (NSString::lowercaseASCII(m_url.scheme()) == "https") {
        CFStreamSSLSettings ssl;
        if (!validatesSecureCertificate) {
            ssl.validatesCertificateChain = false;
            ssl.allowsExpiredCertificates = true;
            ssl.allowsAnyRoot = true;
            ssl.checksPeerName = false;
        }
        // An identity replaces the settings above: the server is checked
        // again whenever the request presents who it is.
        if (clientCertificateIdentity) {
            ssl = CFStreamSSLSettings {};
            ssl.identity = clientCertificateIdentity;
            ssl.certificates = clientCertificates;
        }
        m_readStream->setSSLSettings(std::move(ssl));
    }
    if (!proxyHost.empty() && proxyPort) {
        if (proxyType.empty())
            proxyType = kCFProxyTypeHTTP;
        if (proxyType == kCFProxyTypeSOCKS)
            m_readStream->setSOCKSProxy(proxyHost, proxyPort, proxyUsername, proxyPassword);
        else
            m_readStream->setHTTPProxy(proxyHost, proxyPort);
    }
}

// Idle records are expired first. A URL without host or scheme is never pooled. The request keeps
// its current record only if host, scheme and port match, it has not expired, and no other request
// owns it; otherwise it takes a free matching record, or makes one with the next id. If that
// record holds another stream, the new stream reuses its connection and the old stream is returned
// for closing after open.
std::vector<std::shared_ptr<CFHTTPReadStream>> HTTPRequest::takeKeptConnection(
    const std::shared_ptr<CFHTTPReadStream>& previous)
{
    expirePersistentConnections();
    std::shared_ptr<CFHTTPReadStream> oldStream;
    std::vector<std::shared_ptr<CFHTTPReadStream>> replaced;
    auto& s = classState();
    std::lock_guard pool(s.connectionPoolLock);
    if (m_url.host().empty() || m_url.scheme().empty()) {
        m_connectionInfo = nullptr;
        shouldAttemptPersistentConnection = false;
    }
    if (shouldAttemptPersistentConnection) {
        // A URL without a port counts as port 0 and matches only records stored with 0.
        int port = m_url.port().value_or(0);
        double now = Clock::wallNow().secondsSince1970;
        if (m_connectionInfo) {
            auto& info = *m_connectionInfo;
            if (!info.matches(m_url.host(), m_url.scheme(), port)) {
                m_connectionInfo = nullptr;
            } else if (info.expires && *info.expires < now) {
                std::erase(s.connectionPool, m_connectionInfo);
                m_connectionInfo = nullptr;
            } else if (info.request && info.request != m_requestID) {
                m_connectionInfo = nullptr;
            }
        }
        if (!m_connectionInfo) {
            // The loop does not stop at a match, so the last free matching record in pool order is
            // taken.
            for (auto& record : s.connectionPool)
                if (!record->request && record->matches(m_url.host(), m_url.scheme(), port))
                    m_connectionInfo = record;
        }
        if (m_connectionInfo && m_connectionInfo->stream && m_connectionInfo->stream != m_readStream)
            oldStream = m_connectionInfo->stream;
        if (!m_connectionInfo) {
            m_connectionInfo = std::make_shared<HTTPConnectionRecord>();
            m_connectionInfo->id = static_cast<long>(++s.nextConnectionId);
            m_connectionInfo->host = m_url.host();
            m_connectionInfo->port = port;
            m_connectionInfo->scheme = m_url.scheme();
            s.connectionPool.push_back(m_connectionInfo);
        }
        // A request id is given once and kept across attempts, so the record stays owned by this
        // request through retries.
        if (!m_requestID)
            m_requestID = ++s.nextRequestId;
        m_connectionInfo->request = *m_requestID;
        m_connectionInfo->stream = m_readStream;
        m_readStream->setAttemptPersistentConnection(true);
        m_readStream->setStreamID(m_connectionInfo->id);
        if (oldStream) {
            m_readStream->reuseConnectionOf(*oldStream);
            replaced.push_back(oldStream);
        }
    }
    // The previous attempt's stream is closed too, unless it is the stream now in use or the one
    // being reused.
    if (previous && previous != m_readStream && previous != oldStream)
        replaced.push_back(previous);
    return replaced;
}

bool HTTPRequest::isThrottledNow() const
{
    auto& s = classState();
    // The throttle state is read under its own lock, which is separate from the pool lock.
    std::lock_guard throttle(s.throttleLock);
    // A pause left from before throttling was turned off holds nothing
    // back: the status checks would attach the stream at once anyway.
    return s.throttlingApplies() && s.throttleWakeUpTime && *s.throttleWakeUpTime > Clock::now();
}

// A HEAD probe reports no progress. The upload total grows by the body length when progress is
// accurate, and by one unit otherwise. Download progress is reset only when not resuming, so a
// resumed download keeps its place.
void HTTPRequest::resetProgress()
{
    if (isHEADProbe())
        return;
    if (shouldResetUploadProgress) {
        incrementUploadSizeBy(showAccurateProgress ? static_cast<long long>(m_postLength.load()) : 1);
        setProgressOf(true, 0, 1);
    }
    if (shouldResetDownloadProgress && m_partialDownloadSize == 0)
        setProgressOf(false, 0, 1);
}

void HTTPRequest::armStatusTimer()
{
    // Reset so the timeout counts from the start of this attempt.
    m_lastActivityTime = Clock::now();
    auto weak = weakSelf<HTTPRequest>();
    // Fires every 0.25 s on the current run loop in the request's mode. The weak capture lets the
    // request go away while the timer is still registered.
    auto timer = NSTimer::timerWithTimeInterval(0.25, true, [weak](NSTimer&) {
        if (auto me = weak.lock())
            me->updateStatus();
    });
    setStatusTimer(timer);
    NSRunLoop::currentRunLoop()->addTimer(timer, runLoopMode);
}

// Removes unowned records whose expiry is unset or has passed. Their streams are closed only after
// the pool lock is released.
void HTTPRequest::expirePersistentConnections()
{
    auto& s = classState();
    std::vector<std::shared_ptr<CFHTTPReadStream>> expired;
    {
        std::lock_guard pool(s.connectionPoolLock);
        double now = Clock::wallNow().secondsSince1970;
        std::erase_if(s.connectionPool, [&](const std::shared_ptr<HTTPConnectionRecord>& record) {
            if (record->request || (record->expires && *record->expires > now))
                return false;
            if (record->stream)
                expired.push_back(std::move(record->stream));
            return true;
        });
    }
    for (auto& stream : expired)
        stream->close();
}

// Does nothing if the stream is already attached, so runningRequestCount counts each attached
// stream exactly once. The stream attaches to the calling thread's loop: the network thread's, or
// the caller's in synchronous mode.
void HTTPRequest::scheduleReadStream()
{
    if (!m_readStream || m_readStreamIsScheduled)
        return;
    bool turnOn = false;
    {
        auto& s = classState();
        std::lock_guard pool(s.connectionPoolLock);
        s.runningRequestCount++;
        if (s.shouldUpdateNetworkActivityIndicator && !s.networkActivityIndicatorVisible) {
            s.networkActivityIndicatorVisible = true;
            turnOn = true;
        }
    }
    // Only the first transfer after a quiet spell tells the status bar, so a
    // busy queue does not post a block per request to the main thread.
    if (turnOn)
        onMainThread([] { showNetworkActivityIndicator(); });
    m_lastActivityTime = Clock::now();
    m_streamRunLoop = NSRunLoop::currentRunLoop();
    m_readStream->scheduleWithRunLoop(m_streamRunLoop, runLoopMode);
    m_readStreamIsScheduled = true;
}

// Mirrors scheduleReadStream: the count drops only for a stream that was attached.
void HTTPRequest::unscheduleReadStream()
{
    if (!m_readStream || !m_readStreamIsScheduled)
        return;
    {
        auto& s = classState();
        std::lock_guard pool(s.connectionPoolLock);
        s.runningRequestCount--;
        if (s.shouldUpdateNetworkActivityIndicator && s.runningRequestCount == 0) {
            // The indicator goes off half a second after the last transfer,
            // unless another one starts meanwhile. One timer at a time serves
            // every transfer that ends: a busy queue would otherwise leave the
            // main loop a timer per request to look through.
            s.lastTransferEndTime = Clock::now();
            if (!s.indicatorTimerPending) {
                s.indicatorTimerPending = true;
                onMainThread([] { armActivityIndicatorTimer(indicatorDelay); });
            }
        }
    }
    m_readStream->unscheduleFromRunLoop();
    m_readStreamIsScheduled = false;
}

// Runs on the main thread in common modes. For example, with a 0.5 s delay: the last transfer ends
// at 10.0 and the timer fires at 10.5, so it hides. If another transfer ended at 10.3, idle at
// 10.5 is only 0.2, so the timer is armed again for 0.3.
void HTTPRequest::armActivityIndicatorTimer(double delay)
{
    auto timer = NSTimer::timerWithTimeInterval(delay, false, [](NSTimer&) {
        auto& s = classState();
        std::unique_lock pool(s.connectionPoolLock);
        if (s.runningRequestCount != 0) {
            // A transfer runs: the one that ends last arms the timer again.
            s.indicatorTimerPending = false;
            return;
        }
        double idle = Clock::now() - s.lastTransferEndTime;
        if (idle < indicatorDelay) {
            // The lock is released before re-arming and before hiding, so neither step runs while
            // holding it.
            pool.unlock();
            armActivityIndicatorTimer(indicatorDelay - idle);
            return;
        }
        s.indicatorTimerPending = false;
        s.networkActivityIndicatorVisible = false;
        // A transfer attached from now on turns it on again, after this on the main thread.
        pool.unlock();
        hideNetworkActivityIndicator();
    });
    NSRunLoop::currentRunLoop()->addTimer(timer, NSRunLoopCommonModes);
}

// Detaching first keeps the running count right. A reusable stream is left open so a later request
// can take over its connection. Clearing the client stops events from reaching this request.
void HTTPRequest::destroyReadStream()
{
    if (!m_readStream)
        return;
    unscheduleReadStream();
    if (!m_connectionCanBeReused)
        m_readStream->close();
    m_readStream->setClient(0, nullptr);
    m_readStream = nullptr;
}

bool HTTPRequest::isNetworkInUse()
{
    std::lock_guard pool(classState().connectionPoolLock);
    return classState().runningRequestCount > 0;
}

void HTTPRequest::setShouldUpdateNetworkActivityIndicator(bool update)
{
    std::lock_guard pool(classState().connectionPoolLock);
    classState().shouldUpdateNetworkActivityIndicator = update;
}

void HTTPRequest::showNetworkActivityIndicator()
{
    UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(true);
}

void HTTPRequest::hideNetworkActivityIndicator()
{
    UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
}

bool HTTPRequest::isNetworkActivityIndicatorVisible()
{
    std::lock_guard pool(classState().connectionPoolLock);
    return classState().networkActivityIndicatorVisible;
}

void HTTPRequest::setStatusTimer(std::shared_ptr<NSTimer> timer)
{
    // Holds the request alive while the old timer is invalidated, since that timer may be the one
    // calling in.
    auto keep = protect<HTTPRequest>();
    if (m_statusTimer && m_statusTimer != timer)
        m_statusTimer->invalidate();
    m_statusTimer = std::move(timer);
}

void HTTPRequest::updateStatus()
{
    // Keeps the request alive through the check, which can finish it and drop the last outside
    // reference. Once the request is no longer in progress, the timer is stopped.
    auto keep = protect<HTTPRequest>();
    checkRequestStatus();
    if (!m_inProgress)
        setStatusTimer(nullptr);
}

// Does nothing once cancelled or complete. A stalled attempt is retried while retries remain;
// otherwise it fails with the timeout error. Between those checks, upload progress and activity
// are updated.
void HTTPRequest::checkRequestStatus()
{
    std::unique_lock lock(m_cancelledLock);
    if (m_cancelled || m_complete)
        return;
    performThrottling();
    if (shouldTimeOut()) {
        if (m_retryCount < numberOfTimesToRetryOnTimeout) {
            // The stalled attempt's connection and download file go first:
            // bytes of the new answer written after the old ones would give
            // a wrong file.
            m_willRetryRequest = true;
            cancelLoad();
            m_willRetryRequest = false;
            refreshRangeForRetry();
            m_retryCount++;
            // The lock is released before startRequest, which runs a whole new attempt.
            lock.unlock();
            startRequest();
            return;
        }
        failWithError(sharedError(HTTPRequestTimedOutErrorType));
        cancelLoad();
        m_complete = true;
        return;
    }
    // The bytes written since the last poll count as activity and as bandwidth. For example, 1000
    // bytes then 1500 bytes gives 500 counted.
    if (m_readStream) {
        if (m_postLength > 0) {
            m_lastBytesSent = m_totalBytesSent;
            m_totalBytesSent = m_readStream->requestBytesWrittenCount();
            if (m_totalBytesSent > m_lastBytesSent) {
                m_lastActivityTime = Clock::now();
                incrementBandwidthUsedInLastSecond(static_cast<unsigned long>(m_totalBytesSent - m_lastBytesSent));
            }
        }
        updateProgressIndicators();
    }
}

void HTTPRequest::refreshRangeForRetry()
{
    updatePartialDownloadSize();
    if (m_partialDownloadSize == 0)
        return;
    // The header list is what decides, when the answer comes, whether the
    // file is appended to; the message is what is sent. Both must name the
    // bytes already on disk, or a retry would write them twice.
    std::string range = stringWithFormat("bytes=%llu-", static_cast<unsigned long long>(m_partialDownloadSize));
    // For example, if the stalled attempt left 8192 bytes on disk, both the header list and the
    // message ask for "bytes=8192-".
    m_requestHeaders.set("Range", range);
    if (m_request)
        m_request->setHeaderFieldValue("Range", range);
}

// With a 10 s timeout and 12 s idle: no body, or more than one upload buffer already sent, times
// out; a body sent whole also times out. Otherwise, with bytes possibly still sitting in the
// buffer, the request waits until idle passes 15 s.
bool HTTPRequest::shouldTimeOut()
{
    if (!m_readStream || !m_readStreamIsScheduled || !m_lastActivityTime || timeOutSeconds <= 0)
        return false;
    double idle = Clock::now() - *m_lastActivityTime;
    if (idle <= timeOutSeconds)
        return false;
    if (m_postLength == 0 || (m_uploadBufferSize > 0 && m_totalBytesSent > m_uploadBufferSize))
        return true;
    // A body that went out whole in its first write left nothing waiting.
    if (m_totalBytesSent >= m_postLength)
        return true;
    return idle > 1.5 * timeOutSeconds;
}

// Returns at once; the cancel runs on the network thread, and the strong capture keeps the request
// alive until then.
void HTTPRequest::cancel()
{
    auto me = protect<HTTPRequest>();
    threadForRequest(this)->performBlock([me] { me->cancelOnRequestThread(); }, false);
}

void HTTPRequest::cancelOnRequestThread()
{
    std::unique_lock lock(m_cancelledLock);
    // A transfer that ended but waits on its delegate (to confirm a redirect,
    // or for credentials) has not answered yet: cancelled, it fails, or its
    // requester would wait for ever. One that has reported, or is failing,
    // is left alone.
    if (m_cancelled || (m_complete && (m_finished || error())))
        return;
    auto keep = protect<HTTPRequest>();
    // The cancelled error is recorded and the load torn down before m_cancelled is set and the
    // state change is reported.
    failWithError(sharedError(HTTPRequestCancelledErrorType));
    m_complete = true;
    cancelLoad();
    m_cancelled = true;
    stateDidChange();
}

// The listeners are dropped first, so the failure that the cancellation produces reaches none of
// them.
void HTTPRequest::clearDelegatesAndCancel()
{
    {
        std::lock_guard lock(m_cancelledLock);
        m_delegate.reset();
        m_queue = nullptr;
        m_uploadProgressDelegate.reset();
        m_downloadProgressDelegate.reset();
        releaseBlocksOnMainThread();
    }
    cancel();
}

// A memory download keeps its data only if it completed. A file download closes its streams,
// removes its partial file unless it completed or may resume, and always removes the uncompressed
// temporary file. Upload files made by this request survive while authentication is pending or a
// retry is under way, because the body is sent again.
void HTTPRequest::cancelLoad()
{
    destroyReadStream();
    if (m_postBodyReadStream) {
        m_postBodyReadStream->close();
        m_postBodyReadStream = nullptr;
    }
    if (!downloadDestinationPath) {
        if (!m_complete)
            m_rawResponseData = nullptr;
    } else {
        closeDownloadFileStreams();
        if (!m_complete && !allowResumeForFileDownloads)
            removeTemporaryDownloadFile();
        removeTemporaryUncompressedDownloadFile();
    }
    if (!m_authenticationNeeded && !m_willRetryRequest && didCreateTemporaryPostDataFile) {
        removeTemporaryUploadFile();
        removeTemporaryCompressedUploadFile();
        didCreateTemporaryPostDataFile = false;
    }
}

// Drops the message and credentials, stops the status timer, and reports the state change; the
// held reference keeps the request alive while that happens.
void HTTPRequest::markAsFinished()
{
    auto keep = protect<HTTPRequest>();
    m_request = nullptr;
    m_requestAuthentication = nullptr;
    m_proxyAuthentication = nullptr;
    m_inProgress = false;
    m_finished = true;
    setStatusTimer(nullptr);
    stateDidChange();
}

// A probe that shares this request's settings. mainRequest is weak, so the probe never keeps this
// request alive, and buildRequestHeaders then copies this request's headers into it.
std::shared_ptr<HTTPRequest> HTTPRequest::HEADRequest()
{
    auto head = std::make_shared<HTTPRequest>(m_url);
    head->setRequestMethod("HEAD");
    head->mainRequest = weakSelf<HTTPRequest>();
    head->m_requestHeaders = m_requestHeaders;
    head->requestCookies = requestCookies;
    head->useCookiePersistence = useCookiePersistence;
    head->useKeychainPersistence = useKeychainPersistence;
    head->useSessionPersistence = useSessionPersistence;
    head->allowCompressedResponse = allowCompressedResponse;
    head->username = username;
    head->password = password;
    head->domain = domain;
    head->proxyUsername = proxyUsername;
    head->proxyPassword = proxyPassword;
    head->proxyDomain = proxyDomain;
    head->proxyHost = proxyHost;
    head->proxyPort = proxyPort;
    head->proxyType = proxyType;
    head->shouldPresentAuthenticationDialog = shouldPresentAuthenticationDialog;
    head->shouldPresentProxyAuthenticationDialog = shouldPresentProxyAuthenticationDialog;
    head->timeOutSeconds = timeOutSeconds.load();
    head->useHTTPVersionOne = useHTTPVersionOne;
    head->validatesSecureCertificate = validatesSecureCertificate;
    head->clientCertificateIdentity = clientCertificateIdentity;
    head->clientCertificates = clientCertificates;
    head->PACurl = PACurl;
    head->shouldPresentCredentialsBeforeChallenge = shouldPresentCredentialsBeforeChallenge;
    head->numberOfTimesToRetryOnTimeout = numberOfTimesToRetryOnTimeout;
    head->shouldUseRFC2616RedirectBehaviour = shouldUseRFC2616RedirectBehaviour;
    head->shouldAttemptPersistentConnection = shouldAttemptPersistentConnection;
    head->persistentConnectionTimeoutSeconds = persistentConnectionTimeoutSeconds;
    return head;
}

// ---------------------------------------------------------------------------
// Utilities

std::optional<std::string> HTTPRequest::mimeTypeForFileAtPath(const std::string& path)
{
    // A path that does not exist gives nothing. The extension is what follows the last dot, but
    // only when that dot comes after the last slash: "x.tar.gz" gives "gz", while "/a.b/file"
    // gives an empty extension. An unknown extension gives the generic binary type.
    bool isDirectory = false;
    if (!NSFileManager::defaultManager().fileExistsAtPathIsDirectory(path, &isDirectory))
        return std::nullopt;
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    std::string extension = dot == std::string::npos || (slash != std::string::npos && dot < slash)
        ? std::string()
        : path.substr(dot + 1);
    if (auto type = MIMETypes::preferredMIMETypeForExtension(extension))
        return type;
    return std::string("application/octet-stream");
}

std::string HTTPRequest::base64forData(const Data& data) { return Hashing::base64Encode(data); }

// "text/html; charset=\"UTF-8\"" gives "text/html" and the name "utf-8", and the encoding is set
// only if that name is known. Without a ';', or with ';' first, the whole trimmed value is the
// type. "charset=" is matched in the case given and needs at least one character after it.
void HTTPRequest::parseMimeTypeAndResponseEncodingFromContentType(
    std::string* mimeType, uint32_t* encoding, const std::optional<std::string>& contentType)
{
    if (!contentType)
        return;
    const std::string& text = *contentType;
    size_t semi = text.find(';');
    if (semi != std::string::npos && semi > 0) {
        if (mimeType)
            *mimeType = trimmed(text.substr(0, semi));
        size_t charset = text.find("charset=", semi);
        if (charset != std::string::npos && charset + 8 < text.size()) {
            size_t start = charset + 8;
            size_t end = text.find(';', start);
            std::string name = NSString::lowercaseASCII(
                trimmed(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                name = name.substr(1, name.size() - 2);
            if (auto known = TextEncoding::encodingForIANACharsetName(name); known && encoding)
                *encoding = *known;
        }
    } else if (mimeType) {
        *mimeType = trimmed(text);
    }
}

// A max-age of 0 means it is read from Cache-Control: "max-age=3600" gives now plus 3600 s, and a
// "max-age" with no '=' leaves 0. Any non-zero age, including one passed in, is added to now;
// otherwise the Expires header is used, if present.
std::optional<double> HTTPRequest::expiryDateForRequestMaxAge(HTTPRequest& request, double maxAge)
{
    auto headers = request.responseHeaders();
    if (maxAge == 0) {
        if (auto control = headers.value("Cache-Control")) {
            std::string l = NSString::lowercaseASCII(*control);
            size_t at = l.find("max-age");
            if (at != std::string::npos) {
                size_t eq = l.find('=', at);
                if (eq != std::string::npos)
                    maxAge = std::strtod(l.c_str() + eq + 1, nullptr);
                // "inf" or "nan" would give a date the cache can never compare sensibly.
                if (!std::isfinite(maxAge))
                    maxAge = 0;
            }
        }
    }
    if (maxAge != 0)
        return Clock::wallNow().secondsSince1970 + maxAge;
    if (auto expires = headers.value("Expires"))
        return dateFromRFC1123String(*expires);
    return std::nullopt;
}

std::optional<double> HTTPRequest::dateFromRFC1123String(const std::string& text)
{
    // The HTTP form ("Sun, 06 Nov 1994 08:49:37 GMT") is what servers send in
    // "Expires"; reading it (rather than a pattern it never matches) gives
    // responses their real expiry.
    return NSHTTPCookie::parseHTTPDate(text);
}

// ---------------------------------------------------------------------------
// Copying

void HTTPRequest::copyConfigurationInto(HTTPRequest& c) const
{
    c.m_delegate = m_delegate;
    c.m_requestMethod = m_requestMethod;
    c.m_postBody = m_postBody;
    c.shouldStreamPostDataFromDisk = shouldStreamPostDataFromDisk;
    c.postBodyFilePath = postBodyFilePath;
    c.m_requestHeaders = m_requestHeaders;
    c.requestCookies = requestCookies;
    c.useCookiePersistence = useCookiePersistence;
    c.useKeychainPersistence = useKeychainPersistence;
    c.useSessionPersistence = useSessionPersistence;
    c.allowCompressedResponse = allowCompressedResponse;
    c.downloadDestinationPath = downloadDestinationPath;
    c.temporaryFileDownloadPath = temporaryFileDownloadPath;
    c.username = username;
    c.password = password;
    c.domain = domain;
    c.proxyUsername = proxyUsername;
    c.proxyPassword = proxyPassword;
    c.proxyDomain = proxyDomain;
    c.proxyHost = proxyHost;
    c.proxyPort = proxyPort;
    c.proxyType = proxyType;
    c.m_uploadProgressDelegate = m_uploadProgressDelegate;
    c.m_downloadProgressDelegate = m_downloadProgressDelegate;
    c.shouldPresentAuthenticationDialog = shouldPresentAuthenticationDialog;
    c.shouldPresentProxyAuthenticationDialog = shouldPresentProxyAuthenticationDialog;
    c.m_postLength = m_postLength.load();
    c.m_haveBuiltPostBody = m_haveBuiltPostBody.load();
    c.didStartSelector = didStartSelector;
    c.didFinishSelector = didFinishSelector;
    c.didFailSelector = didFailSelector;
    c.timeOutSeconds = timeOutSeconds.load();
    c.shouldResetDownloadProgress = shouldResetDownloadProgress;
    c.shouldResetUploadProgress = shouldResetUploadProgress;
    c.showAccurateProgress = showAccurateProgress.load();
    c.defaultResponseEncoding = defaultResponseEncoding;
    c.allowResumeForFileDownloads = allowResumeForFileDownloads;
    c.userInfo = userInfo;
    c.tag = tag;
    c.useHTTPVersionOne = useHTTPVersionOne;
    c.shouldRedirect = shouldRedirect;
    c.validatesSecureCertificate = validatesSecureCertificate;
    c.clientCertificateIdentity = clientCertificateIdentity;
    c.clientCertificates = clientCertificates;
    c.PACurl = PACurl;
    c.shouldPresentCredentialsBeforeChallenge = shouldPresentCredentialsBeforeChallenge;
    c.numberOfTimesToRetryOnTimeout = numberOfTimesToRetryOnTimeout;
    c.shouldUseRFC2616RedirectBehaviour = shouldUseRFC2616RedirectBehaviour;
    c.shouldAttemptPersistentConnection = shouldAttemptPersistentConnection;
    c.persistentConnectionTimeoutSeconds = persistentConnectionTimeoutSeconds;
    c.authenticationScheme = authenticationScheme;
}

std::shared_ptr<HTTPRequest> HTTPRequest::copy() const
{
    // url() takes m_cancelledLock itself, so the URL is read before this function takes that lock.
    auto c = std::make_shared<HTTPRequest>(url());
    std::lock_guard lock(m_cancelledLock);
    copyConfigurationInto(*c);
    return c;
}
