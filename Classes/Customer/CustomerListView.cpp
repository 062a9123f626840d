/*
 * Builds a customer list screen: a title bar with a new-customer button, a three-way sort control,
 * a search bar, a hidden banner and a CustomerTable below them. It relays actions between that
 * table and a weakly held delegate. make must be used rather than the constructor alone, because
 * setUp needs weakSelf and registers for language-change notices that the destructor removes. The
 * sort index chosen in the segmented control is kept in m_selectedRow and reused whenever rows are
 * replaced or the search text is cleared. addNewCustomer and leaveNewCustomerLayout switch between
 * two layouts, moving the table down by the banner's height and back.
 */
#include "Classes/Customer/CustomerListView.h"

#include "Classes/Customer/CustomerNote.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"

namespace {

// The table's frame in the normal layout; its top at 133 sits just below the search bar, which
// ends at 94 + 34 = 128.
const CGRect kTableFrame = CGRectMake(0, 133, 360, 549);
// The frame while the new-customer banner shows: the 60-high banner from 133 pushes the top to 193
// and takes the same 60 off the height, so both frames end at 682.
const CGRect kTableFrameWithNewBar = CGRectMake(0, 193, 360, 489);

}  // namespace

// setUp calls weakSelf, so it runs only once the view is held by this shared_ptr.
std::shared_ptr<CustomerListView> CustomerListView::make(CGRect frame)
{
    auto view = std::make_shared<CustomerListView>(frame);
    view->setUp();
    return view;
}

CustomerListView::CustomerListView(CGRect frame)
    : UIView(frame)
{
}

// Unregisters only if existingInstance returns a manager, undoing the registration made at the end
// of setUp.
CustomerListView::~CustomerListView()
{
    if (auto manager = LanguageManager::existingInstance())
        manager->unRegisterLanugageNotification(this);
}

void CustomerListView::setUp()
{
    // Handlers capture this weak pointer rather than the view, so they do nothing once the view is
    // gone.
    auto weak = weakSelf<CustomerListView>();
    setBackgroundColor(UIColor::colorWithRedGreenBlueAlpha(225 / 255.0, 228 / 255.0, 233 / 255.0, 1));

    m_titleBar = std::make_shared<UIImageView>(CGRectMake(0, 0, 360, 44));
    m_titleBar->setImage(SkinManager::skinFromImageName(std::string("topbar-left-bg.png")));
    addSubview(m_titleBar);
    m_lblCustomer = std::make_shared<UILabel>(CGRectMake(100, 7, 160, 30));
    m_lblCustomer->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 20));
    m_lblCustomer->setTextColor(UIColor::whiteColor());
    m_lblCustomer->setTextAlignment(UITextAlignmentCenter);
    m_lblCustomer->setBackgroundColor(UIColor::clearColor());
    addSubview(m_lblCustomer);

    m_addNewCustomerButton = UIButton::buttonWithType(UIButtonTypeCustom);
    m_addNewCustomerButton->setFrame(CGRectMake(290, 5, 60, 34));
    PublicFunction::initializeToButtonHeight34(m_addNewCustomerButton);
    // Fires on touch down, and passes the button itself to addNewCustomer as the sender.
    m_addNewCustomerButton->addTarget(UIControlEventTouchDown, [weak](UIControl& sender, UIEvent*) {
        if (auto self = weak.lock())
            self->addNewCustomer(sender.sharedView());
    });
    addSubview(m_addNewCustomerButton);

    // Segment 0 is name, 1 contact and 2 state, matching the type numbers
    // CustomerTable::groupPersonsBy takes; updateTexts sets these titles again at the end of
    // setUp.
    m_sortSegmentedCtrl = std::make_shared<UISegmentedControl>(
        std::vector<std::string> { text("BYNAME"), text("BYCONTACT"), text("BYSTATE") });
    m_sortSegmentedCtrl->setFrame(CGRectMake(10, 50, 340, 40));
    m_sortSegmentedCtrl->setSelectedSegmentIndex(0);
    m_sortSegmentedCtrl->setMultipleTouchEnabled(false);
    m_sortSegmentedCtrl->addTarget(UIControlEventValueChanged, [weak](UIControl& sender, UIEvent*) {
        if (auto self = weak.lock())
            self->Selectbutton(static_cast<UISegmentedControl&>(sender));
    });
    addSubview(m_sortSegmentedCtrl);

    m_searchBar = std::make_shared<UISearchBar>(CGRectMake(10, 94, 270, 34));
    m_searchBar->setBackgroundColor(UIColor::clearColor());
    m_searchBar->setBackgroundImage(SkinManager::skinFromImageName(std::string("bg_searchbar")));
    // The view itself takes the search bar's callbacks, searchBarTextDidChange and
    // searchBarSearchButtonClicked.
    m_searchBar->setDelegate(std::static_pointer_cast<UISearchBarDelegate>(weak.lock()));
    addSubview(m_searchBar);

    // A full-width banner in the exact strip the table gives up in kTableFrameWithNewBar; hidden
    // until addNewCustomer shows it.
    m_newCustomerCell = UIButton::buttonWithType(UIButtonTypeCustom);
    m_newCustomerCell->setFrame(CGRectMake(0, 133, 360, 60));
    m_newCustomerCell->titleLabel()->setFont(UIFont::italicSystemFontOfSize(20));
    m_newCustomerCell->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    m_newCustomerCell->titleEdgeInsets = UIEdgeInsetsMake(0, 15, 0, 0);
    m_newCustomerCell->setBackgroundColor(UIColor::colorWithRedGreenBlueAlpha(53 / 255.0, 107 / 255.0, 168 / 255.0, 1));
    m_newCustomerCell->setHidden(true);
    addSubview(m_newCustomerCell);

    m_tableCustomer = std::make_shared<CustomerTable>();
    m_tableCustomer->setDelegate(std::static_pointer_cast<CustomerListControllerDelegate>(weak.lock()));
    m_tableCustomer->view()->setFrame(kTableFrame);
    addSubview(m_tableCustomer->view());

    // Registration comes last so notifiChangelanguage, which touches every control, runs only once
    // they all exist.
    updateTexts();
    LanguageManager::sharedInstance()->registerLanugageNotification(weak.lock());
}

// Sets the translatable titles of the bar, sort control and search bar; the banner's title is set
// by notifiChangelanguage and addNewCustomer.
void CustomerListView::updateTexts()
{
    m_addNewCustomerButton->setTitleForState(text("NEW"), UIControlStateNormal);
    m_lblCustomer->setText(text("CUSTOMER"));
    m_sortSegmentedCtrl->setTitleForSegmentAtIndex(text("BYNAME"), 0);
    m_sortSegmentedCtrl->setTitleForSegmentAtIndex(text("BYCONTACT"), 1);
    m_sortSegmentedCtrl->setTitleForSegmentAtIndex(text("BYSTATE"), 2);
    m_searchBar->setPlaceholder(text("CUSTOMERSEARCHHOLD"));
}

// Reloading the table makes its cells fetch their texts, such as the local tag, again in the new
// language; refreshFocus then restores the highlight.
void CustomerListView::notifiChangelanguage()
{
    updateTexts();
    m_newCustomerCell->setTitleForState(text("NEWCUSTOMER"), UIControlStateNormal);
    m_tableCustomer->tableView()->reloadData();
    m_tableCustomer->refreshFocus();
}

// Keeps its own copy so a cleared search can put the full list back, then regroups by the current
// sort index.
void CustomerListView::setAllCustomerdic(const CustomerInfoDic& rows)
{
    m_allCustomerdic = rows;
    m_tableCustomer->setAllcustomerdic(m_allCustomerdic);
    m_tableCustomer->RefrashByType(m_selectedRow);
}

// The index is stored after regrouping and reused by later searches and by setAllCustomerdic.
void CustomerListView::Selectbutton(UISegmentedControl& control)
{
    m_searchBar->resignFirstResponder();
    m_tableCustomer->groupPersonsBy(static_cast<int>(control.selectedSegmentIndex()));
    m_selectedRow = static_cast<int>(control.selectedSegmentIndex());
}

// Non-blank text goes to the delegate to filter, through the contact search while sort index 1 is
// chosen. Blank text, as after clearing the field, restores the full rows, regroups by the current
// sort, and still tells the delegate through searchTextDidChange.
void CustomerListView::searchBarTextDidChange(UISearchBar&, const std::string& searchText)
{
    auto listener = m_delegate.lock();
    if (!isBlank(searchText)) {
        if (!listener)
            return;
        if (m_selectedRow == 1)
            listener->searchTextDidChangeByContact(searchText);
        else
            listener->searchTextDidChange(searchText);
        return;
    }
    m_tableCustomer->setAllcustomerdic(m_allCustomerdic);
    m_tableCustomer->groupPersonsBy(m_selectedRow);
    m_tableCustomer->tableView()->reloadData();
    m_tableCustomer->refreshFocus();
    if (listener)
        listener->searchTextDidChange(searchText);
}

// The search already ran as the text changed; the button only hides the keyboard and asks the
// delegate to dismiss its popover.
void CustomerListView::searchBarSearchButtonClicked(UISearchBar& bar)
{
    bar.resignFirstResponder();
    if (auto listener = m_delegate.lock())
        listener->dismissPopoverController();
}

// Hides the keyboard before the table opens the customer's group, scrolls to it and selects it.
void CustomerListView::selectedCustomer(int customerId)
{
    m_searchBar->resignFirstResponder();
    m_tableCustomer->focuseCustomerName(customerId);
}

void CustomerListView::selectedCustomerByConatct(const std::shared_ptr<ContactMode>& contact)
{
    m_tableCustomer->selectedCustomerByConatct(contact);
}

// Does nothing unless the delegate exists and implementsAddNewCustomer is true. With no customer
// attributes loaded it shows a note and keeps the normal layout; otherwise it animates into the
// banner layout, sets m_isEditType, clears the table's highlight and hands the sender to the
// delegate.
void CustomerListView::addNewCustomer(const std::shared_ptr<UIResponder>& sender)
{
    auto listener = m_delegate.lock();
    if (!listener || !listener->implementsAddNewCustomer())
        return;
    // Holds a strong reference to the view for the rest of the call.
    auto protector = protect<CustomerListView>();
    m_searchBar->resignFirstResponder();
    if (CustomerDataModel::sharedInstance()->allAttributes().empty()) {
        showCustomerNote(text("NOTEUPDATECUSTOMER"));
        return;
    }
    UIView::animateWithDuration(
        0.3, 0, UIViewAnimationOptionCurveEaseOut,
        [this] {
            m_addNewCustomerButton->setHidden(true);
            m_newCustomerCell->setTitleForState(text("NEWCUSTOMER"), UIControlStateNormal);
            m_newCustomerCell->setHidden(false);
            m_tableCustomer->view()->setFrame(kTableFrameWithNewBar);
        },
        nullptr);
    m_isEditType = true;
    m_tableCustomer->desSelected();
    listener->addNewCustomer(sender);
}

// Reverses the layout of addNewCustomer; both the cancel and the done path end here.
void CustomerListView::leaveNewCustomerLayout()
{
    UIView::animateWithDuration(
        0.3, 0, UIViewAnimationOptionCurveEaseOut,
        [this] {
            m_addNewCustomerButton->setHidden(false);
            m_newCustomerCell->setHidden(true);
            m_tableCustomer->view()->setFrame(kTableFrame);
        },
        nullptr);
    m_isEditType = false;
}

// Cancel also refreshes the table's focus, restoring the highlight that addNewCustomer cleared
// with desSelected; done does not.
void CustomerListView::customerListViewCancle(const std::shared_ptr<UIResponder>&)
{
    leaveNewCustomerLayout();
    m_tableCustomer->refreshFocus();
}

void CustomerListView::customerListViewDone(const std::shared_ptr<UIResponder>&) { leaveNewCustomerLayout(); }

// Updates the table's copies and this view's own copy, so a later regroup or cleared search keeps
// the new flag.
void CustomerListView::updateCustomerInfoDicWithHidden(int customerId, bool hidden)
{
    m_tableCustomer->updateCustomerInfoDicWithHidden(customerId, hidden ? 1 : 0);
    if (auto it = m_allCustomerdic.find(customerId); it != m_allCustomerdic.end())
        it->second.hidden = hidden;
}

// The names are empty optionals unless the table's row came from contact grouping.
void CustomerListView::changedCustomerFirstNameLastName(const std::shared_ptr<PersonInfo>& person,
    const std::optional<std::string>& fristName, const std::optional<std::string>& lastName)
{
    if (auto listener = m_delegate.lock())
        listener->changedCustomerFirstNameLastName(person, fristName, lastName);
}

// Called by the table after it has already removed the swiped row.
void CustomerListView::deleteLocalCustomer(int customerId)
{
    if (auto listener = m_delegate.lock())
        listener->deleteLocalCustomer(customerId);
}

void CustomerListView::resignSearchBar() { m_searchBar->resignFirstResponder(); }
