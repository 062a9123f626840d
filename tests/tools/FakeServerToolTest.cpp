// The fake company server as run-demo.sh and a person start it: what it
// refuses to serve, rather than serve something else than was asked.

#include "support/ChildProcess.h"
#include "support/TemporaryHome.h"
#include "ToolFiles.h"

#include <gtest/gtest.h>

namespace {

// Each case runs the tool with arguments it must refuse; it passes when the tool leaves with a
// failure status, says what was wrong, and never announces that it serves.
TEST(FakeServerTool, RefusesWhatItCannotServeAsAsked)
{
    TemporaryHome home;
    const std::string company = home.scratch() + "/company";
    writeWhole(company + "/content/login.json", "{}");
    // A folder shaped like a generated company; every case naming it is refused on its port or on
    // an earlier argument before the folder is read.
    writeWhole(company + "/accounts.json", "{\"ACME/sales1\":\"secret\"}");
    const std::string broken = home.scratch() + "/broken";
    writeWhole(broken + "/content/login.json", "{}");
    // Accounts as plain words, so this folder fails where its accounts must parse as a JSON
    // object.
    writeWhole(broken + "/accounts.json", "ACME sales1 secret");
    const std::string unopened = home.scratch() + "/unopened";
    writeWhole(unopened + "/content/login.json", "{}");
    const std::string certificate = home.scratch() + "/server.pem";
    // Its contents are never used: each case giving it is refused over the argument that should
    // follow it as the key.
    writeWhole(certificate, "-----BEGIN CERTIFICATE-----\n");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        { "a certificate without its key", { "--tls", certificate }, "--tls needs a certificate file and a key" },
        { "a certificate and a port for its key", { "--tls", certificate, "0" }, "cannot read 0 for --tls" },
        { "a certificate before the company", { "--tls", certificate, "--company", company, "0" },
            "--tls needs a certificate file and a key" },
        { "a port beyond 65535", { "70000" }, "not a port: 70000" },
        { "a company's port beyond 65535", { "--company", company, "70000" }, "not a port: 70000" },
        { "a port that is not a number", { "--company", company, "http" }, "not a port: http" },
        { "a negative port", { "-1" }, "not a port: -1" },
        { "a company without its folder", { "--company" }, "--company needs the folder" },
        { "accounts that are not JSON", { "--company", broken, "0" }, "accounts.json is not a JSON object" },
        { "a company without accounts", { "--company", unopened, "0" }, "it has no accounts.json" },
        { "a folder that is no company", { "--company", home.scratch(), "0" }, "cannot read the company" },
        { "a file root that is not there", { "0", home.scratch() + "/nowhere" }, "is not a folder" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> argv = c.arguments;
        argv.insert(argv.begin(), CORVELLE_FAKE_SERVER_TOOL);
        // A server that serves after all is still running when the time is up (-1).
        std::string output;
        // Usage errors leave with 2 and an unreadable company with 1, so a positive status sets a
        // refusal apart from both a clean stop at 0 and the -1 of a server still running.
        EXPECT_GT(runAndRead(argv, &output, 10, true), 0) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        // That line is printed only after the server started, so its absence shows nothing was
        // served.
        EXPECT_EQ(output.find("fake company server on"), std::string::npos) << output;
    }
}

}  // namespace
