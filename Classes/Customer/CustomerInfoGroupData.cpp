/*
 * Turns a PersonInfo into the display groups of the customer card. customerCompanyData gets a
 * base-information group, a primary-address group and one group per non-null stored address;
 * customerContactData gets one group per non-null contact. Every row added through addRow records
 * its untranslated label key in m_labelKeys, keyed by the row's pointer, so labelKeyOf,
 * valueForKey and switchActivi find rows whatever language the labels show. updateCustomerInfoData
 * rebuilds everything, and addAddressGroup and addContactGroup append blank groups while editing.
 */
#include "Classes/Customer/CustomerInfoGroupData.h"

#include "Classes/Frame/Language.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"

namespace {

// The group's name is the display text for nameKey when the group is built, so it does not follow
// a later language change until the groups are rebuilt.
CustomerGroup newGroup(const std::string& nameKey, int indexId, bool isDefault)
{
    auto group = std::make_shared<corvelle_customer_group_Entity>();
    group->groupName = text(nameKey);
    group->indexId = indexId;
    group->isDefault = isDefault;
    return group;
}

}  // namespace

void CustomerInfoGroupData::addRow(
    corvelle_customer_group_Entity& group, const std::optional<std::string>& value, const std::string& key)
{
    group.addAttributeVaueForKey(value, text(key));
    // back() is taken to be the row just added. Its pointer maps to the key until
    // removeAllObjects, and a row added straight through addAttributeVaueForKey has no entry.
    m_labelKeys[group.customerAttributes.back().get()] = key;
}

void CustomerInfoGroupData::addAddressRows(
    corvelle_customer_group_Entity& group, const corvelle_customer_address_Entity* address)
{
    // With a null address the four rows are added blank, which addAddressGroup uses for an empty
    // address form.
    addRow(group, address ? address->customerAddress : std::nullopt, "STREETADDRESS");
    addRow(group, address ? address->customerCity : std::nullopt, "CITY");
    addRow(group, address ? address->customerState : std::nullopt, "STATE");
    addRow(group, address ? address->customerZipCode : std::nullopt, "ZIPCODE");
}

void CustomerInfoGroupData::addContactRows(
    corvelle_customer_group_Entity& group, const corvelle_customer_contact_entity* c)
{
    // The eight rows come in a fixed order, and a null contact gives a blank form for
    // addContactGroup.
    addRow(group, c ? c->first_name : std::nullopt, "FIRSTNAME");
    addRow(group, c ? c->last_name : std::nullopt, "LASTNAME");
    addRow(group, c ? c->job_title : std::nullopt, "JOBTITLE");
    addRow(group, c ? c->work_phone : std::nullopt, "WORKPHONE");
    addRow(group, c ? c->mobile_phone : std::nullopt, "MOBILEPHONE");
    addRow(group, c ? c->email : std::nullopt, "EMAILCONTACT");
    addRow(group, c ? c->im : std::nullopt, "IM");
    addRow(group, c ? c->note : std::nullopt, "NOTE");
}

void CustomerInfoGroupData::removeAllObjects()
{
    customerCompanyData.clear();
    customerContactData.clear();
    m_labelKeys.clear();
}

void CustomerInfoGroupData::updateCustomerInfoData(const std::shared_ptr<PersonInfo>& person)
{
    // Clearing first keeps repeated calls from piling up groups. A null person leaves both lists
    // empty.
    removeAllObjects();
    if (!person)
        return;
    // The name row goes first in the base group because customerInfoViewDone reads the first row
    // of the first group as the name.
    auto base = newGroup("BASEINFO", 0, false);
    addRow(*base, person->name, "NAME");
    auto primary = newGroup("PRIMARYADDRESS", 0, false);
    customerCompanyData.push_back(base);
    customerCompanyData.push_back(primary);

    if (person->attribute) {
        for (const auto& a : *person->attribute) {
            if (!a)
                continue;
            // A missing field name becomes empty. Like any unknown name, it falls to the last
            // branch, which adds the row under the raw name with no label key.
            const std::string field = a->fieldName.value_or(std::string());
            if (field == "Phone")
                addRow(*base, a->attributeValue, "PHONE");
            else if (field == "Bank Account")
                addRow(*base, a->attributeValue, "BANKACCOUNT");
            else if (field == "Active") {
                // A blank Active value is written back into the person's own attribute as YES
                // before its row is made.
                if (isBlank(a->attributeValue))
                    a->attributeValue = std::string("YES");
                addRow(*base, a->attributeValue, "ACTIVE");
            } else if (field == "Address")
                addRow(*primary, a->attributeValue, "STREETADDRESS");
            else if (field == "City")
                addRow(*primary, a->attributeValue, "CITY");
            else if (field == "State/Province/Region")
                addRow(*primary, a->attributeValue, "STATE");
            else if (field == "Zip Code")
                addRow(*primary, a->attributeValue, "ZIPCODE");
            else
                base->addAttributeVaueForKey(a->attributeValue, field);
        }
    }

    bool anyDefault = false;
    if (person->address) {
        for (const auto& address : *person->address) {
            if (!address)
                continue;
            // The group keeps the address's own indexId and default flag. deleteSectionWithType
            // and groupViewClickWithType find groups by that indexId.
            auto group = newGroup("ALTERNATEADDRESS", address->indexId, address->isDefault);
            addAddressRows(*group, address.get());
            anyDefault = anyDefault || address->isDefault;
            customerCompanyData.push_back(group);
        }
    }
    // The primary address is the default only when no stored address claims it.
    primary->isDefault = !anyDefault;

    if (person->contact) {
        for (const auto& contact : *person->contact) {
            if (!contact)
                continue;
            auto group = newGroup("ALTERNATECONTACT", contact->contactID, contact->isDeful);
            addContactRows(*group, contact.get());
            customerContactData.push_back(group);
        }
    }
    setFirstContactToPromary();
}

// Renames the first contact group PRIMARYCONTACT and, if no contact group is default, makes it the
// default. With three contacts and none default, the first becomes default; an empty list is left
// alone.
void CustomerInfoGroupData::setFirstContactToPromary()
{
    if (customerContactData.empty())
        return;
    customerContactData.front()->groupName = text("PRIMARYCONTACT");
    bool anyDefault = false;
    for (const auto& group : customerContactData)
        anyDefault = anyDefault || group->isDefault;
    if (!anyDefault)
        customerContactData.front()->isDefault = true;
}

long CustomerInfoGroupData::numberOfRowsInSection(long section) const
{
    const long c = static_cast<long>(customerCompanyData.size());
    const long k = static_cast<long>(customerContactData.size());
    // Sections 1..c are company groups and c+2..c+k+1 are contact groups, leaving c+1 empty. With
    // c=3 and k=2, section 6 is the second contact, and sections 0 and 4 have no rows.
    if (section >= 1 && section <= c)
        return static_cast<long>(customerCompanyData[static_cast<size_t>(section - 1)]->customerAttributes.size());
    if (section >= c + 2 && section <= c + k + 1)
        return static_cast<long>(customerContactData[static_cast<size_t>(section - c - 2)]->customerAttributes.size());
    return 0;
}

void CustomerInfoGroupData::switchActivi(bool on)
{
    if (customerCompanyData.empty())
        return;
    // Only the base group, the first company group, is searched, and every row keyed ACTIVE takes
    // YES or NO.
    for (const auto& row : customerCompanyData.front()->customerAttributes) {
        if (labelKeyOf(*row) == std::optional<std::string>("ACTIVE"))
            row->attributeValue = std::string(on ? "YES" : "NO");
    }
}

CustomerGroup CustomerInfoGroupData::addAddressGroup()
{
    // The indexId is the number of company groups before the append: with base, primary and one
    // stored address, the new group gets 3.
    auto group = newGroup("ALTERNATEADDRESS", static_cast<int>(customerCompanyData.size()), false);
    addAddressRows(*group, nullptr);
    customerCompanyData.push_back(group);
    return group;
}

CustomerGroup CustomerInfoGroupData::addContactGroup()
{
    // The indexId is the number of contact groups before the append. The primary contact is
    // settled again because the first group may be this new one.
    auto group = newGroup("ALTERNATECONTACT", static_cast<int>(customerContactData.size()), false);
    addContactRows(*group, nullptr);
    customerContactData.push_back(group);
    setFirstContactToPromary();
    return group;
}

std::optional<std::string> CustomerInfoGroupData::labelKeyOf(const customer_attribute_cell_Entity& row) const
{
    auto it = m_labelKeys.find(&row);
    if (it == m_labelKeys.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> CustomerInfoGroupData::valueForKey(
    const corvelle_customer_group_Entity& group, const std::string& key) const
{
    // The first non-null row whose key matches wins, and no match gives nullopt.
    for (const auto& row : group.customerAttributes) {
        if (row && labelKeyOf(*row) == key)
            return row->attributeValue;
    }
    return std::nullopt;
}
