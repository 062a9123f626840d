/*
 * Handles the response side of an HTTP request. Stream events are sent to header parsing, body
 * reading, completion or error handlers, which then decide on redirect, an authentication retry,
 * resuming a partial file download, where the downloaded file goes, and which notifications run on
 * the main thread. Body bytes go from the read stream, through optional gzip inflation, into an
 * in-memory body, a temporary download file, or the delegate; at stream end the temporary file is
 * moved or inflated into its destination. Headers are guarded by m_responseLock, cancellation by
 * m_cancelledLock, and pool and throttle state in classState() by their own locks. When
 * mainRequest is set, headers, sizes and errors are booked on that main request.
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

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sys/utsname.h>

using namespace HTTPRequestDetail;

// ---------------------------------------------------------------------------
// Response handling

void HTTPRequest::handleNetworkEvent(CFStreamEventType type)
{
    // Held while the event is dispatched so cancellation cannot interleave with the handlers. It
    // is released before the redirect step because willAskDelegateToConfirmRedirect takes this
    // same lock itself.
    std::unique_lock lock(m_cancelledLock);
    if (m_complete || m_cancelled)
        return;
    // Keeps a strong reference for the rest of the call, so a handler that ends the request cannot
    // free it partway through the dispatch.
    auto keep = protect<HTTPRequest>();
    if (type == kCFStreamEventEndEncountered)
        handleStreamComplete();
    else if (type == kCFStreamEventErrorOccurred)
        handleStreamError();
    else if (type == kCFStreamEventHasBytesAvailable)
        handleBytesAvailable();
    // Runs after every event, including one that has just completed or failed the request.
    performThrottling();
    lock.unlock();
    // m_downloadComplete is set when the stream ends or a cached answer is used. A pending
    // redirect wins over a pending challenge. When a delegate or queue must confirm the redirect,
    // performRedirect is left to a later redirectToURL call.
    if (m_downloadComplete && m_needsRedirect) {
        if (!willAskDelegateToConfirmRedirect())
            performRedirect();
    } else if (m_downloadComplete && m_authenticationNeeded) {
        attemptToApplyCredentialsAndResume();
    }
}

// Runs once per response, on the first bytes-available or end event. It reads the status, then
// considers the cache, authentication, session credentials, cookies, progress size and connection
// reuse, and finally notifies listeners.
void HTTPRequest::readResponseHeaders()
{
    // Cleared first so a challenge from an earlier response does not carry over. The early return
    // for a missing header message leaves it cleared.
    m_authenticationNeeded = 0;
    auto message = m_readStream ? m_readStream->responseHeader() : nullptr;
    if (!message)
        return;
    {
        // Headers and the status line are written under m_responseLock because readers such as
        // isResponseCompressed take that lock.
        std::lock_guard lock(m_responseLock);
        m_responseHeaders = message->allHeaderFields();
        m_haveResponseHeaders = true;
        m_responseStatusMessage = message->responseStatusLine();
    }
    m_responseStatusCode = message->responseStatusCode();
    // When the cache can answer, useDataFromCache takes over and the authentication, cookie, size
    // and keep-alive steps are skipped for this response.
    if (downloadCache && downloadCache->canUseCachedDataForRequest(*this)) {
        downloadCache->updateExpiryForRequestMaxAge(*this, secondsToCache);
        useDataFromCache();
        return;
    }
    int status = m_responseStatusCode;
    if (status == 401)
        m_authenticationNeeded = HTTPHTTPAuthenticationNeeded;
    else if (status == 407 && !proxyHost.empty())
        m_authenticationNeeded = HTTPProxyAuthenticationNeeded;  // only a proxy we were told to use may ask
    // After an answer with no challenge, Basic credentials the request sent itself are saved to
    // the session store for this URL. This needs non-empty username and password and session
    // persistence on.
    if (!m_authenticationNeeded && !m_requestAuthentication && authenticationScheme == kCFHTTPAuthenticationSchemeBasic
        && !username.empty() && !password.empty() && useSessionPersistence) {
        auto entry = std::make_shared<HTTPSessionCredentials>();
        entry->credentials = std::make_shared<HTTPCredentials>(HTTPCredentials { username, password, std::nullopt });
        entry->url = m_url;
        entry->authenticationScheme = kCFHTTPAuthenticationSchemeBasic;
        storeAuthenticationCredentialsInSessionStore(entry);
    }
    parseStringEncodingFromHeaders();
    // Cookies from the headers are always kept on the response. They go into the shared jar and
    // the session list only when useCookiePersistence is set.
    auto cookies = NSHTTPCookie::cookiesWithResponseHeaderFieldsForURL(m_responseHeaders, m_url);
    {
        std::lock_guard lock(m_responseLock);
        m_responseCookies = cookies;
    }
    if (useCookiePersistence) {
        NSHTTPCookieStorage::sharedHTTPCookieStorage().setCookiesForURL(cookies, m_url);
        for (auto& cookie : cookies)
            addSessionCookie(cookie);
    }
    // willRedirect is not only a test: for a followed redirect it sets m_needsRedirect, rewrites
    // the request headers and notifies listeners. A redirect's body books no download size.
    if (!willRedirect()) {
        auto main = mainRequest.lock();
        // Sizes are booked on the queue's main request when there is one, so progress covers the
        // whole group; otherwise on this request.
        HTTPRequest& target = main ? *main : *this;
        auto lengthText = m_responseHeaders.value("Content-Length");
        if (lengthText) {
            uint64_t length = parseCPrefixedUnsigned(*lengthText);
            // The flags read are the reader's own: a queue clears its main request's download reset
            // when it adds the size probe, so the probe is the one left to book the size; reading the
            // main request's flags here would book it nowhere and let its bytes overrun the total.
            if (main && main->allowCompressedResponse && length == 20 && showAccurateProgress
                && shouldResetDownloadProgress) {
                // In this case the main request gives up exact progress and books a single unit
                // instead of the announced length.
                main->showAccurateProgress = false;
                main->incrementDownloadSizeBy(1);
            } else {
                // With an announced length of 5000 and 1000 bytes already on disk from an earlier
                // attempt, the total grows by 6000, so progress counts the resumed part too.
                target.m_contentLength = length;
                if (showAccurateProgress && shouldResetDownloadProgress)
                    target.incrementDownloadSizeBy(static_cast<long long>(length + target.m_partialDownloadSize));
            }
        } else if (showAccurateProgress && shouldResetDownloadProgress) {
            // With no Content-Length, exact progress is turned off and one unit stands in for the
            // unknown size.
            target.showAccurateProgress = false;
            target.incrementDownloadSizeBy(1);
        }
    }
    // HTTP/1.1 answers may be reused unless they say "Connection: close"; HTTP/1.0 answers only
    // when they say "keep-alive". The header value is lowercased first.
    if (shouldAttemptPersistentConnection) {
        std::string connection = NSString::lowercaseASCII(m_responseHeaders.value("Connection").value_or(""));
        if ((message->version() != kCFHTTPVersion1_0 || connection == "keep-alive") && connection != "close") {
            if (auto keepAlive = m_responseHeaders.value("Keep-Alive")) {
                // Either figure may be missing: a timeout alone still allows reuse.
                std::optional<int> timeout, max;
                // For "timeout=15, max=100": timeout is 15, max is 100, reuse is allowed and the
                // pool timeout becomes 15. For "max=3": reuse is refused. atoi stops at the first
                // non-digit, and the search for max starts at timeout's position when timeout is
                // present.
                size_t t = keepAlive->find("timeout=");
                if (t != std::string::npos)
                    timeout = std::atoi(keepAlive->c_str() + t + 8);
                size_t m = keepAlive->find("max=", t == std::string::npos ? 0 : t);
                if (m != std::string::npos)
                    max = std::atoi(keepAlive->c_str() + m + 4);
                if (!max || *max > 5) {
                    m_connectionCanBeReused = true;
                    if (timeout)
                        persistentConnectionTimeoutSeconds = *timeout;
                }
            } else {
                m_connectionCanBeReused = true;
            }
        }
    }
    // Listeners receive the headers on the main thread. The call returns at once when an error is
    // set or this is a HEAD probe.
    requestReceivedResponseHeaders(m_responseHeaders);
}

bool HTTPRequest::willRedirect()
{
    // A redirect is followed only for 301, 302, 303 or 307, with a Location header and
    // shouldRedirect set. Location is resolved against the current URL, so relative paths work.
    int status = m_responseStatusCode;
    auto location = m_responseHeaders.value("Location");
    if (!shouldRedirect || !location || (status != 301 && status != 302 && status != 303 && status != 307))
        return false;
    auto target = CFURL::URLWithStringRelativeToURL(*location, m_url);
    if (!target)
        return false;  // a Location that names no URL is not followed
    requestRedirected();
    // 307, and every code but 303 in RFC 2616 mode, keep the method and the body. Only the Cookie
    // header is rebuilt, and the flag is cleared around applyCookieHeader so it runs.
    if (status == 307 || (shouldUseRFC2616RedirectBehaviour && status != 303)) {
        m_haveBuiltRequestHeaders = false;  // cookies of this response go on to the new place
        m_requestHeaders.remove("Cookie");
        applyCookieHeader();
        m_haveBuiltRequestHeaders = true;
    } else {
        // Every other case becomes a body-less GET that keeps only User-Agent and Accept. Clearing
        // m_haveBuiltRequestHeaders makes the rest get built again for the new URL.
        m_requestMethod = "GET";
        m_postBody = nullptr;
        m_compressedPostBody = nullptr;
        postBodyFilePath.reset();
        m_postLength = 0;
        m_haveBuiltPostBody = false;
        HTTPHeaderFields kept;
        if (auto agent = m_requestHeaders.value("User-Agent"))
            kept.set("User-Agent", *agent);
        if (auto accept = m_requestHeaders.value("Accept"))
            kept.set("Accept", *accept);
        m_requestHeaders = kept;
        m_haveBuiltRequestHeaders = false;
    }
    m_redirectURL = target;
    m_needsRedirect = true;
    // Cookies set on this request are not carried over to the redirected one.
    requestCookies.clear();
    return true;
}

void HTTPRequest::parseStringEncodingFromHeaders()
{
    // Starts from defaultResponseEncoding, which the parser may replace with a charset from
    // Content-Type. The parsed MIME type is not kept.
    uint32_t encoding = defaultResponseEncoding;
    std::string mime;
    parseMimeTypeAndResponseEncodingFromContentType(&mime, &encoding, m_responseHeaders.value("Content-Type"));
    m_responseEncoding = encoding;
}

bool HTTPRequest::isResponseCompressed() const
{
    // Content codings are case-insensitive tokens: "GZIP" and "x-gzip" are gzip too.
    std::lock_guard lock(m_responseLock);
    const std::string* encoding = m_responseHeaders.find("Content-Encoding");
    return encoding && NSString::lowercaseASCII(*encoding).find("gzip") != std::string::npos;
}

void HTTPRequest::handleBytesAvailable()
{
    if (!m_haveResponseHeaders)
        readResponseHeaders();
    if (m_complete || !m_readStream || !m_readStream->hasBytesAvailable())
        return;
    uint64_t length = m_contentLength;
    // The read size follows the announced length: up to 65536 bytes reads 16 KiB, up to 262144
    // reads 64 KiB, larger reads 256 KiB. An unknown length (0) reads 16 KiB; for example, a
    // length of 100000 reads 64 KiB.
    size_t bufferSize = length <= 65536 ? 16384 : length <= 262144 ? 65536 : 262144;
    if (isBandwidthThrottled()) {
        auto& s = classState();
        std::lock_guard throttle(s.throttleLock);
        if (s.maxBandwidthPerSecond > 0) {
            // A read takes at most a quarter of this second's remaining allowance. With a limit of
            // 100000 and 60000 used, that is 10000 bytes. An exhausted budget, or one under 4
            // bytes, still reads 1 byte so the stream keeps moving.
            long long allowance
                = static_cast<long long>(s.maxBandwidthPerSecond) - static_cast<long long>(s.bandwidthUsedInLastSecond);
            if (allowance < 0)
                bufferSize = 1;
            else
                bufferSize = std::min<size_t>(bufferSize, static_cast<size_t>(allowance / 4));
            if (bufferSize < 1)
                bufferSize = 1;
        }
    }
    // The bytes are used where the stream holds them; the stream is kept for
    // as long as they are, even if a failure below lets go of it.
    auto stream = m_readStream;
    // The returned bytes are a view into the stream's buffer, which is why a local copy of the
    // stream handle holds it alive.
    auto bytes = stream->readInPlace(bufferSize);
    // An empty read with no error status just waits for the next event.
    if (bytes.empty()) {
        if (stream->status() == CFStreamStatus::Error)
            handleStreamError();
        return;
    }
    const long count = static_cast<long>(bytes.size());
    // Counts wire bytes before any inflation. Bandwidth is charged even for a redirect body that
    // is then dropped.
    m_totalBytesRead += static_cast<uint64_t>(count);
    m_lastActivityTime = Clock::now();
    incrementBandwidthUsedInLastSecond(static_cast<unsigned long>(count));
    if (m_needsRedirect && shouldRedirect && allowResumeForFileDownloads)
        return;  // the body of a redirect answer is not the download
    // Uncompressed bodies, and compressed ones whose inflation waits for the end, are passed on as
    // they arrive. Deferred inflation happens in handleStreamComplete.
    if (!isResponseCompressed() || shouldWaitToInflateCompressedResponses) {
        takeReceivedBytes(bytes.data(), bytes.size(), nullptr);
        return;
    }
    if (!m_dataDecompressor) {
        // Created once per response with the decoded-size limit; handleStreamComplete drops it. It
        // exists only when inflating as bytes arrive.
        m_dataDecompressor = HTTPDataDecompressor::decompressor();
        m_dataDecompressor->setOutputLimit(maximumDecodedResponseSize);
    }
    // A few kilobytes of gzip can inflate to a thousand times their size:
    // inflated a slice at a time into one buffer kept for the purpose, no
    // piece holds much beside the body and none is allocated afresh.
    constexpr size_t inflateSlice = 4096;
    // A 10000-byte read is inflated in slices of 4096, 4096 and 1808 bytes. Each slice's output
    // reuses m_inflatedPiece.
    for (size_t offset = 0; offset < bytes.size(); offset += inflateSlice) {
        const size_t slice = std::min(inflateSlice, bytes.size() - offset);
        HTTPErrorRef error;
        // The raw slice goes along with the inflated output, so a file download writes compressed
        // bytes to the main temporary file and inflated bytes to the second one.
        if (!m_dataDecompressor->uncompressBytesInto(bytes.data() + offset, slice, m_inflatedPiece, &error)) {
            failWithError(error);
            return;
        }
        // The delegate may have cancelled the request with what it was given.
        if (!takeReceivedBytes(bytes.data() + offset, slice, &m_inflatedPiece) || m_cancelled || m_complete)
            return;
    }
}

bool HTTPRequest::takeReceivedBytes(const uint8_t* bytes, size_t length, const Data* inflated)
{
    // Returns false only when the in-memory body would pass the size limit or a file write fails.
    // Either way the request has already been failed.
    auto del = m_delegate.lock();
    bool delegateTakesData = del && del->respondsToSelector(didReceiveDataSelector);
    // Listeners get their own copy on the main thread: the inflated piece when there is one,
    // otherwise the raw bytes.
    if (m_dataReceivedBlock || delegateTakesData)
        passOnReceivedData(inflated ? *inflated : Data(bytes, bytes + length));
    // A file download writes to disk and never fills the in-memory body.
    if (downloadDestinationPath)
        return writeToDownloadFile(bytes, length, inflated);
    // With no body buffer, the bytes are not kept.
    if (!m_rawResponseData)
        return true;
    Data& body = *m_rawResponseData;
    size_t adding = inflated ? inflated->size() : length;
    // The limit is checked on decoded size: with a limit of 1000, a body of 900 and 200 more
    // bytes, the request fails rather than grow past it.
    if (body.size() + adding > maximumDecodedResponseSize) {
        failWithError(HTTPResponseTooLargeError(maximumDecodedResponseSize));
        return false;
    }
    // A byte past the announced length: the text reader ends the body with a
    // zero, which would otherwise copy a full body into one twice its size.
    if (body.empty() && m_contentLength > 0 && !inflated)
        body.reserve(static_cast<size_t>(std::min<uint64_t>(m_contentLength, maximumDecodedResponseSize)) + 1);
    if (body.size() + adding > body.capacity()) {
        // Doubling near the limit would hold the old body and one twice its
        // size at once. Past a few megabytes the body is given room up to
        // the limit (and the reader's closing zero) in one step instead:
        // untouched room costs no memory.
        constexpr size_t doublingCeiling = 16 * 1024 * 1024;
        // With capacity 4 MiB, room doubles to 8 MiB. With capacity 20 MiB and 19 MiB held,
        // doubling gives 40 MiB, above the ceiling, so room becomes the larger of the needed size
        // and the limit plus one.
        size_t room = std::max(body.size() + adding, body.capacity() * 2);
        if (room > doublingCeiling)
            room = std::max(body.size() + adding, static_cast<size_t>(maximumDecodedResponseSize) + 1);
        body.reserve(room);
    }
    // Inflated output is stored, not wire bytes, so the body holds decoded content.
    if (inflated)
        body.insert(body.end(), inflated->begin(), inflated->end());
    else
        body.insert(body.end(), bytes, bytes + length);
    return true;
}

bool HTTPRequest::writeToDownloadFile(const uint8_t* bytes, size_t length, const Data* inflated)
{
    if (m_fileDownloadOutputStream)
        return appendToDownloadFile(bytes, length, inflated);
    auto lengthHeader = m_responseHeaders.value("Content-Length");
    // A missing Content-Length counts as 0, so a 404 with no length is treated as a short error
    // page.
    double announced = lengthHeader ? std::strtod(lengthHeader->c_str(), nullptr) : 0.0;
    if (announced < 1024.0 && m_responseStatusCode == 404)
        return true;  // a short error page is not the file
    // Decided from the status, the Content-Range header and whether this request sent a Range.
    auto disposition = resumeDisposition();
    if (disposition == ResumeDisposition::AlreadyComplete || disposition == ResumeDisposition::Restart)
        return true;  // an answer about the range, not the file's bytes
    if (!m_fileDownloadOutputStream) {
        bool append = false;
        // A first attempt gets a fresh temporary file. An existing one is appended to for Append
        // and truncated otherwise. StartAfresh also takes the old partial bytes out of progress.
        if (!temporaryFileDownloadPath) {
            temporaryFileDownloadPath = temporaryPath();
        } else if (disposition == ResumeDisposition::Append) {
            append = true;
        } else if (disposition == ResumeDisposition::StartAfresh) {
            // Header parsing booked length plus partial size. With 1000 partial bytes and a full
            // 6000-byte answer, 7000 was booked; removing 1000 leaves 6000.
            incrementDownloadSizeBy(-static_cast<long long>(m_partialDownloadSize.load()));
            m_partialDownloadSize = 0;
        }
        m_fileDownloadOutputStream = NSOutputStream::outputStreamToFileAtPath(*temporaryFileDownloadPath, append);
        m_fileDownloadOutputStream->open();
        // The second file is opened only when inflating as bytes arrive. It receives the decoded
        // bytes, beside the compressed ones in the main file.
        if (inflated) {
            if (!temporaryUncompressedDataDownloadPath)
                temporaryUncompressedDataDownloadPath = temporaryPath();
            m_inflatedFileDownloadOutputStream
                = NSOutputStream::outputStreamToFileAtPath(*temporaryUncompressedDataDownloadPath, append);
            m_inflatedFileDownloadOutputStream->open();
        }
    }
    return appendToDownloadFile(bytes, length, inflated);
}

// The answer's status and headers were weighed when the file was opened.
bool HTTPRequest::appendToDownloadFile(const uint8_t* bytes, size_t length, const Data* inflated)
{
    // A negative write count is failure. Both files are attempted, and ok holds only if both
    // succeed. An empty inflated piece skips the second write.
    bool ok = m_fileDownloadOutputStream->write(bytes, length) >= 0;
    if (inflated && m_inflatedFileDownloadOutputStream && !inflated->empty())
        ok = m_inflatedFileDownloadOutputStream->write(inflated->data(), inflated->size()) >= 0 && ok;
    if (!ok) {
        // A disk that refuses the bytes must not end in a "finished" download
        // with a short file.
        auto e = m_fileDownloadOutputStream->streamError();
        failWithError(HTTPError::make(HTTPFileManagementError,
            stringWithFormat("Failed to write to file at path '%@'", *temporaryFileDownloadPath),
            HTTPError::other("NSPOSIXErrorDomain", e.code, e.description)));
        // Stops the transfer so no further bytes are read after the failure.
        cancelLoad();
    }
    return ok;
}

namespace {

// "bytes 500-4999/5000" gives 500 as first byte; "bytes */5000" gives 5000 as
// the whole size.
std::optional<uint64_t> contentRangeNumber(const std::string& text, bool wholeSize)
{
    std::string_view v = text;
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    if (!v.starts_with("bytes"))
        return std::nullopt;
    v.remove_prefix(5);
    while (!v.empty() && v.front() == ' ')
        v.remove_prefix(1);
    if (wholeSize) {
        if (!v.starts_with("*/"))
            return std::nullopt;
        v.remove_prefix(2);
    }
    uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end == v.data())
        return std::nullopt;
    return n;
}

// Whether "bytes first-last/total" runs to the file's last byte; an unknown
// total ("*") cannot say otherwise.
bool contentRangeReachesTheEnd(const std::string& text)
{
    auto dash = text.find('-');
    auto slash = text.find('/', dash == std::string::npos ? 0 : dash);
    if (dash == std::string::npos || slash == std::string::npos)
        return false;
    std::string_view total = std::string_view(text).substr(slash + 1);
    while (!total.empty() && total.back() == ' ')
        total.remove_suffix(1);
    if (total == "*")
        return true;
    uint64_t last = 0, whole = 0;
    auto [lastEnd, lastError] = std::from_chars(text.data() + dash + 1, text.data() + slash, last);
    auto [wholeEnd, wholeError] = std::from_chars(total.data(), total.data() + total.size(), whole);
    if (lastError != std::errc() || lastEnd != text.data() + slash || wholeError != std::errc()
        || wholeEnd != total.data() + total.size())
        return false;
    return last < UINT64_MAX && last + 1 == whole;
}

// Used both when the answer's part does not fit the partial file on disk and when such a part
// arrived with nothing written.
HTTPErrorRef partOfTheFileError()
{
    return HTTPError::make(
        HTTPConnectionFailureErrorType, "The server answered with a part of the file other than the one asked for");
}

}  // namespace

HTTPRequest::ResumeDisposition HTTPRequest::resumeDisposition() const
{
    // The checks run in order. An unrequested 206 to a file download always restarts. Resume is
    // then considered only with resume allowed, a temporary file, bytes on disk and a Range sent.
    uint64_t partial = m_partialDownloadSize;
    int status = m_responseStatusCode;
    const bool askedForRange = m_requestHeaders.contains("Range");
    // A part that was not asked for is not the whole file, whatever range it
    // names; it is asked for afresh like a part that does not continue one.
    if (status == 206 && !askedForRange && downloadDestinationPath)
        return ResumeDisposition::Restart;
    if (!allowResumeForFileDownloads || !temporaryFileDownloadPath || partial == 0 || !askedForRange)
        return ResumeDisposition::NotResumed;
    auto range = m_responseHeaders.value("Content-Range");
    // With 500 bytes on disk: "bytes 500-4999/5000" appends, "bytes 0-4999/5000" starts afresh,
    // "bytes 300-4999/5000" and "bytes 500-999/5000" restart.
    if (status == 206) {
        auto first = range ? contentRangeNumber(*range, false) : std::nullopt;
        // A part that stops before the file's end would leave a short file
        // that looks complete.
        if (!range || !contentRangeReachesTheEnd(*range))
            return ResumeDisposition::Restart;
        if (first == partial)
            return ResumeDisposition::Append;
        // Another range of the file: only one from the first byte is the file.
        return first == 0u ? ResumeDisposition::StartAfresh : ResumeDisposition::Restart;
    }
    if (status == 416) {
        auto whole = range ? contentRangeNumber(*range, true) : std::nullopt;
        return whole == partial ? ResumeDisposition::AlreadyComplete : ResumeDisposition::Restart;
    }
    return ResumeDisposition::StartAfresh;  // the whole body, whatever stray range it names
}

bool HTTPRequest::answerIsTheFile() const
{
    // Append and AlreadyComplete are the file, and Restart never is. Fresh and non-resumed answers
    // are judged on status alone: 200, or 206 when a Range was sent.
    switch (resumeDisposition()) {
    case ResumeDisposition::Append:
    case ResumeDisposition::AlreadyComplete:
        return true;
    case ResumeDisposition::Restart:
        return false;
    case ResumeDisposition::StartAfresh:
    case ResumeDisposition::NotResumed:
        break;
    }
    // A part from the first byte to the end of the file is the whole file.
    return m_responseStatusCode == 200 || (m_responseStatusCode == 206 && m_requestHeaders.contains("Range"));
}

// A partial file the server cannot continue is dropped and the whole body
// asked for again, once.
bool HTTPRequest::restartWithoutRange()
{
    // m_resumeRestarted makes this happen at most once per request, so a server that keeps
    // answering with a bad part ends in an error instead of a loop.
    if (m_resumeRestarted || resumeDisposition() != ResumeDisposition::Restart)
        return false;
    m_resumeRestarted = true;
    // cancelLoad runs with m_willRetryRequest raised only for its duration, the same pattern
    // retryUsingNewConnection uses before a new start.
    setStatusTimer(nullptr);
    m_willRetryRequest = true;
    cancelLoad();
    m_willRetryRequest = false;
    removeTemporaryDownloadFile();
    // The partial size leaves the progress total, and Range is removed both from the stored
    // headers and from the built request so the new start asks for the whole body.
    incrementDownloadSizeBy(-static_cast<long long>(m_partialDownloadSize.load()));
    m_partialDownloadSize = 0;
    m_requestHeaders.remove("Range");
    if (m_request)
        m_request->setHeaderFieldValue("Range", std::nullopt);
    startRequest();
    return true;
}

void HTTPRequest::handleStreamComplete()
{
    if (!m_haveResponseHeaders)
        readResponseHeaders();
    // Checked before anything is marked complete, since a restart sends the request again.
    if (restartWithoutRange())
        return;
    // The server confirmed that the file on disk is already whole.
    if (resumeDisposition() == ResumeDisposition::AlreadyComplete)
        m_partialDownloadWasComplete = true;
    // Asked afresh once already and still answered with a part that does not
    // continue the file: what is on disk is not the file.
    const bool partDoesNotFit = resumeDisposition() == ResumeDisposition::Restart;
    // Only for a final answer: a pending redirect or challenge has its own path and is never
    // judged as the file.
    const bool notTheFile = placeOnlyWholeFiles && !m_authenticationNeeded && !m_needsRedirect && !answerIsTheFile();
    setStatusTimer(nullptr);
    m_downloadComplete = true;
    HTTPErrorRef fileError;
    {
        // Progress reporting is held off while the transfer ends, the files are placed and the
        // deferred body is inflated.
        std::lock_guard progress(classState().progressReportLock);
        noteTransferEnded();
        // Only a final answer that delivered bytes is checked; a decompressor exists only when
        // inflating as bytes arrive.
        if (m_dataDecompressor && !m_dataDecompressor->reachedEnd() && m_totalBytesRead > 0 && !m_needsRedirect
            && !m_authenticationNeeded)
            fileError = HTTPDataDecompressor::inflateErrorWithCode(-5);  // the compressed body was cut short
        m_dataDecompressor = nullptr;
        // Swapping with an empty buffer frees its capacity, which clearing would keep.
        Data {}.swap(m_inflatedPiece);
        // Temporary upload files are kept while a challenge is pending, because the body is sent
        // again with credentials.
        if (didCreateTemporaryPostDataFile && !m_authenticationNeeded) {
            removeTemporaryUploadFile();
            removeTemporaryCompressedUploadFile();
        }
        // Streams are closed before placing, so every written byte is in the file before it is
        // moved or inflated.
        if (temporaryFileDownloadPath) {
            closeDownloadFileStreams();
            placeDownloadedFile(partDoesNotFit, notTheFile, fileError);
        } else if (partDoesNotFit) {
            fileError = partOfTheFileError();  // nothing was written: the destination stays as it was
        } else if (downloadDestinationPath && !notTheFile && !m_authenticationNeeded && !m_needsRedirect
            && !(m_responseStatusCode == 404 && m_totalBytesRead < 1024)) {
            // An empty body still leaves an (empty) file at the destination.
            removeFileAtPathError(*downloadDestinationPath, &fileError);
            // An empty file is created only when the old destination was removed.
            if (!fileError)
                NSFileManager::defaultManager().createFileAtPathContents(*downloadDestinationPath, Data {});
        }
        // The result is cached in m_inflatedResponseData. A failure sets m_inflationFailed so
        // responseData answers nullopt instead of trying again.
        if (!downloadDestinationPath && m_rawResponseData && !m_needsRedirect && !m_authenticationNeeded
            && shouldWaitToInflateCompressedResponses && isResponseCompressed() && !m_rawResponseData->empty()) {
            // Inflated once here, so that a body cut short or too large fails
            // the request instead of finishing with no data.
            auto inflated
                = HTTPDataDecompressor::uncompressDataError(*m_rawResponseData, &fileError, maximumDecodedResponseSize);
            if (inflated)
                m_inflatedResponseData = std::make_shared<Data>(std::move(*inflated));
            else
                m_inflationFailed = true;
        }
        // Only a successful final answer that did not come from the cache is stored.
        if (downloadCache && !m_didUseCachedResponse && !m_needsRedirect && !m_authenticationNeeded && !fileError)
            downloadCache->storeResponseForRequestMaxAge(*this, secondsToCache);
    }
    releaseConnection();
    // Redirects and challenges continue from handleNetworkEvent; a cached answer was already
    // finished by useDataFromCache.
    if (!m_needsRedirect && !m_authenticationNeeded && !m_didUseCachedResponse) {
        if (fileError)
            failWithError(fileError);
        else
            requestFinished();
        markAsFinished();
    }
}

void HTTPRequest::noteTransferEnded()
{
    // The earlier sent count is kept in m_lastBytesSent before the stream's final count replaces
    // it.
    m_lastBytesSent = m_totalBytesSent;
    if (m_readStream)
        m_totalBytesSent = m_readStream->requestBytesWrittenCount();
    m_complete = true;
    // With no announced length, the bytes read become the length so progress can reach its total.
    if (m_contentLength == 0)
        m_contentLength = m_totalBytesRead.load();
    updateProgressIndicators();
    if (m_postBodyReadStream) {
        m_postBodyReadStream->close();
        m_postBodyReadStream = nullptr;
    }
}

void HTTPRequest::placeDownloadedFile(bool partDoesNotFit, bool notTheFile, HTTPErrorRef& fileError)
{
    // Order matters: a challenge comes first, and a part that does not fit reports an error but
    // leaves the temporary file on disk.
    if (m_authenticationNeeded) {
        // A challenge answer's body is not the download: keep what a
        // resume has and drop the rest.
    } else if (partDoesNotFit) {
        fileError = partOfTheFileError();
    } else if (notTheFile) {
        // What the file holds now is the answer's body, or a part the
        // answer did not continue: neither is worth resuming.
        removeTemporaryDownloadFile();
        removeTemporaryUncompressedDownloadFile();
    } else if (shouldRedirect && m_needsRedirect && allowResumeForFileDownloads) {
        // The redirect answer's body was never written: the partial file waits for the new place's.
    } else if (isResponseCompressed()) {
        // The compressed temporary file is removed after the inflate attempt, whatever its result.
        placeInflatedDownload(fileError);
        removeTemporaryDownloadFile();
    } else {
        moveDownloadIntoPlace(fileError);
        // The temporary path is forgotten after the move attempt.
        temporaryFileDownloadPath.reset();
    }
}

void HTTPRequest::placeInflatedDownload(HTTPErrorRef& fileError)
{
    auto& files = NSFileManager::defaultManager();
    // Three ways: deferred inflation with whole files only goes through a side file; deferred
    // inflation alone inflates straight into the destination; inflating as bytes arrived moves the
    // decoded file into place. Otherwise nothing is placed here.
    if (shouldWaitToInflateCompressedResponses && placeOnlyWholeFiles) {
        // Inflated beside the download, then put over the old file whole: a
        // failed inflate leaves the old one.
        const std::string inflated = *temporaryFileDownloadPath + ".inflated";
        std::string moveError;
        // The replace runs only after a successful inflate, and a failed replace removes the side
        // file.
        if (HTTPDataDecompressor::uncompressDataFromFileToFileError(
                *temporaryFileDownloadPath, inflated, &fileError, maximumDecodedResponseSize)
            && !files.replaceItemAtPathWithItemAtPath(*downloadDestinationPath, inflated, &moveError)) {
            fileError = HTTPError::make(HTTPFileManagementError,
                stringWithFormat("Failed to move file from '%@' to '%@'", inflated, *downloadDestinationPath),
                fileSystemError(moveError));
            removeFileAtPathError(inflated, nullptr);
        }
    } else if (shouldWaitToInflateCompressedResponses) {
        HTTPDataDecompressor::uncompressDataFromFileToFileError(
            *temporaryFileDownloadPath, *downloadDestinationPath, &fileError, maximumDecodedResponseSize);
    } else if (temporaryUncompressedDataDownloadPath) {
        // The destination is cleared first, ignoring any removal error; a failed move reports the
        // file error.
        removeFileAtPathError(*downloadDestinationPath, nullptr);
        std::string moveError;
        if (!files.moveItemAtPathToPath(*temporaryUncompressedDataDownloadPath, *downloadDestinationPath, &moveError))
            fileError = HTTPError::make(HTTPFileManagementError,
                stringWithFormat("Failed to move file from '%@' to '%@'", *temporaryUncompressedDataDownloadPath,
                    *downloadDestinationPath),
                fileSystemError(moveError));
        temporaryUncompressedDataDownloadPath.reset();
    }
}

void HTTPRequest::moveDownloadIntoPlace(HTTPErrorRef& fileError)
{
    auto& files = NSFileManager::defaultManager();
    // Put over the destination in one step, with no look first; a folder in
    // the way is removed, as before.
    std::string moveError;
    bool placed
        = files.replaceItemAtPathWithItemAtPath(*downloadDestinationPath, *temporaryFileDownloadPath, &moveError);
    // The second attempt happens only for whole-file placement, and only when the folder was
    // missing and could be created.
    if (!placed && placeOnlyWholeFiles) {
        // Only when that failed: the destination's folder may be missing.
        const std::string folder = NSString::stringByDeletingLastPathComponent(*downloadDestinationPath);
        if (!files.fileExistsAtPath(folder) && files.createDirectoryAtPathWithIntermediateDirectories(folder, true))
            placed = files.replaceItemAtPathWithItemAtPath(
                *downloadDestinationPath, *temporaryFileDownloadPath, &moveError);
    }
    // The last resort removes an existing destination, then moves. A removal failure is reported
    // through fileError and stops the move.
    if (!placed && files.fileExistsAtPath(*downloadDestinationPath)
        && removeFileAtPathError(*downloadDestinationPath, &fileError))
        placed = files.moveItemAtPathToPath(*temporaryFileDownloadPath, *downloadDestinationPath, &moveError);
    // The generic move error is set only when no earlier step reported one.
    if (!placed && !fileError)
        fileError = HTTPError::make(HTTPFileManagementError,
            stringWithFormat(
                "Failed to move file from '%@' to '%@'", *temporaryFileDownloadPath, *downloadDestinationPath),
            fileSystemError(moveError));
}

void HTTPRequest::releaseConnection()
{
    {
        // Under the pool lock, a connection that cannot be reused is unscheduled. A pooled
        // connection is detached from this request and may be reused until now plus the keep-alive
        // timeout.
        auto& s = classState();
        std::lock_guard pool(s.connectionPoolLock);
        if (!m_connectionCanBeReused)
            unscheduleReadStream();
        if (m_connectionInfo) {
            m_connectionInfo->request.reset();
            m_connectionInfo->expires = Clock::wallNow().secondsSince1970 + persistentConnectionTimeoutSeconds;
        }
    }
    // The read stream is kept while a challenge is pending; handleNetworkEvent then calls
    // attemptToApplyCredentialsAndResume.
    if (!m_authenticationNeeded)
        destroyReadStream();
}

void HTTPRequest::handleStreamError()
{
    // The error is read before cancelLoad can release the stream. A missing stream gives an empty
    // error.
    CFStreamError streamError = m_readStream ? m_readStream->error() : CFStreamError {};
    // A request that already has an error is only cancelled; the first error stands.
    if (m_error) {
        cancelLoad();
        return;
    }
    auto meaning = streamError.meaning;
    // Only a dropped connection is retried, and retryUsingNewConnection allows that once.
    if (meaning == CFStreamErrorMeaning::NotConnected || meaning == CFStreamErrorMeaning::BrokenPipe
        || meaning == CFStreamErrorMeaning::ConnectionLost) {
        if (retryUsingNewConnection())
            return;
    }
    cancelLoad();
    // The underlying error's domain follows the stream error's: POSIX errors keep their POSIX
    // domain, and any other becomes a CFNetwork error.
    auto underlying = HTTPError::other(
        streamError.domain == CFStreamErrorDomain::POSIX ? "NSPOSIXErrorDomain" : "kCFErrorDomainCFNetwork",
        streamError.code, streamError.description);
    std::string text = "A connection failure occurred";
    // SSL-domain codes in this range get a hint about certificates and the clock added to the
    // message.
    if (streamError.domain == CFStreamErrorDomain::SSL && streamError.code >= -9818 && streamError.code <= -9800)
        text = stringWithFormat("%@: SSL problem (Possible causes may include a bad/expired/self-signed certificate, "
                                "clock set to wrong date)",
            text);
    failWithError(HTTPError::make(HTTPConnectionFailureErrorType, text, underlying));
    checkRequestStatus();
}

bool HTTPRequest::retryUsingNewConnection()
{
    // At most one retry per request, counted by m_retryCount.
    if (m_retryCount != 0)
        return false;
    // Once any of a body has gone out the server may have acted on it (an
    // order taken, a customer made); sending it again could do that twice.
    if (m_postBodyReadStream && m_readStream && m_readStream->requestBytesWrittenCount() > 0)
        return false;
    m_willRetryRequest = true;
    cancelLoad();
    m_willRetryRequest = false;
    {
        auto& s = classState();
        std::lock_guard pool(s.connectionPoolLock);
        // The dead connection leaves the pool under its lock, so startRequest cannot pick it up
        // again.
        if (m_connectionInfo) {
            m_connectionInfo->request.reset();
            m_connectionInfo->stream = nullptr;
            std::erase(s.connectionPool, m_connectionInfo);
            m_connectionInfo = nullptr;
        }
    }
    m_retryCount++;
    // The Range is refreshed before the new start.
    refreshRangeForRetry();
    startRequest();
    return true;
}

bool HTTPRequest::willAskDelegateToConfirmRedirect()
{
    std::unique_lock lock(m_cancelledLock);
    auto del = m_delegate.lock();
    // The delegate is asked first; the queue only when the delegate does not answer. With neither,
    // the caller redirects at once.
    bool delegateAnswers = del && del->respondsToSelector(willRedirectSelector);
    bool queueAnswers
        = !delegateAnswers && m_queue && m_queue->respondsToSelector(HTTPSelector::requestWillRedirectToURL);
    if (!delegateAnswers && !queueAnswers)
        return false;
    // Requires m_redirectURL, which willRedirect sets. Clearing it makes performRedirect do
    // nothing until redirectToURL supplies a URL.
    CFURL target = *m_redirectURL;
    m_redirectURL.reset();
    requestWillRedirectToURL(target);
    return true;
}

void HTTPRequest::redirectToURL(const CFURL& url)
{
    {
        std::lock_guard lock(m_cancelledLock);
        // The URL is stored under the cancel lock, and performRedirect is then handed to the
        // request's own thread with a strong reference.
        m_redirectURL = url;
    }
    auto me = protect<HTTPRequest>();
    threadForRequest(this)->performBlock([me] { me->performRedirect(); }, false);
}

void HTTPRequest::dropCredentialsForNewOrigin(const CFURL& target)
{
    auto origin = [](const CFURL& u) {
        return NSString::lowercaseASCII(u.scheme()) + "://" + NSString::lowercaseASCII(u.host()) + ":"
            + std::to_string(u.effectivePort());
    };
    if (origin(target) == origin(m_url))
        return;
    // Credentials meant for one server are not handed to another: a redirect
    // elsewhere goes without them (a challenge there asks afresh).
    m_requestHeaders.remove("Authorization");
    username.clear();
    password.clear();
    domain.clear();
    authenticationScheme.clear();
    authenticationRealm.reset();
    m_requestCredentials = nullptr;
    m_requestAuthentication = nullptr;
}

void HTTPRequest::performRedirect()
{
    // With no URL, for example while a delegate is still deciding, nothing happens.
    if (!m_redirectURL)
        return;
    dropCredentialsForNewOrigin(*m_redirectURL);
    setURL(*m_redirectURL);
    m_complete = true;
    m_needsRedirect = false;
    m_redirectCount++;
    // At most five redirects are followed: the fifth brings the count to 5 and continues, the
    // sixth brings it to 6 and fails.
    if (m_redirectCount < 6) {
        main();
    } else {
        failWithError(sharedError(HTTPTooMuchRedirectionErrorType));
        m_complete = true;
    }
}

void HTTPRequest::failWithError(HTTPErrorRef theError)
{
    // Set first, whatever follows. Authentication and too-many-redirect errors keep the connection
    // and read stream; any other error takes the connection out of the pool and destroys the
    // stream.
    m_complete = true;
    if (theError && theError->code != HTTPAuthenticationErrorType
        && theError->code != HTTPTooMuchRedirectionErrorType) {
        {
            std::lock_guard pool(classState().connectionPoolLock);
            if (m_connectionInfo) {
                m_connectionInfo->request.reset();
                m_connectionInfo->stream = nullptr;
                std::erase(classState().connectionPool, m_connectionInfo);
            }
        }
        destroyReadStream();
    }
    if (m_connectionCanBeReused && m_connectionInfo) {
        std::lock_guard pool(classState().connectionPoolLock);
        m_connectionInfo->expires = Clock::wallNow().secondsSince1970 + persistentConnectionTimeoutSeconds;
    }
    // A cancelled request reports nothing, and only the first error is recorded.
    if (m_cancelled || error())
        return;
    // When the cachePolicy bit tested here is set and the cache can answer, the cached response
    // replaces the failure.
    if (downloadCache && (cachePolicy & 64) && !m_didUseCachedResponse
        && downloadCache->canUseCachedDataForRequest(*this)) {
        useDataFromCache();
        return;
    }
    {
        std::lock_guard lock(m_responseLock);
        m_error = theError;
    }
    // Called after m_error is set, so a non-resumable file download loses its partial bytes.
    discardFailedDownload();
    auto main = mainRequest.lock();
    // The main request gets the same error, so the queue sees the failure on it.
    if (main) {
        std::lock_guard lock(main->m_responseLock);
        main->m_error = theError;
    }
    auto reporter = main ? main : protect<HTTPRequest>();
    // A PAC file request reports on the current thread. Synchronous requests, and failures already
    // on the main thread, report on the main thread and finish at once.
    if (isPACFileRequest || m_isSynchronous || NSThread::isMainThread()) {
        if (isPACFileRequest)
            reporter->reportFailure();
        else
            onMainThread([reporter] { reporter->reportFailure(); });
        if (m_inProgress)
            markAsFinished();
        return;
    }
    // The operation ends only once its queue has heard of the failure: ended
    // at once, its queue would start the next requests before it could cancel
    // them (a queue that cancels on failure then saw them finish instead).
    auto me = protect<HTTPRequest>();
    postToMainThread([reporter, me] {
        reporter->reportFailure();
        threadForRequest(nullptr)->performBlock(
            [me] {
                // markAsFinished runs under the cancel lock and only while m_inProgress holds,
                // since the request may have finished in the meantime.
                std::lock_guard lock(me->m_cancelledLock);
                if (me->m_inProgress)
                    me->markAsFinished();
            },
            false);
    });
}

void HTTPRequest::closeDownloadFileStreams()
{
    // Each stream is cleared after closing, so a second call does nothing.
    for (auto* stream : { &m_fileDownloadOutputStream, &m_inflatedFileDownloadOutputStream }) {
        if (*stream) {
            (*stream)->close();
            *stream = nullptr;
        }
    }
}

void HTTPRequest::discardFailedDownload()
{
    // Bytes of a download that failed and cannot be resumed are of no use to
    // anyone; only a resumable one keeps them for its next attempt.
    if (!downloadDestinationPath || allowResumeForFileDownloads)
        return;
    closeDownloadFileStreams();
    // Both temporary files are removed; their paths stay set.
    for (const auto* path : { &temporaryFileDownloadPath, &temporaryUncompressedDataDownloadPath })
        if (*path)
            NSFileManager::defaultManager().removeItemAtPath(**path);
}

void HTTPRequest::requestStarted()
{
    // No notification goes out once an error is set or for a HEAD probe. Each is delivered on the
    // main thread to the delegate, then the block, then the queue.
    if (error() || isHEADProbe())
        return;
    auto me = protect<HTTPRequest>();
    onMainThread([me] {
        auto del = me->delegate();
        if (del && del->respondsToSelector(me->didStartSelector))
            del->requestStarted(me);
        if (me->m_startedBlock)
            me->m_startedBlock();
        if (auto q = me->queue(); q && q->respondsToSelector(HTTPSelector::requestStarted))
            q->requestStarted(me);
    });
}

void HTTPRequest::requestReceivedResponseHeaders(const HTTPHeaderFields& headers)
{
    if (error() || isHEADProbe())
        return;
    auto me = protect<HTTPRequest>();
    // The headers are captured by copy, since this thread goes on using its own.
    onMainThread([me, headers] {
        auto del = me->delegate();
        if (del && del->respondsToSelector(me->didReceiveResponseHeadersSelector))
            del->requestDidReceiveResponseHeaders(me, headers);
        if (me->m_headersReceivedBlock)
            me->m_headersReceivedBlock(headers);
        if (auto q = me->queue(); q && q->respondsToSelector(HTTPSelector::requestDidReceiveResponseHeaders))
            q->requestDidReceiveResponseHeaders(me, headers);
    });
}

void HTTPRequest::requestRedirected()
{
    if (error() || isHEADProbe())
        return;
    auto me = protect<HTTPRequest>();
    // Only the delegate and the block hear of a redirect; the queue does not.
    onMainThread([me] {
        auto del = me->delegate();
        if (del && del->respondsToSelector(HTTPSelector::requestRedirected))
            del->requestRedirected(me);
        if (me->m_requestRedirectedBlock)
            me->m_requestRedirectedBlock();
    });
}

void HTTPRequest::requestWillRedirectToURL(const CFURL& target)
{
    if (error() || isHEADProbe())
        return;
    auto me = protect<HTTPRequest>();
    onMainThread([me, target] {
        auto del = me->delegate();
        if (del && del->respondsToSelector(me->willRedirectSelector))
            del->requestWillRedirectToURL(me, target);
        if (auto q = me->queue(); q && q->respondsToSelector(HTTPSelector::requestWillRedirectToURL))
            q->requestWillRedirectToURL(me, target);
    });
}

void HTTPRequest::passOnReceivedData(const Data& data)
{
    // No error or probe check here; each chunk reaches the delegate and the block as its own copy.
    auto me = protect<HTTPRequest>();
    onMainThread([me, data] {
        auto del = me->delegate();
        if (del && del->respondsToSelector(me->didReceiveDataSelector))
            del->requestDidReceiveData(me, data);
        if (me->m_dataReceivedBlock)
            me->m_dataReceivedBlock(data);
    });
}

void HTTPRequest::requestFinished()
{
    if (error() || isHEADProbe())
        return;
    // A PAC file request reports on the current thread instead of the main one.
    if (isPACFileRequest) {
        reportFinished();
        return;
    }
    auto me = protect<HTTPRequest>();
    onMainThread([me] { me->reportFinished(); });
}

void HTTPRequest::reportFinished()
{
    auto me = protect<HTTPRequest>();
    auto del = delegate();
    // A delegate whose finish selector names requestFailed is sent requestFailed; any other is
    // sent requestFinished.
    if (del && del->respondsToSelector(didFinishSelector)) {
        if (didFinishSelector == HTTPSelector::requestFailed)
            del->requestFailed(me);
        else
            del->requestFinished(me);
    }
    if (m_completionBlock)
        m_completionBlock();
    if (auto q = queue(); q && q->respondsToSelector(HTTPSelector::requestFinished))
        q->requestFinished(me);
}

void HTTPRequest::reportFailure()
{
    auto me = protect<HTTPRequest>();
    auto del = delegate();
    // The mirror of reportFinished: a fail selector naming requestFinished gets requestFinished,
    // any other gets requestFailed.
    if (del && del->respondsToSelector(didFailSelector)) {
        if (didFailSelector == HTTPSelector::requestFinished)
            del->requestFinished(me);
        else
            del->requestFailed(me);
    }
    if (m_failureBlock)
        m_failureBlock();
    if (auto q = queue(); q && q->respondsToSelector(HTTPSelector::requestFailed))
        q->requestFailed(me);
}

std::optional<Data> HTTPRequest::responseData() const
{
    // Returns a copy. A deferred compressed body answers from the inflated cache or nullopt after
    // a failure, and otherwise inflates again on every call without storing the result.
    if (!m_rawResponseData)
        return std::nullopt;
    if (isResponseCompressed() && shouldWaitToInflateCompressedResponses) {
        if (m_inflatedResponseData)
            return *m_inflatedResponseData;
        if (m_inflationFailed)
            return std::nullopt;
        return HTTPDataDecompressor::uncompressDataError(*m_rawResponseData, nullptr, maximumDecodedResponseSize);
    }
    return *m_rawResponseData;
}

std::optional<Data> HTTPRequest::takeResponseData()
{
    if (!m_rawResponseData)
        return std::nullopt;
    // The body is moved out instead of copied. Swapping with an empty buffer frees its capacity,
    // but m_rawResponseData stays set, so later calls return empty data, not nullopt.
    std::optional<Data> body;
    if (!isResponseCompressed() || !shouldWaitToInflateCompressedResponses)
        body = std::move(*m_rawResponseData);
    else if (m_inflatedResponseData)
        body = std::move(*m_inflatedResponseData);
    else
        body = responseData();
    m_inflatedResponseData.reset();
    Data().swap(*m_rawResponseData);
    return body;
}

std::optional<std::string> HTTPRequest::responseString() const
{
    auto data = responseData();
    if (!data)
        return std::nullopt;
    // Decoded with the encoding chosen at header time.
    std::string bytes(data->begin(), data->end());
    // Bytes that are not valid in the announced encoding give no text rather
    // than a damaged one.
    return TextEncoding::decode(bytes, m_responseEncoding);
}

bool HTTPRequest::removeFileAtPathError(const std::string& path, HTTPErrorRef* error)
{
    auto& files = NSFileManager::defaultManager();
    // A missing file counts as removed, and the error out-parameter may be null.
    if (!files.fileExistsAtPath(path))
        return true;
    std::string reason;
    if (files.removeItemAtPath(path, &reason))
        return true;
    if (error)
        *error = HTTPError::make(HTTPFileManagementError, stringWithFormat("Failed to delete file at path '%@'", path),
            fileSystemError(reason));
    return false;
}

// Each generated method returns true when no path is set, fails the request when removal fails,
// and forgets the path either way.
#define HTTP_REMOVE_TEMPORARY(Name, Path)                                                                              \
    bool HTTPRequest::Name()                                                                                           \
    {                                                                                                                  \
        if (!Path)                                                                                                     \
            return true;                                                                                               \
        HTTPErrorRef e;                                                                                                \
        bool ok = removeFileAtPathError(*Path, &e);                                                                    \
        if (!ok)                                                                                                       \
            failWithError(e);                                                                                          \
        Path.reset();                                                                                                  \
        return ok;                                                                                                     \
    }
HTTP_REMOVE_TEMPORARY(removeTemporaryDownloadFile, temporaryFileDownloadPath)
HTTP_REMOVE_TEMPORARY(removeTemporaryUncompressedDownloadFile, temporaryUncompressedDataDownloadPath)
HTTP_REMOVE_TEMPORARY(removeTemporaryUploadFile, postBodyFilePath)
HTTP_REMOVE_TEMPORARY(removeTemporaryCompressedUploadFile, compressedPostBodyFilePath)
#undef HTTP_REMOVE_TEMPORARY

void HTTPRequest::useDataFromCache()
{
    // A revalidation answer (304) still has its connection open: the stored
    // response replaces it, so the transfer ends here.
    if (m_readStream)
        destroyReadStream();
    // Results go to the queue's main request when there is one; this request still records the
    // status code and cache use.
    auto main = mainRequest.lock();
    HTTPRequest& target = main ? *main : *this;
    auto headers = downloadCache->cachedResponseHeadersForURL(m_url);
    auto dataPath = downloadCache->pathToCachedResponseDataForURL(m_url);
    if (headers && dataPath) {
        // The status code is read from a header stored with the cached response; a missing one
        // gives 0.
        m_responseStatusCode
            = static_cast<int>(std::atol(headers->value("X-HTTPRequest-Response-Status-Code").value_or("0").c_str()));
        m_didUseCachedResponse = true;
        {
            std::lock_guard lock(target.m_responseLock);
            target.m_responseHeaders = *headers;
            target.m_haveResponseHeaders = true;
        }
        if (target.downloadDestinationPath) {
            // The caller looks for the file where it asked for it; pointing
            // the path at the cache's copy would leave the destination empty
            // and let a later cache clear take the file away.
            auto& files = NSFileManager::defaultManager();
            // When the destination is the cache's own file, nothing is copied.
            if (*target.downloadDestinationPath != *dataPath) {
                removeFileAtPathError(*target.downloadDestinationPath, nullptr);
                std::string copyError;
                if (!files.copyItemAtPathToPath(*dataPath, *target.downloadDestinationPath, &copyError)) {
                    failWithError(HTTPError::make(HTTPFileManagementError,
                        stringWithFormat(
                            "Failed to copy file from '%@' to '%@'", *dataPath, *target.downloadDestinationPath),
                        fileSystemError(copyError)));
                    return;
                }
            }
        } else if (auto data = downloadCache->cachedResponseDataForURL(m_url))
            target.m_rawResponseData = std::make_shared<Data>(std::move(*data));
        // The length comes from the cached headers, 0 when absent.
        target.m_contentLength = std::strtoull(headers->value("Content-Length").value_or("0").c_str(), nullptr, 10);
        target.m_totalBytesRead = m_contentLength.load();
        target.parseStringEncodingFromHeaders();
        std::lock_guard lock(target.m_responseLock);
        target.m_responseCookies = NSHTTPCookie::cookiesWithResponseHeaderFieldsForURL(*headers, m_url);
    }
    // A cached redirect answer is followed like a live one.
    if (headers && dataPath && willRedirect()) {
        if (!willAskDelegateToConfirmRedirect())
            performRedirect();
        return;
    }
    // The target is finished here; when it is the main request, this sub-request is finished as
    // well.
    target.m_complete = true;
    target.m_downloadComplete = true;
    // m_originalURL is set here only when no redirect happened.
    if (target.m_redirectCount == 0)
        target.m_originalURL = target.m_url;
    target.updateProgressIndicators();
    target.requestFinished();
    target.markAsFinished();
    if (main)
        markAsFinished();
}
