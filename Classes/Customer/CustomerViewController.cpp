/*
 * Runs the customer screen: a list pane on the left, a card pane on the right and a search
 * popover, with this controller as the delegate of all three. Search text goes to the shared
 * customer data model, and its hits fill the popover; picking a hit selects that customer in the
 * list. A saved card is turned into local customer records by storeCustomer and written through
 * the data access manager. The model is then reloaded and the list is handed the new row
 * dictionary, so the list, the card and the database stay in step. Observers for upload responses
 * and settings changes are added in viewDidLoad and removed in the destructor.
 */
#include "Classes/Customer/CustomerViewController.h"

#include "Classes/Customer/CustomerNote.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/MessageBox.h"
#include "Classes/Frame/SearchResultTableView.h"
#include "Classes/OrderStore/QuoteOrderStore.h"
#include "Database/ConfigManager.h"
#include "Database/DataAccessManager.h"
#include "Database/SharedNames.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UINavigationController.h"

namespace {

// Marks the submit confirmation, so alertViewClickedButtonAtIndex ignores any other alert that
// reports to this delegate.
constexpr long kSubmitAlertTag = 1000;

// Used by search, so a query made only of spaces counts as empty and closes the popover.
std::string trimmed(const std::string& s)
{
    return NSString::stringByTrimmingCharactersInSet(s, CharacterSet::whitespace);
}

// The field a card row is stored under: the customer name row is not an attribute.
std::optional<std::string> fieldNameOf(const CustomerInfoGroupData& data, const customer_attribute_cell_Entity& row)
{
    static const std::pair<const char*, const char*> known[] = {
        { "PHONE", "Phone" },
        { "ACTIVE", "Active" },
        { "STREETADDRESS", "Address" },
        { "CITY", "City" },
        { "STATE", "State/Province/Region" },
        { "ZIPCODE", "Zip Code" },
        { "BANKACCOUNT", "Bank Account" },
    };
    const auto key = data.labelKeyOf(row);
    // Comparing with an optional that holds "NAME" means a row without a label key does not match
    // and falls through; nullopt makes storeCustomer skip the row while it still uses up a place.
    if (key == std::optional<std::string>("NAME"))
        return std::nullopt;
    if (key) {
        for (const auto& [languageKey, field] : known) {
            if (*key == languageKey)
                return std::string(field);
        }
    }
    // A label key that is not in the table, or no key at all, falls back to the row's own field
    // name, and to an empty string without one.
    return row.fieldName.value_or(std::string());
}

}  // namespace

CustomerViewController::CustomerViewController() = default;

CustomerViewController::~CustomerViewController()
{
    // Drops every observer registered for this object, so the notification blocks from viewDidLoad
    // cannot fire after destruction.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    m_submitPerson.reset();
}

void CustomerViewController::loadByConfig()
{
    QuoteOrderStore::sharedQuoteOrderStore()->isCustomerOnShow = ConfigManager::sharedInstance()->isOnShow(2);
}

void CustomerViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    // Observer blocks and delegate links use this weak reference; each block locks it and does
    // nothing once the controller is gone.
    auto weak = weakSelf<CustomerViewController>();
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(this, kUploadCustomerRespondNotification, [weak](const NSNotification& n) {
        if (auto self = weak.lock())
            self->uploadCustomerFinish(n.object);
    });
    center.addObserver(this, kSettingsSwitchChangeNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock())
            self->settingsSwitchChange();
    });

    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true);
    view()->setBackgroundColor(UIColor::blackColor());

    // The list is 360 points wide and the card starts at x 361, so the two panes sit side by side:
    // 360 + 1 + 663 = 1024.
    m_customerList = CustomerListView::make(CGRectMake(0, 0, 360, 682));
    m_customerList->setDelegate(std::static_pointer_cast<CustomerListViewDelegate>(weak.lock()));
    view()->addSubview(m_customerList);
    m_customerList->setAllCustomerdic(CustomerDataModel::sharedInstance()->customerInfoDic());

    m_customerInfo = CustomerInfoView::make(CGRectMake(361, 0, 663, 682));
    m_customerInfo->setDelegate(std::static_pointer_cast<CustomerInfoViewDelegate>(weak.lock()));
    view()->addSubview(m_customerInfo);

    m_tableResult = std::make_shared<SearchResultTableView>();
    m_tableResult->setDelegate(std::static_pointer_cast<SearchResultTableDelegate>(weak.lock()));
    // The popover shows the search results table at 263 by 200.
    m_popResult = std::make_shared<UIPopoverController>(m_tableResult);
    m_popResult->setDelegate(std::static_pointer_cast<UIPopoverControllerDelegate>(weak.lock()));
    m_popResult->setPopoverContentSize(CGSizeMake(263, 200));

    // The first-load setup runs only while bViewHasLoad reports false.
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void CustomerViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    auto& flags = ConfigManager::sharedInstance()->flagDic();
    // Only the exact string YES triggers the reload. Setting the flag back to NO makes the reload
    // happen once for each time the flag is set.
    if (flags[kNeedreloadcustomerFlag] == "YES") {
        // The list finds its selected customer again; the card starts empty all the same.
        m_customerList->setAllCustomerdic(CustomerDataModel::sharedInstance()->customerInfoDic());
        m_customerInfo->setPersonInfo(nullptr);
        flags[kNeedreloadcustomerFlag] = "NO";
    }
}

void CustomerViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    m_customerInfo->tableCustomerInfo()->flashScrollIndicators();
}

// Rebuilds the model, then hands the list the fresh dictionary; the list keeps its selected
// customer across the refresh. Saving, deleting, hiding, primary changes and successful uploads
// all end here.
void CustomerViewController::reloadCustomers()
{
    auto model = CustomerDataModel::sharedInstance();
    model->reloadCustomerData();
    m_customerList->setAllCustomerdic(model->customerInfoDic());
}

// ---- Search ----

void CustomerViewController::search(const std::string& typed, bool byContact)
{
    // Whitespace is trimmed before the empty check, so "  " dismisses the popover instead of
    // searching.
    const std::string text = trimmed(typed);
    if (text.empty()) {
        m_popResult->dismissPopoverAnimated(true);
        return;
    }
    auto model = CustomerDataModel::sharedInstance();
    // The mode is recorded on the results table, so dismissPopoverController knows how to read a
    // single hit later.
    m_tableResult->setByContact(byContact);
    std::vector<SearchResultTableView::Row> rows;
    if (byContact) {
        for (auto& hit : model->customerSearchByContact(text))
            rows.emplace_back(std::move(hit));
    } else {
        for (auto& hit : model->customerSearch(text))
            rows.emplace_back(std::move(hit));
    }
    m_tableResult->setArrResult(std::move(rows));
    // The popover is presented only when there are hits, anchored at a fixed rectangle in this
    // view; no hits closes it.
    if (!m_tableResult->arrResult().empty()) {
        m_tableResult->tableView()->reloadData();
        m_popResult->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
            CGRectMake(150, 80, 10, 45), view(), UIPopoverArrowDirectionAny, true);
    } else {
        m_popResult->dismissPopoverAnimated(true);
    }
}

void CustomerViewController::searchTextDidChange(const std::string& text) { search(text, false); }

void CustomerViewController::searchTextDidChangeByContact(const std::string& text) { search(text, true); }

void CustomerViewController::dismissPopoverController()
{
    auto protector = protect<CustomerViewController>();
    // Closing the popover with exactly one hit picks that hit as if it had been tapped. It is read
    // as a contact only in contact mode, otherwise as a person. Zero or several hits just close
    // the popover.
    if (m_tableResult->arrResult().size() == 1) {
        const auto hit = m_tableResult->arrResult().front();
        if (auto contact = std::get_if<std::shared_ptr<ContactMode>>(&hit); contact && m_tableResult->byContact())
            didSelectCellByConatct(*contact);
        else if (auto person = std::get_if<std::shared_ptr<PersonInfo>>(&hit))
            didSelectCell(*person);
    }
    m_popResult->dismissPopoverAnimated(false);
}

// ---- Choosing ----

void CustomerViewController::didSelectCell(const std::shared_ptr<PersonInfo>& person)
{
    auto protector = protect<CustomerViewController>();
    m_popResult->dismissPopoverAnimated(false);
    // A person without a pid is not selected, but the new-customer views are still hidden and list
    // editing is still cancelled.
    if (person && person->pid)
        m_customerList->selectedCustomer(*person->pid);
    m_customerInfo->customerHiddenNewCustomerViews();
    m_customerList->customerListViewCancle(nullptr);
}

void CustomerViewController::didSelectCellByConatct(const std::shared_ptr<ContactMode>& contact)
{
    auto protector = protect<CustomerViewController>();
    m_popResult->dismissPopoverAnimated(false);
    m_customerInfo->customerHiddenNewCustomerViews();
    m_customerList->customerListViewCancle(nullptr);
    // Unlike didSelectCell, list editing is cancelled before the selection is made here.
    m_customerList->selectedCustomerByConatct(contact);
}

void CustomerViewController::changedCustomerFirstNameLastName(const std::shared_ptr<PersonInfo>& person,
    const std::optional<std::string>& fristName, const std::optional<std::string>& lastName)
{
    // The card's person is remembered, so later hidden toggles and settings changes can update or
    // clear it. When both names are non-blank, the card is filled from the contact's first and
    // last name.
    m_curPersonInfo = person;
    if (!isBlank(fristName) && !isBlank(lastName))
        m_customerInfo->setPersonInfoFromByContactFirstNameLastName(person, *fristName, *lastName);
    else
        m_customerInfo->setPersonInfo(person);
    m_customerInfo->customerHiddenNewCustomerViews();
    if (m_customerList->isEditType())
        m_customerList->customerListViewCancle(nullptr);
}

// ---- New, edit, delete ----

void CustomerViewController::addNewCustomer(const std::shared_ptr<UIResponder>&)
{
    // The card switches to new-customer mode first. It then gets a person whose attribute list
    // copies every published field with its value cleared, so each field shows up empty. Copying
    // the rows leaves the model's own field list untouched.
    m_customerInfo->addNewCustomer();
    auto person = std::make_shared<PersonInfo>();
    // The published attribute fields, each a fresh row for the new customer's values.
    auto attributes = std::make_shared<EntityList<customer_attribute_cell_Entity>>();
    for (const auto& field : CustomerDataModel::sharedInstance()->allAttributes()) {
        auto row = std::make_shared<customer_attribute_cell_Entity>(*field);
        row->attributeValue.reset();
        attributes->push_back(std::move(row));
    }
    person->attribute = attributes;
    m_customerInfo->setNewPersonInfo(person);
}

void CustomerViewController::customerInfoViewCancel(const std::shared_ptr<UIResponder>&)
{
    m_customerList->customerListViewCancle(nullptr);
}

SaveResult CustomerViewController::storeCustomer(int customerId, const CustomerInfoGroupData& data)
{
    const auto& company = data.customerCompanyData;
    LocalCustomerRecords records;
    auto customer = std::make_shared<corvelle_customer_Entity>();
    customer->customer_id = customerId;
    customer->customer_info_id = std::string();
    // The customer name is the first row value of the first company group; without such a row it
    // is left unset.
    if (!company.empty() && !company.front()->customerAttributes.empty())
        customer->customer_name = company.front()->customerAttributes.front()->attributeValue.value_or(std::string());
    customer->customer_publish = 1;
    records.customer = customer;

    // Each alternate group takes the next place, stored or not.
    int place = 0;
    for (size_t i = 2; i < company.size(); ++i) {
        const auto& group = *company[i];
        auto address = std::make_shared<corvelle_customer_address_Entity>();
        // Places count down from -1: groups 2, 3 and 4 get -1, -2 and -3. If group 3 is empty it
        // is skipped, and group 4 still gets -3.
        address->indexId = --place;
        address->customerId = customerId;
        address->isDefault = group.isDefault;
        address->customerAddress = data.valueForKey(group, "STREETADDRESS").value_or(std::string());
        address->customerCity = data.valueForKey(group, "CITY").value_or(std::string());
        address->customerState = data.valueForKey(group, "STATE").value_or(std::string());
        address->customerZipCode = data.valueForKey(group, "ZIPCODE").value_or(std::string());
        // An address is stored only when at least one of its four fields is non-empty.
        if (!address->customerAddress->empty() || !address->customerCity->empty() || !address->customerState->empty()
            || !address->customerZipCode->empty())
            records.addresses.push_back(std::move(address));
    }

    // Maps field names to field ids. With duplicate names, emplace keeps the first id.
    std::map<std::string, int> fieldIds;
    for (const auto& field : CustomerDataModel::sharedInstance()->allAttributes()) {
        if (field && field->fieldName)
            fieldIds.emplace(*field->fieldName, field->field_id);
    }
    // Every row of the two groups takes a place, the unstored name row too.
    place = 0;
    // Reads at most the first two company groups, or only one when the card has one.
    for (size_t i = 0; i < std::min<size_t>(2, company.size()); ++i) {
        for (const auto& row : company[i]->customerAttributes) {
            // The place is taken before the skip, so a name row at -1 is not stored and the next
            // row gets -2.
            const int attributePlace = --place;
            const auto field = fieldNameOf(data, *row);
            if (!field)
                continue;
            auto attribute = std::make_shared<corvelle_customer_attribute_Entity>();
            attribute->attribute_id = attributePlace;
            attribute->customer_id = customerId;
            attribute->attribute_value = row->attributeValue.value_or(std::string());
            auto it = fieldIds.find(*field);
            // A field name that no published field carries is stored with field id 0.
            attribute->attribute_fields_id = it == fieldIds.end() ? 0 : it->second;
            records.attributes.push_back(std::move(attribute));
        }
    }

    place = 0;
    // Every contact group is stored, even an empty one, with ids -1, -2 and so on; a missing key
    // becomes an empty string.
    for (const auto& group : data.customerContactData) {
        auto contact = std::make_shared<corvelle_customer_contact_entity>();
        contact->contactID = --place;
        contact->customerID = customerId;
        contact->isDeful = group->isDefault;
        auto value = [&](const char* key) { return data.valueForKey(*group, key).value_or(std::string()); };
        contact->first_name = value("FIRSTNAME");
        contact->last_name = value("LASTNAME");
        contact->job_title = value("JOBTITLE");
        contact->work_phone = value("WORKPHONE");
        contact->mobile_phone = value("MOBILEPHONE");
        contact->email = value("EMAILCONTACT");
        contact->im = value("IM");
        contact->note = value("NOTE");
        records.contacts.push_back(std::move(contact));
    }

    // An edit keeps the customer's hidden mark, which the customer row does not carry.
    const auto& rows = CustomerDataModel::sharedInstance()->customerInfoDic();
    const auto shown = rows.find(customerId);
    // A new customer is not in the dictionary yet, so it is stored as not hidden.
    records.hidden = shown != rows.end() && shown->second.hidden;

    const SaveResult stored = DataAccessManager::sharedDataModel()->saveLocalCustomer(records);
    // Only a failed result is logged; the caller tells a failed result apart from one that is
    // false for another reason.
    if (stored.failed())
        NSLog("storing customer %d failed", customerId);
    return stored;
}

bool CustomerViewController::customerInfoViewDoneWithData(
    const std::shared_ptr<UIResponder>&, const CustomerInfoGroupData& data)
{
    auto protector = protect<CustomerViewController>();
    auto shown = m_customerInfo->personInfo();
    // An edited local customer keeps its id, so its orders keep pointing at it.
    const bool editing = shown && shown->pid && *shown->pid < 0;
    // Local ids are negative. A new customer takes one below the last local id, so a last id of -5
    // gives -6. A server customer on the card has a positive pid and gets a new local id rather
    // than being overwritten.
    const int customerId = editing ? *shown->pid : DataAccessManager::sharedDataModel()->getLastLocalCustomerId() - 1;
    // A result that is false but not failed returns false without a note; only a failure shows
    // FAILED.
    if (const SaveResult stored = storeCustomer(customerId, data); !stored) {
        if (stored.failed())
            showCustomerNote(text("FAILED"));
        return false;
    }
    // The list leaves edit mode, the model reloads, and then the saved id is selected, so it is
    // highlighted after the refresh.
    m_customerList->customerListViewDone(nullptr);
    reloadCustomers();
    m_customerList->selectedCustomer(customerId);
    return true;
}

void CustomerViewController::deleteLocalCustomer(int customerId)
{
    // A customer still in the file stays on the list and the card.
    if (!DataAccessManager::sharedDataModel()->deleteCustomerTableWithID(customerId)) {
        NSLog("deleting customer %d failed", customerId);
        showCustomerNote(text("FAILED"));
        // The list is reloaded even on failure, so it matches what is still in the database.
        reloadCustomers();
        return;
    }
    // The card learns of the deletion before the list reloads.
    m_customerInfo->deleteLocalCustomer(customerId);
    reloadCustomers();
}

// ---- Hiding, defaults, submitting ----

void CustomerViewController::customerInfoViewHiddenChange(bool hidden)
{
    const bool showAll = ConfigManager::sharedInstance()->isShowAllCustomer();
    auto shown = m_customerInfo->personInfo();
    // Does nothing when the card is empty or its person has no pid.
    if (!shown || !shown->pid)
        return;
    // Keeps the remembered person in step, so settingsSwitchChange sees the new hidden mark.
    if (m_curPersonInfo && m_curPersonInfo->pid == shown->pid)
        m_curPersonInfo->hidden = hidden;
    m_customerList->updateCustomerInfoDicWithHidden(*shown->pid, hidden);
    // When hidden customers are not shown, the model reloads and the card clears. When all are
    // shown, only the table redraws, so the row changes colour in place.
    if (!showAll) {
        reloadCustomers();
        m_customerInfo->setPersonInfo(nullptr);
    } else {
        m_customerList->tableCustomer()->tableView()->reloadData();
    }
}

void CustomerViewController::customerInfoViewChangePrimary() { reloadCustomers(); }

void CustomerViewController::submitCustomer(const std::shared_ptr<PersonInfo>& person)
{
    // The person is kept until the alert is answered. Cancel is button 0, so index 1 is SUBMIT.
    m_submitPerson = person;
    auto alert = std::make_shared<UIAlertView>(text("NOTIFICATION"), text("CUSTOMERSUBMIT"),
        std::static_pointer_cast<UIAlertViewDelegate>(weakSelf<CustomerViewController>().lock()), text("CANCEL"),
        std::vector<std::string> { text("SUBMIT") });
    alert->setTag(kSubmitAlertTag);
    alert->show();
}

void CustomerViewController::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex)
{
    if (alert.tag() != kSubmitAlertTag)
        return;
    if (buttonIndex == 1 && m_submitPerson && m_submitPerson->pid) {
        // A blocking wait is shown before the submit; the upload-response notification later
        // drives uploadCustomerFinish.
        MessageBox::sharedInstance()->BeginBlockWait(text("UPLOADCUSTOMER"), 300);
        CustomerDataModel::sharedInstance()->submitCustomer(*m_submitPerson->pid);
    }
    // Cleared after either button, so a stale person cannot be submitted by a later answer.
    m_submitPerson.reset();
}

void CustomerViewController::uploadCustomerFinish(const Value& object)
{
    // A null object, or one that is false, leaves the list as it is.
    if (!object.isNull() && object.boolValue())
        reloadCustomers();
}

void CustomerViewController::settingsSwitchChange()
{
    const bool showAll = ConfigManager::sharedInstance()->isShowAllCustomer();
    auto model = CustomerDataModel::sharedInstance();
    model->reloadCustomerData();
    // The card clears before the list refresh when the customer on it is hidden and hidden
    // customers are no longer shown.
    if (!showAll && m_curPersonInfo && m_curPersonInfo->hidden)
        m_customerInfo->setPersonInfo(nullptr);
    m_customerList->setAllCustomerdic(model->customerInfoDic());
}
