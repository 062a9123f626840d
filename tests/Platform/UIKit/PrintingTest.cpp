/*
 * Exercises printing through UIPrintInteractionController against a PrintServer from the test
 * support code, with ScopedPrintServer pointing the program at that server's address. A test
 * builds a PDF with pagesSaying and presents a controller through present, which stores the
 * completion handler's arguments in outcome. It then works the UIPrintPanelViewController with the
 * window driver and pumps the main run loop until outcome is heard. Finally it checks what the
 * server holds: the output's page count and text, and each job's state, name, copies, sides and
 * page ranges. FinishLog counts printInteractionControllerDidFinishJob calls, which the tests
 * expect only for jobs that completed.
 */
#include "WindowFixture.h"

#include "support/PrintServer.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/PrintService.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIPrintInteractionController.h"
#include "Platform/UIKit/UIPrintPanel.h"
#include "Platform/UIKit/UISwitch.h"
#include "Platform/UIKit/UITextField.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A document whose pages say which they are.
Data pagesSaying(int count)
{
    // The PDF context writes into this shared buffer. Putting "Sheet number n" at (72, 72) on each
    // 612 x 792 page lets PrintServer::text show which pages came out.
    auto pdf = std::make_shared<Data>();
    UIGraphicsBeginPDFContextToData(pdf, CGRectMake(0, 0, 612, 792));
    for (int n = 1; n <= count; ++n) {
        UIGraphicsBeginPDFPage();
        drawAtPointWithFont("Sheet number " + std::to_string(n), CGPointMake(72, 72), UIFont::systemFontOfSize(24));
    }
    UIGraphicsEndPDFContext();
    // Returns a copy of the buffer once the context has ended.
    return *pdf;
}

class FinishLog : public UIPrintInteractionControllerDelegate {
public:
    int finished = 0;
    void printInteractionControllerDidFinishJob(UIPrintInteractionController&) override { ++finished; }
};

// Filled by the completion handler set in present. heard records that the handler ran at all,
// since completed false with a null error also describes a cancel.
struct Outcome {
    bool heard = false;
    bool completed = false;
    std::shared_ptr<NSError> error;
};

class PrintingTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        finishes = std::make_shared<FinishLog>();
    }

    // A fresh controller set up the way the screens set up the shared one.
    std::shared_ptr<UIPrintInteractionController> controllerFor(const Data& pdf, bool showsPageRange = false)
    {
        auto c = std::make_shared<UIPrintInteractionController>();
        c->printInfo = UIPrintInfo::printInfo();
        // The server later reports this job name, and reports long-edge duplex as sides
        // "two-sided-long-edge". The duplex setting also makes the panel's two-sided switch start
        // on.
        c->printInfo->jobName = "Quote A-1001";
        c->printInfo->duplex = UIPrintInfoDuplexLongEdge;
        c->printingItemData = pdf;
        c->showsPageRange = showsPageRange;
        c->setDelegate(finishes);
        return c;
    }

    // Clears outcome first, so a result from an earlier presentation is not taken for this one.
    // Returns whether a panel was shown; the handler may still be called with an error when it was
    // not.
    bool present(const std::shared_ptr<UIPrintInteractionController>& c)
    {
        outcome = {};
        return c->presentFromRectInViewAnimatedCompletionHandler(CGRectMake(850, 5, 70, 34), root->view(), true,
            [this](UIPrintInteractionController&, bool completed, const std::shared_ptr<NSError>& error) {
                outcome.heard = true;
                outcome.completed = completed;
                outcome.error = error;
            });
    }

    // Taps each printer button whose name matches. The ASSERT then fails if no printer by that
    // name was listed or the tap did not choose it.
    void choose(UIPrintPanelViewController& panel, const std::string& printer)
    {
        for (size_t i = 0; i < panel.printers().size(); ++i)
            if (panel.printers()[i].name == printer)
                driver->tap(panel.printerButton(i));
        ASSERT_EQ(panel.chosenPrinter().name, printer);
    }

    // Empties the field as a person does, a character at a time, then types.
    void retype(const std::shared_ptr<UITextField>& field, const std::string& text)
    {
        driver->tap(field);
        // Presses Backspace once per character of the current text, leaving the field empty before
        // typing.
        for (size_t n = field->text().size(); n > 0; --n)
            driver->pressBackspace();
        driver->typeText(text);
    }

    bool waitForOutcome()
    {
        // Returns false if the handler has not run within the limit of 60 passed to
        // pumpMainRunLoopUntil.
        return pumpMainRunLoopUntil([&] { return outcome.heard; }, 60);
    }

    std::shared_ptr<UIViewController> root;
    std::shared_ptr<FinishLog> finishes;
    Outcome outcome;
};

TEST_F(PrintingTest, ThePanelListsThePrintersAndTheJobComesOutAsChosen)
{
    PrintServer server;
    ASSERT_TRUE(server.running()) << server.error();
    ASSERT_TRUE(server.addPrinter("Front", "Front Desk")) << server.error();
    // Back writes to a file device. The panel lists Back Office before Front Desk and opens with
    // Back chosen, as the checks below expect.
    ASSERT_TRUE(server.addPrinter("Back", "Back Office", PrintServer::Device::File, true)) << server.error();
    ScopedPrintServer scoped(server.address());
    EXPECT_TRUE(UIPrintInteractionController::isPrintingAvailable());
    EXPECT_TRUE(UIPrintInteractionController::sharedPrintInteractionController());

    struct Case {
        std::string printer;  // the default is chosen first
        int moreCopies;
        bool twoSided;
        std::string pages;
        int pagesOut;
        std::vector<std::string> shows, hides;
        std::string sides, ranges;
    };
    // Worked page counts: all 4 pages once gives 4; "2-3" with one more copy gives 2 pages x 2
    // copies = 4; " 1, 4 " gives 2 pages and is sent as "1-1,4-4" with the spaces dropped.
    const std::vector<Case> cases {
        { "Back", 0, true, "", 4, { "Sheet number 1", "Sheet number 4" }, {}, "two-sided-long-edge", "" },
        { "Front", 1, false, "2-3", 4, { "Sheet number 2", "Sheet number 3" }, { "Sheet number 1", "Sheet number 4" },
            "one-sided", "2-3" },
        { "Front", 0, true, " 1, 4 ", 2, { "Sheet number 1", "Sheet number 4" }, { "Sheet number 2" },
            "two-sided-long-edge", "1-1,4-4" },
    };
    const Data document = pagesSaying(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages + " on " + c.printer);
        auto controller = controllerFor(document, true);
        ASSERT_TRUE(present(controller));
        auto panel = controller->printPanel();
        ASSERT_TRUE(panel);
        std::vector<std::string> titles;
        for (auto& p : panel->printers())
            titles.push_back(p.title());
        EXPECT_EQ(titles, (std::vector<std::string> { "Back Office", "Front Desk" }));
        EXPECT_EQ(panel->chosenPrinter().name, "Back");
        // Copies start at one.
        EXPECT_EQ(panel->copiesLabel()->text(), "1 Copy");
        choose(*panel, c.printer);
        for (int i = 0; i < c.moreCopies; ++i)
            driver->tap(panel->moreCopiesButton());
        auto twoSided = panel->twoSidedSwitch();
        ASSERT_TRUE(twoSided);
        // The switch starts on because controllerFor asks for long-edge duplex; it is tapped only
        // when the case wants the other state.
        EXPECT_TRUE(twoSided->isOn());
        if (twoSided->isOn() != c.twoSided)
            driver->tap(twoSided);
        ASSERT_TRUE(panel->pageRangeField());
        // An empty pages value leaves the field untouched, which prints every page and sends no
        // range.
        if (!c.pages.empty()) {
            driver->tap(panel->pageRangeField());
            driver->typeText(c.pages);
        }
        driver->tap(panel->printButton());
        // Up, saying so, until the job has ended.
        EXPECT_TRUE(controller->printPanel());
        EXPECT_EQ(panel->problemLabel()->text(), "Printing on " + panel->chosenPrinter().title() + "…");
        EXPECT_FALSE(panel->printButton()->isEnabled());
        ASSERT_TRUE(waitForOutcome());
        // The panel goes away only once the job has ended.
        EXPECT_FALSE(controller->printPanel());
        EXPECT_TRUE(outcome.completed);
        EXPECT_FALSE(outcome.error) << (outcome.error ? outcome.error->localizedDescription() : "");

        Data out = server.output(c.printer);
        EXPECT_EQ(PrintServer::pageCount(out), c.pagesOut);
        std::string text = PrintServer::text(out);
        for (auto& s : c.shows)
            EXPECT_NE(text.find(s), std::string::npos) << s;
        for (auto& s : c.hides)
            EXPECT_EQ(text.find(s), std::string::npos) << s;
        auto jobs = server.jobs();
        ASSERT_FALSE(jobs.empty());
        EXPECT_EQ(jobs.back().state, "completed");
        EXPECT_EQ(jobs.back().name, "Quote A-1001");
        // The copy count is one plus each tap on the more-copies button.
        EXPECT_EQ(jobs.back().copies, 1 + c.moreCopies);
        EXPECT_EQ(jobs.back().sides, c.sides);
        EXPECT_EQ(jobs.back().pageRanges, c.ranges);
    }
    // One finish call per completed job.
    EXPECT_EQ(finishes->finished, static_cast<int>(cases.size()));
}

TEST_F(PrintingTest, PagesOutsideTheDocumentKeepPrintDisabledAndCancelSendsNothing)
{
    PrintServer server;
    ASSERT_TRUE(server.running()) << server.error();
    ASSERT_TRUE(server.addPrinter("Front", "Front Desk")) << server.error();
    ScopedPrintServer scoped(server.address());
    auto controller = controllerFor(pagesSaying(3), true);
    ASSERT_TRUE(present(controller));
    auto panel = controller->printPanel();
    ASSERT_TRUE(panel);
    // With no range typed, the placeholder names the page count.
    EXPECT_EQ(panel->pageRangeField()->placeholder(), "All 3 pages");
    // Refused texts: pages outside the document (0, 4), a reversed range (3-2), pages out of order
    // (2,1), overlapping ranges (1-2,2-3), something that is not a number, an open-ended range,
    // and numbers split only by a space. Empty text means all pages.
    const std::vector<std::pair<std::string, bool>> typed {
        { "0", false },
        { "4", false },
        { "3-2", false },
        { "2,1", false },
        { "1-2,2-3", false },
        { "x", false },
        { "1-", false },
        { "-2", false },
        { "1 2", false },
        { "", true },
        { "3", true },
        { "1-2, 3", true },
    };
    for (const auto& [text, printable] : typed) {
        SCOPED_TRACE("\"" + text + "\"");
        retype(panel->pageRangeField(), text);
        // The field keeps the text as typed, even when it is refused.
        EXPECT_EQ(panel->pageRangeField()->text(), text);
        EXPECT_EQ(panel->printButton()->isEnabled(), printable);
        // The problem label is empty exactly when Print is enabled.
        EXPECT_EQ(panel->problemLabel()->text().empty(), printable);
    }
    // A disabled Print does nothing; Cancel ends it, sending nothing.
    retype(panel->pageRangeField(), "9");
    driver->tap(panel->printButton());
    EXPECT_TRUE(controller->printPanel());
    driver->tap(panel->cancelButton());
    ASSERT_TRUE(waitForOutcome());
    // Cancel is reported as not completed and carries no error.
    EXPECT_FALSE(outcome.completed);
    EXPECT_FALSE(outcome.error);

    // A touch outside the panel and a dismissal by code end it the same way.
    ASSERT_TRUE(present(controller));
    // (20, 700) is outside the panel, so this touch ends the presentation.
    driver->tapAt(CGPointMake(20, 700));
    ASSERT_TRUE(waitForOutcome());
    EXPECT_FALSE(outcome.completed);
    EXPECT_FALSE(controller->printPanel());
    ASSERT_TRUE(present(controller));
    controller->dismissAnimated(false);
    ASSERT_TRUE(waitForOutcome());
    EXPECT_FALSE(outcome.completed);
    EXPECT_FALSE(outcome.error);

    // None of these endings sent a job or counted as finished.
    EXPECT_TRUE(server.jobs().empty());
    EXPECT_EQ(finishes->finished, 0);
}

TEST_F(PrintingTest, WithoutAPrintServerOrAPrinterPrintingIsNotAvailable)
{
    PrintServer empty;
    ASSERT_TRUE(empty.running()) << empty.error();
    // nowhere() gives an address with no server behind it, as the first expected message shows.
    const std::string nowhere = ScopedPrintServer::nowhere();
    const std::vector<std::pair<std::string, std::string>> cases {
        { nowhere, "Printing is not available: no print server answers at " + nowhere },
        { empty.address(), "Printing is not available: no printer is set up" },
    };
    for (const auto& [address, why] : cases) {
        SCOPED_TRACE(address);
        ScopedPrintServer scoped(address);
        EXPECT_FALSE(UIPrintInteractionController::isPrintingAvailable());
        // The shared controller is null while printing is not available.
        EXPECT_FALSE(UIPrintInteractionController::sharedPrintInteractionController());
        // A controller kept from before cannot show a panel either, and says why.
        auto controller = controllerFor(pagesSaying(1));
        // present returns false, yet its handler still runs with the reason, so the wait below
        // succeeds.
        EXPECT_FALSE(present(controller));
        EXPECT_FALSE(controller->printPanel());
        ASSERT_TRUE(waitForOutcome());
        EXPECT_FALSE(outcome.completed);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain(), "UIPrintErrorDomain");
        EXPECT_EQ(outcome.error->code(), UIPrintingNotAvailableError);
        EXPECT_EQ(outcome.error->localizedDescription(), why);
    }
    EXPECT_EQ(finishes->finished, 0);
}

TEST_F(PrintingTest, AJobThePrinterDoesNotFinishIsReportedAsFailedAndLeftNowhere)
{
    PrintServer server;
    ASSERT_TRUE(server.running()) << server.error();
    // Three ways to fail are set up: a device that cannot be written to, a stopped queue, and a
    // queue that starts refusing jobs after it is chosen.
    ASSERT_TRUE(server.addPrinter("Jammed", "Jammed", PrintServer::Device::Unwritable)) << server.error();
    ASSERT_TRUE(server.addPrinter("Paused", "Paused")) << server.error();
    ASSERT_TRUE(server.stopQueue("Paused")) << server.error();
    ASSERT_TRUE(server.addPrinter("Closed", "Closed")) << server.error();
    ScopedPrintServer scoped(server.address());
    struct Case {
        std::string printer;
        std::string reason;
    };
    const std::vector<Case> cases {
        { "Jammed", "The printer stopped the job" },
        { "Paused", "The printer \"Paused\" is stopped: Paused" },
        { "Closed", "The printer \"Closed\" did not take the job: Destination \"Closed\" is not accepting jobs." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        auto controller = controllerFor(pagesSaying(2));
        ASSERT_TRUE(present(controller));
        auto panel = controller->printPanel();
        ASSERT_TRUE(panel);
        choose(*panel, c.printer);
        // This queue starts refusing jobs while the panel is up.
        if (c.printer == "Closed") {
            ASSERT_TRUE(server.refuseJobs("Closed")) << server.error();
        }
        driver->tap(panel->printButton());
        // Each failure ends with UIPrintJobFailedError and a reason that names the printer and
        // what it did.
        ASSERT_TRUE(waitForOutcome());
        EXPECT_FALSE(outcome.completed);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->domain(), "UIPrintErrorDomain");
        EXPECT_EQ(outcome.error->code(), UIPrintJobFailedError);
        EXPECT_EQ(outcome.error->localizedDescription(), c.reason);
        EXPECT_TRUE(server.output(c.printer).empty());
        const std::string line = "print job failed: " + outcome.error->localizedDescription();
        // The same reason is also written to the log with the "print job failed: " prefix, where
        // logLines collects it.
        EXPECT_NE(std::find(logLines.begin(), logLines.end(), line), logLines.end());
    }
    // A queue known to refuse jobs cannot be chosen to print on.
    auto controller = controllerFor(pagesSaying(2));
    ASSERT_TRUE(present(controller));
    auto panel = controller->printPanel();
    ASSERT_TRUE(panel);
    choose(*panel, "Closed");
    // The panel now knows this queue refuses jobs, so Print is disabled and the label says why.
    EXPECT_FALSE(panel->printButton()->isEnabled());
    EXPECT_EQ(panel->problemLabel()->text(), "\"Closed\" is not taking jobs");
    driver->tap(panel->cancelButton());
    ASSERT_TRUE(waitForOutcome());

    // Nothing the person was told had failed waits in a queue to come out later.
    for (auto& job : server.jobs())
        EXPECT_TRUE(job.state == "canceled" || job.state == "aborted") << job.id << " " << job.state;
    EXPECT_EQ(finishes->finished, 0);
}

// A job held on a running queue would wait for ever: it is given up after
// the bound of the application's clock, or when the person cancels it from
// the panel still up, or when its printer goes; each time taken off the queue.
TEST_F(PrintingTest, AJobThatNeverEndsIsBoundedCancellableAndToldWhenItsPrinterGoes)
{
    PrintServer server;
    ASSERT_TRUE(server.running()) << server.error();
    // Both queues hold each job, so a job stays "pending-held" until something ends it.
    for (const char* name : { "Held", "Doomed" }) {
        ASSERT_TRUE(server.addPrinter(name, name)) << server.error();
        ASSERT_TRUE(server.holdJobs(name)) << server.error();
    }
    ScopedPrintServer scoped(server.address());
    enum class Ending { ClockPassesTheBound, PersonCancels, PrinterRemoved };
    struct Case {
        std::string printer;
        Ending ending;
    };
    const std::vector<Case> cases {
        { "Held", Ending::ClockPassesTheBound },
        { "Held", Ending::PersonCancels },
        { "Doomed", Ending::PrinterRemoved },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer + " " + std::to_string(static_cast<int>(c.ending)));
        // Records the job count before printing, so the wait can spot the new job.
        const size_t before = server.jobs().size();
        auto controller = controllerFor(pagesSaying(1));
        ASSERT_TRUE(present(controller));
        auto panel = controller->printPanel();
        ASSERT_TRUE(panel);
        choose(*panel, c.printer);
        const double tapped = Clock::now();
        driver->tap(panel->printButton());
        ASSERT_TRUE(pumpMainRunLoopUntil(
            [&] {
                auto jobs = server.jobs();
                // Waits until the new job is the last one and is held.
                return jobs.size() > before && jobs.back().state == "pending-held";
            },
            60));
        const int id = server.jobs().back().id;
        // The bound starts when the server took the job, somewhere in the wait above.
        const double waited = Clock::now() - tapped;
        switch (c.ending) {
        case Ending::ClockPassesTheBound:
            // Short of the bound the job is waited for.
            advanceClock(PrintService::kLongestJobSeconds - 1 - waited);
            EXPECT_FALSE(outcome.heard);
            EXPECT_TRUE(controller->printPanel());
            advanceClock(waited + 1);
            break;
        case Ending::PersonCancels:
            EXPECT_TRUE(panel->cancelButton()->isEnabled());
            // Cancel stays enabled while the job waits, so the person can end it from the panel.
            driver->tap(panel->cancelButton());
            break;
        case Ending::PrinterRemoved:
            // Removing the printer while the job is queued ends the job with an error.
            ASSERT_TRUE(server.removePrinter(c.printer)) << server.error();
            break;
        }
        ASSERT_TRUE(waitForOutcome());
        EXPECT_FALSE(outcome.completed);
        EXPECT_FALSE(controller->printPanel());
        if (c.ending == Ending::PersonCancels) {
            // A cancel by the person carries no error.
            EXPECT_FALSE(outcome.error);
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code(), UIPrintJobFailedError);
            // The removal message names the server address and the job id read from the server.
            const std::string expected = c.ending == Ending::ClockPassesTheBound
                ? "The printer \"Held\" did not finish the job within 10 minutes; it was cancelled"
                : "The printer \"Doomed\" was removed from the print server at " + server.address() + " while job "
                    + std::to_string(id) + " was in its queue";
            EXPECT_EQ(outcome.error->localizedDescription(), expected);
        }
        for (auto& job : server.jobs()) {
            if (job.id == id) {
                // Whatever ended it, the held job is taken off the queue as canceled.
                EXPECT_EQ(job.state, "canceled");
            }
        }
        // Nothing reached the printer's output.
        EXPECT_TRUE(server.output(c.printer).empty());
    }
    // None of the three cases ended as a finished job.
    EXPECT_EQ(finishes->finished, 0);
}

TEST_F(PrintingTest, PicturesAndFilesPrintAsPagesOfAPdf)
{
    PrintServer server;
    ASSERT_TRUE(server.running()) << server.error();
    ASSERT_TRUE(server.addPrinter("Front", "Front Desk")) << server.error();
    ScopedPrintServer scoped(server.address());
    // Makes an opaque 300 x 200 image at scale 1, filled white.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(300, 200), true, 1);
    UIColor::whiteColor()->setFill();
    UIRectFill(CGRectMake(0, 0, 300, 200));
    auto picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(picture);
    auto controller = controllerFor({});
    // Clears the data that controllerFor set, so printingItems are what gets printed.
    controller->printingItemData.reset();
    controller->printingItems = { picture, picture, picture };
    ASSERT_TRUE(present(controller));
    ASSERT_TRUE(controller->printPanel());
    // With items instead of a PDF, no page range field is offered.
    EXPECT_FALSE(controller->printPanel()->pageRangeField());
    choose(*controller->printPanel(), "Front");
    driver->tap(controller->printPanel()->printButton());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_TRUE(outcome.completed);
    // Each of the three pictures becomes one page.
    EXPECT_EQ(PrintServer::pageCount(server.output("Front")), 3);

    // A PDF is recognised by its "%PDF-" start, and a PNG made from the picture is printable too;
    // a single 'x' byte is neither.
    EXPECT_TRUE(UIPrintInteractionController::canPrintData(Data { '%', 'P', 'D', 'F', '-' }));
    EXPECT_TRUE(UIPrintInteractionController::canPrintData(*UIImagePNGRepresentation(picture)));
    EXPECT_FALSE(UIPrintInteractionController::canPrintData(Data { 'x' }));

    // Nothing to print: said so, and no panel.
    controller->printingItems.clear();
    // With no items, present returns false and the handler reports UIPrintNoContentError.
    EXPECT_FALSE(present(controller));
    ASSERT_TRUE(waitForOutcome());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), UIPrintNoContentError);
}

TEST(PrintServiceTest, PageRangesAreReadAsAPersonWritesThem)
{
    // Ranges are read against a 5-page document. Blank text gives "" (every page), a single page n
    // becomes "n-n", and spaces around numbers, dashes and commas are dropped. Page 0 or 6, a
    // reversed or repeated range, an empty item, a three-part range, an eleven-digit number and
    // letters all give nullopt.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases {
        { "", "" },
        { "  ", "" },
        { "2", "2-2" },
        { "1-3", "1-3" },
        { " 1 - 2 ,4", "1-2,4-4" },
        { "0", std::nullopt },
        { "6", std::nullopt },
        { "3-1", std::nullopt },
        { "2,2", std::nullopt },
        { "1,,2", std::nullopt },
        { "1-2-3", std::nullopt },
        { "99999999999", std::nullopt },
        { "a", std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(PrintService::parsePageRanges(text, 5), expected) << "\"" << text << "\"";
}

}  // namespace
