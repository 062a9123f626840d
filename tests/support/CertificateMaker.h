#pragma once

// Certificates a test describes for itself (key kind and size, names, uses,
// an authority or a server's), made at test time under an authority of the
// maker's own whose certificate is written to a PEM file, for the tests that
// judge certificates beyond the fixed set TestCertificates makes (which makes
// its own with sign() and newKey()). Keys cost time to make: an RSA key of a
// size is made once per process and shared.

#include "Platform/Foundation/Value.h"

#include <memory>
#include <string>
#include <vector>

struct x509_st;
struct evp_pkey_st;

class CertificateMaker {
public:
    struct Description {
        std::string commonName = "Test Server";
        std::string names {};  // the alternative names ("DNS:localhost,IP:127.0.0.1"); "" for none
        std::string usage {};  // the extended key usage ("serverAuth"); "" for none
        int rsaBits = 0;  // an RSA key of that size; 0 for an elliptic-curve one
        bool authority = false;
        // In date from `notBefore` to `notAfter`, in seconds from now.
        long notBefore = -24 * 60 * 60;
        long notAfter = 30 * 24 * 60 * 60;
        std::string organisation = "Corvelle Trust Tests";
    };
    struct Made {
        x509_st* certificate = nullptr;
        evp_pkey_st* key = nullptr;
        // The authorities below the root that signed it, nearest first.
        std::vector<x509_st*> chain;
        // The certificate and its chain as DER, as a server presents them.
        std::vector<Data> presented() const;
    };

    // The root's key is RSA of `rootRSABits`, or elliptic-curve for 0.
    explicit CertificateMaker(int rootRSABits = 0);
    ~CertificateMaker();
    CertificateMaker(const CertificateMaker&) = delete;
    CertificateMaker& operator=(const CertificateMaker&) = delete;

    // The maker's root authority alone, as PEM.
    const std::string& rootFile() const { return m_rootFile; }
    // Signed by `issuer` (an authority this maker made) or by the root; kept
    // as long as the maker.
    const Made& make(const Description& description, const Made* issuer = nullptr);

    // The certificate described, of `key` (its `rsaBits` are not looked at),
    // signed by `issuer` with `issuerKey`, or by itself without an issuer; the
    // caller frees it.
    static x509_st* sign(
        const Description& description, evp_pkey_st* key, x509_st* issuer = nullptr, evp_pkey_st* issuerKey = nullptr);
    // A key: RSA of `rsaBits` (shared, see above), or a new elliptic-curve
    // one for 0; the caller frees its reference.
    static evp_pkey_st* newKey(int rsaBits = 0);
    static Data der(x509_st* certificate);

private:
    std::string m_folder;
    std::string m_rootFile;
    Made m_root;
    std::vector<std::unique_ptr<Made>> m_made;
};
