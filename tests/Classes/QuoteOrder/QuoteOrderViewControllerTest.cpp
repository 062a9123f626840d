/*
 * Drives the quote order editor through a UI driver the way a person would, and checks its totals,
 * discounts, customer lookup, address text, PDF signing, saving and submitting, and how it works
 * with the catalogue's store. The fixture adds a second product price and one customer. It writes
 * the configuration rows on every open and pushes a new editor above a plain root controller that
 * stands in for the order list, so leaving shows up as the editor no longer being topmost. Helpers
 * find the editor's views by their tags, type into fields after clearing them, swipe rows, sign
 * the PDF and read orders back from the store. Tests then check the screen, the editor's in-memory
 * order or the database rows. Tests that loop over cases either drop the navigation and editor by
 * hand or rerun TearDown and SetUp between cases, so each case starts afresh.
 */
#include "Database/SharedNames.h"
#include "QuoteOrderFixture.h"

#include "../Customer/CustomerSeed.h"
#include "Classes/Catalog/ProductAttributeView.h"
#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Customer/CustomerDataModel.h"
#include "Classes/Frame/IconButton.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/RKTextField.h"
#include "Classes/Frame/SearchResultTableView.h"
#include "Classes/QuoteOrder/DiscountPopController.h"
#include "Classes/QuoteOrder/PainterViewController.h"
#include "Classes/QuoteOrder/QuoteOrderItemsTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderPDFViewController.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Database/ConfigEntity.h"
#include "Database/ConfigManager.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UINavigationController.h"
#include "support/RunLoopPump.h"

#include <tuple>

namespace {

// Product 10 sells at 50 CNY beside product 7 (10, now 8 CNY). One stored
// customer with a default address. Customers and price editing are switched on.
class QuoteOrderViewControllerTest : public QuoteOrderStoreTest {
protected:
    // Runs the base store fixture first so its database exists, then adds the second price row and
    // seeds the customer fields, customer 1 and its address, passed true for default.
    void SetUp() override
    {
        QuoteOrderStoreTest::SetUp();
        // Zero discount price and dates leave product 10 at its list price, so it counts 50 in
        // both the original and the discounted totals: 70 against 66 differ only by product 7's
        // two pieces.
        ASSERT_TRUE(db->executeUpdate("insert into corvelle_product_price (price_id, product_id, price, currency, "
                                      "discount_price, discount_start_date, "
                                      "discount_end_date) values (3, 10, 50.0, 'CNY', 0, 0, 0)"));
        CustomerSeed::standardFields();
        CustomerSeed::customer(1, "Harbour Lights Trading");
        CustomerSeed::address(1, 1, "12 Quay Street", "Portsmouth", "Hampshire", "PO1 3AB", true);
    }

    // Replaces the configuration with a "configuration" row and, when asked, a "modify_price" row
    // of "1". A failed sync fails the test.
    static void configure(bool modifyPrice)
    {
        auto modules = std::make_shared<ConfigEntity>();
        modules->configType = "configuration";
        modules->desc = "1,1,1,1,1,1,1";
        EntityList<ConfigEntity> rows { modules };
        // Only with this row do the discount button and typed totals work;
        // WithoutPriceEditingTheDiscountCannotBeTyped opens without it.
        if (modifyPrice) {
            auto price = std::make_shared<ConfigEntity>();
            price->configType = "modify_price";
            price->desc = "1";
            rows.push_back(price);
        }
        ASSERT_TRUE(ConfigManager::sharedInstance()->syncConfigData(rows));
    }

    // The order list's stand-in at the bottom of the stack, the editor pushed on it.
    void open(int state, std::shared_ptr<QuoteOrderEntity> order, bool changed = false)
    {
        // configure runs on every open, so a test that clears modifyPrice must do so before
        // calling open or openNewOrder.
        configure(modifyPrice);
        list = std::make_shared<UIViewController>();
        navigation = UINavigationController::withRootViewController(list);
        showRoot(navigation);
        // Every open builds a new editor; its state, order and changed flag are all set before it
        // is pushed.
        editor = std::make_shared<QuoteOrderViewController>();
        editor->setState(state);
        editor->setQuoteOrder(std::move(order));
        editor->setIsOrderChanged(changed);
        // Pushed without animation, so one advance of the driver is enough for it to be on screen
        // and laid out.
        navigation->pushViewControllerAnimated(editor, false);
        driver->advance(1);
    }

    // A new order of 2 x product 7 (8 each) and 1 x product 10 (50), as the catalogue makes it.
    void openNewOrder()
    {
        // Two pieces of product 7 and one of product 10, added through the store as the catalogue
        // adds them.
        store->addToOrder(product(7, 2));
        store->addToOrder(product(10, 1));
        // The pending addQuoteOrder left behind is cleared next. A pending order makes a
        // reappearing editor open another editor for it, as
        // ANewOrderFromTheCatalogueOpensOverAStoredOne shows.
        auto order = store->createNewQuoteOrder();
        store->addQuoteOrder.reset();
        // Opened as changed, so leaving asks about saving.
        open(QuoteOrderViewController::StateNew, order, true);
    }

    // The editor's text fields as a person finds them on screen.
    std::shared_ptr<UITextField> note() const
    {
        // Found by the tags the editor gives its views, as the driver sees them on screen.
        return driver->findView<UITextField>(QuoteOrderViewController::kNoteTag);
    }
    std::shared_ptr<UITextField> address() const
    {
        return driver->findView<UITextField>(QuoteOrderViewController::kAddressTag);
    }

    std::shared_ptr<UILabel> originalTotal() const
    {
        return driver->findView<UILabel>(QuoteOrderViewController::kOriginalTotalTag);
    }
    std::shared_ptr<UILabel> currency() const
    {
        return driver->findView<UILabel>(QuoteOrderViewController::kCurrencyTag);
    }
    std::shared_ptr<UIView> discountButton() const
    {
        return driver->findView(QuoteOrderViewController::kDiscountButtonTag);
    }
    // Absent while no order can be shown, so tests check it for null as well as for its frame.
    std::shared_ptr<UIView> footerBar() const { return driver->findView(QuoteOrderViewController::kFooterBarTag); }
    std::shared_ptr<UIView> newProductBar() const
    {
        return driver->findView(QuoteOrderViewController::kNewProductBarTag);
    }
    // Present only when the order carries a signature.
    std::shared_ptr<UIView> signature() const { return driver->findView(QuoteOrderViewController::kSignatureTag); }
    // A tap in the window's far corner, away from every pop-over the editor shows.
    void tapOutsideThePopover()
    {
        // (1010, 750) lies in the bottom-right corner of the 1024 x 768 window, clear of the
        // discount and address pop-overs, so the tap dismisses them.
        driver->tapAt(CGPointMake(1010, 750));
        driver->advance(1);
    }

    // Null when the table gives no cell for the row or the cell is not an items cell; callers
    // assert on it before use.
    std::shared_ptr<QuoteOrderItemsTableViewCell> cell(long row)
    {
        return std::dynamic_pointer_cast<QuoteOrderItemsTableViewCell>(
            editor->tableItems()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(row, 0)));
    }

    // Replaces a field's whole text: a tap to focus, one backspace per character now shown, the
    // new text, then Return to commit.
    void enter(const std::shared_ptr<UITextField>& field, const std::string& typed)
    {
        driver->tap(field);
        // A field that did not take focus would drop the keystrokes, so the helper stops here.
        ASSERT_TRUE(field->isFirstResponder());
        // Counts the shown text, grouping commas included: "1,234" takes five backspaces.
        for (size_t i = field->text().size(); i > 0; --i)
            driver->pressBackspace();
        driver->typeText(typed);
        // Return ends editing, where the editor reads the value; the advance lets any alert it
        // raises appear.
        driver->pressReturn();
        driver->advance(1);
    }

    // A finger across the row's name, leftwards.
    void swipe(long row)
    {
        // Assumes rows 100 points high and aims 50 below a row's top at x 250, e.g. (250, 150) for
        // row 1. Converting to a null view gives window coordinates for the driver.
        const CGPoint at = editor->tableItems()->convertPointToView(
            CGPointMake(250, 100 * row + 50), static_cast<const UIView*>(nullptr));
        // A leftward drag of 150 points is the swipe that shows a row's delete button.
        driver->dragFrom(at, CGPointMake(at.x - 150, at.y));
        driver->advance(1);
    }

    // Types a customer's name and touches outside the list of matches, as a person does.
    void typeCustomer(const std::string& name)
    {
        // Typing a name opens the list of matching customers.
        enter(editor->txtCustomerName(), name);
        // Only while the list is up is it closed by a tap near the top of the screen, so no stray
        // tap lands elsewhere.
        if (editor->popResult()->isPopoverVisible())
            driver->tapAt(CGPointMake(700, 20));
        driver->advance(1);
    }

    // Leaving is seen as another controller being on top of the stack.
    bool onScreen() const { return navigation->topViewController() == editor; }

    // A line the catalogue added, kept without a customer as a sign-out's Save
    // keeps it, and read back as the order list reads it.
    std::shared_ptr<QuoteOrderEntity> orderKeptWithoutACustomer()
    {
        // keepUnsavedWork stores the current order as it stands, without a customer; the order
        // list's read, with condition 2, must then find exactly this one order.
        store->addToOrder(product(7, 2));
        EXPECT_TRUE(store->keepUnsavedWork());
        auto orders = store->fetchQuoteOrdersCondition(2, std::nullopt);
        EXPECT_EQ(orders.size(), 1u);
        // Null when nothing was read, so callers assert before use.
        return orders.empty() ? nullptr : orders[0];
    }

    // On the order's PDF: a stroke across the signing area, and Done. The PDF screen.
    std::shared_ptr<QuoteOrderPDFViewController> signOnThePdf()
    {
        // The PDF screen must be on top and have its creator; otherwise null is returned and the
        // caller's assert stops the test.
        auto pdf = std::dynamic_pointer_cast<QuoteOrderPDFViewController>(navigation->topViewController());
        EXPECT_TRUE(pdf && pdf->pdfCreater);
        if (!pdf || !pdf->pdfCreater)
            return nullptr;
        auto area = pdf->pdfCreater->signatureValue;
        // Scrolls so the signing area sits 300 points below the visible top, where the tap can
        // reach it.
        pdf->containerView->setContentOffset(CGPointMake(0, area->frame().origin.y - 300));
        driver->advance(1);
        // Tapping the area presents the painter, checked next.
        driver->tap(area);
        driver->advance(1);
        EXPECT_TRUE(std::dynamic_pointer_cast<PainterViewController>(pdf->presentedViewController()));
        // One stroke across the painter is enough to give a signature.
        driver->dragFrom(CGPointMake(300, 300), CGPointMake(700, 420));
        // DONE closes the painter; the drawing becomes the order's signature, which signAndSave
        // reads back.
        EXPECT_TRUE(driver->tapBarButton(text("DONE")));
        driver->advance(1);
        return pdf;
    }

    // View in PDF, and signed there as above. The PDF screen.
    std::shared_ptr<QuoteOrderPDFViewController> openThePdfAndSign()
    {
        EXPECT_TRUE(driver->tapButton(text("VIEWINPDF")));
        driver->advance(1);
        return signOnThePdf();
    }

    // Signed on the PDF as above, then Back and SAVE to "Save Signature?". The signature drawn.
    std::optional<std::string> signAndSave()
    {
        auto pdf = signOnThePdf();
        if (!pdf)
            return std::nullopt;
        // BACK with an unsaved signature asks whether to save it; SAVE stores the order with it.
        EXPECT_TRUE(driver->tapButton(text("BACK")));
        driver->advance(1);
        EXPECT_TRUE(driver->tapAlertButton(text("SAVE")));
        driver->advance(1);
        // Returns what the in-memory order holds even when storing fails, which
        // ASignatureIsNotStoredWithoutTheOrderItSigns relies on.
        return pdf->order->signature;
    }

    // The signature, customer and first quantity the order's row holds.
    std::tuple<std::string, std::string, int> storedSignatureCustomerQuantity(int orderId)
    {
        // Reads the orders again from the store rather than the editor's object, so the tuple
        // shows what was stored.
        auto orders = store->fetchQuoteOrdersCondition(2, std::nullopt);
        for (const auto& o : orders) {
            if (o->serial == orderId)
                return { o->signature.value_or(""), o->customerName.value_or(""),
                    o->items.empty() ? 0 : o->items[0]->quantity };
        }
        // Marks an order that was not found, so it cannot pass for an unsigned row without a
        // customer.
        return { "?", "?", -1 };
    }

    // Read by open through configure; price editing stays on unless a test clears this first.
    bool modifyPrice = true;
    // Bottom of the stack; tests expect it on top once the editor and any PDF screen have closed.
    std::shared_ptr<UIViewController> list;
    std::shared_ptr<UINavigationController> navigation;
    // Replaced on every open; a reopened editor is a different object.
    std::shared_ptr<QuoteOrderViewController> editor;
};

TEST_F(QuoteOrderViewControllerTest, ANewOrderShowsItsLinesAndTotalsAndIsAskedAboutOnLeaving)
{
    openNewOrder();
    EXPECT_EQ(editor->tableItems()->numberOfRowsInSection(0), 2);
    // List prices: 2 x 10 + 50 = 70. The discounted total uses product 7's current 8: 2 x 8 + 50 =
    // 66.
    EXPECT_EQ(originalTotal()->text(), "¥70.00") << "at list prices";
    EXPECT_EQ(editor->txtDiscountedTotal()->text(), "66.00");
    EXPECT_EQ(currency()->text(), "¥");
    // With no keyboard the lines table starts at y 190 and is 442 high; later tests compare
    // against this frame once a keyboard has gone.
    EXPECT_EQ(editor->tableItems()->frame(), CGRectMake(0, 190, 1024, 442));
    EXPECT_TRUE(editor->btnSave()->isEnabled());
    EXPECT_FALSE(editor->btnSubmit()->isEnabled()) << "a customer name is needed first";
    EXPECT_TRUE(editor->btnViewPdf()->isEnabled());
    EXPECT_TRUE(newProductBar());
    // The editor makes its order the store's current order, so later catalogue adds go into it.
    EXPECT_EQ(store->curQuoteOrder, editor->quoteOrder()) << "catalogue adds land in the order being edited";
    ASSERT_TRUE(cell(1));
    EXPECT_EQ(cell(1)->tag(), 6501);
    EXPECT_FALSE(cell(1)->readOnly());

    // Leaving an order opened as changed raises the leave alert.
    ASSERT_TRUE(driver->tapButton(text("ORDERLIST")));
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), QuoteOrderViewController::kLeaveAlertTag);
    EXPECT_EQ(alert->title(), text("ORDERCHANGED"));
    // NOTSAVE discards: the editor is popped, the store lets go of the order and no row is
    // written.
    ASSERT_TRUE(driver->tapAlertButton(text("NOTSAVE")));
    driver->advance(1);
    EXPECT_FALSE(onScreen());
    EXPECT_FALSE(store->curQuoteOrder);
    EXPECT_EQ(count("select count(*) from corvelle_quote_order"), 0) << "leaving without saving stores nothing";
}

TEST_F(QuoteOrderViewControllerTest, AStoredOrderIsReadOnlyUntilEditAndLeavesWithoutAQuestion)
{
    store->addToOrder(product(7, 2));
    auto order = store->curQuoteOrder;
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    // Saving leaves the order in edit; clearing that opens it as the order list would, read-only.
    order->isInEdit = false;
    open(QuoteOrderViewController::StateStored, order);
    // In the stored state the Save button becomes Edit and carries kEditTag.
    EXPECT_EQ(editor->btnSave()->tag(), QuoteOrderViewController::kEditTag);
    EXPECT_EQ(editor->btnSave()->titleForState(UIControlStateNormal), text("EDIT"));
    EXPECT_TRUE(editor->btnSave()->isEnabled());
    EXPECT_FALSE(editor->txtCustomerName()->isEnabled());
    EXPECT_FALSE(newProductBar());
    ASSERT_TRUE(cell(0));
    EXPECT_TRUE(cell(0)->readOnly());

    // Edit turns the button back into Save, puts the order in edit and makes it the store's
    // current order, so lines become editable.
    ASSERT_TRUE(driver->tapButton(text("EDIT")));
    EXPECT_EQ(editor->btnSave()->tag(), QuoteOrderViewController::kSaveTag);
    EXPECT_TRUE(order->isInEdit);
    EXPECT_EQ(store->curQuoteOrder, order);
    EXPECT_FALSE(cell(0)->readOnly());
    EXPECT_TRUE(editor->txtCustomerName()->isEnabled());

    // Nothing changed: leaving asks nothing, and the store lets the order go.
    ASSERT_TRUE(driver->tapButton(text("ORDERLIST")));
    driver->advance(1);
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_FALSE(onScreen());
    EXPECT_FALSE(store->curQuoteOrder);
}

TEST_F(QuoteOrderViewControllerTest, EachValueStandsOnItsCaptionsLineInTheCaptionsSize)
{
    struct Case {
        const char* what;
        int state;
    };
    // Both states must line up, the stored one without field borders.
    const Case cases[] = {
        { "a new order, its fields editable", QuoteOrderViewController::StateNew },
        { "a stored order, read only and without borders", QuoteOrderViewController::StateStored },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh order per case, with customer, address and note filled so every field shows
        // text.
        store->addToOrder(product(7, 2));
        auto order = store->createNewQuoteOrder();
        store->addQuoteOrder.reset();
        order->customerName = "HARBOUR";
        order->customerAddress = "88 QUAY";
        order->setCustomerNote("RUSH 42");
        // Only the stored case is saved and taken out of edit; the new case stays unsaved and is
        // opened as changed.
        if (k.state == QuoteOrderViewController::StateStored) {
            store->curQuoteOrder = order;
            ASSERT_TRUE(store->saveCurrentQuoteOrder());
            order->isInEdit = false;
        }
        open(k.state, order, k.state == QuoteOrderViewController::StateNew);
        // Only product 7's two pieces at 8 each: 16.00.
        ASSERT_EQ(editor->txtDiscountedTotal()->text(), "16.00");

        const std::pair<std::string, std::shared_ptr<UITextField>> rows[] = {
            { text("CUSTOMER") + ":", editor->txtCustomerName() },
            { text("NOTE") + ":", note() },
            { text("ADDRESS") + ":", address() },
            { text("DISCOUNTEDTOTAL") + ":", editor->txtDiscountedTotal() },
        };
        // The driver gives an empty string when the field's text stands on the caption's line in
        // the caption's size; otherwise the failure prints the caption and the text.
        for (const auto& [caption, field] : rows)
            EXPECT_EQ(driver->valueBesideCaption(caption, *field), "") << caption << " " << field->text();
        // Dropping the navigation, editor and store's current order lets the next case open from
        // nothing.
        navigation.reset();
        editor.reset();
        store->curQuoteOrder.reset();
    }
}

TEST_F(QuoteOrderViewControllerTest, AnExactCustomerNameTakesTheCustomerAndItsAddress)
{
    openNewOrder();
    auto name = editor->txtCustomerName();
    // Focusing the empty name field opens the match list at once.
    driver->tap(name);
    EXPECT_TRUE(editor->popResult()->isPopoverVisible()) << "an empty name shows every customer";
    driver->typeText("Harbour");
    EXPECT_TRUE(editor->popResult()->isPopoverVisible());
    // "Harbour" is a prefix of the one seeded customer: one match, but the order takes no customer
    // until the name matches exactly.
    EXPECT_EQ(editor->tableResult()->arrResult().size(), 1u);
    EXPECT_EQ(editor->quoteOrder()->customerId, 0);
    EXPECT_EQ(address()->text(), "");

    // Completes the exact name: customer 1 and its default address are taken, and Submit becomes
    // possible.
    driver->typeText(" Lights Trading");
    EXPECT_EQ(editor->quoteOrder()->customerId, 1);
    // Street, city, state and zip of the seeded address, composed as
    // TheAddressIsComposedInTheInterfaceLanguage describes.
    EXPECT_EQ(address()->text(), "12 Quay Street, Portsmouth, Hampshire, Zip Code PO1 3AB");
    EXPECT_TRUE(editor->btnSubmit()->isEnabled());

    // One more letter makes the name unknown and clears the address at once.
    driver->typeText("x");
    EXPECT_EQ(address()->text(), "") << "one letter more is another customer";
    // Return commits the unknown name: the id goes back to 0 and the address is stored as an empty
    // string, not as none.
    driver->pressReturn();
    EXPECT_EQ(editor->quoteOrder()->customerId, 0);
    EXPECT_EQ(editor->quoteOrder()->customerAddress, std::optional<std::string>(""));
}

TEST_F(QuoteOrderViewControllerTest, TheAddressIsComposedInTheInterfaceLanguage)
{
    openNewOrder();
    // The editor composes the address from the order's fields, so each case sets them directly and
    // calls the composer.
    auto& order = *editor->quoteOrder();
    struct Case {
        long language;
        std::optional<std::string> street, city, state, zip;
        const char* expected;
    };
    // Language 0 joins street, city, state and "Zip Code" plus zip with ", ". Language 2 joins
    // state, city, street and "邮编" plus zip with spaces. Parts that are missing, empty or only a
    // space are skipped with their separators, e.g. only city "Oslo" and state "Viken" give "Oslo,
    // Viken".
    const Case cases[] = {
        { 0, "12 Quay Street", "Portsmouth", "Hampshire", "PO1 3AB",
            "12 Quay Street, Portsmouth, Hampshire, Zip Code PO1 3AB" },
        { 0, " ", "Portsmouth", std::nullopt, "", "Portsmouth" },
        { 0, std::nullopt, "Oslo", std::nullopt, std::nullopt, "Oslo" },
        { 0, "", "Oslo", "Viken", std::nullopt, "Oslo, Viken" },
        { 0, "12 Quay Street", std::nullopt, std::nullopt, " ", "12 Quay Street" },
        { 0, std::nullopt, std::nullopt, std::nullopt, "0150", "Zip Code 0150" },
        { 0, " ", " ", " ", " ", "" },
        { 2, "人民路 8 号", "杭州", "浙江", "310000", "浙江 杭州 人民路 8 号 邮编 310000" },
        { 2, std::nullopt, "杭州", std::nullopt, "", "杭州" },
        { 2, std::nullopt, std::nullopt, std::nullopt, "310000", "邮编 310000" },
        { 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The language is switched before each case, since the composer reads the current one.
        LanguageManager::sharedInstance()->setCurrentLanguage(c.language);
        order.customerAddress = c.street;
        order.city = c.city;
        order.state = c.state;
        order.zip_code = c.zip;
        EXPECT_EQ(editor->getNewAddressValues(), c.expected);
    }
}

// A language picked while an order's editor shows writes the order's time in
// that language's format, as the editor opened afresh in it does.
TEST_F(QuoteOrderViewControllerTest, TheOrderTimeTakesTheFormatOfALanguageChosenWhileItShows)
{
    struct Case {
        const char* what;
        int state;
        long from, to;
        const char *before, *after;
    };
    // The time "12/31/2013 23:05:00" shows as "23:05 12/31/13" in language 1 and as "23:05
    // 13/12/31" in language 2.
    const Case cases[] = {
        { "a stored order", QuoteOrderViewController::StateStored, 1, 2, "23:05 12/31/13", "23:05 13/12/31" },
        { "a stored order", QuoteOrderViewController::StateStored, 2, 1, "23:05 13/12/31", "23:05 12/31/13" },
        { "a new order", QuoteOrderViewController::StateNew, 1, 2, "23:05 12/31/13", "23:05 13/12/31" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " from " + c.before);
        LanguageManager::sharedInstance()->setCurrentLanguage(c.from);
        std::shared_ptr<QuoteOrderEntity> order;
        if (c.state == QuoteOrderViewController::StateNew) {
            store->addToOrder(product(7, 1));
            order = store->createNewQuoteOrder();
            // As in openNewOrder, the pending order is cleared so no second editor opens.
            store->addQuoteOrder.reset();
        } else {
            order = saveOrder("Harbour Lights Trading");
        }
        // A fixed time, so the expected labels do not depend on the clock.
        order->mdate = std::string("12/31/2013 23:05:00");
        open(c.state, order);
        EXPECT_TRUE(driver->findLabel(c.before));

        // What the settings sheet's language page does.
        LanguageManager::sharedInstance()->setCurrentLanguage(c.to);
        // settle lets the open editor react to the language change before its labels are read.
        driver->settle();
        EXPECT_TRUE(driver->findLabel(c.after));
        EXPECT_FALSE(driver->findLabel(c.before));

        // A second open pushes a new editor, which must use the new format from the start.
        open(c.state, order);
        EXPECT_TRUE(driver->findLabel(c.after)) << "opened in the new language";
    }
}

TEST_F(QuoteOrderViewControllerTest, ANewCustomersAddressIsTypedInThePopUpAndStoredOnSave)
{
    openNewOrder();
    // An unknown name, so saving leads to the new-customer question.
    typeCustomer("Quayside Stores");
    driver->tap(address());
    driver->advance(1);
    // Tapping the address field of an unknown customer opens the address editor pop-over, 550
    // points wide.
    auto addressEditor = driver->findView(QuoteOrderViewController::kAddressEditorTag);
    ASSERT_TRUE(addressEditor);
    EXPECT_EQ(addressEditor->bounds().size.width, 550);
    driver->typeText("3 Dock Road");
    // Tapping outside closes the pop-over and commits the typed text to both the order and the
    // field.
    tapOutsideThePopover();
    EXPECT_FALSE(driver->findView(QuoteOrderViewController::kAddressEditorTag));
    EXPECT_EQ(editor->quoteOrder()->customerAddress, std::optional<std::string>("3 Dock Road"));
    EXPECT_EQ(address()->text(), "3 Dock Road");

    // Save with an unknown customer asks first; the alert carries kSaveFlow so its answer
    // continues the save.
    ASSERT_TRUE(driver->tapButton(text("SAVE")));
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), QuoteOrderViewController::kSaveFlow);
    EXPECT_EQ(alert->message(), text("SAVENEWCUSTOMER"));
    ASSERT_TRUE(driver->tapAlertButton(text("ADD")));
    driver->advance(1);
    // ADD stores the customer under a negative local id, which the order takes.
    EXPECT_LT(editor->quoteOrder()->customerId, 0) << "the customer is stored under a local id";
    EXPECT_EQ(ConfigManager::sharedInstance()->flagDic()[kNeedreloadcustomerFlag], "YES");
    // After the save the editor turns stored and read-only, the store lets go of the order and
    // both lines are written.
    EXPECT_EQ(editor->state(), QuoteOrderViewController::StateStored);
    EXPECT_EQ(editor->btnSave()->tag(), QuoteOrderViewController::kEditTag);
    EXPECT_FALSE(store->curQuoteOrder);
    EXPECT_EQ(count("select count(*) from corvelle_quote_order_item"), 2);
    // The query returns the one order's customer_id, which must equal the negative id the order
    // took.
    EXPECT_EQ(count("select customer_id from corvelle_quote_order"), editor->quoteOrder()->customerId);
}

TEST_F(QuoteOrderViewControllerTest, EachQuestionAboutANewCustomerStoresItOnlyWhenAnsweredAdd)
{
    const struct {
        const char* flow;
        long tag;
        const char* answer;
        int stored;
    } cases[] = {
        { "save", QuoteOrderViewController::kSaveFlow, "ADD", 1 },
        { "save", QuoteOrderViewController::kSaveFlow, "NOTADD", 0 },
        { "submit", QuoteOrderViewController::kSubmitFlow, "ADD", 1 },
        { "submit", QuoteOrderViewController::kSubmitFlow, "NOTADD", 0 },
        { "leave", QuoteOrderViewController::kSaveAndLeaveFlow, "ADD", 1 },
        { "leave", QuoteOrderViewController::kSaveAndLeaveFlow, "NOTADD", 0 },
    };
    // Each case opens a new order with the same unknown customer, then reaches the question by its
    // own flow.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.flow) + " " + c.answer);
        LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOnline);
        openNewOrder();
        typeCustomer("Quayside Stores");
        if (std::string(c.flow) == "save") {
            driver->tap(editor->btnSave());
        } else if (std::string(c.flow) == "submit") {
            driver->tap(editor->btnSubmit());
        } else {
            // Order List on a changed order asks first; its SAVE then leads to the new-customer
            // question tagged kSaveAndLeaveFlow.
            driver->tap(editor->btnOrderList());
            ASSERT_TRUE(driver->tapAlertButton(text("SAVE")));
        }
        auto alert = driver->visibleAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->tag(), c.tag);
        ASSERT_TRUE(driver->tapAlertButton(text(c.answer)));
        driver->advance(1);
        // A customer row exists only after ADD; the order is written in every case.
        EXPECT_EQ(count("select count(*) from corvelle_customer where customer_name = 'Quayside Stores'"), c.stored);
        EXPECT_EQ(count("select count(*) from corvelle_quote_order where customer_name = 'Quayside Stores'"), 1)
            << "the order is stored either way";
        // TearDown then SetUp in order give the next case an empty store and a fresh fixture.
        TearDown(), SetUp();
    }
}

TEST_F(QuoteOrderViewControllerTest, AQuantityOfZeroAsksToDeleteTheLine)
{
    openNewOrder();
    // Five pieces of product 7 at the list price of 10, plus 50: 100.
    enter(cell(0)->quantityTextField(), "5");
    EXPECT_EQ(editor->quoteOrder()->items[0]->quantity, 5);
    EXPECT_EQ(originalTotal()->text(), "¥100.00");

    // A quantity of zero does not change the line but asks whether to delete it.
    enter(cell(0)->quantityTextField(), "0");
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag(), 6500);
    // Cancel keeps the line, shows the old quantity again, and the table gets back its full frame
    // as the keyboard goes.
    ASSERT_TRUE(driver->tapAlertButton(text("CANCEL")));
    driver->advance(1);
    EXPECT_EQ(cell(0)->quantityTextField()->text(), "5") << "the old quantity comes back";
    EXPECT_EQ(editor->quoteOrder()->items[0]->quantity, 5);
    EXPECT_EQ(editor->tableItems()->frame(), CGRectMake(0, 190, 1024, 442));

    enter(cell(0)->quantityTextField(), "0");
    // OK drops product 7's line; product 10 alone remains: 50.
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    driver->advance(1);
    ASSERT_EQ(editor->quoteOrder()->items.size(), 1u);
    EXPECT_EQ(originalTotal()->text(), "¥50.00");

    // The last line goes: nothing to total, show or submit.
    enter(cell(0)->quantityTextField(), "0");
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    driver->advance(1);
    EXPECT_TRUE(editor->quoteOrder()->items.empty());
    EXPECT_EQ(originalTotal()->text(), "");
    EXPECT_EQ(editor->txtDiscountedTotal()->text(), "");
    EXPECT_EQ(currency()->text(), "");
    EXPECT_FALSE(editor->quoteOrder()->currency);
    EXPECT_FALSE(editor->btnViewPdf()->isEnabled());
    EXPECT_FALSE(editor->txtDiscountedTotal()->isEnabled());
    EXPECT_FALSE(editor->btnSubmit()->isEnabled());
}

TEST_F(QuoteOrderViewControllerTest, CancellingTheDeleteQuestionBringsBackTheOldQuantityWhateverItsLength)
{
    // Quantities of four digits and more are shown with grouping commas.
    const struct {
        const char* typed;
        int quantity;
        const char* shown;
    } cases[] = { { "12", 12, "12" }, { "1234", 1234, "1,234" }, { "250000", 250000, "250,000" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        openNewOrder();
        enter(cell(0)->quantityTextField(), c.typed);
        ASSERT_EQ(editor->quoteOrder()->items[0]->quantity, c.quantity);
        // From four digits on the display groups thousands, e.g. 1234 as "1,234".
        ASSERT_EQ(cell(0)->quantityTextField()->text(), c.shown);

        enter(cell(0)->quantityTextField(), "0");
        ASSERT_TRUE(driver->visibleAlert());
        ASSERT_TRUE(driver->tapAlertButton(text("CANCEL")));
        driver->advance(1);
        // The message is streamed only when the check fails, that is when an alert is still there.
        EXPECT_FALSE(driver->visibleAlert()) << driver->visibleAlert()->message();
        EXPECT_EQ(cell(0)->quantityTextField()->text(), c.shown);
        EXPECT_EQ(editor->quoteOrder()->items[0]->quantity, c.quantity);
        // The cell's own item and the order's item must agree after the restore.
        EXPECT_EQ(cell(0)->quoteOrderItem()->quantity, c.quantity);
        // The original total counts list prices: 10 for the first line's product, 50 for the other.
        EXPECT_EQ(originalTotal()->text(), "¥" + PublicFunction::doubleFormate(10.0 * c.quantity + 50));
        TearDown(), SetUp();
    }
}

TEST_F(QuoteOrderViewControllerTest, EditingAQuantityLiftsItsLineToTheTopOfAShorterTable)
{
    // Each colour is a different attribute, so the five adds stay five lines, as checked below.
    for (const char* colour : { "Red", "Green", "Blue", "Black", "White" })
        store->addToOrder(product(7, 1, std::string("Colour:") + colour));
    auto order = store->createNewQuoteOrder();
    store->addQuoteOrder.reset();
    open(QuoteOrderViewController::StateNew, order, true);
    ASSERT_EQ(editor->tableItems()->numberOfRowsInSection(0), 5);

    // A quantity field in the middle row, which the editor must scroll into view.
    driver->tap(cell(2)->quantityTextField());
    driver->advance(1);
    ASSERT_TRUE(cell(2)->quantityTextField()->isFirstResponder());
    // With the keyboard up the table is cut to 240 points high.
    EXPECT_EQ(editor->tableItems()->frame(), CGRectMake(0, 190, 1024, 240));
    // The table scrolls so row 2's top is its top; row 2 is not the first row, so the offset is
    // above zero.
    EXPECT_EQ(editor->tableItems()->contentOffset().y,
        editor->tableItems()->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(2, 0)).origin.y);
    EXPECT_GT(editor->tableItems()->contentOffset().y, 0);
}

TEST_F(QuoteOrderViewControllerTest, TheOrderDiscountByRateAndByTotal)
{
    openNewOrder();
    auto& order = *editor->quoteOrder();
    // Opens the discount pop-over, replaces its rate and expects the pop-over to close on Return.
    const auto rate = [&](const std::string& typed) {
        driver->tap(discountButton());
        driver->advance(1);
        auto field = driver->findView<UITextField>(DiscountPopController::kRateTag);
        ASSERT_TRUE(field);
        enter(field, typed);
        EXPECT_FALSE(driver->findView(DiscountPopController::kRateTag));
    };
    rate("120");
    // The rate is capped at 100; at 100 the discounted total is the full 66, and at 50 it is 66 x
    // 50 / 100 = 33.
    EXPECT_DOUBLE_EQ(order.discountRat, 100) << "a rate above 100 counts as 100";
    EXPECT_EQ(editor->txtDiscountedTotal()->text(), "66.00");
    rate("50");
    EXPECT_EQ(editor->txtDiscountedTotal()->text(), "33.00");
    driver->tap(discountButton());
    driver->advance(1);
    auto field = driver->findView<UITextField>(DiscountPopController::kRateTag);
    ASSERT_TRUE(field);
    // Reopened, the pop-over shows the order's rate with two decimals.
    EXPECT_EQ(field->text(), "50.00");
    tapOutsideThePopover();
    EXPECT_FALSE(driver->findView(DiscountPopController::kRateTag));

    // A typed total is not capped; the footer rises above the keyboard meanwhile.
    driver->tap(editor->txtDiscountedTotal());
    driver->advance(1);
    EXPECT_EQ(footerBar()->frame(), CGRectMake(0, 346, 1024, 50));
    EXPECT_EQ(editor->txtDiscountedTotal()->text(), "33.00");
    // Five backspaces erase "33.00".
    for (int i = 0; i < 5; ++i)
        driver->pressBackspace();
    driver->typeText("99");
    driver->pressReturn();
    driver->advance(1);
    EXPECT_EQ(footerBar()->frame(), CGRectMake(0, 632, 1024, 50));
    // A typed total sets the rate back from it: 99 / 66 x 100 = 150, above the cap that typed
    // rates get.
    EXPECT_DOUBLE_EQ(order.discount(), 99);
    EXPECT_DOUBLE_EQ(order.discountRat, 150);
    EXPECT_EQ(editor->txtDiscountedTotal()->text(), "99.00");

    // Text that fails the check shows the order's discount again.
    enter(editor->txtDiscountedTotal(), "9.5");
    ASSERT_TRUE(driver->visibleAlert());
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    driver->advance(1);
    EXPECT_EQ(editor->txtDiscountedTotal()->text(), "99.00");

    // Changing a line derives the discount from the rate again.
    enter(cell(1)->quantityTextField(), "2");
    EXPECT_DOUBLE_EQ(order.discount(), 116 * 1.5);
}

TEST_F(QuoteOrderViewControllerTest, WithoutPriceEditingTheDiscountCannotBeTyped)
{
    // Cleared before openNewOrder, whose open writes the configuration without the price row.
    modifyPrice = false;
    openNewOrder();
    EXPECT_FALSE(discountButton());
    EXPECT_FALSE(editor->txtDiscountedTotal()->isEnabled());
    EXPECT_FALSE(cell(0)->txtDiscountRat()->isEnabled());
    // Quantities stay editable without price editing.
    EXPECT_TRUE(cell(0)->quantityTextField()->isEnabled());
}

TEST_F(QuoteOrderViewControllerTest, ASignedStoredOrderCannotBeEditedNorItsLinesSwipedAway)
{
    store->addToOrder(product(7, 2));
    auto order = store->curQuoteOrder;
    // Any non-blank signature marks the order as signed; its content is not read here.
    order->signature = "c2lnbmVk";
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    order->isInEdit = false;
    open(QuoteOrderViewController::StateStored, order);
    EXPECT_TRUE(signature());
    EXPECT_EQ(editor->btnSave()->titleForState(UIControlStateNormal), text("EDIT"));
    // A signed order cannot be edited: the button reads Edit but is disabled.
    EXPECT_FALSE(editor->btnSave()->isEnabled());
    // Swiping a row of a signed order shows no delete button.
    swipe(0);
    EXPECT_FALSE(editor->tableItems()->rowShowingDeleteConfirmation());
}

// A customer signs the order as its PDF shows it. Signed while the order is
// being edited (a customer picked, a quantity changed), the order is stored
// with the signature as shown, and is then signed and no longer in edit:
// nothing is left to ask about, and it can be submitted.
TEST_F(QuoteOrderViewControllerTest, SigningAnOrderInEditStoresItWithItsSignature)
{
    auto order = orderKeptWithoutACustomer();
    ASSERT_TRUE(order);
    open(QuoteOrderViewController::StateStored, order);
    // Edit puts the kept order in edit before the customer and quantity change.
    ASSERT_TRUE(driver->tapButton(text("EDIT")));
    typeCustomer("Harbour Lights Trading");
    enter(cell(0)->quantityTextField(), "3");
    ASSERT_TRUE(driver->tapButton(text("VIEWINPDF")));
    driver->advance(1);
    // The signature is saved from the PDF's Back question, while the order is still in edit.
    const auto drawn = signAndSave();
    ASSERT_TRUE(drawn);
    ASSERT_TRUE(onScreen());

    // The stored row has the drawn signature, the picked customer and the changed quantity of 3.
    EXPECT_EQ(storedSignatureCustomerQuantity(order->serial),
        std::make_tuple(*drawn, std::string("Harbour Lights Trading"), 3));
    EXPECT_EQ(count("select count(*) from corvelle_quote_order where customer_id = 1"), 1);
    EXPECT_TRUE(signature());
    EXPECT_FALSE(order->isInEdit);
    EXPECT_FALSE(store->curQuoteOrder) << "the catalogue adds to a signed order no more";
    EXPECT_EQ(editor->btnSave()->titleForState(UIControlStateNormal), text("EDIT"));
    EXPECT_FALSE(editor->btnSave()->isEnabled());
    EXPECT_TRUE(editor->btnSubmit()->isEnabled());
    // Nothing is left unsaved, so leaving below raises no alert.
    EXPECT_FALSE(editor->hasUnsavedWork());

    ASSERT_TRUE(driver->tapButton(text("ORDERLIST")));
    driver->advance(1);
    EXPECT_FALSE(driver->visibleAlert());
    EXPECT_FALSE(onScreen());
}

// A signature whose order cannot be written is not stored either: the PDF
// screen says so and stays with the signature unsaved; dropped, the order is
// still being edited and its row is as it was, unsigned.
TEST_F(QuoteOrderViewControllerTest, ASignatureIsNotStoredWithoutTheOrderItSigns)
{
    auto order = orderKeptWithoutACustomer();
    ASSERT_TRUE(order);
    open(QuoteOrderViewController::StateStored, order);
    ASSERT_TRUE(driver->tapButton(text("EDIT")));
    typeCustomer("Harbour Lights Trading");
    ASSERT_TRUE(driver->tapButton(text("VIEWINPDF")));
    driver->advance(1);
    auto pdf = navigation->topViewController();
    // The disk takes no more orders.
    ASSERT_TRUE(db->executeUpdate("create trigger disk_full before insert on corvelle_quote_order "
                                  "begin select raise(abort, 'disk full'); end"));
    // Returns the signature held in memory although the order's insert is refused.
    ASSERT_TRUE(signAndSave());
    ASSERT_TRUE(driver->visibleAlert());
    // The PDF screen reports the failure and stays on top with the signature unsaved.
    EXPECT_EQ(driver->visibleAlert()->title(), text("FAILED"));
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    driver->advance(1);
    EXPECT_EQ(navigation->topViewController(), pdf);
    // The stored row is unchanged: no signature, no customer, quantity 2.
    EXPECT_EQ(storedSignatureCustomerQuantity(order->serial), std::make_tuple(std::string(), std::string(), 2));

    ASSERT_TRUE(driver->tapButton(text("BACK")));
    driver->advance(1);
    // DONTSAVE drops the signature and returns to the editor, with the order still in edit and
    // Save enabled.
    ASSERT_TRUE(driver->tapAlertButton(text("DONTSAVE")));
    driver->advance(1);
    ASSERT_TRUE(onScreen());
    EXPECT_FALSE(signature());
    EXPECT_TRUE(order->isInEdit);
    EXPECT_TRUE(editor->btnSave()->isEnabled());
    EXPECT_EQ(editor->btnSave()->tag(), QuoteOrderViewController::kSaveTag);
    EXPECT_EQ(storedSignatureCustomerQuantity(order->serial), std::make_tuple(std::string(), std::string(), 2));
}

// (SKU, quantity) of each line of an order.
std::vector<std::pair<std::string, int>> linesOf(const QuoteOrderEntity& order)
{
    // Lines without an SKU read as an empty one, so orders compare by position, SKU and quantity.
    std::vector<std::pair<std::string, int>> lines;
    for (const auto& item : order.items)
        lines.emplace_back(item->sku.value_or(""), item->quantity);
    return lines;
}

// A signed order is as its customer saw it on the PDF: the catalogue adds no
// line to it, nor a piece to a line, nor drops its discount; left with Save,
// the order stored is the one signed. New, or stored and in edit.
class SignedOrderInTheEditorTest : public QuoteOrderViewControllerTest, public ::testing::WithParamInterface<bool> { };

TEST_P(SignedOrderInTheEditorTest, TheCatalogueAddsNothingToASignedOrder)
{
    std::shared_ptr<QuoteOrderEntity> order;
    // True opens the kept order and puts it in edit; false opens a new order.
    if (GetParam()) {
        order = orderKeptWithoutACustomer();
        ASSERT_TRUE(order);
        open(QuoteOrderViewController::StateStored, order);
        ASSERT_TRUE(driver->tapButton(text("EDIT")));
    } else {
        openNewOrder();
        order = editor->quoteOrder();
    }
    typeCustomer("Harbour Lights Trading");
    // A typed total of 12 sets the order's discount directly.
    enter(editor->txtDiscountedTotal(), "12");
    const double discount = order->discount();
    ASSERT_EQ(discount, 12);
    // The lines as signed, to compare against after the refused adds and after the save.
    const auto lines = linesOf(*order);
    auto pdf = openThePdfAndSign();
    ASSERT_TRUE(pdf);
    const auto drawn = order->signature;
    ASSERT_TRUE(drawn);

    // Both adds are refused while the signed order is current, whether the product is new to it or
    // already one of its lines.
    EXPECT_FALSE(store->addToOrder(product(10, 1)));
    EXPECT_FALSE(store->addToOrder(product(7, 1)));
    EXPECT_EQ(linesOf(*order), lines);
    EXPECT_EQ(order->discount(), discount);
    EXPECT_TRUE(pdf->pdfCreater->showsOrderAsItIs());

    // Back and SAVE store the signed order.
    EXPECT_TRUE(driver->tapButton(text("BACK")));
    driver->advance(1);
    EXPECT_TRUE(driver->tapAlertButton(text("SAVE")));
    driver->advance(1);
    ASSERT_TRUE(onScreen());
    auto stored = store->fetchQuoteOrdersCondition(2, std::nullopt);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(linesOf(*stored[0]), lines);
    EXPECT_EQ(stored[0]->discount(), discount);
    EXPECT_EQ(stored[0]->signature, drawn);
    // Stored, it is no longer the order the catalogue adds to.
    EXPECT_TRUE(store->addToOrder(product(7, 1)));
    EXPECT_NE(store->curQuoteOrder, order);
}

// Names the instances StoredInEdit and New by the parameter.
INSTANTIATE_TEST_SUITE_P(Orders, SignedOrderInTheEditorTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& row) { return std::string(row.param ? "StoredInEdit" : "New"); });

// A stored order opened only to be signed is not the order the catalogue
// adds to. A product added while its signature is drawn but not saved
// starts a new order, and the PDF stays with the signature; saved on Back,
// the new order opens over the signed one. Unsigned, the stored order's PDF
// and editor both close for the new order, down to the list.
class AddElsewhereTest : public QuoteOrderViewControllerTest, public ::testing::WithParamInterface<bool> { };

TEST_P(AddElsewhereTest, AnAddElsewhereLeavesAStoredOrderOnlyWithAnUnsavedSignature)
{
    const bool signedFirst = GetParam();
    // A stored order for the customer, taken out of edit so it opens read-only.
    auto order = saveOrder("Harbour Lights Trading");
    order->isInEdit = false;
    open(QuoteOrderViewController::StateStored, order);
    std::shared_ptr<QuoteOrderPDFViewController> pdf;
    if (signedFirst) {
        pdf = openThePdfAndSign();
    } else {
        ASSERT_TRUE(driver->tapButton(text("VIEWINPDF")));
        driver->advance(1);
        pdf = std::dynamic_pointer_cast<QuoteOrderPDFViewController>(navigation->topViewController());
    }
    ASSERT_TRUE(pdf);
    const auto drawn = order->signature;
    // The order's signature is blank exactly when it was not signed first.
    ASSERT_EQ(isBlank(drawn), !signedFirst);
    // Only a drawn signature counts as unsaved work.
    EXPECT_EQ(editor->hasUnsavedWork(), signedFirst);

    // The add is accepted but lands in a new order; the stored order keeps its one line.
    EXPECT_TRUE(store->addToOrder(product(10, 1)));
    driver->advance(1);
    EXPECT_EQ(order->items.size(), 1u);
    // Without a signature both the PDF screen and the editor close for the new order, leaving only
    // the list.
    if (!signedFirst) {
        EXPECT_EQ(navigation->viewControllers().size(), 1u) << "the PDF and the editor both gone";
        EXPECT_EQ(navigation->topViewController(), list);
        return;
    }
    // With a signature the PDF screen stays, and the drawn signature is still the order's.
    EXPECT_EQ(navigation->topViewController(), pdf);
    EXPECT_EQ(order->signature, drawn);

    EXPECT_TRUE(driver->tapButton(text("BACK")));
    driver->advance(1);
    EXPECT_TRUE(driver->tapAlertButton(text("SAVE")));
    driver->advance(1);
    // Back and SAVE store the order with the signature, the customer and its one piece.
    EXPECT_EQ(storedSignatureCustomerQuantity(order->serial),
        std::make_tuple(*drawn, std::string("Harbour Lights Trading"), 1));
    EXPECT_FALSE(editor->hasUnsavedWork());
    // The new order then opens in another editor, on top, holding product 10's line.
    auto opened = std::dynamic_pointer_cast<QuoteOrderViewController>(navigation->topViewController());
    ASSERT_TRUE(opened);
    EXPECT_NE(opened, editor);
    ASSERT_EQ(opened->quoteOrder()->items.size(), 1u);
    EXPECT_EQ(opened->quoteOrder()->items[0]->sku, "SKU-10");
}

// Names the instances Signed and Unsigned by the parameter.
INSTANTIATE_TEST_SUITE_P(Pdf, AddElsewhereTest, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& row) { return std::string(row.param ? "Signed" : "Unsigned"); });

TEST_F(QuoteOrderViewControllerTest, ASwipeDeleteIsConfirmedFirst)
{
    openNewOrder();
    // The swipe shows the delete button, but DELETE only asks; OK removes the line.
    swipe(0);
    ASSERT_TRUE(editor->tableItems()->rowShowingDeleteConfirmation());
    ASSERT_TRUE(driver->tapButton(text("DELETE")));
    ASSERT_TRUE(driver->visibleAlert());
    EXPECT_EQ(driver->visibleAlert()->message(), text("DELETE_PRODUCT_FROM_ORDER"));
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    driver->advance(1);
    EXPECT_EQ(editor->quoteOrder()->items.size(), 1u);
    EXPECT_EQ(editor->tableItems()->numberOfRowsInSection(0), 1);
}

TEST_F(QuoteOrderViewControllerTest, AFailedSaveKeepsTheStoredLinesAndTheScreen)
{
    store->addToOrder(product(7, 2));
    store->addToOrder(product(10, 1));
    auto order = store->curQuoteOrder;
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    order->isInEdit = false;
    open(QuoteOrderViewController::StateStored, order);
    ASSERT_TRUE(driver->tapButton(text("EDIT")));
    // A quantity the trigger below refuses to store.
    enter(cell(0)->quantityTextField(), "13");
    // The trigger refuses only an item row of quantity 13, so only this line's write fails.
    ASSERT_TRUE(db->executeUpdate(
        "create trigger refuse before insert on corvelle_quote_order_item when new.product_quantity = 13 "
        "begin select raise(abort, 'refused'); end"));
    ASSERT_TRUE(driver->tapButton(text("SAVE")));
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), text("FAILED"));
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    driver->advance(1);
    // The order's two earlier item rows remain, product 7 still at 2, so the failed save did not
    // leave the order without lines.
    EXPECT_EQ(count("select count(*) from corvelle_quote_order_item"), 2) << "the stored lines are not lost";
    EXPECT_EQ(count("select product_quantity from corvelle_quote_order_item where product_id = 7"), 2);
    EXPECT_TRUE(onScreen());
    // The order stays in edit and the button stays Save, so the change can be saved again.
    EXPECT_TRUE(order->isInEdit);
    EXPECT_EQ(editor->btnSave()->tag(), QuoteOrderViewController::kSaveTag);

    // Saving on leaving does not leave an order that could not be stored.
    ASSERT_TRUE(driver->tapButton(text("ORDERLIST")));
    // SAVE on leaving tries again, fails again, and after OK the editor is still shown.
    ASSERT_TRUE(driver->tapAlertButton(text("SAVE")));
    driver->advance(1);
    ASSERT_TRUE(driver->tapAlertButton(text("OK")));
    driver->advance(1);
    EXPECT_TRUE(onScreen());
}

TEST_F(QuoteOrderViewControllerTest, SubmittingStoresTheNewOrderAndUploadsOnlyIt)
{
    LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOnline);
    // An earlier stored order that must not be uploaded with the new one.
    store->addToOrder(product(7, 1));
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    clock->advance(2);  // order numbers count seconds
    openNewOrder();
    typeCustomer("Harbour Lights Trading");
    // The fake server answers status 200 and repeats the order's number with generated id 900; the
    // number is read when the request arrives, after the submitted order has it.
    frontDoor->replyTo(CommandCode::UploadQuoteOrder, [&](const FakeFrontDoor::Message&) {
        return FakeFrontDoor::envelope(
            "200", R"({"orders": [{"id": ")" + *editor->quoteOrder()->number + R"(", "generateId": 900}]})");
    });
    EXPECT_TRUE(editor->btnSubmit()->isEnabled());
    ASSERT_TRUE(driver->tapButton(text("SUBMIT")));
    driver->advance(1);
    // One upload request is sent, carrying the new order's number in syncData.
    auto sent = frontDoor->messagesFor(CommandCode::UploadQuoteOrder);
    ASSERT_EQ(sent.size(), 1u);
    const std::string syncData = sent[0].parameters.find("syncData")->stringValue();
    EXPECT_NE(syncData.find(*editor->quoteOrder()->number), std::string::npos);
    // Submitting stored the new order beside the earlier one, and only the new one is marked
    // uploaded.
    EXPECT_EQ(count("select count(*) from corvelle_quote_order"), 2);
    EXPECT_EQ(count("select count(*) from corvelle_quote_order where uploaded = 1"), 1) << "only the order submitted";
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), text("SUCCESSFULLYSUBMIT"));
    // Once submitted, Save and Submit are hidden and the order is flagged uploaded.
    EXPECT_TRUE(editor->btnSave()->isHidden());
    EXPECT_TRUE(editor->btnSubmit()->isHidden());
    EXPECT_TRUE(editor->quoteOrder()->uploaded);
}

TEST_F(QuoteOrderViewControllerTest, AFailedSubmissionShowsTheMessageAndEnablesTheControls)
{
    LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOnline);
    openNewOrder();
    typeCustomer("Harbour Lights Trading");
    // A reply with status "300" fails the submission.
    frontDoor->replyTo(CommandCode::UploadQuoteOrder, FakeFrontDoor::envelope("300"));
    ASSERT_TRUE(driver->tapButton(text("SUBMIT")));
    driver->advance(1);
    auto alert = driver->visibleAlert();
    ASSERT_TRUE(alert);
    // The failure alert has one button.
    EXPECT_EQ(alert->numberOfButtons(), 1);
    // The query returns the one order's uploaded value, still 0.
    EXPECT_EQ(count("select uploaded from corvelle_quote_order"), 0);
    // Save is enabled and visible again after the failure.
    EXPECT_TRUE(editor->btnSave()->isEnabled());
    EXPECT_FALSE(editor->btnSave()->isHidden());
}

TEST_F(QuoteOrderViewControllerTest, ViewInPdfShowsTheSameOrder)
{
    openNewOrder();
    ASSERT_TRUE(driver->tapButton(text("VIEWINPDF")));
    driver->advance(1);
    auto pdf = std::dynamic_pointer_cast<QuoteOrderPDFViewController>(navigation->topViewController());
    ASSERT_TRUE(pdf);
    // The PDF screen shows the editor's own order object.
    EXPECT_EQ(pdf->order, editor->quoteOrder());
}

// A line's picture opens the product on its own: editable with the line's
// quantity while the order is edited, read-only otherwise; BACK comes back.
TEST_F(QuoteOrderViewControllerTest, ALinesPictureOpensItsProductInDetail)
{
    openNewOrder();
    ASSERT_TRUE(cell(0));
    // Tapping a line's picture opens product detail for that line's product, 7 here.
    driver->tap(cell(0)->imageImageView());
    driver->advance(1);
    auto detail = std::dynamic_pointer_cast<ProductDetailController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->productID(), 7);
    EXPECT_TRUE(detail->isInEdit());
    EXPECT_EQ(detail->itemIndex(), 0);
    // Detail shows the line's quantity of 2 and hides the arrows to neighbouring products.
    EXPECT_EQ(detail->countTextField()->text(), "2");
    EXPECT_FALSE(detail->attributeView()->readOnly());
    EXPECT_TRUE(detail->tapToLeftProduct()->isHidden());
    EXPECT_TRUE(detail->tapToRightProduct()->isHidden());
    ASSERT_TRUE(driver->tapButton(text("BACK")));
    driver->advance(1);
    EXPECT_TRUE(onScreen());

    // Taking the order out of edit makes the next detail screen read-only.
    editor->quoteOrder()->isInEdit = false;
    driver->tap(cell(1)->imageImageView());
    driver->advance(1);
    detail = std::dynamic_pointer_cast<ProductDetailController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->productID(), 10);
    EXPECT_FALSE(detail->isInEdit());
    // Read-only detail hides the quantity field and the add button.
    EXPECT_TRUE(detail->countTextField()->isHidden());
    EXPECT_TRUE(detail->addToOrderBtn()->isHidden());
    EXPECT_TRUE(detail->attributeView()->readOnly());
    // The editor's own back closes the detail screen.
    editor->back();
    driver->advance(1);
    EXPECT_TRUE(onScreen());
}

TEST_F(QuoteOrderViewControllerTest, ANewOrderFromTheCatalogueOpensOverAStoredOne)
{
    store->addToOrder(product(7, 2));
    auto order = store->curQuoteOrder;
    ASSERT_TRUE(store->saveCurrentQuoteOrder());
    order->isInEdit = false;
    open(QuoteOrderViewController::StateStored, order);
    // The catalogue starts a new order while another screen covers the stored one.
    auto cover = std::make_shared<UIViewController>();
    // Another screen covers the stored editor while the catalogue adds.
    navigation->pushViewControllerAnimated(cover, false);
    driver->advance(1);
    // With the delegate cleared the add leaves a new order pending in addQuoteOrder, as the next
    // assert checks.
    store->setDelegate(nullptr);
    store->addToOrder(product(10, 1));
    ASSERT_TRUE(store->addQuoteOrder);
    // Uncovering the stored editor opens a new editor for the pending order and clears it.
    navigation->popViewControllerAnimated(false);
    driver->advance(1);
    auto second = std::dynamic_pointer_cast<QuoteOrderViewController>(navigation->topViewController());
    ASSERT_TRUE(second);
    EXPECT_NE(second, editor);
    EXPECT_EQ(second->state(), QuoteOrderViewController::StateNew);
    EXPECT_FALSE(store->addQuoteOrder);
    // The new editor's order becomes the store's current one, so further adds go to it.
    EXPECT_EQ(store->curQuoteOrder, second->quoteOrder());
}

// The Chinese keyboard's candidate bar makes it taller: the footer bar then
// sits higher. The platform says so by a second change of the keyboard's
// frame, while the input mode names the language.
TEST_F(QuoteOrderViewControllerTest, TheFooterBarFollowsTheKeyboardsLanguage)
{
    const CGFloat standard = UIKeyboard::kHeight;
    // The candidate bar adds 54 points to the keyboard.
    const CGFloat withCandidates = standard + 54;
    // Sets the input mode's language, then posts will-change and did-change with begin and end
    // frames anchored at the bottom of the 1024 x 768 screen.
    const auto keyboardChanges = [&](const char* language, CGFloat fromHeight, CGFloat toHeight) {
        UITextInputMode::currentInputMode().setPrimaryLanguage(language);
        Value info = Value::dictionary();
        info.set(UIKeyboardFrameBeginUserInfoKey,
            Value(NSStringFromCGRect(CGRectMake(0, 768 - fromHeight, 1024, fromHeight))));
        info.set(
            UIKeyboardFrameEndUserInfoKey, Value(NSStringFromCGRect(CGRectMake(0, 768 - toHeight, 1024, toHeight))));
        info.set(UIKeyboardAnimationDurationUserInfoKey, Value(UIKeyboard::kAnimationDuration));
        NSNotificationCenter::defaultCenter().postNotificationName(
            UIKeyboardWillChangeFrameNotification, Value(), info);
        NSNotificationCenter::defaultCenter().postNotificationName(UIKeyboardDidChangeFrameNotification, Value(), info);
        driver->advance(1);
    };
    // The footer bar is 50 high; the table keeps its top at 190 and only its height changes.
    const auto placed = [&](CGFloat barY, CGFloat tableHeight) {
        EXPECT_EQ(footerBar()->frame(), CGRectMake(0, barY, 1024, 50));
        EXPECT_EQ(editor->tableItems()->frame(), CGRectMake(0, 190, 1024, tableHeight));
    };
    openNewOrder();

    // Editing begins on an English keyboard; the person switches to Chinese and back.
    driver->tap(editor->txtDiscountedTotal());
    driver->advance(1);
    // On an English keyboard the bar sits at 346 and the table is 199 high.
    placed(346, 199);
    keyboardChanges("zh-Hans", standard, withCandidates);
    // The 54 taller keyboard lifts both by 54: the bar to 292, the table to 145.
    placed(292, 145);
    EXPECT_EQ(editor->view()->subviews().back(), footerBar()) << "the bar stays in front of the lines";
    keyboardChanges("en-US", withCandidates, standard);
    placed(346, 199);
    driver->pressReturn();
    driver->advance(1);
    // With the keyboard gone both return to 632 and 442.
    placed(632, 442);

    // Editing begins on the Chinese keyboard: its second notice, with the
    // candidate bar, leaves the bar where the language put it.
    UITextInputMode::currentInputMode().setPrimaryLanguage("zh-Hans");
    driver->tap(editor->txtDiscountedTotal());
    driver->advance(1);
    // Starting on the Chinese keyboard already places the bar at 292; its second notice must not
    // lift it another 54.
    placed(292, 145);
    keyboardChanges("zh-Hans", standard, withCandidates);
    placed(292, 145);
    driver->pressReturn();
    driver->advance(1);
    placed(632, 442);
    EXPECT_FALSE(UIKeyboard::isVisible());

    // Other fields leave the bar alone whatever the keyboard does.
    driver->tap(note());
    driver->advance(1);
    keyboardChanges("en-US", withCandidates, standard);
    // Editing the note leaves the bar at 632 whatever the keyboard does.
    placed(632, 442);
    driver->pressReturn();
    driver->advance(1);
}

TEST_F(QuoteOrderViewControllerTest, PicturesInBothLanguages)
{
    openNewOrder();
    typeCustomer("Harbour Lights Trading");
    // The line pictures are read in the background.
    EXPECT_TRUE(pumpMainRunLoopUntil([&] {
        // A picture counts as loaded once its image view has a subview.
        return !cell(0)->imageImageView()->subviews().empty() && !cell(1)->imageImageView()->subviews().empty();
    }));
    // One snapshot before and one after switching the language, so both are rendered from the same
    // order.
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("QuoteOrderViewController-en.png")));
    LanguageManager::sharedInstance()->setCurrentLanguage(2);
    driver->advance(1);
    EXPECT_TRUE(driver->renderToPNG(UIDriver::snapshotPath("QuoteOrderViewController-zh.png")));
}

}  // namespace

namespace {

// What product detail hands back for a line: the attributes and quantity chosen there.
TEST_F(QuoteOrderViewControllerTest, ALineChangedInProductDetailMergesIntoItsTwin)
{
    openNewOrder();
    auto& items = editor->quoteOrder()->items;
    ASSERT_EQ(items.size(), 2u);
    items[0]->attributes = std::string("colour:red");
    auto twin = std::make_shared<QuoteOrderItemEntity>(*items[0]);
    twin->product = product(7, 5);
    twin->attributes = std::string("colour:blue");
    twin->quantity = 5;
    items.push_back(twin);

    // Another colour of its own: the line takes it.
    auto chosen = product(7, 4, std::string("colour:green"));
    editor->saveOrderItemIndex(chosen, 0);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->attributes, std::optional<std::string>("colour:green"));
    EXPECT_EQ(items[0]->quantity, 4);
    EXPECT_EQ(items[0]->product->count, 4);
    EXPECT_TRUE(editor->isOrderChanged());

    // The colour of its twin: the two become one, their quantities added.
    chosen = product(7, 3, std::string("colour:blue"));
    editor->saveOrderItemIndex(chosen, 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1], twin);
    EXPECT_EQ(twin->quantity, 8);
    EXPECT_EQ(twin->product->count, 8);

    // An index outside the order changes nothing.
    editor->saveOrderItemIndex(chosen, 7);
    EXPECT_EQ(items.size(), 2u);
}

// Two stored orders of the same two products, as the order list reads them:
// their lines share each product's record. A change made in one order's
// editor, in product detail or by a line changed there, stays off the other.
TEST_F(QuoteOrderViewControllerTest, AChangeToOneListedOrdersLineStaysOffAnotherOrdersLines)
{
    // Product rows, so the listed orders' lines get product records.
    ASSERT_TRUE(
        db->executeUpdate("insert into corvelle_product (product_id, product_sku, product_name, "
                          "product_publish) values (7, 'SKU-7', 'Product 7', 1), (10, 'SKU-10', 'Product 10', 1)"));
    // Two orders, Ann's and Bob's, each with 2 pieces of products 7 and 10 at 8, saved through the
    // data layer, which must give a non-zero result.
    for (const char* customer : { "Ann", "Bob" }) {
        auto stored = std::make_shared<QuoteOrderEntity>();
        stored->customerName = std::string(customer);
        stored->currency = std::string("CNY");
        for (int id : { 7, 10 }) {
            auto line = std::make_shared<QuoteOrderItemEntity>();
            line->product = product(id, 0);
            line->sku = "SKU-" + std::to_string(id);
            line->quantity = 2;
            line->price = line->finalPrice = 8;
            line->currency = std::string("CNY");
            stored->items.push_back(line);
        }
        ASSERT_NE(data->saveQuoteOrder(stored), 0);
    }
    // The order list reads both orders.
    auto listed = store->fetchQuoteOrdersCondition(0, std::nullopt);
    ASSERT_EQ(listed.size(), 2u);
    // Finds a line by its product's id; a missing product fails the test and gives index 0.
    auto lineOf = [](const std::shared_ptr<QuoteOrderEntity>& order, int productId) -> size_t {
        for (size_t i = 0; i < order->items.size(); ++i)
            if (order->items[i]->product && order->items[i]->product->product_id == productId)
                return i;
        ADD_FAILURE() << "no line of product " << productId;
        return 0;
    };
    auto& edited = listed[0];
    const auto& other = listed[1];
    auto otherSeven = other->items.at(lineOf(other, 7))->product;
    auto otherTen = other->items.at(lineOf(other, 10))->product;
    ASSERT_EQ(edited->items.at(lineOf(edited, 7))->product, otherSeven) << "the list shares the record";
    ASSERT_EQ(edited->items.at(lineOf(edited, 10))->product, otherTen);

    // Out of edit, so the editor opens stored, and Edit below starts editing.
    edited->isInEdit = false;
    open(QuoteOrderViewController::StateStored, edited);
    // Orders are on show: product detail offers the quantity.
    store->loadByConfig();
    ASSERT_TRUE(driver->tapButton(text("EDIT")));
    // Product detail shows and changes the line's record.
    const size_t seven = lineOf(edited, 7);
    ASSERT_TRUE(cell(static_cast<long>(seven)));
    driver->tap(cell(static_cast<long>(seven))->imageImageView());
    driver->settle();
    auto detail = std::dynamic_pointer_cast<ProductDetailController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(detail->isInEdit());
    ASSERT_FALSE(detail->countTextField()->isHidden());
    ASSERT_FALSE(detail->addToOrderBtn()->isHidden());
    // Quantity 3 and the add button send the line back to the editor, with the line and its record
    // at 3.
    detail->countTextField()->setText("3");
    driver->tap(detail->addToOrderBtn());
    driver->advance(1);
    ASSERT_TRUE(onScreen());
    EXPECT_EQ(edited->items.at(lineOf(edited, 7))->quantity, 3);
    EXPECT_EQ(edited->items.at(lineOf(edited, 7))->product->count, 3);
    // A line changed in the editor itself.
    editor->saveOrderItemIndex(product(10, 4), static_cast<int>(lineOf(edited, 10)));
    EXPECT_EQ(edited->items.at(lineOf(edited, 10))->product->count, 4);

    // The other order's records keep count 0, no item number and empty attributes, and its lines
    // still point to those same records; the edited order's lines, at 3 and 4, hold records of
    // their own.
    for (const auto& record : { otherSeven, otherTen }) {
        SCOPED_TRACE(record->product_id);
        EXPECT_EQ(record->count, 0);
        EXPECT_EQ(record->itemNumberInOrder, 0u);
        EXPECT_EQ(record->attributes, std::optional<std::string>(""));
        EXPECT_EQ(other->items.at(lineOf(other, record->product_id))->product, record);
    }
    EXPECT_EQ(other->items.at(lineOf(other, 7))->quantity, 2);
}

}  // namespace
