// The order tab's screens in the walk: the order list with its rows and its
// load-more footer, the COPY / DELETE pop-up and the delete question, the
// editor of a stored and of a new order with the customer picker, the new
// customer's address, the order's discount, the question on leaving, the
// order's PDF, the signature pad and the question about the signature.

#include "Walk.h"

#include "Classes/Customer/CustomerSeed.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/RKTextField.h"
#include "Classes/Frame/SearchResultTableView.h"
#include "Classes/QuoteOrder/DiscountPopController.h"
#include "Classes/QuoteOrder/LoadMoreTableFooterView.h"
#include "Classes/QuoteOrder/OrderPDFCreater.h"
#include "Classes/QuoteOrder/PainterViewController.h"
#include "Classes/QuoteOrder/QuoteOrderFixture.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableView.h"
#include "Classes/QuoteOrder/QuoteOrderHistoryTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderItemsTableViewCell.h"
#include "Classes/QuoteOrder/QuoteOrderPDFViewController.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Database/ConfigEntity.h"
#include "Database/ConfigManager.h"
#include "Network/Protocol/CommandCode.h"
#include "Platform/UIKit/MFMailComposeViewController.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UITextField.h"
#include "support/RunLoopPump.h"

#include <cstdlib>

namespace {

// Four stored orders: Anna Berg's signed and not yet submitted, Chen Wei's
// submitted, an unsigned one of Harbour Lights Trading with a note, and a
// signed, submitted one of a customer with a long name. Products 7 and 10
// sell in CNY.
class OrderWalk : public WalkTest<QuoteOrderStoreTest> {
protected:
    // The base setup runs first, so the database and config manager exist before rows are added.
    // Each ASSERT here stops the test before any screen opens.
    void SetUp() override
    {
        WalkTest<QuoteOrderStoreTest>::SetUp();
        auto modules = std::make_shared<ConfigEntity>();
        modules->configType = "configuration";
        modules->desc = "1,1,1,1,1,1,1";
        auto price = std::make_shared<ConfigEntity>();
        price->configType = "modify_price";
        price->desc = "1";
        EntityList<ConfigEntity> rows { modules, price };
        ASSERT_TRUE(ConfigManager::sharedInstance()->syncConfigData(rows));
        // Product 10 gets a price row of 50 CNY with zero in each discount column.
        ASSERT_TRUE(db->executeUpdate("insert into corvelle_product_price (price_id, product_id, price, currency, "
                                      "discount_price, discount_start_date, discount_end_date) "
                                      "values (3, 10, 50.0, 'CNY', 0, 0, 0)"));
        // Products 7 and 10 are inserted as published, with the same SKU-<id> and "Product <id>"
        // that storeOrder writes into its lines.
        for (int id : { 7, 10 })
            ASSERT_TRUE(db->executeUpdate("insert into corvelle_product (product_id, product_sku, product_name, "
                                          "product_publish) values (?, ?, ?, 1)",
                id, "SKU-" + std::to_string(id), "Product " + std::to_string(id)));
        // Customers 1 to 4 are seeded with the ids that showList passes to storeOrder. Only Anna
        // Berg gets an address.
        CustomerSeed::standardFields();
        CustomerSeed::customer(1, "Anna Berg");
        CustomerSeed::address(1, 1, "1 Main Street", "Bergen", "Norway", "1000", true);
        CustomerSeed::customer(2, "Chen Wei");
        CustomerSeed::customer(3, "Harbour Lights Trading");
        CustomerSeed::customer(4, kLongName);
    }

    // Customer 4's name, used both when seeding and when storing that customer's order, so the two
    // always match.
    static constexpr const char* kLongName = "Nordic Harbour Supplies";

    // A stored order of `customer` with a line of product 7 and one of product 10.
    std::shared_ptr<QuoteOrderEntity> storeOrder(const std::string& customer, int customerId, bool submitted,
        std::optional<std::string> signature = std::nullopt, std::optional<std::string> note = std::nullopt)
    {
        // Each stored order moves the clock one second on, so no two share a time. The list sorts
        // on this time, newest first: Anna Berg, stored last, lands in row 0, and customer 4,
        // stored first, lands in row 3.
        clock->advance(1);
        auto order = std::make_shared<QuoteOrderEntity>();
        order->customerId = customerId;
        order->customerName = customer;
        order->currency = std::string("CNY");
        order->discountRat = 100;
        order->mdate = std::string("12/31/2013 23:05:00");
        order->setCustomerNote(std::move(note));
        order->signature = std::move(signature);
        order->uploaded = submitted;
        // Each tuple is product id, quantity, list price and sold price. Product 7's line sells 2
        // at 8 against a list price of 10, and product 10's line sells 1 at its list price of 50.
        const std::tuple<int, int, double, double> lines[] = { { 7, 2, 10, 8 }, { 10, 1, 50, 50 } };
        for (const auto& [id, quantity, listPrice, sold] : lines) {
            auto item = std::make_shared<QuoteOrderItemEntity>();
            item->product = product(id, quantity);
            item->sku = "SKU-" + std::to_string(id);
            item->name = "Product " + std::to_string(id);
            item->quantity = quantity;
            item->price = listPrice;
            item->finalPrice = sold;
            item->currency = std::string("CNY");
            order->items.push_back(item);
        }
        // A zero from the save marks the test failed but does not stop it; the order is still
        // returned.
        EXPECT_NE(data->saveQuoteOrder(order), 0);
        return order;
    }

    // Yields null when there is no tab bar, the selected tab is not a navigation controller, or
    // its top is not a T. Callers assert on the result.
    template <class T> std::shared_ptr<T> top() const
    {
        auto tabs = app->tabBarController();
        auto navigation
            = tabs ? std::dynamic_pointer_cast<UINavigationController>(tabs->selectedViewController()) : nullptr;
        return navigation ? std::dynamic_pointer_cast<T>(navigation->topViewController()) : nullptr;
    }

    // The order tab over the four stored orders, newest first.
    std::shared_ptr<QuoteOrderHistoryController> showList()
    {
        // Stores the four orders on each call, so every test that uses the list starts from the
        // same four rows.
        storeOrder(kLongName, 4, true, std::string("c2lnbmVk"));
        storeOrder("Chen Wei", 2, true);
        storeOrder("Harbour Lights Trading", 3, false, std::nullopt, std::string("Deliver before noon, gate 4"));
        storeOrder("Anna Berg", 1, false, std::string("c2lnbmVk"));
        showMain(UITabBarControllerExt::TabQuoteOrder);
        appDriver->advance(1);
        auto list = top<QuoteOrderHistoryController>();
        EXPECT_TRUE(list);
        return list;
    }

    // Reads row r of section 0 as an order row. The cast yields null for any other kind of cell.
    std::shared_ptr<QuoteOrderHistoryTableViewCell> row(const QuoteOrderHistoryController& list, long r) const
    {
        return std::dynamic_pointer_cast<QuoteOrderHistoryTableViewCell>(
            list.tableOrders()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(r, 0)));
    }

    // The list's row of `customer` tapped: its editor.
    std::shared_ptr<QuoteOrderViewController> openFromTheList(const std::string& customer)
    {
        // Scans the rows and taps the first one whose customer matches. With no match nothing is
        // tapped, and the editor check below fails with the customer's name.
        auto list = showList();
        if (!list)
            return nullptr;
        for (long r = 0; r < list->tableOrders()->numberOfRowsInSection(0); ++r) {
            if (auto cell = row(*list, r); cell && cell->customer() == customer) {
                appDriver->tap(cell);
                appDriver->advance(1);
                break;
            }
        }
        auto editor = top<QuoteOrderViewController>();
        EXPECT_TRUE(editor) << customer;
        if (editor)
            waitForLinePictures(*editor);
        return editor;
    }

    // A new order the catalogue began (2 x product 7, 1 x product 10), open in the editor.
    std::shared_ptr<QuoteOrderViewController> openNewOrder()
    {
        // With two lines already added to the store's order, the order tab opens on the editor,
        // which top<> expects as the top controller.
        store->addToOrder(product(7, 2));
        store->addToOrder(product(10, 1));
        showMain(UITabBarControllerExt::TabQuoteOrder);
        appDriver->advance(1);
        auto editor = top<QuoteOrderViewController>();
        EXPECT_TRUE(editor);
        if (editor)
            waitForLinePictures(*editor);
        return editor;
    }

    // The lines' pictures are read in the background.
    static void waitForLinePictures(QuoteOrderViewController& editor)
    {
        // Reads line r of the editor's item table as an item cell, or null.
        const auto line = [&](long r) {
            return std::dynamic_pointer_cast<QuoteOrderItemsTableViewCell>(
                editor.tableItems()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(r, 0)));
        };
        // The main run loop is pumped until both line rows exist and each image view has a
        // subview. Rows 0 and 1 are the two lines every opened order carries. A timeout fails the
        // test without stopping it.
        EXPECT_TRUE(pumpMainRunLoopUntil([&] {
            for (long r : { 0, 1 })
                if (auto cell = line(r); !cell || cell->imageImageView()->subviews().empty())
                    return false;
            return true;
        }));
    }

    // The editor's PDF on show.
    std::shared_ptr<QuoteOrderPDFViewController> openThePdf(QuoteOrderViewController& editor)
    {
        appDriver->tap(editor.btnViewPdf());
        appDriver->advance(1);
        auto pdf = top<QuoteOrderPDFViewController>();
        EXPECT_TRUE(pdf && pdf->pdfCreater);
        // Yields null unless the PDF controller and its creator both exist, so callers need a
        // single ASSERT before using pdfCreater.
        return pdf && pdf->pdfCreater ? pdf : nullptr;
    }

    // The PDF scrolled to its signing area, and the area tapped: the pad.
    std::shared_ptr<PainterViewController> openThePad(QuoteOrderPDFViewController& pdf)
    {
        auto area = pdf.pdfCreater->signatureValue;
        // The PDF is scrolled to 300 points above the signing area so the area is on screen to be
        // tapped. For an area at y 1500, the offset becomes 1200.
        pdf.containerView->setContentOffset(CGPointMake(0, area->frame().origin.y - 300));
        appDriver->advance(1);
        appDriver->tap(area);
        appDriver->advance(1);
        auto pad = std::dynamic_pointer_cast<PainterViewController>(pdf.presentedViewController());
        EXPECT_TRUE(pad);
        return pad;
    }

    // Taps `field`, types over what it holds and ends with the return key.
    void typeInto(const std::shared_ptr<UITextField>& field, const std::string& typed)
    {
        appDriver->tap(field);
        // Presses backspace as many times as the field's text is long, clearing it before typing.
        // A quantity of "2" takes one press. Return then ends the edit and half a second lets any
        // question appear.
        for (size_t i = field->text().size(); i > 0; --i)
            appDriver->pressBackspace();
        appDriver->typeText(typed);
        appDriver->pressReturn();
        appDriver->advance(0.5);
    }

    UIWindow& shown() const { return *app->window(); }
};

TEST_P(OrderWalk, OrderList)
{
    auto list = showList();
    ASSERT_TRUE(list);
    // Four rows, one per stored order. Rows 0 and 3 are the two signed orders, Anna Berg's stored
    // last and customer 4's stored first.
    ASSERT_EQ(list->tableOrders()->numberOfRowsInSection(0), 4);
    ASSERT_TRUE(row(*list, 0)->isSigned());
    ASSERT_TRUE(row(*list, 3)->isSigned());
    EXPECT_TRUE(looksRight(shown(), picture("order_list")));
}

TEST_P(OrderWalk, OrderListLoadingMore)
{
    auto list = showList();
    ASSERT_TRUE(list);
    // Pulled up past the end of the list: older orders are fetched.
    appDriver->drag(list->tableOrders(), 0, -320);
    appDriver->advance(0.3);
    // The footer's state is checked 0.3 s after the drag, while the fetch is still running, so the
    // picture shows the loading footer.
    ASSERT_EQ(list->tableOrders()->loadMoreView()->state(), LoadMoreTableFooterView::Loading);
    EXPECT_TRUE(looksRight(shown(), picture("order_list_loading_more")));
}

TEST_P(OrderWalk, CopyDeletePopUp)
{
    auto list = showList();
    ASSERT_TRUE(list);
    // Row 1 is Harbour Lights Trading's order, the second newest. A long press on it brings up the
    // COPY / DELETE pop-up.
    appDriver->longPress(row(*list, 1));
    appDriver->advance(0.5);
    ASSERT_TRUE(appDriver->findButton(text("COPY")));
    EXPECT_TRUE(looksRight(shown(), picture("order_copy_delete")));
}

TEST_P(OrderWalk, DeleteQuestion)
{
    auto list = showList();
    ASSERT_TRUE(list);
    appDriver->longPress(row(*list, 1));
    appDriver->advance(0.5);
    // Tapping DELETE in the pop-up raises the delete question. It does not delete at once.
    ASSERT_TRUE(appDriver->tapButton(text("DELETE")));
    appDriver->advance(0.5);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_TRUE(looksRight(shown(), picture("order_delete_question")));
}

TEST_P(OrderWalk, SubmittingAndItsOutcome)
{
    auto list = showList();
    ASSERT_TRUE(list);
    // The reply carries the id of the first order in the selection, or an empty string when it has
    // no number, so the app can match the answer to the order it sent.
    const auto number = list->selectOrders()[0]->number.value_or("");
    // The server takes a second to answer.
    frontDoor->replyTo(CommandCode::UploadQuoteOrder,
        FakeFrontDoor::envelope("200", R"({"orders": [{"id": ")" + number + R"(", "generateId": 812}]})"), 1);
    // Row 0's submit button is tapped. At 0.3 s the one-second reply has not yet come, so the
    // picture shows the order submitting; another second later, at 1.3 s, the answer's alert is
    // up.
    appDriver->tap(row(*list, 0)->btnSubmit());
    appDriver->advance(0.3);
    EXPECT_TRUE(looksRight(shown(), picture("order_submitting")));
    appDriver->advance(1);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), text("SUCCESSFULLYSUBMIT"));
    EXPECT_TRUE(looksRight(shown(), picture("order_submitted_alert")));
}

TEST_P(OrderWalk, StoredOrder)
{
    auto editor = openFromTheList("Anna Berg");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(looksRight(shown(), picture("order_stored")));
    // Read only, each value stands a space's width right of its caption, read from the ink on screen.
    const std::pair<const char*, long> rows[] = { { "CUSTOMER", QuoteOrderViewController::kCustomerNameTag },
        { "NOTE", QuoteOrderViewController::kNoteTag }, { "ADDRESS", QuoteOrderViewController::kAddressTag } };
    // Note and address are set both on the order and on the fields, so each of the three rows has
    // a value whose ink can be measured.
    editor->quoteOrder()->setCustomerNote(std::string("Rush"));
    editor->quoteOrder()->customerAddress = std::string("1 Main Street");
    editor->txtNote()->setText("Rush");
    appDriver->findView<UITextField>(QuoteOrderViewController::kAddressTag)->setText("1 Main Street");
    for (const auto& [key, tag] : rows) {
        auto caption = appDriver->findLabel(text(key) + ":");
        auto value = appDriver->findView<UITextField>(tag);
        ASSERT_TRUE(caption && value) << key;
        // The caption's box may reach under the value's (the address's does): read it only up to the value.
        CGRect captionArea = caption->bounds();
        captionArea.size.width
            = std::min(captionArea.size.width, CGRectGetMinX(value->frame()) - CGRectGetMinX(caption->frame()));
        const CGRect said = appDriver->darkInkWithin(*caption, captionArea);
        const CGRect shownValue = appDriver->darkInkWithin(*value, value->bounds());
        ASSERT_FALSE(CGRectIsEmpty(said) || CGRectIsEmpty(shownValue)) << key;
        // The gap between the caption's last dark pixel and the value's first must be at least 4
        // points. For example, caption ink ending at x 120 and value ink starting at 126 leaves 6
        // and passes.
        EXPECT_GE(CGRectGetMinX(shownValue) - CGRectGetMaxX(said), 4) << key << ": " << value->text();
    }
}

TEST_P(OrderWalk, SubmittedOrder)
{
    auto editor = openFromTheList("Chen Wei");
    ASSERT_TRUE(editor);
    EXPECT_TRUE(looksRight(shown(), picture("order_submitted")));
}

TEST_P(OrderWalk, CustomerPicker)
{
    auto editor = openNewOrder();
    ASSERT_TRUE(editor);
    // Tapping the customer name field opens the customer picker popover.
    appDriver->tap(editor->txtCustomerName());
    appDriver->advance(0.5);
    ASSERT_TRUE(editor->popResult()->isPopoverVisible());
    EXPECT_TRUE(looksRight(shown(), picture("order_customer_picker")));
}

TEST_P(OrderWalk, NewCustomersAddress)
{
    auto editor = openNewOrder();
    ASSERT_TRUE(editor);
    appDriver->tap(editor->txtCustomerName());
    appDriver->typeText("Quayside Stores");
    appDriver->pressReturn();
    appDriver->advance(0.5);
    // A tap at (700, 20) closes the picker when it is still up after Return, so the address field
    // below is not covered.
    if (editor->popResult()->isPopoverVisible())
        appDriver->tapAt(CGPointMake(700, 20));
    appDriver->advance(0.5);
    // The address field is found by its tag. Tapping it must open the address editor before the
    // new address is typed.
    appDriver->tap(appDriver->findView(QuoteOrderViewController::kAddressTag));
    appDriver->advance(0.5);
    ASSERT_TRUE(appDriver->findView(QuoteOrderViewController::kAddressEditorTag));
    appDriver->typeText("3 Dock Road");
    EXPECT_TRUE(looksRight(shown(), picture("order_new_customers_address")));
}

TEST_P(OrderWalk, NewCustomerQuestion)
{
    auto editor = openNewOrder();
    ASSERT_TRUE(editor);
    // typeInto clears the field first, so the name typed is exactly "Quayside Stores".
    typeInto(editor->txtCustomerName(), "Quayside Stores");
    if (editor->popResult()->isPopoverVisible())
        appDriver->tapAt(CGPointMake(700, 20));
    appDriver->advance(0.5);
    // Saving an order whose customer is not stored raises the question about saving the new
    // customer.
    appDriver->tap(editor->btnSave());
    appDriver->advance(0.5);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_EQ(appDriver->visibleAlert()->message(), text("SAVENEWCUSTOMER"));
    EXPECT_TRUE(looksRight(shown(), picture("order_new_customer_question")));
}

TEST_P(OrderWalk, RemoveLineQuestion)
{
    auto editor = openNewOrder();
    ASSERT_TRUE(editor);
    auto line = std::dynamic_pointer_cast<QuoteOrderItemsTableViewCell>(
        editor->tableItems()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(line);
    // Setting the first line's quantity to 0 and pressing Return raises the question about
    // removing the line.
    typeInto(line->quantityTextField(), "0");
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_TRUE(looksRight(shown(), picture("order_remove_line_question")));
}

TEST_P(OrderWalk, Discount)
{
    auto editor = openNewOrder();
    ASSERT_TRUE(editor);
    // The discount button is found by its tag. The rate field's tag shows the discount pop-up is
    // open.
    appDriver->tap(appDriver->findView(QuoteOrderViewController::kDiscountButtonTag));
    appDriver->advance(0.5);
    ASSERT_TRUE(appDriver->findView(DiscountPopController::kRateTag));
    EXPECT_TRUE(looksRight(shown(), picture("order_discount")));
}

TEST_P(OrderWalk, LeavingQuestion)
{
    auto editor = openNewOrder();
    ASSERT_TRUE(editor);
    // Leaving a new, unsaved order for the list raises the leaving question.
    appDriver->tap(editor->btnOrderList());
    appDriver->advance(0.5);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_TRUE(looksRight(shown(), picture("order_leaving_question")));
}

TEST_P(OrderWalk, Pdf)
{
    // Harbour Lights Trading's order is stored unsigned, so its PDF shows an empty signing area.
    auto editor = openFromTheList("Harbour Lights Trading");
    ASSERT_TRUE(editor);
    auto pdf = openThePdf(*editor);
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(looksRight(shown(), picture("order_pdf")));
    // The same scroll as in openThePad, 300 points above the signing area, for the picture of the
    // signing place.
    pdf->containerView->setContentOffset(CGPointMake(0, pdf->pdfCreater->signatureValue->frame().origin.y - 300));
    appDriver->advance(0.5);
    EXPECT_TRUE(looksRight(shown(), picture("order_pdf_signing_place")));
}

// Email on the order's PDF: the composer over it, with the PDF attached.
TEST_P(OrderWalk, MailComposer)
{
    // A mail account, as a salesperson's desktop has one; nothing is sent.
    setenv("CORVELLE_SMTP_URL", "smtp://127.0.0.1:1", 1);
    // The mail settings are set before the editor opens and removed at the end of the test.
    setenv("CORVELLE_SMTP_FROM", "sales1@corvelle.example", 1);
    auto editor = openFromTheList("Harbour Lights Trading");
    ASSERT_TRUE(editor);
    auto pdf = openThePdf(*editor);
    ASSERT_TRUE(pdf);
    appDriver->tap(pdf->btnEmail_);
    appDriver->advance(1);
    EXPECT_TRUE(std::dynamic_pointer_cast<MFMailComposeViewController>(pdf->presentedViewController()));
    EXPECT_TRUE(looksRight(shown(), picture("order_mail")));
    unsetenv("CORVELLE_SMTP_URL");
    unsetenv("CORVELLE_SMTP_FROM");
}

TEST_P(OrderWalk, SignaturePad)
{
    auto editor = openFromTheList("Harbour Lights Trading");
    ASSERT_TRUE(editor);
    auto pdf = openThePdf(*editor);
    ASSERT_TRUE(pdf);
    auto pad = openThePad(*pdf);
    ASSERT_TRUE(pad);
    // One drag from (300, 300) to (700, 420) draws a stroke on the pad before the picture.
    appDriver->dragFrom(CGPointMake(300, 300), CGPointMake(700, 420));
    EXPECT_TRUE(looksRight(shown(), picture("order_signature_pad")));
}

TEST_P(OrderWalk, SignatureQuestion)
{
    auto editor = openFromTheList("Harbour Lights Trading");
    ASSERT_TRUE(editor);
    auto pdf = openThePdf(*editor);
    ASSERT_TRUE(pdf);
    ASSERT_TRUE(openThePad(*pdf));
    appDriver->dragFrom(CGPointMake(300, 300), CGPointMake(700, 420));
    // DONE closes the pad and puts the signature into the PDF, as the order_pdf_signed picture
    // shows.
    ASSERT_TRUE(appDriver->tapBarButton(text("DONE")));
    appDriver->advance(1);
    EXPECT_TRUE(looksRight(shown(), picture("order_pdf_signed")));
    // Leaving the PDF after signing raises the question about the signature.
    appDriver->tap(pdf->btnBack_);
    appDriver->advance(0.5);
    ASSERT_TRUE(appDriver->visibleAlert());
    EXPECT_TRUE(looksRight(shown(), picture("order_signature_question")));
}

// Instantiates every TEST_P above through the walk's own macro.
INSTANTIATE_WALK(OrderWalk);

}  // namespace
