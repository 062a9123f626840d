/*
 * Session commands: sign-in, the full and runtime configuration loads, the device-status and
 * version checks, and the user-info fetch. Each constructor sets the command code, head and method
 * name, and several copy the account, device and client from the signed-in session. RequestEncode
 * hands the fields to the shared encode rule. RequestDecode fills the common status first and
 * reads content only as each command allows. Configuration replies become config entity rows, all
 * stamped by ConfigRows.
 */
#include "Network/Protocol/SessionCommands.h"

#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/ProtocolServices.h"
#include "Network/Protocol/ReplyFields.h"
#include "Platform/Foundation/BlankText.h"

using namespace ReplyFields;

namespace {

void setCommand(RequestInterfaceBase& message, CommandCode code, const char* head, const char* method)
{
    message.cmdCode = code;
    message.requestHead = head;
    message.methodName = method;
}

std::string lowercaseASCII(std::string text)
{
    // Only A to Z change; every other byte stays as it is. For example, "AB12" becomes "ab12",
    // whatever the locale.
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return text;
}

// Appends configuration rows of the session's client, stamped with the time of decoding.
class ConfigRows {
public:
    // The client id and the time are read once, so every row of one decode carries the same stamp.
    // A missing client id gives "".
    explicit ConfigRows(ConfigRst& result)
        : m_result(result)
        , m_clientId(LoginMode::sharedInstance()->clientID().value_or(""))
        , m_now(ProtocolServices::currentTime())
    {
    }

    void operator()(const char* type, std::string desc)
    {
        auto entity = std::make_shared<ProtocolRecords::ConfigEntity>();
        entity->clientid = m_clientId;
        entity->configType = type;
        entity->desc = std::move(desc);
        entity->update_date = m_now;
        m_result.configTable.push_back(std::move(entity));
    }

private:
    ConfigRst& m_result;
    std::string m_clientId;
    std::string m_now;
};

// The rows that both configuration replies carry.
void appendAppConfiguration(ConfigRows& row, const Value& content)
{
    const Value& app = content["appConfiguration"];
    // If appConfiguration is missing or not an object, neither row is added.
    if (!app.isDictionary())
        return;
    auto dateFormat = unchanged(app, "dateformat");
    // A missing or empty date format falls back to "MM/dd/yy".
    row("date_format", dateFormat && !dateFormat->empty() ? *dateFormat : std::string("MM/dd/yy"));
    auto modifyPrice = unchanged(app, "modifyprice");
    row("modify_price", isBlank(modifyPrice) ? std::string("0") : *modifyPrice);
}

}  // namespace

RequestLogin::RequestLogin()
{
    setCommand(*this, CommandCode::Login, "Vendor?", "login");
    // The account, device, password and client are copied when the message is built, so a later
    // change to the session does not reach this message.
    auto session = LoginMode::sharedInstance();
    userName = session->acountID();
    deviceID = session->deviceID();
    passWord = session->password();
    clientID = session->clientID();
}

std::optional<std::string> RequestLogin::RequestEncode()
{
    // The hash replaces the typed password, so a message is hashed once however often it is sent.
    if (passWord)
        passWord = lowercaseASCII(ProtocolServices::encryptMD5(*passWord));
    auto sessionClient = LoginMode::sharedInstance()->clientID();
    // firstLogin stays "YES" until a "-FileSynced" default exists for the session's client. With
    // no client id, the key looked up is "(null)-FileSynced".
    auto synced = ProtocolServices::stringUserDefault(sessionClient.value_or("(null)") + "-FileSynced");
    return encode(*this,
        {
            { "methodName", methodName },
            { "version", ProtocolServices::currentVersion() },
            { "accountId", userName },
            { "deviceId", deviceID },
            { "password", passWord },
            { "clientId", clientID },
            { "firstLogin", std::string(synced ? "NO" : "YES") },
        });
}

std::shared_ptr<NetBaseRst> RequestLogin::RequestDecode(const std::optional<Value>& reply)
{
    auto result = std::make_shared<LoginRst>();
    DecodeResults(*result, reply);
    // A failing status comes back with only the status parts, and no content is read.
    if (!isSuccess(*result))
        return result;
    // A "200" that carries no session is no sign-in: the session commands
    // would all go out without one. It is answered as a reply of the wrong shape.
    const Value* content = successContent(*result, reply, Value::Type::Dictionary);
    // If the content is missing or not an object, the session id is absent too, which also leads
    // to "115".
    auto sessionId = content ? unchanged(*content, "sessionId") : std::nullopt;
    if (isBlank(sessionId)) {
        result->status = std::string("115");
        result->message = ProtocolServices::languageText("115");
        return result;
    }
    // Flags, texts and the access level are read with the ReplyFields readers, so a field of the
    // wrong kind reads as missing instead of failing the sign-in.
    const Value& c = *content;
    result->sessionId = std::move(sessionId);
    result->needUpdate = boolOf(c, "dataUpdated");
    result->needUpdateSkin = boolOf(c, "skinUpdated");
    result->needSyncAll = boolOf(c, "syncAll");
    result->email = unchanged(c, "email");
    result->companyName = stringOr(c, "company_name");
    result->companyLink = stringOr(c, "link");
    result->userAccess = intOf(c, "user_access");
    const Value& vendor = c["vendor"];
    // The vendor fields are read only when "vendor" is an object; otherwise they keep their
    // defaults.
    if (vendor.isDictionary()) {
        result->account = stringOr(vendor, "account");
        result->clientId = stringOr(vendor, "clientId");
        result->device_id = stringOr(vendor, "device_id");
        result->device_token = stringOr(vendor, "device_token");
        result->discount = stringOr(vendor, "discount");
        result->is_locked = stringOr(vendor, "is_locked");
        result->password = stringOr(vendor, "password");
        result->phone = stringOr(vendor, "phone");
        result->username = stringOr(vendor, "username");
        result->vendor_group_id = unchanged(vendor, "vendor_group_id");
        result->vendor_id = unchanged(vendor, "vendor_id");
        result->vendor_state_id = unchanged(vendor, "vendor_state_id");
    }
    return result;
}

RequestConfig::RequestConfig() { setCommand(*this, CommandCode::Config, "Component?", "loadConfigurationData"); }

std::optional<std::string> RequestConfig::RequestEncode()
{
    // The envelope carries only the client: it has no session id and no account.
    return encode(*this, { std::nullopt, std::nullopt, clientId }, {});
}

std::shared_ptr<NetBaseRst> RequestConfig::RequestDecode(const std::optional<Value>& reply)
{
    auto result = std::make_shared<ConfigRst>();
    DecodeResults(*result, reply);
    if (!isSuccess(*result))
        return result;
    // A "200" without the configuration object would sign in on whatever
    // configuration the device last had, and tell nobody.
    const Value* content = successContent(*result, reply, Value::Type::Dictionary);
    if (!content) {
        DecodeMalformed(*result);
        return result;
    }
    const Value& c = *content;
    ConfigRows row(*result);

    const Value& modules = c["configuration"];
    if (modules.isDictionary()) {
        // The configuration row needs all six of these keys; "order" is not required.
        bool complete = true;
        for (const char* key : { "home", "category", "sync", "inventory", "library", "customer" })
            complete = complete && modules.contains(key);
        if (complete) {
            std::string desc;
            // The values are joined in this fixed order. For example, home "1", category "0",
            // customer "1", inventory "1", library "0", no order and sync "1" give
            // "1,0,1,1,0,(null),1".
            for (const char* key : { "home", "category", "customer", "inventory", "library", "order", "sync" }) {
                if (!desc.empty())
                    desc += ',';
                desc += unchanged(modules, key).value_or("(null)");
            }
            row("configuration", std::move(desc));
        }
    }
    appendAppConfiguration(row, c);
    const Value& settings = c["settings"];
    if (settings.isDictionary()) {
        // Each settings row is added only when its key is present.
        if (auto v = unchanged(settings, "view_type"))
            row("left_panel", *v);
        if (auto v = unchanged(settings, "order_method"))
            row("order_method", *v);
    }
    return result;
}

RequestRuntimeConfig::RequestRuntimeConfig()
{
    setCommand(*this, CommandCode::RuntimeConfig, "Component?", "getRunTimeConfig");
}

std::optional<std::string> RequestRuntimeConfig::RequestEncode()
{
    return encode(*this, { std::nullopt, std::nullopt, clientId }, {});
}

std::shared_ptr<NetBaseRst> RequestRuntimeConfig::RequestDecode(const std::optional<Value>& reply)
{
    auto result = std::make_shared<ConfigRst>();
    DecodeResults(*result, reply);
    // Unlike RequestConfig, a "200" without an object content gives no rows and keeps its status.
    if (const Value* content = successContent(*result, reply, Value::Type::Dictionary)) {
        ConfigRows row(*result);
        appendAppConfiguration(row, *content);
    }
    return result;
}

RequestCheckDeviceStatus::RequestCheckDeviceStatus()
{
    setCommand(*this, CommandCode::CheckDeviceStatus, "Vendor?", "checkDeviceStatus");
    auto session = LoginMode::sharedInstance();
    userName = session->acountID();
    clientID = session->clientID();
    deviceID = session->deviceID();
}

std::optional<std::string> RequestCheckDeviceStatus::RequestEncode()
{
    return encode(*this,
        {
            { "methodName", methodName },
            { "accountId", userName },
            { "deviceId", deviceID },
            { "clientId", clientID },
        });
}

std::shared_ptr<NetBaseRst> RequestCheckDeviceStatus::RequestDecode(const std::optional<Value>& reply)
{
    // Only the status is read; this command's content is ignored.
    auto result = std::make_shared<CheckDeviceRst>();
    DecodeResults(*result, reply);
    return result;
}

RequestCheckVersion::RequestCheckVersion()
{
    setCommand(*this, CommandCode::CheckVersion, "SyncServer?", "checkAppVersion");
}

std::optional<std::string> RequestCheckVersion::RequestEncode()
{
    // No envelope goes out, so the version check needs no session.
    return encode(*this, { { "methodName", methodName }, { "version", ProtocolServices::currentVersion() } });
}

std::shared_ptr<NetBaseRst> RequestCheckVersion::RequestDecode(const std::optional<Value>& reply)
{
    auto result = std::make_shared<CheckAppVersionRst>();
    DecodeResults(*result, reply);
    const Value* content = successContent(*result, reply, Value::Type::Dictionary);
    if (!content)
        return result;
    const Value& c = *content;
    // A missing update status reads as 0.
    result->updateType = intOf(c, "update_status");
    result->appVersion = unchanged(c, "latest_version");
    result->appUrl = unchanged(c, "app_url");
    const Value& messages = c["messages"];
    if (messages.isDictionary()) {
        result->msgChinese = unchanged(messages, "zh");
        result->msgEnglish = unchanged(messages, "en");
    }
    return result;
}

std::optional<std::string> CheckAppVersionRst::updateMessage() const
{
    // Language 2 picks msgChinese; any other value picks msgEnglish, even when msgEnglish is
    // empty.
    return ProtocolServices::currentLanguage() == 2 ? msgChinese : msgEnglish;
}

RequestGetUserinfo::RequestGetUserinfo()
{
    setCommand(*this, CommandCode::GetUserinfo, "Vendor?", "getuserinfo");
    auto session = LoginMode::sharedInstance();
    userName = session->acountID();
    clientID = session->clientID();
}

std::optional<std::string> RequestGetUserinfo::RequestEncode()
{
    // The envelope carries the account and the client, with no session id.
    return encode(*this, { std::nullopt, userName, clientID }, {});
}

std::shared_ptr<NetBaseRst> RequestGetUserinfo::RequestDecode(const std::optional<Value>& reply)
{
    auto result = std::make_shared<GetUserinfoRst>();
    DecodeResults(*result, reply);
    const Value* content = successContent(*result, reply, Value::Type::Dictionary);
    if (!content)
        return result;
    result->email = unchanged(*content, "email");
    result->companyName = stringOr(*content, "company_name");
    result->companyLink = stringOr(*content, "link");
    result->userAccess = intOf(*content, "user_access");
    return result;
}
