/*
 * Drives the HTTP transport and the network model end to end against a local test server. It
 * covers tags that carry a command code and a rolling sequence, message logging that keeps secrets
 * out, multipart uploads, and file downloads that resume, cancel, retry and report progress. Most
 * tests use the ProtocolRoad fixture's server, receiver, model and transport: a request goes out
 * through the model or straight to the transport, the main run loop is pumped until replies
 * arrive, and then the test checks the requests the server recorded, the typed replies and the
 * files under Documents. Before sending, tests set faults or statuses on the server per endpoint
 * or per file. Table-driven tests clear the replies and the server's record between cases, so
 * index 0 always belongs to the current case.
 */
#include "Database/SharedNames.h"
#include "ProtocolRoad.h"

#include "Database/ClientFiles.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/MsgRequest.h"
#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SyncCommands.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "support/ClockFixture.h"

#include <set>
#include <thread>

namespace {

// Builds a download message for the given names, all of one file type and one progress kind, whose
// replies go to receiver. The fixed file id 42 lets a test check that each reply carries its
// message's file id back.
std::shared_ptr<RequestDownload> downloadOf(std::vector<std::string> names, ClientFiles::FileType type,
    ProgressType progressType, const std::shared_ptr<NetworkRecDelegate>& receiver)
{
    auto message = std::make_shared<RequestDownload>();
    message->fileNameList = std::move(names);
    message->imgType = type;
    message->progressType = progressType;
    message->fileId = 42;
    message->setReceiveDelegete(receiver);
    return message;
}

// Returns the first reply that is a DownloadRst for the named file, or null if there is none.
// Replies of other types fail the cast and are skipped, so the helper also works on mixed reply
// lists.
std::shared_ptr<DownloadRst> downloadReply(
    const std::vector<std::shared_ptr<NetBaseRst>>& replies, const std::string& name)
{
    for (const auto& reply : replies) {
        auto download = std::dynamic_pointer_cast<DownloadRst>(reply);
        if (download && download->fileName == name)
            return download;
    }
    return nullptr;
}

}  // namespace

// Each tag from getTagCode keeps the command in its high bits, which getCmdcode reads back, and a
// 16-bit sequence in its low bits that moves on by one per call whatever the command. The shared
// instance may already have been used, so every check here is relative to the first tag taken.
TEST(HttpNetworkCtrlTags, CommandInTheHighBitsAndASequenceThatSkipsZeroAndAllOnes)
{
    auto transport = HttpNetworkCtrl::sharedInstance();
    const int first = transport->getTagCode(CommandCode::Login);
    EXPECT_EQ(HttpNetworkCtrl::getCmdcode(first), CommandCode::Login);
    const int second = transport->getTagCode(CommandCode::Download);
    EXPECT_EQ(HttpNetworkCtrl::getCmdcode(second), CommandCode::Download);
    // The sequence wraps from 0xFFFE to 1. A first sequence of 0xFFFE makes the second one 1, and
    // a first sequence of 7 makes it 8.
    EXPECT_EQ(second & 0xFFFF, (first & 0xFFFF) == 0xFFFE ? 1 : (first & 0xFFFF) + 1);
    std::set<int> sequences;
    int last = 0;
    // 65534 calls must hit every value from 1 to 0xFFFE exactly once, so the set reaches that size
    // only if no value repeats and neither 0 nor 0xFFFF is ever handed out.
    for (int i = 0; i < 65534; ++i) {
        last = transport->getTagCode(CommandCode::SyncAllTable);
        sequences.insert(last & 0xFFFF);
    }
    EXPECT_EQ(sequences.size(), 65534u);
    EXPECT_FALSE(sequences.count(0));
    EXPECT_FALSE(sequences.count(0xFFFF));
    // A whole turn of the sequence later, it stands where it stood.
    EXPECT_EQ(last & 0xFFFF, second & 0xFFFF);
}

TEST_F(ProtocolRoad, MessageGoesOutAsTheEnvelopeAndItsReplyReachesTheReceiver)
{
    // The server's login content is given a vendor password so that the reply holds a secret of
    // its own. That secret must reach the reply object but must stay out of the log.
    Value login = server.content(FakeCompanyServer::kLogin);
    Value vendor = login["vendor"];
    vendor.set("password", Value("vendor-secret"));
    login.set("vendor", vendor);
    server.setContent(FakeCompanyServer::kLogin, login);
    std::vector<std::string> logged;
    // Log lines are captured only while the login is in flight. Capture is switched off before the
    // assertion, because a failed ASSERT returns at once and would otherwise leave capture set for
    // later tests.
    NSLogSetCapture([&](const std::string& line) { logged.push_back(line); });
    auto message = std::make_shared<RequestLogin>();
    message->setReceiveDelegete(receiver);
    // sendRequest returns the transport tag, and the command bits of that tag must be the login's.
    const int tag = model->sendRequest(message);
    EXPECT_EQ(HttpNetworkCtrl::getCmdcode(tag), CommandCode::Login);
    const bool replied = waitForReplies(1);
    NSLogSetCapture(nullptr);
    ASSERT_TRUE(replied);

    // Exactly one login request reached the server, on the Vendor endpoint, with the stored
    // password and account id as body parameters.
    auto seen = server.receivedFor(FakeCompanyServer::kLogin);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/CorvelleSaas/Vendor");
    EXPECT_EQ(seen[0].contentType, "applicatioin/bin;charset=UTF-8");
    EXPECT_EQ(seen[0].parameters["password"].stringValue(), "md5(secret)");
    EXPECT_EQ(seen[0].parameters["accountId"].stringValue(), "Sales1");

    // A delivered reply is parsed as a LoginRst carrying the server's status and message, the
    // request's tag and command, httpRsp 0, and the session id the server issued last.
    auto reply = std::dynamic_pointer_cast<LoginRst>(receiver->replies[0]);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, "200");
    EXPECT_EQ(reply->message, "Done");
    EXPECT_EQ(reply->requestCode, tag);
    EXPECT_EQ(reply->cmdCode, CommandCode::Login);
    EXPECT_EQ(reply->httpRsp, 0);
    EXPECT_EQ(reply->sessionId, server.lastSessionId());

    EXPECT_EQ(reply->password, "vendor-secret");

    // The usual log names the request's method and the sizes; what the
    // body and the reply hold (account, company, passwords) stays out.
    bool requestLogged = false;
    bool replyLogged = false;
    // Every captured line is searched for each secret and identifying value. The request line is
    // recognised by the method name, and the reply line by the numeric login command code.
    for (const auto& line : logged) {
        for (const char* held : { "md5(secret)", "vendor-secret", "Sales1", "Corvelle Test Company" })
            EXPECT_EQ(line.find(held), std::string::npos) << line;
        requestLogged = requestLogged || line.find(": login, ") != std::string::npos;
        replyLogged = replyLogged
            || line.find("reply to request " + std::to_string(codeNumber(CommandCode::Login)) + ": ")
                != std::string::npos;
    }
    EXPECT_TRUE(requestLogged);
    EXPECT_TRUE(replyLogged);
}

TEST_F(ProtocolRoad, TheVerboseLogHoldsBodiesWithTheirSecretsMasked)
{
    std::vector<std::string> logged;
    // signInLogged signs in and fills logged with the lines written meanwhile. Here those lines
    // must include the request body and the reply's company name, and must not include the
    // password parameter or the session id.
    ASSERT_TRUE(signInLogged(logged));

    const std::string session = server.lastSessionId();
    // Ruling out an empty session id first matters, because find on an empty string matches
    // position 0 in every line and the npos checks below would all fail.
    ASSERT_FALSE(session.empty());
    bool bodyLogged = false;
    bool replyLogged = false;
    for (const auto& line : logged) {
        EXPECT_EQ(line.find("md5(secret)"), std::string::npos) << line;
        EXPECT_EQ(line.find(session), std::string::npos) << line;
        bodyLogged = bodyLogged || line.find("\"accountId\":\"Sales1\"") != std::string::npos;
        replyLogged = replyLogged || line.find("Corvelle Test Company") != std::string::npos;
    }
    EXPECT_TRUE(bodyLogged);
    EXPECT_TRUE(replyLogged);
}

TEST_F(ProtocolRoad, TheVerboseLogMasksSecretsHoweverTheReplySpellsThem)
{
    // The same sign-in reply, its secrets' names spelled with escapes, a
    // line break after the colon, capitals, and inside JSON text a string
    // carries: short enough to be logged whole, then long enough to be
    // logged by its head.
    const std::string secrets = "{\"session\\u0049d\":\"S-spelled-1\",\"vendor\":{\"pass\\u0077ord\":\n"
                                "\"vendor-secret\",\"vendor_id\":\"7\",\"Password\":\"capital-secret\","
                                "\"note\":\"{\\\"JSessionId\\\":\\\"carried-secret\\\"}\"},"
                                "\"company_name\":\"Spelled Company\"";
    // The results array comes after the content and link, so each raw reply is one JSON object
    // holding content, link and results.
    const std::string results = R"(,"results":[{"detail":"","message":"Done","status":"200"}]})";
    // A 5-character link and a 600-character link give the two reply sizes the comment above
    // describes. SCOPED_TRACE tags each failure with the link's length.
    for (const std::string& link : { std::string("short"), std::string(600, 'l') }) {
        SCOPED_TRACE(link.size());
        server.setRawReply(
            FakeCompanyServer::kLogin, "{\"content\":" + secrets + ",\"link\":\"" + link + "\"}" + results);
        // Replies are cleared every round, so replies[0] is always this round's sign-in reply.
        receiver->replies.clear();
        std::vector<std::string> logged;
        ASSERT_TRUE(signInLogged(logged));
        // The reply was read as the sign-in's, secrets and all.
        auto reply = std::dynamic_pointer_cast<LoginRst>(receiver->replies[0]);
        ASSERT_TRUE(reply);
        // The parsed values match even though the keys were written with escapes and line breaks.
        // This shows the parser read them as password and sessionId, while the log masking had to
        // catch the same spellings.
        EXPECT_EQ(reply->password, "vendor-secret");
        EXPECT_EQ(reply->sessionId, "S-spelled-1");
        bool replyLogged = false;
        for (const auto& line : logged) {
            for (const char* secret : { "vendor-secret", "S-spelled-1", "capital-secret", "carried-secret" })
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
            replyLogged = replyLogged || line.find("Spelled Company") != std::string::npos;
        }
        EXPECT_TRUE(replyLogged);
    }
}

TEST_F(ProtocolRoad, MessageBytesReachTheFrontDoorWithATrailingZero)
{
    // This test bypasses the model. A bare RequestInfoBase goes straight to SendHttpRequest with a
    // recording receiver, so the exact bytes the transport hands over can be inspected.
    auto hearer = std::make_shared<RecordingTransportReceiver>();
    auto info = std::make_shared<RequestInfoBase>();
    info->requestType = RequestType::Message;
    info->cmdCode = CommandCode::GetUserinfo;
    info->requestHeader = "Vendor?";
    info->requestUrlBody = R"({"root":{"parameters":{"methodName":"getuserinfo"}}})";
    info->delegate = hearer;
    const int tag = transport->SendHttpRequest(info);
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !hearer->replies.empty(); }, 10));
    const auto& reply = *hearer->replies[0];
    const std::string expected
        = FakeCompanyServer::replyText(server.content(FakeCompanyServer::kUserInfo), "200", "Success");
    // recData is the reply text plus a single zero byte. For a 40-byte reply, size is 41, the
    // first 40 bytes equal the text, and back() is 0.
    ASSERT_EQ(reply.recData.size(), expected.size() + 1);
    EXPECT_EQ(std::string(reply.recData.begin(), reply.recData.end() - 1), expected);
    EXPECT_EQ(reply.recData.back(), 0);
    // The zero went into room kept for it: a reply of tens of megabytes is
    // not copied into a buffer twice its size for one byte.
    EXPECT_EQ(reply.recData.capacity(), reply.recData.size());
    EXPECT_EQ(reply.requestCode, tag);
    EXPECT_EQ(reply.cmdCode, CommandCode::GetUserinfo);
    // A null request is refused with -1 instead of a tag.
    EXPECT_EQ(transport->SendHttpRequest(nullptr), -1);
}

TEST_F(ProtocolRoad, UploadPostsItsFormToTheUploadServiceAndFailsWithoutARetry)
{
    // The manual clock lets the test advance time itself with advanceClock, rather than waiting
    // out retry delays in real time.
    ScopedManualClock clock;
    // With the port still untouched, the upload URL is the message host with the fixed port 8080
    // and the service path.
    EXPECT_EQ(transport->GetUploadFileURL(), "http://127.0.0.1:8080/CorvelleSaas");
    // The fake server stands in for the upload service's fixed port.
    transport->uploadPort = server.port();
    // upload sends one multipart upload with a clientId field and a data body. It returns the tag
    // once the receiver has a reply, or -1 if no reply came while the run loop was pumped.
    auto upload = [&](const std::shared_ptr<RecordingTransportReceiver>& hearer) {
        auto info = std::make_shared<UploadRequestInfo>();
        info->requestType = RequestType::Upload;
        info->cmdCode = CommandCode::UploadQuoteOrder;
        info->setPostValueForKey(Value("ACME"), "clientId");
        const std::string bytes = "the orders";
        info->postData = ::Data(bytes.begin(), bytes.end());
        info->delegate = hearer;
        const int tag = transport->SendHttpRequest(info);
        return pumpMainRunLoopUntil([&] { return !hearer->replies.empty(); }, 10) ? tag : -1;
    };
    auto hearer = std::make_shared<RecordingTransportReceiver>();
    const int tag = upload(hearer);
    // The second upload meets a dropped connection. The count of upload requests is taken right
    // after its answer, so any later retry would show up as a larger count.
    server.setFault(FakeCompanyServer::kFormUpload, FakeCompanyServer::Fault::Drop);
    auto failed = std::make_shared<RecordingTransportReceiver>();
    const double failedSent = Clock::now();
    const int failedTag = upload(failed);
    const double failedAnswered = Clock::now();
    const size_t tries = server.receivedFor(FakeCompanyServer::kFormUpload).size();
    // The port is restored before any ASSERT can return early, so later tests see 8080 again.
    transport->uploadPort = 8080;
    ASSERT_NE(tag, -1);
    ASSERT_NE(failedTag, -1);

    auto seen = server.receivedFor(FakeCompanyServer::kFormUpload);
    // At least two requests are expected, because the dropped upload also reached the server;
    // seen[0] is the upload that succeeded.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/CorvelleSaas");
    // rfind at position 0 checks that the content type starts with multipart/form-data, whatever
    // boundary follows it.
    EXPECT_EQ(seen[0].contentType.rfind("multipart/form-data", 0), 0u) << seen[0].contentType;
    EXPECT_EQ(seen[0].parameters["clientId"].stringValue(), "ACME");
    EXPECT_EQ(seen[0].parameters["data"].stringValue(), "the orders");
    const auto& reply = *hearer->replies[0];
    // The upload reply has empty content with status 200, and it comes back with the same trailing
    // zero that message replies get.
    const std::string expected = FakeCompanyServer::replyText(Value(""), "200", "Success");
    ASSERT_EQ(reply.recData.size(), expected.size() + 1);
    EXPECT_EQ(std::string(reply.recData.begin(), reply.recData.end() - 1), expected);
    EXPECT_EQ(reply.requestType, RequestType::Upload);
    EXPECT_EQ(reply.requestCode, tag);
    EXPECT_EQ(reply.cmdCode, CommandCode::UploadQuoteOrder);
    EXPECT_EQ(reply.httpRsp, 0);

    // A failed upload is answered at once with the network-error reply, not
    // after the three seconds a failed message waits to go again.
    EXPECT_LT(failedAnswered - failedSent, 3.0);
    // The failed upload's receiver gets kNetworkErrorReply as its data, the failed tag, and a
    // nonzero httpRsp.
    const auto& failure = *failed->replies[0];
    EXPECT_EQ(std::string(failure.recData.begin(), failure.recData.end()), HttpNetworkCtrl::kNetworkErrorReply);
    EXPECT_EQ(failure.requestCode, failedTag);
    EXPECT_NE(failure.httpRsp, 0);
    // A failed message goes again three seconds later; well past that, no
    // upload is waiting to go again, has gone again or has answered again.
    advanceClock(10);
    EXPECT_EQ(transport->messageQueue().requestsCount(), 0);
    EXPECT_EQ(server.receivedFor(FakeCompanyServer::kFormUpload).size(), tries);
    EXPECT_EQ(failed->replies.size(), 1u);
}

TEST_F(ProtocolRoad, DownloadMessageFetchesEachNameUnderItsOwnTag)
{
    server.addFile("ACME", "library/pdf", "guide.pdf", "0123456789");
    server.addFile("ACME", "library/pdf", "price list.pdf", "prices");
    auto message = downloadOf(
        { "guide.pdf", "price list.pdf", "gone.pdf" }, ClientFiles::FileType::Pdf, ProgressType::Percentages, receiver);
    // For a download message, sendRequest returns the message's downloadId instead of a transport
    // tag.
    EXPECT_EQ(model->sendRequest(message), message->downloadId);
    ASSERT_TRUE(waitForReplies(3));

    std::set<int> tags;
    for (const auto& reply : receiver->replies) {
        // Each of the three replies, the missing file's reply included, is a DownloadRst carrying
        // the message's downloadId, file id, file type and the Download command.
        auto download = std::dynamic_pointer_cast<DownloadRst>(reply);
        ASSERT_TRUE(download);
        EXPECT_EQ(download->downloadId, message->downloadId);
        EXPECT_EQ(download->fileId, 42);
        EXPECT_EQ(download->type, ClientFiles::FileType::Pdf);
        EXPECT_EQ(download->cmdCode, CommandCode::Download);
        tags.insert(download->requestCode);
    }
    // Both existing files are answered 200. The unknown name is answered 404 and leaves no file
    // behind.
    EXPECT_EQ(downloadReply(receiver->replies, "guide.pdf")->status, "200");
    EXPECT_EQ(downloadReply(receiver->replies, "price list.pdf")->status, "200");
    EXPECT_EQ(downloadReply(receiver->replies, "gone.pdf")->status, "404");
    // Files land under Documents in a folder named after the lower-cased client id, then the file
    // type's folder, then the name.
    EXPECT_EQ(readFile(documentsFile("acme/Pdf/guide.pdf")), "0123456789");
    EXPECT_EQ(readFile(documentsFile("acme/Pdf/price list.pdf")), "prices");
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(documentsFile("acme/Pdf/gone.pdf")));

    // Each of the three names was fetched from the file server under the client id, the type's
    // server folder and the name. Every file request used the same content type as messages.
    auto seen = server.receivedFor("file");
    std::set<std::string> paths;
    for (const auto& r : seen) {
        paths.insert(r.path);
        EXPECT_EQ(r.contentType, "applicatioin/bin;charset=UTF-8");
    }
    EXPECT_EQ(paths,
        (std::set<std::string> { "/corvelle_saas/images/ACME/library/pdf/guide.pdf",
            "/corvelle_saas/images/ACME/library/pdf/price list.pdf",
            "/corvelle_saas/images/ACME/library/pdf/gone.pdf" }));
}

TEST_F(ProtocolRoad, DownloadLandsOnlyOnAGoodStatusAndOtherwiseLeavesTheDestinationAlone)
{
    // Each case sets how the server answers one file, then checks the reply status, whether
    // httpRsp marks a failure, what the destination holds afterwards, and how many requests were
    // made. A tries value of 0 leaves the count unchecked.
    const struct {
        const char* name;
        std::optional<int> status;  // what the server answers; nothing: the file
        const char* replyStatus;
        std::optional<std::string> destination;  // afterwards; nothing: no file
        size_t tries;
    } cases[] = {
        { "fresh.png", std::nullopt, "200", "new bytes", 1 },
        { "busy.png", 503, "999", "old bytes", 4 },
        { "refused.png", 403, "999", "old bytes", 4 },
        { "moved.png", 302, "999", "old bytes", 4 },
        { "removed.png", 404, "404", std::nullopt, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receiver->replies.clear();
        server.clearReceived();
        server.addFile("ACME", "product", c.name, "new bytes");
        server.setFileStatus(c.name, c.status);
        const std::string destination = documentsFile(std::string("acme/ProductImages/") + c.name);
        // The destination is pre-filled every round, so a bad answer that overwrote it would show.
        writeFile(destination, "old bytes");
        model->sendRequest(downloadOf({ c.name }, ClientFiles::FileType::ProductImage, ProgressType::None, receiver));
        ASSERT_TRUE(waitForReplies(1));
        EXPECT_EQ(receiver->replies[0]->status, c.replyStatus);
        // httpRsp is nonzero exactly when the status is 999, the failure status.
        EXPECT_EQ(receiver->replies[0]->httpRsp != 0, std::string(c.replyStatus) == "999");
        if (c.destination) {
            EXPECT_EQ(readFile(destination), *c.destination);
        } else {
            EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(destination));
        }
        if (c.tries) {
            EXPECT_EQ(server.receivedFor("file").size(), c.tries);
        }
        // Nothing of an answer that was not the file is kept to resume from.
        EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(
            DownloadRequest::partialPathFor("ACME", ClientFiles::FileType::ProductImage, c.name)));
    }
}

// A transfer cut half-way never puts its half file where the picture belongs:
// the destination keeps the old picture (or stays empty) unless the whole
// file came, and the next download lands the whole file.
TEST_F(ProtocolRoad, ACutDownloadNeverLeavesAHalfFileInPlace)
{
    const std::string whole = "0123456789abcdefghijklmnopqrstuv";
    // Each progress kind runs once with an empty destination and once with an older picture
    // already there.
    const struct {
        const char* name;
        ProgressType progressType;
        std::optional<std::string> before;
    } cases[] = {
        { "alone.png", ProgressType::None, std::nullopt },
        { "alone-old.png", ProgressType::None, "old bytes" },
        { "batch.png", ProgressType::Overall, std::nullopt },
        { "batch-old.png", ProgressType::Overall, "old bytes" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receiver->replies.clear();
        // The server is set to cut this file's body part-way, so the first transfer ends short.
        server.addFile("ACME", "product", c.name, whole);
        server.setFileFault(c.name, FakeCompanyServer::Fault::CutBody);
        const std::string destination = documentsFile(std::string("acme/ProductImages/") + c.name);
        if (c.before)
            writeFile(destination, *c.before);
        model->sendRequest(downloadOf({ c.name }, ClientFiles::FileType::ProductImage, c.progressType, receiver));
        ASSERT_TRUE(waitForReplies(1));
        // Draining runs work posted after the reply, so any file moves are finished before the
        // destination is checked.
        drainMainRunLoop();
        auto reply = downloadReply(receiver->replies, c.name);
        ASSERT_TRUE(reply);
        auto& files = NSFileManager::defaultManager();
        // The engine's own second try may resume from the bytes already received and finish with
        // 200. Otherwise the destination must hold exactly what it held before.
        if (reply->status == std::optional<std::string>("200")) {
            // Resumed from what came, on the engine's own second try.
            EXPECT_EQ(readFile(destination), whole);
        } else if (c.before) {
            EXPECT_EQ(readFile(destination), *c.before);
        } else {
            EXPECT_FALSE(files.fileExistsAtPath(destination));
        }
        // No stray file beside the pictures.
        for (const auto& name :
            files.contentsOfDirectoryAtPath(documentsFile("acme/ProductImages")).value_or(std::vector<std::string>())) {
            EXPECT_TRUE(std::string(name).find(".partial") == std::string::npos) << name;
        }

        // The server mended: the next download lands the whole file.
        receiver->replies.clear();
        // With the fault removed, a second download of the same name must land the whole file and
        // leave no partial file for it.
        server.setFileFault(c.name, FakeCompanyServer::Fault::None);
        model->sendRequest(downloadOf({ c.name }, ClientFiles::FileType::ProductImage, c.progressType, receiver));
        ASSERT_TRUE(waitForReplies(1));
        drainMainRunLoop();
        EXPECT_EQ(downloadReply(receiver->replies, c.name)->status, "200");
        EXPECT_EQ(readFile(destination), whole);
        EXPECT_FALSE(files.fileExistsAtPath(
            DownloadRequest::partialPathFor("ACME", ClientFiles::FileType::ProductImage, c.name)));
    }
}

TEST_F(ProtocolRoad, ResumeAsksForTheRestAndARefusedRangeStartsAfresh)
{
    const struct {
        const char* partial;
        const char* firstRange;
    } cases[] = {
        { "0123", "bytes=4-" },
        // Longer than the server's file: the range is refused (416) and the partial file dropped.
        { "0123456789AB", "bytes=12-" },
    };
    // The server holds a 10-byte guide.pdf, and each case starts from a different partial file.
    server.addFile("ACME", "library/pdf", "guide.pdf", "0123456789");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partial);
        receiver->replies.clear();
        server.clearReceived();
        // The partial file is written at the path DownloadRequest itself uses, so the next
        // download finds it and resumes from its length.
        const std::string partial = DownloadRequest::partialPathFor("ACME", ClientFiles::FileType::Pdf, "guide.pdf");
        writeFile(partial, c.partial);
        model->sendRequest(
            downloadOf({ "guide.pdf" }, ClientFiles::FileType::Pdf, ProgressType::Percentages, receiver));
        ASSERT_TRUE(waitForReplies(1));
        EXPECT_EQ(receiver->replies[0]->status, "200");
        EXPECT_EQ(readFile(documentsFile("acme/Pdf/guide.pdf")), "0123456789");
        EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(partial));
        auto seen = server.receivedFor("file");
        ASSERT_FALSE(seen.empty());
        // With 4 bytes kept, the first request asks for bytes=4-. With 12 bytes kept of a 10-byte
        // file, it asks for bytes=12-, which is refused, and the download starts over.
        EXPECT_EQ(seen[0].range, c.firstRange);
        // A single request means the ranged request was answered. Several requests mean the last
        // one went without a Range header and fetched the whole file.
        EXPECT_EQ(seen.back().range, seen.size() == 1 ? c.firstRange : "");
    }
}

TEST_F(ProtocolRoad, PartialFilesAreKeptApartByClientAndType)
{
    server.addFile("ACME", "library/pdf", "guide.pdf", "0123456789");
    // Another client's partial file of the same name, and one of another type.
    writeFile(DownloadRequest::partialPathFor("OTHER", ClientFiles::FileType::Pdf, "guide.pdf"), "xxxxx");
    writeFile(DownloadRequest::partialPathFor("ACME", ClientFiles::FileType::ProductImage, "guide.pdf"), "yyyyy");
    model->sendRequest(downloadOf({ "guide.pdf" }, ClientFiles::FileType::Pdf, ProgressType::Percentages, receiver));
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(server.receivedFor("file").at(0).range, "");
    EXPECT_EQ(readFile(documentsFile("acme/Pdf/guide.pdf")), "0123456789");
    EXPECT_EQ(readFile(DownloadRequest::partialPathFor("OTHER", ClientFiles::FileType::Pdf, "guide.pdf")), "xxxxx");
}

TEST_F(ProtocolRoad, UnsafeNamesAreAnsweredAsMissingWithoutATransfer)
{
    // Empty, dot, dot-dot, parent-relative, backslashed and NUL-carrying names each get a 404
    // reply of their own.
    auto message = downloadOf({ "", ".", "..", "../escape.png", "a\\b.png", std::string("a\0b", 3) },
        ClientFiles::FileType::ProductImage, ProgressType::None, receiver);
    model->sendRequest(message);
    ASSERT_TRUE(waitForReplies(6));
    for (const auto& reply : receiver->replies)
        EXPECT_EQ(reply->status, "404");

    // A client id from the server that would leave the Documents folder.
    receiver->replies.clear();
    // A client id of .. would put downloads above Documents. The download is answered 404 with no
    // request to the file server, and no ProductImages folder appears under home.
    LoginMode::sharedInstance()->setClientID(std::string(".."));
    server.addFile("..", "product", "chair.png", "bytes");
    model->sendRequest(downloadOf({ "chair.png" }, ClientFiles::FileType::ProductImage, ProgressType::None, receiver));
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(receiver->replies[0]->status, "404");
    EXPECT_TRUE(server.receivedFor("file").empty());
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(home.path() + "/ProductImages"));
}

TEST_F(ProtocolRoad, PercentagesOnlyFromAKnownLength)
{
    // shouldReportChunk is forced to return true so that every chunk reports progress, not only
    // the ones a timing rule would pick.
    transport->shouldReportChunk = [] { return true; };
    std::string big(300 * 1024, 'x');
    server.addFile("ACME", "library/pdf", "known.pdf", big);
    server.addFile("ACME", "library/pdf", "unknown.pdf", big);
    // A 300 KiB file with a known length gives fractions above 0 that never fall and end at
    // exactly 1.
    model->sendRequest(downloadOf({ "known.pdf" }, ClientFiles::FileType::Pdf, ProgressType::Percentages, receiver));
    ASSERT_TRUE(waitForReplies(1));
    ASSERT_FALSE(receiver->percents.empty());
    float previous = 0;
    for (const auto& info : receiver->percents) {
        EXPECT_EQ(info->fileName, "known.pdf");
        EXPECT_GT(info->downloadPercent, 0.0f);
        EXPECT_LE(info->downloadPercent, 1.0f);
        EXPECT_GE(info->downloadPercent, previous);
        previous = info->downloadPercent;
    }
    EXPECT_FLOAT_EQ(previous, 1.0f);

    receiver->percents.clear();
    // Chunked replies carry no length, so no percentage can be computed. None is reported, yet the
    // file still lands whole.
    server.setChunkedFiles(true);
    model->sendRequest(downloadOf({ "unknown.pdf" }, ClientFiles::FileType::Pdf, ProgressType::Percentages, receiver));
    // Replies are not cleared after the first download, so this file's reply is at index 1.
    ASSERT_TRUE(waitForReplies(2));
    EXPECT_EQ(receiver->replies[1]->status, "200");
    EXPECT_TRUE(receiver->percents.empty());
    EXPECT_EQ(readFile(documentsFile("acme/Pdf/unknown.pdf")), big);
}

TEST_F(ProtocolRoad, ABatchReportsItsEndHoweverItsDownloadsEnd)
{
    server.addFile("ACME", "product", "a.png", "a");
    server.addFile("ACME", "product", "slow.png", "s");
    server.setFileFault("slow.png", FakeCompanyServer::Fault::Stall);
    model->sendRequest(downloadOf({ "a.png", "missing.png", "../bad.png", "slow.png" },
        ClientFiles::FileType::ProductImage, ProgressType::Overall, receiver));
    // Three of the four answer: the fetched file, the missing one and the bad name. The stalled
    // file keeps the batch's progress below 1.
    ASSERT_TRUE(waitForReplies(3));
    EXPECT_TRUE(receiver->progress.empty() || receiver->progress.back() < 1.0f);
    // Cancelling the last one by name ends the batch without a reply for it.
    model->cancelDownloadReuest("slow.png");
    // Once the stalled file is cancelled, the batch reports 1, and draining confirms that no
    // fourth reply follows.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !receiver->progress.empty() && receiver->progress.back() == 1.0f; }));
    drainMainRunLoop();
    EXPECT_EQ(receiver->replies.size(), 3u);
    EXPECT_EQ(downloadReply(receiver->replies, "a.png")->status, "200");
    EXPECT_EQ(downloadReply(receiver->replies, "missing.png")->status, "404");
    EXPECT_EQ(downloadReply(receiver->replies, "../bad.png")->status, "404");

    // A name that is not downloading changes nothing.
    model->cancelDownloadReuest("nothing.png");
    // CancelDownLoadWithName returns 0 for a name that matches no download.
    EXPECT_EQ(transport->CancelDownLoadWithName("nothing.png"), 0);
}

TEST_F(ProtocolRoad, LostNetworkCancelsOnlyTheBatchDownloads)
{
    server.addFile("ACME", "product", "batch.png", "b");
    server.addFile("ACME", "product", "single.png", "s");
    server.setFileFault("batch.png", FakeCompanyServer::Fault::Stall);
    // The single download is answered after a while, unless it is cancelled.
    server.setFileFault("single.png", FakeCompanyServer::Fault::Stall, 5);
    model->sendRequest(
        downloadOf({ "batch.png" }, ClientFiles::FileType::ProductImage, ProgressType::Overall, receiver));
    model->sendRequest(
        downloadOf({ "single.png" }, ClientFiles::FileType::ProductImage, ProgressType::Percentages, receiver));
    // Both downloads must have reached the server before the network loss is posted.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return server.received().size() >= 2; }));
    NSNotificationCenter::defaultCenter().postNotificationName(kNetUnconnectNotification);
    ASSERT_TRUE(waitForReplies(1));
    // Only the batch download is answered, as 999 with httpRsp 1. The single download stays in the
    // current download queue.
    auto reply = std::dynamic_pointer_cast<DownloadRst>(receiver->replies[0]);
    EXPECT_EQ(reply->fileName, "batch.png");
    EXPECT_EQ(reply->status, "999");
    EXPECT_EQ(reply->httpRsp, 1);
    EXPECT_EQ(transport->currentDownloadQueue().requestsCount(), 1);
    // The single download went on: the next and last reply is its file.
    ASSERT_TRUE(waitForReplies(2, 20));
    drainMainRunLoop();
    ASSERT_EQ(receiver->replies.size(), 2u);
    auto single = std::dynamic_pointer_cast<DownloadRst>(receiver->replies[1]);
    EXPECT_EQ(single->fileName, "single.png");
    EXPECT_EQ(single->status, "200");
}

TEST_F(ProtocolRoad, LostNetworkAnswersEveryBatchDownloadOnceRunningOrWaiting)
{
    // Three run at a time: two of these five are still waiting in the queue
    // when the network goes, and their requester must hear of them too.
    const std::vector<std::string> names { "b1.png", "b2.png", "b3.png", "b4.png", "b5.png" };
    for (const auto& name : names) {
        server.addFile("ACME", "product", name, "b");
        server.setFileFault(name, FakeCompanyServer::Fault::Stall);
    }
    model->sendRequest(downloadOf(names, ClientFiles::FileType::ProductImage, ProgressType::Overall, receiver));
    // Three requests at the server means the first three are running and two are still waiting.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return server.received().size() >= 3; }));
    NSNotificationCenter::defaultCenter().postNotificationName(kNetUnconnectNotification);
    ASSERT_TRUE(waitForReplies(names.size()));
    drainMainRunLoop();
    // Each of the five names gets exactly one 999 reply with httpRsp 1, and the download queue
    // ends empty.
    EXPECT_EQ(receiver->replies.size(), names.size());
    for (const auto& name : names) {
        auto reply = downloadReply(receiver->replies, name);
        ASSERT_TRUE(reply) << name;
        EXPECT_EQ(reply->status, "999") << name;
        EXPECT_EQ(reply->httpRsp, 1) << name;
    }
    EXPECT_EQ(transport->downloadQueue().requestsCount(), 0);
}

TEST_F(ProtocolRoad, FailedMessageIsSentOnceMoreThreeSecondsLaterThenAnsweredAsANetworkError)
{
    ScopedManualClock clock;
    // The user-info endpoint drops its connection every time it is asked.
    server.setFault(FakeCompanyServer::kUserInfo, FakeCompanyServer::Fault::Drop);
    auto message = std::make_shared<RequestGetUserinfo>();
    message->setReceiveDelegete(receiver);
    const int tag = model->sendRequest(message);
    // The engine may already have tried the dropped connection again by the time the pump looks.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !server.received().empty(); }, 10));
    const double firstFailure = Clock::now();
    ASSERT_TRUE(waitForReplies(1, 20));
    // The single reply arrives no sooner than three seconds after the first failure, after at
    // least two requests, with status 999 and the text Network error.
    EXPECT_GE(Clock::now() - firstFailure, 3.0);
    // The engine may itself try a dropped connection again; the transport's own retry makes it at least two.
    EXPECT_GE(server.receivedFor(FakeCompanyServer::kUserInfo).size(), 2u);
    drainMainRunLoop();
    EXPECT_EQ(receiver->replies.size(), 1u);
    EXPECT_EQ(receiver->replies[0]->status, "999");
    EXPECT_EQ(receiver->replies[0]->message, "Network error");
    EXPECT_EQ(receiver->replies[0]->requestCode, tag);
    EXPECT_NE(receiver->replies[0]->httpRsp, 0);
}

TEST_F(ProtocolRoad, CancelledRequestsAreNeverRetried)
{
    ScopedManualClock clock;
    server.setFault(FakeCompanyServer::kUserInfo, FakeCompanyServer::Fault::Stall);
    server.addFile("ACME", "product", "slow.png", "s");
    server.setFileFault("slow.png", FakeCompanyServer::Fault::Stall);
    auto message = std::make_shared<RequestGetUserinfo>();
    message->setReceiveDelegete(receiver);
    model->sendRequest(message);
    model->sendRequest(
        downloadOf({ "slow.png" }, ClientFiles::FileType::ProductImage, ProgressType::Percentages, receiver));
    // Cancelled while under way: the message has started, the download has reached the server.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] {
        auto messages = transport->messageQueue().operations();
        return !messages.empty() && messages.front()->isExecuting() && !server.receivedFor("file").empty();
    }));
    transport->messageQueue().cancelAllOperations();
    transport->currentDownloadQueue().cancelAllOperations();
    // Each cancelled request is answered once, as 999 with httpRsp 1.
    ASSERT_TRUE(waitForReplies(2));
    for (const auto& reply : receiver->replies) {
        EXPECT_EQ(reply->status, "999");
        EXPECT_EQ(reply->httpRsp, 1);
    }
    // Ten seconds covers the three-second resend delay. Nothing is queued again and no further
    // reply arrives.
    advanceClock(10);
    EXPECT_EQ(transport->messageQueue().requestsCount(), 0);
    EXPECT_EQ(transport->currentDownloadQueue().requestsCount(), 0);
    EXPECT_EQ(receiver->replies.size(), 2u);
}

TEST_F(ProtocolRoad, LockedUserStatusGoesToTheApplicationNotTheReceiver)
{
    // Status 114 on user info goes to the application's locked-user hook, together with the status
    // text it resolves to. The receiver hears nothing.
    server.setStatus(FakeCompanyServer::kUserInfo, "114");
    auto message = std::make_shared<RequestGetUserinfo>();
    message->setReceiveDelegete(receiver);
    model->sendRequest(message);
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return !services.lockedUserCalls.empty(); }));
    drainMainRunLoop();
    ASSERT_EQ(services.lockedUserCalls.size(), 1u);
    EXPECT_EQ(services.lockedUserCalls[0].first, "114");
    EXPECT_EQ(services.lockedUserCalls[0].second, "No status");  // "114" has no text of its own here
    EXPECT_TRUE(receiver->replies.empty());
}

TEST_F(ProtocolRoad, RepliesForForgottenTagsAreDropped)
{
    server.setFault(FakeCompanyServer::kUserInfo, FakeCompanyServer::Fault::Stall);
    // There are two ways to forget the pending tag: cancel everything, or remove the receiver's
    // requests. The server stalls, so no real reply can arrive in between.
    const std::function<void(NetworkModel&)> forgetters[] = {
        [](NetworkModel& m) { m.cancelAllRequests(); },
        [this](NetworkModel& m) { m.removeAllReuest(receiver.get()); },
    };
    for (const auto& forget : forgetters) {
        auto message = std::make_shared<RequestGetUserinfo>();
        message->setReceiveDelegete(receiver);
        const int tag = model->sendRequest(message);
        forget(*model);
        // A hand-built reply carrying the forgotten tag is fed straight to ReciveHttpRespond and
        // must be dropped, because no entry for that tag is left.
        auto late = std::make_shared<RequestInfoBase>();
        late->requestType = RequestType::Message;
        late->requestCode = tag;
        late->cmdCode = CommandCode::GetUserinfo;
        const std::string text = FakeCompanyServer::replyText(Value(""), "200");
        late->recData = ::Data(text.begin(), text.end());
        model->ReciveHttpRespond(late);
        EXPECT_TRUE(receiver->replies.empty());
    }
}

TEST_F(ProtocolRoad, CancellingByDownloadIdStopsEveryFileOfThatMessageQuietly)
{
    for (const char* name : { "s1.png", "s2.png", "s3.png" }) {
        server.addFile("ACME", "product", name, "s");
        server.setFileFault(name, FakeCompanyServer::Fault::Stall);
    }
    // The other message's file is answered after a while.
    server.setFileFault("s3.png", FakeCompanyServer::Fault::Stall, 5);
    auto first
        = downloadOf({ "s1.png", "s2.png" }, ClientFiles::FileType::ProductImage, ProgressType::Percentages, receiver);
    auto second = downloadOf({ "s3.png" }, ClientFiles::FileType::ProductImage, ProgressType::Percentages, receiver);
    model->sendRequest(first);
    model->sendRequest(second);
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return server.received().size() >= 3; }));
    // Cancelling the first message's downloadId stops both of its files. Only s3's download is
    // left in the current queue, and the cancelled files send no reply.
    transport->CancelDownLoadRequest(first->downloadId);
    EXPECT_TRUE(pumpMainRunLoopUntil([&] { return transport->currentDownloadQueue().requestsCount() == 1; }, 10));
    EXPECT_TRUE(receiver->replies.empty());
    // The cancelled files stay quiet: the only reply, when it comes, is the other message's.
    ASSERT_TRUE(waitForReplies(1, 20));
    drainMainRunLoop();
    ASSERT_EQ(receiver->replies.size(), 1u);
    auto reply = std::dynamic_pointer_cast<DownloadRst>(receiver->replies[0]);
    EXPECT_EQ(reply->fileName, "s3.png");
    EXPECT_EQ(reply->status, "200");
}

TEST_F(ProtocolRoad, AFailedDeliveryReachesTheReceiverEvenWithTheLockedUserStatus)
{
    server.setFault(FakeCompanyServer::kUserInfo, FakeCompanyServer::Fault::Stall);
    auto message = std::make_shared<RequestGetUserinfo>();
    message->setReceiveDelegete(receiver);
    const int tag = model->sendRequest(message);
    // A failure with httpRsp 2 and status 114 is fed straight to ReciveDidFailed. It reaches the
    // receiver with its status, httpRsp and tag unchanged, and the locked-user hook is not called.
    auto failed = std::make_shared<RequestInfoBase>();
    failed->requestType = RequestType::Message;
    failed->requestCode = tag;
    failed->cmdCode = CommandCode::GetUserinfo;
    failed->httpRsp = 2;
    const std::string text = FakeCompanyServer::replyText(Value(""), "114");
    failed->recData = ::Data(text.begin(), text.end());
    model->ReciveDidFailed(failed);
    ASSERT_EQ(receiver->replies.size(), 1u);
    EXPECT_EQ(receiver->replies[0]->status, "114");
    EXPECT_EQ(receiver->replies[0]->httpRsp, 2);
    EXPECT_EQ(receiver->replies[0]->requestCode, tag);
    EXPECT_TRUE(services.lockedUserCalls.empty());
    // The entry is gone: the real reply, when it comes, is dropped.
    model->ReciveHttpRespond(failed);
    EXPECT_EQ(receiver->replies.size(), 1u);
}

TEST_F(ProtocolRoad, FileAddressesJoinTheFileServerAndThePath)
{
    // By default both the message and file URLs use the local host with the server's port.
    const std::string host = "http://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(transport->GetFileURL(std::string("/corvelle_saas/images/a.png")), host + "/corvelle_saas/images/a.png");
    // A missing path gives an empty URL.
    EXPECT_EQ(transport->GetFileURL(std::nullopt), "");
    // The space in the header becomes %20, while the semicolon and question mark pass through
    // unchanged.
    EXPECT_EQ(transport->GetMsgURLWithHeader("SyncServer;S 1?"), host + "/CorvelleSaas/SyncServer;S%201?");

    // A host setting that names https takes each server there; the scheme
    // is compared in any case and stays out of the host.
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The IP and ImageIP settings choose the message and file hosts. Their scheme is matched in
    // any case and written in lower case, and the server's port is still appended.
    defaults->setObjectForKey(Value("https://msg.example"), "IP");
    defaults->setObjectForKey(Value("HTTPS://files.example"), "ImageIP");
    const std::string port = ":" + std::to_string(server.port());
    EXPECT_EQ(transport->GetMsgURLWithHeader("Vendor"), "https://msg.example" + port + "/CorvelleSaas/Vendor");
    EXPECT_EQ(transport->GetFileURL(std::string("/a.png")), "https://files.example" + port + "/a.png");
    // The upload URL uses the message host with the fixed port 8080.
    EXPECT_EQ(transport->GetUploadFileURL(), "https://msg.example:8080/CorvelleSaas");
    // Setting the message host back to http takes message URLs off https again.
    defaults->setObjectForKey(Value("http://msg.example"), "IP");
    EXPECT_EQ(transport->GetMsgURLWithHeader("Vendor"), "http://msg.example" + port + "/CorvelleSaas/Vendor");
}

TEST_F(ProtocolRoad, FileNamesWithQueryAndFragmentMarksFetchTheirOwnFile)
{
    // Decoy files named what and no sit on the server. A ? or # read as a query or fragment mark
    // would fetch a decoy instead of the named file.
    server.addFile("ACME", "library/pdf", "what?.pdf", "question");
    server.addFile("ACME", "library/pdf", "what", "wrong file");
    server.addFile("ACME", "library/pdf", "no#1.pdf", "number");
    server.addFile("ACME", "library/pdf", "no", "wrong file");
    model->sendRequest(
        downloadOf({ "what?.pdf", "no#1.pdf" }, ClientFiles::FileType::Pdf, ProgressType::Percentages, receiver));
    // Both names must be answered 200 and land with their own contents under their full names.
    ASSERT_TRUE(waitForReplies(2));
    EXPECT_EQ(downloadReply(receiver->replies, "what?.pdf")->status, "200");
    EXPECT_EQ(downloadReply(receiver->replies, "no#1.pdf")->status, "200");
    EXPECT_EQ(readFile(documentsFile("acme/Pdf/what?.pdf")), "question");
    EXPECT_EQ(readFile(documentsFile("acme/Pdf/no#1.pdf")), "number");
}
