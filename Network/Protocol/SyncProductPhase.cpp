#include "Database/SharedNames.h"
#include "Network/Protocol/SyncModel.h"

#include "Database/ClientFiles.h"
#include "Database/DataAccessManager.h"
#include "Network/Protocol/LoginMode.h"
#include "Network/Protocol/SyncCommands.h"
#include "Network/Protocol/SyncPhaseSupport.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSUserDefaults.h"

// The product tables: a table reply's records stored a batch at a time, and
// the files of the pictures whose records changed removed once they stand.

using namespace SyncPhaseSupport;

// The product records of one table reply, stored a batch at a time inside
// one transaction: a refused or broken reply, or a process killed while the
// reply is read, leaves the old tables whole.
class SyncModel::ProductBatches : public ProductTableStore {
public:
    explicit ProductBatches(std::weak_ptr<SyncModel> model)
        : m_model(std::move(model))
    {
    }

    bool begin() override
    {
        auto model = m_model.lock();
        m_stored.reset();
        // Inside another transaction, this reply's own among them, the reply
        // could not be undone alone.
        if (!model || m_transaction)
            return false;
        m_transaction = DataAccessManager::sharedDataModel()->beginTransaction();
        if (!m_transaction)
            return false;
        m_saved = true;
        m_lost = false;
        m_changedImages.clear();
        m_idsBefore = model->m_needUpdateProductIDs.size();
        return true;
    }

    void store(SyncAllTableRst& records) override
    {
        auto model = m_model.lock();
        if (!model || !m_transaction || !stillOpen(*m_transaction)) {
            // The batch cannot be kept; the reply's end undoes the rest.
            records.productTable.clear();
            records.productAttributeTable.clear();
            records.productCategoryXrefTable.clear();
            records.productPriceTable.clear();
            records.productRelatedTable.clear();
            records.imagesTable.clear();
            return;
        }
        model->storeProductRecords(records, false, m_saved, m_changedImages);
    }

    void end(const std::shared_ptr<SyncAllTableRst>& last) override
    {
        // Only a reply begun here ends here.
        if (!m_transaction)
            return;
        auto model = m_model.lock();
        // The reply's transaction ends here whatever happens.
        const std::unique_ptr<DataTransaction> transaction = std::move(m_transaction);
        if (last && model && stillOpen(*transaction)) {
            model->storeProductRecords(*last, true, m_saved, m_changedImages);
            if (stillOpen(*transaction) && transaction->commit()) {
                m_stored = last;
                return;
            }
        }
        transaction->rollback();
        // Nothing of the reply stands: no picture of it is removed, and no
        // product of it counts as updated.
        m_changedImages.clear();
        if (model && model->m_needUpdateProductIDs.size() > m_idsBefore)
            model->m_needUpdateProductIDs.resize(m_idsBefore);
        if (last) {
            // A good reply whose records could not be kept: its group stays
            // unmarked, and its receiver must not store its emptied tables.
            NSLog("Error on product sync!");
            m_saved = false;
            m_stored = last;
        }
    }

    // Whether `reply`'s records were stored (or dropped) here; then whether
    // every save succeeded, and the pictures whose records changed.
    bool took(const SyncAllTableRst& reply, bool& saved, std::string& changedImages)
    {
        if (m_stored.lock().get() != &reply)
            return false;
        m_stored.reset();
        saved = m_saved;
        changedImages = std::move(m_changedImages);
        m_changedImages.clear();
        return true;
    }

private:
    // SQLite ends the transaction itself after disk full or an I/O error;
    // later statements would then commit one by one, so nothing more is stored.
    bool stillOpen(const DataTransaction& transaction)
    {
        if (!m_lost && !transaction.isOpen()) {
            NSLog("Error on product sync: the reply's transaction ended");
            m_lost = true;
        }
        if (m_lost)
            m_saved = false;
        return !m_lost;
    }

    std::weak_ptr<SyncModel> m_model;
    std::weak_ptr<SyncAllTableRst> m_stored;
    std::unique_ptr<DataTransaction> m_transaction;
    std::string m_changedImages;
    size_t m_idsBefore = 0;
    bool m_saved = true;
    bool m_lost = false;
};

void SyncModel::requestProductTables()
{
    auto request = std::make_shared<RequestSyncAllTable>();
    request->isFull = needSyncAll("ProductSynced");
    if (!m_productBatches && !weak_from_this().expired())
        m_productBatches = std::make_shared<ProductBatches>(weak_from_this());
    request->batches = m_productBatches;
    NSLog("the rst is %d", send(request));
}

void SyncModel::getAllSyncTablesRespond(const std::shared_ptr<SyncAllTableRst>& reply)
{
    if (!reply || !isSuccess(*reply)) {
        breakSync(reply && reply->message ? *reply->message : std::string());
        return;
    }
    bool allSaved = true;
    std::string changedImages;
    // A reply read from its text was stored as it was read; any other is stored here whole.
    if (!m_productBatches || !m_productBatches->took(*reply, allSaved, changedImages))
        storeProductRecords(*reply, true, allSaved, changedImages);
    deleteChangedImages(changedImages);
    if (allSaved)
        markSynced("ProductSynced");
    setFlag(kNeedreloadcatelogFlag);
    NSUserDefaults::standardUserDefaults()->synchronize();
    getProgressProduct();
}

void SyncModel::storeProductRecords(SyncAllTableRst& reply, bool whole, bool& saved, std::string& changedImages)
{
    for (const auto& product : reply.productTable)
        m_needUpdateProductIDs.push_back(product.product_id);
    auto data = DataAccessManager::sharedDataModel();
    // An empty table has nothing to save: the data layer answers NO for it,
    // which is no failure of the group.
    auto check = [&saved](bool empty, bool stored, const char* failure) {
        if (!stored) {
            NSLog("%s", failure);
            saved = saved && empty;
        }
    };
    // Each table's records move into what is stored; the reply keeps none.
    auto store = [&check](auto& records, auto save, const char* failure) {
        const bool empty = records.empty();
        check(empty, save(takeListOf(records)), failure);
    };
    store(
        reply.productTable, [&](const auto& list) { return data->saveToDatabaseProduct(list); },
        "Error on product sync!");
    store(
        reply.productAttributeTable, [&](const auto& list) { return data->saveToDatabaseProductAttribute(list); },
        "Error on ProductAttribute sync!");
    using Group = SyncAllTableRst::Group;
    // A group the reply did not carry keeps what is stored of it.
    if (whole && reply.sent(Group::AttributeFields)) {
        store(
            reply.fieldsAttributeTable,
            [&](const auto& list) { return data->saveToDatabaseFieldsProductAttribute(list); },
            "Error on fieldsProductAttribute sync!");
    }
    store(
        reply.productCategoryXrefTable, [&](const auto& list) { return data->saveToDatabasePxrefC(list); },
        "Error on productAndcategoryTable sync!");
    store(
        reply.productPriceTable, [&](const auto& list) { return data->saveToDatabasePrice(list); },
        "Error on Price sync!");
    store(
        reply.productRelatedTable, [&](const auto& list) { return data->saveToDatabaseProductrelated(list); },
        "Error on productrelated sync!");
    // The files of the changed pictures are removed once their records stand.
    std::string names;
    for (const auto& image : reply.imagesTable) {
        for (const auto& name : { image.image_thumb_address, image.image_full_address }) {
            names += name.value_or(std::string());
            names += '\0';
        }
    }
    const bool noImages = reply.imagesTable.empty();
    const bool imagesSaved = data->saveToDatabaseImage(takeListOf(reply.imagesTable));
    check(noImages, imagesSaved, "Error on imageTable sync!");
    if (imagesSaved)
        changedImages += names;
    if (!whole)
        return;
    if (reply.sent(Group::Categories)) {
        store(
            reply.categoryTable, [&](const auto& list) { return data->saveToDatabaseCategory(list); },
            "Error on category sync!");
    }
    if (reply.sent(Group::RelatedFiles)) {
        store(
            reply.productRelatedFilesTable,
            [&](const auto& list) { return data->saveToDatabaseProductRelatedFile(list); },
            "Error on productRelatedFilesTable sync!");
    }
    if (reply.sent(Group::Tags)) {
        store(
            reply.productTagTable, [&](const auto& list) { return data->saveToDatabaseProductTag(list); },
            "Error on productTagTable sync!");
    }
    if (reply.sent(Group::TagLinks)) {
        store(
            reply.productRelateTagTable, [&](const auto& list) { return data->saveToDatabaseProductRelatedTag(list); },
            "Error on productRelateTagTable sync!");
    }
}

void SyncModel::deleteChangedImages(const std::string& changedImages)
{
    if (changedImages.empty() || !LoginMode::sharedInstance()->clientFolder())
        return;
    const FolderNames present(kProductImages);
    // "<name>\0" for each name, as storeProductRecords wrote them.
    for (size_t at = 0; at < changedImages.size();) {
        const size_t end = changedImages.find('\0', at);
        deleteLocalFile(changedImages.substr(at, end - at), kProductImages, &present);
        at = end + 1;
    }
}

void SyncModel::deleteImgThumb(const std::vector<corvelle_image_Entity>& images)
{
    for (const auto& image : images) {
        deleteLocalFile(image.image_thumb_address, kProductImages);
        deleteLocalFile(image.image_full_address, kProductImages);
    }
}
