// An order's PDF left open on the order tab, at a desk, by clicks and the
// desktop's close. The catalogue's cart still works on the other tab: an
// unsigned order takes the product, and its PDF shows it on coming back;
// a signed one takes nothing, so a signature never stands over a line its
// customer did not see. And a sign-out or the window's close asks about the
// order's changes over the PDF as over the editor: Don't Save drops them and
// goes on, Save stores them and goes on, Escape stays.

#include "SignedOrderDesk.h"

#include "Classes/Catalog/ProductDetailController.h"
#include "Classes/Frame/BadgeButton.h"
#include "Classes/Frame/IconButton.h"
#include "Classes/QuoteOrder/CVPDFCreaterStringCell.h"
#include "Classes/QuoteOrder/CVPDFView.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/UIKit/UIApplication.h"

#include <algorithm>
#include <vector>

namespace {

class SignedOrderPdfDesktopTest : public SignedOrderCatalogueDeskTest {
protected:
    // Back to the order tab by its button, where `pdf` is still on show.
    void backToThePdf(const std::shared_ptr<QuoteOrderPDFViewController>& pdf)
    {
        click(app->tabBarController()->quoteOrderBtn());
        ASSERT_TRUE(desk->waitFor([&] { return top<QuoteOrderPDFViewController>() == pdf; }));
        appDriver->advance(1);
    }

    // Whether the document on show has a cell reading `text`.
    static bool previewShows(const QuoteOrderPDFViewController& pdf, const std::string& text)
    {
        for (const auto& page : *pdf.pdfCreater->cellsPageArray) {
            for (const auto& cell : *page) {
                auto string = std::dynamic_pointer_cast<CVPDFCreaterStringCell>(cell);
                if (string && string->text == text)
                    return true;
            }
        }
        return false;
    }

    // (SKU, quantity) of each line.
    static std::vector<std::pair<std::string, int>> linesOf(const QuoteOrderEntity& order)
    {
        std::vector<std::pair<std::string, int>> lines;
        for (const auto& item : order.items)
            lines.emplace_back(item->sku.value_or(""), item->quantity);
        return lines;
    }
};

// Where the order being signed came from, and how the signed order is left.
struct AddCase {
    const char* name;
    bool storedInEdit;  // else new, begun in the catalogue
    bool closeWindow;  // else Back on the PDF, and Save to "Save Signature?"
    // Product 7 given away: its line's price and totals stay 0, and the add
    // before signing is one more of it, a change only its quantity shows.
    bool freeLine = false;
    // The signed order is offered product 8 (in USD) from its own screen, not its tile.
    bool fromProductScreen = false;
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class CatalogueBesideThePdfTest : public SignedOrderPdfDesktopTest, public ::testing::WithParamInterface<AddCase> { };

TEST_P(CatalogueBesideThePdfTest, ASignedOrderTakesNothingFromTheCatalogue)
{
    const AddCase& c = GetParam();
    if (c.freeLine) {
        ASSERT_TRUE(db->executeUpdate("update corvelle_product_price set price = 0, discount_price = 0 "
                                      "where product_id = 7"));
    }
    std::shared_ptr<QuoteOrderViewController> editor;
    if (c.storedInEdit) {
        auto list = showKeptOrderInTheList();
        ASSERT_TRUE(list);
        editor = openFromTheList(list);
    } else {
        // The catalogue's first add opens its new order on the order tab.
        store->addToOrder(product(7, 2));
        showMain(UITabBarControllerExt::TabQuoteOrder);
        appDriver->advance(1);
        desk = std::make_unique<Desk>(app->window());
        ASSERT_TRUE(desk->desktop);
        editor = top<QuoteOrderViewController>();
    }
    ASSERT_TRUE(editor);
    editAndPickTheCustomer(*editor);
    if (HasFatalFailure())
        return;
    auto pdf = openThePdf(*editor);
    ASSERT_TRUE(pdf);
    auto order = editor->quoteOrder();

    // Unsigned, the order takes the product; its PDF shows it when the tab comes back.
    EXPECT_FALSE(previewShows(*pdf, "SKU-11"));
    if (c.freeLine) {
        EXPECT_FALSE(previewShows(*pdf, "3"));
        clickTheCartOf(7, [&] { return order->items.size() == 1u && order->items[0]->quantity == 3; });
    } else {
        clickTheCartOf(11, [&] { return order->items.size() == 2u; });
    }
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(alertSaying(text("SIGNEDORDERNOADD")));
    backToThePdf(pdf);
    if (HasFatalFailure())
        return;
    const std::vector<std::pair<std::string, int>> signedLines = c.freeLine
        ? std::vector<std::pair<std::string, int>> { { "SKU-7", 3 } }
        : std::vector<std::pair<std::string, int>> { { "SKU-7", 2 }, { "SKU-11", 1 } };
    EXPECT_EQ(linesOf(*order), signedLines);
    if (c.freeLine)
        EXPECT_TRUE(previewShows(*pdf, "3")) << "the new quantity";
    else
        EXPECT_TRUE(previewShows(*pdf, "SKU-11"));
    EXPECT_TRUE(previewShows(*pdf, order->strTotal())) << "the new total, " << order->strTotal();

    // Signed, it takes nothing more: neither a line, nor a piece of one it
    // holds, nor a product in another currency, whose question would drop it.
    sign(*pdf);
    if (HasFatalFailure())
        return;
    const auto drawn = order->signature;
    ASSERT_FALSE(isBlank(drawn));
    for (int id : { 11, 7, 8 }) {
        SCOPED_TRACE(id);
        clickTheCartOf(id, [&] { return appDriver->visibleAlert() != nullptr; });
        if (HasFatalFailure())
            return;
        EXPECT_FALSE(alertSaying(text("NOTTHESAMEMONEYCY")));
        clickAlertButton(text("SIGNEDORDERNOADD"), 0);
        EXPECT_EQ(linesOf(*order), signedLines);
    }
    // And from a product's own screen, in another currency.
    if (c.fromProductScreen) {
        auto tile = tileOf(8);
        ASSERT_TRUE(tile);
        auto catalogue = top<CatalogViewController>();
        ASSERT_TRUE(catalogue);
        click(tile->bgImageView());
        std::shared_ptr<ProductDetailController> screen;
        ASSERT_TRUE(desk->waitFor([&] {
            screen = std::dynamic_pointer_cast<ProductDetailController>(
                catalogue->detailController()->topViewController());
            return screen != nullptr;
        }));
        appDriver->advance(1);
        EXPECT_EQ(screen->productID(), 8);
        click(screen->addToOrderBtn());
        ASSERT_TRUE(desk->waitFor([&] { return appDriver->visibleAlert() != nullptr; }));
        EXPECT_FALSE(alertSaying(text("NOTTHESAMEMONEYCY")));
        clickAlertButton(text("SIGNEDORDERNOADD"), 0);
        EXPECT_EQ(linesOf(*order), signedLines);
    }
    backToThePdf(pdf);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(order->signature, drawn);
    EXPECT_TRUE(pdf->pdfCreater->showsOrderAsItIs());

    if (c.closeWindow) {
        closeWindowFromDesktop();
        clickAlertButton(text("SAVECHANGES"), 1);
        ASSERT_TRUE(desk->waitFor([] { return UIApplication::sharedApplication()->hasTerminated(); }));
    } else {
        click(pdf->btnBack_);
        clickAlertButton(text("SIGNATURESAVEALERT"), 1);
        ASSERT_TRUE(desk->waitFor([&] { return top<QuoteOrderViewController>() == editor; }));
    }

    // Stored as signed: the lines the PDF showed, with the signature drawn.
    auto stored = storedOrders();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(linesOf(*stored[0]), signedLines);
    EXPECT_EQ(stored[0]->signature, drawn);
    EXPECT_EQ(stored[0]->customerName, kCustomer);
}

INSTANTIATE_TEST_SUITE_P(Orders, CatalogueBesideThePdfTest,
    ::testing::Values(AddCase { "NewOrderSavedFromThePdf", false, false },
        AddCase { "StoredOrderInEditSavedOnClose", true, true },
        AddCase { "FreeLineCountedOnThePdf", false, false, true },
        AddCase { "RefusedOnTheProductScreen", true, false, false, true }),
    [](const ::testing::TestParamInfo<AddCase>& row) { return std::string(row.param.name); });

enum class Answer { Save, DontSave, Escape };

struct LeaveCase {
    const char* name;
    bool signOut;  // else the desktop's close
    bool signedFirst;
    Answer answer;
    // Edit and a customer picked, else only signed: a stored order with a customer, not in edit.
    bool edited = true;
    // Once signed, the catalogue's cart begins a new order (product 11, in
    // CNY), which stays current whatever the signed order's answer; its own
    // question is dismissed, and product 8 (in USD) is then offered to it.
    bool catalogueAdds = false;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class LeavingOverThePdfTest : public SignedOrderPdfDesktopTest, public ::testing::WithParamInterface<LeaveCase> { };

// The order kept without a customer is given one and its PDF opened, signed
// or not; or a stored order with a customer is opened, not edited, and its
// PDF signed. Then the person signs out or closes the window.
TEST_P(LeavingOverThePdfTest, TheAnswerIsObeyedOverThePdf)
{
    const LeaveCase& c = GetParam();
    auto list = showKeptOrderInTheList(!c.edited);
    ASSERT_TRUE(list);
    auto editor = openFromTheList(list);
    ASSERT_TRUE(editor);
    if (c.edited)
        editAndPickTheCustomer(*editor);
    if (HasFatalFailure())
        return;
    auto pdf = openThePdf(*editor);
    ASSERT_TRUE(pdf);
    if (c.signedFirst) {
        sign(*pdf);
        if (HasFatalFailure())
            return;
    }
    const auto drawn = editor->quoteOrder()->signature;
    ASSERT_EQ(isBlank(drawn), !c.signedFirst);
    std::shared_ptr<QuoteOrderEntity> newOrder;
    if (c.catalogueAdds) {
        clickTheCartOf(11, [&] { return store->curQuoteOrder && store->curQuoteOrder != editor->quoteOrder(); });
        if (HasFatalFailure())
            return;
        newOrder = store->curQuoteOrder;
    }

    if (c.signOut)
        signOutFromSettings();
    else
        closeWindowFromDesktop();
    if (HasFatalFailure())
        return;
    const std::string question = text("SAVECHANGES");
    switch (c.answer) {
    case Answer::Save:
        clickAlertButton(question, 1);
        break;
    case Answer::DontSave:
        answer(question, 0);
        break;
    case Answer::Escape:
        ASSERT_TRUE(desk->waitFor([&] { return alertSaying(question) != nullptr; }));
        appDriver->advance(0.5);
        desk->keys({ "Escape" });
        ASSERT_TRUE(desk->waitFor([&] { return alertSaying(question) == nullptr; }));
        break;
    }
    if (HasFatalFailure())
        return;
    auto wentOn
        = [&] { return c.signOut ? app->rootIsWelcomeScreen() : UIApplication::sharedApplication()->hasTerminated(); };
    if (c.catalogueAdds) {
        // Then the new order's question; dismissed, the person stays with it.
        ASSERT_TRUE(desk->waitFor([&] { return alertSaying(question) != nullptr; }));
        appDriver->advance(0.5);
        desk->keys({ "Escape" });
        ASSERT_TRUE(desk->waitFor([&] { return alertSaying(question) == nullptr; }));
        appDriver->advance(1);
        EXPECT_FALSE(wentOn());
        EXPECT_EQ(store->curQuoteOrder, newOrder);
        clickTheCartOf(8, [&] { return appDriver->visibleAlert() != nullptr || newOrder->items.size() != 1u; });
        if (HasFatalFailure())
            return;
        EXPECT_EQ(newOrder->items.size(), 1u);
        clickAlertButton(text("NOTTHESAMEMONEYCY"), 0);
    } else if (c.answer == Answer::Escape) {
        // Where the person was, with the change and the signature drawn, and
        // asked again at the next try.
        appDriver->advance(1);
        EXPECT_FALSE(wentOn());
        EXPECT_EQ(top<QuoteOrderPDFViewController>(), pdf);
        EXPECT_TRUE(editor->hasUnsavedWork());
        EXPECT_EQ(editor->quoteOrder()->customerName, kCustomer);
        EXPECT_EQ(editor->quoteOrder()->signature, drawn);
    } else {
        ASSERT_TRUE(desk->waitFor(wentOn));
        appDriver->advance(1);
        if (c.answer == Answer::DontSave) {
            EXPECT_FALSE(editor->hasUnsavedWork()) << "a later stop would store what was dropped";
        }
    }

    // Stored with the change (and its signature) only when saved.
    auto stored = storedOrders();
    ASSERT_EQ(stored.size(), 1u);
    const bool saved = c.answer == Answer::Save;
    EXPECT_EQ(stored[0]->customerName.value_or(""), saved || !c.edited ? kCustomer : "");
    EXPECT_EQ(stored[0]->signature.value_or(""), saved ? drawn.value_or("") : "");
    ASSERT_EQ(stored[0]->items.size(), 1u);
    EXPECT_EQ(stored[0]->items[0]->quantity, 2);
    EXPECT_FALSE(stored[0]->uploaded);
}

std::vector<LeaveCase> leaveCases()
{
    static const char* const names[2][2][3] = {
        { { "CloseUnsignedSave", "CloseUnsignedDontSave", "CloseUnsignedEscape" },
            { "CloseSignedSave", "CloseSignedDontSave", "CloseSignedEscape" } },
        { { "SignOutUnsignedSave", "SignOutUnsignedDontSave", "SignOutUnsignedEscape" },
            { "SignOutSignedSave", "SignOutSignedDontSave", "SignOutSignedEscape" } },
    };
    std::vector<LeaveCase> cases;
    for (int signOut : { 0, 1 })
        for (int signedFirst : { 0, 1 })
            for (int answer : { 0, 1, 2 })
                cases.push_back({ names[signOut][signedFirst][answer], signOut == 1, signedFirst == 1,
                    static_cast<Answer>(answer) });
    // Only signed: the drawn signature is the change asked about.
    cases.push_back({ "CloseSignedOnlySave", false, true, Answer::Save, false });
    cases.push_back({ "CloseSignedOnlyDontSave", false, true, Answer::DontSave, false });
    cases.push_back({ "SignOutSignedOnlyEscape", true, true, Answer::Escape, false });
    cases.push_back({ "CloseSignedOnlyDontSaveBesideANewOrder", false, true, Answer::DontSave, false, true });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Answers, LeavingOverThePdfTest, ::testing::ValuesIn(leaveCases()),
    [](const ::testing::TestParamInfo<LeaveCase>& row) { return std::string(row.param.name); });

}  // namespace
