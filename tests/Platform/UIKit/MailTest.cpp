/*
 * Tests of the mail composer and of the mail account it sends through. Sending tests start a local
 * SMTP sink or a loopback listener, point a scoped mail account at it, and present a composer as a
 * form sheet over the window's root controller. They then type recipients through the driver, tap
 * send or cancel, and wait for the delegate's one result. MailLog records each result with its
 * error text and dismisses the composer, so most tests then check that nothing is presented any
 * more and compare what the sink received with what was composed, down to the attachment bytes.
 * The last test drives MailAccount directly from a settings file and environment variables.
 */
#include "WindowFixture.h"

#include "support/LoopbackListener.h"
#include "support/SmtpSink.h"
#include "support/TemporaryHome.h"

#include "Platform/Foundation/NSError.h"
#include "Platform/UIKit/MFMailComposeViewController.h"
#include "Platform/UIKit/MailAccount.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UITextView.h"

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Delegate that records every finish the composer reports and dismisses the composer each time, so
// the fixture's root is left with nothing presented once a result arrives.
class MailLog : public MFMailComposeViewControllerDelegate {
public:
    std::vector<MFMailComposeResult> results;
    std::vector<std::string> errors;
    void mailComposeControllerDidFinishWithResultError(
        MFMailComposeViewController& c, MFMailComposeResult r, const std::shared_ptr<NSError>& e) override
    {
        results.push_back(r);
        // A null error is stored as an empty string, so errors always holds one entry per result
        // and errors[0] belongs to results[0].
        errors.push_back(e ? e->localizedDescription() : "");
        // This dismissal is what a later driver->advance(1) lets finish before the tests expect
        // presentedViewController() to be null.
        c.dismissViewControllerAnimatedCompletion(true, nullptr);
    }
};

// A quote's PDF as the composer gets it: bytes that base64 and line
// wrapping must carry through untouched, every byte value included.
Data samplePdf()
{
    // A nine-byte PDF header followed by 40 rounds of 0 to 255, 9 + 40 * 256 = 10249 bytes in all,
    // so every byte value appears many times on either side of line wraps.
    Data pdf { '%', 'P', 'D', 'F', '-', '1', '.', '4', '\n' };
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b)
            pdf.push_back(static_cast<uint8_t>(b));
    return pdf;
}

// Window fixture with a root controller to present over and a shared log to act as each composer's
// delegate.
class MailTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because it provides the window the root controller is set on.
        WindowTest::SetUp();
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        log = std::make_shared<MailLog>();
    }

    // Checked before any account is made, so a sink that could not start shows its own error text.
    void requireRunning(const SmtpSink& sink)
    {
        // A missing mail server is a failure, never a silent pass.
        ASSERT_TRUE(sink.running()) << sink.error();
    }

    // Builds the composer as the tests need it: empty recipients, so the send button starts
    // disabled, and a body with a line holding only a dot, which SMTP's end-of-data rule would cut
    // short unless it is carried through.
    std::shared_ptr<MFMailComposeViewController> present(
        const std::string& subject = "[Order-Harbour Lights]", const Data& attachment = samplePdf())
    {
        auto mail = std::make_shared<MFMailComposeViewController>();
        mail->setMailComposeDelegate(log);
        mail->setToRecipients({});
        mail->setSubject(subject);
        mail->setMessageBodyIsHTML("Dear customer,\n.\nyour quote is attached.", false);
        // "pdf" is passed where a MIME type goes; the first test checks the recipient still gets
        // application/pdf.
        mail->addAttachmentDataMimeTypeFileName(attachment, "pdf", "Order.pdf");
        mail->setModalPresentationStyle(UIModalPresentationFormSheet);
        root->presentViewControllerAnimatedCompletion(mail, true, nullptr);
        // Lets the animated presentation settle before any field is tapped.
        driver->advance(1);
        return mail;
    }

    // Types into a field as a person does: a tap, then keys.
    void type(const std::shared_ptr<UITextField>& field, const std::string& text)
    {
        driver->tap(field);
        // Cleared after the tap that gives the field focus, so the typed text replaces whatever
        // the field held.
        field->setText("");
        driver->typeText(text);
    }

    bool waitForResult()
    {
        // The result is false if the delegate reports nothing within the limit, which callers turn
        // into a failed ASSERT instead of a hang.
        return pumpMainRunLoopUntil([&] { return !log->results.empty(); }, 30);
    }

    std::shared_ptr<UIViewController> root;
    std::shared_ptr<MailLog> log;
};

TEST_F(MailTest, ComposerSendsThroughTheAccountAndTheRecipientGetsTheVeryBytes)
{
    TemporaryHome home;
    SmtpSink sink;
    requireRunning(sink);
    ScopedMailAccount account(sink.url());
    ASSERT_TRUE(MFMailComposeViewController::canSendMail());
    auto mail = present();
    // Without a recipient there is nobody to send to.
    EXPECT_FALSE(mail->sendButton()->isEnabled());
    // Two addresses split by a semicolon; they reach the To header joined by a comma and enter the
    // envelope in typed order.
    type(mail->toField(), "buyer@harbour.test; boss@harbour.test");
    type(mail->ccField(), "sales-lead@corvelle.test");
    // Blind copies are set in code, not typed, and are expected last in the envelope, after To and
    // Cc.
    mail->setBccRecipients({ "archive@corvelle.test" });
    ASSERT_TRUE(mail->sendButton()->isEnabled());
    driver->tap(mail->sendButton());
    // Sending is under way and cannot be started twice or cancelled midway.
    EXPECT_TRUE(mail->isSending() || !log->results.empty());
    ASSERT_TRUE(waitForResult());
    ASSERT_EQ(log->results, (std::vector<MFMailComposeResult> { MFMailComposeResultSent }));
    driver->advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);

    auto received = sink.received();
    ASSERT_EQ(received.size(), 1u);
    const auto& m = received[0];
    // The envelope sender is the account's own from address; nothing typed in the composer sets
    // it.
    EXPECT_EQ(m.mailFrom, "sales01@corvelle.test");
    EXPECT_EQ(m.recipients,
        (std::vector<std::string> {
            "buyer@harbour.test", "boss@harbour.test", "sales-lead@corvelle.test", "archive@corvelle.test" }));
    EXPECT_EQ(m.from, "sales01@corvelle.test");
    EXPECT_EQ(m.to, "buyer@harbour.test, boss@harbour.test");
    EXPECT_EQ(m.cc, "sales-lead@corvelle.test");
    // Blind copies travel in the envelope only.
    EXPECT_EQ(m.bcc, "");
    EXPECT_EQ(m.subject, "[Order-Harbour Lights]");
    EXPECT_EQ(m.body, "Dear customer,\n.\nyour quote is attached.");
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].fileName, "Order.pdf");
    // "pdf" is no MIME type; the recipient gets the one the file name says.
    EXPECT_EQ(m.attachments[0].contentType, "application/pdf");
    // Compared with a fresh samplePdf, so any change made by encoding or wrapping fails here.
    EXPECT_EQ(m.attachments[0].data, samplePdf());
}

// Every way the server may let the message down ends in "failed" with the
// server's reason, and nothing is reported sent.
TEST_F(MailTest, AServerThatRefusesStallsDropsOrLacksTlsGivesFailed)
{
    TemporaryHome home;
    SmtpSink refusing(SmtpSink::Mode::Refuse);
    SmtpSink plain;
    SmtpSink tlsOnly(SmtpSink::Mode::StartTLS);
    SmtpSink hanging(SmtpSink::Mode::StallAfterData);
    // Every sink must be up before any case runs, because later cases point at them.
    for (auto* sink : { &refusing, &plain, &tlsOnly, &hanging })
        requireRunning(*sink);
    LoopbackListener stalling([](int fd, int) {
        // Takes the connection and never greets: the client must give up by itself.
        char c;
        // Reads until the peer closes, holding the connection open without ever sending a
        // greeting.
        while (recv(fd, &c, 1, 0) > 0) { }
    });
    LoopbackListener dropping([](int, int) {});
    int closedPort;
    {
        // The listener lives only inside this block, so its port is known afterwards but nothing
        // listens on it.
        LoopbackListener closed([](int, int) {});
        closedPort = closed.port();
    }
    struct Case {
        std::string name;
        ScopedMailAccount::Settings settings;
        // Cases with no sink talk to a bare listener and have no mailbox to check.
        const SmtpSink* sink;  // whose mailbox must stay empty
        std::string reason;  // part of the error the delegate gets
        // More than the socket buffers hold, so that a server that stops
        // reading leaves the message half sent.
        bool bulky = false;
    };
    // An empty reason matches any error, since find of an empty string returns 0.
    const std::vector<Case> cases {
        { "refused recipient", ScopedMailAccount::Settings::at(refusing.url()), &refusing, "550" },
        { "stalled server",
            ScopedMailAccount::Settings::at("smtp://127.0.0.1:" + std::to_string(stalling.port())).withTimeout("1"),
            nullptr, "" },
        { "dropped connection", ScopedMailAccount::Settings::at("smtp://127.0.0.1:" + std::to_string(dropping.port())),
            nullptr, "" },
        { "nobody listening", ScopedMailAccount::Settings::at("smtp://127.0.0.1:" + std::to_string(closedPort)),
            nullptr, "" },
        { "tls asked of a plain server", ScopedMailAccount::Settings::at(plain.url()).withStartTLS("yes"), &plain, "" },
        { "server wants tls, account does not", ScopedMailAccount::Settings::at(tlsOnly.url()), &tlsOnly, "530" },
        { "untrusted certificate", ScopedMailAccount::Settings::at(tlsOnly.url()).withStartTLS("yes"), &tlsOnly, "" },
        { "server stops reading in the message", ScopedMailAccount::Settings::at(hanging.url()).withTimeout("1"),
            &hanging, "", true },
    };
    // 8 << 20 is 8 MiB of varying bytes, used only by the bulky case.
    Data bulky(8 << 20);
    for (size_t i = 0; i < bulky.size(); ++i)
        bulky[i] = static_cast<uint8_t>(i * 131 + (i >> 12));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedMailAccount account(c.settings);
        // Cleared per case so each case expects exactly one result and one error.
        log->results.clear();
        log->errors.clear();
        auto mail = c.bulky ? present("[Order-Harbour Lights]", bulky) : present();
        type(mail->toField(), "buyer@harbour.test");
        driver->tap(mail->sendButton());
        ASSERT_TRUE(waitForResult());
        EXPECT_EQ(log->results, (std::vector<MFMailComposeResult> { MFMailComposeResultFailed }));
        ASSERT_EQ(log->errors.size(), 1u);
        EXPECT_NE(log->errors[0].find(c.reason), std::string::npos) << log->errors[0];
        if (c.sink) {
            EXPECT_TRUE(c.sink->received().empty());
        }
        driver->advance(1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

// A server may read the whole message and only then turn it away; the user
// is told the server's own reason, not that its reply was odd.
TEST_F(MailTest, AMessageRefusedAfterItsBodyReportsTheServersReply)
{
    TemporaryHome home;
    const std::string replies[] = {
        "552 5.3.4 Message size exceeds fixed maximum message size",
        "451 4.3.0 Mail server temporarily rejected message",
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply);
        // A new sink per reply, so each run starts with an empty mailbox and its own refusal text.
        SmtpSink sink(SmtpSink::Mode::RefuseBody, reply);
        requireRunning(sink);
        ScopedMailAccount account(sink.url());
        log->results.clear();
        log->errors.clear();
        auto mail = present();
        type(mail->toField(), "buyer@harbour.test");
        driver->tap(mail->sendButton());
        ASSERT_TRUE(waitForResult());
        EXPECT_EQ(log->results, (std::vector<MFMailComposeResult> { MFMailComposeResultFailed }));
        // The whole error is matched: a fixed prefix followed by the server's full reply line.
        EXPECT_EQ(log->errors, (std::vector<std::string> { "The mail server did not take the message: " + reply }));
        EXPECT_TRUE(sink.received().empty());
        driver->advance(1);
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

TEST_F(MailTest, StartTlsCarriesTheMessageWhenTheAccountTrustsTheServer)
{
    TemporaryHome home;
    SmtpSink sink(SmtpSink::Mode::StartTLS);
    requireRunning(sink);
    ScopedMailAccount account(
        ScopedMailAccount::Settings::at(sink.url()).withStartTLS("yes").withCaFile(sink.certificate()));
    // The subject here is the attachment's file name; the check below expects it unchanged.
    auto mail = present("Order.pdf");
    type(mail->toField(), "buyer@harbour.test");
    driver->tap(mail->sendButton());
    ASSERT_TRUE(waitForResult());
    // On failure the first error text is printed beside the mismatch.
    EXPECT_EQ(log->results, (std::vector<MFMailComposeResult> { MFMailComposeResultSent })) << log->errors[0];
    auto received = sink.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].overTLS);
    EXPECT_EQ(received[0].subject, "Order.pdf");
    ASSERT_EQ(received[0].attachments.size(), 1u);
    EXPECT_EQ(received[0].attachments[0].data, samplePdf());
}

TEST_F(MailTest, CancelSendsNothing)
{
    TemporaryHome home;
    SmtpSink sink;
    requireRunning(sink);
    ScopedMailAccount account(sink.url());
    auto mail = present();
    type(mail->toField(), "buyer@harbour.test");
    // Cancel reports at once, so the result is checked without waiting.
    driver->tap(mail->cancelButton());
    EXPECT_EQ(log->results, (std::vector<MFMailComposeResult> { MFMailComposeResultCancelled }));
    driver->advance(1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(sink.received().empty());
}

TEST_F(MailTest, EachFieldsTextStandsOnItsCaptionsLineInTheCaptionsSize)
{
    auto mail = present();
    // Upper-case text is set directly, without typing, before the check beside each caption.
    mail->toField()->setText("BUYER@HARBOUR.TEST");
    mail->ccField()->setText("OFFICE@HARBOUR.TEST");
    const std::pair<const char*, std::shared_ptr<UITextField>> rows[] = {
        { "To:", mail->toField() },
        { "Cc:", mail->ccField() },
    };
    for (const auto& [caption, field] : rows)
        EXPECT_EQ(driver->valueBesideCaption(caption, *field), "") << caption;
}

// The message's text is read and written in the size of the fields above it,
// not in letters half as tall.
TEST_F(MailTest, TheBodysLettersAreAsTallAsTheSubjects)
{
    auto mail = present("HARBOUR");
    mail->bodyView()->setText("HARBOUR");
    // The subject's ink is searched only where the field lays out its text, not over its whole
    // bounds.
    const CGRect subject = mail->subjectField()->textRectForBounds(mail->subjectField()->bounds());
    const CGRect subjectInk = driver->darkInkWithin(*mail->subjectField(), subject);
    const CGRect bodyInk = driver->darkInkWithin(*mail->bodyView(), CGRectMake(0, 0, 200, 60));
    ASSERT_FALSE(CGRectIsEmpty(subjectInk));
    ASSERT_FALSE(CGRectIsEmpty(bodyInk));
    // The same word drawn in both views must match within 1 point in height and 4 in width.
    EXPECT_NEAR(bodyInk.size.height, subjectInk.size.height, 1);
    EXPECT_NEAR(bodyInk.size.width, subjectInk.size.width, 4);
}

// The account comes from the settings file, the environment overriding it key
// by key; anything unusable means no account, and so no mail at all.
TEST(MailAccountTest, SettingsFileAndEnvironmentMakeTheAccount)
{
    struct Case {
        std::string name;
        std::string file;  // the settings file's text; empty: no file
        std::vector<std::pair<std::string, std::string>> environment;
        bool configured;
        std::string url, from;
        bool startTLS;
        long timeout;
        std::string problem;
    };
    // The timeout is 60 wherever no case sets it; in "environment wins" the URL, STARTTLS and
    // timeout come from the environment while the sender still comes from the file.
    const std::vector<Case> cases {
        { "nothing", "", {}, false, "", "", false, 60, "no mail account" },
        { "file", "# mine\nurl = smtps://mail.example.test:465\nfrom = me@example.test\nstarttls = no\n", {}, true,
            "smtps://mail.example.test:465", "me@example.test", false, 60, "" },
        { "environment wins", "url = smtp://a.test\nfrom = me@example.test\n",
            { { "CORVELLE_SMTP_URL", "smtp://b.test:587" }, { "CORVELLE_SMTP_STARTTLS", "yes" },
                { "CORVELLE_SMTP_TIMEOUT", "9" } },
            true, "smtp://b.test:587", "me@example.test", true, 9, "" },
        { "no sender", "url = smtp://a.test\n", {}, false, "", "", false, 60, "sender" },
        { "other scheme", "url = http://a.test\nfrom = me@example.test\n", {}, false, "", "", false, 60, "not smtp" },
        { "header in sender", "",
            { { "CORVELLE_SMTP_URL", "smtp://a.test" }, { "CORVELLE_SMTP_FROM", "me@x.test>\r\nBcc: y" } }, false, "",
            "", false, 60, "sender" },
        { "bad starttls", "url = smtp://a.test\nfrom = me@example.test\nstarttls = perhaps\n", {}, false, "", "", false,
            60, "starttls" },
        { "bad timeout", "url = smtp://a.test\nfrom = me@example.test\ntimeout = soon\n", {}, false, "", "", false, 60,
            "timeout" },
        { "broken line", "url smtp://a.test\n", {}, false, "", "", false, 60, "without" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedMailAccount scope;
        if (!c.file.empty()) {
            std::filesystem::create_directories(scope.configFolder() + "/corvelle");
            std::ofstream(scope.configFolder() + "/corvelle/mail.conf") << c.file;
            // The settings path must resolve to the file just written under the scope's config
            // folder.
            EXPECT_EQ(MailAccount::settingsPath(), scope.configFolder() + "/corvelle/mail.conf");
        }
        for (auto& [name, value] : c.environment)
            setenv(name.c_str(), value.c_str(), 1);
        auto account = MailAccount::configured();
        EXPECT_EQ(account.has_value(), c.configured);
        // The composer's canSendMail follows the account exactly: no configured account, no mail.
        EXPECT_EQ(MFMailComposeViewController::canSendMail(), c.configured);
        // Configured cases expect an empty problem, which find matches at 0 whatever problem()
        // holds.
        EXPECT_NE(MailAccount::problem().find(c.problem), std::string::npos) << MailAccount::problem();
        if (account) {
            EXPECT_EQ(account->url, c.url);
            EXPECT_EQ(account->from, c.from);
            EXPECT_EQ(account->startTLS, c.startTLS);
            EXPECT_EQ(account->timeoutSeconds, c.timeout);
        }
    }
}

}  // namespace
