/*
 * Shows a quote order as a PDF preview under its own title bar with Back, Print and Email buttons,
 * and saves the customer's signature on the way back. An OrderPDFCreater built in viewDidLoad
 * draws the order into the scroll view and produces the PDF bytes that printing and mail both get
 * through createPDFData. Back leaves at once unless the signature was edited. In that case an
 * alert asks whether to save it, and the alert callback either discards the signature or stores it
 * before popping. Button actions and the alert, print and mail delegates refer to the controller
 * weakly.
 */
#include "Classes/QuoteOrder/QuoteOrderPDFViewController.h"

#include "Classes/Frame/FreeDismissAlertView.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Database/DataAccessManager.h"

#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UINavigationController.h"

namespace {

std::shared_ptr<UIButton> makeButton(CGRect frame, bool back, std::function<void()> action)
{
    // back chooses the back-arrow styling. The action is moved into the target closure.
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(frame);
    if (back)
        PublicFunction::initializeToBackButtonHeight34(button);
    else
        PublicFunction::initializeToButtonHeight34(button);
    button->addTarget(UIControlEventTouchUpInside, [action = std::move(action)](UIControl&, UIEvent*) { action(); });
    return button;
}

void showAlert(const std::string& title, const std::string& message)
{
    // With no delegate, tapping OK only dismisses the alert.
    auto alert = std::make_shared<UIAlertView>(title, message, std::weak_ptr<UIAlertViewDelegate>(), text("OK"));
    alert->show();
}

}  // namespace

void QuoteOrderPDFViewController::loadView()
{
    // The screen's layout: its own 44-point bar, the preview below it.
    setView(std::make_shared<UIView>(CGRectMake(0, 0, 1024, 768)));
    // Sits under the 44-point bar and fills the rest of the 768-point height.
    containerView = std::make_shared<UIScrollView>(CGRectMake(0, 44, 1024, 724));
    view()->addSubview(containerView);
}

void QuoteOrderPDFViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    auto weak = weakSelf<QuoteOrderPDFViewController>();

    imgViewTitleBar_ = std::make_shared<UIImageView>(CGRectMake(0, 0, 1024, 44));
    imgViewTitleBar_->setImage(SkinManager::skinFromImageName(std::string("topbar-bg.png")));
    view()->addSubview(imgViewTitleBar_);

    // Each action locks the weak reference, so a button never keeps the controller alive.
    btnBack_ = makeButton(CGRectMake(15, 5, 60, 34), true, [weak] {
        if (auto self = weak.lock())
            self->btnBackClick();
    });
    btnPrintPdf_ = makeButton(CGRectMake(850, 5, 70, 34), false, [weak] {
        if (auto self = weak.lock())
            self->btnPrintPdfClick();
    });
    btnEmail_ = makeButton(CGRectMake(939, 5, 70, 34), false, [weak] {
        if (auto self = weak.lock())
            self->btnEmailClick();
    });
    view()->addSubview(btnBack_);
    view()->addSubview(btnPrintPdf_);
    view()->addSubview(btnEmail_);
    setTexts();

    if (order) {
        // Built only when an order was set before the view loaded. Pages are 1024 by 1448 points.
        pdfCreater = std::make_shared<OrderPDFCreater>(
            order, CGSizeMake(1024, 1448), std::static_pointer_cast<UIViewController>(weak.lock()));
        pdfCreater->generatePdfInScrollView(containerView);
    }

    // Runs only while bViewHasLoad() is false.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void QuoteOrderPDFViewController::viewAfterFirstDidLoad()
{
    BaseViewController::viewAfterFirstDidLoad();
    // The screen draws its own bar, so the navigation bar is hidden.
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true);
}

void QuoteOrderPDFViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Back from another tab, the catalogue may have added to the order: the
    // customer signs, and the PDF prints, what the order holds now.
    if (pdfCreater && containerView && !pdfCreater->showsOrderAsItIs())
        pdfCreater->generatePdfInScrollView(containerView);
}

void QuoteOrderPDFViewController::setTexts()
{
    btnBack_->setTitleForState(text("BACK"), UIControlStateNormal);
    btnPrintPdf_->setTitleForState(text("PRINT"), UIControlStateNormal);
    btnEmail_->setTitleForState(text("EMAIL"), UIControlStateNormal);
}

void QuoteOrderPDFViewController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    // Before the view loads the buttons don't exist yet; viewDidLoad calls setTexts then.
    if (!btnBack_)
        return;
    setTexts();
    if (pdfCreater)
        pdfCreater->updateLanguage();
}

void QuoteOrderPDFViewController::hightVersionViewDidUnload()
{
    imgViewTitleBar_.reset();
    btnBack_.reset();
    btnPrintPdf_.reset();
    btnEmail_.reset();
    containerView.reset();
    // After this, createPDFData returns empty data until the view loads again.
    pdfCreater.reset();
}

std::shared_ptr<Data> QuoteOrderPDFViewController::createPDFData()
{
    if (!pdfCreater)
        return std::make_shared<Data>();
    return pdfCreater->generatePDFToData();
}

// ---- Back and the signature ----

void QuoteOrderPDFViewController::btnBackClick()
{
    // With no creator, or an unedited signature, there is nothing to save, so Back leaves at once.
    if (!pdfCreater || !pdfCreater->hasEditsignature) {
        if (auto navigation = navigationController())
            navigation->popViewControllerAnimated(true);
        return;
    }
    // The tag lets the callback pick out this alert. The handler reads index 0 as the DONTSAVE
    // choice and any other index as SAVE.
    auto alert = std::make_shared<FreeDismissAlertView>(text("SAVESINGATURE"), text("SIGNATURESAVEALERT"),
        weakSelf<QuoteOrderPDFViewController>(), text("DONTSAVE"), std::vector<std::string> { text("SAVE") });
    alert->setTag(kSaveSignatureAlertTag);
    alert->show();
}

void QuoteOrderPDFViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex)
{
    // Ignores other alerts, and does nothing when there is no order.
    if (alert.tag() != kSaveSignatureAlertTag || !order)
        return;
    if (buttonIndex == 0) {
        // Don't save clears the signature on the order in memory, then leaves.
        order->signature = std::nullopt;
    } else if (!storeSignature()) {
        // A write that fails keeps the screen and the unsaved signature, so Back asks again.
        showAlert(text("FAILED"), std::string());
        return;
    }
    if (auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

bool QuoteOrderPDFViewController::storeSignature()
{
    // The customer signed the order as the preview shows it. An order being
    // written (or never stored) is stored whole with the signature in one
    // write, so the stored row never holds a signature over other content,
    // such as the customer it had before the edit. A stored order not in
    // edit is as its row holds it, and takes the signature alone.
    if (order->isInEdit || order->serial == 0)
        return QuoteOrderStore::sharedQuoteOrderStore()->replaceStoredQuoteOrder(order);
    // Writes only the signature column of the row with this serial. The result is false when no
    // data model is available.
    auto data = DataAccessManager::sharedDataModel();
    return data && data->updateOrderSignatureWithOrderId(order->signature, order->serial);
}

// ---- Print ----

void QuoteOrderPDFViewController::btnPrintPdfClick()
{
    auto pdf = createPDFData();
    auto controller = UIPrintInteractionController::sharedPrintInteractionController();
    // Does nothing when there is no print controller or PDF, or when the data can't be printed.
    if (!controller || !pdf || !UIPrintInteractionController::canPrintData(*pdf))
        return;
    auto info = UIPrintInfo::printInfo();
    info->outputType = UIPrintInfoOutputGeneral;
    controller->printInfo = info;
    controller->setDelegate(weakSelf<QuoteOrderPDFViewController>());
    controller->printingItemData = *pdf;
    // The print sheet is anchored to the Print button.
    controller->presentFromRectInViewAnimatedCompletionHandler(btnPrintPdf_->frame(), view(), true,
        [](UIPrintInteractionController&, bool completed, const std::shared_ptr<NSError>& error) {
            // Logs only an unfinished job that comes with an error. A cancel without an error is
            // silent.
            if (!completed && error)
                NSLog("FAILED! due to error in domain %@ with error code %u", error->domain(), error->code());
        });
}

void QuoteOrderPDFViewController::printInteractionControllerDidFinishJob(UIPrintInteractionController&)
{
    NSLog("printInteractionControllerDidFinishJob success");
}

// ---- Mail ----

void QuoteOrderPDFViewController::btnEmailClick()
{
    // Without a configured mail account the sheet can't open, so the user is told instead.
    if (!MFMailComposeViewController::canSendMail()) {
        showAlert(text("NOTIFICATION"), text("NOEMAILCONFIG"));
        return;
    }
    displayComposerSheet();
}

void QuoteOrderPDFViewController::displayComposerSheet()
{
    auto composer = std::make_shared<MFMailComposeViewController>();
    composer->setMailComposeDelegate(weakSelf<QuoteOrderPDFViewController>());
    composer->setToRecipients({});
    auto pdf = createPDFData();
    // A missing PDF attaches empty data.
    composer->addAttachmentDataMimeTypeFileName(pdf ? *pdf : Data(), "pdf", "Order.pdf");
    // Adds the customer name to the subject only when it isn't blank.
    if (order && !isBlank(order->customerName))
        composer->setSubject(stringWithFormat("[%@-%@]", text("ORDER"), *order->customerName));
    else
        composer->setSubject(stringWithFormat("[%@]", text("ORDER")));
    presentViewControllerAnimatedCompletion(composer, true, nullptr);
}

void QuoteOrderPDFViewController::mailComposeControllerDidFinishWithResultError(
    MFMailComposeViewController&, MFMailComposeResult result, const std::shared_ptr<NSError>&)
{
    if (result == MFMailComposeResultSent)
        showAlert(text("FILEHAVSBEENEMAILED"), std::string());
    else if (result == MFMailComposeResultFailed)
        showAlert(text("MAILFAILED"), std::string());
    // Dismisses the sheet whatever the result. Cancelled and saved mails show no alert.
    dismissViewControllerAnimatedCompletion(true, nullptr);
}
