/*
 * Tests the HTTP credentials sheet the way a person meets it. A local test server answers 401 with
 * a Basic challenge until it sees the header for alice:secret, which makes the dialog class
 * present a form sheet. The UI driver then types into that sheet and taps its bar buttons. The
 * fixture clears the HTTP session and cookie store so earlier state cannot skip the sheet, and it
 * pumps the main run loop until a sheet has appeared. A second test presents sheets directly for
 * each authentication scheme and checks the sections, footer, prompt per orientation, layout and
 * autorotation.
 */
#include "ScreenTest.h"
#include "HttpTestServer.h"
#include "RunLoopPump.h"
#include "UIDriver.h"
#include "Network/HTTP/HTTPAuthenticationDialog.h"
#include "Network/HTTP/HTTPRequest.h"
#include "Platform/CFNetwork/NSHTTPCookie.h"
#include "Platform/Foundation/Hashing.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIResponder.h"
#include "Platform/UIKit/UITableViewCell.h"
#include "Platform/UIKit/UITextField.h"

#include <gtest/gtest.h>

namespace {

// The sheet as a person meets it: on the screen kit's manual clock, answered
// by taps on its bar.
class CredentialsSheetTest : public ScreenTest {
protected:
    // Runs the base setup first, then empties the shared session and cookies so nothing left by an
    // earlier test can answer the challenge before a sheet is shown.
    void SetUp() override
    {
        ScreenTest::SetUp();
        HTTPRequest::clearSession();
        NSHTTPCookieStorage::sharedHTTPCookieStorage().removeAllCookies();
    }
    void TearDown() override
    {
        HTTPRequest::clearSession();
        ScreenTest::TearDown();
    }

    // Pumps the main run loop until a dialog exists, differs from not_ and has appeared, with a
    // timeout of 10. Passing the sheet being dismissed makes this wait for the next one. It
    // returns currentDialog whatever happened, so on timeout callers may get null, which their
    // ASSERT_TRUE catches.
    std::shared_ptr<HTTPAuthenticationDialog> waitForSheet(
        const std::shared_ptr<HTTPAuthenticationDialog>& not_ = nullptr)
    {
        pumpMainRunLoopUntil(
            [&] {
                auto d = HTTPAuthenticationDialog::currentDialog();
                return d && d != not_ && d->hasAppeared();
            },
            10);
        return HTTPAuthenticationDialog::currentDialog();
    }
    // Reads the footer of the last section, so this works for both the one-section Basic sheet and
    // the two-section NTLM sheet. A missing footer becomes an empty string.
    static std::string footer(HTTPAuthenticationDialog& d)
    {
        auto& table = *d.tableView();
        return d.tableViewTitleForFooterInSection(table, d.numberOfSectionsInTableView(table) - 1).value_or("");
    }

    HttpTestServer server;
};

}  // namespace

TEST_F(CredentialsSheetTest, OneSheetAnswersEveryRequestForTheSameServerAndTheNextHostGetsItsOwn)
{
    // Only the exact Basic header for alice:secret gets the body welcome. Every other request gets
    // 401 with realm corp, which makes the request show the sheet.
    server.route("/basic", [](const HttpTestRequest& req, auto& c) {
        if (req.header("Authorization") == "Basic " + Hashing::base64Encode(std::string("alice:secret")))
            c.respond(200, "welcome");
        else
            c.respond(401, "no", { { "WWW-Authenticate", "Basic realm=\"corp\"" } });
    });
    std::vector<std::shared_ptr<HTTPRequest>> requests;
    int ended = 0;
    // Reaches the same server and port under the host name localhost, which the dialog treats as a
    // host apart from the one in server.url.
    std::string other = "http://localhost:" + std::to_string(server.port()) + "/basic";
    for (const std::string& url : { server.url("/basic"), server.url("/basic"), server.url("/basic"), other }) {
        auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString(url));
        r->shouldPresentAuthenticationDialog = true;
        r->setCompletionBlock([&] { ++ended; });
        r->setFailedBlock([&] { ++ended; });
        r->startAsynchronous();
        requests.push_back(r);
    }
    // Three requests wait: the four started, minus the one the visible sheet was opened for.
    ASSERT_TRUE(pumpMainRunLoopUntil(
        [] {
            return HTTPAuthenticationDialog::currentDialog() && HTTPAuthenticationDialog::waitingRequestCount() == 3;
        },
        10));
    auto sheet = waitForSheet();
    ASSERT_TRUE(sheet);
    std::string firstHost = sheet->request()->url().host();
    auto item = sheet->navigationBar()->topItem();
    EXPECT_EQ(item->title(), firstHost);
    EXPECT_EQ(item->prompt, "");  // the tablet lies in landscape
    EXPECT_EQ(sheet->modalPresentationStyle(), UIModalPresentationFormSheet);
    EXPECT_TRUE(sheet->view()->window());
    EXPECT_EQ(sheet->tableView()->numberOfSections(), 1);
    EXPECT_EQ(sheet->tableViewTitleForHeaderInSection(*sheet->tableView(), 0), "corp");
    EXPECT_EQ(footer(*sheet), "Password will be sent in the clear.");
    // The host whose challenge got the first sheet decides these numbers. A localhost sheet covers
    // only its own request, while a sheet for the server.url host covers all three of those
    // requests.
    EXPECT_EQ(sheet->requestsRequiringTheseCredentials().size(), firstHost == "localhost" ? 1u : 3u);

    // The user field has the keyboard; a person types, moves to the password and logs in.
    auto user = sheet->usernameField();
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->isFirstResponder());
    EXPECT_EQ(user->placeholder(), "User");
    EXPECT_EQ(user->autocapitalizationType, UITextAutocapitalizationTypeNone);
    // Typing goes to the first responder, which is the user field checked above.
    driver->typeText("alice");
    auto password = sheet->passwordField();
    EXPECT_TRUE(password->isSecureTextEntry());
    driver->tap(password);
    driver->typeText("secret");
    ASSERT_TRUE(driver->tapBarButton("Login"));

    // The request for the other host name waited behind and now has its own sheet.
    auto second = waitForSheet(sheet);
    ASSERT_TRUE(second);
    EXPECT_NE(second->request()->url().host(), firstHost);
    // If localhost came first, the second sheet belongs to the server.url group and its two other
    // requests still wait. Otherwise the second sheet is the lone localhost request and nothing
    // waits.
    EXPECT_EQ(HTTPAuthenticationDialog::waitingRequestCount(), firstHost == "localhost" ? 2u : 0u);
    // Cancelling fails every request the second sheet covers with the authentication error.
    ASSERT_TRUE(driver->tapBarButton("Cancel"));
    // Both the completion and the failed block bump ended, so 4 means every request finished one
    // way or the other.
    ASSERT_TRUE(pumpMainRunLoopUntil([&] { return ended == 4; }, 10));
    ASSERT_TRUE(pumpMainRunLoopUntil([] { return !HTTPAuthenticationDialog::currentDialog(); }, 5));
    int welcomed = 0, refused = 0;
    for (auto& r : requests) {
        auto d = r->responseData();
        // A request counts only if it has no error and exactly the body welcome, or if it failed
        // with the authentication error code. Anything else lands in neither count, which the sum
        // below catches.
        if (!r->error() && d && std::string(d->begin(), d->end()) == "welcome")
            ++welcomed;
        else if (r->error() && r->error()->code == HTTPAuthenticationErrorType)
            ++refused;
    }
    EXPECT_EQ(welcomed + refused, 4);
    // Refused is the cancelled group. That is 3 when localhost was answered first with
    // alice:secret, otherwise the single localhost request.
    EXPECT_EQ(refused, firstHost == "localhost" ? 3 : 1);
}

TEST_F(CredentialsSheetTest, SectionsFooterAndPromptFollowTheSchemeAndOrientation)
{
    struct Case {
        std::string url, scheme;
        long sections;
        std::string footer;
    };
    // Only Basic over plain http promises a password in the clear. Digest, NTLM, and Basic over
    // https are all reported as secure. NTLM alone adds a second section.
    const Case cases[] = {
        { "http://h/x", kCFHTTPAuthenticationSchemeNTLM, 2, "Password will be sent securely." },
        { "http://h/x", kCFHTTPAuthenticationSchemeBasic, 1, "Password will be sent in the clear." },
        { "https://h/x", kCFHTTPAuthenticationSchemeBasic, 1, "Password will be sent securely." },
        { "http://h/x", kCFHTTPAuthenticationSchemeDigest, 1, "Password will be sent securely." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " " + c.scheme);
        auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString(c.url));
        r->authenticationScheme = c.scheme;
        // Presented directly, with no network traffic, so the scheme set by hand decides the
        // layout.
        HTTPAuthenticationDialog::presentAuthenticationDialogForRequest(r);
        auto sheet = waitForSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->type(), HTTPAuthenticationDialog::ServerCredentials);
        EXPECT_EQ(sheet->tableView()->numberOfSections(), c.sections);
        EXPECT_EQ(footer(*sheet), c.footer);
        auto domain = sheet->domainField();
        // The domain field may be null. Its placeholder is expected to read Domain only in the
        // two-section NTLM case.
        EXPECT_EQ(domain ? domain->placeholder() : "", c.sections == 2 ? "Domain" : "");
        ASSERT_TRUE(driver->tapBarButton("Cancel"));
        // Waits for the dismissal before the next case; otherwise waitForSheet could return this
        // sheet again.
        ASSERT_TRUE(pumpMainRunLoopUntil([] { return !HTTPAuthenticationDialog::currentDialog(); }, 5));
    }

    auto r = HTTPRequest::requestWithURL(*CFURL::URLWithString("http://h/x"));
    HTTPAuthenticationDialog::presentAuthenticationDialogForRequest(r);
    auto sheet = waitForSheet();
    ASSERT_TRUE(sheet);
    for (auto [o, prompt] : { std::pair { UIInterfaceOrientationPortrait, "Login to this secure server." },
             std::pair { UIInterfaceOrientationPortraitUpsideDown, "Login to this secure server." },
             std::pair { UIInterfaceOrientationLandscapeLeft, "" } }) {
        // showTitle is called after each orientation change so the bar's prompt is rebuilt.
        // Portrait in either direction gets the prompt, and landscape gets none.
        UIApplication::sharedApplication()->setStatusBarOrientation(o);
        sheet->showTitle();
        EXPECT_EQ(sheet->navigationBar()->topItem()->prompt, prompt);
    }
    // The table sits under the bar and fills the rest of the sheet.
    CGRect table = sheet->tableView()->frame();
    EXPECT_EQ(table.origin.y, sheet->navigationBar()->frame().size.height);
    EXPECT_EQ(table.origin.y + table.size.height, sheet->view()->bounds().size.height);

    // The autorotating controller is expected to accept only the two landscape orientations.
    HTTPAutorotatingViewController screen;
    for (auto [o, turns] : { std::pair { UIInterfaceOrientationLandscapeLeft, true },
             std::pair { UIInterfaceOrientationLandscapeRight, true },
             std::pair { UIInterfaceOrientationPortrait, false },
             std::pair { UIInterfaceOrientationPortraitUpsideDown, false } })
        EXPECT_EQ(screen.shouldAutorotateToInterfaceOrientation(o), turns);
}
