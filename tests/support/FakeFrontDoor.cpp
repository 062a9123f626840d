/*
 * Replaces the network transport with an in-memory one while the object lives: the constructor
 * installs send() as NetworkModel's test transport, and the destructor cancels pending deliveries
 * and removes it. send() tags and records each request as a Message, parks it in m_waiting by tag,
 * and schedules the canned reply for its command if one is registered. answer() and fail()
 * schedule replies by hand. Every reply goes through deliverLater(), which runs on
 * PerformRequests' delayed queue, takes the request out of m_waiting and hands it to the request's
 * delegate.
 */
#include "FakeFrontDoor.h"

#include "Network/Protocol/HttpNetworkCtrl.h"
#include "Network/Protocol/NetworkModel.h"
#include "JSON/QDJSON.h"
#include "Platform/Foundation/PerformRequests.h"

#include <gtest/gtest.h>

FakeFrontDoor::FakeFrontDoor()
{
    NetworkModel::setTransportForTesting([this](const std::shared_ptr<RequestInfoBase>& info) { return send(info); });
}

FakeFrontDoor::~FakeFrontDoor()
{
    // Queued replies are cancelled before the transport is removed; the m_alive guard in
    // deliverLater covers any that still run.
    PerformRequests::cancelPreviousPerformRequests(this);
    NetworkModel::setTransportForTesting(nullptr);
}

void FakeFrontDoor::replyTo(CommandCode cmdCode, std::string reply, double delay)
{
    // Wraps the fixed text in a ReplyMaker that ignores the message, so both overloads share one
    // table.
    replyTo(
        cmdCode, [reply = std::move(reply)](const Message&) { return reply; }, delay);
}

void FakeFrontDoor::replyTo(CommandCode cmdCode, ReplyMaker reply, double delay)
{
    // Registering again for the same command replaces the earlier reply and delay.
    m_canned[cmdCode] = Canned { std::move(reply), delay };
}

std::string FakeFrontDoor::envelope(const std::string& status, const std::string& content)
{
    // content is pasted in unescaped, so it must already be JSON: envelope("ok") gives
    // {"content":"","results":[{"detail":"","message":"","status":"ok"}]}.
    return R"({"content":)" + content + R"(,"results":[{"detail":"","message":"","status":")" + status + R"("}]})";
}

int FakeFrontDoor::send(const std::shared_ptr<RequestInfoBase>& info)
{
    // Tags as the transport makes them: the command above a 16-bit sequence.
    const int tag
        = static_cast<int>((static_cast<unsigned>(codeNumber(info->cmdCode)) << 16) | (++m_sequence & 0xffff));
    // For command number 5 and the third message sent, the tag is (5 << 16) | 3 = 327683, and the
    // request carries that same tag.
    info->requestCode = tag;
    Message message;
    message.tag = tag;
    message.cmdCode = info->cmdCode;
    message.requestType = info->requestType;
    message.body = info->requestUrlBody.value_or(std::string());
    // Downloads send no body, so their json stays a default Value; a body that does not parse
    // leaves it the same way.
    if (!message.body.empty())
        message.json = JSONValue(message.body).value_or(Value());
    message.parameters = message.json["root"]["parameters"];
    if (auto download = std::dynamic_pointer_cast<DownLoadRequestInfo>(info))
        message.fileName = download->fileName;
    m_messages.push_back(message);
    // Parked before any reply is scheduled, so even a zero-delay reply finds it waiting.
    m_waiting[tag] = info;
    if (auto canned = m_canned.find(info->cmdCode); canned != m_canned.end())
        deliverLater(tag, canned->second.reply(message), 0, canned->second.delay);
    return tag;
}

void FakeFrontDoor::answer(int tag, std::string reply)
{
    // An unknown or already answered tag fails the test and schedules nothing.
    if (!m_waiting.count(tag)) {
        ADD_FAILURE() << "no message with tag " << tag << " is waiting for a reply";
        return;
    }
    deliverLater(tag, std::move(reply), 0, 0);
}

void FakeFrontDoor::fail(int tag, int httpRsp)
{
    if (!m_waiting.count(tag)) {
        ADD_FAILURE() << "no message with tag " << tag << " is waiting for a reply";
        return;
    }
    deliverLater(tag, HttpNetworkCtrl::kNetworkErrorReply, httpRsp, 0);
}

void FakeFrontDoor::deliverLater(int tag, std::string reply, int httpRsp, double delay)
{
    // The weak copy expires when the destructor destroys m_alive, so a callback that outlives the
    // object returns without touching it.
    std::weak_ptr<int> alive = m_alive;
    PerformRequests::performAfterDelay(
        this, "reply:" + std::to_string(tag),
        [this, alive, tag, reply, httpRsp] {
            if (alive.expired())
                return;
            auto found = m_waiting.find(tag);
            // When two deliveries are scheduled for one tag, the first to run wins and the later
            // one finds nothing.
            if (found == m_waiting.end())
                return;
            auto info = found->second;
            // Erased before the delegate runs, so waiting() no longer lists it during the
            // callback.
            m_waiting.erase(found);
            info->recData = ::Data(reply.begin(), reply.end());
            info->httpRsp = httpRsp;
            // With the delegate gone the reply is dropped, but the request has still left
            // m_waiting.
            if (auto door = info->delegate.lock())
                door->ReciveHttpRespond(info);
        },
        delay);
}

std::vector<FakeFrontDoor::Message> FakeFrontDoor::messagesFor(CommandCode cmdCode) const
{
    std::vector<Message> found;
    for (const Message& m : m_messages) {
        if (m.cmdCode == cmdCode)
            found.push_back(m);
    }
    return found;
}

std::vector<int> FakeFrontDoor::waiting() const
{
    std::vector<int> tags;
    for (const auto& [tag, info] : m_waiting)
        tags.push_back(tag);
    return tags;
}
