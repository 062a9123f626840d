/*
 * Makes OpenSSL keys and certificates for tests. newKey gives a fresh elliptic-curve key, or an
 * RSA key cached once per size. sign builds and signs one certificate from a Description. A maker
 * writes a self-signed root authority as PEM into a temporary folder. make() signs each described
 * certificate with the root or with an earlier made authority, and keeps it with its chain.
 * Destroying the maker frees every certificate and key it holds and removes the folder.
 */
#include "CertificateMaker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace {

// Builds the extension from its text with `issuer` in the context and adds it to `certificate`.
// X509_add_ext stores a copy, so the one built here is freed, and it is null when building failed.
bool addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    bool added = extension && X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

}  // namespace

EVP_PKEY* CertificateMaker::newKey(int rsaBits)
{
    if (rsaBits == 0) {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        if (!key)
            ADD_FAILURE() << "cannot make a test key";
        return key;
    }
    // The lock is held while a key is made, so two threads asking for one size get one key rather
    // than two.
    static std::mutex lock;
    // Kept for the process, and never destroyed so that the keys stay reachable.
    static auto* made = new std::map<int, EVP_PKEY*>;
    std::lock_guard guard(lock);
    // The slot stays null when making failed, so a later call for that size tries again.
    EVP_PKEY*& key = (*made)[rsaBits];
    if (!key)
        key = EVP_RSA_gen(static_cast<unsigned>(rsaBits));
    // Each caller gets a reference of its own while the map keeps the first, so the key outlives
    // every caller's free.
    if (key)
        EVP_PKEY_up_ref(key);
    else
        ADD_FAILURE() << "cannot make an RSA test key of " << rsaBits << " bits";
    return key;
}

X509* CertificateMaker::sign(const Description& description, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey)
{
    // One count for every certificate of the process: no issuer's two share a serial.
    static std::atomic<long> serial { 1000 };
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    // Validity is relative to now: with the defaults, from a day ago until 30 days ahead.
    X509_gmtime_adj(X509_getm_notBefore(certificate), description.notBefore);
    X509_gmtime_adj(X509_getm_notAfter(certificate), description.notAfter);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(
        name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(description.organisation.c_str()), -1, -1, 0);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(description.commonName.c_str()), -1, -1, 0);
    // Without an issuer the certificate is self-signed: its issuer name is its own subject, it is
    // its own context for the extensions, and it is signed with its own key below.
    X509_set_issuer_name(certificate, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : certificate;
    // `built &&` stops at the first failure, so no later extension is added once one fails.
    bool built = description.authority ? addExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE")
            && addExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign")
                                       : addExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
    if (!description.names.empty())
        built = built && addExtension(certificate, signer, NID_subject_alt_name, description.names);
    if (!description.usage.empty())
        built = built && addExtension(certificate, signer, NID_ext_key_usage, description.usage);
    built = built && X509_sign(certificate, issuer ? issuerKey : key, EVP_sha256()) > 0;
    // A certificate is returned even when it could not be completed, for the caller to free.
    // OpenSSL's error queue is emptied so later calls do not find these errors.
    if (!built) {
        ADD_FAILURE() << "cannot make the certificate " << description.commonName;
        ERR_clear_error();
    }
    return certificate;
}

Data CertificateMaker::der(X509* certificate)
{
    unsigned char* bytes = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself; a negative length gives empty
    // data.
    int length = i2d_X509(certificate, &bytes);
    Data data(bytes, bytes + std::max(length, 0));
    OPENSSL_free(bytes);
    return data;
}

std::vector<Data> CertificateMaker::Made::presented() const
{
    // The leaf first, then its chain, nearest issuer first; the root is not included.
    std::vector<Data> all { der(certificate) };
    for (X509* authority : chain)
        all.push_back(der(authority));
    return all;
}

CertificateMaker::CertificateMaker(int rootRSABits)
{
    char pattern[] = "/tmp/corvelle-trust-XXXXXX";
    // mkdtemp fills in the X's of `pattern` in place, so on success `pattern` holds the new
    // folder's path.
    m_folder = mkdtemp(pattern) ? pattern : "";
    if (m_folder.empty())
        ADD_FAILURE() << "cannot make a folder for the certificates";
    m_rootFile = m_folder + "/root.pem";
    m_root.key = newKey(rootRSABits);
    Description root;
    // Each maker's root its own name, so that one never stands for another.
    static std::atomic<int> roots { 0 };
    root.commonName = "Trust Test Root " + std::to_string(++roots);
    root.authority = true;
    m_root.certificate = sign(root, m_root.key);
    FILE* file = std::fopen(m_rootFile.c_str(), "w");
    if (!file || PEM_write_X509(file, m_root.certificate) != 1)
        ADD_FAILURE() << "cannot write " << m_rootFile;
    if (file)
        std::fclose(file);
}

CertificateMaker::~CertificateMaker()
{
    X509_free(m_root.certificate);
    EVP_PKEY_free(m_root.key);
    // Chain entries are not freed here: each points at the root's certificate or another entry's,
    // freed once above or in this loop.
    for (const auto& made : m_made) {
        X509_free(made->certificate);
        EVP_PKEY_free(made->key);
    }
    std::error_code ignored;
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder, ignored);
}

const CertificateMaker::Made& CertificateMaker::make(const Description& description, const Made* issuer)
{
    const Made& signer = issuer ? *issuer : m_root;
    // Each Made sits behind its own pointer, so the reference returned stays valid as m_made
    // grows.
    auto made = std::make_unique<Made>();
    made->key = newKey(description.rsaBits);
    made->certificate = sign(description, made->key, signer.certificate, signer.key);
    // The issuer, then the issuer's own chain: for root → A → B → leaf, B's chain is {A} and the
    // leaf's is {B, A}.
    if (issuer) {
        made->chain.push_back(issuer->certificate);
        made->chain.insert(made->chain.end(), issuer->chain.begin(), issuer->chain.end());
    }
    m_made.push_back(std::move(made));
    return *m_made.back();
}
