/*
 * Runs TLS client sessions over an already connected socket, using one shared OpenSSL context for
 * all sessions. create attaches a per-session ServerCheck as SSL ex data, and the context's verify
 * callback uses it to hand the server's chain to ServerTrust. A custom BIO sends with MSG_NOSIGNAL
 * and turns would-block into retry flags. Callers run handshake until Done, waiting on the socket
 * for WantRead or WantWrite, then read and write, and finally shutdown. classify maps each failure
 * to a CFStreamError with the platform's security codes, read back through error(). SecIdentity
 * loads a client key, certificate and chain from PKCS#12 data.
 */
#include "Platform/CFNetwork/CFTLSSession.h"

#include "Platform/CFNetwork/CFHTTPReadStream.h"
#include "Platform/Foundation/ServerTrust.h"

#include <arpa/inet.h>
#include <cerrno>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

namespace {

// The platform's security error numbers, so callers see the codes they know
// (the request turns -9818 to -9800 into its "SSL problem" text).
constexpr long errSSLProtocol = -9800;
constexpr long errSSLFatalAlert = -9802;
constexpr long errSSLXCertChainInvalid = -9807;
constexpr long errSSLUnknownRootCert = -9812;
// Returned when ServerTrust reports the chain ends in a root it does not know.
constexpr long errSSLCertExpired = -9814;
constexpr long errSSLCertNotYetValid = -9815;

// What a session's certificate check needs, kept with the session.
struct ServerCheck {
    // Mirrors validatesCertificateChain; false makes checkServer accept any chain.
    bool validates = true;
    std::string host;
    ServerTrustPolicy policy;
    // Filled by checkServer and used by classify as the refusal text.
    std::string refusal;  // why the certificate was refused
};

// Allocated once, on first use; create, checkServer and the destructor must all use this same
// index.
int checkIndex()
{
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// The chain the server sent, judged in place of the library's own check.
int checkServer(X509_STORE_CTX* store, void*)
{
    // Recovers the SSL from the store's ex data and this session's ServerCheck from the SSL. A
    // session without one is refused with X509_V_ERR_UNSPECIFIED.
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* check = ssl ? static_cast<ServerCheck*>(SSL_get_ex_data(ssl, checkIndex())) : nullptr;
    if (!check) {
        X509_STORE_CTX_set_error(store, X509_V_ERR_UNSPECIFIED);
        return 0;
    }
    if (!check->validates)
        return 1;
    ServerTrustVerdict verdict = ServerTrust::evaluate(
        X509_STORE_CTX_get0_cert(store), X509_STORE_CTX_get0_untrusted(store), check->host, check->policy);
    // The verdict's error is set even when the chain is trusted, so SSL_get_verify_result reports
    // the same outcome that classify reads.
    X509_STORE_CTX_set_error(store, verdict.error);
    check->refusal = verdict.reason;
    return verdict.trusted() ? 1 : 0;
}

// One context serves every session: the server's certificate is judged by
// the judgement the web pages share, not by the context's own roots.
SSL_CTX* sharedContext()
{
    // Built once. If creation fails, the null is kept and every create reports that the connection
    // could not be prepared.
    static SSL_CTX* const context = [] {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        if (!ctx)
            return ctx;
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        // A server that closes without saying so ends a body read to the close,
        // as it does without TLS; framed bodies still fail when cut short.
        SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
        // Partial writes let SSL_write_ex report fewer bytes than asked. Accepting a moving buffer
        // lets a retried write pass the same bytes from a different address.
        SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_CTX_set_cert_verify_callback(ctx, checkServer, nullptr);
        return ctx;
    }();
    return context;
}

// Expired maps to -9814, not yet valid to -9815, unknown root to -9812, and any other verify error
// to -9807.
long securityCodeOfVerifyError(long error)
{
    if (error == X509_V_ERR_CERT_HAS_EXPIRED)
        return errSSLCertExpired;
    if (error == X509_V_ERR_CERT_NOT_YET_VALID)
        return errSSLCertNotYetValid;
    if (ServerTrust::isUnknownRootError(static_cast<int>(error)))
        return errSSLUnknownRootCert;
    return errSSLXCertChainInvalid;
}

// Uses the most recent queued error, or the default text when the queue is empty. It then clears
// the queue so the next call starts clean.
std::string libraryErrorText()
{
    unsigned long code = ERR_peek_last_error();
    char text[256] = "The secure connection failed";
    if (code)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

// The session's socket I/O: a peer that went away must fail the write, not
// raise SIGPIPE in the whole process.
int socketWrite(BIO* bio, const char* bytes, int length)
{
    BIO_clear_retry_flags(bio);
    // The descriptor travels in the BIO's data pointer, set by socketBIO.
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    ssize_t n = ::send(fd, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
    // Would-block and interrupted sends set the retry flag, so OpenSSL reports WANT_WRITE. Any
    // other failure leaves no flag and surfaces as SSL_ERROR_SYSCALL with errno.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(n);
}

int socketRead(BIO* bio, char* buffer, int length)
{
    BIO_clear_retry_flags(bio);
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    ssize_t n = ::recv(fd, buffer, static_cast<size_t>(length), 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    return static_cast<int>(n);
}

// Only flush succeeds, which OpenSSL issues after writing; every other control request answers 0.
long socketControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

// Only write, read and ctrl are set, so freeing the BIO leaves the descriptor open; closing it
// stays with the caller.
BIO* socketBIO(int fd)
{
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "stream socket");
        BIO_meth_set_write(m, socketWrite);
        BIO_meth_set_read(m, socketRead);
        BIO_meth_set_ctrl(m, socketControl);
        return m;
    }();
    BIO* bio = BIO_new(method);
    if (bio) {
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
        BIO_set_init(bio, 1);
    }
    return bio;
}

}  // namespace

SecIdentity::~SecIdentity()
{
    EVP_PKEY_free(m_key);
    X509_free(m_certificate);
    for (auto* certificate : m_chain)
        X509_free(certificate);
}

// The PKCS#12 parse results go into the identity before the parse result is checked. On every
// failure path, dropping the identity frees whatever was returned. The optional error receives a
// reason.
std::shared_ptr<const SecIdentity> SecIdentity::importPKCS12(
    const Data& data, const std::string& passphrase, std::string* error)
{
    auto fail = [error](const char* why) -> std::shared_ptr<const SecIdentity> {
        ERR_clear_error();
        if (error)
            *error = why;
        return nullptr;
    };
    const unsigned char* bytes = data.data();
    PKCS12* archive = d2i_PKCS12(nullptr, &bytes, static_cast<long>(data.size()));
    if (!archive)
        return fail("The identity file could not be read");
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    STACK_OF(X509)* chain = nullptr;
    int parsed = PKCS12_parse(archive, passphrase.c_str(), &key, &certificate, &chain);
    PKCS12_free(archive);
    std::shared_ptr<SecIdentity> identity(new SecIdentity());
    identity->m_key = key;
    identity->m_certificate = certificate;
    if (chain) {
        // Shifting moves each certificate out so only the empty stack itself is freed.
        while (X509* further = sk_X509_shift(chain))
            identity->m_chain.push_back(further);
        sk_X509_free(chain);
    }
    if (parsed != 1)
        return fail("The identity file's passphrase is wrong or the file is damaged");
    if (!key || !certificate)
        return fail("The identity file holds no key with its certificate");
    return identity;
}

std::string SecIdentity::subjectSummary() const
{
    char line[512] = "";
    // The subject in OpenSSL's one-line form, cut to 511 characters.
    X509_NAME_oneline(X509_get_subject_name(m_certificate), line, sizeof line);
    return line;
}

std::string CFStreamSSLSettings::connectionKey() const
{
    // Four flag letters plus the identity's address. Validating with a peer-name check and no
    // identity gives "v--n", and the same identity object always yields the same key.
    std::string key = validatesCertificateChain ? "v" : "-";
    key += allowsExpiredCertificates ? "e" : "-";
    key += allowsAnyRoot ? "r" : "-";
    key += checksPeerName ? "n" : "-";
    if (identity)
        key += " id" + std::to_string(reinterpret_cast<uintptr_t>(identity.get()));
    return key;
}

CFTLSSession::CFTLSSession() = default;

CFTLSSession::~CFTLSSession()
{
    if (m_ssl) {
        // The ServerCheck is owned by the session and freed here; SSL_free also frees the BIO
        // attached by SSL_set_bio.
        delete static_cast<ServerCheck*>(SSL_get_ex_data(m_ssl, checkIndex()));
        SSL_free(m_ssl);
    }
}

std::unique_ptr<CFTLSSession> CFTLSSession::create(
    int fd, const std::string& urlHost, const CFStreamSSLSettings& settings, CFStreamError& error)
{
    // A URL writes an IPv6 address in brackets; the server is named by the
    // address alone, both to it and in the check of its certificate.
    const std::string host = urlHost.size() > 2 && urlHost.front() == '[' && urlHost.back() == ']'
        ? urlHost.substr(1, urlHost.size() - 2)
        : urlHost;
    auto failure = [&error](std::string text) -> std::unique_ptr<CFTLSSession> {
        error = CFStreamError::of(
            CFStreamErrorDomain::SSL, errSSLProtocol, CFStreamErrorMeaning::SecurityFailure, std::move(text));
        return nullptr;
    };
    SSL_CTX* context = sharedContext();
    if (!context)
        return failure("The secure connection could not be prepared");
    // Any later failure destroys the session on return, and its destructor frees the SSL and the
    // ServerCheck once attached.
    std::unique_ptr<CFTLSSession> session(new CFTLSSession());
    session->m_ssl = SSL_new(context);
    BIO* bio = session->m_ssl ? socketBIO(fd) : nullptr;
    if (!bio)
        return failure(libraryErrorText());
    SSL* ssl = session->m_ssl;
    SSL_set_bio(ssl, bio, bio);
    auto* check = new ServerCheck;
    SSL_set_ex_data(ssl, checkIndex(), check);
    check->validates = settings.validatesCertificateChain;
    check->host = host;
    check->policy.allowsAnyRoot = settings.allowsAnyRoot;
    check->policy.allowsExpiredCertificates = settings.allowsExpiredCertificates;
    check->policy.checksName = settings.checksPeerName;
    session->m_checksCertificate = settings.validatesCertificateChain;

    in6_addr address6;
    in_addr address4;
    // Server name indication is sent only for names, never for IPv4 or IPv6 literals.
    bool numeric
        = inet_pton(AF_INET, host.c_str(), &address4) == 1 || inet_pton(AF_INET6, host.c_str(), &address6) == 1;
    // The library's own macro for the name casts away const in C style; the control call it wraps
    // only reads the name.
    if (!numeric)
        SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host.c_str()));
    SSL_set_verify(ssl, settings.validatesCertificateChain ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
    if (settings.identity) {
        const SecIdentity& identity = *settings.identity;
        // These calls take their own references, so the shared identity keeps its objects. The
        // extra DER certificates are sent only with an identity, and add0 hands each one to the
        // SSL.
        if (SSL_use_certificate(ssl, identity.m_certificate) != 1 || SSL_use_PrivateKey(ssl, identity.m_key) != 1
            || SSL_check_private_key(ssl) != 1)
            return failure("The client identity cannot be used: " + libraryErrorText());
        for (auto* further : identity.m_chain)
            SSL_add1_chain_cert(ssl, further);
        for (const Data& der : settings.certificates) {
            const unsigned char* bytes = der.data();
            X509* certificate = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
            if (!certificate)
                return failure("A client certificate could not be read");
            SSL_add0_chain_cert(ssl, certificate);
        }
    }
    return session;
}

// m_wantsWrite tells the caller whether to wait for writability rather than readability. It is
// reset on each call and set only for WANT_WRITE.
CFTLSSession::Result CFTLSSession::classify(int rc, const char* during)
{
    int code = SSL_get_error(m_ssl, rc);
    m_wantsWrite = false;
    switch (code) {
    case SSL_ERROR_WANT_READ:
        return Result::WantRead;
    case SSL_ERROR_WANT_WRITE:
        m_wantsWrite = true;
        return Result::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
        ERR_clear_error();
        return Result::Closed;
    case SSL_ERROR_SYSCALL: {
        // errno is captured first so later library calls cannot change it. Zero means the peer
        // closed without close_notify, reported as lost connection -1005.
        int err = errno;
        ERR_clear_error();
        m_broken = true;
        // A socket failure is the socket's error, so a dropped kept
        // connection is told apart from a security failure.
        m_error = std::make_unique<CFStreamError>(err
                ? CFStreamError::posix(err)
                : CFStreamError::of(CFStreamErrorDomain::HTTP, -1005, CFStreamErrorMeaning::ConnectionLost,
                    "The network connection was lost"));
        return Result::Failed;
    }
    default:
        break;
    }
    m_broken = true;
    long verify = SSL_get_verify_result(m_ssl);
    // A handshake failing certificate verification is reported as a refusal with ServerTrust's
    // reason, falling back to OpenSSL's text for the code.
    if (!m_handshakeDone && m_checksCertificate && verify != X509_V_OK) {
        ERR_clear_error();
        const auto* check = static_cast<const ServerCheck*>(SSL_get_ex_data(m_ssl, checkIndex()));
        std::string why = check && !check->refusal.empty() ? check->refusal : X509_verify_cert_error_string(verify);
        m_error = std::make_unique<CFStreamError>(
            CFStreamError::of(CFStreamErrorDomain::SSL, securityCodeOfVerifyError(verify),
                CFStreamErrorMeaning::SecurityFailure, "The server's certificate was refused: " + why));
        return Result::Failed;
    }
    unsigned long last = ERR_peek_last_error();
    // Reasons from 1000 up are alerts the server sent (a missing client
    // certificate, say).
    bool alert = ERR_GET_LIB(last) == ERR_LIB_SSL && ERR_GET_REASON(last) >= SSL_AD_REASON_OFFSET;
    m_error = std::make_unique<CFStreamError>(CFStreamError::of(CFStreamErrorDomain::SSL,
        alert ? errSSLFatalAlert : errSSLProtocol, CFStreamErrorMeaning::SecurityFailure,
        std::string("The secure connection failed ") + during + ": " + libraryErrorText()));
    return Result::Failed;
}

CFTLSSession::Result CFTLSSession::handshake()
{
    ERR_clear_error();
    int rc = SSL_connect(m_ssl);
    if (rc == 1) {
        m_handshakeDone = true;
        m_wantsWrite = false;
        return Result::Done;
    }
    // A clean close before the handshake completes means no connection, so it is turned into a
    // failure with a protocol error.
    Result result = classify(rc, "while it was set up");
    return result == Result::Closed
        ? (m_error = std::make_unique<CFStreamError>(CFStreamError::of(CFStreamErrorDomain::SSL, errSSLProtocol,
               CFStreamErrorMeaning::SecurityFailure, "The server closed the secure connection while it was set up")),
            Result::Failed)
        : result;
}

CFTLSSession::Result CFTLSSession::write(const uint8_t* bytes, size_t length, size_t& moved)
{
    ERR_clear_error();
    moved = 0;
    // With partial writes enabled, moved may be less than length; the caller must send the rest.
    if (SSL_write_ex(m_ssl, bytes, length, &moved) == 1) {
        m_wantsWrite = false;
        return Result::Done;
    }
    return classify(0, "while sending");
}

CFTLSSession::Result CFTLSSession::read(uint8_t* buffer, size_t length, size_t& moved)
{
    ERR_clear_error();
    moved = 0;
    if (SSL_read_ex(m_ssl, buffer, length, &moved) == 1) {
        m_wantsWrite = false;
        return Result::Done;
    }
    return classify(0, "while receiving");
}

// Buffered bytes may be readable without the socket polling ready, so callers check this before
// waiting.
bool CFTLSSession::hasPending() const { return SSL_has_pending(m_ssl) == 1; }

// Peeking consumes nothing, so an idle pooled connection keeps any data. Only WantRead, meaning
// nothing arrived and the peer has not closed, counts as idle.
bool CFTLSSession::isIdle()
{
    ERR_clear_error();
    uint8_t probe;
    size_t moved = 0;
    if (SSL_peek_ex(m_ssl, &probe, 1, &moved) == 1)
        return false;
    return classify(0, "while idle") == Result::WantRead;
}

// Sends close_notify at most once, after a successful handshake on an unbroken session. It does
// not wait for the peer's reply.
void CFTLSSession::shutdown()
{
    if (m_handshakeDone && !m_broken && !(SSL_get_shutdown(m_ssl) & SSL_SENT_SHUTDOWN)) {
        SSL_shutdown(m_ssl);
        ERR_clear_error();
    }
}

const CFStreamError& CFTLSSession::error() const
{
    // An empty error is returned when the session has never failed.
    static const CFStreamError none;
    return m_error ? *m_error : none;
}
