// The application's window on a desktop, driven as a person at a desk does:
// real X input sent by another program (xdotool) to the window on the tests'
// private display: the keyboard on the sign-in form, the wheel over the
// catalogue, editing keys and the clipboard in a field, Return, Escape and
// Tab on an alert and a pop-over. What the window shows is read back from the
// display.

#include "CatalogueDesk.h"
#include "Desk.h"
#include "OrderEditorDesk.h"

#include "Classes/Catalog/CatalogFixture.h"
#include "Classes/Customer/CustomerSeed.h"
#include "Classes/Login/LoginScreenFixture.h"
#include "Classes/QuoteOrder/QuoteOrderFixture.h"

#include "Classes/Catalog/AddToOrderController.h"
#include "Classes/Catalog/CatalogViewController.h"
#include "Classes/Catalog/DetailViewController.h"
#include "Classes/Frame/CorvelleAppDelegate.h"
#include "Classes/Frame/GridView.h"
#include "Classes/Frame/TabBarItemButton.h"
#include "Classes/Frame/UITabBarControllerExt.h"
#include "Classes/QuoteOrder/OrderPDFCreater.h"
#include "Classes/QuoteOrder/PainterViewController.h"
#include "Classes/QuoteOrder/QuoteOrderPDFViewController.h"
#include "Classes/QuoteOrder/QuoteOrderViewController.h"
#include "Database/DataAccessManager.h"
#include "Database/SQLiteLayer/SQLDatabase.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIAlertView.h"
#include "Platform/UIKit/UIDesktopWindow.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIPopoverController.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UITextView.h"
#include "Platform/UIKit/UIViewRendering.h"
#include "support/ChildProcess.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <chrono>
#include <fstream>
#include <functional>

namespace {

void savePicture(const std::shared_ptr<UIImage>& image, const std::string& name)
{
    if (auto png = UIImagePNGRepresentation(image)) {
        std::ofstream out(UIDriver::snapshotPath(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    }
}

// Key symbols put on keycodes the display's keyboard leaves free, for the
// life of the object, as a keyboard layout with those keys would.
class KeysOnSpareKeycodes {
public:
    explicit KeysOnSpareKeycodes(const std::vector<KeySym>& symbols)
        : m_display(XOpenDisplay(nullptr))
        , m_wanted(symbols.size())
    {
        if (!m_display)
            return;
        int min = 0, max = 0, per = 0;
        XDisplayKeycodes(m_display, &min, &max);
        KeySym* map = XGetKeyboardMapping(m_display, static_cast<KeyCode>(min), max - min + 1, &per);
        for (int code = max; code >= min && m_codes.size() < symbols.size(); --code) {
            bool free = true;
            for (int i = 0; i < per; ++i)
                free = free && map[(code - min) * per + i] == NoSymbol;
            if (free)
                m_codes.push_back(code);
        }
        XFree(map);
        for (size_t i = 0; i < m_codes.size() && m_codes.size() == symbols.size(); ++i) {
            KeySym both[2] = { symbols[i], symbols[i] };
            XChangeKeyboardMapping(m_display, m_codes[i], 2, both, 1);
        }
        XSync(m_display, False);
    }
    ~KeysOnSpareKeycodes()
    {
        if (!m_display)
            return;
        for (int code : m_codes) {
            KeySym none[2] = { NoSymbol, NoSymbol };
            XChangeKeyboardMapping(m_display, code, 2, none, 1);
        }
        XCloseDisplay(m_display);
    }
    bool bound() const { return m_display && m_codes.size() == m_wanted; }

private:
    Display* m_display;
    size_t m_wanted;
    std::vector<int> m_codes;
};

class KeyboardSignInTest : public DeskTest<LoginScreenFixture> { };

TEST_F(KeyboardSignInTest, TheKeyboardAloneSignsInAndFocusMovesNothingOnScreen)
{
    show();
    desk = std::make_unique<Desk>(window);
    ASSERT_TRUE(desk->desktop);
    std::vector<std::string> notices;
    for (auto& name : { UIKeyboardWillShowNotification, UIKeyboardWillChangeFrameNotification })
        NSNotificationCenter::defaultCenter().addObserver(
            this, name, [&notices](const NSNotification& n) { notices.push_back(n.name); });
    const CGRect rootFrame = screen->view()->frame();
    const CGRect formFrame = screen->homeBg()->frame();
    auto before = desk->screenshot();

    // Tab enters the first field of the form; the screen stays where it is.
    desk->keys({ "Tab" });
    ASSERT_TRUE(desk->waitFor([&] { return form()->userNameInputText()->isFirstResponder(); }));
    driver->advance(0.5);
    EXPECT_EQ(screen->view()->frame(), rootFrame);
    EXPECT_EQ(screen->homeBg()->frame(), formFrame);
    EXPECT_FALSE(UIKeyboard::isVisible());
    EXPECT_TRUE(notices.empty());
    auto focused = desk->screenshot();
    savePicture(focused, "desktop-sign-in-focused.png");
    // Below the form (where a keyboard would have stood) not a pixel changed.
    EXPECT_EQ(differingPixels(*before, *focused, CGRectMake(0, 520, 1024, 248)), 0u);

    // A click lands on the control under the pointer: the password field, not the shortcut box below.
    desk->clickAt(driver->centerOf(form()->passWordInputText()));
    ASSERT_TRUE(desk->waitFor([&] { return form()->passWordInputText()->isFirstResponder(); }));
    EXPECT_FALSE(form()->btnAutologin()->isSelected());
    desk->keys({ "shift+Tab" });
    ASSERT_TRUE(desk->waitFor([&] { return form()->userNameInputText()->isFirstResponder(); }));

    desk->type("sales1");
    desk->keys({ "Tab" });
    ASSERT_TRUE(desk->waitFor([&] { return form()->passWordInputText()->isFirstResponder(); }));
    desk->type("secret");
    // Shift+Tab goes back, and Tab forth again.
    desk->keys({ "shift+Tab" });
    ASSERT_TRUE(desk->waitFor([&] { return form()->userNameInputText()->isFirstResponder(); }));
    desk->keys({ "Tab", "Tab" });
    ASSERT_TRUE(desk->waitFor([&] { return form()->clientIDInputText()->isFirstResponder(); }));
    desk->type("ACME");
    frontDoor->replyTo(CommandCode::Login,
        R"({"content":"","results":[{"detail":"","message":"Wrong password","status":"206"}]})", 1.0);
    // Return on the last field signs in, as the form's own rule says.
    desk->keys({ "Return" });
    ASSERT_TRUE(desk->waitFor([&] { return !frontDoor->messagesFor(CommandCode::Login).empty(); }));
    auto sent = frontDoor->messagesFor(CommandCode::Login);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].parameters["accountId"].stringValue(), "sales1");
    EXPECT_EQ(sent[0].parameters["clientId"].stringValue(), "ACME");
    EXPECT_EQ(form()->passWordInputText()->text(), "secret");
    EXPECT_EQ(screen->homeBg()->frame(), formFrame);
    EXPECT_TRUE(notices.empty());
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

// The catalogue of many products on the desktop, its search field and grid.
class DesktopCatalogueTest : public CatalogueDeskTest {
protected:
    void SetUp() override
    {
        CatalogueDeskTest::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool", "xclip");
        LoginMode::sharedInstance()->setLoginType(LoginMode::kLoginTypeOnline);
        for (int id = 1; id <= 60; ++id) {
            char name[32];
            std::snprintf(name, sizeof name, "Product %02d", id);
            addProduct(id, name);
            addPrice(id, 10 + id);
            file(id, 0);
        }
        showCatalogue();
    }
    std::shared_ptr<UITextField> searchField() const { return catalogue->searchBar()->searchField(); }
};

TEST_F(DesktopCatalogueTest, TheWheelScrollsTheGridToLaterProductsAndStopsAtItsEnds)
{
    auto grid = catalogue->grid()->productShowView();
    ASSERT_EQ(catalogue->grid()->productArray().size(), 60u);
    const CGRect onScreen = grid->convertRectToView(grid->bounds(), nullptr);
    const CGPoint over = CGPointMake(CGRectGetMidX(onScreen), CGRectGetMidY(onScreen));
    // The first product past the bottom edge of the grid as it opens.
    NSUInteger later = 0;
    while (CGRectGetMinY(grid->rectForItemAtIndex(later)) < grid->bounds().size.height)
        ++later;
    auto before = desk->screenshot();

    desk->clickAt(over, "5", 6);
    const CGFloat six = static_cast<CGFloat>(6 * UIDesktopWindow::kWheelStep);
    ASSERT_TRUE(desk->waitFor([&] { return grid->contentOffset().y == six; })) << "offset " << grid->contentOffset().y;
    appDriver->settle();
    auto after = desk->screenshot();
    savePicture(after, "desktop-catalogue-wheel.png");
    // The later product's tile is drawn in the grid now, and the grid's picture changed.
    CGRect tile = grid->convertRectToView(grid->rectForItemAtIndex(later), nullptr);
    EXPECT_LT(CGRectGetMinY(tile), CGRectGetMaxY(onScreen));
    EXPECT_TRUE(grid->cellForItemAtIndex(later)) << "product " << later << " has no tile";
    EXPECT_GT(differingPixels(*before, *after, onScreen), 1000u);

    // Far past the end it stops at the last row, and back up at the first; sideways it has no room.
    desk->clickAt(over, "5", 200);
    ASSERT_TRUE(desk->waitFor([&] { return grid->contentOffset().y == grid->maximumContentOffset().y; }));
    desk->clickAt(over, "4", 200);
    ASSERT_TRUE(desk->waitFor([&] { return grid->contentOffset().y == grid->minimumContentOffset().y; }));
    desk->clickAt(over, "7", 3);
    desk->clickAt(over, "5", 1);
    ASSERT_TRUE(desk->waitFor([&] { return grid->contentOffset().y != grid->minimumContentOffset().y; }));
    EXPECT_EQ(grid->contentOffset().x, grid->minimumContentOffset().x);
}

TEST_F(DesktopCatalogueTest, TheSearchFieldTakesTheEditingKeysAndTheClipboard)
{
    desk->clickAt(appDriver->centerOf(catalogue->searchBar()));
    ASSERT_TRUE(desk->waitFor([&] { return searchField()->isFirstResponder(); }));
    desk->type("chair");
    ASSERT_TRUE(desk->waitFor([&] { return searchField()->text() == "chair"; }));
    // Select all, and what is typed replaces it (the search follows each change).
    desk->keys({ "ctrl+a" });
    desk->type("Product 07");
    ASSERT_TRUE(desk->waitFor([&] { return searchField()->text() == "Product 07"; })) << searchField()->text();
    EXPECT_EQ(catalogue->searchProductArray().size(), 1u);
    // Shift-selection and Backspace: "Product 07", "duct" selected and removed.
    desk->keys(
        { "Home", "Right", "Right", "Right", "shift+Right", "shift+Right", "shift+Right", "shift+Right", "BackSpace" });
    ASSERT_TRUE(desk->waitFor([&] { return searchField()->text() == "Pro 07"; })) << searchField()->text();
    EXPECT_EQ(searchField()->selectedRange(), NSMakeRange(3, 0));
    desk->keys({ "Delete", "End", "Left", "shift+Home" });
    ASSERT_TRUE(desk->waitFor([&] { return searchField()->selectedRange() == NSMakeRange(0, 4); }))
        << searchField()->text();
    EXPECT_EQ(searchField()->text(), "Pro07");

    // Copy goes to the desktop's clipboard, where another program reads it.
    desk->keys({ "ctrl+a", "ctrl+c" });
    ASSERT_TRUE(desk->waitFor([&] { return searchField()->selectedRange() == NSMakeRange(0, 5); }));
    {
        ChildProcess reader({ "sh", "-c", "xclip -o -selection clipboard; echo" });
        std::string line;
        bool read = false;
        for (int i = 0; i < 300 && !read; ++i) {
            desk->desktop->processEventsAfterRoundTrip();
            read = reader.readLine(line, 0.1);
        }
        ASSERT_TRUE(read);
        EXPECT_EQ(line, "Pro07");
    }
    // Cut empties the field; paste puts it back (this window answering its own request).
    desk->keys({ "ctrl+x" });
    ASSERT_TRUE(desk->waitFor([&] { return searchField()->text().empty(); }));
    desk->keys({ "ctrl+v", "ctrl+v" });
    ASSERT_TRUE(desk->waitFor([&] { return searchField()->text() == "Pro07Pro07"; })) << searchField()->text();
}

// Plain inputs on a screen of their own, on the desktop.
class DesktopInputsTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool", "xclip");
    }
    void TearDown() override
    {
        desk.reset();
        ScreenTest::TearDown();
    }
    // A plain screen holding `views`, put on the desk.
    std::shared_ptr<UIViewController> showOnDesk(const std::vector<std::shared_ptr<UIView>>& views)
    {
        auto root = std::make_shared<UIViewController>();
        for (const auto& v : views)
            root->view()->addSubview(v);
        showRoot(root);
        desk = std::make_unique<Desk>(window);
        EXPECT_TRUE(desk->desktop);
        return root;
    }
    // A click into `field`, which then takes the keys.
    void clickInto(const std::shared_ptr<UITextField>& field)
    {
        desk->clickAt(driver->centerOf(field));
        ASSERT_TRUE(desk->waitFor([&] { return field->isFirstResponder(); }));
    }
    std::unique_ptr<Desk> desk;
};

// A field for at most eight characters, as the screens' validators keep theirs.
struct EightAtMost : UITextFieldDelegate {
    std::vector<std::string> offered;
    bool textFieldShouldChangeCharactersInRangeReplacementString(
        UITextField& field, NSRange range, const std::string& replacement) override
    {
        offered.push_back(replacement);
        return NSString::length(field.text()) - range.length + NSString::length(replacement) <= 8;
    }
};

TEST_F(DesktopInputsTest, APasteFromAnotherProgramIsCheckedLikeTypingAndKeptToText)
{
    auto field = std::make_shared<UITextField>(CGRectMake(100, 100, 300, 40));
    auto limited = std::make_shared<UITextField>(CGRectMake(100, 200, 300, 40));
    auto notes = std::make_shared<UITextView>(CGRectMake(100, 300, 400, 200));
    auto checker = std::make_shared<EightAtMost>();
    limited->setDelegate(checker);
    showOnDesk({ field, limited, notes });
    ASSERT_TRUE(desk->desktop);

    // Another program owns the clipboard: text with a line break and bytes that are no text.
    std::string path = home->path() + "/clip.txt";
    {
        std::ofstream out(path, std::ios::binary);
        out << "ab\xff\xc0\x80"
            << "c\r\nd\x01"
            << "\xc3\xa9";
    }
    ChildProcess owner({ "xclip", "-quiet", "-selection", "clipboard", "-i", path });
    ASSERT_TRUE(desk->waitFor([&] {
        std::string out;
        return runOnVirtualDisplay({ "xclip", "-o", "-selection", "clipboard" }, &out, 5) && !out.empty();
    }));

    // Tab walks the inputs in reading order; each paste lands in the one focused.
    const struct {
        std::shared_ptr<UIResponder> input;
        std::function<std::string()> text;
        std::string expected;
    } cases[] = {
        { field, [&] { return field->text(); }, "abc d\xc3\xa9" },
        // Nine characters would pass the limit: the field's delegate refuses them, as it would typed ones.
        { limited, [&] { return limited->text(); }, "12345678" },
        { notes, [&] { return notes->text(); }, "abc\nd\xc3\xa9" },
    };
    limited->setText("12345678");
    for (const auto& c : cases) {
        desk->keys({ "Tab" });
        ASSERT_TRUE(desk->waitFor([&] { return c.input->isFirstResponder(); })) << c.expected;
        desk->keys({ "ctrl+v" });
        if (c.input == limited) {
            ASSERT_TRUE(desk->waitFor([&] { return !checker->offered.empty(); }));
            EXPECT_EQ(checker->offered.back(), "abc d\xc3\xa9");
        }
        ASSERT_TRUE(desk->waitFor([&] { return c.text() == c.expected; })) << c.text();
    }
    // In the text view the keys move by its lines: from after "b" down to after "d", selected, removed.
    desk->keys({ "Up", "Home", "Right", "shift+Down", "BackSpace" });
    ASSERT_TRUE(desk->waitFor([&] { return notes->text() == "a\xc3\xa9"; })) << notes->text();
    // Keys of a layout's letters outside ASCII type the characters they are:
    // a Latin-1 one, one of an older set (the euro sign) and one by its code point.
    KeysOnSpareKeycodes layout({ XK_udiaeresis, XK_EuroSign, 0x1000101 });
    ASSERT_TRUE(layout.bound());
    desk->keys({ "udiaeresis", "EuroSign", "U0101" });
    ASSERT_TRUE(desk->waitFor([&] { return notes->text() == "a\xc3\xbc\xe2\x82\xac\xc4\x81\xc3\xa9"; }))
        << notes->text();
}

// A pager of three pages side by side, the first holding a tall list: the
// wheel goes to the innermost view that can move its way.
TEST_F(DesktopInputsTest, TheWheelGoesToTheInnermostScrollViewThatCanMoveThatWay)
{
    struct Pages : UIScrollViewDelegate {
        int settled = 0;
        void scrollViewDidEndDecelerating(UIScrollView&) override { ++settled; }
    };
    auto pager = std::make_shared<UIScrollView>(CGRectMake(0, 0, 600, 400));
    pager->setContentSize(CGSizeMake(1800, 400));
    pager->setPagingEnabled(true);
    auto pages = std::make_shared<Pages>();
    pager->setDelegate(pages);
    auto list = std::make_shared<UIScrollView>(CGRectMake(50, 50, 500, 300));
    list->setContentSize(CGSizeMake(500, 1000));
    pager->addSubview(list);
    showOnDesk({ pager });
    ASSERT_TRUE(desk->desktop);
    const CGFloat step = static_cast<CGFloat>(UIDesktopWindow::kWheelStep);

    const struct {
        const char* button;
        int steps;
        bool shift;
        CGPoint list, pager;
    } cases[] = {
        // Down and up move the list, within its content.
        { "5", 2, false, { 0, 2 * step }, { 0, 0 } },
        { "4", 5, false, { 0, 0 }, { 0, 0 } },
        { "5", 100, false, { 0, 700 }, { 0, 0 } },
        // Sideways the list has no room: the pager turns a page a step, and stops at its last.
        { "7", 1, false, { 0, 700 }, { 600, 0 } },
        { "6", 1, false, { 0, 700 }, { 0, 0 } },
        // Shift turns the wheel sideways.
        { "5", 1, true, { 0, 700 }, { 600, 0 } },
        { "7", 5, false, { 0, 700 }, { 1200, 0 } },
    };
    for (const auto& c : cases) {
        CGPoint over = driver->centerOf(pager->contentOffset().x == 0 ? std::static_pointer_cast<UIView>(list) : pager);
        if (c.shift)
            desk->xdotool({ "keydown", "shift" });
        desk->clickAt(over, c.button, c.steps);
        if (c.shift)
            desk->xdotool({ "keyup", "shift" });
        EXPECT_TRUE(desk->waitFor([&] { return list->contentOffset() == c.list && pager->contentOffset() == c.pager; }))
            << "button " << c.button << " x" << c.steps << ": list " << list->contentOffset().y << ", pager "
            << pager->contentOffset().x;
    }
    // Each page turned was told as the end of a flick.
    driver->advance(UIScrollView::kDecelerationDuration);
    EXPECT_EQ(pages->settled, 4);

    // A list whose content shrank under its offset (a table reloaded shorter)
    // has no room to scroll, yet the wheel brings it back within its ends.
    pager->setContentOffset(CGPointZero);
    list->setContentSize(CGSizeMake(500, 100));
    ASSERT_EQ(list->contentOffset().y, 700);
    desk->clickAt(driver->centerOf(list), "4", 1);
    EXPECT_TRUE(desk->waitFor([&] { return list->contentOffset().y == 0; })) << list->contentOffset().y;
}

TEST_F(DesktopInputsTest, EscapeClosesAnAlertAndAPopoverAsTheirCancelWould)
{
    struct AlertDelegate : UIAlertViewDelegate {
        std::vector<long> clicked;
        void alertViewClickedButtonAtIndex(UIAlertView&, long index) override { clicked.push_back(index); }
    };
    struct PopoverDelegate : UIPopoverControllerDelegate {
        int asked = 0, dismissed = 0;
        bool popoverControllerShouldDismissPopover(UIPopoverController&) override { return ++asked > 0; }
        void popoverControllerDidDismissPopover(UIPopoverController&) override { ++dismissed; }
    };
    auto root = showOnDesk({});
    ASSERT_TRUE(desk->desktop);

    auto alertDelegate = std::make_shared<AlertDelegate>();
    auto alert = std::make_shared<UIAlertView>(
        "Delete the order?", "It cannot be undone.", alertDelegate, "Keep", std::vector<std::string> { "Delete" });
    alert->show();
    driver->advance(0.5);
    desk->keys({ "Escape" });
    ASSERT_TRUE(desk->waitFor([&] { return !alert->isVisible(); }));
    EXPECT_EQ(alertDelegate->clicked, std::vector<long> { alert->cancelButtonIndex() });

    auto content = std::make_shared<UIViewController>();
    auto popover = std::make_shared<UIPopoverController>(content);
    popover->setPopoverContentSize(CGSizeMake(300, 200));
    auto popoverDelegate = std::make_shared<PopoverDelegate>();
    popover->setDelegate(popoverDelegate);
    popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        CGRectMake(500, 100, 20, 20), root->view(), UIPopoverArrowDirectionAny, false);
    driver->advance(0.5);
    ASSERT_TRUE(popover->isPopoverVisible());
    desk->keys({ "Escape" });
    ASSERT_TRUE(desk->waitFor([&] { return !popover->isPopoverVisible(); }));
    EXPECT_EQ(popoverDelegate->asked, 1);
    EXPECT_EQ(popoverDelegate->dismissed, 1);

    // With nothing to close, Escape changes nothing.
    desk->keys({ "Escape", "Tab" });
    EXPECT_TRUE(desk->waitFor([&] { return true; }));
    EXPECT_EQ(alertDelegate->clicked.size(), 1u);
    EXPECT_EQ(popoverDelegate->dismissed, 1);
}

// Return and keypad Enter answer an alert with its default button; Escape
// takes its cancel only where that keeps the work. Neither reaches the field
// that had the keys behind it. The application's own questions whose cancel
// drops work (the currency question's "Don't Save", "Save Signature?") keep
// the work on Escape, and Return then saves.
TEST_F(DesktopInputsTest, ReturnAndEnterPressTheDefaultButtonAndEscapeNeverDropsWork)
{
    struct AlertDelegate : UIAlertViewDelegate {
        std::vector<long> clicked;
        void alertViewClickedButtonAtIndex(UIAlertView&, long index) override { clicked.push_back(index); }
    };
    struct Returns : UITextFieldDelegate {
        int returns = 0;
        bool textFieldShouldReturn(UITextField&) override { return ++returns > 0; }
    };
    auto field = std::make_shared<UITextField>(CGRectMake(100, 100, 300, 40));
    auto returns = std::make_shared<Returns>();
    field->setDelegate(returns);
    showOnDesk({ field });
    ASSERT_TRUE(desk->desktop);
    clickInto(field);

    // A question made here, its cancel and other button titled so.
    const auto made = [](const char* cancel, const char* other, bool cancelDropsWork) {
        return [=](const std::shared_ptr<AlertDelegate>& delegate) {
            auto alert = std::make_shared<UIAlertView>(
                "New order", "Save it?", delegate, std::string(cancel), std::vector<std::string> { other });
            if (cancelDropsWork)
                alert->setEscapeButtonIndex(UIAlertView::kNoButton);
            alert->show();
        };
    };
    const struct {
        const char* name;
        std::function<void(const std::shared_ptr<AlertDelegate>&)> ask;
        std::vector<std::string> keys;
        long clicked;
    } cases[] = {
        { "Return", made("Not Now", "Synchronize", false), { "Return" }, 1 },
        { "keypad Enter", made("Not Now", "Synchronize", false), { "KP_Enter" }, 1 },
        { "Escape", made("Cancel", "Delete", false), { "Escape" }, 0 },
        // Escape leaves this one up: the Return after it is what answers.
        { "Escape on Don't Save", made("Don't Save", "Save", true), { "Escape", "Return" }, 1 },
        { "Escape on the currency question",
            [](const std::shared_ptr<AlertDelegate>& delegate) { AddToOrderController::showCurrencyAlert(delegate); },
            { "Escape", "Return" }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<AlertDelegate>();
        c.ask(delegate);
        auto alert = driver->visibleAlert();
        ASSERT_TRUE(alert);
        driver->advance(0.5);
        desk->keys(c.keys);
        ASSERT_TRUE(desk->waitFor([&] { return !alert->isVisible(); }));
        EXPECT_EQ(delegate->clicked, std::vector<long> { c.clicked });
        driver->advance(0.5);
    }
    EXPECT_EQ(returns->returns, 0);
    EXPECT_TRUE(field->isFirstResponder());
    field->resignFirstResponder();

    // "Save Signature?" on leaving a signed order's document: Escape closes
    // the question and keeps the screen with its signature; Return saves it.
    signIn("Acme", "sales01");
    auto order = std::make_shared<QuoteOrderEntity>();
    order->customerName = std::string("Harbour Lights Trading");
    order->currency = std::string("USD");
    auto line = std::make_shared<QuoteOrderItemEntity>();
    line->name = std::string("Lamp");
    line->sku = std::string("SKU-LAMP");
    line->quantity = 2;
    line->price = 120;
    line->finalPrice = 102;
    line->currency = std::string("USD");
    order->items.push_back(line);
    ASSERT_NE(DataAccessManager::sharedDataModel()->saveQuoteOrder(order), 0);
    auto navigation = UINavigationController::withRootViewController(std::make_shared<UIViewController>());
    showRoot(navigation);
    auto document = std::make_shared<QuoteOrderPDFViewController>();
    document->order = order;
    navigation->pushViewControllerAnimated(document, false);
    driver->advance(1);
    // Signed across the signing area, as the customer does.
    auto area = document->pdfCreater->signatureValue;
    document->containerView->setContentOffset(CGPointMake(0, area->frame().origin.y - 300));
    driver->advance(1);
    driver->tap(area);
    driver->advance(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<PainterViewController>(document->presentedViewController()));
    driver->dragFrom(CGPointMake(300, 300), CGPointMake(700, 420));
    ASSERT_TRUE(driver->tapBarButton(text("DONE")));
    driver->advance(1);
    const auto drawn = order->signature;
    ASSERT_TRUE(drawn);
    const auto stored = [&] {
        auto rs = SQLDatabase::sharedDataBase()->executeQuery(
            "select signature from corvelle_quote_order where order_id = ?", order->serial);
        return rs && rs->next() ? rs->stringForColumnIndex(0).value_or("") : std::string("?");
    };
    ASSERT_EQ(stored(), "");

    auto back = driver->findButton(text("BACK"));
    ASSERT_TRUE(back);
    desk->clickAt(driver->centerOf(back));
    ASSERT_TRUE(desk->waitFor([&] { return driver->visibleAlert() != nullptr; }));
    auto question = driver->visibleAlert();
    EXPECT_EQ(question->title(), text("SAVESINGATURE"));
    driver->advance(0.5);
    desk->keys({ "Escape" });
    ASSERT_TRUE(desk->waitFor([&] { return !question->isVisible(); }));
    driver->advance(1);
    EXPECT_EQ(navigation->topViewController(), document);
    EXPECT_EQ(order->signature, drawn);
    EXPECT_EQ(stored(), "");

    desk->clickAt(driver->centerOf(back));
    ASSERT_TRUE(desk->waitFor([&] { return driver->visibleAlert() != nullptr; }));
    driver->advance(0.5);
    desk->keys({ "Return" });
    ASSERT_TRUE(desk->waitFor([&] { return navigation->topViewController() != document; }));
    EXPECT_EQ(stored(), drawn.value_or(""));
}

TEST_F(DesktopInputsTest, CtrlWithTheArrowsMovesAndSelectsByWords)
{
    auto field = std::make_shared<UITextField>(CGRectMake(100, 100, 400, 40));
    field->setText("café au lait");
    showOnDesk({ field });
    ASSERT_TRUE(desk->desktop);
    clickInto(field);

    const struct {
        std::vector<std::string> keys;
        std::string text;
        NSRange selection;
    } cases[] = {
        { { "End", "ctrl+Left" }, "café au lait", { 8, 0 } },
        { { "ctrl+shift+Left" }, "café au lait", { 5, 3 } },
        { { "BackSpace" }, "café lait", { 5, 0 } },
        { { "Home", "ctrl+Right" }, "café lait", { 4, 0 } },
        { { "ctrl+shift+Right" }, "café lait", { 4, 5 } },
        { { "ctrl+Left", "ctrl+Left" }, "café lait", { 0, 0 } },
    };
    for (const auto& c : cases) {
        desk->keys(c.keys);
        EXPECT_TRUE(desk->waitFor([&] { return field->text() == c.text && field->selectedRange() == c.selection; }))
            << c.keys.back() << ": \"" << field->text() << "\" at " << field->selectedRange().location << "+"
            << field->selectedRange().length;
    }
    field->resignFirstResponder();
}

// The order editor with one stored customer, on the desktop.
class DesktopOrderTest : public OrderEditorDeskTest {
protected:
    void SetUp() override
    {
        OrderEditorDeskTest::SetUp();
        REQUIRE_DISPLAY_TOOLS("xdotool");
        CustomerSeed::standardFields();
        CustomerSeed::customer(1, "Harbour Lights Trading");
        showNewOrder({ { 7, 2 } }, false);
    }
};

// The customers' list opens under the Customers field as it takes the keys;
// Tab closes the list and moves on to the next field, and Shift+Tab comes back.
TEST_F(DesktopOrderTest, TabLeavesTheCustomersFieldWhileItsListIsOpen)
{
    auto name = editor->txtCustomerName();
    auto list = editor->popResult();
    desk->clickAt(driver->centerOf(name));
    ASSERT_TRUE(desk->waitFor([&] { return name->isFirstResponder() && list->isPopoverVisible(); }));
    desk->keys({ "Tab" });
    ASSERT_TRUE(desk->waitFor([&] {
        auto next = UIResponder::currentFirstResponder();
        return !list->isPopoverVisible() && next && next != name && next->acceptsTextInput();
    })) << "the list "
        << (list->isPopoverVisible() ? "is open" : "closed") << ", the customers field "
        << (name->isFirstResponder() ? "has" : "lost") << " the keys";
    desk->keys({ "shift+Tab" });
    EXPECT_TRUE(desk->waitFor([&] { return name->isFirstResponder(); }));
}
}  // namespace
