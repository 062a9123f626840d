/*
 * Offers printing through one shared controller that turns its item (raw data, a file, or images)
 * into a single PDF, shows a print panel in a pop-over and sends the chosen job to the print
 * service. present() gathers the document and printers; on any error it reports on the next
 * run-loop turn, and otherwise it wires the panel's finish callback. That callback reports a
 * cancel, or starts the job, whose answer ends the panel and reports the result. Each report
 * reaches the completion handler, and a completed one also reaches the delegate. m_presented
 * blocks a second presentation until endPanel, and m_pending holds the completion until the panel
 * finishes.
 */
#include "Platform/UIKit/UIPrintInteractionController.h"

#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSFileManager.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIPrintPanel.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/UIKit/PrintService.h"

#include <poppler.h>

namespace {

// Made on the first request while a printer is listed; later requests return null whenever no
// printer is listed, and otherwise the same object.
std::shared_ptr<UIPrintInteractionController> s_shared;

std::string pathOf(const std::string& urlOrPath)
{
    if (urlOrPath.rfind("file://", 0) == 0)
        return urlOrPath.substr(7);
    return urlOrPath;
}

// Compares the first bytes against three fixed signatures, the PDF one among them; data shorter
// than a signature fails that signature, and nothing past the signature is checked.
bool looksPrintable(const Data& d)
{
    auto starts = [&](std::initializer_list<uint8_t> magic) {
        return d.size() >= magic.size() && std::equal(magic.begin(), magic.end(), d.begin());
    };
    return starts({ '%', 'P', 'D', 'F' }) || starts({ 0x89, 'P', 'N', 'G' }) || starts({ 0xFF, 0xD8, 0xFF });
}

// Tests the PDF signature on its own.
bool isPDF(const Data& d) { return d.size() >= 4 && d[0] == '%' && d[1] == 'P' && d[2] == 'D' && d[3] == 'F'; }

// Errors carry the given code, with the description under NSLocalizedDescription, in the print
// error domain.
std::shared_ptr<NSError> printError(long code, const std::string& description)
{
    return NSError::errorWithDomainCodeUserInfo(
        "UIPrintErrorDomain", code, Value::dictionary({ { "NSLocalizedDescription", Value(description) } }));
}

// Images become the pages of one PDF, each page the size of its image.
std::optional<Data> pdfOfImages(const std::vector<std::shared_ptr<UIImage>>& images)
{
    // The PDF context writes into this shared buffer; null images are skipped, and empty output is
    // returned as no PDF.
    auto pdf = std::make_shared<Data>();
    UIGraphicsBeginPDFContextToData(pdf, CGRectZero);
    for (auto& image : images) {
        if (!image)
            continue;
        CGSize s = image->size();
        UIGraphicsBeginPDFPageWithInfo(CGRectMake(0, 0, s.width, s.height));
        image->drawInRect(CGRectMake(0, 0, s.width, s.height));
    }
    UIGraphicsEndPDFContext();
    if (pdf->empty())
        return std::nullopt;
    return *pdf;
}

// 0 when the bytes do not open as a PDF.
size_t pageCountOf(const Data& pdf)
{
    // A document that fails to open counts as 0 pages, as does a negative page count below.
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    if (!document)
        return 0;
    int pages = poppler_document_get_n_pages(document);
    g_object_unref(document);
    return pages > 0 ? static_cast<size_t>(pages) : 0;
}

}  // namespace

std::shared_ptr<UIPrintInteractionController> UIPrintInteractionController::sharedPrintInteractionController()
{
    if (!isPrintingAvailable())
        return nullptr;
    if (!s_shared)
        s_shared = std::make_shared<UIPrintInteractionController>();
    return s_shared;
}

// Asks the print service on every call; a missing or empty list means printing is unavailable.
bool UIPrintInteractionController::isPrintingAvailable()
{
    auto printers = PrintService::destinations();
    return printers && !printers->empty();
}

// Reads the whole file only to test its first bytes; an unreadable path gives false.
bool UIPrintInteractionController::canPrintURL(const std::string& fileURLOrPath)
{
    auto data = NSFileManager::defaultManager().contentsAtPath(pathOf(fileURLOrPath));
    return data && looksPrintable(*data);
}

bool UIPrintInteractionController::canPrintData(const Data& data) { return looksPrintable(data); }

// Takes one source, in fixed order: data, then URL, then images; e.g. with both data and a URL
// set, the data prints. Bytes that are not a PDF are decoded as an image and wrapped in a one-page
// PDF, and error is set only on failure.
std::optional<Data> UIPrintInteractionController::document(std::shared_ptr<NSError>& error) const
{
    std::optional<Data> bytes;
    if (printingItemData)
        bytes = printingItemData;
    else if (printingItemURL)
        bytes = NSFileManager::defaultManager().contentsAtPath(pathOf(*printingItemURL));
    else if (!printingItems.empty())
        bytes = pdfOfImages(printingItems);
    // Empty or unreadable input is the no-content error, before any format check.
    if (!bytes || bytes->empty()) {
        error = printError(UIPrintNoContentError, "There is nothing to print");
        return std::nullopt;
    }
    if (isPDF(*bytes))
        return bytes;
    // A picture prints as a page of its own size.
    auto image = looksPrintable(*bytes) ? UIImage::imageWithData(*bytes) : nullptr;
    auto pdf = image ? pdfOfImages({ image }) : std::nullopt;
    if (!pdf)
        error = printError(UIPrintUnknownImageFormatError, "The item is neither a PDF nor a picture");
    return pdf;
}

// The completion hears every outcome and the delegate only completed jobs; self keeps the
// controller alive through both calls.
void UIPrintInteractionController::report(CompletionHandler completion, bool completed, std::shared_ptr<NSError> error)
{
    auto self = shared_from_this();
    if (completion)
        completion(*self, completed, error);
    if (completed)
        if (auto d = delegate())
            d->printInteractionControllerDidFinishJob(*self);
}

bool UIPrintInteractionController::present(std::function<void(UIPopoverController&)> show, CompletionHandler completion)
{
    // While a panel is already up, this returns false at once and never calls the completion.
    if (m_presented)
        return false;
    auto self = shared_from_this();
    std::shared_ptr<NSError> error;
    auto pdf = document(error);
    std::string problem;
    // Printers are looked up only when a document exists, so a missing document reports no content
    // rather than no printer.
    auto printers = pdf ? PrintService::destinations(&problem) : std::nullopt;
    if (pdf && (!printers || printers->empty()))
        error = printError(UIPrintingNotAvailableError,
            "Printing is not available: " + (problem.empty() ? "no printer is set up" : problem));
    if (error) {
        // Heard on the next turn, as a panel's answer would be.
        NSRunLoop::mainRunLoop()->performBlock([self, completion, error] { self->report(completion, false, error); });
        return false;
    }
    // printInfo's duplex sets the panel's two-sided default; a page count is read from the PDF
    // only when page ranges are shown.
    bool twoSided = printInfo && printInfo->duplex != UIPrintInfoDuplexNone;
    m_panel = std::make_shared<UIPrintPanelViewController>(
        std::move(*printers), twoSided, showsPageRange, showsPageRange ? pageCountOf(*pdf) : 0);
    std::weak_ptr<UIPrintInteractionController> weak = self;
    std::string title = printInfo && !printInfo->jobName.empty() ? printInfo->jobName
        : printingItemURL ? pathOf(*printingItemURL).substr(pathOf(*printingItemURL).find_last_of('/') + 1)
                          : std::string("Document");
    bool shortEdge = printInfo && printInfo->duplex == UIPrintInfoDuplexShortEdge;
    // The finish callback holds the controller weakly and also does nothing once endPanel has
    // cleared m_presented.
    m_panel->setFinish([weak, pdf = std::move(*pdf), title, shortEdge](
                           const std::optional<UIPrintPanelViewController::Choice>& choice) {
        auto owner = weak.lock();
        if (!owner || !owner->m_presented)
            return;
        // The completion is taken out at once, so a later finish finds nothing left to call.
        auto done = std::move(owner->m_pending);
        owner->m_pending = nullptr;
        // No choice is the panel's cancel: the panel ends and the outcome is reported as not
        // completed, with no error.
        if (!choice) {
            owner->endPanel();
            owner->report(done, false, nullptr);
            return;
        }
        PrintJobRequest job;
        job.printer = choice->printer;
        job.title = title;
        job.pdf = pdf;
        job.copies = choice->copies;
        job.pageRanges = choice->pageRanges;
        // Two-sided jobs use the short edge only when printInfo asked for it, otherwise the long
        // edge.
        job.sides = !choice->twoSided ? PrintSides::OneSided
            : shortEdge               ? PrintSides::TwoSidedShortEdge
                                      : PrintSides::TwoSidedLongEdge;
        // Sent and waited for on a worker; the answer comes back on the main
        // queue. The panel stays up meanwhile, so the person can stop the job.
        auto panel = owner->m_panel;
        // Marks a failure caused by the person's cancel, so that it is not reported as an error.
        auto stopped = std::make_shared<bool>(false);
        // The result callback holds the controller strongly, keeping it alive until the job
        // answers.
        auto control = PrintService::print(
            std::move(job), [owner, done, panel, stopped](const std::optional<std::string>& failure) {
                // Ends the panel only if it is still the one this job came from, leaving a newer
                // presentation's panel alone.
                if (owner->m_panel == panel)
                    owner->endPanel();
                if (failure && *stopped) {
                    // The person's own Cancel: not completed, as before printing.
                    owner->report(done, false, nullptr);
                } else if (failure) {
                    NSLog("print job failed: %@", *failure);
                    owner->report(done, false, printError(UIPrintJobFailedError, *failure));
                } else {
                    owner->report(done, true, nullptr);
                }
            });
        panel->showPrinting([control, stopped] {
            *stopped = true;
            control->cancel();
        });
    });
    // The controller is the pop-over's delegate, so a touch outside reaches
    // popoverControllerDidDismissPopover.
    m_popover = std::make_shared<UIPopoverController>(m_panel);
    m_popover->setDelegate(std::static_pointer_cast<UIPopoverControllerDelegate>(self));
    m_presented = true;
    m_pending = std::move(completion);
    show(*m_popover);
    return true;
}

// Detaches and dismisses the pop-over and drops it; m_panel is kept, since running print callbacks
// compare against it.
void UIPrintInteractionController::endPanel()
{
    m_presented = false;
    if (m_popover) {
        m_popover->setDelegate({});
        m_popover->dismissPopoverAnimated(false);
    }
    m_popover.reset();
}

void UIPrintInteractionController::popoverControllerDidDismissPopover(UIPopoverController&)
{
    // A touch outside the panel: the person changed their mind. A job already
    // sent goes on, bounded, and is reported when it ends.
    if (m_panel && m_panel->isPrinting())
        endPanel();
    else if (m_panel)
        m_panel->cancel();
}

// Points at a 1-point rectangle centred across the key window, a quarter of the way down; e.g. a
// 1024 by 768 window gives (512, 192).
bool UIPrintInteractionController::presentAnimatedCompletionHandler(bool animated, CompletionHandler completion)
{
    return present(
        [animated](UIPopoverController& popover) {
            auto window = UIWindow::keyWindow();
            if (!window)
                return;
            CGRect b = window->bounds();
            popover.presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
                CGRectMake(CGRectGetMidX(b), b.size.height / 4, 1, 1), window, UIPopoverArrowDirectionAny, animated);
        },
        std::move(completion));
}

bool UIPrintInteractionController::presentFromRectInViewAnimatedCompletionHandler(
    CGRect rect, const std::shared_ptr<UIView>& view, bool animated, CompletionHandler completion)
{
    return present(
        [rect, view, animated](UIPopoverController& popover) {
            popover.presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
                rect, view, UIPopoverArrowDirectionAny, animated);
        },
        std::move(completion));
}

bool UIPrintInteractionController::presentFromBarButtonItemAnimatedCompletionHandler(
    const std::shared_ptr<UIBarButtonItem>& item, bool animated, CompletionHandler completion)
{
    return present(
        [item, animated](UIPopoverController& popover) {
            popover.presentPopoverFromBarButtonItemPermittedArrowDirectionsAnimated(
                item, UIPopoverArrowDirectionAny, animated);
        },
        std::move(completion));
}

// Acts like a touch outside: while printing, only the panel goes and the job continues; otherwise
// the panel's own cancel is used.
void UIPrintInteractionController::dismissAnimated(bool)
{
    if (!m_presented || !m_panel)
        return;
    if (m_panel->isPrinting())
        endPanel();
    else
        m_panel->cancel();
}
