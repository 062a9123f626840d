/*
 * Runs a sync as one chain of requests. startSync logs in first when not online; requestSync
 * resets the run's state and picks the first phase from the shown sections; each reply then comes
 * back through ReciveHttpRespondInfo to its phase handler. The run ends with finish reports for
 * product, file and customer, each sent only after the previous one succeeds, and finishedSync
 * then stamps the time and tells the delegate. m_fileSavesOk and m_customerSavesOk carry whether
 * this run's saves held from the phases to those reports.
 */
#include "Network/Protocol/SyncModel.h"

#include "Database/ClientFiles.h"
#include "Database/ConfigManager.h"
#include "Database/SharedNames.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/NetworkModel.h"
#include "Network/Protocol/ProtocolServices.h"
#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SyncCommands.h"
#include "Platform/Foundation/BackgroundWork.h"
#include "Platform/Foundation/NSDate.h"
#include "Platform/Foundation/NSDateFormatter.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Foundation/PerformRequests.h"

#include <mutex>

// The run from its start to its finish reports, and the replies' dispatch;
// each phase's steps are beside it in SyncProductPhase, SyncLibraryPhase,
// SyncPicturePhase, SyncThumbnails and SyncCustomerPhase, the progress
// arithmetic in SyncProgress.

namespace {

std::mutex& classLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<SyncModel>& slot()
{
    static std::shared_ptr<SyncModel> instance;
    return instance;
}

// Settings keys are per client id, so one client's synced marks and last sync time do not apply to
// another.
std::string clientKey(const std::string& suffix)
{
    return LoginMode::clientKey(LoginMode::sharedInstance()->clientID(), suffix);
}

}  // namespace

std::shared_ptr<SyncModel> SyncModel::sharedInstance()
{
    std::lock_guard<std::mutex> guard(classLock());
    if (!slot()) {
        slot() = std::make_shared<SyncModel>();
        // The observer holds only a weak pointer, so the registration does not keep the instance
        // alive; the destructor removes it by this pointer.
        std::weak_ptr<SyncModel> weak = slot();
        NSNotificationCenter::defaultCenter().addObserver(
            slot().get(), kNetUnconnectNotification, [weak](const NSNotification&) {
                if (auto self = weak.lock())
                    self->netUnconnect();
            });
    }
    return slot();
}

void SyncModel::freeInstance()
{
    // The instance is moved out under the lock but released after the guard closes, so its
    // destructor, which waits on thumbnail tasks, runs without classLock held; another holder may
    // still keep it alive.
    std::shared_ptr<SyncModel> ending;
    {
        std::lock_guard<std::mutex> guard(classLock());
        ending = std::move(slot());
        slot().reset();
    }
}

SyncModel::SyncModel()
    : m_thumbnailQueue(dispatch_queue_create("SyncModel.thumbnails", DISPATCH_QUEUE_SERIAL))
{
    createAllDirectorys();
}

SyncModel::~SyncModel()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
    PerformRequests::cancelPreviousPerformRequests(this);
    // A thumbnail under way is finished (no half-written file), the rest left undone.
    for (const auto& task : m_thumbnailTasks)
        task->cancel();
    // Every task is told to stop in the first loop before any is waited on in the second.
    for (const auto& task : m_thumbnailTasks)
        task->cancelAndWait();
}

void SyncModel::createAllDirectorys()
{
    auto clientId = LoginMode::sharedInstance()->clientID();
    // Without a usable client id no folders are made; otherwise they sit under the lowercased
    // client id.
    if (!LoginMode::isUsableClientId(clientId))
        return;
    std::string client = NSString::lowercaseString(*clientId);
    for (const char* folder : { "ProductImages/", "CatalogImages/", "ConfigImages/", "LibraryImages/", "Pdf/", "Video/",
             "Excel/", "Word/", "Keynote/", "tempDownload/" })
        ClientFiles::createDirectoryifNeed(client + "/" + folder);
}

int SyncModel::send(const std::shared_ptr<RequestInterfaceBase>& request)
{
    // shared_from_this needs the instance owned by a shared_ptr, as sharedInstance makes it; the
    // reply comes back to ReciveHttpRespondInfo.
    request->setReceiveDelegete(shared_from_this());
    return NetworkModel::sharedInstance()->sendRequest(request);
}

void SyncModel::setFlag(const std::string& key) { ConfigManager::sharedInstance()->flagDic()[key] = "YES"; }

void SyncModel::markSynced(const std::string& suffix)
{
    // needSyncAll takes any stored string as synced, so this makes later requests for the group
    // incremental.
    NSUserDefaults::standardUserDefaults()->setObjectForKey(Value("synced"), clientKey(suffix));
}

// ---- Starting ----

void SyncModel::startSync()
{
    if (LoginMode::sharedInstance()->loginType() == LoginMode::kLoginTypeOnline) {
        requestSync();
        return;
    }
    // The login reply sees ContinueSync and starts requestSync on success or breaks the run on
    // failure.
    m_needWork = NeedWork::ContinueSync;
    requestLogin();
}

void SyncModel::startSyncData()
{
    if (auto delegate = m_delegate.lock())
        delegate->startSyncData();
}

void SyncModel::requestLogin()
{
    auto info = LoginMode::sharedInstance()->loginInfo();
    auto request = std::make_shared<RequestLogin>();
    request->userName = info->accountId;
    request->passWord = info->passWord;
    request->clientID = info->clientId;
    request->deviceID = info->deviceId;
    send(request);
}

void SyncModel::loadByConfig()
{
    auto config = ConfigManager::sharedInstance();
    m_isCatalogOnshow = config->isOnShow(1);
    m_isCustomerOnShow = config->isOnShow(2);
    m_isSalesLibraryOnShow = config->isOnShow(4);
}

void SyncModel::requestSync()
{
    m_retryImageArry.clear();
    // Reset each run so that only this run's failed saves keep the finish reports from marking
    // groups synced.
    m_fileSavesOk = true;
    m_customerSavesOk = true;
    auto session = LoginMode::sharedInstance();
    session->getUserinfo();
    session->getRuntimeConfig();
    loadByConfig();
    m_isDownloading = true;
    m_existFilesRat = 0;
    // The first phase is the first shown section in the order catalogue, library, customers.
    if (m_isCatalogOnshow) {
        requestProductTables();
    } else if (m_isSalesLibraryOnShow) {
        getProgressProduct();
    } else if (m_isCustomerOnShow) {
        getCustomerSync();
    } else {
        // Nothing to fetch: the run is over at once rather than waiting for a
        // reply that will never come.
        finishedSync();
    }
}

std::string SyncModel::needSyncAll(const std::optional<std::string>& suffix) const
{
    // Example: with sync-all set or no suffix, "true"; otherwise "false" once markSynced has
    // stored a string under this client's key, and "true" before that.
    if (m_isSyncAllData || !suffix)
        return "true";
    Value stored = NSUserDefaults::standardUserDefaults()->objectForKey(clientKey(*suffix));
    return stored.isString() ? "false" : "true";
}

void SyncModel::breakSync(const std::string& message)
{
    if (auto delegate = m_delegate.lock())
        delegate->breakSync(message);
    // The delegate hears of the break before every pending request is cancelled.
    NetworkModel::sharedInstance()->cancelAllRequests();
}

void SyncModel::netUnconnect()
{
    if (m_isDownloading)
        breakSync(ProtocolServices::languageText("NETWORKPOOR").value_or(std::string()));
}

// ---- Replies ----

void SyncModel::ReciveHttpRespondInfo(const std::shared_ptr<NetBaseRst>& reply)
{
    if (!reply)
        return;
    // Holds the instance for the whole dispatch, even if freeInstance drops the shared one
    // meanwhile.
    auto self = shared_from_this();
    // Status 207 logs the user out and ends handling here, whatever the command.
    if (reply->status == std::optional<std::string>("207")) {
        ProtocolServices::logoutWithLockedUser("207", reply->message);
        return;
    }
    switch (reply->cmdCode) {
    case CommandCode::Login:
        if (LoginMode::sharedInstance()->applyReloginReply(*reply)) {
            if (m_needWork == NeedWork::ContinueSync)
                requestSync();
        } else if (m_needWork == NeedWork::ContinueSync) {
            breakSync(reply->message.value_or(std::string()));
        }
        break;
    case CommandCode::SyncAllTable:
        // A reply of another type casts to null, which the icon, file and customer handlers treat
        // as a failed reply.
        getAllSyncTablesRespond(std::dynamic_pointer_cast<SyncAllTableRst>(reply));
        break;
    case CommandCode::SyncIconTable:
        getIconSyncTablesRespond(std::dynamic_pointer_cast<SyncIconTableRst>(reply));
        break;
    case CommandCode::SyncFileTable:
        getFilesSyncTablesRespond(std::dynamic_pointer_cast<SyncFileTableRst>(reply));
        break;
    case CommandCode::SyncCustomerTable:
        getCustomerSyncRespond(std::dynamic_pointer_cast<SyncCustomerTableRst>(reply));
        break;
    case CommandCode::SyncDataFinish:
        syncFinishedProductRespond(reply);
        break;
    case CommandCode::Download:
        downloadFileRespond(reply);
        break;
    default:
        break;
    }
}

// ---- The finish reports ----

void SyncModel::syncFinishedtype(const std::string& tableType)
{
    auto request = std::make_shared<RequestSyncDataFinish>();
    request->tableType = tableType;
    NSLog("the request is %d", send(request));
}

void SyncModel::syncFinishedProductRespond(const std::shared_ptr<NetBaseRst>& reply)
{
    // A report the server did not take is no finished group: the run breaks
    // with its message and nothing is marked, so the next run reports again.
    if (!isSuccess(*reply)) {
        breakSync(reply->message.value_or(std::string()));
        return;
    }
    auto finished = std::dynamic_pointer_cast<SyncDataFinishRst>(reply);
    // A reply that is not a SyncDataFinishRst, or a tableType other than the three below, takes no
    // further step.
    std::string type = finished ? finished->tableType.value_or(std::string()) : std::string();
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (type == "product") {
        setFlag(kNeedreloadcatelogFlag);
        syncFinishedtype("file");
    } else if (type == "file") {
        // FileSynced is marked only if every library save this run held or failed only on an empty
        // table.
        if (m_fileSavesOk)
            markSynced("FileSynced");
        setFlag(kNeedreloadlibraryFlag);
        defaults->synchronize();
        if (m_isCustomerOnShow)
            syncFinishedtype("customer");
        else
            finishedSync();
    } else if (type == "customer") {
        if (m_customerSavesOk)
            markSynced("CustomerSynced");
        finishedSync();
    }
}

void SyncModel::finishedSync()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    // The last sync time is stored as local hours and minutes, then the date, under the client's
    // lastsync key.
    defaults->setObjectForKey(
        Value(NSDateFormatter("HH:mm MM/dd/yy").stringFromDate(NSDate::date())), clientKey("lastsync"));
    defaults->synchronize();
    if (auto delegate = m_delegate.lock())
        delegate->finishedSync();
}
