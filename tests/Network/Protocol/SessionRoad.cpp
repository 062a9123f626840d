/*
 * Drives the fixture's device through the real session and sync code against the fake company
 * server. SetUp saves the protocol and session service tables, swaps their hooks for recorders and
 * the fixture's language table, fills the server and points settings at it. TearDown cancels and
 * drains traffic, stops the server, frees the singletons and puts the saved tables back. signIn
 * and synchronise start the real model, then pump the main run loop until a delegate event shows
 * an outcome. commands condenses what the server received into a short list that tests can
 * compare.
 */
#include "SessionRoad.h"

#include "Classes/Customer/CustomerDataModel.h"
#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Network/Protocol/HttpNetworkCtrl.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "support/RequestsDrain.h"
#include "support/ServerSettings.h"

#include <algorithm>

bool RecordingLoginDelegate::has(const std::string& event) const
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

bool RecordingSyncDelegate::has(const std::string& event) const
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

void SessionRoad::SetUp()
{
    // These copies are written back in TearDown, so the lambdas installed below, which capture
    // this fixture, stay in the service tables only while it lives.
    m_savedProtocol = ProtocolServices::services();
    m_savedSession = SessionServices::services();
    m_savedProviders = SessionServices::providers();
    auto& protocol = ProtocolServices::services();
    protocol.languageText = [this](const std::string& key) -> std::optional<std::string> {
        auto it = language.find(key);
        return it == language.end() ? std::nullopt : std::optional(it->second);
    };
    protocol.currentVersion = [] { return std::string("2.1"); };
    protocol.logoutWithLockedUser
        = [this](const std::string& status, const std::optional<std::string>&) { lockedUser.push_back(status); };
    auto& session = SessionServices::services();
    session.beginBlockWait = [this](const std::string& text, double) { waitBox.push_back("begin"); };
    session.endBlockWait = [this] { waitBox.push_back("end"); };
    session.waitMsgBoxtag = [] { return 0; };
    // Stands for the frame's unpacking, which leaves the client's SkinImages folder.
    SessionServices::providers().unpackSkin = [this] {
        ++skinUnpacked;
        return NSFileManager::defaultManager().createDirectoryAtPathWithIntermediateDirectories(
            documents("acme/SkinImages"), true);
    };

    server.setAccount("ACME", "sales1", { "secret" });
    server.addFile("ACME", "", "SkinImages.zip", "PK\x05\x06" + std::string(18, '\0'));
    server.addFile("ACME", "product", "chair.png", "full image");
    server.addFile("ACME", "product", "chair_t.png", "thumb image");
    server.addFile("ACME", "icon", "logo.png", "icon");
    server.addFile("ACME", "library/cover_image", "catalogue.png", "cover");
    ASSERT_TRUE(server.start());
    pointSettingsAtServer(server);
    HttpNetworkCtrl::sharedInstance()->shouldReportChunk = [] { return false; };
}

void SessionRoad::TearDown()
{
    // Pending requests are cancelled and the run loop drained before the server stops and the
    // singletons are freed, so queued callbacks finish while their targets still exist.
    cancelAllRequestsAndDrainTransport();
    drainMainRunLoop();
    server.stop();
    freeSession();
    ProtocolServices::services() = m_savedProtocol;
    SessionServices::services() = m_savedSession;
    SessionServices::providers() = m_savedProviders;
}

void SessionRoad::freeSession()
{
    SyncModel::freeInstance();
    LoginMode::freeInstance();
    CustomerDataModel::freeInstance();
    ConfigManager::freeInstance();
    DataAccessManager::releaseDataModel();
}

bool SessionRoad::signIn(const std::string& password, bool autoLogin)
{
    auto session = LoginMode::sharedInstance();
    session->setDelegate(loginDelegate);
    auto info = std::make_shared<LoginInfo>();
    info->accountId = "sales1";
    info->passWord = password;
    info->clientId = "ACME";
    info->deviceId = "DEV-1";
    // Events recorded by earlier sign-ins are skipped by starting the scan at this index.
    size_t before = loginDelegate->events.size();
    session->loginIsFromInputIsAutoLogin(info, true, autoLogin);
    // Any event other than "button" ends the wait: "button", "error:Wrong password" stops at the
    // error, and signIn then returns false because the last event is not "success".
    bool ended = pumpMainRunLoopUntil(
        [&] {
            for (size_t i = before; i < loginDelegate->events.size(); ++i) {
                if (loginDelegate->events[i] != "button")
                    return true;
            }
            return false;
        },
        30);
    // The skin's finish report may still be on its way.
    auto transport = HttpNetworkCtrl::sharedInstance();
    // The run loop is pumped again until the transport's queue is empty, so no request is still
    // running when the caller inspects the server.
    pumpMainRunLoopUntil([&] { return transport->messageQueue().requestsCount() == 0; }, 10);
    drainMainRunLoop();
    return ended && loginDelegate->events.back() == "success";
}

bool SessionRoad::synchroniseProductReply(const Value& content, bool whole)
{
    server.setContent(FakeCompanyServer::kSyncProduct, content);
    // The same content is served under both commands, so the reply is identical whether the run
    // asks for everything or only for changes.
    server.setContent(std::string(FakeCompanyServer::kSyncProduct) + FakeCompanyServer::kChanges, content);
    if (whole)
        NSUserDefaults::standardUserDefaults()->removeObjectForKey("ACME-ProductSynced");
    server.clearReceived();
    return synchronise();
}

bool SessionRoad::synchronise()
{
    auto sync = SyncModel::sharedInstance();
    sync->setDelegate(syncDelegate);
    // Clearing here scopes has() to this run; progress_ is not cleared and keeps accumulating.
    syncDelegate->events.clear();
    sync->startSync();
    bool ended = pumpMainRunLoopUntil(
        [&] {
            return syncDelegate->has("finished")
                || std::any_of(syncDelegate->events.begin(), syncDelegate->events.end(),
                    [](const std::string& e) { return e.rfind("break:", 0) == 0; });
        },
        60);
    // What the screen does when the run stops.
    sync->resetDownloadProgress();
    // A run that stopped on a break ends the wait but returns false.
    return ended && syncDelegate->has("finished");
}

std::vector<std::string> SessionRoad::commands() const
{
    std::vector<std::string> out;
    for (const auto& r : server.received()) {
        if (r.command == "file") {
            // Only the last path segment is kept, so a request for "product/chair.png" becomes
            // "file:chair.png".
            out.push_back("file:" + r.path.substr(r.path.rfind('/') + 1));
            continue;
        }
        if (r.command == FakeCompanyServer::kVersion)
            continue;
        std::string name = r.command;
        if (r.command == FakeCompanyServer::kSyncFinished)
            name += ":" + r.parameters["tableType"].stringValue();
        out.push_back(name);
    }
    return out;
}

bool SessionRoad::exists(const std::string& relative) const
{
    return NSFileManager::defaultManager().fileExistsAtPath(documents(relative));
}
