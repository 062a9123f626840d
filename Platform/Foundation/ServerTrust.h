#pragma once

// The one judgement of a server's certificate. The HTTP engine's secure
// connections and the web pages both ask it, so that a server one of them
// refuses the other refuses too: the chain must lead to a trusted root (the
// system's store, or the file SSL_CERT_FILE names, or the file set here, each
// read again when its status changes), every certificate must be in date and
// of a key strong enough (an RSA key of 2048 bits at least), the server's own
// must be for a server's use (uses it names must include a server's
// authentication) and must name the host: in an alternative name,
// whole-label wildcards only, or in the common name when it has no
// alternative name at all.

#include "Platform/Foundation/Value.h"

#include <string>
#include <vector>

struct x509_st;
struct stack_st_X509;

// What the caller lets pass; by default nothing.
struct ServerTrustPolicy {
    bool allowsExpiredCertificates = false;
    bool allowsAnyRoot = false;
    bool checksName = true;
};

struct ServerTrustVerdict {
    // The certificate library's verification error (X509_V_ERR_...); 0 when trusted.
    int error = 0;
    std::string reason;
    bool trusted() const { return error == 0; }
};

namespace ServerTrust {

// `presented` are the certificates the server sent (DER), its own first; `host`
// the name or address the client asked for (an IPv6 address without brackets).
ServerTrustVerdict evaluate(
    const std::vector<Data>& presented, const std::string& host, const ServerTrustPolicy& policy = {});
// The same for certificates already read: the server's own and all it sent
// (which may hold the server's own too).
ServerTrustVerdict evaluate(
    x509_st* certificate, stack_st_X509* presented, const std::string& host, const ServerTrustPolicy& policy = {});

// Roots used instead of the system's store (a PEM file), for a company that
// runs its own authority; empty for the system's store again. A roots file
// that is not there, or not a regular file, or cannot be read, refuses every
// server, with a reason that names it (logged once, not at each judgement).
void setTrustedRootsFile(std::string path);

// Kinds of verification error, for callers that name them.
bool isUnknownRootError(int error);
bool isDateError(int error);

}  // namespace ServerTrust
