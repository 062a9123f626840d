/*
 * Checks the request and reply layer of the network protocol without a server. RequestBody builds
 * the JSON body and moves a session id into the URL head. NetworkModel's loggable functions mask
 * passwords and session ids before text is logged. Each command's RequestEncode and RequestDecode
 * are compared with pinned heads, parameters and parsed records. Replies are built by reply() and
 * decoded through decode<T>. Most tests first construct ProtocolTestServices, and the account,
 * device, client and session values they expect come from that setup, not from the test body.
 */
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/NetworkModel.h"
#include "JSON/QDJSON.h"
#include "Network/Protocol/RequestBody.h"
#include "Network/Protocol/RequestDownload.h"
#include "Network/Protocol/SessionCommands.h"
#include "Network/Protocol/SyncCommands.h"
#include "ProtocolTestServices.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/Foundation/TextEncoding.h"
#include "support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds the reply envelope as JSON text and parses it. Content is spliced in raw, so callers pass
// ready JSON such as "\"\"", "[]" or an object; the status lands in one results entry with a fixed
// message and detail. For example reply("200", "[]") parses
// {"content":[],"results":[{"status":"200","message":"srv","detail":"d"}]}.
std::optional<Value> reply(const std::string& status, const std::string& content)
{
    return JSONValue(
        R"({"content":)" + content + R"(,"results":[{"status":")" + status + R"(","message":"srv","detail":"d"}]})");
}

// Runs a command's decoder and narrows the base result to the reply type the test expects. A
// result of another type or an empty pointer records a non-fatal failure and comes back as an
// empty pointer.
template <typename T> std::shared_ptr<T> decode(RequestInterfaceBase& message, const std::optional<Value>& parsed)
{
    // dynamic_pointer_cast gives an empty pointer when the decoded object is not a T, which the
    // next expectation reports.
    auto result = std::dynamic_pointer_cast<T>(message.RequestDecode(parsed));
    EXPECT_TRUE(result);
    return result;
}

}  // namespace

// jsessionId is never a body parameter: its value is appended to the head given to the
// constructor, followed by '?'. Any other key becomes a member of root.parameters. A call missing
// either its value or its key returns false and adds nothing.
TEST(RequestBody, SessionIdMovesFromTheParametersIntoTheHead)
{
    RequestBody withSession(std::string("SyncServer;"));
    EXPECT_TRUE(withSession.addElemValueForKey(std::string("S9"), std::string("jsessionId")));
    EXPECT_TRUE(withSession.addElemValueForKey(std::string("syncData"), std::string("methodName")));
    EXPECT_FALSE(withSession.addElemValueForKey(std::nullopt, std::string("accountId")));
    EXPECT_FALSE(withSession.addElemValueForKey(std::string("x"), std::nullopt));
    // Only methodName reaches the body; the two refused calls and the session id leave no trace in
    // it.
    EXPECT_EQ(withSession.requestStr(), R"({"root":{"parameters":{"methodName":"syncData"}}})");
    // Head "SyncServer;" plus session "S9" plus '?' gives "SyncServer;S9?".
    EXPECT_EQ(withSession.strHead, "SyncServer;S9?");

    RequestBody without(std::string("SyncServer;"));
    // The value holds a slash, a two-byte UTF-8 letter and a quote. The expected body escapes only
    // the quote; the slash and the UTF-8 bytes pass through as they are.
    without.addElemValueForKey(std::string("a/\xC3\xA9\""), std::string("k"));
    EXPECT_EQ(without.requestStr(), "{\"root\":{\"parameters\":{\"k\":\"a/\xC3\xA9\\\"\"}}}");
    // With no session id added, the head is left exactly as constructed, with no '?'.
    EXPECT_EQ(without.strHead, "SyncServer;");

    // elemStr renders a single element as key=value; an element without a value renders to
    // nothing.
    EXPECT_EQ(RequestElem(std::string("v"), std::string("k")).elemStr(), "k=v");
    EXPECT_FALSE(RequestElem(std::nullopt, std::string("k")).elemStr());
}

// Values of password and sessionId members are replaced by six asterisks wherever they sit, in
// nested objects or in array entries. Other members, empty content and text that is not JSON but
// names no secret are logged unchanged.
TEST(NetworkModel, LoggedTextsNeverShowAPassword)
{
    struct Case {
        std::string text;
        std::string logged;
    };
    const Case cases[] = {
        { R"({"root":{"parameters":{"methodName":"login","password":"abc"}}})",
            R"({"root":{"parameters":{"methodName":"login","password":"******"}}})" },
        { R"({"content":{"vendor":{"password":"p","phone":"1"}},"results":[{"password":"q"}]})",
            R"({"content":{"vendor":{"password":"******","phone":"1"}},"results":[{"password":"******"}]})" },
        { R"({"content":"","results":[]})", R"({"content":"","results":[]})" },
        { "not json", "not json" },
        { R"({"content":{"sessionId":"S1X9","vendor":{"password":"p"}},"results":[]})",
            R"({"content":{"sessionId":"******","vendor":{"password":"******"}},"results":[]})" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetworkModel::loggableReply(c.text), c.logged) << c.text;
    // Cut-off JSON that names sessionId cannot be parsed to find the value, so the whole reply is
    // replaced by a notice instead of being shown.
    EXPECT_EQ(NetworkModel::loggableReply(R"({"sessionId":)"), "(a reply holding a password)");

    // In a URL, the text after the first ';' up to '?' or the end is masked as one piece. In
    // "SyncClient;a/b;c?x" the slash and the second ';' fall inside the mask. A ';' with nothing
    // after it, or a URL without ';', is left unchanged.
    const Case urls[] = {
        { "http://h:1/CorvelleSaas/SyncServer;S1X9?", "http://h:1/CorvelleSaas/SyncServer;******?" },
        { "http://h:1/CorvelleSaas/SyncClient;a/b;c?x", "http://h:1/CorvelleSaas/SyncClient;******?x" },
        { "http://h:1/CorvelleSaas/SyncServer;S1X9", "http://h:1/CorvelleSaas/SyncServer;******" },
        { "http://h:1/CorvelleSaas/SyncClient;", "http://h:1/CorvelleSaas/SyncClient;" },
        { "http://h:1/CorvelleSaas/Vendor?", "http://h:1/CorvelleSaas/Vendor?" },
    };
    for (const auto& c : urls)
        EXPECT_EQ(NetworkModel::loggableURL(c.text), c.logged) << c.text;
    // Plain text that merely contains password followed by a value is also replaced whole.
    EXPECT_EQ(NetworkModel::loggableReply(R"(password: "abc")"), "(a reply holding a password)");
    // Request bodies use their own notice wording, distinct from the one for replies.
    EXPECT_EQ(NetworkModel::loggableBody(R"({"password":)"), "(a request body holding a password)");
}

// A long reply is logged as its byte count, then ", beginning ", then a short head of the text.
// Secrets inside that head are still masked, including a value the cut runs through.
TEST(NetworkModel, ALongReplyIsLoggedByItsSizeAndItsHeadWithSecretsStillMasked)
{
    // 200000 bytes of filler put every case well past the size at which a reply is shortened.
    const std::string filler(200000, 'x');
    // The trailing quote and brace close the open string and object, so the full text stays valid
    // JSON.
    auto longReply = [&](const std::string& head) { return head + filler + "\"}"; };
    struct Case {
        std::string head;
        std::string shownStart;
        std::string neverShown;
    };
    const Case cases[] = {
        { R"({"content":[{"productName":")", R"({"content":[{"productName":"xxx)", "" },
        { R"({"content":{"sessionId":"S1X9","a":")", R"({"content":{"sessionId":"******","a":"xxx)", "S1X9" },
        { R"({"content":{"password" : "p,\"q","a":")", R"({"content":{"password" : "******","a":"xxx)", "p," },
        { R"({"content":{"jsessionId":12345,"a":")", R"({"content":{"jsessionId":******,"a":"xxx)", "12345" },
        // The value runs past the end of what is shown: what is shown of it is masked too.
        { std::string(R"({"a":")") + std::string(375, 'y') + R"(","password":"secretvalue)", "", "secr" },
    };
    // Each case checks the size prefix, a bound on the head length, the exact start of the head,
    // and that the secret is absent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head.substr(0, 40));
        const std::string text = longReply(c.head);
        const std::string logged = NetworkModel::loggableReply(text);
        const std::string size = std::to_string(text.size()) + " bytes, beginning ";
        // rfind from position 0 only matches at the start, so this asserts that the logged text
        // begins with "<size> bytes, beginning ".
        ASSERT_EQ(logged.rfind(size, 0), 0u) << logged;
        // The head stays under 420 characters after the prefix, so the filler is never logged in
        // bulk.
        EXPECT_LT(logged.size(), size.size() + 420);
        EXPECT_EQ(logged.substr(size.size(), c.shownStart.size()), c.shownStart);
        // An empty neverShown marks the case with no secret in its head.
        if (!c.neverShown.empty()) {
            EXPECT_EQ(logged.find(c.neverShown), std::string::npos) << logged;
        }
    }
    // A cut never splits a character.
    std::string wide;
    // Repeats a three-byte UTF-8 character past 1000 bytes, so a cut counted in bytes would land
    // inside a character unless it is moved back to a character boundary.
    while (wide.size() < 1000)
        wide += "\xE5\x95\x86";
    const std::string logged = NetworkModel::loggableReply("{\"a\":\"" + wide + "\"}");
    // The shortened log must still be valid UTF-8.
    EXPECT_TRUE(TextEncoding::isValidUTF8(logged));
    // A short reply is still logged whole, masked.
    EXPECT_EQ(NetworkModel::loggableReply(R"({"sessionId":"S","x":1})"), R"({"sessionId":"******","x":1})");
}

TEST(NetworkModel, SecretsAreMaskedByTheNamesJSONReadsHoweverTheyAreSpelled)
{
    // Each is a member of an object between two that are shown; the secret
    // in it must not be, in a request body, a short reply, or the head of a
    // long reply.
    struct Case {
        const char* spelling;
        std::string member;
        std::string secret;
    };
    const Case cases[] = {
        { "plain", R"("password":"s3cret")", "s3cret" },
        { "an escaped letter", R"("pass\u0077ord":"s3cret")", "s3cret" },
        { "an escaped first letter", R"("\u0070assword":"s3cret")", "s3cret" },
        { "an escaped session id", R"("session\u0049d":"s3cret")", "s3cret" },
        { "a line break after the colon", "\"password\":\n\"s3cret\"", "s3cret" },
        { "white space all around the colon", "\"password\" \r\n:\t \"s3cret\"", "s3cret" },
        { "an escaped quote in the value", R"("password":"s3\"cret")", "cret" },
        { "a number", R"("jsessionId":987654)", "987654" },
        { "an object", R"("password":{"v":"s3cret"})", "s3cret" },
        { "an array", R"("password":["s3cret",1])", "s3cret" },
        { "nested in arrays and objects", R"("a":[{"b":{"sessionId":"s3cret"}},[]])", "s3cret" },
        { "a capital letter", R"("Password":"s3cret")", "s3cret" },
        { "capitals and an escape", R"("PASS\u0057ORD":"s3cret")", "s3cret" },
        { "a session id in its own case", R"("JSessionID":"s3cret")", "s3cret" },
        { "JSON text in a string", R"("syncData":"{\"password\":\"s3cret\"}")", "s3cret" },
        { "JSON text in a string, spaced, an array", R"("syncData":" \n[{\"SessionId\" : \"s3cret\"}]")", "s3cret" },
        { "an escaped name in JSON text in a string", R"("syncData":"{\"pass\\u0077ord\":\"s3cret\"}")", "s3cret" },
        { "JSON text in a string in JSON text in a string",
            R"("syncData":"{\"orders\":\"[{\\\"Password\\\":\\\"s3cret\\\"}]\"}")", "s3cret" },
        { "JSON text in a string that cannot be read", R"("syncData":"{\"password\":\"s3cret\"")", "s3cret" },
        { "JSON text in a string, a zero byte before the secret",
            R"("syncData":"{\"a\":1}\u0000{\"password\":\"s3cret\"}")", "s3cret" },
    };
    // 2000 bytes of filler make the longer form of each case a shortened reply, so masking is also
    // checked in a head.
    const std::string filler(2000, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelling);
        // The member sits between two plain members, so the test also proves that masking did not
        // swallow its neighbours.
        const std::string text = R"({"shown":"visible",)" + c.member + R"(,"after":"also"})";
        // Body logging and reply logging are checked on the same short text.
        for (const std::string& logged : { NetworkModel::loggableBody(text), NetworkModel::loggableReply(text) }) {
            EXPECT_EQ(logged.find(c.secret), std::string::npos) << logged;
            EXPECT_NE(logged.find("visible"), std::string::npos) << logged;
            EXPECT_NE(logged.find("also"), std::string::npos) << logged;
        }
        // The same member followed by a long "after" value, so the secret falls inside the logged
        // head.
        const std::string longer = R"({"shown":"visible",)" + c.member + R"(,"after":")" + filler + "\"}";
        const std::string logged = NetworkModel::loggableReply(longer);
        EXPECT_EQ(logged.find(c.secret), std::string::npos) << logged;
        // The head begins with the visible member, showing that the head is kept and masked rather
        // than replaced by a notice.
        EXPECT_NE(logged.find(", beginning {\"shown\":\"visible\","), std::string::npos) << logged;
        EXPECT_NE(logged.find("\"after\":\"xxx"), std::string::npos) << logged;
    }
    // A member that only looks like a secret is shown, and so is text in a
    // string that is not JSON; JSON text in a string keeps what it shows.
    EXPECT_EQ(
        NetworkModel::loggableReply(R"({"pass\\word":"v","passwords":"w"})"), R"({"pass\\word":"v","passwords":"w"})");
    // A string beginning with '{' that is not JSON, and a string holding JSON with no secret, are
    // both kept byte for byte, escapes included.
    EXPECT_EQ(NetworkModel::loggableBody(R"({"note":"Password: see {below}","d":"{\"a\":[1,\"x\"]}"})"),
        R"({"note":"Password: see {below}","d":"{\"a\":[1,\"x\"]}"})");
    // JSON held in a string is rewritten with only the inner value masked, and the outer escaping
    // of its quotes is kept.
    EXPECT_EQ(NetworkModel::loggableBody(R"({"d":"{\"a\":1,\"Password\":\"s3cret\"}"})"),
        R"({"d":"{\"a\":1,\"Password\":\"******\"}"})");
    // password as a value rather than a name stays visible in a long reply's head, even after an
    // escaped member name earlier in that head.
    EXPECT_NE(NetworkModel::loggableReply(R"({"\u0061":"v","note":"password","f":")" + filler + "\"}")
                  .find(R"("note":"password")"),
        std::string::npos);
}

// Malformed text never shows the secret, whether logged as a body, a short reply or a long reply.
// The broken inputs cover a missing colon, an unquoted name, truncation, extra commas, two objects
// in a row, a raw line break in a string, mismatched brackets, a leading zero, a bad literal, a
// bad escape and form-encoded text.
TEST(NetworkModel, TextThatIsNotJSONNeverShowsASecret)
{
    const std::string filler(2000, 'x');
    const std::string broken[] = {
        R"({"password" "s3cret"})",
        R"({password:"s3cret"})",
        R"({"pass\u0077ord":"s3cret")",
        R"({"pass\u0077ord":"s3cret",})",
        R"({"pass\u0077ord":"s3cret",,"a":1})",
        R"({"a":"x"}{"pass\u0077ord":"s3cret"})",
        "{\"a\":\"a line\nbreak\",\"pass\\u0077ord\":\"s3cret\"}",
        R"({"a":[1,2}, "pass\u0077ord":"s3cret"})",
        R"({"a":01,"pass\u0077ord":"s3cret"})",
        R"({"a":tru,"pass\u0077ord":"s3cret"})",
        R"({"pass\x":"s3cret","pass\u0077ord":"s3cret"})",
        "pass\\u0077ord=s3cret&a=1",
    };
    for (const auto& text : broken) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NetworkModel::loggableBody(text).find("s3cret"), std::string::npos);
        EXPECT_EQ(NetworkModel::loggableReply(text).find("s3cret"), std::string::npos);
        // The filler makes each broken text a long reply.
        const std::string logged = NetworkModel::loggableReply(text + filler);
        EXPECT_EQ(logged.find("s3cret"), std::string::npos) << logged;
        // A long reply that cannot be read and names a secret gets no head at all: only its total
        // byte count and a notice.
        EXPECT_EQ(logged, std::to_string(text.size() + filler.size()) + " bytes (a reply holding a password)");
    }
    // The head of a long reply cut inside a secret's name or value shows
    // what it holds of the rest.
    for (const std::string& cut :
        { std::string("\"pass\\u00"), std::string("\"pass\\u0077ord\"\n:\"s3c"), std::string(R"("PassWord":"s3c)"),
            std::string(R"("syncData":"{\"Password\":\"s3c)"), std::string(R"("syncData":"[{\"password\":\"s3c\)"),
            std::string(R"("syncData":"{\"a\":\"{\\\"password\\\":\\\"s3c)") }) {
        const std::string shown = R"({"a":")" + std::string(400 - 8 - cut.size(), 'y') + "\",";
        // "ret" completes s3cret after the cut, and the filler makes the reply long, so the
        // secret's name or value is split where the head ends.
        const std::string logged = NetworkModel::loggableReply(shown + cut + "ret\"," + filler);
        // The readable part before the cut is still shown: a cut secret does not cause the whole
        // head to be dropped.
        EXPECT_NE(logged.find(shown), std::string::npos) << logged;
        EXPECT_EQ(logged.find("s3c"), std::string::npos) << logged;
    }
}

// Status and detail come from the last object entry in results, and only when they are strings;
// non-object entries are skipped. A missing or non-string status becomes "115". The message is
// looked up by status ("200" gives "Done", any other code in these cases gives "No status") and
// never comes from the server's message.
TEST(DecodeResults, StatusAndMessageComeFromTheLastResultAndTheLanguageTable)
{
    ProtocolTestServices services;
    struct Case {
        std::optional<std::string> text;
        std::string status;
        std::optional<std::string> message;
        std::optional<std::string> detail;
    };
    const Case cases[] = {
        { "not json", "115", "No status", std::nullopt },
        { std::nullopt, "115", "No status", std::nullopt },
        { R"({"results":[]})", "115", "No status", std::nullopt },
        { R"({"results":{"status":"200"}})", "115", "No status", std::nullopt },
        { R"({"results":[{"status":"999","detail":"a"},{"status":"200","detail":"b"}]})", "200", "Done", "b" },
        { R"({"results":[{"detail":"only detail"}]})", "115", "No status", "only detail" },
        { R"({"results":[{"status":"4711","message":"server text"}]})", "4711", "No status", std::nullopt },
        { R"({"results":[{"status":"200"}, 5, "x"]})", "200", "Done", std::nullopt },
        { R"({"results":[{"status":200,"detail":7}]})", "115", "No status", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(nil)"));
        NetBaseRst result;
        // A missing text is passed as an empty optional, meaning a reply that could not be parsed.
        RequestInterfaceBase::DecodeResults(result, c.text ? JSONValue(*c.text) : std::nullopt);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.detail, c.detail);
    }
}

// Each RequestDownload takes the next download id in construction order. It has no body to encode
// and is of the download request type.
TEST(RequestDownload, IdsAreSerialAndFailuresSayDownloadError)
{
    ProtocolTestServices services;
    RequestDownload a, b, c;
    EXPECT_EQ(b.downloadId, a.downloadId + 1);
    EXPECT_EQ(c.downloadId, a.downloadId + 2);
    EXPECT_EQ(codeNumber(a.cmdCode), 0x301);
    EXPECT_EQ(a.requestType, RequestType::Download);
    EXPECT_FALSE(a.RequestEncode());

    // For a download, status "999" reads "Download failed" rather than the general table's "No
    // status"; "404" and "200" still use the table.
    EXPECT_EQ(decode<DownloadRst>(a, reply("999", "\"\""))->message, "Download failed");
    EXPECT_EQ(decode<DownloadRst>(a, reply("404", "\"\""))->message, "Missing");
    EXPECT_EQ(decode<DownloadRst>(a, reply("200", "\"\""))->message, "Done");
}

// Each command must encode to exactly {"root":{"parameters":{...}}} with the pinned parameters and
// head. Heads for session commands carry the session id "S123" from setup.
TEST(CommandEncoding, EveryCommandSendsItsHeadAndParameters)
{
    ProtocolTestServices services;
    // Storing the client's FileSynced default makes the login below send firstLogin "NO".
    services.defaults["ACME-FileSynced"] = "synced";
    struct Case {
        std::function<std::shared_ptr<RequestInterfaceBase>()> make;
        int code;  // the protocol's number for the command, pinned here
        std::string head;
        Value parameters;
    };
    // Builds the expected parameters as one dictionary Value, so the comparison fails on any
    // extra, missing or differently typed member.
    auto params = [](std::initializer_list<std::pair<std::string, Value>> items) { return Value::dictionary(items); };
    const Case cases[] = {
        { [] { return std::make_shared<RequestLogin>(); }, 0x102, "Vendor?",
            params(
                { { "methodName", "login" }, { "version", "2.1" }, { "accountId", "Sales1" }, { "deviceId", "DEV-1" },
                    { "password", "md5(secret)" }, { "clientId", "ACME" }, { "firstLogin", "NO" } }) },
        { [] {
             auto m = std::make_shared<RequestConfig>();
             m->clientId = "ACME";
             return m;
         },
            0x104, "Component?", params({ { "methodName", "loadConfigurationData" }, { "clientId", "ACME" } }) },
        { [] {
             auto m = std::make_shared<RequestRuntimeConfig>();
             m->clientId = "ACME";
             return m;
         },
            0x105, "Component?", params({ { "methodName", "getRunTimeConfig" }, { "clientId", "ACME" } }) },
        { [] { return std::make_shared<RequestCheckDeviceStatus>(); }, 0x106, "Vendor?",
            params({ { "methodName", "checkDeviceStatus" }, { "accountId", "Sales1" }, { "deviceId", "DEV-1" },
                { "clientId", "ACME" } }) },
        { [] { return std::make_shared<RequestCheckVersion>(); }, 0x107, "SyncServer?",
            params({ { "methodName", "checkAppVersion" }, { "version", "2.1" } }) },
        { [] { return std::make_shared<RequestGetUserinfo>(); }, 0x108, "Vendor?",
            params({ { "methodName", "getuserinfo" }, { "accountId", "Sales1" }, { "clientId", "ACME" } }) },
        { [] {
             auto m = std::make_shared<RequestGetOrderHistory>();
             // baseTime is given as month/day/year with slashes and is expected in the body as
             // year-month-day with dashes.
             m->baseTime = "05/01/2014 08:30:00";
             // The count is sent as the string "20". The next case shows that an order history
             // with nothing set sends an empty baseTime and "0".
             m->numberOfOrder = 20;
             return m;
         },
            0x109, "SyncServer;S123?",
            params({ { "methodName", "getorderhistory" }, { "accountId", "Sales1" }, { "clientId", "ACME" },
                { "baseTime", "2014-05-01 08:30:00" }, { "numberOfOrder", "20" } }) },
        { [] { return std::make_shared<RequestGetOrderHistory>(); }, 0x109, "SyncServer;S123?",
            params({ { "methodName", "getorderhistory" }, { "accountId", "Sales1" }, { "clientId", "ACME" },
                { "baseTime", "" }, { "numberOfOrder", "0" } }) },
        { [] {
             auto m = std::make_shared<RequestSyncAllTable>();
             // Overrides isFull; the icon, file and customer sync cases below show the default
             // "true".
             m->isFull = "false";
             return m;
         },
            0x201, "SyncServer;S123?",
            params({ { "methodName", "syncData" }, { "accountId", "Sales1" }, { "clientId", "ACME" },
                { "deviceId", "DEV-1" }, { "syncType", "product" }, { "isFull", "false" } }) },
        { [] { return std::make_shared<RequestSyncIconTable>(); }, 0x202, "SyncServer;S123?",
            params({ { "methodName", "syncData" }, { "accountId", "Sales1" }, { "clientId", "ACME" },
                { "deviceId", "DEV-1" }, { "syncType", "icon" }, { "isFull", "true" } }) },
        { [] { return std::make_shared<RequestSyncFileTable>(); }, 0x203, "SyncServer;S123?",
            params({ { "methodName", "syncData" }, { "accountId", "Sales1" }, { "clientId", "ACME" },
                { "deviceId", "DEV-1" }, { "syncType", "file" }, { "isFull", "true" } }) },
        { [] { return std::make_shared<RequestSyncCustomerTable>(); }, 0x204, "SyncServer;S123?",
            params({ { "methodName", "syncData" }, { "accountId", "Sales1" }, { "clientId", "ACME" },
                { "deviceId", "DEV-1" }, { "syncType", "customer" }, { "isFull", "true" } }) },
        { [] {
             auto m = std::make_shared<RequestSyncDataFinish>();
             m->tableType = "skin";
             return m;
         },
            0x205, "SyncServer;S123?",
            params({ { "methodName", "syncDataFinished" }, { "accountId", "Sales1" }, { "clientId", "ACME" },
                { "tableType", "skin" } }) },
        { [] {
             auto m = std::make_shared<RequestUploadQuoteOrder>();
             // syncData is sent as the raw string it holds, not as parsed JSON.
             m->syncData = "[{\"o\":1}]";
             return m;
         },
            0x206, "SyncClient;S123?",
            params({ { "methodName", "syncData" }, { "accountId", "Sales1" }, { "clientId", "ACME" },
                { "syncData", "[{\"o\":1}]" } }) },
        { [] {
             auto m = std::make_shared<RequestDownloadFinish>();
             // The integer fileId is sent as the string "42" under the plural key "fileIds".
             m->fileId = 42;
             return m;
         },
            0x207, "SyncServer;S123?",
            params({ { "methodName", "syncFileFinished" }, { "accountId", "Sales1" }, { "clientId", "ACME" },
                { "fileIds", "42" } }) },
        { [] {
             auto m = std::make_shared<RequestUploadCustomer>();
             m->syncData = "{}";
             return m;
         },
            0x208, "SyncClient;S123?",
            params({ { "methodName", "syncData" }, { "accountId", "Sales1" }, { "clientId", "ACME" },
                { "syncData", "{}" } }) },
    };
    for (const auto& c : cases) {
        // Each case builds a fresh command, so no state carries over from the case before.
        auto message = c.make();
        SCOPED_TRACE(message->methodName);
        EXPECT_EQ(codeNumber(message->cmdCode), c.code);
        auto body = message->RequestEncode();
        ASSERT_TRUE(body);
        auto parsed = JSONValue(*body);
        ASSERT_TRUE(parsed);
        // The body has a single top-level member, root, and root holds only parameters.
        EXPECT_EQ(parsed->count(), 1u);
        EXPECT_EQ((*parsed)["root"].count(), 1u);
        EXPECT_EQ((*parsed)["root"]["parameters"], c.parameters);
        // Even commands whose heads carry the session id never also send it as a parameter.
        EXPECT_FALSE((*parsed)["root"]["parameters"].contains("jsessionId"));
        EXPECT_EQ(message->requestHead, c.head);
    }
}

TEST(CommandEncoding, LoginHashesThePasswordOnceAndFlagsAFirstLogin)
{
    ProtocolTestServices services;
    RequestLogin login;
    // No FileSynced default is stored here, so the first login reports "YES".
    auto first = JSONValue(*login.RequestEncode());
    EXPECT_EQ((*first)["root"]["parameters"]["firstLogin"].stringValue(), "YES");
    // After encoding, passWord holds the same text the cases table expects in the body, so the
    // message keeps the hashed form.
    EXPECT_EQ(login.passWord, "md5(secret)");

    // Without a session id a session-carrying head stays as it is.
    LoginMode::sharedInstance()->setSessionId(std::nullopt);
    // With the session id cleared, the head of a session command is sent exactly as "SyncServer;",
    // with no id and no '?'.
    RequestSyncDataFinish finish;
    finish.RequestEncode();
    EXPECT_EQ(finish.requestHead, "SyncServer;");

    // A missing password is left out rather than hashed.
    LoginMode::sharedInstance()->setPassword(std::nullopt);
    RequestLogin noPassword;
    // With no stored password the body has no password member at all.
    EXPECT_FALSE((*JSONValue(*noPassword.RequestEncode()))["root"]["parameters"].contains("password"));
}

// Flags are read from the string "1" or the number 0. user_access "3" is read as 3, and a numeric
// vendor_state_id is kept as the string "12". Missing company fields read as empty strings, while
// vendor_id and userId stay empty.
TEST(SessionReplies, LoginReadsFlagsDefaultsAndTheVendor)
{
    ProtocolTestServices services;
    RequestLogin login;
    auto r = decode<LoginRst>(login,
        reply("200",
            R"({"sessionId":"S1","dataUpdated":"1","skinUpdated":0,"user_access":"3","email":"a@b",)"
            R"("vendor":{"account":"acc","vendor_group_id":"9","vendor_state_id":12}})"));
    EXPECT_EQ(r->sessionId, "S1");
    EXPECT_TRUE(r->needUpdate);
    EXPECT_FALSE(r->needUpdateSkin);
    EXPECT_FALSE(r->needSyncAll);
    EXPECT_EQ(r->userAccess, 3);
    EXPECT_EQ(r->companyName, "");
    EXPECT_EQ(r->companyLink, "");
    EXPECT_EQ(r->account, "acc");
    EXPECT_EQ(r->phone, "");
    EXPECT_EQ(r->vendor_group_id, "9");
    EXPECT_EQ(r->vendor_state_id, "12");
    EXPECT_FALSE(r->vendor_id);
    EXPECT_FALSE(r->userId);

    struct Malformed {
        std::string status;
        std::string content;
    };
    // A "200" without an object holding a session id is a reply of the wrong shape.
    const Malformed cases[] = { { "402", R"({"sessionId":"S1"})" }, { "200", "[1]" }, { "200", "\"x\"" },
        { "200", R"({"vendor":[1],"dataUpdated":[],"user_access":1e300})" },
        { "200", R"({"sessionId":"","syncAll":"1","vendor":{"account":"acc"}})" },
        { "200", R"({"sessionId":"  ","dataUpdated":"1"})" }, { "200", R"({"sessionId":null,"dataUpdated":"1"})" },
        { "200", R"({"sessionId":["S1"],"dataUpdated":"1"})" } };
    // No malformed reply may yield a session, an account or any flag, even when other members look
    // valid.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        auto m = decode<LoginRst>(login, reply(c.status, c.content));
        EXPECT_FALSE(m->sessionId);
        EXPECT_FALSE(m->account);
        EXPECT_FALSE(m->needUpdate);
        EXPECT_FALSE(m->needSyncAll);
        // A non-200 status is kept as sent; a "200" of the wrong shape becomes the protocol error
        // "115".
        EXPECT_EQ(m->status, c.status == "200" ? "115" : c.status);
        if (c.status == "200") {
            EXPECT_EQ(m->message, "No status");
        }
    }
    // A user_access too large for an int is clamped to the largest int rather than overflowing.
    EXPECT_EQ(decode<LoginRst>(login, reply("200", R"({"sessionId":"S1","user_access":1e300})"))->userAccess,
        std::numeric_limits<int>::max());
}

// The configuration object becomes one row of comma-joined values in a fixed order (home,
// category, customer, inventory, library, order, sync), whatever order the keys arrive in, with
// "(null)" for the missing order key. An empty dateformat falls back to "MM/dd/yy", a blank
// modifyprice to "0", and view_type becomes left_panel.
TEST(SessionReplies, ConfigurationRows)
{
    ProtocolTestServices services;
    struct Case {
        std::string content;
        std::vector<std::pair<std::string, std::string>> rows;
    };
    // The third case shows a configuration object holding only home giving no configuration row.
    // The last case shows that members of the wrong type give no rows at all, not even the
    // defaults.
    const Case cases[] = {
        { R"({"configuration":{"home":"1","category":"1","customer":"1","inventory":"1","library":"1","order":"1","sync":"1"},)"
          R"("appConfiguration":{"dateformat":"yy/MM/dd","modifyprice":"1"},"settings":{"view_type":"tree","order_method":"2"}})",
            { { "configuration", "1,1,1,1,1,1,1" }, { "date_format", "yy/MM/dd" }, { "modify_price", "1" },
                { "left_panel", "tree" }, { "order_method", "2" } } },
        { R"({"configuration":{"sync":"7","library":"5","inventory":"4","customer":"3","category":"2","home":"1"},)"
          R"("appConfiguration":{"dateformat":"","modifyprice":"  "}})",
            { { "configuration", "1,2,3,4,5,(null),7" }, { "date_format", "MM/dd/yy" }, { "modify_price", "0" } } },
        { R"({"configuration":{"home":"1"},"appConfiguration":{},"settings":{"order_method":"1"}})",
            { { "date_format", "MM/dd/yy" }, { "modify_price", "0" }, { "order_method", "1" } } },
        { R"({"configuration":"x","appConfiguration":[],"settings":7})", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        RequestConfig config;
        auto r = decode<ConfigRst>(config, reply("200", c.content));
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& row : r->configTable) {
            rows.emplace_back(*row->configType, *row->desc);
            // Every row is stamped with the client id and an update time taken from setup.
            EXPECT_EQ(row->clientid, "ACME");
            EXPECT_EQ(row->update_date, "05/01/2014 08:30:00");
        }
        EXPECT_EQ(rows, c.rows);
    }
    RequestRuntimeConfig runtime;
    auto r = decode<ConfigRst>(
        runtime, reply("200", R"({"configuration":{"home":"1"},"appConfiguration":{"modifyprice":"1"}})"));
    ASSERT_EQ(r->configTable.size(), 2u);
    // The runtime configuration decodes the same way; its second row is modify_price with "1".
    EXPECT_EQ(r->configTable[1]->desc, "1");
    // A failed status yields no configuration rows.
    EXPECT_TRUE(decode<ConfigRst>(runtime, reply("999", R"({"appConfiguration":{}})"))->configTable.empty());
}

TEST(SessionReplies, VersionMessageFollowsTheLanguageAndUserInfoDefaults)
{
    ProtocolTestServices services;
    RequestCheckVersion check;
    auto v = decode<CheckAppVersionRst>(check,
        reply("200",
            R"({"update_status":"2","latest_version":"3.0","app_url":"http://x/app","messages":{"en":"New","zh":"Xin"}})"));
    EXPECT_EQ(v->updateType, 2);
    EXPECT_EQ(v->appVersion, "3.0");
    // The update message is chosen by the current language; the default gives the "en" text.
    EXPECT_EQ(v->updateMessage(), "New");
    services.currentLanguage = 2;
    // Language 2 selects the "zh" entry.
    EXPECT_EQ(v->updateMessage(), "Xin");
    // A messages member that is not an object leaves the English message empty.
    EXPECT_FALSE(decode<CheckAppVersionRst>(check, reply("200", R"({"messages":"en"})"))->msgEnglish);

    RequestGetUserinfo info;
    auto u = decode<GetUserinfoRst>(info, reply("200", R"({"email":"e@x","user_access":2})"));
    EXPECT_EQ(u->email, "e@x");
    EXPECT_EQ(u->companyName, "");
    EXPECT_EQ(u->userAccess, 2);
    RequestCheckDeviceStatus device;
    // An unknown status such as "11411" is kept as sent in the device check result.
    EXPECT_EQ(decode<CheckDeviceRst>(device, reply("11411", "{}"))->status, "11411");
}

// Product content is an array of six groups in order: products, categories, field attributes,
// related files, tags and tag links. Strings like "7" and "12.5" are read as numbers, and list
// entries that are not objects are skipped.
TEST(SyncReplies, ProductTables)
{
    ProtocolTestServices services;
    RequestSyncAllTable sync;
    auto r = decode<SyncAllTableRst>(sync,
        reply("200",
            R"([[{"productID":"7","productName":"Chair","productStock":5,"productParentList":[3,"7"],"price":"12.5",)"
            R"("discountStartDate":1400000000.5,"discount_percentage":0.1,"relatedSKUList":"A,B",)"
            R"("attributes":[{"attributeId":1,"attributeValue":"red"},"skip"],"images":[{"imageID":4,"fullAddress":"c.jpg"}]},)"
            R"("not an object",{"productID":8}],[],[],[],[],[]])"));
    ASSERT_EQ(r->productTable.size(), 2u);
    // "not an object" is skipped, so the two products are ids 7 and 8.
    EXPECT_EQ(r->productTable[0].product_id, 7);
    EXPECT_EQ(r->productTable[0].product_name, "Chair");
    EXPECT_EQ(r->productTable[0].product_stock, 5);
    ASSERT_EQ(r->productCategoryXrefTable.size(), 2u);
    // productParentList [3,"7"] gives two category links, and the second, written as the string
    // "7", is read as 7.
    EXPECT_EQ(r->productCategoryXrefTable[1].category_id, 7);
    EXPECT_EQ(r->productCategoryXrefTable[1].product_id, 7);
    ASSERT_EQ(r->productAttributeTable.size(), 1u);
    // The "skip" entry in attributes is dropped, leaving one attribute row linked to product 7.
    EXPECT_EQ(r->productAttributeTable[0].product_id, 7);
    // Every product has a price and a related-products record, with or without price keys.
    ASSERT_EQ(r->productPriceTable.size(), 2u);
    EXPECT_DOUBLE_EQ(r->productPriceTable[0].price, 12.5);
    // discountStartDate is kept as seconds, fraction included.
    EXPECT_DOUBLE_EQ(r->productPriceTable[0].discount_start_date->secondsSince1970, 1400000000.5);
    EXPECT_DOUBLE_EQ(r->productPriceTable[0].discontRat, 0.1);
    EXPECT_EQ(r->productPriceTable[1].product_id, 8);
    ASSERT_EQ(r->productRelatedTable.size(), 2u);
    EXPECT_EQ(r->productRelatedTable[0].related_product_sku, "A,B");
    ASSERT_EQ(r->imagesTable.size(), 1u);
    EXPECT_EQ(r->imagesTable[0].image_full_address, "c.jpg");
    EXPECT_TRUE(r->categoryTable.empty() && r->fieldsAttributeTable.empty() && r->productRelatedFilesTable.empty()
        && r->productTagTable.empty() && r->productRelateTagTable.empty());

    // An empty first group with later groups filled fills the other tables, and fills no products.
    auto all = decode<SyncAllTableRst>(sync,
        reply("200",
            R"([[],[{"categoryID":2,"categoryName":"Seats"}],[],[{"productId":7,"productSku":"S","fileId":9}],)"
            R"([{"id":1,"tagName":"new"}],[{"tagId":1,"productId":7}]])"));
    EXPECT_EQ(all->categoryTable.at(0).category_name, "Seats");
    EXPECT_TRUE(all->fieldsAttributeTable.empty());
    EXPECT_EQ(all->productRelatedFilesTable.at(0).file_id, 9);
    EXPECT_EQ(all->productTagTable.at(0).tag_name, "new");
    EXPECT_EQ(all->productRelateTagTable.at(0).product_id, 7);
    // A non-200 status gives no tables, whatever the content holds.
    EXPECT_TRUE(decode<SyncAllTableRst>(sync, reply("999", "[[{\"productID\":1}]]"))->productTable.empty());
}

// The front door hands a table command the parsed reply to take, and the
// command frees the tree as it reads it: the records are those a kept tree
// gives, and a tree someone else still holds is left whole.
TEST(SyncReplies, ATakenReplyGivesTheSameTablesAndASharedTreeStaysWhole)
{
    ProtocolTestServices services;
    // Reduces a product reply to one string so that decoding from a kept tree and from a taken
    // tree can be compared whole.
    auto products = [](const std::shared_ptr<NetBaseRst>& r) {
        auto p = std::dynamic_pointer_cast<SyncAllTableRst>(r);
        std::string s = p->status.value_or("-");
        for (const auto& x : p->productTable)
            s += " p" + std::to_string(x.product_id) + x.product_name.value_or("?");
        for (const auto& x : p->productAttributeTable)
            s += " a" + std::to_string(x.product_id) + x.attribute_value.value_or("?");
        for (const auto& x : p->productCategoryXrefTable)
            s += " x" + std::to_string(x.category_id);
        for (const auto& x : p->productPriceTable)
            s += " $" + std::to_string(x.price);
        for (const auto& x : p->imagesTable)
            s += " i" + x.image_full_address.value_or("?");
        for (const auto& x : p->categoryTable)
            s += " c" + x.category_name.value_or("?");
        return s + " " + std::to_string(p->productRelatedTable.size()) + std::to_string(p->productTagTable.size())
            + std::to_string(p->productRelateTagTable.size()) + std::to_string(p->productRelatedFilesTable.size());
    };
    auto icons = [](const std::shared_ptr<NetBaseRst>& r) {
        auto p = std::dynamic_pointer_cast<SyncIconTableRst>(r);
        std::string s = p->status.value_or("-");
        for (const auto& x : p->iconTable)
            s += " " + x.name.value_or("?");
        return s;
    };
    auto files = [](const std::shared_ptr<NetBaseRst>& r) {
        auto p = std::dynamic_pointer_cast<SyncFileTableRst>(r);
        std::string s = p->status.value_or("-");
        for (const auto& x : p->libFileTable)
            s += " " + x.file_name.value_or("?");
        for (const auto& x : p->libCategoryTable)
            s += " " + x.name.value_or("?");
        for (const auto& x : p->libFileUpdateTable)
            s += " u" + x;
        return s;
    };
    auto customers = [](const std::shared_ptr<NetBaseRst>& r) {
        auto p = std::dynamic_pointer_cast<SyncCustomerTableRst>(r);
        std::string s = p->status.value_or("-");
        for (const auto& x : p->customerTable)
            s += " " + x.customer_name.value_or("?");
        for (const auto& x : p->customerAttributeTable)
            s += " a" + std::to_string(x.customer_id) + x.attribute_value.value_or("?");
        for (const auto& x : p->customerAddressTable)
            s += " " + x.customerCity.value_or("?");
        for (const auto& x : p->customerContactTable)
            s += " " + x.first_name.value_or("?");
        return s;
    };
    RequestSyncAllTable productCommand;
    RequestSyncIconTable iconCommand;
    RequestSyncFileTable fileCommand;
    RequestSyncCustomerTable customerCommand;
    struct Case {
        RequestInterfaceBase& command;
        std::function<std::string(const std::shared_ptr<NetBaseRst>&)> tables;
        std::string status, content;
    };
    const Case cases[] = {
        { productCommand, products, "200",
            R"([[{"productID":"7","productName":"Chair","productParentList":[3,"7"],"price":"12.5",)"
            R"("attributes":[{"attributeId":1,"attributeValue":"red"},"skip"],"images":[{"imageID":4,"fullAddress":"c.jpg"}]},)"
            R"("not an object",{"productID":8,"productName":"A long product name past any inline text"}],)"
            R"([{"categoryID":2,"categoryName":"Seats"}],[],[{"productId":7,"fileId":9}],[{"id":1,"tagName":"new"}],[]])" },
        { productCommand, products, "200", R"([[{"productID":1}],[]])" },
        { productCommand, products, "999", R"([[{"productID":1}],[],[],[],[],[]])" },
        { iconCommand, icons, "200", R"([{"iconID":1,"iconName":"a.png"},7,{"iconID":2,"iconName":"b.png"}])" },
        { fileCommand, files, "200",
            R"([[{"id":1,"fileName":"f.pdf"}],[{"cateID":3,"cateName":"Brochures"}],{"keyIDS":"4,5"}])" },
        { customerCommand, customers, "200",
            R"([[{"customerId":5,"customerName":"Acme","attributes":[{"attributeValue":"gold"}]}],[],)"
            R"([{"id":1,"customer_id":5,"city":"Lyon"}],[{"contactId":2,"customerId":5,"firstName":"Ann"}]])" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // Keeps an untouched parse to compare trees against after decoding.
        const Value pristine = *reply(c.status, c.content);
        // Read from a tree the caller keeps: the tree is left as it came.
        std::optional<Value> kept = reply(c.status, c.content);
        const std::string fromKept = c.tables(c.command.RequestDecode(kept));
        // RequestDecode on a caller's tree leaves it exactly as parsed.
        EXPECT_EQ(*kept, pristine);
        // Taken: the same tables, and another holder's copy is untouched.
        std::optional<Value> taken = reply(c.status, c.content);
        // A second holder of the tree is copied before the tree is moved into the decoder.
        const Value otherHolder = *taken;
        // Decoding from a taken tree must give the same tables as decoding from a kept one.
        EXPECT_EQ(c.tables(c.command.RequestDecodeTaking(std::move(taken))), fromKept);
        // The other holder's copy is unchanged after the taken tree was consumed.
        EXPECT_EQ(otherHolder, pristine);
        // Taken alone, as the front door hands it over.
        EXPECT_EQ(c.tables(c.command.RequestDecodeTaking(reply(c.status, c.content))), fromKept);
    }
}

// A "200" whose content is not the tables' shape would store nothing, or
// clear what a table reply replaces whole; it is the protocol error "115",
// with no tables at all. A product reply may end after any of its groups, or
// hold something other than a list in a group's place, and says which groups
// it carried (in content order, 1 for a group carried); one that carries
// none is refused.
TEST(SyncReplies, ContentOfTheWrongShapeIsTheProtocolError)
{
    ProtocolTestServices services;
    const std::string product = R"([{"productID":1,"images":[{"imageID":1}]}])";
    const std::string tag = R"([{"id":1,"tagName":"new"}])";
    const struct {
        const char* what;
        std::function<std::shared_ptr<NetBaseRst>(const std::optional<Value>&)> decode;
        std::string content;
        bool wellShaped;
        // Default group mask for well-shaped cases; a product reply carrying all six groups gives
        // "111111".
        std::string productGroups = "111111";
    } cases[] = {
        { "products whole", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); },
            "[" + product + ",[],[],[]," + tag + ",[]]", true },
        { "products and more", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); },
            "[" + product + ",[],[],[]," + tag + ",[],{}]", true },
        { "products as an object", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); }, R"({"a":[]})",
            false },
        { "products only", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); }, "[" + product + "]",
            true, "100000" },
        { "products without tags", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); },
            "[" + product + ",[],[],[]]", true, "111100" },
        { "products without the tag links", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); },
            "[" + product + ",[],[],[]," + tag + "]", true, "111110" },
        { "no product list", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); }, "[]", false },
        { "fields an object", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); },
            "[" + product + R"(,[],{"x":1},[],)" + tag + ",[]]", true, "110111" },
        { "tag links null", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); },
            "[" + product + ",[],[],[]," + tag + ",null]", true, "111110" },
        { "the product list null", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); },
            "[null,[],[],[]," + tag + ",[]]", true, "011111" },
        { "groups a number, an object and a text", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); },
            "[" + product + R"(,3,{"x":[]},"files",)" + tag + ",[]]", true, "100011" },
        { "every group null", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); },
            "[null,null,null,null,null,null]", false },
        { "no content", [](const auto& r) { return RequestSyncAllTable().RequestDecode(r); }, "null", false },
        { "icons", [](const auto& r) { return RequestSyncIconTable().RequestDecode(r); }, R"([{"iconID":3}])", true },
        { "icons as an object", [](const auto& r) { return RequestSyncIconTable().RequestDecode(r); },
            R"({"iconID":3})", false },
        { "files without replaced ones", [](const auto& r) { return RequestSyncFileTable().RequestDecode(r); },
            R"([[{"id":5}],[]])", true },
        { "files only", [](const auto& r) { return RequestSyncFileTable().RequestDecode(r); }, R"([[{"id":5}]])",
            false },
        { "replaced files a text", [](const auto& r) { return RequestSyncFileTable().RequestDecode(r); },
            R"([[{"id":5}],[],"5,9"])", false },
        { "customers whole", [](const auto& r) { return RequestSyncCustomerTable().RequestDecode(r); },
            R"([[{"customerId":4}],[],[],[]])", true },
        { "customers without contacts", [](const auto& r) { return RequestSyncCustomerTable().RequestDecode(r); },
            R"([[{"customerId":4}],[],[]])", false },
        { "customers as a text", [](const auto& r) { return RequestSyncCustomerTable().RequestDecode(r); }, R"("[]")",
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case is sent with status "200", so any "115" comes from the shape of the content
        // alone.
        auto result = c.decode(reply("200", c.content));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.wellShaped ? "200" : "115");
        EXPECT_EQ(result->message, c.wellShaped ? "Done" : "No status");
        size_t records = 0;
        if (auto p = std::dynamic_pointer_cast<SyncAllTableRst>(result)) {
            // Sums several product tables, so a refused reply must leave each of them empty.
            records = p->productTable.size() + p->imagesTable.size() + p->productTagTable.size()
                + p->productPriceTable.size();
            if (c.wellShaped) {
                std::string groups;
                // groupsSent holds one flag per group in content order, which is compared against
                // the expected mask, e.g. "110111" when the fields group is an object.
                for (size_t group = 0; group < p->groupsSent.size(); ++group)
                    groups += p->groupsSent[group] ? '1' : '0';
                EXPECT_EQ(groups, c.productGroups);
            }
        } else if (auto i = std::dynamic_pointer_cast<SyncIconTableRst>(result))
            records = i->iconTable.size();
        else if (auto f = std::dynamic_pointer_cast<SyncFileTableRst>(result))
            records = f->libFileTable.size();
        else if (auto u = std::dynamic_pointer_cast<SyncCustomerTableRst>(result))
            records = u->customerTable.size();
        // Well-shaped cases here carry at least one record, and refused ones carry none.
        EXPECT_EQ(records > 0, c.wellShaped);
    }
    // Any other status keeps its own text, with no tables, whatever the content.
    auto refused = RequestSyncAllTable().RequestDecode(reply("402", "[" + product + ",[],[],[]," + tag + ",[]]"));
    EXPECT_EQ(refused->status, "402");
}

TEST(SyncReplies, IconAndLibraryFileTables)
{
    ProtocolTestServices services;
    RequestSyncIconTable icons;
    // iconWidth "40" is read as the number 40, and the non-object entry 2 is skipped.
    auto i = decode<SyncIconTableRst>(icons, reply("200", R"([{"iconID":3,"iconName":"a.png","iconWidth":"40"},2])"));
    ASSERT_EQ(i->iconTable.size(), 1u);
    EXPECT_EQ(i->iconTable[0].width, 40);

    RequestSyncFileTable files;
    files.isFull = "false";
    // A failed file sync still echoes the request's isFull but carries no files.
    auto failed = decode<SyncFileTableRst>(files, reply("999", R"([[{"id":1}]])"));
    EXPECT_EQ(failed->isFull, "false");
    EXPECT_TRUE(failed->libFileTable.empty());

    auto f = decode<SyncFileTableRst>(files,
        reply("200",
            R"([[{"id":"5","title":"Guide","fileName":"g.pdf","type":"PDF","publish":1,"coverImage":"g.png"}],)"
            R"([{"cateID":2,"cateName":"Docs","parentId":1}],{"keyIDS":"5,9"}])"));
    ASSERT_EQ(f->libFileTable.size(), 1u);
    // An id given as the string "5" is read as 5, and a new file row starts with isNew 0.
    EXPECT_EQ(f->libFileTable[0].file_id, 5);
    EXPECT_EQ(f->libFileTable[0].type, "PDF");
    EXPECT_EQ(f->libFileTable[0].isNew, 0);
    EXPECT_EQ(f->libCategoryTable.at(0).parent_id, 1);
    // keyIDS is split on commas into string ids.
    EXPECT_EQ(f->libFileUpdateTable, (std::vector<std::string> { "5", "9" }));
    // An empty keyIDS gives one empty id, not an empty list.
    EXPECT_EQ(decode<SyncFileTableRst>(files, reply("200", R"([[],[],{"keyIDS":""}])"))->libFileUpdateTable,
        std::vector<std::string> { "" });
}

// Customer content is four groups: customers, attribute fields, addresses and contacts. Attributes
// nested in a customer take that customer's id.
TEST(SyncReplies, CustomerTablesAndUploads)
{
    ProtocolTestServices services;
    RequestSyncCustomerTable customers;
    auto c = decode<SyncCustomerTableRst>(customers,
        reply("200",
            R"([[{"customerId":4,"customerName":"Ann","customerDiscount":"2.5","attributes":[{"attributeId":1}]}],)"
            R"([{"attributeFieldsId":1,"data_type":"text"}],[{"id":3,"customer_id":4,"city":"Oslo"}],)"
            R"([{"customerId":4,"contactId":8,"lastName":"Lee"}]])"));
    EXPECT_DOUBLE_EQ(c->customerTable.at(0).discount, 2.5);
    EXPECT_EQ(c->customerAttributeTable.at(0).customer_id, 4);
    EXPECT_EQ(c->customerAddressTable.at(0).customerCity, "Oslo");
    // A synced contact with no firstName reads as an empty string.
    EXPECT_EQ(c->customerContactTable.at(0).first_name, "");
    EXPECT_EQ(c->customerContactTable.at(0).last_name, "Lee");
    // resultCount is 4 for this reply, yet 0 for a reply holding only a contact, so contacts alone
    // do not add to it.
    EXPECT_EQ(c->resultCount(), 4u);
    EXPECT_EQ(
        decode<SyncCustomerTableRst>(customers, reply("200", R"([[],[],[],[{"customerId":1}]])"))->resultCount(), 0u);

    // The customer upload reads its content whatever the status.
    RequestUploadCustomer upload;
    auto u = decode<SubmitCustomerRst>(upload,
        reply("115",
            R"({"corvelle_customer":[{"customerId":40,"preId":-1}],"corvelle_customer_address":[{"preId":-2,"id":7}],)"
            R"("corvelle_customer_attribute":[{"preId":-3,"attributeValue":"v"}],"corvelle_customer_contact":[{"preId":-4}]})"));
    EXPECT_EQ(u->status, "115");
    // Each upload reply record carries its preId as pid, paired with the server's id.
    EXPECT_EQ(u->customerArry.at(0).pid, -1);
    EXPECT_EQ(u->customerArry.at(0).customer_id, 40);
    // An uploaded address without a city reads as an empty string, while an uploaded contact's
    // missing first_name stays empty, unlike in a sync.
    EXPECT_EQ(u->customerAddress.at(0).customerCity, "");
    EXPECT_EQ(u->customerAttributes.at(0).attribute_value, "v");
    EXPECT_EQ(u->customerContacts.at(0).pID, -4);
    EXPECT_FALSE(u->customerContacts.at(0).first_name);

    RequestUploadQuoteOrder orders;
    // Non-object order entries are dropped; each kept entry is the raw Value from the reply.
    auto o = decode<UploadQuoteOrderRst>(orders, reply("200", R"({"orders":[{"preId":-1,"orderId":90},3]})"));
    ASSERT_EQ(o->orderIdUpdateArray.size(), 1u);
    EXPECT_EQ(o->orderIdUpdateArray[0]["orderId"].intValue(), 90);

    RequestGetOrderHistory history;
    auto h = decode<GetOrderHistoryRst>(history, reply("200", R"({"orders":[{"id":1},2],"items":[{"q":1}]})"));
    // Order history keeps every entry, the non-object 2 included, so it holds 2.
    EXPECT_EQ(h->orderHistoryArray.size(), 2u);
    EXPECT_EQ(h->orderItemHistoryArray.size(), 1u);

    RequestSyncDataFinish finish;
    finish.tableType = "file";
    // The sync-finished reply echoes the request's tableType even on a failed status.
    EXPECT_EQ(decode<SyncDataFinishRst>(finish, reply("999", "\"\""))->tableType, "file");
    RequestDownloadFinish downloaded;
    // The download-finished reply carries no tableType.
    EXPECT_FALSE(decode<SyncDataFinishRst>(downloaded, reply("200", "\"\""))->tableType);
}

// The login reads "<client>-FileSynced" from the stored defaults themselves,
// not from a stand-in.
TEST(CommandEncoding, LoginReadsTheFirstLoginFlagFromTheStoredDefaults)
{
    // A fresh home leaves the stored defaults empty, which the first pass relies on when it
    // expects no value.
    TemporaryHome home;
    ProtocolTestServices services;
    // With the hook cleared, ProtocolServices::stringUserDefault reads the standard user defaults,
    // as the check at the end of each pass confirms.
    ProtocolServices::services().stringUserDefault = nullptr;
    auto defaults = NSUserDefaults::standardUserDefaults();
    for (bool synced : { false, true }) {
        SCOPED_TRACE(synced);
        if (synced)
            defaults->setObjectForKey(Value(std::string(64, 'x')), "ACME-FileSynced");
        RequestLogin login;
        auto encoded = JSONValue(*login.RequestEncode());
        ASSERT_TRUE(encoded);
        EXPECT_EQ((*encoded)["root"]["parameters"]["firstLogin"].stringValue(), synced ? "NO" : "YES");
        // The value the login read is the one stored through NSUserDefaults, or nothing before it
        // is set.
        EXPECT_EQ(ProtocolServices::stringUserDefault("ACME-FileSynced"),
            synced ? std::optional<std::string>(std::string(64, 'x')) : std::nullopt);
    }
}
