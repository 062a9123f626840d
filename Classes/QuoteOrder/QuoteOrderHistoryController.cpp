/*
 * Builds and runs the quote-order history screen: a title bar, a three-way filter segment, a
 * search bar, column titles and a pull-to-load table of the orders the shared QuoteOrderStore
 * returns. refresh() refetches the list for the current filter and search text, and every table
 * callback reads that list by row. Rows, submit buttons and delete alerts carry a tag of
 * kRowTagBase plus the row, which is how handlers find their order. Uploads, older-order fetches,
 * copies and deletes go through the store, which reports back through the delegate calls this
 * screen registers for in viewWillAppear.
 */
#include "Classes/QuoteOrder/QuoteOrderHistoryController.h"

#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/MessageBox.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/QuoteOrder/HistoryEditPopController.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableView.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableViewCell.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UISegmentedControl.h"

namespace {

// Makes an image view with the given frame, showing the skin image of that name.
std::shared_ptr<UIImageView> skinImage(CGRect frame, const char* name)
{
    auto view = std::make_shared<UIImageView>(frame);
    view->setImage(SkinManager::skinFromImageName(std::string(name)));
    return view;
}

}  // namespace

QuoteOrderHistoryController::QuoteOrderHistoryController() = default;

// Dismisses without animation so no pop-up outlives the controller that is its delegate.
QuoteOrderHistoryController::~QuoteOrderHistoryController()
{
    if (m_editPopover)
        m_editPopover->dismissPopoverAnimated(false);
}

void QuoteOrderHistoryController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // The control handlers capture this weak reference, so they do not keep the controller alive
    // and do nothing once it is gone.
    auto weak = weakSelf<QuoteOrderHistoryController>();
    view()->setBackgroundColor(UIColor::whiteColor());

    m_imgTitleBar = skinImage(CGRectMake(0, 0, 1024, 44), "topbar-bg.png");
    view()->addSubview(m_imgTitleBar);
    m_imgTitleBackground = skinImage(CGRectMake(0, 44, 1024, 60), "quote-topbar.png");
    view()->addSubview(m_imgTitleBackground);
    m_lblTitle = std::make_shared<UILabel>(CGRectMake(446, 11, 132, 21));
    m_lblTitle->setBackgroundColor(UIColor::clearColor());
    m_lblTitle->setTextAlignment(UITextAlignmentCenter);
    m_lblTitle->setTextColor(UIColor::whiteColor());
    m_lblTitle->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 20));
    view()->addSubview(m_lblTitle);

    m_btnNewOrder = std::make_shared<UIButton>(CGRectMake(911, 5, 105, 34));
    PublicFunction::initializeToForwardButtonHeight34(m_btnNewOrder);
    m_btnNewOrder->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->btnNewOrderClick();
    });
    view()->addSubview(m_btnNewOrder);

    // The segment index becomes m_currentShowType in Selectbutton, so these titles must stay in
    // the order ALL, SUBMITTED, UNSUBMITTED (0, 1, 2), matching setTexts.
    m_segment = std::make_shared<UISegmentedControl>(
        std::vector<std::string> { text("ALL"), text("SUBMITTED"), text("UNSUBMITTED") });
    m_segment->setFrame(CGRectMake(15, 54, 340, 40));
    m_segment->setSelectedSegmentIndex(0);
    m_segment->setMultipleTouchEnabled(false);
    m_segment->addTarget(UIControlEventValueChanged, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->Selectbutton();
    });
    view()->addSubview(m_segment);

    m_searchBar = std::make_shared<UISearchBar>(CGRectMake(749, 57, 260, 34));
    m_searchBar->setBackgroundColor(UIColor::clearColor());
    m_searchBar->setBackgroundImage(UIImage::imageNamed("bg_searchbar"));
    m_searchBar->setDelegate(std::static_pointer_cast<UISearchBarDelegate>(weak.lock()));
    view()->addSubview(m_searchBar);

    m_imgColumnHeader = skinImage(CGRectMake(0, 104, 1024, 46), "titlebar.png");
    m_imgColumnHeader->setUserInteractionEnabled(true);
    // Five column titles as x and width pairs; setTexts titles them by index from its own
    // five-entry array, so both lists must keep the same count and order.
    const std::pair<CGFloat, CGFloat> places[] = { { 70, 120 }, { 260, 100 }, { 420, 80 }, { 550, 100 }, { 710, 80 } };
    for (const auto& [x, width] : places) {
        auto title = std::make_shared<UILabel>(CGRectMake(x, 0, width, 46));
        title->setBackgroundColor(UIColor::clearColor());
        title->setTextAlignment(UITextAlignmentCenter);
        title->setFont(UIFont::boldSystemFontOfSize(16));
        m_imgColumnHeader->addSubview(title);
        m_columnTitles.push_back(title);
    }
    m_btnSubmitAll = std::make_shared<UIButton>(CGRectMake(860, 9, 90, 30));
    PublicFunction::initializeToButtonHeight30(m_btnSubmitAll);
    m_btnSubmitAll->titleLabel()->setFont(UIFont::boldSystemFontOfSize(14));
    m_btnSubmitAll->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->btnSubmitAllClick();
    });
    m_imgColumnHeader->addSubview(m_btnSubmitAll);
    view()->addSubview(m_imgColumnHeader);

    // Only loading more at the bottom is used; pull-to-refresh stays off here and again in
    // refresh().
    m_tableOrders = PullTableView::create<QuoteOrderHistoryTableView>(CGRectMake(0, 152, 1024, 530));
    m_tableOrders->setSeparatorStyle(UITableViewCellSeparatorStyleSingleLine);
    m_tableOrders->setRowHeight(50);
    m_tableOrders->setRefreshEnable(false);
    m_tableOrders->setDataSource(std::static_pointer_cast<UITableViewDataSource>(weak.lock()));
    m_tableOrders->setDelegate(std::static_pointer_cast<UITableViewDelegate>(weak.lock()));
    m_tableOrders->setPullDelegate(std::static_pointer_cast<PullTableViewDelegate>(weak.lock()));
    view()->addSubview(m_tableOrders);

    // -1 means no row carries the pop-up highlight.
    m_selectedRow = -1;
    setTexts();
    // Hides the navigation bar only on the first load of the view.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void QuoteOrderHistoryController::viewAfterFirstDidLoad()
{
    BaseViewController::viewAfterFirstDidLoad();
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true);
}

void QuoteOrderHistoryController::setTexts()
{
    m_lblTitle->setText(text("ORDERLIST"));
    m_btnNewOrder->setTitleForState(text("NEWORDER"), UIControlStateNormal);
    const char* segments[] = { "ALL", "SUBMITTED", "UNSUBMITTED" };
    for (long i = 0; i < 3; ++i)
        m_segment->setTitleForSegmentAtIndex(text(segments[i]), i);
    m_searchBar->setPlaceholder(text("ORDERSEARCHPLACEHOLDER"));
    const char* columns[] = { "ORDERNUMBER", "CUSTOMER", "PRICE", "ORDERTIME", "NOTE" };
    for (size_t i = 0; i < m_columnTitles.size(); ++i)
        m_columnTitles[i]->setText(text(columns[i]));
    m_btnSubmitAll->setTitleForState(text("SUBMITALL"), UIControlStateNormal);
}

void QuoteOrderHistoryController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    // Before the view is loaded the labels are null, so language changes wait for setTexts in
    // viewDidLoad.
    if (!m_tableOrders)
        return;
    setTexts();
    for (const auto& cell : m_tableOrders->visibleCells()) {
        if (auto row = std::dynamic_pointer_cast<QuoteOrderHistoryTableViewCell>(cell))
            row->updateLanguage();
    }
}

void QuoteOrderHistoryController::hightVersionViewDidUnload()
{
    // A screen on view keeps its views: they are still shown and touched.
    if (isViewLoaded())
        return;
    // Released so the next viewDidLoad builds them again; clearing m_columnTitles keeps it at the
    // five entries setTexts indexes, instead of ten after a rebuild.
    m_imgTitleBar.reset();
    m_imgTitleBackground.reset();
    m_lblTitle.reset();
    m_btnNewOrder.reset();
    m_segment.reset();
    m_searchBar.reset();
    m_imgColumnHeader.reset();
    m_columnTitles.clear();
    m_btnSubmitAll.reset();
    m_tableOrders.reset();
}

void QuoteOrderHistoryController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    // Registers as the store's delegate on each appearance, so upload and history results come to
    // this screen; the list is refreshed before a pending order opens the editor on top.
    QuoteOrderStore::sharedQuoteOrderStore()->setDelegate(
        std::static_pointer_cast<QuoteOrderStoreDelegate>(protect<QuoteOrderHistoryController>()));
    refresh();
    openPendingOrder();
}

// ---- The list ----

bool QuoteOrderHistoryController::canSubmit(const QuoteOrderEntity& order) const
{
    // An order can be submitted once it has lines; when the store's isCustomerOnShow flag is set
    // it also needs a non-blank customer name. With the flag set, an order with lines and an empty
    // name cannot be submitted.
    const bool customerOnShow = QuoteOrderStore::sharedQuoteOrderStore()->isCustomerOnShow;
    return order.hasItems() && (!customerOnShow || !isBlank(order.customerName));
}

std::shared_ptr<QuoteOrderEntity> QuoteOrderHistoryController::orderAt(long row) const
{
    // Out-of-range rows, including -1, give null, and every caller returns on null.
    if (row < 0 || row >= static_cast<long>(m_selectOrders.size()))
        return nullptr;
    return m_selectOrders[static_cast<size_t>(row)];
}

void QuoteOrderHistoryController::refresh()
{
    if (!m_tableOrders)
        return;
    // Type 2 is the UNSUBMITTED segment, where loading older orders is turned off; ALL and
    // SUBMITTED keep it.
    m_tableOrders->setLoadMoreEnable(m_currentShowType != 2);
    m_tableOrders->setRefreshEnable(false);
    m_selectOrders
        = QuoteOrderStore::sharedQuoteOrderStore()->fetchQuoteOrdersCondition(m_currentShowType, m_searchBar->text());
    // Submit-all is shown only while at least one listed order (under the current filter and
    // search) is not uploaded and passes canSubmit.
    bool anyToSubmit = false;
    for (const auto& order : m_selectOrders) {
        if (order && !order->isUploaded() && canSubmit(*order)) {
            anyToSubmit = true;
            break;
        }
    }
    m_btnSubmitAll->setHidden(!anyToSubmit);
    m_tableOrders->reloadData();
}

long QuoteOrderHistoryController::tableViewNumberOfRowsInSection(UITableView&, long)
{
    return static_cast<long>(m_selectOrders.size());
}

std::shared_ptr<UITableViewCell> QuoteOrderHistoryController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<QuoteOrderHistoryTableViewCell>(
        table.dequeueReusableCellWithIdentifier(QuoteOrderHistoryTableViewCell::kReuseIdentifier));
    if (!cell)
        cell = std::make_shared<QuoteOrderHistoryTableViewCell>(
            UITableViewCellStyleDefault, std::string(QuoteOrderHistoryTableViewCell::kReuseIdentifier));
    // Cleared before the early return so a reused cell never keeps the previous order's signed
    // mark.
    cell->setIsSigned(false);
    const long row = path.row();
    auto order = orderAt(row);
    if (!order)
        return cell;
    auto weak = weakSelf<QuoteOrderHistoryController>();
    // For row 3 the tag is 4503; columnLongPressed reads the tag at press time, so a reused cell
    // still points at its current row.
    cell->setTag(kRowTagBase + row);
    // Cells are reused, so the long-press recognizer is added only once per cell; the 0.7 s hold
    // distinguishes it from a tap that opens the order.
    if (cell->gestureRecognizers().empty()) {
        auto press = std::make_shared<UILongPressGestureRecognizer>([weak](UIGestureRecognizer& gesture) {
            if (auto self = weak.lock())
                self->columnLongPressed(gesture);
        });
        press->minimumPressDuration = 0.7;
        cell->addGestureRecognizer(press);
    }
    cell->setOderNumber(order->number.value_or(std::string()));
    cell->setStrOrderTime(order->mdate);
    cell->setCustomer(order->customerName.value_or(std::string()));
    cell->setNote(order->customerNote());
    // An order without lines shows its total without a currency sign.
    if (!order->hasItems())
        order->currency.reset();
    cell->setStrPrice(order->strDiscount());

    auto submit = cell->btnSubmit();
    if (order->isUploaded()) {
        submit->setHidden(true);
    } else {
        submit->setTag(kRowTagBase + row);
        submit->setHidden(false);
        // A reused cell's button would otherwise gather one handler per reuse and submit more than
        // once.
        submit->removeAllTargets();
        submit->addTarget(UIControlEventTouchUpInside, [weak](UIControl& sender, UIEvent*) {
            if (auto self = weak.lock())
                self->btnSubmitClick(sender.tag());
        });
        submit->setEnabled(canSubmit(*order));
    }
    cell->setIsSigned(!isBlank(order->signature));
    // The tint shows only on the row the copy/delete pop-up was opened for, and only while the
    // table's cellIsSelected flag is set.
    cell->tintView()->setHidden(!(row == m_selectedRow && m_tableOrders->cellIsSelected));
    return cell;
}

// ---- Opening orders ----

void QuoteOrderHistoryController::pushEditor(int state, std::shared_ptr<QuoteOrderEntity> order, bool changed)
{
    // The changed flag is set only for an order the catalogue started; there is no push when the
    // screen has no navigation controller.
    auto editor = std::make_shared<QuoteOrderViewController>();
    editor->setState(state);
    editor->setQuoteOrder(std::move(order));
    if (changed)
        editor->setIsOrderChanged(true);
    if (auto navigation = navigationController())
        navigation->pushViewControllerAnimated(editor, true);
}

void QuoteOrderHistoryController::btnNewOrderClick()
{
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    auto order = store->createNewQuoteOrder();
    // Clears any pending catalogue order so openPendingOrder does not push a second editor on the
    // next appearance.
    store->addQuoteOrder.reset();
    pushEditor(QuoteOrderViewController::StateNew, order, false);
}

void QuoteOrderHistoryController::openPendingOrder()
{
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    // Runs only when the store holds an order from the catalogue; the flag is cleared after the
    // push so it opens once.
    if (!store->addQuoteOrder)
        return;
    auto order = store->createNewQuoteOrder();
    pushEditor(QuoteOrderViewController::StateNew, order, true);
    store->addQuoteOrder.reset();
}

void QuoteOrderHistoryController::tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath& path)
{
    auto order = orderAt(path.row());
    if (!order)
        return;
    // Uploaded orders open in StateUploaded, all others in StateStored.
    order->isInEdit = false;
    pushEditor(order->isUploaded() ? QuoteOrderViewController::StateUploaded : QuoteOrderViewController::StateStored,
        order, false);
}

void QuoteOrderHistoryController::Selectbutton()
{
    m_currentShowType = static_cast<int>(m_segment->selectedSegmentIndex());
    refresh();
}

void QuoteOrderHistoryController::searchBarTextDidChange(UISearchBar&, const std::string&) { refresh(); }

void QuoteOrderHistoryController::searchBarSearchButtonClicked(UISearchBar& searchBar)
{
    // A blank search was already listed by searchBarTextDidChange; the keyboard closes either way.
    if (!isBlank(searchBar.text()))
        refresh();
    searchBar.resignFirstResponder();
}

// ---- Submitting ----

void QuoteOrderHistoryController::btnSubmitClick(long tag)
{
    // Submit buttons carry the same kRowTagBase-plus-row tag as their cell; the result arrives in
    // finishedUploadQuoteOrdersMessage, which ends the wait.
    auto order = orderAt(tag - kRowTagBase);
    if (tag < kRowTagBase || !order)
        return;
    MessageBox::sharedInstance()->BeginBlockWait(text("SUBMITINGORDER"), 20);
    QuoteOrderStore::sharedQuoteOrderStore()->startUploadQuoteOrder(order->serial);
}

void QuoteOrderHistoryController::btnSubmitAllClick()
{
    MessageBox::sharedInstance()->BeginBlockWait(text("SUBMITINGORDER"), 20);
    // Passes 0 rather than one order's serial; the list refreshes when the result comes back.
    QuoteOrderStore::sharedQuoteOrderStore()->startUploadQuoteOrder(0);
}

void QuoteOrderHistoryController::showAlert(const std::string& message)
{
    auto alert = std::make_shared<UIAlertView>(
        text("NOTIFICATION"), message, std::weak_ptr<UIAlertViewDelegate>(), text("OK"));
    alert->show();
}

void QuoteOrderHistoryController::showReloginAlert(const std::string& message)
{
    // Cancel is index 0 and LOGOUTSETTINGS is the first other button; the tag lets
    // alertViewClickedButtonAtIndex tell this alert from delete confirmations, whose tags start at
    // kRowTagBase.
    auto alert = std::make_shared<UIAlertView>(text("NOTIFICATION"), message,
        std::static_pointer_cast<UIAlertViewDelegate>(protect<QuoteOrderHistoryController>()), text("CANCEL"),
        std::vector<std::string> { text("LOGOUTSETTINGS") });
    alert->setTag(kReloginAlertTag);
    alert->show();
}

void QuoteOrderHistoryController::finishedUploadQuoteOrdersMessage(
    const std::optional<std::string>& status, const std::optional<std::string>& message)
{
    // The wait started by either submit button ends first, whatever the outcome.
    MessageBox::sharedInstance()->EndBlockWait();
    if (status == std::optional<std::string>("200")) {
        // Only status "200" counts as success; the refresh updates submit buttons and the
        // submit-all button for orders that are now uploaded.
        refresh();
        showAlert(text("SUCCESSFULLYSUBMIT"));
        return;
    }
    // A missing message shows an empty alert; a message equal to the text under key "101" gets the
    // alert that can lead to the login page.
    const std::string said = message.value_or(std::string());
    if (said == text("101"))
        showReloginAlert(said);
    else
        showAlert(said);
}

// ---- Older orders ----

void QuoteOrderHistoryController::pullTableViewDidTriggerLoadMore(PullTableView&)
{
    // Waits kLoadMoreDelay (1 s), once, then asks the store for ten older orders; the block does
    // not capture the controller, and the answer comes through
    // finishedSyncHistoryQuoteOrdersMessage.
    NSTimer::scheduledTimerWithTimeInterval(
        kLoadMoreDelay, false, [](NSTimer&) { QuoteOrderStore::sharedQuoteOrderStore()->getLastTenOrderHistory(); });
}

void QuoteOrderHistoryController::finishedSyncHistoryQuoteOrdersMessage(
    const std::optional<std::string>& status, const std::optional<std::string>& message)
{
    // The loading indicator stops in every case, including when the store reports it has reached
    // the end.
    if (m_tableOrders)
        m_tableOrders->setPullTableIsLoadingMore(false);
    if (status == std::optional<std::string>("200")) {
        if (message == std::optional<std::string>(QuoteOrderStore::kReachEnd))
            return;
        refresh();
        // After a successful fetch the table scrolls to its last row; with 25 rows it scrolls to
        // row 24.
        const long rows = m_tableOrders->numberOfRowsInSection(0);
        if (rows > 0)
            m_tableOrders->scrollToRowAtIndexPathAtScrollPositionAnimated(
                NSIndexPath::indexPathForRowInSection(rows - 1, 0), UITableViewScrollPositionBottom, true);
        return;
    }
    // Other failures leave the list unchanged without an alert.
    if (status && message && *message == text("101"))
        showReloginAlert(*message);
}

// ---- Copy and delete ----

void QuoteOrderHistoryController::columnLongPressed(UIGestureRecognizer& gesture)
{
    // Acts only when the press begins, so one hold opens one pop-up rather than one per movement
    // or release.
    if (gesture.state() == UIGestureRecognizerStateChanged || gesture.state() == UIGestureRecognizerStateEnded)
        return;
    auto held = gesture.view();
    if (!held || held->tag() < kRowTagBase)
        return;
    const long row = held->tag() - kRowTagBase;
    auto order = orderAt(row);
    if (!order)
        return;

    auto pop = std::make_shared<HistoryEditPopController>();
    pop->cellTag = static_cast<int>(row);
    pop->setDelegate(
        std::static_pointer_cast<HistoryEditPopControllerDelegate>(protect<QuoteOrderHistoryController>()));
    // Any earlier pop-up is closed before the new one replaces it.
    dismissEditPopover();
    m_editPopover = std::make_shared<UIPopoverController>(pop);
    m_editPopover->setDelegate(
        std::static_pointer_cast<UIPopoverControllerDelegate>(protect<QuoteOrderHistoryController>()));
    m_editPopover->setPopoverContentSize(CGSizeMake(121, 34));

    const CGPoint touch = gesture.locationInView(view());
    const CGRect cellFrame = held->frame();
    // Compares the cell's top with the visible table top. For a cell at y 600 with the table
    // scrolled by 300, 300 is under 400, so the arrow points up from 20 points above the cell; at
    // 450 or more it points down from 20 points below.
    const bool nearTop = cellFrame.origin.y - m_tableOrders->contentOffset().y < 400;
    const CGRect anchor
        = CGRectMake(touch.x, nearTop ? cellFrame.origin.y - 20 : cellFrame.origin.y + 20, 1, cellFrame.size.height);
    m_editPopover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        anchor, m_tableOrders, nearTop ? UIPopoverArrowDirectionUp : UIPopoverArrowDirectionDown, true);

    // The order itself is kept, not the row, so copy and delete act on it even after a refresh
    // reorders the list.
    m_popupOrder = order;
    m_selectedRow = static_cast<int>(row);
    m_tableOrders->cellIsSelected = true;
    if (auto cell = std::dynamic_pointer_cast<QuoteOrderHistoryTableViewCell>(held))
        cell->tintView()->setHidden(false);
}

void QuoteOrderHistoryController::dismissEditPopover()
{
    if (m_editPopover)
        m_editPopover->dismissPopoverAnimated(true);
    // Reset after dismissing so a later dismiss callback for that pop-up no longer matches
    // m_editPopover.
    m_editPopover.reset();
}

void QuoteOrderHistoryController::clearHighlight()
{
    if (m_tableOrders) {
        // Hides the tint on the highlighted row if it is on screen; clearing cellIsSelected keeps
        // it hidden when rows are reloaded.
        auto cell = std::dynamic_pointer_cast<QuoteOrderHistoryTableViewCell>(
            m_tableOrders->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(m_selectedRow, 0)));
        if (cell)
            cell->tintView()->setHidden(true);
        m_tableOrders->cellIsSelected = false;
    }
}

void QuoteOrderHistoryController::historyOrderCopy(int)
{
    // Holds the controller for the whole call, since the store call, alert and refresh run from
    // its pop-up's delegate callback.
    auto keep = protect<QuoteOrderHistoryController>();
    dismissEditPopover();
    clearHighlight();
    // The order the pop-up was opened for, wherever a refresh has moved its row.
    auto order = std::move(m_popupOrder);
    // A copy that could not be stored is said, not left for the list to show by its absence.
    if (order && QuoteOrderStore::sharedQuoteOrderStore()->copyQuoteOrderEntity(order).failed())
        showAlert(text("FAILED"));
    // Refreshes on success or failure so a stored copy appears in the list.
    refresh();
}

void QuoteOrderHistoryController::historyOrderDelete(int)
{
    // Taken out first so the order is asked about once; the highlight stays until the confirmation
    // is answered, and clearHighlight then runs in alertViewClickedButtonAtIndex.
    auto order = std::move(m_popupOrder);
    dismissEditPopover();
    if (order)
        askToDelete(order);
}

void QuoteOrderHistoryController::tableViewCommitEditingStyleForRowAtIndexPath(
    UITableView&, UITableViewCellEditingStyle, const NSIndexPath& path)
{
    // A swipe delete goes through the same confirmation as the pop-up.
    if (auto order = orderAt(path.row()))
        askToDelete(order);
}

std::optional<std::string> QuoteOrderHistoryController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    UITableView&, const NSIndexPath&)
{
    return text("DELETE");
}

void QuoteOrderHistoryController::askToDelete(const std::shared_ptr<QuoteOrderEntity>& order)
{
    long row = 0;
    // Finds the order's row by pointer; if it is not listed, row ends at the list size, still
    // giving a tag of at least kRowTagBase.
    while (row < static_cast<long>(m_selectOrders.size()) && m_selectOrders[static_cast<size_t>(row)] != order)
        ++row;
    // The id is what the answer acts on, read once and cleared in alertViewClickedButtonAtIndex.
    m_deleteSerial = order->serial;
    auto alert = std::make_shared<UIAlertView>(text("NOTIFICATION"), text("AREYOUSUREDELETEORDER"),
        std::static_pointer_cast<UIAlertViewDelegate>(protect<QuoteOrderHistoryController>()), text("CANCEL"),
        std::vector<std::string> { text("OK") });
    alert->setTag(kRowTagBase + row);
    // OK, the first other button, is shown as destructive.
    alert->setDestructiveButtonIndex(alert->firstOtherButtonIndex());
    alert->show();
}

void QuoteOrderHistoryController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex)
{
    auto keep = protect<QuoteOrderHistoryController>();
    if (alert.tag() == kReloginAlertTag) {
        // Only LOGOUTSETTINGS leads to the login page; Cancel just closes the alert.
        if (buttonIndex == alert.firstOtherButtonIndex()) {
            if (auto app = CorvelleAppDelegate::sharedAppDelegate())
                app->showLoginPage();
        }
        return;
    }
    if (alert.tag() < kRowTagBase || !m_tableOrders)
        return;
    // Taken and cleared before acting, so one confirmation deletes at most once.
    const auto serial = m_deleteSerial;
    m_deleteSerial.reset();
    // Index 1 is OK; index 0 is Cancel.
    if (buttonIndex == 1 && serial) {
        // The order asked about, found again by its id: a refresh since may have moved or removed it.
        long row = -1;
        for (size_t i = 0; i < m_selectOrders.size(); ++i) {
            if (m_selectOrders[i] && m_selectOrders[i]->serial == *serial)
                row = static_cast<long>(i);
        }
        if (row >= 0) {
            if (QuoteOrderStore::sharedQuoteOrderStore()->removeQuoteOrder(*serial)) {
                const size_t before = m_selectOrders.size();
                m_selectOrders = QuoteOrderStore::sharedQuoteOrderStore()->fetchQuoteOrdersCondition(
                    m_currentShowType, m_searchBar->text());
                // The deleted row is animated away only when the list shrank by exactly one (10 to
                // 9); otherwise the refresh alone reloads the table.
                if (m_selectOrders.size() + 1 == before)
                    m_tableOrders->deleteRowsAtIndexPathsWithRowAnimation(
                        { NSIndexPath::indexPathForRowInSection(row, 0) }, UITableViewRowAnimationFade);
                refresh();
            } else {
                // The order stays listed when the store could not remove it.
                showAlert(text("FAILED"));
            }
        }
    }
    clearHighlight();
}

void QuoteOrderHistoryController::popoverControllerDidDismissPopover(UIPopoverController& popover)
{
    // Only the current pop-up closing counts; the highlight goes and the kept order is dropped so
    // no later copy or delete applies to it.
    if (m_editPopover && &popover == m_editPopover.get()) {
        clearHighlight();
        m_popupOrder.reset();
    }
}
