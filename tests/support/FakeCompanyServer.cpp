#include "FakeCompanyServer.h"

#include "JSON/QDJsonParser.h"
#include "JSON/QDJsonWriter.h"
#include "LoopbackListener.h"
#include "Platform/Foundation/Hashing.h"
#include "SocketRelay.h"

// The gzip coder of the HTTP library is compiled in only on request.
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT 1
#endif
#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Only ASCII letters are folded; other bytes, UTF-8 among them, stay as they are.
std::string lowercase(std::string text)
{
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return text;
}

// Whether the client has closed its end. The socket's state is asked, not
// read: the HTTP library opens and closes its sockets out of the thread
// checker's sight, and a read from here would leave the checker a use of the
// number that it never learns has ended.
bool clientHungUp(int fd)
{
    // A zero timeout makes this a check, not a wait; POLLRDHUP is reported once the peer has shut
    // its writing side.
    pollfd entry { fd, POLLRDHUP, 0 };
    return ::poll(&entry, 1, 0) > 0;
}

std::string gzip(const std::string& bytes)
{
    std::string out;
    httplib::detail::gzip_compressor compressor;
    // The `true` flag ends the stream in this one call, so `out` holds a complete gzip stream.
    compressor.compress(bytes.data(), bytes.size(), true, [&](const char* data, size_t size) {
        out.append(data, size);
        return true;
    });
    return out;
}

// Heads that carry the session id after their ';'.
bool carriesSession(const std::string& head) { return !head.empty() && head.back() == ';'; }

Value object(std::initializer_list<std::pair<std::string, Value>> items) { return Value::dictionary(items); }

}  // namespace

// HTTPS is spoken here rather than by the HTTP library: each connection is
// taken, its TLS spoken and its sockets closed by this code and the listener
// under it, and relayed in clear to the HTTP server on a loopback port of its
// own. The thread checker
// so sees the whole life of every socket a TLS connection uses; the library's
// own it does not see opened or closed, so nothing else may use those.
class FakeCompanyServer::TlsFront {
public:
    // Listens on 127.0.0.1:`port` (0: a free one) and relays to `backendPort`.
    // Null when the certificate (PEM, the chain after it) or the key (PEM)
    // cannot be used, or the port cannot be had.
    static std::unique_ptr<TlsFront> make(
        const std::string& certificateFile, const std::string& keyFile, int port, int backendPort)
    {
        // A client that goes away while the front writes must not end the process.
        std::signal(SIGPIPE, SIG_IGN);
        // Held by a unique_ptr so each early return below frees the context.
        Context context(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
        // The certificate file may hold the chain after the leaf; SSL_CTX_check_private_key
        // refuses a key that does not match the leaf.
        if (!context || SSL_CTX_use_certificate_chain_file(context.get(), certificateFile.c_str()) != 1
            || SSL_CTX_use_PrivateKey_file(context.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1
            || SSL_CTX_check_private_key(context.get()) != 1) {
            ERR_clear_error();
            return nullptr;
        }
        // The constructor is private, hence new rather than make_unique.
        std::unique_ptr<TlsFront> front(new TlsFront(std::move(context), port, backendPort));
        if (front->port() <= 0)
            return nullptr;
        return front;
    }

    int port() const { return m_listener.port(); }
    // Refuses new connections, ends every open one and its relay, and waits for their threads.
    void stop() { m_listener.stop(); }

private:
    using Context = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;

    // Each accepted connection goes to serve() on a listener thread; the listener's second
    // argument is not used.
    TlsFront(Context context, int port, int backendPort)
        : m_context(std::move(context))
        , m_backendPort(backendPort)
        , m_listener([this](int fd, int) { serve(fd); }, LoopbackListener::Family::IPv4, port)
    {
    }

    void serve(int fd)
    {
        // One SSL object per connection, bound to the accepted socket; a failed handshake skips to
        // the cleanup.
        SSL* ssl = SSL_new(m_context.get());
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            const int backend = connectBackend();
            if (backend >= 0) {
                RelayClient client;
                client.fd = fd;
                // SSL_read takes an int length, so larger requests are capped at INT_MAX.
                client.read = [ssl](char* buffer, size_t length) -> long {
                    return SSL_read(ssl, buffer, static_cast<int>(std::min<size_t>(length, INT_MAX)));
                };
                client.write = [ssl](const char* bytes, size_t length) {
                    return SSL_write(ssl, bytes, static_cast<int>(length)) > 0;
                };
                // SSL_pending counts decrypted bytes already held in the SSL object, which the
                // socket's readiness does not show.
                client.holdsBytes = [ssl] { return SSL_pending(ssl) > 0; };
                relayBytes(client, backend);
                // The backend was registered with track(), so it is closed through the listener as
                // well.
                m_listener.closeTracked(backend);
            }
            // Sends TLS close_notify to the client before the object is freed.
            SSL_shutdown(ssl);
        }
        ERR_clear_error();
        // The socket stays open: the listener closes it once the client has.
        SSL_free(ssl);
    }

    // A connection to the HTTP server that stop() ends with the client's; -1 when there is none.
    int connectBackend()
    {
        // Tracked before connecting, so a stop() during the connect can already end it.
        const int backend = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (backend < 0 || !m_listener.track(backend))
            return -1;
        int one = 1;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_backendPort));
        // TCP_NODELAY keeps small relayed writes from waiting; either failure closes the socket
        // and gives -1.
        if (::setsockopt(backend, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0
            || ::connect(backend, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            m_listener.closeTracked(backend);
            return -1;
        }
        return backend;
    }

    Context m_context;
    int m_backendPort;
    // Last: its threads use everything above.
    LoopbackListener m_listener;
};

FakeCompanyServer::FakeCompanyServer() { installDefaults(); }

// Stopping here joins the server thread, so no handler runs on after the object.
FakeCompanyServer::~FakeCompanyServer() { stop(); }

std::string FakeCompanyServer::replyText(const Value& content, const std::string& status, const std::string& message)
{
    // Every reply has the form {"content": ..., "results": [{"detail": "", "message": ...,
    // "status": ...}]}; a writer failure gives an empty body.
    Value reply = object({ { "content", content },
        { "results", Value::array({ object({ { "detail", "" }, { "message", message }, { "status", status } }) }) } });
    return QDJsonWriter().stringWithObject(reply).value_or("");
}

void FakeCompanyServer::installDefaults()
{
    // A new server answers with these until a test or loadCompany() replaces them; handleMessage
    // fills the empty sessionId at each login.
    m_contents[kLogin] = object({ { "sessionId", "" }, { "dataUpdated", "0" }, { "skinUpdated", "0" },
        { "syncAll", "0" }, { "email", "sales@example.test" }, { "company_name", "Corvelle Test Company" },
        { "link", "http://example.test" }, { "user_access", "1" },
        { "vendor",
            object({ { "account", "" }, { "clientId", "" }, { "device_id", "" }, { "device_token", "" },
                { "discount", "0" }, { "is_locked", "0" }, { "password", "" }, { "phone", "555-0100" },
                { "username", "" }, { "vendor_group_id", "1" }, { "vendor_id", "7" },
                { "vendor_state_id", "2" } }) } });
    m_contents[kConfig]
        = object({ { "configuration",
                       object({ { "home", "1" }, { "category", "1" }, { "customer", "1" }, { "inventory", "1" },
                           { "library", "1" }, { "order", "1" }, { "sync", "1" } }) },
            { "appConfiguration", object({ { "dateformat", "MM/dd/yy" }, { "modifyprice", "1" } }) },
            { "settings", object({ { "view_type", "normal" }, { "order_method", "1" } }) } });
    m_contents[kRuntimeConfig]
        = object({ { "appConfiguration", object({ { "dateformat", "MM/dd/yy" }, { "modifyprice", "1" } }) } });
    m_contents[kDeviceStatus] = Value("");
    m_contents[kVersion] = object({ { "update_status", "0" }, { "latest_version", "1.0" }, { "app_url", "" },
        { "messages", object({ { "en", "A new version is available." }, { "zh", "有新版本。" } }) } });
    m_contents[kUserInfo] = object({ { "email", "sales@example.test" }, { "company_name", "Corvelle Test Company" },
        { "link", "http://example.test" }, { "user_access", "1" } });
    m_contents[kOrderHistory] = object({ { "orders", Value::array() }, { "items", Value::array() } });
    m_contents[kSyncProduct] = Value::array(
        { Value::array({ object({ { "productID", "1" }, { "productName", "Oak chair" }, { "productSKU", "CH-1" },
                             { "productStock", "12" }, { "publish", "1" },
                             { "productParentList", Value::array({ Value(10) }) }, { "priceID", "1" },
                             { "price", "120.5" }, { "currency", "USD" },
                             { "images",
                                 Value::array({ object({ { "imageID", "1" }, { "keyID", "1" }, { "keyType", "product" },
                                     { "thumbAddress", "chair_t.png" }, { "fullAddress", "chair.png" },
                                     { "isDefault", "1" }, { "imagePublish", "1" } }) }) } }),
              object({ { "productID", "2" }, { "productName", "Pine table" }, { "productSKU", "TB-2" },
                  { "productStock", "3" }, { "publish", "1" }, { "productParentList", Value::array({ Value("10") }) },
                  { "priceID", "2" }, { "price", "340" }, { "currency", "USD" } }) }),
            Value::array({ object({ { "categoryID", "10" }, { "categoryName", "Furniture" }, { "categoryPublish", "1" },
                { "categoryParentID", "0" } }) }),
            Value::array(), Value::array(), Value::array({ object({ { "id", "1" }, { "tagName", "New" } }) }),
            Value::array({ object({ { "tagId", "1" }, { "productId", "1" } }) }) });
    m_contents[kSyncIcon] = Value::array({ object({ { "iconID", "1" }, { "iconTitle", "Logo" },
        { "iconName", "logo.png" }, { "iconWidth", "40" }, { "iconHeight", "40" }, { "iconPublish", "1" } }) });
    m_contents[kSyncFile]
        = Value::array({ Value::array({ object({ { "id", "5" }, { "title", "Catalogue 2014" },
                             { "fileName", "catalogue.pdf" }, { "category", "1" }, { "type", "PDF" },
                             { "date", "2014-05-01 08:30:00" }, { "description", "The catalogue" }, { "ordering", "1" },
                             { "publish", "1" }, { "coverImage", "catalogue.png" }, { "info", "PDF/1.2 M" } }) }),
            Value::array({ object({ { "cateID", "1" }, { "cateName", "Brochures" }, { "cateOrdering", "1" },
                { "catePublished", "1" }, { "parentId", "0" } }) }),
            object({ { "keyIDS", "" } }) });
    m_contents[kSyncCustomer] = Value::array({ Value::array(
                                                   { object({ { "customerId", "100" }, { "customerName", "Anna Berg" },
                                                       { "customerPublish", "1" }, { "customerDiscount", "5" } }) }),
        Value::array(),
        Value::array(
            { object({ { "id", "1" }, { "customer_id", "100" }, { "address", "1 Main St" }, { "city", "Oslo" } }) }),
        Value::array({ object(
            { { "customerId", "100" }, { "contactId", "1" }, { "firstName", "Anna" }, { "lastName", "Berg" } }) }) });
    // The reference stays valid through the insertions below, as std::map never moves its
    // elements. The incremental product reply keeps the full one's entries 3 to 5 and empties 0 to
    // 2.
    const Value& product = m_contents[kSyncProduct];
    m_contents[std::string(kSyncProduct) + kChanges] = Value::array(
        { Value::array(), Value::array(), Value::array(), product[size_t(3)], product[size_t(4)], product[size_t(5)] });
    m_contents[std::string(kSyncFile) + kChanges]
        = Value::array({ Value::array(), Value::array(), object({ { "keyIDS", "" } }) });
    m_contents[std::string(kSyncCustomer) + kChanges]
        = Value::array({ Value::array(), Value::array(), Value::array(), Value::array() });
    m_contents[kFormUpload] = Value("");
    m_contents[kSyncFinished] = Value("");
    m_contents[kFileFinished] = Value("");
    m_contents[kUpload] = object({ { "orders", Value::array() }, { "corvelle_customer", Value::array() },
        { "corvelle_customer_address", Value::array() }, { "corvelle_customer_attribute", Value::array() },
        { "corvelle_customer_contact", Value::array() } });
}

bool FakeCompanyServer::start(int port)
{
    // Starting a running server changes nothing and reports success.
    if (m_server)
        return true;
    // A larger number would be cut to another port than the one reported.
    if (port < 0 || port > 65535)
        return false;
    m_stopping = false;
    m_server = std::make_unique<httplib::Server>();
    // keptConnectionRequests bounds how many requests one kept-alive connection may carry.
    m_server->set_keep_alive_max_count(keptConnectionRequests);
    // Answers go out at once: a head and a body written apart would otherwise
    // wait on the client's delayed acknowledgement on every reused connection.
    m_server->set_tcp_nodelay(true);
    auto messages = [this](const httplib::Request& q, httplib::Response& r) { handleMessage(q, r); };
    auto files = [this](const httplib::Request& q, httplib::Response& r) { handleFile(q, r); };
    // Files answer under "/images/…", or under "/<imagePath>/images/…" when imagePath is set; the
    // captured rest is the store key "client/folder/name".
    std::string filePattern = (imagePath.empty() ? std::string() : "/" + imagePath) + "/images/(.+)";
    m_server->Post(filePattern, files);
    m_server->Get(filePattern, files);
    m_server->Post("/" + messagePath + "/(.*)", messages);
    // Form uploads go to a fixed path whatever the message path.
    m_server->Post(
        "/CorvelleSaas", [this](const httplib::Request& q, httplib::Response& r) { handleFormUpload(q, r); });
    const bool tls = !tlsCertificateFile.empty();
    // With TLS the HTTP server takes any free port and the front takes the one asked for:
    // start(8443) binds HTTP to a free port and sets m_port to 8443.
    if (port == 0 || tls)
        m_httpPort = m_server->bind_to_any_port("127.0.0.1");
    else
        m_httpPort = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    m_port = m_httpPort;
    if (m_httpPort > 0 && tls) {
        m_tlsFront = TlsFront::make(tlsCertificateFile, tlsKeyFile, port, m_httpPort);
        m_port = m_tlsFront ? m_tlsFront->port() : -1;
    }
    // A failed bind undoes everything, so a later start() begins afresh.
    if (m_httpPort <= 0 || m_port <= 0) {
        m_tlsFront.reset();
        m_server.reset();
        return false;
    }
    // listen_after_bind runs the accept loop on this thread until stop().
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits at most 500 × 2 ms = 1 s for the loop to run; start() reports success even if it has
    // not by then.
    for (int i = 0; i < 500 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

void FakeCompanyServer::stop()
{
    if (!m_server)
        return;
    // Setting m_stopping and waking m_changed first ends every stall() at once, so its handler
    // thread returns instead of holding up the server's stop for the full stall.
    m_stopping = true;
    m_changed.notify_all();
    // The front stops first, so its relays and their backend connections end before the HTTP
    // server stops.
    if (m_tlsFront)
        m_tlsFront->stop();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    // Both are released so start() can be called again.
    m_server.reset();
    m_tlsFront.reset();
}

bool FakeCompanyServer::loadCompany(const std::string& folder, std::string* why)
{
    namespace fs = std::filesystem;
    auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    auto refuse = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    std::error_code error;
    // A company folder holds content/<command>.json, accounts.json and an optional files/ tree.
    if (!fs::is_directory(fs::path(folder) / "content", error))
        return refuse("it has no folder \"content\" of replies");
    // Everything is read and checked before the server takes any of it.
    QDJsonParser parser;
    std::map<std::string, Value> contents;
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / "content", error)) {
        std::string command = entry.path().stem().string();
        std::replace(command.begin(), command.end(), '@', ':');
        auto content = parser.objectWithString(read(entry.path()));
        if (!content)
            return refuse("content/" + entry.path().filename().string() + " is not JSON");
        contents[command] = *content;
    }
    const fs::path accountsFile = fs::path(folder) / "accounts.json";
    if (!fs::is_regular_file(accountsFile, error))
        return refuse("it has no accounts.json");
    auto accounts = parser.objectWithString(read(accountsFile));
    if (!accounts || !accounts->isDictionary())
        return refuse("accounts.json is not a JSON object of \"client/account\": \"password\"");
    std::vector<std::tuple<std::string, std::string, std::string>> logins;
    for (const auto& [name, password] : accounts->dictionaryValue()) {
        const std::string key = name.str();
        auto slash = key.find('/');
        // The key needs a '/' that is neither first nor last, and the password must be a string:
        // "acme/anna": "pw" gives client acme, account anna.
        if (slash == std::string::npos || slash == 0 || slash + 1 == key.size() || !password.isString())
            return refuse("accounts.json holds \"" + key + "\", not \"client/account\": \"password\"");
        logins.emplace_back(key.substr(0, slash), key.substr(slash + 1), password.stringValue());
    }
    // Content and accounts reach the server only now, once all are checked; files are added after,
    // and a folder without files/ adds none.
    for (auto& [command, content] : contents)
        setContent(command, std::move(content));
    for (const auto& [client, account, password] : logins)
        setAccount(client, account, { password });
    fs::path files = fs::path(folder) / "files";
    // An iteration error ends the walk, keeping the files added before it.
    for (auto it = fs::recursive_directory_iterator(files, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        fs::path relative = fs::relative(it->path(), files);
        // The first path part is the client and the folders below it the server folder:
        // files/acme/img/a.png gives client acme, folder img, name a.png, and files/acme/a.png
        // gives an empty folder.
        std::string client = relative.begin()->string();
        std::string serverFolder = relative.parent_path().lexically_relative(client).string();
        if (serverFolder == ".")
            serverFolder.clear();
        addFile(client, serverFolder, relative.filename().string(), read(it->path()));
    }
    return true;
}

void FakeCompanyServer::setAccount(const std::string& clientId, const std::string& accountId, Account account)
{
    std::lock_guard guard(m_mutex);
    // Client and account are lowercased, as handleMessage lowercases a login's, so they match in
    // any ASCII case.
    m_accounts[lowercase(clientId) + "/" + lowercase(accountId)] = std::move(account);
}

void FakeCompanyServer::setContent(const std::string& command, Value content)
{
    std::lock_guard guard(m_mutex);
    // Any syncData content change bumps m_dataVersion, so no device counts as up to date until it
    // finishes its table syncs again.
    if (command.rfind("syncData:", 0) == 0)
        ++m_dataVersion;
    m_contents[command] = std::move(content);
}

Value FakeCompanyServer::content(const std::string& command) const
{
    std::lock_guard guard(m_mutex);
    auto it = m_contents.find(command);
    // A copy, or an empty Value for a command with no content.
    return it == m_contents.end() ? Value() : it->second;
}

void FakeCompanyServer::setStatus(const std::string& command, std::optional<std::string> status)
{
    std::lock_guard guard(m_mutex);
    if (status)
        m_statuses[command] = *status;
    else
        m_statuses.erase(command);
}

void FakeCompanyServer::setFault(const std::string& command, Fault fault, double stallSeconds)
{
    std::lock_guard guard(m_mutex);
    // Replaces any earlier fault of the command, a counted one from setFaultFor included.
    m_faults[command] = { fault, stallSeconds };
}

void FakeCompanyServer::setFaultFor(const std::string& command, Fault fault, int times, double stallSeconds)
{
    std::lock_guard guard(m_mutex);
    // settingsFor uses up a positive `times`, one per request, and then removes the fault.
    m_faults[command] = { fault, stallSeconds, times };
}

std::map<std::string, int> FakeCompanyServer::takenOrders() const
{
    std::lock_guard guard(m_mutex);
    return m_takenOrders;
}

void FakeCompanyServer::setLastOrderId(int id)
{
    std::lock_guard guard(m_mutex);
    m_lastOrderId = id;
}

Value FakeCompanyServer::takeOrders(const Value& parameters)
{
    Value entries = Value::array();
    QDJsonParser parser;
    // The orders come as JSON text in the parameter "syncData"; anything else takes no orders.
    auto data = parser.objectWithString(parameters["syncData"].stringValue());
    if (!data || !(*data)["order"].isArray())
        return entries;
    std::lock_guard guard(m_mutex);
    for (const Value& order : (*data)["order"].arrayValue()) {
        const Value& number = order["order_number"];
        // An order with no number, or a non-string one, is skipped and gets no entry.
        if (!number.isString() || number.stringValue().empty())
            continue;
        // A number keeps the id it first got: with m_lastOrderId 41, orders "A" and "B" get 42 and
        // 43, and "A" sent again gets 42 again.
        auto [it, fresh] = m_takenOrders.try_emplace(number.stringValue(), 0);
        if (fresh)
            it->second = ++m_lastOrderId;
        entries.append(object({ { "id", number }, { "generateId", Value(it->second) } }));
    }
    return entries;
}

void FakeCompanyServer::setRawReply(const std::string& command, std::optional<std::string> body)
{
    std::lock_guard guard(m_mutex);
    // The body replaces the whole envelope and goes out as given with HTTP 200; a fault still
    // applies first.
    if (body)
        m_rawReplies[command] = std::move(*body);
    else
        m_rawReplies.erase(command);
}

void FakeCompanyServer::setRequireSession(bool on)
{
    std::lock_guard guard(m_mutex);
    m_requireSession = on;
}

void FakeCompanyServer::addFile(
    const std::string& clientId, const std::string& folder, const std::string& name, std::string bytes)
{
    std::lock_guard guard(m_mutex);
    // The key must match the path after "images/" in a request, "client/folder/name"; the client
    // is not lowercased here.
    m_files[clientId + "/" + (folder.empty() ? name : folder + "/" + name)] = std::move(bytes);
}

void FakeCompanyServer::setFileFault(const std::string& name, Fault fault, double stallSeconds)
{
    std::lock_guard guard(m_mutex);
    // Keyed by the file name alone, so it applies to that name in every client and folder.
    m_fileFaults[name] = { fault, stallSeconds };
}

void FakeCompanyServer::setFileStatus(const std::string& name, std::optional<int> status)
{
    std::lock_guard guard(m_mutex);
    if (status)
        m_fileStatuses[name] = *status;
    else
        m_fileStatuses.erase(name);
}

void FakeCompanyServer::setGzipFiles(bool on)
{
    std::lock_guard guard(m_mutex);
    m_gzipFiles = on;
}

void FakeCompanyServer::setChunkedFiles(bool on)
{
    std::lock_guard guard(m_mutex);
    m_chunkedFiles = on;
}

void FakeCompanyServer::setGzipReplies(bool on)
{
    std::lock_guard guard(m_mutex);
    m_gzipReplies = on;
}

std::vector<FakeCompanyServer::Received> FakeCompanyServer::received() const
{
    std::lock_guard guard(m_mutex);
    return m_received;
}

std::vector<FakeCompanyServer::Received> FakeCompanyServer::receivedFor(const std::string& command) const
{
    std::lock_guard guard(m_mutex);
    std::vector<Received> out;
    for (const auto& r : m_received) {
        if (r.command == command)
            out.push_back(r);
    }
    return out;
}

std::vector<FakeCompanyServer::Received> FakeCompanyServer::receivedFrom(size_t first) const
{
    std::lock_guard guard(m_mutex);
    if (first >= m_received.size())
        return {};
    // The entries from index `first` on, to read only what came after an earlier count; empty when
    // there are none.
    return std::vector<Received>(m_received.begin() + static_cast<std::ptrdiff_t>(first), m_received.end());
}

void FakeCompanyServer::clearReceived()
{
    std::lock_guard guard(m_mutex);
    m_received.clear();
}

bool FakeCompanyServer::waitForRequests(size_t count, double seconds) const
{
    std::unique_lock lock(m_mutex);
    // Counts everything recorded since the last clearReceived(). The predicate is checked first
    // and on every wake, so requests already recorded and stray wakes are both handled.
    return m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_received.size() >= count; });
}

void FakeCompanyServer::record(Received received)
{
    {
        std::lock_guard guard(m_mutex);
        m_received.push_back(std::move(received));
    }
    // Notified after the lock is released, so a woken waiter can take it at once.
    m_changed.notify_all();
}

bool FakeCompanyServer::stall(double seconds, int clientPort)
{
    // The stall lasts its time whatever the client does; it counts as held
    // only while the client still waits for it.
    const int fd = loopbackConnectionFrom(m_httpPort, clientPort);
    // With a negative fd the hang-up is never seen, and the stall counts as held for its whole
    // time.
    bool held = true;
    ++m_heldRequests;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::unique_lock lock(m_mutex);
    // Waiting on m_changed rather than sleeping lets stop() end the stall early; checks come every
    // 2 ms while held and every 50 ms after the client left.
    while (!m_stopping && std::chrono::steady_clock::now() < until) {
        if (held && fd >= 0 && clientHungUp(fd)) {
            held = false;
            --m_heldRequests;
        }
        m_changed.wait_for(lock, std::chrono::milliseconds(held ? 2 : 50));
    }
    if (held)
        --m_heldRequests;
    // False when stop() ended the stall.
    return !m_stopping;
}

// True when the fault has answered (or dropped) the request itself.
bool FakeCompanyServer::applyFault(
    const FaultSetting& fault, const httplib::Request& request, httplib::Response& response)
{
    switch (fault.fault) {
    case Fault::None:
    // HttpError and CutBody shape the reply later, in answer() or handleFile().
    case Fault::HttpError:
    case Fault::CutBody:
        return false;
    case Fault::Stall:
        // A stall delays the normal answer; it does not replace it.
        stall(fault.stallSeconds, request.remote_port);
        return false;
    case Fault::Drop:
        // Announces 64 bytes and refuses to give any, so the client gets no body.
        response.set_content_provider(64, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
        return true;
    case Fault::NotJson:
        response.status = 200;
        response.set_content("<html><body>Service unavailable</body></html>", "text/html");
        return true;
    }
    return false;
}

void FakeCompanyServer::handleMessage(const httplib::Request& request, httplib::Response& response)
{
    Received r;
    r.path = request.path;
    r.body = request.body;
    r.contentType = request.get_header_value("Content-Type");
    // The path after the message path is a head and, after ';', a session id: "Vendor;S1X8443"
    // gives head "Vendor;" and session id "S1X8443".
    std::string segment = request.matches.size() > 1 ? std::string(request.matches[1]) : std::string();
    auto semicolon = segment.find(';');
    if (semicolon != std::string::npos) {
        r.head = segment.substr(0, semicolon + 1);
        r.sessionId = segment.substr(semicolon + 1);
    } else {
        r.head = segment;
    }
    QDJsonParser parser;
    auto envelope = parser.objectWithString(request.body);
    r.parameters = envelope ? (*envelope)["root"]["parameters"] : Value();
    std::string method = r.parameters["methodName"].stringValue();
    // A syncData sent under a head beginning "SyncClient" is an upload; other syncData requests
    // are named by their syncType, as in "syncData:product".
    if (method == "syncData")
        r.command = r.head.rfind("SyncClient", 0) == 0 ? kUpload : "syncData:" + r.parameters["syncType"].stringValue();
    else
        r.command = method;

    // A sync-finished message looks first for settings of its table, "<command>:product" say, then
    // for the command's.
    CommandSettings settings = method == kSyncFinished
        ? settingsFor(r.command, r.command + ":" + r.parameters["tableType"].stringValue())
        : settingsFor(r.command);
    // An incremental request (isFull "false") gets the command's kChanges content when one is set.
    if (method == "syncData" && r.parameters["isFull"].stringValue() == "false") {
        std::lock_guard guard(m_mutex);
        if (auto it = m_contents.find(r.command + kChanges); it != m_contents.end())
            settings.content = it->second;
    }
    Value& content = settings.content;
    bool requireSession;
    {
        std::lock_guard guard(m_mutex);
        requireSession = m_requireSession;
    }

    std::string status = "200";
    // A body that is not JSON or has no methodName gets status 115 and empty content.
    if (!envelope || method.empty()) {
        status = "115";
        content = Value("");
    } else if (r.command == kLogin) {
        std::string client = r.parameters["clientId"].stringValue();
        std::string account = r.parameters["accountId"].stringValue();
        std::lock_guard guard(m_mutex);
        // With no accounts set, any login succeeds. Otherwise the password sent must be the
        // lowercase hex MD5 of the stored one, or the status is 402.
        if (!m_accounts.empty()) {
            auto it = m_accounts.find(lowercase(client) + "/" + lowercase(account));
            if (it == m_accounts.end()
                || Hashing::md5HexLower(it->second.password) != r.parameters["password"].stringValue())
                status = "402";
            else
                status = it->second.status;
        }
        if (status == "200") {
            // Each id holds a counter and the port, "S3X8443" say, so servers on different ports
            // never issue the same one. Earlier ids stay in m_sessions and stay accepted after a
            // new login.
            m_lastSessionId = "S" + std::to_string(++m_sessionCounter) + "X" + std::to_string(m_port);
            m_sessions.push_back(m_lastSessionId);
            content.set("sessionId", Value(m_lastSessionId));
            const std::string device = lowercase(client) + "/" + r.parameters["deviceId"].stringValue();
            m_sessionDevices[m_lastSessionId] = device;
            // dataUpdated is set only when tests asked for it and this device has not finished
            // every data table at the current version.
            if (m_tellDevicesOfUpdates && !deviceUpToDate(device))
                content.set("dataUpdated", Value("1"));
            // The vendor part names who logged in: account, client and device as sent.
            Value vendor = content["vendor"];
            if (vendor.isDictionary()) {
                vendor.set("account", Value(account));
                vendor.set("username", Value(account));
                vendor.set("clientId", Value(client));
                vendor.set("device_id", r.parameters["deviceId"]);
                content.set("vendor", vendor);
            }
        }
    } else if (carriesSession(r.head) && requireSession) {
        // Only heads ending in ';' are checked, and only while sessions are required; an id no
        // login issued gives status 101.
        std::lock_guard guard(m_mutex);
        bool known = r.sessionId && std::find(m_sessions.begin(), m_sessions.end(), *r.sessionId) != m_sessions.end();
        if (!known)
            status = "101";
    }
    if (r.command == kUpload && status == "200") {
        // Taken before any fault: a dropped or stalled answer loses the
        // reply, not the order.
        Value taken = takeOrders(r.parameters);
        // The ids given are added after any entries the content's "orders" already had.
        if (!taken.arrayValue().empty() && content.isDictionary()) {
            Value orders = content["orders"].isArray() ? content["orders"] : Value::array();
            for (const Value& entry : taken.arrayValue())
                orders.append(entry);
            content.set("orders", orders);
        }
    }
    // A finished sync of product, file or customer marks that table of the session's device as
    // current at m_dataVersion.
    if (method == kSyncFinished && status == "200" && r.sessionId) {
        static const std::set<std::string> dataTables { "product", "file", "customer" };
        std::lock_guard guard(m_mutex);
        auto device = m_sessionDevices.find(*r.sessionId);
        const std::string table = r.parameters["tableType"].stringValue();
        if (device != m_sessionDevices.end() && dataTables.count(table))
            m_deviceTables[device->second][table] = m_dataVersion;
    }
    // Recorded only after answer() returns, so a stalled request shows in received() only after
    // its stall.
    answer(settings, status, request, response);
    record(std::move(r));
}

bool FakeCompanyServer::deviceUpToDate(const std::string& device) const
{
    // Called with m_mutex held. A device is up to date only when all three tables were finished at
    // the current data version; one never seen is not.
    auto tables = m_deviceTables.find(device);
    if (tables == m_deviceTables.end())
        return false;
    for (const char* table : { "product", "file", "customer" }) {
        auto it = tables->second.find(table);
        if (it == tables->second.end() || it->second != m_dataVersion)
            return false;
    }
    return true;
}

void FakeCompanyServer::setTellDevicesOfUpdates(bool on)
{
    std::lock_guard guard(m_mutex);
    m_tellDevicesOfUpdates = on;
}

FakeCompanyServer::CommandSettings FakeCompanyServer::settingsFor(
    const std::string& command, const std::string& narrower)
{
    CommandSettings settings;
    std::lock_guard guard(m_mutex);
    // The narrower key first, then the command's.
    auto find = [&](auto& map) {
        auto it = narrower.empty() ? map.end() : map.find(narrower);
        return it != map.end() ? it : map.find(command);
    };
    if (auto it = find(m_faults); it != m_faults.end()) {
        settings.fault = it->second;
        // A positive count is used up here and the fault removed at zero; a fault without a count
        // stays.
        if (it->second.times > 0 && --it->second.times == 0)
            m_faults.erase(it);
    }
    if (auto it = find(m_statuses); it != m_statuses.end())
        settings.forcedStatus = it->second;
    if (auto it = find(m_contents); it != m_contents.end())
        settings.content = it->second;
    if (auto it = find(m_rawReplies); it != m_rawReplies.end())
        settings.raw = it->second;
    settings.gzip = m_gzipReplies;
    return settings;
}

void FakeCompanyServer::answer(
    const CommandSettings& settings, std::string status, const httplib::Request& request, httplib::Response& response)
{
    // A forced status changes only the status inside the envelope; HTTP stays 200 unless the fault
    // is HttpError.
    if (settings.forcedStatus)
        status = *settings.forcedStatus;
    // Faults come before the raw reply, so a Drop or NotJson fault wins over it.
    if (applyFault(settings.fault, request, response))
        return;
    if (settings.raw) {
        response.status = 200;
        response.set_content(*settings.raw, "application/octet-stream");
        return;
    }
    // Any status other than "200" goes out with the message "Refused".
    std::string text = replyText(settings.content, status, status == "200" ? "Success" : "Refused");
    response.status = settings.fault.fault == Fault::HttpError ? 500 : 200;
    if (settings.fault.fault == Fault::CutBody) {
        // The length of the whole answer is announced; half of it comes.
        auto body = std::make_shared<std::string>(std::move(text));
        // With a 101-byte body, 50 bytes are written, then the next call returns false and the
        // provider stops.
        response.set_content_provider(
            body->size(), "application/json;charset=UTF-8", [body](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset >= body->size() / 2)
                    return false;
                sink.write(body->data() + offset, body->size() / 2 - offset);
                return true;
            });
        return;
    }
    // A cut body is never gzipped; otherwise the whole envelope is compressed and marked with
    // Content-Encoding.
    if (settings.gzip) {
        response.set_header("Content-Encoding", "gzip");
        text = gzip(text);
    }
    response.set_content(text, "application/json;charset=UTF-8");
}

void FakeCompanyServer::handleFormUpload(const httplib::Request& request, httplib::Response& response)
{
    Received r;
    r.path = request.path;
    r.body = request.body;
    r.contentType = request.get_header_value("Content-Type");
    r.command = kFormUpload;
    // The form's fields by name: text values and the bytes of file fields alike.
    r.parameters = Value::dictionary();
    // Text fields are set after file fields, so a text field wins over a file field of the same
    // name.
    for (const auto& [name, field] : request.files)
        r.parameters.set(name, Value(field.content));
    for (const auto& [name, value] : request.params)
        r.parameters.set(name, Value(value));
    // Form uploads use the kFormUpload settings, with status "200" unless one is forced.
    answer(settingsFor(kFormUpload), "200", request, response);
    record(std::move(r));
}

void FakeCompanyServer::handleFile(const httplib::Request& request, httplib::Response& response)
{
    Received r;
    r.path = request.path;
    r.command = "file";
    r.range = request.get_header_value("Range");
    r.contentType = request.get_header_value("Content-Type");
    // The key is the path after "images/"; faults and forced statuses go by its last part:
    // "acme/img/a.png" is name "a.png".
    std::string key = request.matches.size() > 1 ? std::string(request.matches[1]) : std::string();
    std::string name = key.substr(key.rfind('/') == std::string::npos ? 0 : key.rfind('/') + 1);

    FaultSetting fault;
    std::optional<int> forcedStatus;
    std::optional<std::string> bytes;
    bool gzipFile;
    bool chunked;
    {
        std::lock_guard guard(m_mutex);
        if (auto it = m_fileFaults.find(name); it != m_fileFaults.end())
            fault = it->second;
        if (auto it = m_fileStatuses.find(name); it != m_fileStatuses.end())
            forcedStatus = it->second;
        if (auto it = m_files.find(key); it != m_files.end())
            bytes = it->second;
        gzipFile = m_gzipFiles;
        chunked = m_chunkedFiles;
    }
    // Unlike messages, file requests are recorded before any fault, so a stalled or dropped one is
    // seen at once.
    record(r);
    if (applyFault(fault, request, response))
        return;
    if (forcedStatus) {
        response.status = *forcedStatus;
        response.set_content("status " + std::to_string(*forcedStatus), "text/plain");
        return;
    }
    // An unknown key gives 404; a known file with an HttpError fault gives 500.
    if (!bytes || fault.fault == Fault::HttpError) {
        response.status = bytes ? 500 : 404;
        response.set_content(bytes ? "server error" : "not found", "text/plain");
        return;
    }
    size_t from = 0;
    if (r.range.rfind("bytes=", 0) == 0) {
        // Only the start of the range is read: "bytes=100-199" gives 100, and the end is left to
        // the HTTP layer.
        from = static_cast<size_t>(std::strtoull(r.range.c_str() + 6, nullptr, 10));
        if (from >= bytes->size()) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(bytes->size()));
            return;
        }
        // The HTTP layer cuts the range and adds its Content-Range.
        response.status = 206;
        // A ranged answer is never cut, chunked or gzipped.
        response.set_content(*bytes, "application/octet-stream");
        return;
    }
    response.status = 200;
    if (fault.fault == Fault::CutBody) {
        auto body = std::make_shared<std::string>(*bytes);
        // As with a cut message, the full length is announced and only the first half is sent.
        response.set_content_provider(
            body->size(), "application/octet-stream", [body](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset >= body->size() / 2)
                    return false;
                sink.write(body->data() + offset, body->size() / 2 - offset);
                return true;
            });
    } else if (chunked) {
        auto body = std::make_shared<std::string>(*bytes);
        response.set_chunked_content_provider(
            "application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
                if (offset < body->size()) {
                    // Sent in pieces of at most 4096 bytes: 10000 bytes go as 4096, 4096 and 1808,
                    // then done().
                    size_t n = std::min<size_t>(4096, body->size() - offset);
                    sink.write(body->data() + offset, n);
                } else {
                    sink.done();
                }
                return true;
            });
    } else if (gzipFile) {
        // Gzip applies only when the file is neither cut nor chunked.
        response.set_header("Content-Encoding", "gzip");
        response.set_content(gzip(*bytes), "application/octet-stream");
    } else {
        response.set_content(*bytes, "application/octet-stream");
    }
}
