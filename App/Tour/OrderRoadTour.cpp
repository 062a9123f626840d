/*
 * Adds to a DemoTour the steps of one quote order taken from start to finish. Two products are
 * added from the catalogue, a customer and two discounts are set in the editor, and the PDF is
 * signed, saved, submitted, mailed and printed. The order is then reopened from the list to check
 * that its signature was kept. The helpers drive screens with synthetic touches and keystrokes on
 * the key window and look controllers up through the tab bar's stacks each time, never holding
 * them. A shared RoadState carries what one step learns to later steps and their done tests.
 * Results are printed as "Order road:" lines.
 */
#include "App/Tour/OrderRoadTour.h"

#include "App/Tour/DemoTour.h"
#include "App/Tour/SessionTour.h"
#include "App/Tour/TourSignatureCheck.h"
#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Catalog/DetailCell.h"
#include "Classes/Catalog/DetailViewController.h"
#include "Classes/Catalog/ProductAttributeView.h"
#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Frame/BadgeButton.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/IconButton.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/Frame/MessageBox.h"
#include "Classes/Frame/RKTextField.h"
#include "Classes/Frame/SearchResultTableView.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/QuoteOrder/OrderPDFCreater.h"
#include "Classes/QuoteOrder/PainterViewController.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryController.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableView.h"
#include "Classes/QuoteOrder/QuoteOrderItemsTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderPDFViewController.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Database/DataAccessManager.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/UIKit/MFMailComposeViewController.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UIPrintInteractionController.h"
#include "Platform/UIKit/UIPrintPanel.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

void say(const std::string& line)
{
    // Flushed at once, so each line shows up as its step runs.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

std::shared_ptr<UIWindow> keyWindow() { return UIApplication::sharedApplication()->keyWindow(); }

CGPoint centreOf(const UIView& view)
{
    const CGRect b = view.bounds();
    return view.convertPointToView(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)), nullptr);
}

// A finger down and up at a point of the window, as a person taps.
void tapAt(CGPoint point)
{
    // Static and increased before each tap, so every tap uses a new finger number: the first is
    // 951, the next 952.
    static int finger = 950;
    auto window = keyWindow();
    if (!window)
        return;
    ++finger;
    window->handleTouch(finger, UITouchPhaseBegan, point);
    window->handleTouch(finger, UITouchPhaseEnded, point);
}

bool tap(const std::shared_ptr<UIView>& view)
{
    // False for a null or hidden view or one off any window. Steps use this result to decide
    // whether they went ahead.
    if (!view || view->isHidden() || !view->window())
        return false;
    tapAt(centreOf(*view));
    return true;
}

// Whether a tap at the middle of `view` reaches it, rather than something lying over it.
bool reachable(const std::shared_ptr<UIView>& view)
{
    auto window = keyWindow();
    if (!view || view->isHidden() || !window || view->window() != window)
        return false;
    // The hit test at the view's centre must give the view itself or one of its descendants. A
    // pane lying over it gives something else, and the result is false.
    auto hit = window->hitTestWithEvent(centreOf(*view), nullptr);
    return hit && (hit == view || hit->isDescendantOfView(view.get()));
}

// Taps the field, types the text and ends with the return key.
bool typeInto(const std::shared_ptr<UITextField>& field, const std::string& text)
{
    auto window = keyWindow();
    // The tap has to make the field first responder, or nothing is typed.
    if (!window || !tap(field) || !field->isFirstResponder())
        return false;
    // Backspace until the field is empty. The loop stops if a backspace does not shorten the text,
    // so a field that refuses deletion cannot loop for ever.
    while (!field->text().empty()) {
        const size_t before = field->text().size();
        window->handleBackspace();
        if (field->text().size() >= before)
            break;
    }
    window->handleText(text);
    window->handleReturnKey();
    return true;
}

std::shared_ptr<UIAlertView> visibleAlert(UIView& root)
{
    auto subs = root.subviews();
    // Searches from the last subview, the frontmost one, and depth first, so the topmost visible
    // alert is returned.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (auto alert = std::dynamic_pointer_cast<UIAlertView>(*it); alert && alert->isVisible())
            return alert;
        if (auto found = visibleAlert(**it))
            return found;
    }
    return nullptr;
}

std::shared_ptr<UIAlertView> visibleAlert()
{
    auto window = keyWindow();
    return window ? visibleAlert(*window) : nullptr;
}

// Taps the button of the alert on screen that has the title; false when none has.
bool answerAlert(const std::string& title)
{
    auto alert = visibleAlert();
    if (!alert)
        return false;
    // The first button whose title matches exactly is tapped, and tap's result is returned.
    for (long i = 0; i < alert->numberOfButtons(); ++i)
        if (alert->buttonTitleAtIndex(i) == title)
            return tap(alert->buttonAtIndex(i));
    return false;
}

std::shared_ptr<UITabBarControllerExt> tabBar()
{
    auto app = CorvelleAppDelegate::sharedAppDelegate();
    return app ? app->tabBarController() : nullptr;
}

std::shared_ptr<UINavigationController> selectedStack()
{
    auto bar = tabBar();
    return bar ? std::dynamic_pointer_cast<UINavigationController>(bar->selectedViewController()) : nullptr;
}

template <class T> std::shared_ptr<T> topOfSelectedStack()
{
    auto navigation = selectedStack();
    return navigation ? std::dynamic_pointer_cast<T>(navigation->topViewController()) : nullptr;
}

std::shared_ptr<CatalogViewController> catalogue()
{
    auto bar = tabBar();
    // The number of tabs is checked before indexing, so a tab bar without a catalogue tab gives
    // nullptr.
    if (!bar || bar->viewControllers().size() <= static_cast<size_t>(UITabBarControllerExt::TabCatalog))
        return nullptr;
    auto navigation
        = std::dynamic_pointer_cast<UINavigationController>(bar->viewControllers()[UITabBarControllerExt::TabCatalog]);
    // The root of the catalogue stack, found even when another screen is pushed over it.
    return navigation ? std::dynamic_pointer_cast<CatalogViewController>(navigation->viewControllers().front())
                      : nullptr;
}

std::shared_ptr<DetailCell> tile(long index)
{
    auto screen = catalogue();
    auto grid = screen && screen->grid() ? screen->grid()->productShowView() : nullptr;
    return grid ? std::dynamic_pointer_cast<DetailCell>(grid->cellForItemAtIndex(static_cast<NSUInteger>(index)))
                : nullptr;
}

std::optional<std::string> currencyOf(int productId)
{
    auto data = DataAccessManager::sharedDataModel();
    auto price = data ? data->getPriceEntityByProductId(productId) : nullptr;
    // nullopt when there is no data model, no price entry, or no currency in it.
    return price ? price->currency : std::nullopt;
}

// A tile on screen whose add button a finger can reach (none under the
// category pane), other than `besides` and, when one is given, of a product
// priced in the same currency (an order holds one currency).
std::shared_ptr<DetailCell> reachableTile(int besides = 0)
{
    // With no product to avoid, wanted stays nullopt and currency is not compared.
    const auto wanted = besides ? currencyOf(besides) : std::nullopt;
    // The first 40 grid indexes are scanned and the first that passes wins. With besides set to a
    // product priced in one currency, that product's tile and tiles in any other currency are
    // skipped.
    for (long index = 0; index < 40; ++index) {
        auto cell = tile(index);
        if (!cell || !reachable(cell->addOrderBtn()) || cell->productId() == besides)
            continue;
        // An unpriced product has nullopt, which differs from any currency, so it is skipped when
        // a currency is wanted.
        if (besides && currencyOf(cell->productId()) != wanted)
            continue;
        return cell;
    }
    return nullptr;
}

struct RoadState {
    int firstProduct = 0;
    // Set as well when there was nothing to submit, so the wait for the server's answer ends at
    // once.
    bool submitted = false;
    std::string outcome;
    bool mailed = false;
    // Empty until a log line or the missing print panel fills it. The print step's done test waits
    // on that.
    std::string printed;  // the print job's end as the PDF screen logged it
    std::optional<std::string> number;  // the order's number, to find it again in the list
};

std::shared_ptr<ProductDetailController> productDetail()
{
    auto screen = catalogue();
    // The product screen sits in the catalogue's own detail stack, not in the tab's stack.
    auto stack = screen ? screen->detailController() : nullptr;
    return stack ? std::dynamic_pointer_cast<ProductDetailController>(stack->topViewController()) : nullptr;
}

std::shared_ptr<QuoteOrderViewController> editor() { return topOfSelectedStack<QuoteOrderViewController>(); }

std::shared_ptr<QuoteOrderPDFViewController> pdfScreen() { return topOfSelectedStack<QuoteOrderPDFViewController>(); }

std::shared_ptr<QuoteOrderHistoryController> orderList() { return topOfSelectedStack<QuoteOrderHistoryController>(); }

// The PDF the screen on show would print or mail, checked for the signature.
void sayWhetherPdfShowsSignature(const std::string& which)
{
    auto pdf = pdfScreen();
    // The PDF is generated again from the creator. If there is no creator, the report keeps "there
    // is no PDF".
    auto data = pdf && pdf->pdfCreater ? pdf->pdfCreater->generatePDFToData() : nullptr;
    std::string report = "there is no PDF";
    const bool shown = data && TourPdfShowsSignature(*data, report);
    say("Order road: " + which + (shown ? " shows the signature: " : " lacks the signature: ") + report);
}

std::shared_ptr<MFMailComposeViewController> composer()
{
    auto pdf = pdfScreen();
    return pdf ? std::dynamic_pointer_cast<MFMailComposeViewController>(pdf->presentedViewController()) : nullptr;
}

std::shared_ptr<UIPrintPanelViewController> printPanel()
{
    // The shared print controller is asked for only when printing is available.
    auto printer = UIPrintInteractionController::isPrintingAvailable()
        ? UIPrintInteractionController::sharedPrintInteractionController()
        : nullptr;
    return printer ? printer->printPanel() : nullptr;
}

std::shared_ptr<PainterViewController> painter()
{
    auto bar = tabBar();
    // The signature pad is presented from the tab bar, not from the PDF screen.
    auto presented = bar ? bar->presentedViewController() : nullptr;
    return std::dynamic_pointer_cast<PainterViewController>(presented);
}

std::shared_ptr<QuoteOrderItemsTableViewCell> orderLine(long row)
{
    auto screen = editor();
    if (!screen)
        return nullptr;
    // Lines are rows of section 0 of the editor's item table.
    return std::dynamic_pointer_cast<QuoteOrderItemsTableViewCell>(
        screen->tableItems()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)));
}

// The order in a line, and its lines below it when `withLines` (once is
// enough for a person to follow).
std::string describeOrder(const QuoteOrderEntity& order, bool withLines = false)
{
    std::string lines;
    for (const auto& item : order.items) {
        // Null items are skipped, and so is every line unless withLines is set.
        if (!item || !withLines)
            continue;
        lines += stringWithFormat("\n  %d x %@ (%@) at %@%@", item->quantity, item->name.value_or(""),
            item->attributes.value_or("no attributes"), item->strFinalPrice(),
            item->discontRat() < 100 ? stringWithFormat(", %.2f%% of list", item->discontRat()) : std::string());
    }
    return stringWithFormat("order %@ for %@, %d lines, total %@, discounted total %@%@",
        order.number.value_or("(no number yet)"), order.customerName.value_or("(no customer)"),
        static_cast<int>(order.items.size()), order.strTotal(), order.strDiscount(), lines);
}

// From the order's PDF back to its editor, then on to the order list (pictured as `picture`, or not).
void backFromPdfToOrderList(DemoTour& tour, const std::string& picture)
{
    // Two polled steps, each with up to 5 s: back to the editor, then on to the order list.
    tour.addStepUntil(
        "",
        []() {
            auto pdf = pdfScreen();
            tap(pdf ? pdf->btnBack_ : nullptr);
        },
        []() { return editor() != nullptr; }, 5);
    tour.addStepUntil(
        picture,
        []() {
            auto screen = editor();
            tap(screen ? screen->btnOrderList() : nullptr);
        },
        []() { return orderList() != nullptr; }, 5);
}

}  // namespace

void OrderRoadTour::addSteps(DemoTour& tour)
{
    // One state object, shared by every lambda that captures it.
    auto state = std::make_shared<RoadState>();

    // In English, as the salesperson of the sample company works; then the catalogue.
    tour.addStep(
        "",
        []() {
            LanguageManager::sharedInstance()->setCurrentLanguage(1);
            auto bar = tabBar();
            // The catalogue tab is tapped through its tab-bar button, as a person would.
            tap(bar ? bar->catalogBtn() : nullptr);
        },
        1.0);
    // From a tile of the grid: a product whose attributes each have one value goes straight in.
    tour.addStep(
        "order_1_added_from_tile",
        [state]() {
            // The first product has no currency to match, so the first reachable tile is taken.
            auto first = reachableTile();
            if (!first || !tap(first->addOrderBtn())) {
                say("Order road: no product tile to add from");
                return;
            }
            // Remembered so the second product is a different one priced in the same currency.
            state->firstProduct = first->productId();
            auto order = QuoteOrderStore::sharedQuoteOrderStore()->curQuoteOrder;
            say("Order road: added from a tile: "
                + (order && !order->items.empty() ? order->items.back()->name.value_or("") : std::string("nothing")));
        },
        1.0);

    // From a product's own screen, with its attributes shown and taken.
    tour.addStep(
        "",
        [state]() {
            // Tapping the tile's image, not its add button, opens the product's own screen.
            auto second = reachableTile(state->firstProduct);
            tap(second ? second->bgImageView() : nullptr);
        },
        1.5);
    // Each attribute chosen on the product's screen: its button, then the first value offered.
    tour.addStep(
        "order_2_product_detail",
        []() {
            auto detail = productDetail();
            auto attributes = detail ? detail->attributeView() : nullptr;
            if (!attributes)
                return;
            for (size_t i = 0; i < attributes->attributeAry().size(); ++i) {
                // Attribute buttons are found by tag, kButtonTagBase plus the attribute's index. A
                // button that cannot be tapped is passed over.
                if (!tap(attributes->viewWithTag(ProductAttributeView::kButtonTagBase + static_cast<long>(i))))
                    continue;
                auto list = attributes->attributeListView();
                // When the value list did not open, that attribute is left as it is.
                if (!attributes->showList() || !list)
                    continue;
                list->layoutIfNeeded();
                tap(list->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
            }
        },
        1.0);
    tour.addStep(
        "order_3_added_from_detail",
        []() {
            auto detail = productDetail();
            if (!detail || !tap(detail->addToOrderBtn())) {
                say("Order road: no product detail to add from");
                return;
            }
            auto order = QuoteOrderStore::sharedQuoteOrderStore()->curQuoteOrder;
            if (order && !order->items.empty())
                say("Order road: added from the product's screen: " + order->items.back()->name.value_or("") + " with "
                    + order->items.back()->attributes.value_or("no attributes"));
        },
        1.0);
    tour.addStep(
        "",
        []() {
            auto screen = catalogue();
            // Closes the product's screen so the catalogue is back before the tab switch.
            tap(screen ? screen->btnBack() : nullptr);
        },
        0.8);

    // The quote-order tab opens the new order in the editor.
    tour.addStepUntil(
        "order_4_editor",
        []() {
            auto bar = tabBar();
            tap(bar ? bar->quoteOrderBtn() : nullptr);
        },
        []() { return editor() != nullptr; }, 5);

    // A customer picked from the list the name field offers.
    tour.addStepUntil(
        "order_5_customer",
        []() {
            auto screen = editor();
            if (!screen || !tap(screen->txtCustomerName()))
                return;
            auto list = screen->tableResult() ? screen->tableResult()->tableView() : nullptr;
            // The popover has to be visible with at least one row. Otherwise the step reports it
            // and picks nobody.
            if (!screen->popResult() || !screen->popResult()->isPopoverVisible() || !list
                || list->numberOfRowsInSection(0) == 0) {
                say("Order road: the customer list did not open");
                return;
            }
            list->layoutIfNeeded();
            auto row = list->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0));
            tap(row);
            say("Order road: customer " + screen->txtCustomerName()->text());
        },
        []() {
            auto screen = editor();
            // Done once the popover has closed again, which picking a row brings about. It gives
            // up after 3 s.
            return screen && screen->popResult() && !screen->popResult()->isPopoverVisible();
        },
        3);

    // 10% off the first line, by its rate, then the order's total brought down by its own field.
    tour.addStep(
        "order_6_line_discount",
        []() {
            auto line = orderLine(0);
            // The field takes a rate as a percentage of the list price, so 90 means 10% off.
            if (!line || !typeInto(line->txtDiscountRat(), "90"))
                say("Order road: the line's discount could not be typed");
        },
        1.0);
    tour.addStep(
        "order_7_order_discount",
        []() {
            auto screen = editor();
            if (!screen || !screen->quoteOrder())
                return;
            // A round figure a little under the total.
            const double total = screen->quoteOrder()->total();
            // Truncated to whole units. A total of 1234.56 gives 1172.83 and then 1172.
            const long offered = static_cast<long>(total * 0.95);
            if (!typeInto(screen->txtDiscountedTotal(), std::to_string(offered)))
                say("Order road: the order's discounted total could not be typed");
            else
                say("Order road: discounts given, " + describeOrder(*screen->quoteOrder(), true));
        },
        1.0);

    // The order as its PDF, signed on the preview's signature place.
    tour.addStepUntil(
        "order_8_pdf",
        []() {
            auto screen = editor();
            tap(screen ? screen->btnViewPdf() : nullptr);
        },
        []() { return pdfScreen() != nullptr; }, 5);
    tour.addStepUntil(
        "order_9_signing",
        []() {
            auto pdf = pdfScreen();
            auto signature = pdf && pdf->pdfCreater ? pdf->pdfCreater->signatureValue : nullptr;
            auto scroll = pdf ? pdf->containerView : nullptr;
            if (!signature || !scroll) {
                say("Order road: the PDF has no place to sign");
                return;
            }
            // Scrolled down to the signature place, as a person would.
            const CGRect place = signature->frame();
            // The greatest scroll offset. The wanted offset is 200 points above the signature,
            // kept between 0 and that greatest offset. With content 2000 high, bounds 700 and the
            // signature at 1800, the offset is min(1300, 1600), which is 1300.
            const CGFloat bottom = scroll->contentSize().height - scroll->bounds().size.height;
            scroll->setContentOffsetAnimated(
                CGPointMake(0, std::max<CGFloat>(0, std::min(bottom, place.origin.y - 200))), false);
            // Tapping the signature place presents the pad. The done test waits for it.
            tap(signature);
        },
        []() { return painter() != nullptr; }, 5);
    tour.addStep(
        "order_10_signature",
        []() {
            auto pad = painter();
            auto window = keyWindow();
            if (!pad || !window || !pad->canvasView)
                return;
            // A quick scrawl across the signing area.
            const CGRect area = pad->canvasView->convertRectToView(pad->canvasView->bounds(), nullptr);
            // The stroke runs from 20% to 80% of the canvas width around its vertical middle, with
            // a swing of a quarter of its height.
            const CGFloat left = area.origin.x + area.size.width * 0.2, width = area.size.width * 0.6;
            const CGFloat middle = area.origin.y + area.size.height * 0.5, height = area.size.height * 0.25;
            const int finger = 990;
            window->handleTouch(finger, UITouchPhaseBegan, CGPointMake(left, middle));
            for (int i = 1; i <= 24; ++i) {
                const CGFloat x = left + width * static_cast<CGFloat>(i) / 24;
                // The 24 moves zigzag: i=1 goes 0.5h up, i=2 a full h down, i=3 0.5h down, i=4 a
                // full h up, and so on across the width.
                const CGFloat y = middle + ((i % 4) < 2 ? -height : height) * static_cast<CGFloat>(i % 2 ? 0.5 : 1);
                window->handleTouch(finger, UITouchPhaseMoved, CGPointMake(x, y));
            }
            window->handleTouch(finger, UITouchPhaseEnded, CGPointMake(left + width, middle));
        },
        0.8);
    // Done: the signature comes back onto the preview once the pad has gone.
    tour.addStep(
        "order_11_signed",
        []() {
            auto pad = painter();
            if (!pad || !pad->naviBar)
                return;
            // The right item's frame is in the pad's bar coordinates, so its centre is converted
            // to window coordinates before the tap.
            const CGRect done = pad->naviBar->rightItemFrame();
            tapAt(pad->naviBar->convertPointToView(CGPointMake(CGRectGetMidX(done), CGRectGetMidY(done)), nullptr));
        },
        2.0);
    // The PDF that is printed and mailed carries the strokes just drawn.
    tour.addStep(
        "", []() { sayWhetherPdfShowsSignature("the signed PDF"); }, 0.1);

    // Back to the editor, keeping the signature.
    tour.addStepUntil(
        "",
        []() {
            auto pdf = pdfScreen();
            if (!pdf)
                return;
            tap(pdf->btnBack_);
            // Going back asks whether to save. The localised SAVE button is answered; with no
            // alert, answerAlert does nothing.
            answerAlert(Language::stringOrKey("SAVE"));
        },
        []() { return editor() != nullptr; }, 5);

    tour.addStep(
        "order_12_saved",
        []() {
            auto screen = editor();
            if (!screen || !tap(screen->btnSave()))
                return;
            // An alert after saving means the editor asked something instead of saving, and its
            // message is reported.
            if (visibleAlert())
                say("Order road: saving asked: " + visibleAlert()->message());
            else if (screen->quoteOrder())
                say("Order road: saved, " + describeOrder(*screen->quoteOrder()));
        },
        1.0);

    // Submitted to the company server; the editor says how it went.
    tour.addStepUntil(
        "order_13_submitted",
        [state]() {
            auto screen = editor();
            if (!screen || !tap(screen->btnSubmit())) {
                say("Order road: nothing to submit");
                state->submitted = true;
                return;
            }
            say("Order road: submitting");
        },
        [state]() {
            // The short cut for an editor that had nothing to submit.
            if (state->submitted)
                return true;
            auto alert = visibleAlert();
            // An alert counts as the answer only once the wait box has gone, its tag back to 0, so
            // an alert shown while waiting is not taken for the result.
            if (!alert || MessageBox::sharedInstance()->waitMsgBoxtag() != 0)
                return false;
            state->submitted = true;
            state->outcome = alert->message();
            return true;
        },
        30);
    tour.addStep(
        "",
        [state]() {
            auto screen = editor();
            if (!state->outcome.empty())
                say("Order road: the server answered the submission: " + state->outcome);
            if (screen && screen->quoteOrder())
                state->number = screen->quoteOrder()->number;
            if (screen && screen->quoteOrder())
                say(std::string("Order road: the order now ")
                    + (screen->quoteOrder()->isUploaded() ? "submitted" : "not submitted") + ": "
                    + describeOrder(*screen->quoteOrder()));
            // The answer's alert is dismissed through its first button.
            if (auto alert = visibleAlert(); alert && alert->numberOfButtons() > 0)
                tap(alert->buttonAtIndex(0));
        },
        0.5);
    // The signed order mailed to the buyer through the mail composer, and printed through the print panel.
    // The PDF screen tells how a print job ended only in its log; the tour reads it there.
    SessionTour::watchLogLines([state](const std::string& line) {
        // The line is handed to the main queue, so RoadState is written only where the steps' done
        // tests read it. A later matching line replaces an earlier one.
        if (line.find("printInteractionControllerDidFinishJob") != std::string::npos
            || line.find("FAILED!") != std::string::npos)
            dispatch_async(dispatch_get_main_queue(), [state, line] { state->printed = line; });
    });
    tour.addStepUntil(
        "",
        []() {
            auto screen = editor();
            tap(screen ? screen->btnViewPdf() : nullptr);
        },
        []() { return pdfScreen() != nullptr; }, 5);
    tour.addStepUntil(
        "",
        []() {
            auto pdf = pdfScreen();
            tap(pdf ? pdf->btnEmail_ : nullptr);
        },
        []() { return composer() != nullptr || visibleAlert() != nullptr; }, 5);
    tour.addStep(
        "order_13_mail_composer",
        []() {
            auto mail = composer();
            if (!mail) {
                auto alert = visibleAlert();
                say("Order road: no mail composer: " + (alert ? alert->message() : std::string("nothing shown")));
                if (alert)
                    answerAlert(Language::stringOrKey("OK"));
                return;
            }
            if (!typeInto(mail->toField(), "buyer@harbour.example"))
                say("Order road: the buyer's address could not be typed");
        },
        0.8);
    tour.addStepUntil(
        "order_13_mail_sent",
        [state]() {
            auto mail = composer();
            // With no composer or no send button to tap, mailed is set so the wait ends at once.
            if (!mail || !tap(mail->sendButton())) {
                state->mailed = true;
                return;
            }
            say("Order road: mailing the signed order to buyer@harbour.example");
        },
        [state]() {
            if (state->mailed)
                return true;
            // Done once the composer has gone and an alert is up. The alert's title is the
            // composer's result.
            if (composer() || !visibleAlert())
                return false;
            state->mailed = true;
            say("Order road: the mail composer answered: " + visibleAlert()->title());
            return true;
        },
        60);
    tour.addStepUntil(
        "order_13_print_panel",
        []() {
            // The mail result's alert is cleared with OK first, so it cannot block the print
            // button.
            answerAlert(Language::stringOrKey("OK"));
            auto pdf = pdfScreen();
            tap(pdf ? pdf->btnPrintPdf_ : nullptr);
        },
        []() { return printPanel() != nullptr; }, 10);
    tour.addStepUntil(
        "order_13_printed",
        [state]() {
            auto panel = printPanel();
            // Without a panel, printed is set so the next done test holds at once.
            if (!panel) {
                say("Order road: no print panel: printing is not available");
                state->printed = "not available";
                return;
            }
            say("Order road: printing the signed order on \"" + panel->chosenPrinter().title() + "\"");
            tap(panel->printButton());
        },
        [state]() { return !state->printed.empty(); }, 120);
    tour.addStep(
        "",
        [state]() {
            // Success is judged from the word "success" in the logged line. Anything else,
            // including no line at all, is reported as not completed.
            if (state->printed.find("success") != std::string::npos)
                say("Order road: the print job completed");
            else
                say("Order road: the print job did not complete: "
                    + (state->printed.empty() ? std::string("no answer") : state->printed));
        },
        0.1);
    backFromPdfToOrderList(tour, "order_14_orders");

    // The order opened again from the list, as the database holds it: the
    // signature saved with it, and the PDF made of it, keep the strokes.
    tour.addStepUntil(
        "order_15_reopened",
        [state]() {
            auto list = orderList();
            if (!list || !list->tableOrders() || !state->number) {
                say("Order road: the stored order lacks the signature: the order list or the order is missing");
                return;
            }
            const auto& orders = list->selectOrders();
            // The list is searched for the saved order number. Its row is scrolled into view and
            // laid out so that its cell exists, and then tapped.
            for (size_t row = 0; row < orders.size(); ++row) {
                if (!orders[row] || orders[row]->number != state->number)
                    continue;
                auto path = NSIndexPath::indexPathForRowInSection(static_cast<long>(row), 0);
                list->tableOrders()->scrollToRowAtIndexPathAtScrollPositionAnimated(
                    path, UITableViewScrollPositionNone, false);
                list->tableOrders()->layoutIfNeeded();
                tap(list->tableOrders()->cellForRowAtIndexPath(path));
                return;
            }
            say("Order road: the stored order lacks the signature: the list does not show order "
                + state->number.value_or(""));
        },
        // On screen once it shows its totals.
        []() {
            auto screen = editor();
            // Done once the editor shows a discounted total, which is filled only after the stored
            // order has loaded.
            return screen && !screen->txtDiscountedTotal()->text().empty();
        },
        5);
    tour.addStepUntil(
        "",
        []() {
            auto screen = editor();
            if (!screen || !screen->quoteOrder())
                return;
            std::string report;
            // The signature is checked as the stored order holds it, before its PDF is opened from
            // the editor.
            const bool kept = TourStoredSignatureShowsStrokes(screen->quoteOrder()->signature, report);
            say(std::string("Order road: the stored order ")
                + (kept ? "keeps the signature: " : "lacks the signature: ") + report);
            tap(screen->btnViewPdf());
        },
        []() { return pdfScreen() != nullptr; }, 5);
    // Its PDF made again, scrolled down to the signature as a person looks for it.
    tour.addStep(
        "order_16_reopened_pdf",
        []() {
            auto pdf = pdfScreen();
            auto signature = pdf && pdf->pdfCreater ? pdf->pdfCreater->signatureValue : nullptr;
            // The same scroll as when signing: 200 points above the signature, kept within the
            // scrollable range.
            if (signature && pdf->containerView) {
                const auto scroll = pdf->containerView;
                const CGFloat bottom = scroll->contentSize().height - scroll->bounds().size.height;
                scroll->setContentOffsetAnimated(
                    CGPointMake(0, std::max<CGFloat>(0, std::min(bottom, signature->frame().origin.y - 200))), false);
            }
            sayWhetherPdfShowsSignature("the reopened order's PDF");
        },
        0.5);
    // Back to the order list once more, unpictured, as the last step of the road.
    backFromPdfToOrderList(tour, "");
}
