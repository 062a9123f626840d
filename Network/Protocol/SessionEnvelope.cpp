/*
 * Builds the command envelope from the signed-in session's id, account and client, read fresh on
 * every call.
 */
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/ReplyFields.h"

namespace ReplyFields {

Envelope sessionEnvelope()
{
    auto session = LoginMode::sharedInstance();
    return { session->sessionId(), session->acountID(), session->clientID() };
}

}  // namespace ReplyFields
