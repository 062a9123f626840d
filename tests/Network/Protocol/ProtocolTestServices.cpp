/*
 * Installs test answers into the protocol's shared service hooks for as long as one object lives.
 * The constructor saves the current set in m_saved, fills the LoginMode session, then points each
 * hook at this object's public members or at a fixed function. The destructor writes m_saved back
 * and frees the session. Hooks that capture this see a test's later changes to language, defaults,
 * currentLanguage or version, and locked-user logouts are recorded in lockedUserCalls.
 */
#include "ProtocolTestServices.h"

#include "Network/Protocol/LoginMode.h"

ProtocolTestServices::ProtocolTestServices()
    : m_saved(ProtocolServices::services())
{
    auto session = LoginMode::sharedInstance();
    session->setAcountID(std::string("Sales1"));
    session->setPassword(std::string("secret"));
    session->setClientID(std::string("ACME"));
    session->setDeviceID(std::string("DEV-1"));
    session->setSessionId(std::string("S123"));
    auto& s = ProtocolServices::services();
    s.languageText = [this](const std::string& key) -> std::optional<std::string> {
        auto it = language.find(key);
        if (it == language.end())
            return std::nullopt;
        return it->second;
    };
    s.currentLanguage = [this] { return currentLanguage; };
    s.currentVersion = [this] { return version; };
    s.logoutWithLockedUser = [this](const std::string& status, const std::optional<std::string>& message) {
        lockedUserCalls.emplace_back(status, message);
    };
    // Stands for the frame's digest: enough to see that the hash is taken once and lower-cased.
    s.encryptMD5 = [](const std::string& text) { return "MD5(" + text + ")"; };
    s.changeToServerFormatFromLocal = [](const std::optional<std::string>& local) -> std::string {
        // Only 19-character text is converted; e.g. "05/01/2014 08:30:00" gives "2014-05-01
        // 08:30:00", while absent or shorter text gives an empty string.
        if (!local || local->size() != 19)
            return "";
        // MM/dd/yyyy HH:mm:ss -> yyyy-MM-dd HH:mm:ss
        return local->substr(6, 4) + "-" + local->substr(0, 2) + "-" + local->substr(3, 2) + local->substr(10);
    };
    s.currentTime = [] { return std::string("05/01/2014 08:30:00"); };
    s.stringUserDefault = [this](const std::string& key) -> std::optional<std::string> {
        auto it = defaults.find(key);
        if (it == defaults.end())
            return std::nullopt;
        return it->second;
    };
}

ProtocolTestServices::~ProtocolTestServices()
{
    ProtocolServices::services() = m_saved;
    LoginMode::freeInstance();
}
