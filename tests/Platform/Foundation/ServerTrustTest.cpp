#include "Platform/Foundation/ServerTrust.h"
#include "support/CertificateMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <optional>
#include <sys/stat.h>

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

// An environment variable set, or unset for nullptr, while it lives.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvironmentVariable()
    {
        if (m_old)
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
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

// Whether the roots changed is told from the file's status alone (its device,
// inode, size and modification time to the nanosecond), so that a judgement
// does not read the whole file: a rewrite of the same size within the same
// second is seen by its nanoseconds, another file put in its place by its
// inode, and a file whose status is put back as it was is not read again.
TEST(ServerTrust, TheRootsFileIsReadAgainOnlyWhenItsStatusChanges)
{
    CertificateMaker maker;
    CertificateMaker other;
    auto contentsOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The two roots padded to one size: text after a certificate is not read.
    std::string trusting = contentsOf(maker.rootFile());
    std::string distrusting = contentsOf(other.rootFile());
    trusting.resize(std::max(trusting.size(), distrusting.size()), '\n');
    distrusting.resize(trusting.size(), '\n');
    const std::string file = maker.rootFile() + ".in-use";
    constexpr time_t second = 1700000000;
    auto write = [](const std::string& path, const std::string& text, long nanoseconds) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const timespec times[2] = { { second, nanoseconds }, { second, nanoseconds } };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    write(file, distrusting, 100);
    TrustedRootsFile roots(file);
    auto presented = maker.make({ "Server", "DNS:www.example.com" }).presented();
    auto trusted = [&] { return ServerTrust::evaluate(presented, "www.example.com").trusted(); };
    EXPECT_FALSE(trusted());

    write(file, trusting, 200);
    EXPECT_TRUE(trusted()) << "rewritten in place, the nanoseconds alone differing";

    write(file, distrusting, 200);
    EXPECT_TRUE(trusted()) << "rewritten with its status put back: the roots read before still judge";
    write(file, distrusting, 300);
    EXPECT_FALSE(trusted()) << "the same bytes, touched";

    const std::string replacement = file + ".new";
    write(replacement, trusting, 300);
    ASSERT_EQ(std::rename(replacement.c_str(), file.c_str()), 0);
    EXPECT_TRUE(trusted()) << "another file, of the same size and time, put in its place";
}

// Without a file set here the system's roots judge, the file and folders of
// them that SSL_CERT_FILE and SSL_CERT_DIR name when they are set: a folder's
// roots are found by the hash of their subject.
TEST(ServerTrust, TheSystemsRootsAreWhereTheEnvironmentSays)
{
    CertificateMaker maker;
    auto presented = maker.make({ "Server", "DNS:www.example.com" }).presented();
    const std::string empty = maker.rootFile() + ".empty";
    const std::string folder = maker.rootFile() + ".folder";
    ASSERT_TRUE(std::filesystem::create_directory(empty));
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    FILE* rootFile = std::fopen(maker.rootFile().c_str(), "r");
    ASSERT_TRUE(rootFile);
    X509* root = PEM_read_X509(rootFile, nullptr, nullptr, nullptr);
    std::fclose(rootFile);
    ASSERT_TRUE(root);
    char hashed[16];
    std::snprintf(hashed, sizeof hashed, "%08lx.0", X509_subject_name_hash(root));
    X509_free(root);
    std::filesystem::copy_file(maker.rootFile(), folder + "/" + hashed);
    struct Case {
        const char* name;
        const char* file;  // nullptr: the system's own
        std::string folder;
        bool trusted;
    };
    const Case cases[] = {
        { "the root in the file SSL_CERT_FILE names", maker.rootFile().c_str(), empty, true },
        { "the root in the folder SSL_CERT_DIR names", nullptr, folder, true },
        { "the system's own file, and a folder without the root", nullptr, empty, false },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EnvironmentVariable file("SSL_CERT_FILE", k.file);
        EnvironmentVariable folders("SSL_CERT_DIR", k.folder.c_str());
        ServerTrustVerdict verdict = ServerTrust::evaluate(presented, "www.example.com");
        EXPECT_EQ(verdict.trusted(), k.trusted) << verdict.reason;
    }
}
