#include "Platform/Foundation/ServerTrust.h"
#include "support/CertificateMaker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <openssl/x509_vfy.h>

namespace {

using Description = CertificateMaker::Description;

// The only roots trusted while it lives.
class TrustedRootsFile {
public:
    explicit TrustedRootsFile(const std::string& path) { ServerTrust::setTrustedRootsFile(path); }
    ~TrustedRootsFile() { ServerTrust::setTrustedRootsFile({}); }
    TrustedRootsFile(const TrustedRootsFile&) = delete;
    TrustedRootsFile& operator=(const TrustedRootsFile&) = delete;
};

std::string errorName(int error) { return error ? X509_verify_cert_error_string(error) : "trusted"; }

}  // namespace

// Every RSA key in the chain, the server's, an intermediate authority's and
// the root's, has 2048 bits at least, counted exactly: the library's strength
// levels count keys from 1963 bits as strong as 2048.
TEST(ServerTrust, AnRSAKeyUnder2048BitsAnywhereInTheChainIsRefused)
{
    struct Case {
        const char* name;
        int rootBits, intermediateBits, serverBits;  // 0: an elliptic-curve key; -1: no intermediate
        int error;
    };
    constexpr int ec = 0;
    constexpr int none = -1;
    const Case cases[] = {
        { "the server's of 1963 bits", ec, none, 1963, X509_V_ERR_EE_KEY_TOO_SMALL },
        { "the server's of 2047 bits", ec, none, 2047, X509_V_ERR_EE_KEY_TOO_SMALL },
        { "the server's of 2048 bits", ec, none, 2048, X509_V_OK },
        { "an intermediate's of 1963 bits", ec, 1963, ec, X509_V_ERR_CA_KEY_TOO_SMALL },
        { "an intermediate's of 2047 bits", ec, 2047, ec, X509_V_ERR_CA_KEY_TOO_SMALL },
        { "an intermediate's of 2048 bits", ec, 2048, 2048, X509_V_OK },
        { "the root's of 2047 bits", 2047, none, ec, X509_V_ERR_CA_KEY_TOO_SMALL },
        { "the root's of 2048 bits", 2048, 2048, ec, X509_V_OK },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CertificateMaker maker(k.rootBits);
        TrustedRootsFile roots(maker.rootFile());
        const CertificateMaker::Made* intermediate = nullptr;
        if (k.intermediateBits != none) {
            Description authority { "Intermediate" };
            authority.authority = true;
            authority.rsaBits = k.intermediateBits;
            intermediate = &maker.make(authority);
        }
        Description server { "Server", "DNS:www.example.com" };
        server.rsaBits = k.serverBits;
        ServerTrustVerdict verdict
            = ServerTrust::evaluate(maker.make(server, intermediate).presented(), "www.example.com");
        EXPECT_EQ(errorName(verdict.error), errorName(k.error)) << verdict.reason;
    }
}

// A certificate that names the uses it is for is a server's only when they
// include a server's authentication: neither a client's nor the old
// "server-gated cryptography" uses (either vendor's) alone will do.
TEST(ServerTrust, TheServersCertificateIsForAServersUse)
{
    CertificateMaker maker;
    TrustedRootsFile roots(maker.rootFile());
    struct Case {
        const char* usage;
        bool trusted;
    };
    const Case cases[] = {
        { "", true },
        { "serverAuth", true },
        { "clientAuth,serverAuth", true },
        { "serverAuth,nsSGC,msSGC", true },
        { "clientAuth", false },
        { "nsSGC", false },
        { "msSGC", false },
        { "nsSGC,msSGC", false },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.usage);
        Description certificate { "Server", "DNS:www.example.com" };
        certificate.usage = k.usage;
        ServerTrustVerdict verdict = ServerTrust::evaluate(maker.make(certificate).presented(), "www.example.com");
        EXPECT_EQ(errorName(verdict.error), errorName(k.trusted ? X509_V_OK : X509_V_ERR_INVALID_PURPOSE))
            << verdict.reason;
    }
}

// The server's own certificate names the host in an alternative name, where a
// wildcard stands only for a whole first label, or in its common name, read
// only when it has no alternative name of any kind.
TEST(ServerTrust, TheServersCertificateNamesTheHostStrictly)
{
    CertificateMaker maker;
    TrustedRootsFile roots(maker.rootFile());
    constexpr int trusted = X509_V_OK;
    constexpr int otherName = X509_V_ERR_HOSTNAME_MISMATCH;
    constexpr int otherAddress = X509_V_ERR_IP_ADDRESS_MISMATCH;
    struct Case {
        const char* name;
        Description certificate;
        const char* host;
        int error;
    };
    const Case cases[] = {
        { "the name itself", { "Server", "DNS:www.example.com" }, "www.example.com", trusted },
        { "a wildcard for the first label", { "Server", "DNS:*.example.com" }, "www.example.com", trusted },
        { "a wildcard ending the first label", { "Server", "DNS:w*.example.com" }, "www.example.com", otherName },
        { "a wildcard starting the first label", { "Server", "DNS:*w.example.com" }, "www.example.com", otherName },
        { "a wildcard within the first label", { "Server", "DNS:w*w.example.com" }, "www.example.com", otherName },
        { "the common name, with no alternative name", { "www.example.com" }, "www.example.com", trusted },
        { "a partial wildcard in the common name", { "w*.example.com" }, "www.example.com", otherName },
        { "the common name, an address the only alternative name", { "www.example.com", "IP:192.0.2.7" },
            "www.example.com", otherName },
        { "the common name, another name the alternative one", { "www.example.com", "DNS:other.example.com" },
            "www.example.com", otherName },
        { "an address among the alternative names", { "Server", "DNS:www.example.com,IP:192.0.2.7" }, "192.0.2.7",
            trusted },
        { "an address in the common name alone", { "192.0.2.7" }, "192.0.2.7", otherAddress },
        { "an IPv6 address", { "Server", "IP:::1" }, "::1", trusted },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ServerTrustVerdict verdict = ServerTrust::evaluate(maker.make(k.certificate).presented(), k.host);
        EXPECT_EQ(errorName(verdict.error), errorName(k.error)) << verdict.reason;
    }
}

// The file of trusted roots is read again when it changes in place, however
// soon after the last check.
TEST(ServerTrust, TheRootsFileIsReadAgainWhenItChanges)
{
    CertificateMaker maker;
    CertificateMaker other;
    const std::string file = maker.rootFile() + ".in-use";
    auto rewrite = [&](const std::string& from) {
        std::ifstream in(from, std::ios::binary);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << in.rdbuf();
    };
    rewrite(other.rootFile());
    TrustedRootsFile roots(file);
    auto presented = maker.make({ "Server", "DNS:www.example.com" }).presented();
    EXPECT_FALSE(ServerTrust::evaluate(presented, "www.example.com").trusted());
    rewrite(maker.rootFile());
    EXPECT_TRUE(ServerTrust::evaluate(presented, "www.example.com").trusted());
    rewrite(other.rootFile());
    EXPECT_FALSE(ServerTrust::evaluate(presented, "www.example.com").trusted());
}
