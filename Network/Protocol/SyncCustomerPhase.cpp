/*
 * Asks for the customer tables, saves all five in one call, and records whether that save held, so
 * the customer finish report can decide whether to mark customers synced. The phase then hands off
 * to the chain of finish reports, which starts at "product".
 */
#include "Database/SharedNames.h"
#include "Network/Protocol/SyncModel.h"

#include "Database/DataAccessManager.h"
#include "Network/Protocol/SessionServices.h"
#include "Network/Protocol/SyncCommands.h"
#include "Network/Protocol/SyncPhaseSupport.h"
#include "Platform/Foundation/NSLog.h"

// The customer tables: all five stored together or none.

using namespace SyncPhaseSupport;

void SyncModel::getCustomerSync()
{
    auto request = std::make_shared<RequestSyncCustomerTable>();
    // "false" only when an earlier run marked CustomerSynced for this client and a full sync was
    // not asked for.
    request->isFull = needSyncAll("CustomerSynced");
    NSLog("the rst is %d", send(request));
}

void SyncModel::getCustomerSyncRespond(const std::shared_ptr<SyncCustomerTableRst>& reply)
{
    if (!reply || !isSuccess(*reply)) {
        breakSync(reply && reply->message ? *reply->message : std::string());
        return;
    }
    auto data = DataAccessManager::sharedDataModel();
    // All five tables or none: the customer rows clear their addresses,
    // attributes and contacts, which must not stay cleared when a later table
    // fails. An empty table is nothing to save, not a failure.
    using Table = SyncedCustomerTables::Table;
    // The save is given this to name the failing table; the switch below logs whatever it holds
    // after a failed save.
    Table failed = Table::Customers;
    const SaveResult saved = data->saveSyncedCustomerTables(
        { listOf(reply->customerTable), listOf(reply->customerAttributeTable), listOf(reply->fieldsAttributeTable),
            listOf(reply->customerAddressTable), listOf(reply->customerContactTable) },
        &failed);
    if (saved.failed()) {
        switch (failed) {
        case Table::Customers:
            NSLog("Error on Customer sync!");
            break;
        case Table::Attributes:
            NSLog("Error on CustomerAttribute sync!");
            break;
        case Table::AttributeFields:
            NSLog("Error on fieldsCustomerAttribute sync!");
            break;
        case Table::Addresses:
            NSLog("Error on customerAddressTable sync!");
            break;
        case Table::Contacts:
            NSLog("Error on saveToDatabaseCustomerContact sync!");
            break;
        }
    }
    // Read by the "customer" finish report: false leaves CustomerSynced unmarked, so the next run
    // asks for the full table again.
    m_customerSavesOk = !saved.failed();
    // Because resultCount leaves contacts out, a reply holding only contacts does not reload the
    // customer data.
    if (reply->resultCount() != 0) {
        setFlag(kNeedreloadcustomerFlag);
        SessionServices::reloadCustomerData();
    }
    getProgressCustomer();
}

void SyncModel::getProgressCustomer()
{
    getCustomerFinished();
    syncFinishedtype("product");
}

void SyncModel::getCustomerFinished()
{
    if (auto delegate = m_delegate.lock())
        delegate->getCustomerFinished();
}
