// The list pane with its grouped table, shown in a window and driven by taps:
// the groupings and their "#" section, collapsing and expanding, focusing,
// swiping a local customer away, and what the pane passes to its delegate.

#include "CustomerFixture.h"

#include "Classes/Customer/CustomerListCell.h"
#include "Classes/Customer/CustomerListView.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UIViewContrastCheck.h"
#include "Platform/UIKit/UIViewRendering.h"

using namespace CustomerSeed;

namespace {

// Stands in for the pane's delegate and records each call as text, in order: "name:" or "contact:"
// plus the search text, "search" for a popover dismissal and "new" for the add button. Chosen rows
// go to chosen and chosenNames and deletions to deleted, so a test can compare a whole call
// sequence at once.
class Recorder : public CustomerListViewDelegate {
public:
    void searchTextDidChange(const std::string& text) override { calls.push_back("name:" + text); }
    void searchTextDidChangeByContact(const std::string& text) override { calls.push_back("contact:" + text); }
    void dismissPopoverController() override { calls.push_back("search"); }
    void changedCustomerFirstNameLastName(const std::shared_ptr<PersonInfo>& person,
        const std::optional<std::string>& first, const std::optional<std::string>& last) override
    {
        // A person without a pid is recorded as 0.
        chosen.push_back(person->pid.value_or(0));
        // An absent first or last name shows as "-", so "Ann/Lee" and "-/-" tell a contact's names
        // from a customer chosen without them.
        chosenNames.push_back(first.value_or("-") + "/" + last.value_or("-"));
    }
    bool implementsAddNewCustomer() const override { return true; }
    void addNewCustomer(const std::shared_ptr<UIResponder>&) override { calls.push_back("new"); }
    void deleteLocalCustomer(int customerId) override { deleted.push_back(customerId); }

    std::vector<std::string> calls;
    std::vector<int> chosen;
    std::vector<std::string> chosenNames;
    std::vector<int> deleted;
};

class CustomerListViewTest : public CustomerFixture {
protected:
    // Builds a 360 by 682 pane in a fresh root controller and wires the recorder as its delegate.
    // It then hands the pane the model's customers and settles, so the table is laid out before
    // any test reads it.
    void show()
    {
        host = std::make_shared<UIViewController>();
        showRoot(host);
        pane = CustomerListView::make(CGRectMake(0, 0, 360, 682));
        recorder = std::make_shared<Recorder>();
        pane->setDelegate(recorder);
        host->view()->addSubview(pane);
        pane->setAllCustomerdic(model()->customerInfoDic());
        driver->settle();
    }

    std::shared_ptr<UITableView> table() { return pane->tableCustomer()->tableView(); }

    // Section titles in order, read from the pane's grouped data rather than from the headers on
    // screen.
    std::vector<std::string> titles()
    {
        std::vector<std::string> out;
        for (const auto& group : pane->tableCustomer()->customerlist())
            out.push_back(group->prefex);
        return out;
    }

    // The names a group shows, in order.
    std::vector<std::string> rows(const std::string& title)
    {
        std::vector<std::string> out;
        for (const auto& group : pane->tableCustomer()->customerlist()) {
            if (group->prefex != title)
                continue;
            for (const auto& row : group->arrayPersons) {
                // A contact row joins first name, a space and last name, so an empty part leaves a
                // stray space, as the expected "Ola " and " Nobody Inc" show.
                if (auto contact = std::get_if<std::shared_ptr<ContactMode>>(&row))
                    out.push_back((*contact)->fristName + " " + (*contact)->lastName);
                else
                    out.push_back(personOfGroupRow(row)->name.value_or(""));
            }
        }
        return out;
    }

    // Taps the middle of one of three equal segments, converted to window coordinates for the
    // driver: on a control 300 points wide, index 1 lands at x = 100 + 50 = 150.
    void tapSegment(long index)
    {
        auto control = pane->sortSegmentedCtrl();
        const CGRect b = control->bounds();
        const CGFloat width = b.size.width / 3;
        driver->tapAt(control->convertPointToView(CGPointMake(width * index + width / 2, b.size.height / 2), nullptr));
    }

    std::shared_ptr<UIViewController> host;
    std::shared_ptr<CustomerListView> pane;
    std::shared_ptr<Recorder> recorder;
};

// Names group under upper-cased initials and Chinese names under the initial of their reading.
// Names that start with a digit or a symbol go under "#", which comes last, and the all-blank name
// gets no row at all.
TEST_F(CustomerListViewTest, GroupsByNameWithPinyinInitialsAndHashLast)
{
    customer(1, "banana Ltd");
    customer(2, "Apple Inc");
    customer(3, "北京贸易");  // Bei jing
    customer(4, "3M Partners");
    customer(5, "   ");  // blank: not listed
    customer(6, "@home");
    customer(7, "张三 & Co");  // Zhang
    model()->reloadCustomerData();
    show();
    // Only initials that have a customer get a section, so nothing appears between B and Z.
    EXPECT_EQ(titles(), (std::vector<std::string> { "A", "B", "Z", "#" }));
    EXPECT_EQ(rows("B"), (std::vector<std::string> { "banana Ltd", "北京贸易" }));
    EXPECT_EQ(rows("#"), (std::vector<std::string> { "3M Partners", "@home" }));
    // The first header is a SectionHeaderView whose label carries its group's title.
    auto header = std::dynamic_pointer_cast<SectionHeaderView>(table()->headerViewForSection(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleLabel()->text(), "A");
}

// In the contact grouping a contact falls under the initial of its last name. Lower-case "cole"
// goes under "C", "王" under "W", and a contact with an empty last name goes under "#" together
// with a customer that has no contacts.
TEST_F(CustomerListViewTest, ContactAndStateGroupingsAndThePhoneFallback)
{
    customer(1, "Acme");
    contact(1, 1, "Ann", "Lee");
    contact(2, 1, "Carl", "cole");
    customer(2, "Nobody Inc");
    customer(3, "Zed");
    contact(3, 3, "Wei", "王");
    contact(4, 3, "Ola", "");
    // These values become the state grouping's titles: two customers share "New York", and "9th
    // District", which starts with a digit, leaves only "#" for its customer.
    attribute(1, 1, 6, "New York");
    attribute(2, 3, 6, "New York");
    attribute(3, 2, 6, "9th District");
    model()->reloadCustomerData();
    show();

    tapSegment(1);
    EXPECT_EQ(pane->selectedRow(), 1);
    EXPECT_EQ(titles(), (std::vector<std::string> { "C", "L", "W", "#" }));
    EXPECT_EQ(rows("#"), (std::vector<std::string> { " Nobody Inc", "Ola " }));
    EXPECT_EQ(rows("W"), (std::vector<std::string> { "Wei 王" }));

    tapSegment(2);
    EXPECT_EQ(titles(), (std::vector<std::string> { "New York", "#" }));
    EXPECT_EQ(rows("New York"), (std::vector<std::string> { "Acme", "Zed" }));
    auto header = std::dynamic_pointer_cast<SectionHeaderView>(table()->headerViewForSection(0));
    ASSERT_TRUE(header);
    // The header shows the title upper-cased while the group keeps "New York".
    EXPECT_EQ(header->titleLabel()->text(), "NEW YORK");

    // Nobody has a phone: the phone grouping shows the name grouping, and stays in force.
    pane->tableCustomer()->groupPersonsBy(3);
    EXPECT_EQ(titles(), (std::vector<std::string> { "A", "N", "Z" }));
    EXPECT_EQ(pane->tableCustomer()->currentSoryByType(), 3);
}

// Each keystroke reaches the delegate as the whole text so far, through the callback of the chosen
// sort. "a" and "c" give "name:a" and "name:ac", and after tapSegment(1) "e" gives "contact:ace".
// Two backspaces give "contact:ac" and "contact:a". Once the text is empty the name callback is
// used again, so the third backspace gives "name:" and the space typed after it gives "name: ".
TEST_F(CustomerListViewTest, TypingGoesToTheDelegateByTheChosenSort)
{
    customer(1, "Acme");
    model()->reloadCustomerData();
    show();
    driver->tap(pane->searchBar());
    driver->typeText("a");
    driver->typeText("c");
    tapSegment(1);
    driver->tap(pane->searchBar());
    driver->typeText("e");
    driver->pressBackspace();
    driver->pressBackspace();
    driver->pressBackspace();
    driver->typeText(" ");
    EXPECT_EQ(recorder->calls,
        (std::vector<std::string> {
            "name:a", "name:ac", "contact:ace", "contact:ac", "contact:a", "name:", "name: " }));
}

// Tapping a section header toggles its group: the rows go from 3 to 0 with opened false, then back
// to 3.
TEST_F(CustomerListViewTest, CollapsingAndExpandingASectionOnTheHeader)
{
    for (int i = 1; i <= 3; ++i)
        customer(i, "Alpha " + std::to_string(i));
    customer(4, "Beta");
    model()->reloadCustomerData();
    show();
    EXPECT_EQ(table()->numberOfRowsInSection(0), 3);
    driver->tap(table()->headerViewForSection(0));
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(pane->tableCustomer()->customerlist()[0]->opened);
    driver->tap(table()->headerViewForSection(0));
    EXPECT_EQ(table()->numberOfRowsInSection(0), 3);
    // After the group reopens, its stored indexPaths list is empty.
    EXPECT_TRUE(pane->tableCustomer()->customerlist()[0]->indexPaths.empty());
}

// With 20 rows in section 0, an offset of 600 scrolls the start of the section out of view while
// its header stays pinned.
TEST_F(CustomerListViewTest, CollapsingAScrolledAwaySectionScrollsToItFirst)
{
    for (int i = 1; i <= 20; ++i)
        customer(i, "Alpha " + std::to_string(i));
    customer(30, "Beta");
    model()->reloadCustomerData();
    show();
    table()->setContentOffset(CGPointMake(0, 600));
    driver->settle();
    auto header = table()->headerViewForSection(0);
    ASSERT_TRUE(header);
    // The first tap on a scrolled-away section scrolls back to it instead of collapsing it;
    // advance(1) lets the scroll animation finish.
    driver->tap(header);
    driver->advance(1);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 20);
    // The first row at the top, just below its pinned header.
    EXPECT_EQ(table()->contentOffset().y,
        table()->rectForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)).origin.y
            - CustomerTable::kHeaderHeight);
    // The section now starts at the top, so this tap collapses it.
    driver->tap(table()->headerViewForSection(0));
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
}

// Rows are addressed as row, then section, so row 0 of section 1 is Bolt, pid 2.
TEST_F(CustomerListViewTest, ChoosingARowTellsTheDelegateAndFocusOpensACollapsedGroup)
{
    customer(1, "Acme");
    customer(2, "Bolt");
    contact(1, 2, "Ann", "Lee");
    model()->reloadCustomerData();
    show();
    ASSERT_TRUE(driver->tapRow(table(), 0, 1));
    EXPECT_EQ(recorder->chosen, std::vector<int> { 2 });
    EXPECT_EQ(pane->tableCustomer()->selectedPID(), 2);

    // The customer's group is collapsed: focusing it opens the group first.
    driver->tap(table()->headerViewForSection(0));
    ASSERT_EQ(table()->numberOfRowsInSection(0), 0);
    // selectedCustomer opens the collapsed group, selects the customer's row and reports the
    // customer to the delegate, which appends 1.
    pane->selectedCustomer(1);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table()->indexPathForSelectedRow(), NSIndexPath::indexPathForRowInSection(0, 0));
    EXPECT_EQ(recorder->chosen, (std::vector<int> { 2, 1 }));

    // In the contact grouping the row reports the contact's names.
    tapSegment(1);
    ASSERT_TRUE(driver->tapRow(table(), 0, 0));
    EXPECT_EQ(recorder->chosenNames.back(), "Ann/Lee");
}

// Focusing a customer brings its group's first row to the top of the list:
// the row stands whole below the group's pinned header, its name in white on
// the selection, not hidden under the header.
TEST_F(CustomerListViewTest, AFocusedCustomerShowsWholeBelowItsHeader)
{
    // Three customers per letter: id 7 gives 'A' + 6 / 3 = 'C', so its name is "Cname 7". It is
    // the first row of the C group because ids 1 to 6 fill A and B.
    for (int id = 1; id <= 24; ++id)
        customer(id, std::string(1, char('A' + (id - 1) / 3)) + "name " + std::to_string(id));
    model()->reloadCustomerData();
    show();
    pane->selectedCustomer(7);
    driver->settle();

    auto path = table()->indexPathForSelectedRow();
    ASSERT_TRUE(path);
    auto cell = std::dynamic_pointer_cast<CustomerListCell>(table()->cellForRowAtIndexPath(*path));
    ASSERT_TRUE(cell);
    auto header = table()->headerViewForSection(path->section());
    ASSERT_TRUE(header);
    // All three rectangles are compared in window coordinates, so the table's scroll offset
    // cancels out.
    const CGRect tableOnScreen = table()->convertRectToView(table()->bounds(), nullptr);
    const CGRect headerOnScreen = header->convertRectToView(header->bounds(), nullptr);
    const CGRect rowOnScreen = cell->convertRectToView(cell->bounds(), nullptr);
    // The header is pinned at the table's top, and the row starts exactly at the header's bottom
    // edge and is a full kRowHeight tall.
    EXPECT_EQ(headerOnScreen.origin.y, tableOnScreen.origin.y);
    EXPECT_EQ(rowOnScreen.origin.y, CGRectGetMaxY(headerOnScreen));
    EXPECT_EQ(rowOnScreen.size.height, CustomerTable::kRowHeight);

    auto name = cell->lbcustomer_name();
    EXPECT_EQ(name->text(), "Cname 7");
    // The selected row draws its name in white, and the label also starts below the header, not
    // under it.
    EXPECT_TRUE(name->textColor()->isEqual(UIColor::whiteColor()));
    const CGRect nameOnScreen = name->convertRectToView(name->bounds(), nullptr);
    EXPECT_GE(nameOnScreen.origin.y, CGRectGetMaxY(headerOnScreen));
}

// Negative ids mark local customers: only they show the LOCAL tag and offer delete.
TEST_F(CustomerListViewTest, OnlyLocalCustomersCanBeSwipedAway)
{
    customer(-1, "Local One");
    customer(5, "Server One");
    model()->reloadCustomerData();
    show();
    // "Local One" and "Server One" sit under L and S, so each is row 0 of its own section.
    auto local = std::dynamic_pointer_cast<CustomerListCell>(
        table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    auto server = std::dynamic_pointer_cast<CustomerListCell>(
        table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 1)));
    ASSERT_TRUE(local && server);
    EXPECT_EQ(local->lbcustomer_name()->text(), "Local One");
    EXPECT_FALSE(local->tagLocal()->isHidden());
    EXPECT_EQ(local->tagLocal()->currentTitle(), Language::stringOrKey("LOCAL"));
    EXPECT_TRUE(server->tagLocal()->isHidden());

    // A leftward drag of 120 points shows no delete confirmation on the server row but does on the
    // local row.
    driver->drag(server, -120, 0);
    EXPECT_FALSE(table()->rowShowingDeleteConfirmation());
    driver->drag(local, -120, 0);
    ASSERT_TRUE(table()->rowShowingDeleteConfirmation());
    EXPECT_EQ(local->tagLocal()->frame().origin.x, 180.0);
    driver->tap(local->deleteConfirmationButton());
    // Confirming passes the local id -1 to the delegate.
    EXPECT_EQ(recorder->deleted, std::vector<int> { -1 });
    // The row is gone at once; its group stays, empty.
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(table()->numberOfSections(), 2);
}

// The swiped row's button reads in the application's language, not the system's.
TEST_F(CustomerListViewTest, TheDeleteButtonReadsInTheApplicationsLanguage)
{
    // The application's language is set before the pane is built, so the swipe button takes its
    // title from it.
    LanguageManager::sharedInstance()->setCurrentLanguage(2);
    customer(-1, "Local One");
    model()->reloadCustomerData();
    show();
    auto local = std::dynamic_pointer_cast<CustomerListCell>(
        table()->cellForRowAtIndexPath(NSIndexPath::indexPathForRowInSection(0, 0)));
    ASSERT_TRUE(local);
    driver->drag(local, -120, 0);
    ASSERT_TRUE(table()->rowShowingDeleteConfirmation());
    EXPECT_EQ(local->deleteConfirmationButton()->currentTitle(), "删除");
}

// NEW calls the delegate, enters edit mode and moves the table down to show the new-customer cell.
// Its y of 193 plus its height of 489 keeps its bottom at the pane's 682, as 133 plus 549 does
// after cancelling.
TEST_F(CustomerListViewTest, NewButtonNeedsAttributeFieldsAndMovesTheTable)
{
    show();
    driver->tapButton(Language::stringOrKey("NEW"));
    EXPECT_EQ(recorder->calls, std::vector<std::string> { "new" });
    EXPECT_TRUE(pane->isEditType());
    EXPECT_EQ(pane->tableCustomer()->view()->frame(), CGRectMake(0, 193, 360, 489));
    EXPECT_FALSE(pane->newCustomerCell()->isHidden());
    pane->customerListViewCancle(nullptr);
    EXPECT_EQ(pane->tableCustomer()->view()->frame(), CGRectMake(0, 133, 360, 549));
    EXPECT_FALSE(pane->isEditType());

    // Without attribute fields the button only shows a note.
    ASSERT_TRUE(db()->executeUpdate("DELETE FROM corvelle_fields_customer_attribute"));
    model()->reloadCustomerData();
    driver->tapButton(Language::stringOrKey("NEW"));
    EXPECT_EQ(recorder->calls.size(), 1u);
    EXPECT_FALSE(pane->isEditType());
    EXPECT_TRUE(logged(Language::stringOrKey("NOTEUPDATECUSTOMER")));
}

TEST_F(CustomerListViewTest, ContactNamesShareOneLine)
{
    show();
    // The cell is made on its own, outside any table, so only its label layout is checked.
    auto cell = std::make_shared<CustomerListCell>(UITableViewCellStyleSubtitle, std::string("Cell"));
    cell->setFristNameWithLastName("Ann", "Lee");
    const CGRect first = cell->fristNameLabel()->frame();
    const CGRect last = cell->lastNameLabel()->frame();
    // The last name starts 3 points past the end of the first name, at 15 + width + 3. The
    // customer-name label is left empty while the names are shown.
    EXPECT_EQ(first.origin.x, 15);
    EXPECT_EQ(last.origin.x, first.size.width + 18);
    EXPECT_EQ(cell->lbcustomer_name()->text(), "");
    cell->setFristNameWithLastName(std::string(80, 'W'), "Lee");
    // With 80 "W"s the first name is capped at 250 points wide, and the last name gets no width.
    EXPECT_EQ(cell->fristNameLabel()->frame().size.width, 250);
    EXPECT_EQ(cell->lastNameLabel()->frame().size.width, 0);
}

}  // namespace

// The search bar reads as one white field on its bar: what shows around the
// field is the bar, not a second field drawn under the first.
TEST_F(CustomerListViewTest, TheSearchFieldStandsOnItsBarNotInAnotherField)
{
    // Renders only the search bar and compares the pixels left and right of the field, at x 4 and
    // x 266, with one inside it at x 220, all at y 17.
    show();
    auto picture = UIViewRenderToImage(*pane->searchBar());
    ASSERT_TRUE(picture);
    const auto& pixels = *picture->CGImage();
    auto ratio = [&pixels](CGPoint a, CGPoint b) {
        const CGPixel p = pixels.pixelAt(static_cast<size_t>(a.x), static_cast<size_t>(a.y));
        const CGPixel q = pixels.pixelAt(static_cast<size_t>(b.x), static_cast<size_t>(b.y));
        return UIColorContrastRatio(
            p.red / 255.0, p.green / 255.0, p.blue / 255.0, q.red / 255.0, q.green / 255.0, q.blue / 255.0);
    };
    // Left and right of the field, against the field's own white.
    const CGPoint inField = CGPointMake(220, 17);
    for (const CGPoint margin : { CGPointMake(4, 17), CGPointMake(266, 17) })
        EXPECT_GT(ratio(margin, inField), 1.3) << margin.x;
}
