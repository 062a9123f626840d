/*
 * This is the quote-order editor. It has a header with the order time, a note, the customer and
 * the address, a table of order lines, and a footer with the totals, the order discount, Save,
 * Submit and View PDF. The state (new, stored, uploaded) and the order's isInEdit flag decide
 * which controls are editable, and each control writes straight into m_quoteOrder while
 * m_isOrderChanged records that something changed. Save and Submit first end field editing, then
 * may ask whether to add a new customer, and then go through runFlow. runFlow replaces the stored
 * order in QuoteOrderStore and marks it stored. The store's curQuoteOrder is the order the
 * catalogue adds to, and the tab badge shows its line count; it is set while an order is edited
 * and released when the order is stored or left. hasUnsavedWork, askAboutUnsavedWork and
 * keepUnsavedWork let a sign-out or a window close settle the order being written.
 */
#include "Classes/QuoteOrder/QuoteOrderViewController.h"

#include "Classes/Catalog/ProductAttributeView.h"
#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Customer/CustomerDataModel.h"
#include "Database/PersonInfo.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/IconButton.h"
#include "Classes/Frame/FreeDismissAlertView.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/Frame/MessageBox.h"
#include "Classes/Frame/NumericInputValidator.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/RKTextField.h"
#include "Classes/Frame/SearchResultTableView.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/QuoteOrder/AddressTableViewController.h"
#include "Classes/QuoteOrder/DiscountPopController.h"
#include "Classes/QuoteOrder/QuoteOrderItemsTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderPDFViewController.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Classes/QuoteOrder/QuoteOrderThumbnailCache.h"
#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Database/SharedNames.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/QuartzCore/CAAnimation.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"

#include <algorithm>
#include <utility>

namespace {

// The line table fills the space between the column title bar (ending at 190) and the footer bar
// at rest (190 + 442 = 632).
constexpr CGRect kTableFrame { { 0, 190 }, { 1024, 442 } };
constexpr CGRect kFooterFrame { { 0, 632 }, { 1024, 50 } };
// The footer bar's y when it is lifted above the keyboard: one place for simplified Chinese input
// and one for any other input.
constexpr CGFloat kChineseBarY = 292;
constexpr CGFloat kOtherBarY = 346;

// For example, key "NOTE" gives its translated text followed by a colon.
std::string labelText(const std::string& key) { return stringWithFormat("%@:", text(key)); }

std::string withoutGrouping(const std::string& s)
{
    // Strips grouping commas, so "1,234.50" becomes "1234.50". A failed strip gives an empty
    // string.
    return PublicFunction::stringRemoveTagStrTag(s, std::string(",")).value_or(std::string());
}

// Chooses the Chinese address order and the Chinese signed stamp throughout this screen.
bool isChinese() { return LanguageManager::sharedInstance()->currentLanguage() == 2; }

// Gives the line table a frame. A table given its room back keeps no offset
// past its lines: a line lifted to the top of the short table while it was
// edited must not leave the first lines hidden once the table is tall again.
void placeTable(UITableView& table, CGRect frame)
{
    table.setFrame(frame);
    const CGPoint offset = table.contentOffset();
    // When the lines are shorter than the table, the maximum offset can fall below the minimum, so
    // the larger of the two is the limit.
    const CGFloat most = std::max(table.minimumContentOffset().y, table.maximumContentOffset().y);
    // Only lowers an offset that is too far; a table that is scrolled within range keeps its
    // place.
    if (offset.y > most)
        table.setContentOffset(CGPointMake(offset.x, most));
}

// Lines read from the store may share one product record; a line gets a copy
// of its own before anything changes it, so its change stays with it.
std::shared_ptr<corvelle_product_Entity> ownProduct(const corvelle_product_Entity& product)
{
    // Copy-constructs the record, so later changes touch this line only.
    return std::make_shared<corvelle_product_Entity>(product);
}

// Keyboard frame notifications, rounded field borders and one-shot keyboard polling are used only
// from system version 5 on.
bool systemFromFive() { return PublicFunction::getDeviceVersion() >= 5.0f; }

std::shared_ptr<UILabel> makeLabel(CGRect frame, const std::shared_ptr<UIFont>& font)
{
    auto label = std::make_shared<UILabel>(frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    return label;
}

// A value field sits on its caption's line in the value labels' font: a field
// without a border would otherwise keep its small default text at its top,
// above the caption beside it, whenever the order is read only.
void valueLook(UITextField& field)
{
    field.setFont(UIFont::systemFontOfSize(16));
    field.setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
}

std::shared_ptr<UIImageView> skinImage(CGRect frame, const char* name)
{
    auto view = std::make_shared<UIImageView>(frame);
    view->setImage(SkinManager::skinFromImageName(std::string(name)));
    return view;
}

// Null means the name is treated as a new customer. That happens when there is no data model or
// customer model, when the name is blank, or when the model finds no customer for it.
std::shared_ptr<corvelle_customer_Entity> storedCustomerNamed(const std::optional<std::string>& name)
{
    auto data = DataAccessManager::sharedDataModel();
    if (!data || !data->customerModel() || isBlank(name))
        return nullptr;
    return data->customerModel()->getCustomerByCustomerName(name);
}

std::string valueOf(const std::map<std::string, std::string>& address, const char* key)
{
    // A missing key gives an empty string, so a default address without a part clears that part of
    // the order instead of keeping the old one.
    auto it = address.find(key);
    return it == address.end() ? std::string() : it->second;
}

void takeAddress(QuoteOrderEntity& order, const std::map<std::string, std::string>& address)
{
    // All six parts are overwritten together, so no part of a previous customer's address
    // survives.
    order.customerAddress = valueOf(address, "Address");
    order.city = valueOf(address, "City");
    order.state = valueOf(address, "State/Province/Region");
    order.zip_code = valueOf(address, "Zip Code");
    order.phoneNumber = valueOf(address, "Phone");
    order.bankAccount = valueOf(address, "Bank Account");
}

std::vector<SearchResultTableView::Row> rowsOf(const std::vector<std::shared_ptr<PersonInfo>>& people)
{
    // Each person becomes one search result row, in the same order.
    return std::vector<SearchResultTableView::Row>(people.begin(), people.end());
}

}  // namespace

QuoteOrderViewController::QuoteOrderViewController() = default;

QuoteOrderViewController::~QuoteOrderViewController()
{
    // Removes the keyboard observers added in viewAfterFirstDidLoad and stops the footer's
    // keyboard poll.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    if (m_timer)
        m_timer->invalidate();
}

// ---- Views ----

void QuoteOrderViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Control targets and delegates capture a weak pointer, so the screen's own controls do not
    // keep it alive.
    auto weak = weakSelf<QuoteOrderViewController>();
    view()->setBackgroundColor(UIColor::whiteColor());

    m_imgTitleBar = skinImage(CGRectMake(0, 0, 1024, 44), "topbar-bg.png");
    view()->addSubview(m_imgTitleBar);
    m_imgHeader = skinImage(CGRectMake(0, 44, 1024, 100), "quote-topbar.png");
    view()->addSubview(m_imgHeader);
    m_lblTitle = makeLabel(CGRectMake(446, 7, 132, 30), UIFont::fontWithNameSize("Helvetica-Bold", 20));
    m_lblTitle->setTextColor(UIColor::whiteColor());
    m_lblTitle->setTextAlignment(UITextAlignmentCenter);
    view()->addSubview(m_lblTitle);

    // The Back-style button that leaves for the order list through btnOrderListClick.
    m_btnOrderList = std::make_shared<UIButton>(CGRectMake(8, 5, 100, 34));
    PublicFunction::initializeToBackButtonHeight34(m_btnOrderList);
    m_btnOrderList->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->btnOrderListClick();
    });
    view()->addSubview(m_btnOrderList);

    buildHeader();
    buildLineHeader();

    m_tableItems = std::make_shared<UITableView>(kTableFrame, UITableViewStylePlain);
    m_tableItems->setRowHeight(100);
    m_tableItems->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    m_tableItems->setAllowsSelection(false);
    m_tableItems->setDataSource(std::static_pointer_cast<UITableViewDataSource>(weak.lock()));
    m_tableItems->setDelegate(std::static_pointer_cast<UITableViewDelegate>(weak.lock()));
    auto background = std::make_shared<UIView>(CGRectMake(0, 0, 1024, 442));
    background->setBackgroundColor(UIColor::whiteColor());
    // The signed stamp sits in the table's background view. It stays at the lower right of the
    // line area while lines scroll over it, and is hidden until the order is signed.
    m_signedView = std::make_shared<UIImageView>(CGRectMake(820, 342, 164, 87));
    m_signedView->setContentMode(UIViewContentModeBottomRight);
    m_signedView->setHidden(true);
    m_signedView->setTag(kSignatureTag);
    background->addSubview(m_signedView);
    m_tableItems->setBackgroundView(background);

    // The Add Products bar is the table's footer view, so it follows the last line.
    m_newProductView = std::make_shared<UIView>(CGRectMake(0, 0, 1024, 80));
    m_newProductView->setTag(kNewProductBarTag);
    m_newProductButton = std::make_shared<UIButton>(CGRectMake(30, 15, 200, 50));
    m_newProductButton->titleLabel()->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 16));
    m_newProductButton->setTitleColorForState(UIColor::grayColor(), UIControlStateNormal);
    m_newProductButton->setImageForState(
        SkinManager::skinFromImageName(std::string("icon-add.png")), UIControlStateNormal);
    m_newProductButton->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->btnNewProductClick();
    });
    m_newProductView->addSubview(m_newProductButton);
    m_tableItems->setTableFooterView(m_newProductView);
    // The table is added before the footer, so the footer bar lies above it when it rises over the
    // lines.
    view()->addSubview(m_tableItems);

    buildFooter();

    // The customer search results appear in a popover anchored to the customer name field.
    m_tableResult = std::make_shared<SearchResultTableView>();
    m_tableResult->setDelegate(std::static_pointer_cast<SearchResultTableDelegate>(weak.lock()));
    m_popResult = std::make_shared<UIPopoverController>(m_tableResult);
    m_popResult->setDelegate(std::static_pointer_cast<UIPopoverControllerDelegate>(weak.lock()));
    m_popResult->setPopoverContentSize(CGSizeMake(263, 200));

    m_discountController = std::make_shared<DiscountPopController>();
    m_discountController->setDelegate(std::static_pointer_cast<DiscountPopControllerDelegate>(weak.lock()));
    m_discountController->view()->setBackgroundColor(UIColor::whiteColor());
    // The order discount rate is edited in a small popover; its delegate reports through
    // discountRatChanged and discountWillEndInput.
    m_popDiscountRat = std::make_shared<UIPopoverController>(m_discountController);
    m_popDiscountRat->setPopoverContentSize(CGSizeMake(125, 50));

    // The texts are set before the state decides which controls are enabled, so the Save or Edit
    // title and the note placeholder follow setButtonsEnable afterwards.
    setTexts();
    // An uploaded order is only shown: Discount, Save and Submit are hidden and nothing can be
    // added.
    if (m_state == StateUploaded) {
        setButtonsEnable(false);
        m_newProductView->setHidden(true);
        setButtonsHidden(true);
    }
    // viewAfterFirstDidLoad runs only on the first load, so a view that loads again does not
    // register its observers twice.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void QuoteOrderViewController::viewAfterFirstDidLoad()
{
    BaseViewController::viewAfterFirstDidLoad();
    auto weak = weakSelf<QuoteOrderViewController>();
    auto& center = NSNotificationCenter::defaultCenter();
    // Before version 5, the repeating poll started in textFieldDidBeginEditing follows input
    // language changes instead of this notification.
    if (systemFromFive()) {
        center.addObserver(this, UIKeyboardWillChangeFrameNotification, [weak](const NSNotification&) {
            if (auto self = weak.lock())
                self->changekeyBoardFrame();
        });
    }
    // When the keyboard hides, the table gets its full height back and an offset past its lines is
    // pulled back.
    center.addObserver(this, UIKeyboardWillHideNotification, [weak](const NSNotification&) {
        auto self = weak.lock();
        if (!self || !self->m_tableItems)
            return;
        auto table = self->m_tableItems;
        UIView::animateWithDuration(0.3, [table] { placeTable(*table, kTableFrame); });
    });
}

void QuoteOrderViewController::buildHeader()
{
    auto weak = weakSelf<QuoteOrderViewController>();
    const auto bold = UIFont::boldSystemFontOfSize(16);
    m_lblOrderTime = makeLabel(CGRectMake(20, 59, 100, 30), bold);
    m_lblOrderTimeValue = makeLabel(CGRectMake(120, 59, 160, 30), UIFont::systemFontOfSize(16));
    m_lblNote = makeLabel(CGRectMake(380, 59, 60, 30), bold);
    m_lblCustomer = makeLabel(CGRectMake(20, 99, 90, 30), bold);
    m_lblAddress = makeLabel(CGRectMake(380, 99, 130, 30), bold);

    // Shared setup for the three header fields: the value font, a 7-point left pad, this
    // controller as delegate, and no autocorrection for names and addresses.
    const auto field = [&](CGRect frame, long tag) {
        auto f = std::make_shared<UITextField>(frame);
        f->setTag(tag);
        valueLook(*f);
        // Read only, without its border, a value keeps the place it is typed
        // in, clear of a caption that fills its box ("Customers:").
        f->setLeftView(std::make_shared<UIView>(CGRectMake(0, 0, 7, 30)));
        f->setLeftViewMode(UITextFieldViewModeAlways);
        f->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(weak.lock()));
        f->autocorrectionType = UITextAutocorrectionTypeNo;
        return f;
    };
    m_txtNote = field(CGRectMake(455, 59, 550, 30), kNoteTag);
    m_txtNote->setClearButtonMode(UITextFieldViewModeWhileEditing);
    m_txtCustomerName = field(CGRectMake(110, 99, 220, 30), kCustomerNameTag);
    m_txtCustomerName->setClearButtonMode(UITextFieldViewModeWhileEditing);
    // The address field has no clear button because it is never typed in:
    // textFieldShouldBeginEditing opens the address editor or refuses.
    m_txtAddress = field(CGRectMake(455, 99, 550, 30), kAddressTag);

    for (const auto& v : std::initializer_list<std::shared_ptr<UIView>> { m_lblOrderTime, m_lblOrderTimeValue,
             m_lblNote, m_txtNote, m_lblCustomer, m_txtCustomerName, m_lblAddress, m_txtAddress })
        view()->addSubview(v);
}

void QuoteOrderViewController::buildLineHeader()
{
    m_imgLineHeader = skinImage(CGRectMake(0, 144, 1024, 46), "titlebar.png");
    // Seven column titles in the title bar. Their order must match the seven keys in setTexts,
    // which sets title i from key i.
    const std::pair<CGFloat, CGFloat> places[]
        = { { 125, 80 }, { 340, 100 }, { 470, 80 }, { 570, 80 }, { 665, 80 }, { 755, 140 }, { 900, 120 } };
    for (const auto& [x, width] : places) {
        auto title = makeLabel(CGRectMake(x, 0, width, 46), UIFont::boldSystemFontOfSize(16));
        m_imgLineHeader->addSubview(title);
        m_columnTitles.push_back(title);
    }
    view()->addSubview(m_imgLineHeader);
}

void QuoteOrderViewController::buildFooter()
{
    auto weak = weakSelf<QuoteOrderViewController>();
    auto bar = skinImage(kFooterFrame, "quote-btmbar.png");
    // An image view ignores touches by default. Without this, the footer's buttons and field would
    // never receive a tap.
    bar->setUserInteractionEnabled(true);
    bar->setTag(kFooterBarTag);
    m_footerBar = bar;

    m_lblOriginalTotal = makeLabel(CGRectMake(20, 5, 110, 40), UIFont::boldSystemFontOfSize(16));
    m_lblOriginalTotalValue = makeLabel(CGRectMake(135, 5, 140, 40), UIFont::systemFontOfSize(16));
    m_lblOriginalTotalValue->setTag(kOriginalTotalTag);
    m_btnDiscount = std::make_shared<UIButton>(CGRectMake(280, 5, 40, 40));
    m_btnDiscount->setTag(kDiscountButtonTag);
    m_btnDiscount->setImageForState(
        SkinManager::skinFromImageName(std::string("Icon_Discount_30x30.png")), UIControlStateNormal);
    m_btnDiscount->imageEdgeInsets = UIEdgeInsetsMake(5, 5, 5, 5);
    m_btnDiscount->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->btnDiscountClick();
    });
    m_lblDiscountedTotal = makeLabel(CGRectMake(330, 5, 140, 40), UIFont::boldSystemFontOfSize(16));
    m_lblCurrency = makeLabel(CGRectMake(480, 5, 10, 40), UIFont::systemFontOfSize(13));
    m_lblCurrency->setTag(kCurrencyTag);
    // Its numeric validator is run by validate() when editing ends and when Save or Submit checks
    // the open field.
    m_txtDiscountedTotal = std::make_shared<RKTextField>(CGRectMake(490, 11, 140, 30));
    m_txtDiscountedTotal->setTag(kDiscountedTotalTag);
    valueLook(*m_txtDiscountedTotal);
    m_txtDiscountedTotal->setInputValidator(std::make_shared<NumericInputValidator>());
    m_txtDiscountedTotal->setClearButtonMode(UITextFieldViewModeWhileEditing);
    m_txtDiscountedTotal->keyboardType = UIKeyboardTypeNumberPad;
    m_txtDiscountedTotal->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(weak.lock()));

    // Each footer button calls the given member function on the screen while it is still alive.
    const auto button = [&](CGRect frame, void (QuoteOrderViewController::*action)()) {
        auto b = std::make_shared<UIButton>(frame);
        PublicFunction::initializeToButtonHeight34(b);
        b->addTarget(UIControlEventTouchUpInside, [weak, action](UIControl&, UIEvent*) {
            if (auto self = weak.lock())
                ((*self).*action)();
        });
        return b;
    };
    m_btnSave = button(CGRectMake(660, 7, 80, 34), &QuoteOrderViewController::btnSaveClick);
    // The tag, kSaveTag or kEditTag, decides whether the button saves or reopens the order for
    // editing; btnSaveClick and setTexts read it.
    m_btnSave->setTag(kSaveTag);
    m_btnSubmit = button(CGRectMake(770, 7, 80, 34), &QuoteOrderViewController::btnSubmitClick);
    m_btnViewPdf = button(CGRectMake(880, 7, 120, 34), &QuoteOrderViewController::btnViewPdfClick);

    for (const auto& v :
        std::initializer_list<std::shared_ptr<UIView>> { m_lblOriginalTotal, m_lblOriginalTotalValue, m_btnDiscount,
            m_lblDiscountedTotal, m_lblCurrency, m_txtDiscountedTotal, m_btnSave, m_btnSubmit, m_btnViewPdf })
        m_footerBar->addSubview(v);
    view()->addSubview(m_footerBar);
}

void QuoteOrderViewController::setTexts()
{
    m_lblTitle->setText(text("QUOTEORDER"));
    m_btnOrderList->setTitleForState(text("ORDERLIST"), UIControlStateNormal);
    m_lblOrderTime->setText(labelText("ORDERTIME"));
    m_lblNote->setText(labelText("NOTE"));
    m_lblCustomer->setText(labelText("CUSTOMER"));
    m_lblAddress->setText(labelText("ADDRESS"));
    const char* columns[]
        = { "PRODUCT", "DETAILS", "QUANTITY", "ITEMPRICE", "DISCOUNT", "DISCOUNTEDPRICE", "ITEMIZEDTOTAL" };
    // Relies on m_columnTitles having no more entries than the seven keys.
    for (size_t i = 0; i < m_columnTitles.size(); ++i)
        m_columnTitles[i]->setText(text(columns[i]));
    m_lblOriginalTotal->setText(labelText("ORIGINALTOTAL"));
    m_lblDiscountedTotal->setText(labelText("DISCOUNTEDTOTAL"));
    // The title comes from the tag, so a language change keeps Edit as Edit.
    m_btnSave->setTitleForState(text(m_btnSave->tag() == kEditTag ? "EDIT" : "SAVE"), UIControlStateNormal);
    m_btnSubmit->setTitleForState(text("SUBMIT"), UIControlStateNormal);
    m_btnViewPdf->setTitleForState(text("VIEWINPDF"), UIControlStateNormal);
    m_newProductButton->setTitleForState(text("ADDPRODUCTS"), UIControlStateNormal);
    // A read-only note shows no placeholder.
    m_txtNote->setPlaceholder(m_txtNote->isEnabled() ? text("NOTEPLACEHOLDER") : std::string());
    m_signedView->setImage(UIImage::imageNamed(isChinese() ? "icon_signed_cn.png" : "icon_signed_en.png"));
}

void QuoteOrderViewController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    if (!isViewLoaded())
        return;
    setTexts();
    // The address parts are joined again in the new language's order and separators. A blank field
    // stays blank.
    if (!isBlank(m_txtAddress->text()))
        m_txtAddress->setText(getNewAddressValues());
    // The order's time is written in the language's date format.
    if (m_quoteOrder)
        m_lblOrderTimeValue->setText(m_quoteOrder->mdateShow());
}

void QuoteOrderViewController::hightVersionViewDidUnload()
{
    // The pop-ups go; the controls stay with the view, which the store's
    // replies may still reach while another screen covers this one.
    stopKeyboardPoll();
    if (m_popResult)
        m_popResult->dismissPopoverAnimated(false);
    if (m_popDiscountRat)
        m_popDiscountRat->dismissPopoverAnimated(false);
    if (m_popAddressEditor)
        m_popAddressEditor->dismissPopoverAnimated(false);
    // The address editor is dropped with its popover; it is built again the next time the address
    // field is tapped.
    m_popAddressEditor.reset();
    m_addressEditor.reset();
}

// ---- Appearing ----

void QuoteOrderViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    auto config = ConfigManager::sharedInstance();
    // Both settings are read on every appearance, so a change made elsewhere applies when the
    // editor shows again.
    m_isCustomerOnShow = config->isOnShow(2);
    m_couldModifyPrice = config->couldModifyPrice();
    // A synchronisation since the screen last showed may have given products other pictures.
    QuoteOrderThumbnailCache::sharedInstance().forgetImagePaths();
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    // The store reports upload results to whichever editor last appeared.
    store->setDelegate(std::static_pointer_cast<QuoteOrderStoreDelegate>(protect<QuoteOrderViewController>()));
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true);

    if (m_quoteOrder) {
        QuoteOrderEntity& order = *m_quoteOrder;
        if (m_state == StateNew) {
            // While the order is new, the customer's default address, if there is one, replaces
            // the order's each time the screen appears.
            auto address = CustomerDataModel::sharedInstance()->getDefaultAddressByCustomer(order.customerId);
            if (!address.empty())
                takeAddress(order, address);
        }
        m_txtCustomerName->setText(order.customerName.value_or(std::string()));
        m_txtNote->setText(order.customerNote());
        m_lblOrderTimeValue->setText(order.mdateShow());
        m_lblCurrency->setText(PublicFunction::flagWithCurrency(order.currency));
        m_txtAddress->setText(getNewAddressValues());
        // The stamp must be set before setButtonsEnable below, which reads it to decide whether
        // Edit is allowed.
        m_signedView->setHidden(!isSigned());
        // Back from the PDF screen, whose Back saved or dropped a signature
        // drawn there, the order's signature is as stored.
        m_signatureAsStored = order.signature;
        // Signed on the PDF screen, an order being written was stored there
        // with its signature, as signed: it is written no more.
        if (isSigned() && (m_state == StateNew || order.isInEdit))
            showOrderStored();
    }

    const std::string sign = m_quoteOrder ? PublicFunction::flagWithCurrency(m_quoteOrder->currency) : std::string();
    // A stored order being edited is editable; a stored order not being edited is read only.
    if (m_state == StateStored) {
        m_lblCurrency->setText(sign);
        if (m_quoteOrder && m_quoteOrder->isInEdit) {
            setButtonsEnable(true);
            m_newProductView->setHidden(false);
            // Lines added by the catalogue while this screen was away count as a change. For
            // example, leaving with 3 lines totalling 5 and coming back with 4 lines sets the
            // flag.
            if (linesChangedOffScreen())
                m_isOrderChanged = true;
        } else {
            setButtonsEnable(false);
            m_newProductView->setHidden(true);
        }
    } else if (m_state == StateUploaded) {
        m_lblCurrency->setText(sign);
        setButtonsEnable(false);
        m_newProductView->setHidden(true);
    } else {
        if (m_quoteOrder)
            setButtonsEnable(true);
        m_newProductView->setHidden(false);
    }
    // An order without lines shows no currency sign.
    if (m_quoteOrder && !m_quoteOrder->hasItems())
        m_lblCurrency->setText("");
}

void QuoteOrderViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // The lines and totals are drawn after the appearance, and again every time the screen shows,
    // to pick up lines the catalogue added.
    m_tableItems->reloadData();
    updateTotal();
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    // This order is made current before a new editor opens on top, so that
    // the new one's order is the current one when it shows.
    if (m_quoteOrder && m_quoteOrder->isInEdit)
        store->curQuoteOrder = m_quoteOrder;
    // A pending addQuoteOrder request in the store opens a new editor with a fresh order, without
    // animation, on top of a non-new editor. Clearing the request means it opens only once. The
    // new order starts marked as changed, so leaving it asks first.
    if (m_state != StateNew && store->addQuoteOrder) {
        auto editor = std::make_shared<QuoteOrderViewController>();
        editor->setState(StateNew);
        editor->setQuoteOrder(store->createNewQuoteOrder());
        editor->setIsOrderChanged(true);
        store->addQuoteOrder.reset();
        if (auto navigation = navigationController())
            navigation->pushViewControllerAnimated(editor, false);
    }
}

void QuoteOrderViewController::viewDidDisappear(bool animated)
{
    BaseViewController::viewDidDisappear(animated);
    if (m_quoteOrder && m_quoteOrder->isInEdit) {
        // Counts taken on leaving, compared by linesChangedOffScreen when the screen shows again.
        m_orderItemsNumber = static_cast<unsigned>(m_quoteOrder->items.size());
        m_orderQuantityTotal = quantityTotal();
    }
}

long QuoteOrderViewController::quantityTotal() const
{
    long total = 0;
    if (m_quoteOrder) {
        for (const auto& item : m_quoteOrder->items)
            total += item ? item->quantity : 0;
    }
    return total;
}

bool QuoteOrderViewController::linesChangedOffScreen() const
{
    // Two changes that leave both counts the same are not noticed. For example, one line gone and
    // another added, with the same total quantity.
    return m_quoteOrder
        && (m_quoteOrder->items.size() != m_orderItemsNumber || quantityTotal() != m_orderQuantityTotal);
}

// ---- Controls ----

bool QuoteOrderViewController::isSigned() const { return m_quoteOrder && !isBlank(m_quoteOrder->signature); }

// Editable from version 5 on means a rounded white border. Before version 5, it is a stretched
// background image with a 7-point left pad. Read only means no border, no background and no image,
// while the left pad added in buildHeader keeps the text in place.
void QuoteOrderViewController::setEditableLook(const std::shared_ptr<UITextField>& field, bool editable)
{
    if (editable) {
        if (systemFromFive()) {
            field->setBorderStyle(UITextBorderStyleRoundedRect);
            field->setBackgroundColor(UIColor::whiteColor());
        } else {
            field->setBackground(
                UIImage::imageNamed("bg_textfield.png")->stretchableImageWithLeftCapWidthTopCapHeight(7, 0));
            field->setLeftView(std::make_shared<UIView>(CGRectMake(0, 0, 7, 30)));
            field->setLeftViewMode(UITextFieldViewModeAlways);
        }
    } else {
        field->setBorderStyle(UITextBorderStyleNone);
        field->setBackgroundColor(UIColor::clearColor());
        field->setBackground(nullptr);
    }
}

void QuoteOrderViewController::setButtonsEnable(bool enable)
{
    m_btnDiscount->setEnabled(enable);
    m_btnSave->setEnabled(enable);
    // The three header fields follow enable, both in state and in look.
    for (const auto& field : { m_txtCustomerName, m_txtNote, m_txtAddress }) {
        field->setEnabled(enable);
        setEditableLook(field, enable);
    }
    m_txtNote->setPlaceholder(enable ? text("NOTEPLACEHOLDER") : std::string());

    // View PDF and Submit follow the lines, not enable. Submit also needs a typed customer name,
    // but only when customer search is on.
    const bool hasItems = m_quoteOrder && m_quoteOrder->hasItems();
    m_btnViewPdf->setEnabled(hasItems);
    if (!hasItems)
        m_txtDiscountedTotal->setEnabled(false);
    m_btnSubmit->setEnabled(hasItems && (!m_isCustomerOnShow || !isBlank(m_txtCustomerName->text())));

    // The discounted total is editable, and the discount button shown, only for an editable order
    // with lines and when prices may be modified. Otherwise the button is hidden, not just
    // disabled.
    const bool priceEditable = enable && m_couldModifyPrice && hasItems;
    m_btnDiscount->setHidden(!priceEditable);
    m_txtDiscountedTotal->setEnabled(priceEditable);
    setEditableLook(m_txtDiscountedTotal, priceEditable);

    // A stored order that is shown and not being edited turns Save into Edit. The tag keeps that
    // choice for btnSaveClick and setTexts.
    if (!enable && m_quoteOrder && !m_quoteOrder->isInEdit && m_state == StateStored) {
        m_btnSave->setTitleForState(text("EDIT"), UIControlStateNormal);
        m_btnSave->setTag(kEditTag);
        // A signed order cannot be edited.
        m_btnSave->setEnabled(m_signedView->isHidden());
    }
}

void QuoteOrderViewController::setButtonsHidden(bool hidden)
{
    m_btnDiscount->setHidden(hidden);
    m_btnSave->setHidden(hidden);
    m_btnSubmit->setHidden(hidden);
}

void QuoteOrderViewController::updateTotal()
{
    if (m_quoteOrder && m_quoteOrder->hasItems()) {
        // Example: with sign "$" and an original total of 200, the label reads "$" followed by 200
        // as doubleFormate writes it.
        m_lblOriginalTotalValue->setText(PublicFunction::flagWithCurrency(m_quoteOrder->currency)
            + PublicFunction::doubleFormate(m_quoteOrder->originalTotal()));
        // The footer field shows discount(), the same value textFieldDidEndEditing stores through
        // setDiscount.
        m_txtDiscountedTotal->setText(PublicFunction::doubleFormate(m_quoteOrder->discount()));
        return;
    }
    m_lblOriginalTotalValue->setText("");
    m_txtDiscountedTotal->setText("");
    // An order left without lines forgets its currency as well as its totals.
    if (m_quoteOrder)
        m_quoteOrder->currency.reset();
    m_lblCurrency->setText("");
}

std::string QuoteOrderViewController::getNewAddressValues() const
{
    if (!m_quoteOrder)
        return std::string();
    const QuoteOrderEntity& order = *m_quoteOrder;
    // Only the parts given are joined, so a missing part leaves no separator behind.
    std::string address;
    auto add = [&address](const std::string& part, const char* separator) {
        if (!address.empty())
            address += separator;
        address += part;
    };
    // Chinese joins state, city and street with spaces, then the labelled zip code. Other
    // languages join street, city and state with ", ".
    if (isChinese()) {
        for (const auto* part : { &order.state, &order.city, &order.customerAddress }) {
            if (!isBlank(*part))
                add(**part, " ");
        }
        if (!isBlank(order.zip_code))
            add(stringWithFormat("邮编 %@", *order.zip_code), " ");
    } else {
        for (const auto* part : { &order.customerAddress, &order.city, &order.state }) {
            if (!isBlank(*part))
                add(**part, ", ");
        }
        if (!isBlank(order.zip_code))
            add(stringWithFormat("Zip Code %@", *order.zip_code), ", ");
    }
    return address;
}

void QuoteOrderViewController::updateCustomer()
{
    if (!m_quoteOrder)
        return;
    QuoteOrderEntity& order = *m_quoteOrder;
    // A stored customer (id not 0) brings its default address into the order and the field.
    if (order.customerId != 0) {
        auto address = CustomerDataModel::sharedInstance()->getDefaultAddressByCustomer(order.customerId);
        if (!address.empty())
            takeAddress(order, address);
        m_txtAddress->setText(getNewAddressValues());
    } else {
        // An unknown customer (id 0) clears all six address parts of the order; the field's text
        // is left for the caller to clear.
        for (auto* part : { &order.customerAddress, &order.city, &order.state, &order.zip_code, &order.phoneNumber,
                 &order.bankAccount })
            *part = std::string();
    }
    // Submit needs both a customer name and at least one line.
    m_btnSubmit->setEnabled(!isBlank(order.customerName) && order.hasItems());
}

void QuoteOrderViewController::setBadge(const std::optional<std::string>& value)
{
    auto app = CorvelleAppDelegate::sharedAppDelegate();
    // A null value clears the badge on the quote-order tab.
    if (auto tabs = app ? app->tabBarController() : nullptr)
        tabs->setBadgeValueTabBarItemTagAnimated(value, UITabBarControllerExt::TabQuoteOrder, true);
}

// The tab counts the lines of the order the catalogue adds to, whichever
// editor shows or leaves.
void QuoteOrderViewController::showCurrentOrderCount()
{
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    if (!store->curQuoteOrder) {
        setBadge(std::nullopt);
        return;
    }
    // The badge shows the store's count for its current order, not necessarily this editor's.
    setBadge(stringWithFormat("%d", static_cast<int>(store->getCurrentQuoteOrderItemsCount())));
}

void QuoteOrderViewController::showAlert(const std::string& message)
{
    // With no delegate, its OK button never reaches alertViewClickedButtonAtIndex.
    auto alert = std::make_shared<UIAlertView>(
        text("NOTIFICATION"), message, std::weak_ptr<UIAlertViewDelegate>(), text("OK"));
    alert->show();
}

// ---- Customer ----

void QuoteOrderViewController::presentSearchResults()
{
    // The table is reloaded before it appears, so it shows the rows just set.
    m_tableResult->tableView()->reloadData();
    m_popResult->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        m_txtCustomerName->frame(), view(), UIPopoverArrowDirectionAny, true);
}

void QuoteOrderViewController::showAllCustomers()
{
    const auto& everyone = CustomerDataModel::sharedInstance()->allSearchPersonList();
    m_tableResult->setArrResult(rowsOf(everyone));
    // An empty customer list still replaces the rows, but nothing pops up.
    if (!everyone.empty())
        presentSearchResults();
}

void QuoteOrderViewController::didSelectCell(const std::shared_ptr<PersonInfo>& person)
{
    if (!person || !m_quoteOrder)
        return;
    // Choosing a customer closes the list, then links the order to that person. A missing pid
    // gives 0, which updateCustomer treats as an unknown customer.
    m_isOrderChanged = true;
    m_popResult->dismissPopoverAnimated(false);
    m_txtCustomerName->setText(person->name.value_or(std::string()));
    m_quoteOrder->customerId = person->pid.value_or(0);
    m_quoteOrder->customerName = person->name;
    updateCustomer();
}

void QuoteOrderViewController::updateCustomerIdNewId(int oldId, int newId)
{
    // Only an order that still points at oldId moves to newId. Its address is then reloaded from
    // that customer's default.
    if (m_quoteOrder && m_quoteOrder->customerId == oldId) {
        m_quoteOrder->customerId = newId;
        updateCustomer();
    }
}

void QuoteOrderViewController::openAddressEditor()
{
    // Callers make sure m_quoteOrder is set before this runs.
    const QuoteOrderEntity& order = *m_quoteOrder;
    // A filled field opens the editor with the order's street, city, state and zip code; an empty
    // field opens a blank editor.
    if (!isBlank(m_txtAddress->text()))
        m_addressEditor = std::make_shared<AddressTableViewController>(order.customerAddress.value_or(std::string()),
            order.city.value_or(std::string()), order.state.value_or(std::string()),
            order.zip_code.value_or(std::string()));
    else
        m_addressEditor = std::make_shared<AddressTableViewController>();
    m_addressEditor->view()->setTag(kAddressEditorTag);
    auto table = m_addressEditor->tableView();
    const long rows = m_addressEditor->tableViewNumberOfRowsInSection(*table, 0);
    m_popAddressEditor = std::make_shared<UIPopoverController>(m_addressEditor);
    m_popAddressEditor->setDelegate(
        std::static_pointer_cast<UIPopoverControllerDelegate>(protect<QuoteOrderViewController>()));
    // The popover is as tall as all its rows. For example, 4 rows of 44 points make it 550 by 176.
    m_popAddressEditor->setPopoverContentSize(CGSizeMake(550, table->rowHeight() * static_cast<CGFloat>(rows)));
    m_popAddressEditor->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        m_txtAddress->frame(), view(), UIPopoverArrowDirectionUp, true);
}

void QuoteOrderViewController::popoverControllerDidDismissPopover(UIPopoverController& popover)
{
    // Only the address editor's popover writes back; dismissing the search or discount popover
    // changes nothing here.
    if (!m_popAddressEditor || &popover != m_popAddressEditor.get() || !m_addressEditor || !m_quoteOrder)
        return;
    // Four parts come back from the editor; phone and bank account keep their values.
    m_quoteOrder->customerAddress = m_addressEditor->getStreetAddress();
    m_quoteOrder->city = m_addressEditor->getCity();
    m_quoteOrder->state = m_addressEditor->getState();
    m_quoteOrder->zip_code = m_addressEditor->getZipCode();
    m_txtAddress->setText(getNewAddressValues());
    m_popAddressEditor.reset();
    m_addressEditor.reset();
}

// ---- Text fields ----

bool QuoteOrderViewController::textFieldShouldBeginEditing(UITextField& field)
{
    if (field.tag() != kAddressTag)
        return true;
    // The address is never typed in place: a new customer's opens in the editor pop-up.
    const std::string name = m_txtCustomerName->text();
    // No editor opens for a blank name or for a stored customer, whose address comes from its
    // default in updateCustomer.
    if (!m_quoteOrder || isBlank(name) || storedCustomerNamed(name))
        return false;
    openAddressEditor();
    return false;
}

void QuoteOrderViewController::textFieldDidBeginEditing(UITextField& field)
{
    // The field is held weakly; endFieldEditing and currentOrderCheck use it to end whatever is
    // being typed.
    m_currentEditingField = field.protect<UITextField>();
    // Just starting to edit a field counts as a change, even if nothing is typed.
    m_isOrderChanged = true;
    if (field.tag() == kCustomerNameTag && m_isCustomerOnShow) {
        if (isBlank(field.text()))
            showAllCustomers();
    } else if (field.tag() == kDiscountedTotalTag) {
        // The grouping commas go, so the numeric validator sees plain digits.
        field.setText(withoutGrouping(field.text()));
        // The footer rises only above an on-screen keyboard; a desk's keyboard covers nothing.
        if (!m_timer && !UIKeyboard::isHardwareKeyboardAttached()) {
            auto weak = weakSelf<QuoteOrderViewController>();
            // An interval of 0 with repeats fires on every turn of the run loop until
            // stopKeyboardPoll. From version 5 on, the first call stops it.
            m_timer = NSTimer::scheduledTimerWithTimeInterval(0, true, [weak](NSTimer&) {
                if (auto self = weak.lock())
                    self->checkKeyboardLanguage();
            });
        }
    }
}

bool QuoteOrderViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField& field, NSRange range, const std::string& replacement)
{
    if (field.tag() != kCustomerNameTag || !m_isCustomerOnShow || !m_quoteOrder)
        return true;
    std::string typed = field.text();
    // The character range from UIKit is turned into a byte range in the string, so text with
    // multibyte characters is replaced at the right place.
    const NSRange bytes = NSString::byteRangeOfCharacterRange(typed, range);
    typed.replace(bytes.location, bytes.length, replacement);

    if (isBlank(typed)) {
        showAllCustomers();
    } else {
        auto hits = CustomerDataModel::sharedInstance()->customerSearch(typed);
        if (!hits.empty()) {
            m_tableResult->setArrResult(rowsOf(hits));
            presentSearchResults();
            // A name that matches a stored customer links the order to that customer and fills in
            // its address.
            if (auto customer = storedCustomerNamed(typed)) {
                m_quoteOrder->customerId = customer->customer_id;
                m_quoteOrder->customerName = customer->customer_name;
                updateCustomer();
                return true;
            }
        } else {
            // With no hits, the list closes.
            m_popResult->dismissPopoverAnimated(true);
        }
    }
    // A typed name that matches no stored customer clears the address shown.
    m_txtAddress->setText("");
    return true;
}

bool QuoteOrderViewController::textFieldShouldClear(UITextField& field)
{
    if (field.tag() == kCustomerNameTag && m_isCustomerOnShow) {
        // Clearing the name shows every customer again and clears the address shown.
        showAllCustomers();
        m_txtAddress->setText("");
    }
    return true;
}

bool QuoteOrderViewController::textFieldShouldReturn(UITextField& field)
{
    field.resignFirstResponder();
    return true;
}

void QuoteOrderViewController::textFieldDidEndEditing(UITextField& field)
{
    if (!m_quoteOrder)
        return;
    QuoteOrderEntity& order = *m_quoteOrder;
    switch (field.tag()) {
    case kCustomerNameTag:
        // The typed name always becomes the order's name. When search is off, the customer id is
        // left as it was.
        order.customerName = field.text();
        if (m_isCustomerOnShow) {
            auto customer = storedCustomerNamed(field.text());
            // When search is on, a name with no stored customer sets id 0, and updateCustomer then
            // clears the address parts.
            order.customerId = customer ? customer->customer_id : 0;
            updateCustomer();
        }
        break;
    case kNoteTag:
        order.setCustomerNote(field.text());
        break;
    case kDiscountedTotalTag: {
        // Alerts from the validator get this controller as their delegate.
        m_txtDiscountedTotal->setTraget(
            std::static_pointer_cast<UIAlertViewDelegate>(protect<QuoteOrderViewController>()));
        // Example: on a total of 200, a valid entry of 150 stores discount 150 and sets the rate
        // to 150 × 100 / 200 = 75.
        if (m_txtDiscountedTotal->validate()) {
            const double discount = NSString::doubleValue(field.text());
            order.setDiscount(discount);
            field.setText(PublicFunction::doubleFormate(discount));
            // With a total of 0 the rate is left as it was, which avoids dividing by zero.
            if (order.total() != 0)
                order.discountRat = discount * 100 / order.total();
        } else {
            // Invalid input puts the order's stored value back in the field.
            field.setText(PublicFunction::doubleFormate(order.discount()));
        }
        // The poll stops and the footer and table return to their places at rest.
        stopKeyboardPoll();
        setFooterPlace(kFooterFrame.origin.y, kTableFrame.size.height);
        break;
    }
    default:
        break;
    }
}

// ---- Keyboard ----

void QuoteOrderViewController::setFooterPlace(CGFloat barY, CGFloat tableHeight)
{
    auto bar = m_footerBar;
    auto table = m_tableItems;
    UIView::animateWithDuration(0.3, [bar, table, barY, tableHeight] {
        bar->setFrame(CGRectMake(0, barY, 1024, 50));
        // The table keeps its top at 190; only its height changes to stay above the raised bar.
        placeTable(*table, CGRectMake(0, kTableFrame.origin.y, 1024, tableHeight));
    });
}

void QuoteOrderViewController::stopKeyboardPoll()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
}

void QuoteOrderViewController::checkKeyboardLanguage()
{
    // Simplified Chinese input raises the footer higher than other input.
    if (UITextInputMode::currentInputMode().primaryLanguage() == "zh-Hans")
        setFooterPlace(kChineseBarY, 145);
    else
        setFooterPlace(kOtherBarY, 199);
    // The bar is brought to the front, so it is drawn over the shortened table.
    view()->bringSubviewToFront(m_footerBar);
    // Before version 5, the poll keeps running to follow input language switches; from version 5
    // on, changekeyBoardFrame does that.
    if (systemFromFive())
        stopKeyboardPoll();
}

void QuoteOrderViewController::changekeyBoardFrame()
{
    if (!m_footerBar)
        return;
    const bool chinese = UITextInputMode::currentInputMode().primaryLanguage() == "zh-Hans";
    const CGFloat y = m_footerBar->frame().origin.y;
    // The bar moves only when it sits at one of the two raised places, so a keyboard change while
    // the bar is at rest leaves it at 632.
    if (chinese && y == kOtherBarY)
        setFooterPlace(kChineseBarY, 145);
    else if (!chinese && y == kChineseBarY)
        setFooterPlace(kOtherBarY, 199);
}

// ---- Order discount ----

void QuoteOrderViewController::btnDiscountClick()
{
    if (!m_quoteOrder)
        return;
    // The rate is shown with two decimals, such as "75.00".
    m_discountController->txtDiscountRat()->setText(stringWithFormat("%.2lf", m_quoteOrder->discountRat));
    // The popover is anchored to a fixed rect over the discount button in the resting footer (632
    // + 5).
    m_popDiscountRat->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        CGRectMake(280, 637, 40, 40), view(), UIPopoverArrowDirectionAny, true);
}

void QuoteOrderViewController::discountRatChanged(double rate)
{
    if (!m_quoteOrder)
        return;
    m_isOrderChanged = true;
    // A rate above 100 counts as 100.
    if (rate > 100)
        rate = 100;
    // Example: on a total of 200, rate 90 sets the discount to 180, and the field shows 180.
    m_quoteOrder->setDiscount(m_quoteOrder->total() * rate / 100);
    m_quoteOrder->discountRat = rate;
    m_txtDiscountedTotal->setText(PublicFunction::doubleFormate(m_quoteOrder->discount()));
}

void QuoteOrderViewController::discountWillEndInput()
{
    if (m_popDiscountRat && m_popDiscountRat->isPopoverVisible())
        m_popDiscountRat->dismissPopoverAnimated(true);
}

// Needs m_quoteOrder. It runs after each change to the lines, and a discount that comes out as 0
// sets the rate to 100.
void QuoteOrderViewController::resetOrderDiscount()
{
    m_quoteOrder->setDiscount(-1);
    if (m_quoteOrder->discount() == 0)
        m_quoteOrder->discountRat = 100;
}

// ---- Lines ----

long QuoteOrderViewController::tableViewNumberOfRowsInSection(UITableView&, long)
{
    return m_quoteOrder ? static_cast<long>(m_quoteOrder->items.size()) : 0;
}

std::shared_ptr<UITableViewCell> QuoteOrderViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path)
{
    // Cells come from the reuse queue when possible, otherwise a new one is made.
    auto cell = std::dynamic_pointer_cast<QuoteOrderItemsTableViewCell>(
        table.dequeueReusableCellWithIdentifier(QuoteOrderItemsTableViewCell::kReuseIdentifier));
    if (!cell)
        cell = QuoteOrderItemsTableViewCell::make();
    const long row = path.row();
    // A row outside the order's lines gets an unconfigured cell.
    if (!m_quoteOrder || row < 0 || row >= static_cast<long>(m_quoteOrder->items.size()))
        return cell;
    const auto& line = m_quoteOrder->items[static_cast<size_t>(row)];
    cell->setDelegate(std::static_pointer_cast<QuoteOrderItemDelegate>(protect<QuoteOrderViewController>()));
    // The row is kept in the tag, offset by kCellTagBase. Cell callbacks, the delete alert and
    // tapImage turn it back into a line index.
    cell->setTag(kCellTagBase + row);
    cell->setQuoteOrderItem(line);
    // Lines are read only for an uploaded order and for a stored order that is not being edited.
    cell->setReadOnly(m_state == StateUploaded || !m_quoteOrder->isInEdit);
    cell->setCouldModifyPrice(m_couldModifyPrice);
    cell->setIsNullPrice(line && line->price < 0);

    // The discounted price as wide as its text, keeping its right edge, the currency sign before it.
    auto price = cell->txtDiscountPrice();
    const CGRect frame = price->frame();
    CGFloat width = QuoteOrderItemsTableViewCell::measuredTextWidth(
        price->text(), price->font(), CGSizeMake(100, frame.size.height));
    // An editable price field gets 15 points more than its text.
    if (price->isEnabled())
        width += 15;
    const CGFloat right = frame.origin.x + frame.size.width;
    price->setFrame(CGRectMake(right - width, frame.origin.y, width, frame.size.height));
    CGRect currency = cell->lblDiscountCurrency()->frame();
    // Example: text 60 points wide, editable, right edge at 800. The field spans 725 to 800 and
    // the currency label ends at 725.
    currency.origin.x = right - width - currency.size.width;
    cell->lblDiscountCurrency()->setFrame(currency);
    return cell;
}

bool QuoteOrderViewController::tableViewCanEditRowAtIndexPath(UITableView&, const NSIndexPath&)
{
    // Swipe-to-delete is offered only for an order that is neither uploaded nor signed.
    return m_state != StateUploaded && !isSigned();
}

std::optional<std::string> QuoteOrderViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    UITableView&, const NSIndexPath&)
{
    return text("DELETE");
}

void QuoteOrderViewController::tableViewCommitEditingStyleForRowAtIndexPath(
    UITableView&, UITableViewCellEditingStyle, const NSIndexPath& path)
{
    // The line goes only after the confirmation alert's OK.
    askToDeleteLine(path.row());
}

void QuoteOrderViewController::askToDeleteLine(long row)
{
    auto alert = std::make_shared<UIAlertView>(text("NOTIFICATION"), text("DELETE_PRODUCT_FROM_ORDER"),
        std::static_pointer_cast<UIAlertViewDelegate>(protect<QuoteOrderViewController>()), text("CANCEL"),
        std::vector<std::string> { text("OK") });
    // The tag carries the row. Button 0 is Cancel and button 1 is OK, which
    // alertViewClickedButtonAtIndex turns into deleteLine or restoreLineQuantity.
    alert->setTag(kCellTagBase + row);
    alert->setDestructiveButtonIndex(alert->firstOtherButtonIndex());
    alert->show();
}

void QuoteOrderViewController::deleteLine(long row)
{
    if (!m_quoteOrder || row < 0 || row >= static_cast<long>(m_quoteOrder->items.size()))
        return;
    // Out-of-range rows were turned away above, so erase gets a valid position.
    m_quoteOrder->items.erase(m_quoteOrder->items.begin() + row);
    m_isOrderChanged = true;
    // Deleting a line reopens a stored order for editing and makes it the catalogue's current
    // order, with its badge updated.
    m_quoteOrder->isInEdit = true;
    m_btnSave->setTitleForState(text("SAVE"), UIControlStateNormal);
    m_btnSave->setTag(kSaveTag);
    setButtonsEnable(true);
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    store->curQuoteOrder = m_quoteOrder;
    setBadge(stringWithFormat("%d", static_cast<int>(store->getCurrentQuoteOrderItemsCount())));
    m_newProductView->setHidden(false);
    m_tableItems->deleteRowsAtIndexPathsWithRowAnimation(
        { NSIndexPath::indexPathForRowInSection(row, 0) }, UITableViewRowAnimationFade);
    // The full reload after the animated delete gives the remaining cells tags that match their
    // new rows.
    m_tableItems->reloadData();
    // The order discount is reset before the totals are shown again.
    resetOrderDiscount();
    updateTotal();
}

void QuoteOrderViewController::restoreLineQuantity(long row)
{
    auto cell = std::dynamic_pointer_cast<QuoteOrderItemsTableViewCell>(
        m_tableItems->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)));
    if (!cell)
        return;
    auto field = cell->quantityTextField();
    // Only a line left at quantity 0 is restored; any other quantity stays.
    if (NSString::intValue(withoutGrouping(field->text())) != 0)
        return;
    // Editing the old quantity once more makes the cell apply it again. Once
    // editing has begun the field holds plain digits, so the old text goes
    // back without its grouping commas: "1,234" would fail the number check
    // and leave the line at 0.
    const std::string old = cell->editingFieldOldValue();
    field->setText(old);
    field->becomeFirstResponder();
    field->setText(withoutGrouping(old));
    field->resignFirstResponder();
}

void QuoteOrderViewController::QuoteOrderItemCellBeginEdit(const std::shared_ptr<QuoteOrderItemsTableViewCell>& cell)
{
    // Tags below kCellTagBase are not line cells.
    if (!cell || cell->tag() < kCellTagBase)
        return;
    auto table = m_tableItems;
    const auto row = NSIndexPath::indexPathForRowInSection(cell->tag() - kCellTagBase, 0);
    // A desk's keyboard covers nothing: the lines keep their place, the row only brought into view.
    if (UIKeyboard::isHardwareKeyboardAttached()) {
        table->scrollToRowAtIndexPathAtScrollPositionAnimated(row, UITableViewScrollPositionNone, false);
        return;
    }
    // The table shrinks to 240 points so the edited row, scrolled to the top, stays above the
    // keyboard. Hiding the keyboard or finishing the change gives the height back.
    UIView::animateWithDuration(0.3, [table] { table->setFrame(CGRectMake(0, kTableFrame.origin.y, 1024, 240)); });
    table->scrollToRowAtIndexPathAtScrollPositionAnimated(row, UITableViewScrollPositionTop, false);
}

void QuoteOrderViewController::QuoteOrderItemCellChanged(const std::shared_ptr<QuoteOrderItemsTableViewCell>& cell)
{
    m_isOrderChanged = true;
    if (cell && cell->tag() >= kCellTagBase && m_quoteOrder) {
        const long row = cell->tag() - kCellTagBase;
        const auto& changed = cell->quoteOrderItem();
        // A nonzero quantity is copied into the order's own line, with its price and subtotal, and
        // the discount and totals are recomputed.
        if (changed && changed->quantity != 0) {
            placeTable(*m_tableItems, kTableFrame);
            if (row < static_cast<long>(m_quoteOrder->items.size())) {
                auto& line = m_quoteOrder->items[static_cast<size_t>(row)];
                line->quantity = changed->quantity;
                line->finalPrice = changed->finalPrice;
                line->setSubtotal(changed->subtotal());
            }
            resetOrderDiscount();
            updateTotal();
        } else if (changed) {
            // A quantity of 0 asks whether to delete the line; Cancel puts the old quantity back.
            askToDeleteLine(row);
        }
    }
    placeTable(*m_tableItems, kTableFrame);
}

void QuoteOrderViewController::tapImage(long tag)
{
    const long row = tag - kCellTagBase;
    auto navigation = navigationController();
    // The tag gives the row, and rows outside the lines do nothing.
    if (!navigation || !m_quoteOrder || row < 0 || row >= static_cast<long>(m_quoteOrder->items.size()))
        return;
    const auto& line = m_quoteOrder->items[static_cast<size_t>(row)];
    if (!line || !line->product)
        return;
    // Product detail changes the record it is given.
    line->product = ownProduct(*line->product);
    auto weak = weakSelf<QuoteOrderViewController>();
    // The detail screen's Back button calls btnBackClick, which pops only while the detail screen
    // is on top.
    auto detail = ProductDetailController::pushForOneProduct(*navigation, line->product,
        std::static_pointer_cast<ProductDetailDelegate>(protect<QuoteOrderViewController>()),
        CGRectMake(0, 0, 1024, 44), [weak]() {
            if (auto self = weak.lock())
                self->btnBackClick();
        });
    detail->attributeView()->setAttributeValues(line->attributesArray());
    detail->countTextField()->setText(stringWithFormat("%d", line->quantity));
    // For an order being edited, the detail screen edits this line by index and reports back
    // through saveOrderItemIndex.
    if (m_quoteOrder->isInEdit) {
        detail->setIsInEdit(true);
        detail->setItemIndex(static_cast<int>(row));
        detail->attributeView()->setReadOnly(false);
    } else {
        // For a read-only order, the detail screen only shows the product; its count and order
        // buttons are hidden.
        detail->countTextField()->setHidden(true);
        detail->deleteBtn()->setHidden(true);
        detail->addBtn()->setHidden(true);
        detail->addToOrderBtn()->setHidden(true);
        detail->attributeView()->setReadOnly(true);
    }
}

void QuoteOrderViewController::btnBackClick()
{
    auto navigation = navigationController();
    // Pops only when a product detail screen is on top with something below it, so a late Back tap
    // does nothing.
    if (!navigation || navigation->viewControllers().size() < 2
        || !std::dynamic_pointer_cast<ProductDetailController>(navigation->topViewController()))
        return;
    navigation->popViewControllerAnimated(true);
}

void QuoteOrderViewController::saveOrderItemIndex(const std::shared_ptr<corvelle_product_Entity>& product, int index)
{
    if (!product || !m_quoteOrder || index < 0 || index >= static_cast<long>(m_quoteOrder->items.size()))
        return;
    m_isOrderChanged = true;
    auto& items = m_quoteOrder->items;
    for (size_t j = 0; j < items.size(); ++j) {
        const auto& other = items[j];
        if (static_cast<long>(j) == index || !other || other->attributes != product->attributes
            || other->sku != product->product_sku)
            continue;
        other->quantity += product->count;
        if (other->product) {
            // The merged line's product is copied before its count changes, so a record shared
            // with other lines is left alone.
            other->product = ownProduct(*other->product);
            other->product->count = other->quantity;
        }
        items.erase(items.begin() + index);
        return;
    }
    // Without a match, the line itself takes the new attributes and count.
    auto& line = items[static_cast<size_t>(index)];
    line->attributes = product->attributes;
    if (line->product) {
        line->product = ownProduct(*line->product);
        line->product->count = product->count;
    }
    line->quantity = product->count;
}

void QuoteOrderViewController::btnNewProductClick()
{
    auto app = CorvelleAppDelegate::sharedAppDelegate();
    // Products picked in the catalogue go to the store's current order, which an edited order
    // becomes.
    if (auto tabs = app ? app->tabBarController() : nullptr)
        tabs->selectTab(UITabBarControllerExt::TabCatalog);
}

// ---- Save, submit, leave ----

void QuoteOrderViewController::editOrder()
{
    m_btnSave->setTitleForState(text("SAVE"), UIControlStateNormal);
    m_btnSave->setTag(kSaveTag);
    setButtonsEnable(true);
    m_newProductView->setHidden(false);
    // Editing a stored order makes it the catalogue's current order and unlocks its lines after
    // the reload.
    m_quoteOrder->isInEdit = true;
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    store->curQuoteOrder = m_quoteOrder;
    m_tableItems->reloadData();
    setBadge(stringWithFormat("%d", static_cast<int>(store->getCurrentQuoteOrderItemsCount())));
}

void QuoteOrderViewController::btnSaveClick()
{
    if (!m_quoteOrder)
        return;
    // The button's tag, not its title, decides between Edit and Save.
    if (m_btnSave->tag() == kEditTag) {
        editOrder();
        return;
    }
    if (currentOrderCheck())
        checkCustomerAndSaveOrder(kSaveFlow);
}

void QuoteOrderViewController::btnSubmitClick()
{
    if (m_quoteOrder && currentOrderCheck())
        checkCustomerAndSaveOrder(kSubmitFlow);
}

void QuoteOrderViewController::btnViewPdfClick()
{
    auto pdf = std::make_shared<QuoteOrderPDFViewController>();
    // The PDF screen gets the same order object, so a signature drawn there is on this order when
    // the screen shows again.
    pdf->order = m_quoteOrder;
    if (auto navigation = navigationController())
        navigation->pushViewControllerAnimated(pdf, true);
}

void QuoteOrderViewController::endFieldEditing()
{
    // Resigning runs textFieldDidEndEditing, which writes the field's text into the order.
    if (auto field = m_currentEditingField.lock(); field && field->isEditing())
        field->resignFirstResponder();
    if (m_txtNote->isEditing())
        m_txtNote->resignFirstResponder();
}

bool QuoteOrderViewController::currentOrderCheck()
{
    // An invalid discounted total stops Save and Submit with the field still open. Any other field
    // is ended so its text reaches the order.
    if (auto field = m_currentEditingField.lock(); field && field->isEditing()) {
        if (field == m_txtDiscountedTotal) {
            m_txtDiscountedTotal->setTraget(
                std::static_pointer_cast<UIAlertViewDelegate>(protect<QuoteOrderViewController>()));
            if (!m_txtDiscountedTotal->validate())
                return false;
        }
        field->resignFirstResponder();
    }
    if (m_txtNote->isEditing())
        m_txtNote->resignFirstResponder();
    return true;
}

void QuoteOrderViewController::checkCustomerAndSaveOrder(long flow)
{
    // A typed name that matches no stored customer first asks whether to add it. The alert carries
    // the flow in its tag, and alertViewClickedButtonAtIndex runs that flow after either answer.
    if (m_isCustomerOnShow && !isBlank(m_txtCustomerName->text()) && !storedCustomerNamed(m_txtCustomerName->text())) {
        auto alert = std::make_shared<FreeDismissAlertView>(text("NEWCUSTOMER"),
            text(flow == kSubmitFlow ? "SAVENEWCUSTOMERWHENSUBMIT" : "SAVENEWCUSTOMER"),
            std::static_pointer_cast<UIAlertViewDelegate>(protect<QuoteOrderViewController>()), text("NOTADD"),
            std::vector<std::string> { text("ADD") });
        alert->setTag(flow);
        alert->show();
        return;
    }
    runFlow(flow);
}

void QuoteOrderViewController::runFlow(long flow)
{
    // Held strongly because leaving or settling can release the last other reference to this
    // screen.
    auto keep = protect<QuoteOrderViewController>();
    if (flow == kSaveFlow) {
        (void)saveCurrentOrder();  // a failure is shown by the save itself
    } else if (flow == kSubmitFlow) {
        submitOrder();
    } else if (flow == kSaveAndLeaveFlow) {
        // An order that could not be stored is not left behind.
        if (saveCurrentOrder() != 0)
            popSelf();
    } else if (flow == kSaveAndSettleFlow) {
        // Nor is the person signed out, or the window closed, over it.
        if (saveCurrentOrder() != 0)
            settleUnsavedWork();
    }
}

void QuoteOrderViewController::saveNewCustomer()
{
    const QuoteOrderEntity& order = *m_quoteOrder;
    // The new customer is stored with the order's name and address. The id it gets is written into
    // the order even when it is 0.
    const int id = CustomerDataModel::sharedInstance()->saveCustomerWithNameStreetCityStateZipCode(
        order.customerName, order.customerAddress, order.city, order.state, order.zip_code);
    m_quoteOrder->customerId = id;
    // Only a customer that was really stored (id not 0) sets the reload flag for the customer
    // list.
    if (id != 0)
        ConfigManager::sharedInstance()->flagDic()[kNeedreloadcustomerFlag] = "YES";
}

int QuoteOrderViewController::saveCurrentOrder()
{
    if (!m_quoteOrder)
        return 0;
    // The old lines go and the order with its lines is stored in one
    // transaction, so a failed save leaves the stored order as it was.
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    // Returns 0 when there is no order or the store fails; callers read 0 as "not stored".
    if (!store->replaceStoredQuoteOrder(m_quoteOrder)) {
        showAlert(text("FAILED"));
        return 0;
    }
    showOrderStored();
    // The stored order's serial is what submitOrder uploads by.
    return m_quoteOrder->serial;
}

void QuoteOrderViewController::showOrderStored()
{
    // Stored, this order is no longer the one the catalogue adds to; a new
    // one the catalogue began meanwhile stays current, with its count.
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    if (store->curQuoteOrder == m_quoteOrder)
        store->curQuoteOrder.reset();
    m_state = StateStored;
    m_quoteOrder->isInEdit = false;
    m_isOrderChanged = false;
    m_signatureAsStored = m_quoteOrder->signature;
    // The screen's controls are touched only when its view exists; keepUnsavedWork can store an
    // order while the screen is off.
    if (isViewLoaded()) {
        m_tableItems->reloadData();
        setButtonsEnable(false);
        m_newProductView->setHidden(true);
    }
    showCurrentOrderCount();
}

void QuoteOrderViewController::submitOrder()
{
    // Submitting always stores first; an order that could not be stored is not uploaded.
    const int id = saveCurrentOrder();
    if (id == 0)
        return;
    MessageBox::sharedInstance()->BeginBlockWait(text("SUBMITINGORDER"), 20);
    // The reply comes back through the store delegate set in viewWillAppear, as
    // finishedUploadQuoteOrdersMessage.
    QuoteOrderStore::sharedQuoteOrderStore()->startUploadQuoteOrder(id);
}

void QuoteOrderViewController::finishedUploadQuoteOrdersMessage(
    const std::optional<std::string>& status, const std::optional<std::string>& message)
{
    MessageBox::sharedInstance()->EndBlockWait();
    // Status "200" counts as success: the lines reload as read only, Save, Submit and Discount are
    // hidden, and the order is marked uploaded.
    if (status == std::optional<std::string>("200")) {
        m_tableItems->reloadData();
        setButtonsHidden(true);
        if (m_quoteOrder)
            m_quoteOrder->uploaded = true;
        showAlert(text("SUCCESSFULLYSUBMIT"));
        return;
    }
    // On any other status the controls are enabled again, so the order can be sent once more.
    setButtonsEnable(true);
    const std::string said = message.value_or(std::string());
    // A message equal to the "101" text offers the logout settings, which the alert's OK opens.
    if (said == text("101")) {
        auto alert = std::make_shared<UIAlertView>(text("NOTIFICATION"), said,
            std::static_pointer_cast<UIAlertViewDelegate>(protect<QuoteOrderViewController>()), text("CANCEL"),
            std::vector<std::string> { text("LOGOUTSETTINGS") });
        alert->setTag(kLogoutAlertTag);
        alert->show();
        return;
    }
    showAlert(said);
}

void QuoteOrderViewController::btnOrderListClick()
{
    endFieldEditing();
    const bool hasItems = m_quoteOrder && m_quoteOrder->hasItems();
    // The screen closes unasked when nothing changed, unless it is a new order with lines. For
    // example, a new order with two lines always asks first.
    if ((m_state != StateNew || !hasItems) && !m_isOrderChanged) {
        popSelf();
        showCurrentOrderCount();
        return;
    }
    auto alert
        = UnsavedWork::saveQuestion(std::static_pointer_cast<UIAlertViewDelegate>(protect<QuoteOrderViewController>()));
    alert->setTag(kLeaveAlertTag);
    alert->show();
}

void QuoteOrderViewController::leaveWithoutSaving()
{
    if (m_quoteOrder)
        m_quoteOrder->isInEdit = false;
    // An order shown only for its signature is not the one the catalogue adds to.
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    if (store->curQuoteOrder == m_quoteOrder)
        store->curQuoteOrder.reset();
    // Dropped as the person chose: nothing is left to ask about, nor for a
    // sign-out or a stop to store.
    m_isOrderChanged = false;
    m_workDropped = true;
    showCurrentOrderCount();
    popSelf();
}

void QuoteOrderViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex)
{
    auto keep = protect<QuoteOrderViewController>();
    const long tag = alert.tag();
    // In every alert this screen sets as delegate, button 1 is the first button after Cancel
    // (Save, Add, OK, Logout settings).
    if (tag == kLeaveAlertTag) {
        if (buttonIndex == 1) {
            if (currentOrderCheck())
                checkCustomerAndSaveOrder(kSaveAndLeaveFlow);
        } else {
            leaveWithoutSaving();
        }
    } else if (tag == kUnsavedWorkAlertTag) {
        if (buttonIndex == 1) {
            // Saving to settle runs the settled callback only after the store succeeds; otherwise
            // the sign-out or close waits.
            if (currentOrderCheck())
                checkCustomerAndSaveOrder(kSaveAndSettleFlow);
        } else {
            leaveWithoutSaving();
            settleUnsavedWork();
        }
    } else if (tag == kSaveFlow || tag == kSubmitFlow || tag == kSaveAndLeaveFlow || tag == kSaveAndSettleFlow) {
        // Without Add, the flow goes on with the customer not stored and the order's name as
        // typed.
        if (buttonIndex == 1)
            saveNewCustomer();
        runFlow(tag);
    } else if (tag == kLogoutAlertTag) {
        if (buttonIndex == 1) {
            if (auto app = CorvelleAppDelegate::sharedAppDelegate())
                app->showLoginPage();
        }
    } else if (tag >= kCellTagBase) {
        if (buttonIndex == 1)
            deleteLine(tag - kCellTagBase);
        else
            restoreLineQuantity(tag - kCellTagBase);
    }
}

bool QuoteOrderViewController::hasUnsavedWork() const
{
    // Work dropped by the person counts as none, even if the order still differs.
    if (!m_quoteOrder || m_workDropped)
        return false;
    // A change, or a new order with lines, is unsaved work.
    if (m_isOrderChanged || (m_state == StateNew && m_quoteOrder->hasItems()))
        return true;
    // A signature drawn on the PDF screen above, not yet saved or dropped there.
    if (m_quoteOrder->signature != m_signatureAsStored)
        return true;
    // Coming back on screen would count these lines as a change.
    return m_state == StateStored && m_quoteOrder->isInEdit && !isAppearing() && linesChangedOffScreen();
}

void QuoteOrderViewController::askAboutUnsavedWork(std::function<void()> settled, bool sayWhich)
{
    // The callback runs through settleUnsavedWork after the order is stored or dropped.
    m_unsavedWorkSettled = std::move(settled);
    // The name the question gives is the one typed, even still being typed.
    if (isViewLoaded())
        endFieldEditing();
    UnsavedWork::showSaveQuestion(m_unsavedWorkQuestion,
        std::static_pointer_cast<UIAlertViewDelegate>(protect<QuoteOrderViewController>()), kUnsavedWorkAlertTag,
        sayWhich && m_quoteOrder ? std::optional<std::string>(QuoteOrderStore::orderChangedTitle(*m_quoteOrder))
                                 : std::nullopt);
}

void QuoteOrderViewController::settleUnsavedWork()
{
    // The callback is cleared before it runs, so it runs at most once even if it settles again.
    if (auto settled = std::exchange(m_unsavedWorkSettled, nullptr))
        settled();
}

bool QuoteOrderViewController::keepUnsavedWork()
{
    // Stores the order without asking. It returns true when there was nothing to keep or the store
    // succeeded, and false when storing failed.
    auto keep = protect<QuoteOrderViewController>();
    // What a field still holds goes into the order first.
    if (isViewLoaded())
        endFieldEditing();
    if (!hasUnsavedWork())
        return true;
    if (!QuoteOrderStore::sharedQuoteOrderStore()->replaceStoredQuoteOrder(m_quoteOrder)) {
        NSLog("The order being written could not be kept");
        return false;
    }
    NSLog("The order being written was kept unsubmitted: %@", m_quoteOrder->number.value_or(std::string()));
    showOrderStored();
    return true;
}

void QuoteOrderViewController::popSelfView()
{
    // A stored order shown only to be signed, its signature drawn and not
    // yet saved or dropped, stays with its PDF: closing would lose the
    // signature unasked. A product the catalogue adds meanwhile starts a new
    // order, which opens once this screen shows again.
    if (m_quoteOrder && m_state == StateStored && !m_quoteOrder->isInEdit && hasUnsavedWork())
        return;
    popSelf();
}

void QuoteOrderViewController::popSelf()
{
    auto keep = protect<QuoteOrderViewController>();
    auto store = QuoteOrderStore::sharedQuoteOrderStore();
    // An editor that owns the catalogue's current order gives it up as it leaves.
    if ((m_state == StateNew || (m_quoteOrder && m_quoteOrder->isInEdit)) && store->curQuoteOrder == m_quoteOrder)
        store->curQuoteOrder.reset();
    auto navigation = navigationController();
    if (!navigation)
        return;
    // The screen leaves with every screen above it (the order's PDF): they
    // show the order that goes.
    const auto& stack = navigation->viewControllers();
    // The screen is found in the stack by pointer. A screen missing from the stack, or at its
    // root, does not leave.
    const auto here = std::find(stack.begin(), stack.end(), keep);
    if (here == stack.end() || here == stack.begin())
        return;
    const auto below = *(here - 1);
    auto transition = CATransition::animation();
    transition->duration = 0.4;
    transition->timingFunction = CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    transition->type = kCATransitionReveal;
    navigation->view()->layer()->addAnimation(transition, "popSelf");
    // The reveal animation covers an unanimated pop to the screen below, which removes this screen
    // and every screen above it in one step.
    navigation->popToViewControllerAnimated(below, false);
}
