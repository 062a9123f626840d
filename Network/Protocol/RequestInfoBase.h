#pragma once

// Request descriptors: what passes between the front door and the transport,
// out with the request and back with the reply bytes.

#include "Database/ClientFiles.h"
#include "Network/Protocol/CommandCode.h"
#include "Network/Protocol/RequestKinds.h"
#include "Platform/Foundation/Value.h"

#include <memory>
#include <optional>
#include <string>

class RequestInfoBase;
class NetworkRecDelegate;
class HTTPProgressDelegate;

// Who gets a descriptor back from the transport (the front door).
class HTTP_REC_RESPOND {
public:
    virtual ~HTTP_REC_RESPOND() = default;
    virtual void ReciveHttpRespond(const std::shared_ptr<RequestInfoBase>& info) = 0;
};

class RequestInfoBase {
public:
    virtual ~RequestInfoBase() = default;

    RequestType requestType = RequestType::None;
    CommandCode cmdCode = CommandCode::None;
    int requestCode = 0;  // the tag
    int httpRsp = 0;
    std::weak_ptr<HTTP_REC_RESPOND> delegate;
    std::optional<std::string> requestUrlBody;
    ::Data postData;
    ::Data recData;  // the reply text bytes
    std::optional<std::string> requestHeader;
};

class UploadRequestInfo : public RequestInfoBase {
public:
    Value valueList = Value::dictionary();
    void setPostValueForKey(Value value, const std::string& key) { valueList.set(key, std::move(value)); }
    std::weak_ptr<HTTPProgressDelegate> uploadProgressDelegate;
};

class DownLoadRequestInfo : public RequestInfoBase {
public:
    int fileId = 0;
    int downloadId = 0;
    ClientFiles::FileType imgType = ClientFiles::FileType::None;
    ProgressType progressType = ProgressType::None;
    std::optional<std::string> fileName;
    // The receiver of percentages, or of the overall progress.
    std::weak_ptr<NetworkRecDelegate> downloadProgressDelegate;
    float downloadPercent = 0;
};
