/*
 * Holds one signed-in session (account, client, device, password, session and vendor ids, login
 * type) and carries sign-in from request to finish. A login request's reply reaches
 * ReciveHttpRespondInfo and goes to loginRespond on "200", otherwise to loginFailed. On success
 * the steps run in order: saved sign-ins are refreshed, the database is checked, the configuration
 * is requested after delays, a skin is downloaded when needed, and finishSignIn tells the
 * delegate. A failure with "999" or "403" falls back to the account stored on the device.
 * Reachability notifications start a silent re-login or mark the session offline, and one instance
 * lives in a static slot guarded by a mutex.
 */
#include "Network/Protocol/LoginMode.h"

#include "Database/ClientFiles.h"
#include "Database/ClientFolder.h"
#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Database/SavedPasswords.h"
#include "Database/SharedNames.h"
#include "Database/UnsentWork.h"
#include "Network/Protocol/NetworkModel.h"
#include "Network/Protocol/ProtocolServices.h"
#include "Network/Protocol/RequestDownload.h"
#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SessionServices.h"
#include "Network/Protocol/SyncCommands.h"
#include "Network/Protocol/SyncModel.h"
#include "Platform/Foundation/NSDate.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Foundation/PerformRequests.h"
#include "Platform/Foundation/SecretStore.h"

#include <cstdio>
#include <mutex>
#include <sys/stat.h>

namespace {

std::mutex& classLock()
{
    // A function-local static, so it is built on first use, whatever order the statics are
    // initialised in.
    static std::mutex lock;
    return lock;
}

std::shared_ptr<LoginMode>& slot()
{
    // Empty until sharedInstance runs, and empty again after freeInstance.
    static std::shared_ptr<LoginMode> instance;
    return instance;
}

// The tag set on the stay-offline alert; alertViewClickedButtonAtIndex acts only on an alert
// carrying it.
constexpr int kAlertStayOffline = 256;
// kWaitTimeout is passed to beginBlockWait as the wait box's time-out; kConfigDelay is passed to
// performAfterDelay before each configuration step.
constexpr double kWaitTimeout = 300;
constexpr double kConfigDelay = 1.5;

std::optional<std::vector<std::string>> splitDesc(const std::optional<std::string>& desc)
{
    // No description yields no list, so setModelDescArray gets nothing rather than one empty name;
    // "a,b" yields {"a","b"}.
    if (!desc)
        return std::nullopt;
    return NSString::componentsSeparatedByString(*desc, ",");
}

std::string lower(const std::optional<std::string>& text)
{
    // An absent text becomes the empty string.
    return NSString::lowercaseString(text.value_or(std::string()));
}

std::string documentsFolder() { return ClientFiles::applicationDocumentsPathURL(); }

}  // namespace

std::shared_ptr<LoginMode> LoginMode::sharedInstance()
{
    FOUNDATION_CHECK_MAIN_THREAD();
    std::lock_guard<std::mutex> guard(classLock());
    // observeReachability needs weak_from_this, which works only once a shared_ptr owns the
    // object, so it runs after make_shared and only when the instance is first created.
    if (!slot()) {
        slot() = std::make_shared<LoginMode>();
        slot()->observeReachability();
    }
    return slot();
}

SessionRecord LoginMode::signedInRecord()
{
    // Takes the lock but does not check for the main thread; with no instance it returns a default
    // record.
    std::lock_guard<std::mutex> guard(classLock());
    const auto& session = slot();
    return session ? SessionRecord { session->clientID(), session->acountID(), session->vendorId() } : SessionRecord();
}

void LoginMode::freeInstance()
{
    FOUNDATION_CHECK_MAIN_THREAD();
    std::shared_ptr<LoginMode> ending;
    {
        std::lock_guard<std::mutex> guard(classLock());
        // The instance is moved out under the lock and `ending` outlives the guard's block, so the
        // destructor runs after classLock is released.
        ending = std::move(slot());
        slot().reset();
    }
}

LoginMode::~LoginMode()
{
    // Observers and pending delayed calls are keyed on this, so neither can reach a destroyed
    // object.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    PerformRequests::cancelPreviousPerformRequests(this);
}

void LoginMode::observeReachability()
{
    // The callbacks hold only a weak pointer, so the notification centre does not keep the session
    // alive.
    std::weak_ptr<LoginMode> weak = weak_from_this();
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(this, kNetconnectNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock())
            self->netConnected();
    });
    center.addObserver(this, kNetUnconnectNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock())
            self->netUnconnect();
    });
}

std::shared_ptr<LoginInfo> LoginMode::loginInfo() const
{
    // A fresh snapshot of the current fields; later changes to the session do not reach it.
    auto info = std::make_shared<LoginInfo>();
    info->accountId = m_acountID;
    info->passWord = m_password;
    info->clientId = m_clientID;
    info->deviceId = m_deviceID;
    info->email = m_email;
    info->companyName = m_companyName;
    info->companyLink = m_companyLink;
    info->userAccess = m_userAccess;
    return info;
}

bool LoginMode::isUsableClientId(const std::optional<std::string>& clientId)
{
    return clientId && ClientFolder::isValidClientID(*clientId);
}

std::string LoginMode::clientKey(const std::optional<std::string>& clientId, const std::string& suffix)
{
    // An absent id still yields a key: "ACME" with "FileSynced" gives "ACME-FileSynced", and no id
    // gives "-FileSynced".
    return clientId.value_or(std::string()) + "-" + suffix;
}

std::optional<std::string> LoginMode::clientFolderFor(const std::optional<std::string>& clientId)
{
    // No folder for an unusable id, so a blank id never names the Documents folder itself.
    if (!isUsableClientId(clientId))
        return std::nullopt;
    return NSString::stringByAppendingPathComponent(documentsFolder(), lower(clientId));
}

// The chmod results are not checked: a failure leaves the old modes in place.
void LoginMode::restrictToOwner(const std::string& path)
{
    // The folder too: a file written again later (atomically, under a new
    // name) would come back with the default mode.
    ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    ::chmod(NSString::stringByDeletingLastPathComponent(path).c_str(), S_IRWXU);
}

std::string LoginMode::savedPassword(const Value& entry)
{
    // A password in the entry itself comes first; otherwise the keyring's shortcut entry for that
    // client and account is used, and the empty string when neither exists.
    const Value& password = entry[kInputPassWord];
    if (password.isString() && !password.stringValue().empty())
        return password.stringValue();
    const Value& client = entry[kInputClientID];
    const Value& account = entry[kInputUserID];
    if (!client.isString() || !account.isString())
        return {};
    return SavedPasswords::find(SavedPasswords::Use::Shortcut, client.stringValue(), account.stringValue())
        .value_or(std::string());
}

std::string LoginMode::passwordToSave(
    const std::string& clientId, const std::string& accountId, const std::string& password)
{
    // Returns what the saved list should hold: nothing when the keyring kept the password, and the
    // password itself when it is empty or the keyring refused it.
    if (password.empty() || !SavedPasswords::keep(SavedPasswords::Use::Shortcut, clientId, accountId, password))
        return password;
    return {};
}

std::string LoginMode::text(const std::string& key) const
{
    // A missing text becomes the empty string.
    return ProtocolServices::languageText(key).value_or(std::string());
}

int LoginMode::send(const std::shared_ptr<RequestInterfaceBase>& request)
{
    // The reply comes back to this object's ReciveHttpRespondInfo; the result is the network
    // layer's tag for the request.
    request->setReceiveDelegete(shared_from_this());
    return NetworkModel::sharedInstance()->sendRequest(request);
}

void LoginMode::tellError(const std::string& message)
{
    // Nothing is said when the delegate is gone or does not implement the call.
    if (auto delegate = m_delegate.lock(); delegate && delegate->implementsLoginErroWithMessage())
        delegate->loginErroWithMessage(message);
}

void LoginMode::tellChangeLoginButState()
{
    if (auto delegate = m_delegate.lock(); delegate && delegate->implementsChangeLoginButState())
        delegate->changeLoginButState();
}

void LoginMode::tellSuccessAndForget()
{
    // The delegate is let go before it is called, so a sign-in started from inside loginSuccess
    // keeps its own delegate; the local copy keeps the old one alive for the call.
    auto delegate = m_delegate.lock();
    m_delegate.reset();
    if (delegate)
        delegate->loginSuccess();
}

// ---- Sending ----

void LoginMode::loginIsFromInputIsAutoLogin(const std::shared_ptr<LoginInfo>& info, bool fromInput, bool autoLogin)
{
    // A null descriptor is ignored. The fields stored here are reused by netConnected's silent
    // re-login and by refreshLastLogininfo.
    if (!info)
        return;
    m_acountID = info->accountId;
    m_clientID = info->clientId;
    m_password = info->passWord;
    m_deviceID = info->deviceId;
    m_fromInput = fromInput;
    m_autoLogin = autoLogin;
    // A keyring that did not answer at the last sign-in may be unlocked or back by now.
    SecretStore::askAgain();
    auto request = std::make_shared<RequestLogin>();
    request->userName = m_acountID;
    request->passWord = m_password;
    request->clientID = m_clientID;
    request->deviceID = m_deviceID;
    send(request);
}

void LoginMode::loginWithDemo(const std::string& clientId)
{
    // A demo session uses the client id as its password and device id, and the account "DEMO";
    // nothing is sent to the server.
    m_clientID = clientId;
    m_password = clientId;
    m_deviceID = clientId;
    m_acountID = std::string("DEMO");
    m_companyName = std::string("Demo Company");
    DataAccessManager::releaseDataModel();
    auto config = ConfigManager::sharedInstance();
    auto row = config->queryConfig();
    config->setModelDescArray(splitDesc(row ? row->desc : std::nullopt));
    auto delegate = m_delegate.lock();
    // Only when the delegate can hear of success does the type become demo; otherwise the session
    // is left as it was.
    if (delegate && delegate->implementsLoginSuccess()) {
        m_loginType = kLoginTypeDemo;
        tellSuccessAndForget();
    }
}

void LoginMode::checkAppVersion(bool automatic)
{
    // Read by isNeedCheckVersionAlert: a check the user asked for always shows its alert.
    m_checkLocalVersion = automatic;
    send(std::make_shared<RequestCheckVersion>());
}

void LoginMode::checkDeviceStatus()
{
    // Device status, user details and runtime configuration are asked for only in an online
    // session.
    if (m_loginType != kLoginTypeOnline)
        return;
    auto request = std::make_shared<RequestCheckDeviceStatus>();
    request->userName = m_acountID;
    request->clientID = m_clientID;
    request->deviceID = m_deviceID;
    send(request);
    // A device status check also starts an automatic version check.
    checkAppVersion(true);
}

bool LoginMode::isNeedCheckVersionAlert(int updateKind)
{
    if (!m_checkLocalVersion)
        return true;
    std::string key;
    // Kind 0 never alerts, kinds other than 1 and 2 always do, and kinds 1 and 2 alert again once
    // their stored date is more than 604800 seconds (7 days) old. A date stored 3 days ago gives
    // false; one stored 8 days ago is removed and gives true.
    if (updateKind == 0)
        return false;
    if (updateKind == 1)
        key = "UpdateVersionSign";
    else if (updateKind == 2)
        key = "UpdateVersionSuggest";
    else
        return true;
    auto defaults = NSUserDefaults::standardUserDefaults();
    Value stored = defaults->objectForKey(key);
    // No stored date means the alert was never put off.
    if (!stored.isDate())
        return true;
    if (NSDate::timeIntervalSinceDate(NSDate::date(), stored.dateValue()) > 604800) {
        defaults->removeObjectForKey(key);
        return true;
    }
    return false;
}

void LoginMode::getUserinfo()
{
    if (m_loginType != kLoginTypeOnline)
        return;
    auto request = std::make_shared<RequestGetUserinfo>();
    request->userName = m_acountID;
    request->clientID = m_clientID;
    send(request);
}

void LoginMode::getRuntimeConfig()
{
    if (m_loginType != kLoginTypeOnline)
        return;
    auto request = std::make_shared<RequestRuntimeConfig>();
    request->clientId = m_clientID;
    send(request);
}

void LoginMode::syncFinishedtype(const std::string& tableType)
{
    auto request = std::make_shared<RequestSyncDataFinish>();
    request->tableType = tableType;
    // The log line shows the tag that send returns.
    NSLog("the request is %d", send(request));
}

// ---- Saved sign-ins and per-client state ----

void LoginMode::refreshLastLogininfo()
{
    // Rewrites the saved list with the current account first. For example, [B@c1, A@c1] signed in
    // as A@c1 with auto-login becomes [A@c1 marked YES, B@c1 marked NO].
    auto defaults = NSUserDefaults::standardUserDefaults();
    const ValueArray saved = defaults->arrayForKey(kLoginInfoArray).arrayValue();
    std::vector<Value> kept;
    std::optional<Value> current;
    for (const Value& entry : saved) {
        Value copy = entry;
        const Value& client = entry[kInputClientID];
        const Value& account = entry[kInputUserID];
        // A password an earlier version kept here moves to the keyring.
        if (client.isString() && account.isString() && entry[kInputPassWord].isString())
            copy.set(kInputPassWord,
                Value(
                    passwordToSave(client.stringValue(), account.stringValue(), entry[kInputPassWord].stringValue())));
        bool sameClient = client.isString() && m_clientID && client.stringValue() == *m_clientID;
        bool sameAccount = account.isString() && m_acountID && account.stringValue() == *m_acountID;
        // Only the first matching entry becomes current; a later duplicate is kept among the
        // others without the NO mark, since its account matches.
        if (sameClient && sameAccount && !current) {
            if (m_autoLogin)
                copy.set(kInputUseShortcut, Value("YES"));
            current = std::move(copy);
            continue;
        }
        if (sameClient && !sameAccount && m_autoLogin)
            copy.set(kInputUseShortcut, Value("NO"));
        kept.push_back(std::move(copy));
    }
    // With no saved entry to reuse, a new one is made, but only for a client id that is not blank.
    if (!current && !isBlank(m_clientID)) {
        Value entry = Value::dictionary({ { kInputUserID, Value(m_acountID.value_or(std::string())) },
            { kInputPassWord,
                Value(passwordToSave(m_clientID.value_or(std::string()), m_acountID.value_or(std::string()),
                    m_password.value_or(std::string()))) },
            { kInputClientID, Value(m_clientID.value_or(std::string())) },
            { kInputDeviceID, Value(m_deviceID.value_or(std::string())) } });
        if (m_autoLogin)
            entry.set(kInputUseShortcut, Value("YES"));
        current = std::move(entry);
    }
    if (current)
        kept.insert(kept.begin(), std::move(*current));
    defaults->setObjectForKey(Value(ValueArray(std::move(kept))), kLoginInfoArray);
    defaults->synchronize();
    // The defaults file may hold passwords the keyring refused, so only its owner may read it.
    restrictToOwner(defaults->filePath());
}

void LoginMode::removeBlockAccount()
{
    // The whole client folder goes, database included.
    if (auto folder = clientFolder()) {
        if (NSFileManager::defaultManager().fileExistsAtPath(*folder))
            NSFileManager::defaultManager().removeItemAtPath(*folder);
    }
    forgetBlockedAccount();
}

// The account's saved sign-in and the client's synchronisation flags.
void LoginMode::forgetBlockedAccount()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Only the first entry matching both account and client is removed, and an entry with a blank
    // account never matches.
    std::vector<Value> list = defaults->arrayForKey(kLoginInfoArray).arrayValue().items();
    for (auto it = list.begin(); it != list.end(); ++it) {
        const Value& account = (*it)[kInputUserID];
        const Value& client = (*it)[kInputClientID];
        std::optional<std::string> accountText
            = account.isString() ? std::optional(account.stringValue()) : std::nullopt;
        if (!isBlank(accountText) && m_acountID && *accountText == *m_acountID && client.isString() && m_clientID
            && client.stringValue() == *m_clientID) {
            list.erase(it);
            break;
        }
    }
    defaults->setObjectForKey(Value(ValueArray(std::move(list))), kLoginInfoArray);
    defaults->synchronize();
    removeAllSyncFlag();
}

// Starts the client's data afresh as the server asked, except the work done
// on the device and not sent yet (orders, customers), which nothing could
// fetch again: it is carried into the fresh database, which takes the old
// one's place in one rename. When it cannot be carried, nothing is removed
// and the answer is false.
bool LoginMode::startClientAfresh()
{
    // With no folder or no database path there is no unsent work to keep, so the client is simply
    // removed.
    auto folder = clientFolder();
    const std::string database = DataAccessManager::dataFilePath();
    if (!folder || database.empty()) {
        removeBlockAccount();
        return true;
    }
    // An unreadable database is kept as it is, because its unsent work could not be told apart
    // from the rest.
    switch (UnsentWork::inDatabase(database)) {
    case UnsentWork::Found::None:
        removeBlockAccount();
        return true;
    case UnsentWork::Found::Unreadable:
        NSLog("The database %@ cannot be read: it is kept rather than started afresh", database);
        return false;
    case UnsentWork::Found::Some:
        break;
    }
    auto& fm = NSFileManager::defaultManager();
    // The fresh database is built beside the old one, so that the rename below stays within one
    // folder.
    const std::string fresh = database + ".fresh";
    auto templatePath = DataAccessManager::templatePath();
    if (!templatePath || !UnsentWork::copyIntoFresh(database, *templatePath, fresh))
        return false;
    // Left by the old database's last connection, they would be taken for the fresh one's.
    for (const char* side : { "-journal", "-wal", "-shm" }) {
        // Without this the fresh database would open with the old one's journal.
        if (fm.fileExistsAtPath(database + side))
            fm.removeItemAtPath(database + side);
    }
    // The rename swaps in the fresh database in one step; when it fails the old database stays and
    // the fresh copy is removed.
    if (::rename(fresh.c_str(), database.c_str()) != 0) {
        NSLog("The fresh database could not replace %@", database);
        fm.removeItemAtPath(fresh);
        return false;
    }
    const std::string databaseName = NSString::lastPathComponent(database);
    // Every other entry in the client folder is removed, so the fresh database is the only file
    // kept there.
    for (const std::string& name : fm.contentsOfDirectoryAtPath(*folder).value_or(std::vector<std::string>())) {
        if (name != databaseName)
            fm.removeItemAtPath(NSString::stringByAppendingPathComponent(*folder, name));
    }
    // forgetBlockedAccount rather than removeBlockAccount, which would delete the folder and the
    // fresh database in it.
    forgetBlockedAccount();
    return true;
}

void LoginMode::removeAllSyncFlag()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Clearing the four flags makes each kind of data count as not yet synchronised for this
    // client.
    for (const char* suffix : { "FileSynced", "ProductSynced", "CustomerSynced", "IconSynced" })
        defaults->removeObjectForKey(clientKey(m_clientID, suffix));
    defaults->synchronize();
}

void LoginMode::versionCompare()
{
    // Runs once for each app version and client: when the stored version matches the current one,
    // nothing is done.
    if (!m_clientID || m_clientID->empty())
        return;
    std::string current = ProtocolServices::currentVersion();
    auto defaults = NSUserDefaults::standardUserDefaults();
    std::string key = clientKey(m_clientID, "App_version");
    auto stored = defaults->stringForKey(key);
    if (!isBlank(stored) && *stored == current)
        return;
    // The skin is removed so that it is fetched again for the new version, because configRespond
    // downloads it when the folder is missing.
    if (auto folder = clientFolder()) {
        std::string skin = NSString::stringByAppendingPathComponent(*folder, "SkinImages");
        if (NSFileManager::defaultManager().fileExistsAtPath(skin))
            NSFileManager::defaultManager().removeItemAtPath(skin);
    }
    DataAccessManager::sharedDataModel()->updateVersion();
    SyncModel::sharedInstance()->createAllDirectorys();
    defaults->setObjectForKey(Value(current), key);
    defaults->synchronize();
}

// ---- Reachability ----

void LoginMode::netConnected()
{
    // Nothing is sent from the welcome screen, in a demo, or before any sign-in; the reply goes
    // through loginRespond or loginFailed, usually with no delegate.
    if (SessionServices::welcomeScreenIsRoot() || m_loginType == kLoginTypeDemo || m_loginType == kLoginTypeNone)
        return;
    auto request = std::make_shared<RequestLogin>();
    request->userName = m_acountID;
    request->passWord = m_password;
    request->clientID = m_clientID;
    request->deviceID = m_deviceID;
    send(request);
}

void LoginMode::netUnconnect()
{
    // A demo session stays a demo when the network goes.
    if (m_loginType != kLoginTypeDemo)
        m_loginType = kLoginTypeOffline;
}

// ---- Replies ----

void LoginMode::ReciveHttpRespondInfo(const std::shared_ptr<NetBaseRst>& reply)
{
    if (!reply)
        return;
    // Keeps this object alive until the dispatch returns, whatever the handlers do to the shared
    // slot.
    auto self = shared_from_this();
    switch (reply->cmdCode) {
    case CommandCode::Login:
        if (auto login = std::dynamic_pointer_cast<LoginRst>(reply)) {
            // Only the exact status "200" counts as success, so a reply without a status fails.
            if (login->status == std::optional<std::string>("200"))
                loginRespond(login);
            else
                loginFailed(login);
        }
        break;
    case CommandCode::Config:
        configRespond(reply);
        break;
    case CommandCode::RuntimeConfig:
        if (auto config = std::dynamic_pointer_cast<ConfigRst>(reply); config && isSuccess(*config)) {
            OptionalEntityList<ConfigEntity> rows = config->configTable;
            if (!ConfigManager::sharedInstance()->syncConfigData(rows))
                NSLog("storing the configuration failed");
        } else {
            NSLog("get runtime config error!");
        }
        break;
    case CommandCode::CheckDeviceStatus:
        // The status and message are passed on as they came, with an absent status passed as the
        // empty string.
        ProtocolServices::logoutWithLockedUser(reply->status.value_or(std::string()), reply->message);
        break;
    case CommandCode::CheckVersion:
        if (auto version = std::dynamic_pointer_cast<CheckAppVersionRst>(reply))
            SessionServices::checkAppVersionReturn(version);
        break;
    case CommandCode::GetUserinfo:
        if (auto info = std::dynamic_pointer_cast<GetUserinfoRst>(reply); info && isSuccess(*info)) {
            m_email = info->email;
            m_companyName = info->companyName;
            m_companyLink = info->companyLink;
            m_userAccess = info->userAccess;
            if (!DataAccessManager::sharedDataModel()->saveUserInfo(loginInfo()))
                NSLog("storing the sign-in details failed");
        }
        break;
    case CommandCode::SyncDataFinish:
        // The skin's finish report needs no follow-up.
        break;
    case CommandCode::Download:
        skinDownloadRespond(reply);
        break;
    default:
        break;
    }
}

void LoginMode::ReciveDownloadPercent(const std::shared_ptr<DownLoadRequestInfo>& info)
{
    // A progress report only writes to the log; the download's end arrives through
    // ReciveHttpRespondInfo.
    if (info)
        NSLog("the filename is %@,the percent is %f", info->fileName.value_or(std::string()), info->downloadPercent);
}

bool LoginMode::applyReloginReply(const NetBaseRst& reply)
{
    if (!isSuccess(reply)) {
        // A refused re-login goes offline on "999" and to no sign-in on any other status.
        m_loginType = reply.status == std::optional<std::string>("999") ? kLoginTypeOffline : kLoginTypeNone;
        return false;
    }
    m_loginType = kLoginTypeOnline;
    // The new session's ids go with the request that follows, and with every later command.
    if (auto login = dynamic_cast<const LoginRst*>(&reply)) {
        m_sessionId = login->sessionId;
        m_vendorId = NSString::intValue(login->vendor_id.value_or(std::string()));
        if (isUsableClientId(login->clientId))
            setClientID(login->clientId);
    }
    return true;
}

void LoginMode::loginRespond(const std::shared_ptr<LoginRst>& reply)
{
    // A reply without an account or a client id keeps the typed ones: a blank
    // client id would name no folder, or the Documents folder itself.
    if (!isBlank(reply->account))
        m_acountID = reply->account;
    // loginRespond: needUpdateSkin is read later by configRespond to decide whether the skin is
    // downloaded.
    m_needUpdate = reply->needUpdate;
    m_needUpdateSkin = reply->needUpdateSkin;
    m_loginType = kLoginTypeOnline;
    m_sessionId = reply->sessionId;
    m_vendorId = NSString::intValue(reply->vendor_id.value_or(std::string()));
    // A client id that cannot be used keeps the typed one.
    if (isUsableClientId(reply->clientId))
        m_clientID = reply->clientId;
    m_email = reply->email;
    m_companyName = reply->companyName;
    m_companyLink = reply->companyLink;
    m_userAccess = reply->userAccess;

    // User data is reset before any starting afresh, so nothing from the previous account survives
    // into this one.
    ConfigManager::sharedInstance()->resetUserData();
    // When the unsent work cannot be carried over, the sign-in goes on with the old data and the
    // user is warned.
    if (reply->needSyncAll && !startClientAfresh())
        tellError(text("SYNCALLKEPTLOCALDATA"));
    // Only a sign-in the user typed updates the saved list; a silent re-login leaves it alone.
    if (m_fromInput)
        refreshLastLogininfo();
    // Signed in without the client's database, the screens would show no
    // orders and an upload would send none: the sign-in ends here instead.
    if (!DataAccessManager::sharedDataModel()->isOpen()) {
        // The database check comes after the saved list is updated, so a failure here leaves the
        // sign-in in the list.
        m_loginType = kLoginTypeNone;
        tellChangeLoginButState();
        DataAccessManager::releaseDataModel();
        SessionServices::endBlockWait();
        tellError(text("DATABASEOPENERROR"));
        m_delegate.reset();
        return;
    }
    if (!DataAccessManager::sharedDataModel()->saveUserInfo(loginInfo()))
        NSLog("storing the sign-in details failed");
    restrictToOwner(DataAccessManager::dataFilePath());
    versionCompare();
    std::weak_ptr<LoginMode> weak = weak_from_this();
    // A full sync shows a wait box first; together with showRequestConfigTittle's own delay, the
    // configuration is asked for after 2 × 1.5 = 3.
    if (reply->needSyncAll) {
        SessionServices::beginBlockWait(text("LOGINSUCCESSANDBOUND"), kWaitTimeout);
        PerformRequests::performAfterDelay(
            this, "showRequestConfigTittle",
            [weak] {
                if (auto self = weak.lock())
                    self->showRequestConfigTittle();
            },
            kConfigDelay);
    } else {
        showRequestConfigTittle();
    }
}

void LoginMode::showRequestConfigTittle()
{
    // A wait box that is already open (tag not 0) gets the new text instead of a second box.
    if (SessionServices::waitMsgBoxtag() != 0)
        SessionServices::changeWaitMessage(text("SYNUSERCONFIG"));
    else
        SessionServices::beginBlockWait(text("SYNUSERCONFIG"), kWaitTimeout);
    std::weak_ptr<LoginMode> weak = weak_from_this();
    PerformRequests::performAfterDelay(
        this, "requestConfig",
        [weak] {
            if (auto self = weak.lock())
                self->requestConfig();
        },
        kConfigDelay);
}

void LoginMode::requestConfig()
{
    auto request = std::make_shared<RequestConfig>();
    request->clientId = m_clientID;
    NSLog("the rst is %d", send(request));
}

void LoginMode::configRespond(const std::shared_ptr<NetBaseRst>& reply)
{
    auto config = std::dynamic_pointer_cast<ConfigRst>(reply);
    // A failed or malformed reply ends the wait and shows the server's message, empty when it sent
    // none.
    if (!config || !isSuccess(*config)) {
        SessionServices::endBlockWait();
        tellError(reply->message.value_or(std::string()));
        return;
    }
    auto manager = ConfigManager::sharedInstance();
    OptionalEntityList<ConfigEntity> rows = config->configTable;
    if (!manager->syncConfigData(rows))
        NSLog("storing the configuration failed");
    auto folder = clientFolder();
    // With no client folder the skin does not count as missing, but a server request to update it
    // still starts the download.
    bool skinMissing = folder
        && !NSFileManager::defaultManager().fileExistsAtPath(
            NSString::stringByAppendingPathComponent(*folder, "SkinImages"));
    if (skinMissing || m_needUpdateSkin) {
        auto request = std::make_shared<RequestDownload>();
        request->fileNameList = { "SkinImages.zip" };
        request->imgType = ClientFiles::FileType::ClientFolder;
        request->progressType = ProgressType::Percentages;
        NSLog("the downloadId is %d", send(request));
        // The sign-in continues in skinDownloadRespond when the download reply comes.
        return;
    }
    finishSignIn(false);
}

void LoginMode::skinDownloadRespond(const std::shared_ptr<NetBaseRst>& reply)
{
    // The skin's download reply does the rest of the sign-in whether the download succeeded or
    // failed.
    if (isSuccess(*reply)) {
        m_needUpdateSkin = false;
        syncFinishedtype("skin");
        if (auto folder = clientFolder())
            NSFileManager::defaultManager().removeItemAtPath(
                NSString::stringByAppendingPathComponent(*folder, "SkinImages"));
        NSLog("request download finish success!");
    }
    // With no delegate the wait box ends here, which is why finishSignIn(true) does not end it
    // again.
    if (!m_delegate.lock())
        SessionServices::endBlockWait();
    SessionServices::initializeSkinImage();
    finishSignIn(true);
}

void LoginMode::finishSignIn(bool afterSkin)
{
    auto manager = ConfigManager::sharedInstance();
    auto row = manager->queryConfig();
    // Without a module list the sign-in still ends, with or without a skin:
    // stopping here would leave the wait box up until its time-out.
    if (!row || isBlank(row->desc)) {
        // A missing module list is reported, but the sign-in still reaches the delegate.
        SessionServices::endBlockWait();
        tellError(text("CONFIGRATIONINFOERROR"));
    }
    // With no configuration row the module list is set to nothing.
    manager->setModelDescArray(splitDesc(row ? row->desc : std::nullopt));
    auto delegate = m_delegate.lock();
    if (delegate && delegate->implementsLoginSuccess()) {
        // The skin's download reply is the sign-in's last word, and the
        // delegate is let go with it.
        if (afterSkin)
            tellSuccessAndForget();
        else
            delegate->loginSuccess();
    } else if (!afterSkin) {
        // After the skin's download the wait box was ended already when
        // there was no delegate.
        SessionServices::endBlockWait();
    }
}

void LoginMode::loginFailed(const std::shared_ptr<LoginRst>& reply)
{
    // Absent status or message becomes the empty string.
    std::string status = reply->status.value_or(std::string());
    std::string message = reply->message.value_or(std::string());
    // The server refused this password: it no longer opens the stored account
    // offline either, or a password withdrawn on the server would go on
    // working on the device. The refusal then ends like any other.
    if (status == "402") {
        // After "402" the handling goes on below: the status is neither "999" nor "403".
        DataAccessManager::releaseDataModel();
        if (auto folder = clientFolder(); folder && NSFileManager::defaultManager().fileExistsAtPath(*folder))
            DataAccessManager::sharedDataModel()->forgetRefusedPassword(loginInfo());
    }
    // "999" (no network) and "403" both try the account stored on the device.
    if (status == "999" || status == "403") {
        tellChangeLoginButState();
        DataAccessManager::releaseDataModel();
        SessionServices::endBlockWait();
        bool networkError = status == "999";
        auto folder = clientFolder();
        // With no client folder there was never a sign-in on this device to fall back on.
        if (!folder || !NSFileManager::defaultManager().fileExistsAtPath(*folder)) {
            tellError(networkError ? text("FIRSTLOGINNETWORKERRO") : message);
            return;
        }
        if (!DataAccessManager::sharedDataModel()->isOpen()) {
            tellError(text("DATABASEOPENERROR"));
            return;
        }
        auto check = DataAccessManager::sharedDataModel()->checkLocalUserInfo(loginInfo());
        // A result other than "200" is used as a text key, and "115" is used when there is no
        // result; for "403" the server's message is shown instead.
        if (check != std::optional<std::string>("200")) {
            tellError(networkError ? text(check.value_or("115")) : message);
            return;
        }
        offlineLogin(networkError ? text("USINGOFFLINE") : message);
        return;
    }
    // A typed sign-in that failed ends here: the button state is reset, the wait box ends, and the
    // delegate is let go.
    if (auto delegate = m_delegate.lock()) {
        m_loginType = kLoginTypeNone;
        tellChangeLoginButState();
        DataAccessManager::releaseDataModel();
        SessionServices::endBlockWait();
        tellError(message);
        m_delegate.reset();
        return;
    }
    // A silent re-login that the server refused: offer to stay offline or sign in again.
    m_alert = std::make_shared<UIAlertView>(text("NOTIFICATION"), message + text("STAYOFFLINEORLOGIN"),
        weak_from_this(), text("CANCEL"), std::vector<std::string> { text("OK") });
    m_alert->setTag(kAlertStayOffline);
    m_alert->show();
}

void LoginMode::offlineLogin(const std::optional<std::string>& message)
{
    auto data = DataAccessManager::sharedDataModel();
    // The stored details replace the session's when the stored account is found; otherwise the
    // session keeps its own.
    if (auto stored = data->getUserInfo(m_acountID)) {
        m_acountID = stored->accountId;
        m_email = stored->email;
        m_companyLink = stored->companyLink;
        m_companyName = stored->companyName;
    }
    refreshLastLogininfo();
    if (message)
        tellError(*message);
    auto manager = ConfigManager::sharedInstance();
    auto row = manager->queryConfig();
    // With no configuration row the offline sign-in stops after the message, without telling the
    // delegate.
    if (!row)
        return;
    if (isBlank(row->desc)) {
        tellError(text("CONFIGRATIONINFOERROR"));
        return;
    }
    manager->setModelDescArray(splitDesc(row->desc));
    auto delegate = m_delegate.lock();
    if (delegate && delegate->implementsLoginSuccess()) {
        // The type becomes offline only when the delegate can hear of success.
        m_loginType = kLoginTypeOffline;
        tellSuccessAndForget();
    }
}

void LoginMode::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex)
{
    // The first button after Cancel opens the login page; Cancel leaves the session as it is.
    if (alert.tag() == kAlertStayOffline && buttonIndex == alert.firstOtherButtonIndex())
        SessionServices::showLoginPage();
}
