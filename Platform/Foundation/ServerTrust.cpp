#include "Platform/Foundation/ServerTrust.h"

#include "Platform/Foundation/NSLog.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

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
std::string lastProblemLogged;  // under rootsLock

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A file of roots, opened to look at its status and, when that changed, to
// read it. Only a regular file is read, from the very descriptor whose status
// was looked at, and the open never waits: a named pipe with no writer, or a
// folder (a common slip for the folder of roots), is a file that cannot be
// read, not a judgement held up or a reader that throws.
class RootsFile {
public:
    explicit RootsFile(std::string path)
        : m_path(std::move(path))
        , m_fd(::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (m_fd < 0 || ::fstat(m_fd, &m_status) != 0)
            m_error = errno;
    }
    ~RootsFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RootsFile(const RootsFile&) = delete;
    RootsFile& operator=(const RootsFile&) = delete;

    bool isMissing() const { return m_error == ENOENT; }

    // Why the file cannot be read, naming it; "" when it can.
    std::string problem() const
    {
        if (m_error == ENOENT)
            return named("does not exist");
        if (m_error)
            return named("cannot be opened: " + std::generic_category().message(m_error));
        if (S_ISDIR(m_status.st_mode))
            return named("is a folder");
        if (!S_ISREG(m_status.st_mode))
            return named("is not a regular file");
        return "";
    }

    // What tells one version of the file from the next without reading it:
    // the device and inode (another file put in its place), the size, and the
    // modification time to the nanosecond (a rewrite in place, even of the
    // same size within the same second).
    std::string stamp() const
    {
        return std::to_string(m_status.st_dev) + ":" + std::to_string(m_status.st_ino) + ":"
            + std::to_string(m_status.st_size) + ":" + std::to_string(m_status.st_mtim.tv_sec) + "."
            + std::to_string(m_status.st_mtim.tv_nsec);
    }

    // The whole file into `bytes`; false, with the reason in `problem`, when
    // it cannot be read.
    bool read(std::string& bytes, std::string& problem) const
    {
        if (m_status.st_size > std::numeric_limits<int>::max()) {
            problem = named("is too large to be a file of certificates");
            return false;
        }
        bytes.clear();
        bytes.reserve(static_cast<size_t>(m_status.st_size));
        char buffer[64 * 1024];
        for (;;) {
            ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                problem = named("cannot be read: " + std::generic_category().message(errno));
                return false;
            }
            if (n == 0)
                return true;
            if (bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(std::numeric_limits<int>::max())) {
                problem = named("is too large to be a file of certificates");
                return false;
            }
            bytes.append(buffer, static_cast<size_t>(n));
        }
    }

    std::string named(const std::string& why) const { return "The trusted roots file " + m_path + " " + why; }

private:
    std::string m_path;
    int m_fd = -1;
    struct stat m_status { };
    int m_error = 0;
};

// Adds the certificates and revocation lists of a PEM text to `store`, as the
// library's own file loading does; how many there were, -1 for a text that
// cannot be read.
int addPEM(X509_STORE* store, const std::string& text)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), BIO_free);
    STACK_OF(X509_INFO)* items = bio ? PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!items)
        return -1;
    int added = 0;
    for (int i = 0; i < sk_X509_INFO_num(items); ++i) {
        X509_INFO* item = sk_X509_INFO_value(items, i);
        if (item->x509 && X509_STORE_add_cert(store, item->x509) == 1)
            ++added;
        if (item->crl && X509_STORE_add_crl(store, item->crl) == 1)
            ++added;
    }
    sk_X509_INFO_pop_free(items, X509_INFO_free);
    return added;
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

struct LoadedRoots {
    std::shared_ptr<Roots> roots;
    std::string problem;  // why there are none
};

// Loading the roots is the costly part of a judgement, so the store is kept
// until the roots named, or their files' status, change. Under rootsLock.
LoadedRoots loadRoots()
{
    // The system's roots are its file and folders of roots, which
    // SSL_CERT_FILE and SSL_CERT_DIR move elsewhere.
    const bool systemRoots = rootsFile.empty();
    std::string path = rootsFile;
    bool pathNamed = !systemRoots;
    if (systemRoots) {
        path = environment(X509_get_default_cert_file_env());
        pathNamed = !path.empty();
        if (path.empty())
            path = X509_get_default_cert_file();
    }
    std::string folders;
    if (systemRoots) {
        folders = environment(X509_get_default_cert_dir_env());
        if (folders.empty())
            folders = X509_get_default_cert_dir();
    }
    RootsFile file(path);
    // The system's own file may be left out: its folders serve alone then.
    const bool absent = !pathNamed && file.isMissing();
    if (std::string problem = file.problem(); !absent && !problem.empty())
        return { nullptr, problem };

    std::string key = systemRoots ? "system\n" + folders : "file";
    size_t start = 0;
    while (systemRoots && start <= folders.size()) {
        size_t end = std::min(folders.find(':', start), folders.size());
        key += "\n" + folderStamp(folders.substr(start, end - start));
        start = end + 1;
    }
    key += "\n" + path + "\n" + (absent ? "" : file.stamp());
    if (currentRoots && currentRoots->key == key)
        return { currentRoots, "" };

    std::string text;
    std::string problem;
    if (!absent && !file.read(text, problem))
        return { nullptr, problem };
    auto roots = std::make_shared<Roots>();
    roots->key = key;
    roots->store = X509_STORE_new();
    if (!roots->store)
        return { nullptr, "The trusted certificates could not be read" };
    int added = absent ? 0 : addPEM(roots->store, text);
    // As the library's default paths do, less its own reading of the file: a
    // system file without certificates leaves the folders to serve, a file
    // named here must hold some.
    X509_LOOKUP* lookup = systemRoots ? X509_STORE_add_lookup(roots->store, X509_LOOKUP_hash_dir()) : nullptr;
    if (lookup)
        X509_LOOKUP_add_dir(lookup, folders.c_str(), X509_FILETYPE_PEM);
    ERR_clear_error();
    if (!systemRoots && added <= 0)
        return { nullptr, file.named("holds no certificate that can be read") };
    currentRoots = roots;
    return { roots, "" };
}

// The roots to judge by; null, with the reason, when they cannot be read. A
// reason is logged when it first stands, not at every judgement, and after
// the lock is let go: the log takes locks of its own.
LoadedRoots trustedRoots()
{
    LoadedRoots loaded;
    bool tells = false;
    {
        std::lock_guard guard(rootsLock);
        loaded = loadRoots();
        if (loaded.roots)
            lastProblemLogged.clear();
        else if (loaded.problem != lastProblemLogged) {
            lastProblemLogged = loaded.problem;
            tells = true;
        }
    }
    if (tells)
        NSLog("Secure connections are refused: %@", loaded.problem);
    return loaded;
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
    LoadedRoots loaded = trustedRoots();
    if (!loaded.roots)
        return refusal(X509_V_ERR_UNSPECIFIED, loaded.problem);
    const auto& roots = loaded.roots;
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
