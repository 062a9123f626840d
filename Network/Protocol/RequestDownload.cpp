/*
 * Gives each download message an id unique in the process, and turns the transport's reply into a
 * download result.
 */
#include "Network/Protocol/RequestDownload.h"

#include "Network/Protocol/ProtocolServices.h"

#include <mutex>

namespace {

std::mutex downloadIdLock;
int downloadIdCounter = 0;

}  // namespace

RequestDownload::RequestDownload()
{
    requestType = RequestType::Download;
    cmdCode = CommandCode::Download;
    // The lock makes the increment and read one step, so two threads never take the same id.
    std::lock_guard guard(downloadIdLock);
    downloadId = ++downloadIdCounter;
}

std::shared_ptr<NetBaseRst> RequestDownload::RequestDecode(const std::optional<Value>& reply)
{
    auto result = std::make_shared<DownloadRst>();
    DecodeResults(*result, reply);
    // Only 200 and 404 keep their own message; any other status, such as 999, gets the download
    // error text.
    if (*result->status != "200" && *result->status != "404")
        result->message = ProtocolServices::languageText("DOWNLOADERROR");
    return result;
}
