/*
 * Stores, finds and removes one keyring item per use, client and account through SecretStore; each
 * call builds the same attribute set, so the three operations always address the same item.
 */
#include "Database/SavedPasswords.h"

#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/SecretStore.h"

namespace SavedPasswords {

namespace {

    // Client ids and account names are matched without regard to case, as the
    // sign-in does.
    SecretStore::Attributes attributes(Use use, const std::string& client, const std::string& account)
    {
        // The use becomes the kind attribute, so a sign-in and a shortcut for one account are
        // separate items.
        return { { "kind", use == Use::OfflineSignIn ? "sign-in" : "shortcut" },
            { "client", NSString::lowercaseString(client) }, { "user", NSString::lowercaseString(account) } };
    }

}  // namespace

bool keep(Use use, const std::string& client, const std::string& account, const std::string& password)
{
    // Only the visible label keeps account and client as given; lookups match on the lowercased
    // attributes.
    const std::string label = std::string("Corvelle ") + (use == Use::OfflineSignIn ? "sign-in" : "shortcut") + " for "
        + account + " at " + client;
    return SecretStore::store(attributes(use, client, account), label, password) == SecretStore::Result::Done;
}

std::optional<std::string> find(Use use, const std::string& client, const std::string& account, bool* unreachable)
{
    std::string password;
    const auto result = SecretStore::lookup(attributes(use, client, account), password);
    if (unreachable)
        *unreachable = result == SecretStore::Result::Unavailable;
    if (result != SecretStore::Result::Done)
        return std::nullopt;
    return password;
}

void forget(Use use, const std::string& client, const std::string& account)
{
    SecretStore::remove(attributes(use, client, account));
}

}  // namespace SavedPasswords
