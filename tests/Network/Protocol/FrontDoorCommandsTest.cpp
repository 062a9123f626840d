/*
 * Sends each protocol command through the front door (`model->sendRequest`) to the fake company
 * server, then checks two sides: what the server recorded, and the reply object that reached
 * `receiver`. The cases cover well-formed commands, unreadable or mistyped envelopes, HTTP errors,
 * and tables of the wrong shape. Every case follows one order: clear `receiver->replies`, and also
 * the server's records when the case counts them; send one message; wait for one reply; then index
 * `replies[0]`. Server settings such as raw replies, faults and statuses stay set until changed,
 * so each loop sets them again for every case.
 */
#include "ProtocolRoad.h"

#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SyncCommands.h"
#include "support/ClockFixture.h"

#include <functional>

namespace {

using Make = std::function<std::shared_ptr<RequestInterfaceBase>()>;
using Check = std::function<void(const std::shared_ptr<NetBaseRst>&)>;

// Casts the delivered reply to the class the command should produce. On a mismatch it records a
// failure and returns an empty pointer, so a check like `EXPECT_TRUE(as<CheckDeviceRst>(r))` tests
// the class alone.
template <typename T> std::shared_ptr<T> as(const std::shared_ptr<NetBaseRst>& reply)
{
    auto typed = std::dynamic_pointer_cast<T>(reply);
    EXPECT_TRUE(typed) << "the reply object is of another class";
    return typed;
}

}  // namespace

// Each command through the front door to the fake server: the head, the
// session, the parameters that went over the wire, and the reply object that
// reached the receiver.
TEST_F(ProtocolRoad, EveryCommandTravelsTheWholeRoad)
{
    // One order and one item sharing orderId "9", so the order history check expects exactly one
    // entry in each array.
    server.setContent(FakeCompanyServer::kOrderHistory,
        Value::dictionary({ { "orders", Value::array({ Value::dictionary({ { "orderId", "9" } }) }) },
            { "items", Value::array({ Value::dictionary({ { "orderId", "9" }, { "sku", "CH-1" } }) }) } }));
    // Both upload cases below go to `kUpload` and share this content. The order upload reads its
    // single `orders` row (preId -1 to orderId 77). The customer upload reads its single
    // `corvelle_customer` row (preId -3 to customerId 300). Each check expects one entry.
    server.setContent(FakeCompanyServer::kUpload,
        Value::dictionary(
            { { "orders", Value::array({ Value::dictionary({ { "preId", "-1" }, { "orderId", "77" } }) }) },
                { "corvelle_customer",
                    Value::array({ Value::dictionary({ { "preId", "-3" }, { "customerId", "300" } }) }) } }));

    // `command` is the key the fake server files the request under. `head` is the expected path
    // segment; only the part before '?' is compared. `session` is the expected session id, or
    // nullopt for commands sent without one. `parameters` lists the string values that must
    // arrive.
    const struct Case {
        const char* name;
        Make make;
        const char* command;
        const char* head;
        std::optional<std::string> session;
        std::vector<std::pair<const char*, const char*>> parameters;
        Check check;
    } cases[] = {
        { "login", [] { return std::make_shared<RequestLogin>(); }, FakeCompanyServer::kLogin, "Vendor?", std::nullopt,
            { { "version", "2.1" }, { "accountId", "Sales1" }, { "deviceId", "DEV-1" }, { "clientId", "ACME" },
                { "password", "md5(secret)" }, { "firstLogin", "YES" } },
            [](auto r) { EXPECT_EQ(as<LoginRst>(r)->companyName, "Corvelle Test Company"); } },
        { "configuration",
            [] {
                // The configuration commands take `clientId` from the message; the server must
                // then see it as a parameter.
                auto m = std::make_shared<RequestConfig>();
                m->clientId = "ACME";
                return m;
            },
            FakeCompanyServer::kConfig, "Component?", std::nullopt, { { "clientId", "ACME" } },
            [](auto r) { EXPECT_FALSE(as<ConfigRst>(r)->configTable.empty()); } },
        { "runtime configuration",
            [] {
                auto m = std::make_shared<RequestRuntimeConfig>();
                m->clientId = "ACME";
                return m;
            },
            FakeCompanyServer::kRuntimeConfig, "Component?", std::nullopt, { { "clientId", "ACME" } },
            [](auto r) { EXPECT_EQ(as<ConfigRst>(r)->configTable.size(), 2u); } },
        { "device status", [] { return std::make_shared<RequestCheckDeviceStatus>(); },
            FakeCompanyServer::kDeviceStatus, "Vendor?", std::nullopt,
            { { "accountId", "Sales1" }, { "deviceId", "DEV-1" }, { "clientId", "ACME" } },
            [](auto r) { EXPECT_TRUE(as<CheckDeviceRst>(r)); } },
        { "version", [] { return std::make_shared<RequestCheckVersion>(); }, FakeCompanyServer::kVersion, "SyncServer?",
            std::nullopt, { { "version", "2.1" } },
            [](auto r) { EXPECT_EQ(as<CheckAppVersionRst>(r)->appVersion, "1.0"); } },
        { "user information", [] { return std::make_shared<RequestGetUserinfo>(); }, FakeCompanyServer::kUserInfo,
            "Vendor?", std::nullopt, { { "accountId", "Sales1" }, { "clientId", "ACME" } },
            [](auto r) { EXPECT_EQ(as<GetUserinfoRst>(r)->userAccess, 1); } },
        { "order history",
            [] {
                auto m = std::make_shared<RequestGetOrderHistory>();
                // The date is given month-first and must arrive year-first: "05/01/2014 08:30:00"
                // goes out as "2014-05-01 08:30:00". The integer 20 arrives as the string "20".
                m->baseTime = "05/01/2014 08:30:00";
                m->numberOfOrder = 20;
                return m;
            },
            FakeCompanyServer::kOrderHistory, "SyncServer;", "S123",
            { { "accountId", "Sales1" }, { "clientId", "ACME" }, { "baseTime", "2014-05-01 08:30:00" },
                { "numberOfOrder", "20" } },
            [](auto r) {
                auto h = as<GetOrderHistoryRst>(r);
                EXPECT_EQ(h->orderHistoryArray.size(), 1u);
                EXPECT_EQ(h->orderItemHistoryArray.size(), 1u);
            } },
        { "product tables", [] { return std::make_shared<RequestSyncAllTable>(); }, FakeCompanyServer::kSyncProduct,
            "SyncServer;", "S123", { { "syncType", "product" }, { "isFull", "true" }, { "deviceId", "DEV-1" } },
            [](auto r) { EXPECT_EQ(as<SyncAllTableRst>(r)->productTable.size(), 2u); } },
        { "icon table", [] { return std::make_shared<RequestSyncIconTable>(); }, FakeCompanyServer::kSyncIcon,
            "SyncServer;", "S123", { { "syncType", "icon" } },
            [](auto r) { EXPECT_EQ(as<SyncIconTableRst>(r)->iconTable.size(), 1u); } },
        { "library tables", [] { return std::make_shared<RequestSyncFileTable>(); }, FakeCompanyServer::kSyncFile,
            "SyncServer;", "S123", { { "syncType", "file" } },
            [](auto r) { EXPECT_EQ(as<SyncFileTableRst>(r)->libFileTable.size(), 1u); } },
        { "customer tables", [] { return std::make_shared<RequestSyncCustomerTable>(); },
            FakeCompanyServer::kSyncCustomer, "SyncServer;", "S123", { { "syncType", "customer" } },
            [](auto r) { EXPECT_EQ(as<SyncCustomerTableRst>(r)->customerTable.size(), 1u); } },
        { "tables finished",
            [] {
                // The reply echoes the table type that was sent, so the check expects "file" back.
                auto m = std::make_shared<RequestSyncDataFinish>();
                m->tableType = "file";
                return m;
            },
            FakeCompanyServer::kSyncFinished, "SyncServer;", "S123",
            { { "tableType", "file" }, { "clientId", "ACME" } },
            [](auto r) { EXPECT_EQ(as<SyncDataFinishRst>(r)->tableType, "file"); } },
        { "order upload",
            [] {
                // `syncData` is a JSON text carried as one string parameter, and it must arrive
                // unchanged.
                auto m = std::make_shared<RequestUploadQuoteOrder>();
                m->syncData = R"({"orders":[]})";
                return m;
            },
            FakeCompanyServer::kUpload, "SyncClient;", "S123", { { "syncData", R"({"orders":[]})" } },
            [](auto r) { EXPECT_EQ(as<UploadQuoteOrderRst>(r)->orderIdUpdateArray.size(), 1u); } },
        { "file finished",
            [] {
                // A single `fileId` of 5 goes out under the plural key "fileIds" as the text "5".
                auto m = std::make_shared<RequestDownloadFinish>();
                m->fileId = 5;
                return m;
            },
            FakeCompanyServer::kFileFinished, "SyncServer;", "S123", { { "fileIds", "5" } },
            [](auto r) { EXPECT_TRUE(as<NetBaseRst>(r)); } },
        { "customer upload",
            [] {
                auto m = std::make_shared<RequestUploadCustomer>();
                m->syncData = R"({"corvelle_customer":[]})";
                return m;
            },
            FakeCompanyServer::kUpload, "SyncClient;", "S123", { { "syncData", R"({"corvelle_customer":[]})" } },
            [](auto r) { EXPECT_EQ(as<SubmitCustomerRst>(r)->customerArry.size(), 1u); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are cleared so that `replies[0]` and `seen` hold only this case's message.
        receiver->replies.clear();
        server.clearReceived();
        auto message = c.make();
        message->setReceiveDelegete(receiver);
        // The tag that `sendRequest` returns must come back as the reply's `requestCode`.
        const int tag = model->sendRequest(message);
        ASSERT_TRUE(waitForReplies(1));

        auto seen = server.receivedFor(c.command);
        ASSERT_EQ(seen.size(), 1u);
        // For "Vendor?", `find` gives the '?' position and the expected head is "Vendor". For
        // "SyncServer;", `find` gives npos, so `substr` keeps the whole "SyncServer;".
        EXPECT_EQ(seen[0].head, std::string(c.head).substr(0, std::string(c.head).find('?')));
        EXPECT_EQ(seen[0].sessionId, c.session);
        EXPECT_EQ(seen[0].parameters["methodName"].stringValue(), message->methodName);
        // The session travels in the path, never as a `jsessionId` parameter.
        EXPECT_FALSE(seen[0].parameters.contains("jsessionId"));
        // Every parameter value on the wire is a string, which is why numbers such as
        // `numberOfOrder` are compared as text.
        for (const auto& [key, value] : seen[0].parameters.dictionaryValue())
            EXPECT_TRUE(value.isString()) << key.view();
        for (const auto& [key, value] : c.parameters)
            EXPECT_EQ(seen[0].parameters[key].stringValue(), value) << key;

        const auto& reply = receiver->replies[0];
        // A successful command must reach the receiver as status "200" with message "Done", and
        // with the same `cmdCode` as the message.
        EXPECT_EQ(reply->status, "200");
        EXPECT_EQ(reply->message, "Done");
        EXPECT_EQ(reply->requestCode, tag);
        EXPECT_EQ(reply->cmdCode, message->cmdCode);
        c.check(reply);
    }
}

// Whatever the server sends back, the receiver gets a reply object: "115" when
// the envelope cannot be read, the command's defaults where its content is
// missing or of the wrong type.
TEST_F(ProtocolRoad, MalformedRepliesGiveNoStatusOrDefaults)
{
    // The transport's second try of a failed message waits on the clock.
    ScopedManualClock clock;
    // A run of 400 nines does not fit any integer type, and "1e999" below does not fit a double.
    // The "huge numbers" case uses both, and its empty expected status lets either outcome pass.
    const std::string huge(400, '9');
    // When `raw` is nullopt, the server's normal body goes out. `status` "999" is the network
    // error; "" accepts "200" or "115".
    const struct Case {
        const char* name;
        std::optional<std::string> raw;
        FakeCompanyServer::Fault fault;
        const char* status;
        Check check;
    } cases[] = {
        { "not JSON", std::nullopt, FakeCompanyServer::Fault::NotJson, "115", nullptr },
        { "empty body", "", FakeCompanyServer::Fault::None, "115", nullptr },
        { "not UTF-8", "{\"content\":\"\xff\",\"results\":[{\"status\":\"200\"}]}", FakeCompanyServer::Fault::None,
            "115", nullptr },
        { "an array", "[1,2]", FakeCompanyServer::Fault::None, "115", nullptr },
        { "results not an array", R"({"results":{"status":"200"}})", FakeCompanyServer::Fault::None, "115", nullptr },
        { "status a number", R"({"content":{},"results":[{"status":200}]})", FakeCompanyServer::Fault::None, "115",
            nullptr },
        { "cut short", R"({"content":{"email":"a@b")", FakeCompanyServer::Fault::None, "115", nullptr },
        // An HTTP error whose body says "200" is no success: the receiver
        // hears the network error, once the transport's second try failed too.
        { "HTTP 500 with a good body", std::nullopt, FakeCompanyServer::Fault::HttpError, "999",
            [](auto r) { EXPECT_FALSE(as<GetUserinfoRst>(r)->email); } },
        { "content of the wrong type", R"({"content":["x"],"results":[{"status":"200"}]})",
            FakeCompanyServer::Fault::None, "200", [](auto r) { EXPECT_FALSE(as<GetUserinfoRst>(r)->email); } },
        { "fields of the wrong type",
            R"({"content":{"email":5,"user_access":{"a":1},"link":[]},"results":[{"status":"200"}]})",
            FakeCompanyServer::Fault::None, "200", [](auto r) { EXPECT_EQ(as<GetUserinfoRst>(r)->userAccess, 0); } },
        { "missing fields", R"({"content":{},"results":[{"status":"200"}]})", FakeCompanyServer::Fault::None, "200",
            [](auto r) {
                EXPECT_EQ(as<GetUserinfoRst>(r)->companyName, "");
                EXPECT_EQ(as<GetUserinfoRst>(r)->userAccess, 0);
            } },
        { "huge numbers", R"({"content":{"user_access":)" + huge + R"(,"email":1e999},"results":[{"status":"200"}]})",
            FakeCompanyServer::Fault::None, "", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receiver->replies.clear();
        // The raw reply and the fault are both set in every case, so one case's setting never
        // carries into the next.
        server.setRawReply(FakeCompanyServer::kUserInfo, c.raw);
        server.setFault(FakeCompanyServer::kUserInfo, c.fault);
        auto message = std::make_shared<RequestGetUserinfo>();
        message->setReceiveDelegete(receiver);
        model->sendRequest(message);
        ASSERT_TRUE(waitForReplies(1));
        const auto& reply = receiver->replies[0];
        // Every case, even an unreadable one, must still produce a `GetUserinfoRst`.
        ASSERT_TRUE(as<GetUserinfoRst>(reply));
        const std::string status = c.status;
        // `httpRsp` must be zero exactly when the expected status is not "999". That includes the
        // "" case, whose status may vary but whose HTTP side may not.
        EXPECT_EQ(reply->httpRsp == 0, status != "999");
        if (!status.empty()) {
            EXPECT_EQ(reply->status, c.status);
            // Each status maps to a fixed message: "200" gives "Done", "999" gives "Network
            // error", and "115" gives "No status".
            EXPECT_EQ(reply->message, status == "200" ? "Done" : status == "999" ? "Network error" : "No status");
        } else {
            EXPECT_TRUE(reply->status == "200" || reply->status == "115") << reply->status.value_or("(none)");
        }
        if (c.check)
            c.check(reply);
    }
}

// An answer under an HTTP error is never taken for success; a refusal it
// carries still reaches the receiver as the server wrote it, at once.
TEST_F(ProtocolRoad, AnHttpErrorIsNoSuccessButARefusalInItStands)
{
    // The manual clock is needed because the transport's second attempt at a failed message waits
    // on it.
    ScopedManualClock clock;
    // `status` is what the body claims, and nullopt leaves the server's own "200". `heard` is what
    // the receiver must get, and `sent` is how many times the server saw the command. With a body
    // of "200", the transport tries twice and then reports "999". With a refusal of "402", the
    // receiver gets it after a single request.
    const struct {
        const char* name;
        std::optional<std::string> status;  // what the body says
        const char* heard;
        size_t sent;
    } cases[] = {
        { "a body that says 200", std::nullopt, "999", 2 },
        { "a body that refuses", "402", "402", 1 },
    };
    // The HTTP error is set once and holds for both cases; only the body's status changes between
    // them.
    server.setFault(FakeCompanyServer::kUserInfo, FakeCompanyServer::Fault::HttpError);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        receiver->replies.clear();
        server.clearReceived();
        server.setStatus(FakeCompanyServer::kUserInfo, c.status);
        auto message = std::make_shared<RequestGetUserinfo>();
        message->setReceiveDelegete(receiver);
        model->sendRequest(message);
        ASSERT_TRUE(waitForReplies(1));
        EXPECT_EQ(receiver->replies[0]->status, c.heard);
        EXPECT_EQ(server.receivedFor(FakeCompanyServer::kUserInfo).size(), c.sent);
    }
}

// Tables whose rows are of the wrong shapes are read as far as they go.
TEST_F(ProtocolRoad, MalformedTablesAreReadAsFarAsTheyGo)
{
    // `status` is what the receiver must get for each broken table. The product and login replies
    // are read as far as possible and give "200". The file and customer tables give "115". The
    // upload passes its own "207" through.
    const struct {
        const char* command;
        Make make;
        const char* raw;
        const char* status;  // tables of the wrong shape are the protocol error
    } cases[] = {
        // The product list is read; the product groups that are no lists are skipped.
        { FakeCompanyServer::kSyncProduct, [] { return std::make_shared<RequestSyncAllTable>(); },
            R"({"content":[[{"productID":"x","productParentList":"no","images":5,"relatedSKUList":{}},7,null],7,{"a":1}],"results":[{"status":"200"}]})",
            "200" },
        { FakeCompanyServer::kSyncFile, [] { return std::make_shared<RequestSyncFileTable>(); },
            R"({"content":[[1,"a",{"id":[]}],{"x":1},{"keyIDS":5}],"results":[{"status":"200"}]})", "115" },
        { FakeCompanyServer::kSyncCustomer, [] { return std::make_shared<RequestSyncCustomerTable>(); },
            R"({"content":[[{"customerId":{},"attributes":"x"}],null],"results":[{"status":"200"}]})", "115" },
        { FakeCompanyServer::kLogin, [] { return std::make_shared<RequestLogin>(); },
            R"({"content":{"vendor":"x","sessionId":12,"syncAll":[]},"results":[{"status":"200"}]})", "200" },
        { FakeCompanyServer::kUpload, [] { return std::make_shared<RequestUploadCustomer>(); },
            R"({"content":{"corvelle_customer":{"preId":1},"corvelle_customer_contact":[null,3]},"results":[{"status":"207"}]})",
            "207" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        receiver->replies.clear();
        // The raw body replaces the server's answer for this command only; the other commands keep
        // their normal replies.
        server.setRawReply(c.command, std::string(c.raw));
        auto message = c.make();
        message->setReceiveDelegete(receiver);
        model->sendRequest(message);
        ASSERT_TRUE(waitForReplies(1));
        // A malformed table must never stop the reply from arriving; only its status differs per
        // command.
        EXPECT_EQ(receiver->replies[0]->status, c.status);
    }
}
