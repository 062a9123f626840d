#include "Platform/Foundation/ServerTrust.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

namespace {

// The strength asked of keys and signatures, the system library's default for
// TLS, named here so that it does not hang on the machine's configuration.
constexpr int kSecurityLevel = 2;
// The level rounds a key's strength, and lets RSA keys some bits short of
// 2048 pass: their size is checked as well, exactly.
constexpr int kLeastRSABits = 2048;

struct Roots {
    std::string key;
    X509_STORE* store = nullptr;
    ~Roots() { X509_STORE_free(store); }
};

std::mutex rootsLock;
std::string rootsFile;  // under rootsLock
std::shared_ptr<Roots> currentRoots;  // under rootsLock

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A file's bytes: a file of roots rewritten in place, however soon and to
// whatever size, is read again. "" for one that cannot be read.
std::string contentsOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string();
}

// What tells one version of a folder of roots from the next (a root added or
// taken away); "" for one that is not there.
std::string folderStamp(const std::string& path)
{
    struct stat status { };
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return "";
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino) + ":"
        + std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) + ":"
        + std::to_string(status.st_ctim.tv_sec) + "." + std::to_string(status.st_ctim.tv_nsec);
}

// The roots named and the version of each of their files and folders.
std::string rootsKey(const std::string& file)
{
    if (!file.empty())
        return "file\n" + file + "\n" + contentsOf(file);
    // The system's roots, which SSL_CERT_FILE and SSL_CERT_DIR move elsewhere.
    std::string systemFile = environment(X509_get_default_cert_file_env());
    if (systemFile.empty())
        systemFile = X509_get_default_cert_file();
    std::string folders = environment(X509_get_default_cert_dir_env());
    if (folders.empty())
        folders = X509_get_default_cert_dir();
    std::string key = "system\n" + folders;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = std::min(folders.find(':', start), folders.size());
        key += "\n" + folderStamp(folders.substr(start, end - start));
        start = end + 1;
    }
    return key + "\n" + systemFile + "\n" + contentsOf(systemFile);
}

// Loading the roots is the costly part of a judgement, so the store is kept
// until the roots named, or their files, change; null when they cannot be read.
std::shared_ptr<Roots> trustedRoots()
{
    std::lock_guard guard(rootsLock);
    std::string key = rootsKey(rootsFile);
    if (currentRoots && currentRoots->key == key)
        return currentRoots;
    auto roots = std::make_shared<Roots>();
    roots->key = key;
    roots->store = X509_STORE_new();
    bool loaded = roots->store
        && (rootsFile.empty() ? X509_STORE_set_default_paths(roots->store)
                              : X509_STORE_load_file(roots->store, rootsFile.c_str()))
            == 1;
    ERR_clear_error();
    if (!loaded)
        return nullptr;
    currentRoots = roots;
    return roots;
}

int relaxedWhereAllowed(int preverified, X509_STORE_CTX* context)
{
    if (preverified)
        return 1;
    const auto* policy = static_cast<const ServerTrustPolicy*>(X509_STORE_CTX_get_ex_data(context, 0));
    int error = X509_STORE_CTX_get_error(context);
    if (policy
        && ((policy->allowsAnyRoot && ServerTrust::isUnknownRootError(error))
            || (policy->allowsExpiredCertificates && ServerTrust::isDateError(error)))) {
        X509_STORE_CTX_set_error(context, X509_V_OK);
        return 1;
    }
    return 0;
}

ServerTrustVerdict refusal(int error, std::string reason) { return { error, std::move(reason) }; }

ServerTrustVerdict refusal(int error) { return refusal(error, X509_verify_cert_error_string(error)); }

// The depth of the first certificate in the verified chain, the root's
// included, whose key is RSA too short (or cannot be read); -1 when none is.
int depthOfShortRSAKey(X509_STORE_CTX* context)
{
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context);
    for (int depth = 0; depth < sk_X509_num(chain); ++depth) {
        EVP_PKEY* key = X509_get0_pubkey(sk_X509_value(chain, depth));
        if (!key)
            return depth;
        int type = EVP_PKEY_get_base_id(key);
        if ((type == EVP_PKEY_RSA || type == EVP_PKEY_RSA_PSS) && EVP_PKEY_get_bits(key) < kLeastRSABits)
            return depth;
    }
    return -1;
}

// A server's own certificate that names its uses must name a server's
// authentication among them; the library would also take the old
// export-grade "server-gated" uses alone.
bool isForAServer(X509* certificate) { return (X509_get_extended_key_usage(certificate) & XKU_SSL_SERVER) != 0; }

}  // namespace

namespace ServerTrust {

bool isUnknownRootError(int error)
{
    switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return true;
    default:
        return false;
    }
}

bool isDateError(int error) { return error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID; }

void setTrustedRootsFile(std::string path)
{
    std::lock_guard guard(rootsLock);
    rootsFile = std::move(path);
}

ServerTrustVerdict evaluate(
    x509_st* certificate, stack_st_X509* presented, const std::string& host, const ServerTrustPolicy& policy)
{
    if (!certificate)
        return refusal(X509_V_ERR_UNSPECIFIED, "The server presented no certificate");
    auto roots = trustedRoots();
    if (!roots)
        return refusal(X509_V_ERR_UNSPECIFIED, "The trusted certificates could not be read");
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (!context || X509_STORE_CTX_init(context.get(), roots->store, certificate, presented) != 1) {
        ERR_clear_error();
        return refusal(X509_V_ERR_UNSPECIFIED, "The server's certificate could not be checked");
    }
    // As a client checks a server: the purpose, the trust and the strength.
    X509_STORE_CTX_set_default(context.get(), "ssl_server");
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_auth_level(param, kSecurityLevel);
    if (policy.checksName) {
        in6_addr address6;
        in_addr address4;
        bool numeric
            = inet_pton(AF_INET, host.c_str(), &address4) == 1 || inet_pton(AF_INET6, host.c_str(), &address6) == 1;
        // An empty name would check none. Only whole-label wildcards match, and
        // the common name stands for the server's name only on a certificate
        // without alternative names (of any kind).
        unsigned flags = X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS;
        if (X509_get_ext_by_NID(certificate, NID_subject_alt_name, -1) >= 0)
            flags |= X509_CHECK_FLAG_NEVER_CHECK_SUBJECT;
        X509_VERIFY_PARAM_set_hostflags(param, flags);
        int named = host.empty() ? 0
            : numeric            ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                                 : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
        if (named != 1) {
            ERR_clear_error();
            return refusal(X509_V_ERR_HOSTNAME_MISMATCH, "The server's name cannot be checked: " + host);
        }
    }
    X509_STORE_CTX_set_ex_data(context.get(), 0, const_cast<ServerTrustPolicy*>(&policy));
    X509_STORE_CTX_set_verify_cb(context.get(), relaxedWhereAllowed);
    int verified = X509_verify_cert(context.get());
    int error = verified == 1 ? X509_V_OK : X509_STORE_CTX_get_error(context.get());
    ERR_clear_error();
    if (verified == 1) {
        if (int depth = depthOfShortRSAKey(context.get()); depth >= 0)
            return refusal(depth == 0 ? X509_V_ERR_EE_KEY_TOO_SMALL : X509_V_ERR_CA_KEY_TOO_SMALL);
        if (!isForAServer(certificate))
            return refusal(X509_V_ERR_INVALID_PURPOSE);
        return {};
    }
    if (error == X509_V_OK)
        error = X509_V_ERR_UNSPECIFIED;
    return refusal(error);
}

ServerTrustVerdict evaluate(
    const std::vector<Data>& presented, const std::string& host, const ServerTrustPolicy& policy)
{
    std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> chain(
        sk_X509_new_null(), [](STACK_OF(X509) * certificates) { sk_X509_pop_free(certificates, X509_free); });
    if (!chain)
        return refusal(X509_V_ERR_OUT_OF_MEM, "The server's certificate could not be checked");
    for (const Data& der : presented) {
        const unsigned char* bytes = der.data();
        X509* certificate = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
        if (!certificate || sk_X509_push(chain.get(), certificate) <= 0) {
            X509_free(certificate);
            ERR_clear_error();
            return refusal(X509_V_ERR_UNSPECIFIED, "A certificate the server presented could not be read");
        }
    }
    return evaluate(sk_X509_value(chain.get(), 0), chain.get(), host, policy);
}

}  // namespace ServerTrust
