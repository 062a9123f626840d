/*
 * Makes a fixed set of test certificates once per process and runs a TLS front that ends each
 * accepted connection's encryption and relays its plain bytes to a loopback backend port.
 * TestCertificates uses one test authority to sign several kinds of server certificate, some
 * through an intermediate. It also makes a PKCS#12 client identity and a spare certificate, and
 * writes the authority, the intermediate and each server's certificate and key as PEM files.
 * TlsTestServer builds an OpenSSL context from one of those kinds or from a certificate the test
 * supplies, optionally with a second context chosen when the client offers ALPN, and records
 * handshakes and client subjects. TrustTestAuthority makes ServerTrust trust the test authority
 * for its lifetime.
 */
#include "TlsTestServer.h"

#include "CertificateMaker.h"
#include "SocketRelay.h"

#include "Platform/Foundation/ServerTrust.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Seconds in a day; validity bounds are offsets from now, negative for the past.
constexpr long day = 24 * 60 * 60;

// Elliptic-curve keys: quick to make even under the sanitizers.
EVP_PKEY* newKey() { return CertificateMaker::newKey(); }

// The weak kind of key the judgement of servers refuses.
EVP_PKEY* newWeakKey() { return CertificateMaker::newKey(1024); }

// `notBefore`/`notAfter` in seconds from now; `usage` an extended key usage, if any.
X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long notBefore,
    long notAfter, const char* names, bool authority, const char* usage = "")
{
    // A null `names` becomes an empty list of alternative names.
    CertificateMaker::Description description { commonName, names ? names : "", usage };
    description.authority = authority;
    description.notBefore = notBefore;
    description.notAfter = notAfter;
    description.organisation = "Corvelle Tests";
    return CertificateMaker::sign(description, key, issuer, issuerKey);
}

}  // namespace

TestCertificates::TestCertificates()
{
    // mkdtemp fills in the pattern; if it fails, the files go straight into /tmp.
    char pattern[] = "/tmp/corvelle-tls-XXXXXX";
    m_folder = mkdtemp(pattern) ? pattern : "/tmp";
    m_authorityKey = newKey();
    // A self-signed root, valid from a day ago for a year, that signs every certificate here
    // except the self-signed server's.
    m_authority = makeCertificate(m_authorityKey, "Test Authority", nullptr, nullptr, -day, 365 * day, nullptr, true);
    const char* local = "IP:127.0.0.1,DNS:localhost";
    auto signedBy = [&](const char* cn, long from, long to, const char* names) {
        EVP_PKEY* key = newKey();
        return std::make_pair(makeCertificate(key, cn, m_authority, m_authorityKey, from, to, names, false), key);
    };
    m_servers.push_back(signedBy("Trusted Server", -day, 30 * day, local));
    // Valid from 30 days ago until yesterday, so it has already expired.
    m_servers.push_back(signedBy("Expired Server", -30 * day, -day, local));
    m_servers.push_back(signedBy("Other Server", -day, 30 * day, "DNS:other.example,IP:192.0.2.1"));
    EVP_PKEY* selfKey = newKey();
    m_servers.emplace_back(
        makeCertificate(selfKey, "Self Signed", nullptr, nullptr, -day, 30 * day, local, false), selfKey);
    // m_chains is kept index for index with m_servers; kinds signed directly by the root have an
    // empty chain.
    m_chains.resize(m_servers.size());
    EVP_PKEY* clientUseKey = newKey();
    m_servers.emplace_back(makeCertificate(clientUseKey, "Client Use Only", m_authority, m_authorityKey, -day, 30 * day,
                               local, false, "clientAuth"),
        clientUseKey);
    EVP_PKEY* weakKey = newWeakKey();
    m_servers.emplace_back(
        makeCertificate(weakKey, "Weak Key", m_authority, m_authorityKey, -day, 30 * day, local, false), weakKey);
    m_chains.resize(m_servers.size());
    // Servers whose authority is an intermediate one the root signed.
    for (bool weak : { false, true }) {
        // The first pass makes an intermediate with a normal key and the second a 1024-bit one;
        // each leaf has a normal key, and its chain holds the intermediate certificate, which is
        // kept while the intermediate's key is freed.
        EVP_PKEY* intermediateKey = weak ? newWeakKey() : newKey();
        X509* intermediate = makeCertificate(intermediateKey, weak ? "Weak Intermediate" : "Intermediate", m_authority,
            m_authorityKey, -day, 365 * day, nullptr, true);
        EVP_PKEY* key = newKey();
        m_servers.emplace_back(makeCertificate(key, "Server Through Intermediate", intermediate, intermediateKey, -day,
                                   30 * day, local, false),
            key);
        m_chains.push_back({ intermediate });
        EVP_PKEY_free(intermediateKey);
    }

    EVP_PKEY* clientKey = newKey();
    X509* client
        = makeCertificate(clientKey, "Field Tablet 7", m_authority, m_authorityKey, -day, 30 * day, nullptr, false);
    // The client identity is a PKCS#12 archive with the friendly name "tablet", locked with
    // clientPassphrase().
    PKCS12* archive = PKCS12_create(clientPassphrase().c_str(), "tablet", clientKey, client, nullptr, 0, 0, 0, 0, 0);
    unsigned char* bytes = nullptr;
    int length = archive ? i2d_PKCS12(archive, &bytes) : 0;
    // If PKCS12_create or the encoding fails, length is 0 or negative and the identity stays
    // empty.
    m_clientIdentity.assign(bytes, bytes + std::max(length, 0));
    OPENSSL_free(bytes);
    PKCS12_free(archive);
    X509_free(client);
    EVP_PKEY_free(clientKey);

    EVP_PKEY* furtherKey = newKey();
    X509* further = makeCertificate(furtherKey, "Further", m_authority, m_authorityKey, -day, 30 * day, nullptr, false);
    // Only its DER bytes are kept; the certificate and its key are freed.
    m_furtherCertificate = CertificateMaker::der(further);
    X509_free(further);
    EVP_PKEY_free(furtherKey);

    m_authorityFile = m_folder + "/authority.pem";
    auto write = [](const std::string& path, auto writer) {
        FILE* file = std::fopen(path.c_str(), "w");
        // A failed write marks the current test failed without stopping the constructor.
        if (!file || writer(file) != 1)
            ADD_FAILURE() << "cannot write " << path;
        if (file)
            std::fclose(file);
    };
    write(m_authorityFile, [&](FILE* file) { return PEM_write_X509(file, m_authority); });
    m_intermediateFile = m_folder + "/intermediate.pem";
    write(m_intermediateFile, [&](FILE* file) {
        return PEM_write_X509(file, m_chains[static_cast<size_t>(Server::ThroughIntermediate)].front());
    });
    // Each kind's files are named by its number, for example server-1.pem and server-1-key.pem.
    for (size_t kind = 0; kind < m_servers.size(); ++kind) {
        const auto& [certificate, key] = m_servers[kind];
        write(serverCertificateFile(Server(kind)), [&](FILE* file) { return PEM_write_X509(file, certificate); });
        write(serverKeyFile(Server(kind)),
            [&](FILE* file) { return PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr); });
    }
}

std::string TestCertificates::serverCertificateFile(Server kind) const
{
    return m_folder + "/server-" + std::to_string(static_cast<int>(kind)) + ".pem";
}

std::string TestCertificates::serverKeyFile(Server kind) const
{
    return m_folder + "/server-" + std::to_string(static_cast<int>(kind)) + "-key.pem";
}

const TestCertificates& TestCertificates::shared()
{
    // Made once and kept for the process: the keys cost time to make.
    static const TestCertificates* certificates = new TestCertificates();
    return *certificates;
}

x509_st* TestCertificates::serverCertificate(Server kind) const { return m_servers[static_cast<size_t>(kind)].first; }

const std::vector<x509_st*>& TestCertificates::serverChain(Server kind) const
{
    return m_chains[static_cast<size_t>(kind)];
}

evp_pkey_st* TestCertificates::serverKey(Server kind) const { return m_servers[static_cast<size_t>(kind)].second; }

namespace {

SSL_CTX* serverContext(X509* certificate, EVP_PKEY* key, const std::vector<X509*>& chain, bool requireClientCertificate)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The server offers whatever certificate the test gives it, weak keys
    // too: judging them is the client's part.
    SSL_CTX_set_security_level(context, 0);
    SSL_CTX_use_certificate(context, certificate);
    SSL_CTX_use_PrivateKey(context, key);
    // add1 takes a reference of its own, so the chain entries stay owned by the caller.
    for (X509* authority : chain)
        SSL_CTX_add1_chain_cert(context, authority);
    // The peer must present a certificate signed by the test authority, or the handshake fails.
    if (requireClientCertificate) {
        X509_STORE_add_cert(SSL_CTX_get_cert_store(context), TestCertificates::shared().authority());
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    return context;
}

// A client that offers application protocols gets the other context's certificate.
int toProtocolContext(SSL* ssl, int*, void* other)
{
    const unsigned char* protocols = nullptr;
    size_t length = 0;
    // A client hello carrying the ALPN extension switches this connection to the other context
    // before a certificate is chosen; the hello is accepted either way.
    if (SSL_client_hello_get0_ext(ssl, TLSEXT_TYPE_application_layer_protocol_negotiation, &protocols, &length) == 1)
        SSL_set_SSL_CTX(ssl, static_cast<SSL_CTX*>(other));
    return SSL_CLIENT_HELLO_SUCCESS;
}

}  // namespace

TlsTestServer::TlsTestServer(int backendPort, Options options)
    : m_backendPort(backendPort)
    , m_context([&] {
        // A client that goes away while the relay writes must not end the tests.
        std::signal(SIGPIPE, SIG_IGN);
        const auto& certificates = TestCertificates::shared();
        // A certificate given by the test takes precedence over the shared kind named in options.
        if (options.ownCertificate)
            return serverContext(
                options.ownCertificate, options.ownKey, options.ownChain, options.requireClientCertificate);
        return serverContext(certificates.serverCertificate(options.certificate),
            certificates.serverKey(options.certificate), certificates.serverChain(options.certificate),
            options.requireClientCertificate);
    }())
    , m_protocolContext(options.protocolCertificate ? serverContext(options.protocolCertificate, options.protocolKey,
                            options.protocolChain, options.requireClientCertificate)
                                                    : nullptr)
    , m_listener([this](int fd, int) { serve(fd); })
{
    // The callback receives m_protocolContext as its last argument.
    if (m_protocolContext)
        SSL_CTX_set_client_hello_cb(m_context, toProtocolContext, m_protocolContext);
}

TlsTestServer::~TlsTestServer()
{
    // Stops the serving threads before the contexts they use are freed; SSL_CTX_free ignores a
    // null protocol context.
    m_listener.stop();
    SSL_CTX_free(m_context);
    SSL_CTX_free(m_protocolContext);
}

std::string TlsTestServer::url(std::string_view path) const
{
    return "https://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

std::vector<std::string> TlsTestServer::clientSubjects() const
{
    std::lock_guard lock(m_lock);
    return m_clientSubjects;
}

void TlsTestServer::serve(int fd)
{
    SSL* ssl = SSL_new(m_context);
    SSL_set_fd(ssl, fd);
    // A failed handshake is dropped, after this thread's OpenSSL error queue is cleared, and it is
    // not counted.
    if (SSL_accept(ssl) != 1) {
        ERR_clear_error();
        SSL_free(ssl);
        return;
    }
    ++m_handshakes;
    if (X509* peer = SSL_get1_peer_certificate(ssl)) {
        char line[512] = "";
        // The subject in OpenSSL's one-line form, cut to fit 512 bytes.
        X509_NAME_oneline(X509_get_subject_name(peer), line, sizeof line);
        X509_free(peer);
        std::lock_guard lock(m_lock);
        m_clientSubjects.emplace_back(line);
    }
    int backend = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // The backend is always reached on loopback IPv4.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(m_backendPort));
    int one = 1;
    ::setsockopt(backend, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // If the backend refuses the connection, the TLS session is shut down without relaying
    // anything.
    bool connected = ::connect(backend, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (connected) {
        RelayClient client;
        client.fd = fd;
        // Returns SSL_read's count, which is zero or negative on close or error.
        client.read = [ssl](char* buffer, size_t length) -> long {
            int n = SSL_read(ssl, buffer, static_cast<int>(length));
            if (n <= 0)
                ERR_clear_error();
            return n;
        };
        client.write
            = [ssl](const char* bytes, size_t length) { return SSL_write(ssl, bytes, static_cast<int>(length)) > 0; };
        // Bytes already decrypted inside OpenSSL do not show on the socket, so the relay can ask
        // here before it waits on fd.
        client.holdsBytes = [ssl] { return SSL_pending(ssl) > 0; };
        relayBytes(client, backend);
    }
    // Clears errors left by the reads and by the shutdown, so they do not surface in a later
    // OpenSSL call on this thread.
    ERR_clear_error();
    SSL_shutdown(ssl);
    ERR_clear_error();
    SSL_free(ssl);
    if (backend >= 0)
        ::close(backend);
}

TrustTestAuthority::TrustTestAuthority()
{
    // ServerTrust takes the authority PEM as its trusted roots until the destructor clears the
    // path with an empty string.
    ServerTrust::setTrustedRootsFile(TestCertificates::shared().authorityFile());
}

TrustTestAuthority::~TrustTestAuthority() { ServerTrust::setTrustedRootsFile({}); }
