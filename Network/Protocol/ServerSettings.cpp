/*
 * Keeps one shared ServerInfo in step with the user defaults. GetServer reloads the host, port and
 * path settings of the main and image servers on every call, and writes any missing setting back
 * with its default. resetUserSetting overwrites those six settings with the defaults.
 * fileURLWithNameFiletype builds file addresses from the image server's settings and the session's
 * client id.
 */
#include "Network/Protocol/ServerSettings.h"

#include "Database/ClientFiles.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/ServerInfo.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSUserDefaults.h"

#include <mutex>

namespace ServerSettings {

namespace {

    // The service's own host; the settings screen can point the device elsewhere.
    constexpr const char* kDefaultServerHost = "service.corvelle.net";

    std::mutex& serverLock()
    {
        // A function-local static, so the mutex exists before its first lock, whenever that call
        // comes.
        static std::mutex lock;
        return lock;
    }

}  // namespace

const char* defaultServerHost() { return kDefaultServerHost; }

std::shared_ptr<ServerInfo> GetServer()
{
    // There is one object for every caller, and its fields are overwritten on each call, so a
    // pointer taken earlier sees the newest values.
    static std::shared_ptr<ServerInfo> info;
    std::lock_guard<std::mutex> guard(serverLock());
    if (!info)
        info = std::make_shared<ServerInfo>();
    auto defaults = NSUserDefaults::standardUserDefaults();
    auto text = [&](const char* key, const char* fallback, std::string& field) {
        // An empty text counts as set; only an absent value takes the default.
        auto stored = defaults->stringForKey(key);
        if (stored) {
            field = *stored;
        } else {
            defaults->setObjectForKey(Value(fallback), key);
            field = fallback;
        }
    };
    auto port = [&](const char* key, long fallback, int& field) {
        long stored = defaults->integerForKey(key);
        // A stored 0 counts as unset and is replaced. For example, 0 under "Port" is rewritten as
        // 48080.
        if (stored == 0) {
            defaults->setIntegerForKey(fallback, key);
            stored = fallback;
        }
        field = static_cast<int>(stored);
    };
    text("IP", kDefaultServerHost, info->strIP);
    port("Port", 48080, info->httpPort);
    text("Path", "CorvelleSaas", info->websiteServer);
    text("ImageIP", kDefaultServerHost, info->imageIP);
    port("ImagePort", 480, info->imageHttpPort);
    text("ImagePath", "corvelle_saas", info->imageWebsiteServer);
    info->takeSchemes();
    defaults->synchronize();
    return info;
}

void resetUserSetting()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    auto text = [&](const char* key, const char* value) {
        if (defaults->stringForKey(key) != std::optional<std::string>(value))
            defaults->setObjectForKey(Value(value), key);
    };
    auto port = [&](const char* key, long value) {
        // A value that reads as equal but is not stored as a number is rewritten, so the key ends
        // up holding an integer.
        if (defaults->integerForKey(key) != value || !defaults->objectForKey(key).isNumber())
            defaults->setIntegerForKey(value, key);
    };
    text("IP", kDefaultServerHost);
    port("Port", 48080);
    text("Path", "CorvelleSaas");
    text("ImageIP", kDefaultServerHost);
    port("ImagePort", 480);
    text("ImagePath", "corvelle_saas");
    defaults->synchronize();
}

std::optional<std::string> fileURLWithNameFiletype(
    const std::optional<std::string>& name, ClientFiles::FileType fileType)
{
    if (!name)
        return std::nullopt;
    const std::string base = GetServer()->imageBaseURL();
    const std::string clientID = LoginMode::sharedInstance()->clientID().value_or(std::string());
    // For example, base "B", client "7", folder "f" and name "n.png" give "B/images/7/f/n.png".
    // With no client id the client segment is empty.
    std::string url = base + "/" + stringWithFormat("images/%@/", clientID);
    const std::string serverFolder = ClientFiles::serverFolderForFileType(fileType);
    // A file type with no server folder puts the name straight under the client's folder.
    if (!serverFolder.empty())
        url += serverFolder + "/";
    url += *name;
    return NSString::stringByAddingPercentEscapesUsingEncoding(url);
}

}  // namespace ServerSettings
