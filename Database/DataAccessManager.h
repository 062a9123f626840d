/*
 * Holds the manager that owns every table model, and a guard for a transaction that a caller keeps
 * open across calls. A DataTransaction can only be made by DataAccessManager::beginTransaction,
 * which first begins the transaction on the shared connection; the guard then ends it by commit()
 * or, failing that, by a rollback when it is destroyed. The manager keeps each model twice, in its
 * typed field and in m_dataModelList, and isOpen and updateVersion read only the list. Each inline
 * operation tests its typed field and, when it is null, returns a default-built value (empty list,
 * null pointer, nullopt, 0, 0.0, false or SaveResult::Kind::Failed) without touching the
 * connection.
 */
#pragma once

// The single data-access object: every screen and service reads and writes
// the signed-in client's database through it, and a transaction held across
// calls is opened through it too (beginTransaction). Made on first use after the
// session has set its client id, it finds or makes the client's database
// (a copy of the bundle's template), opens the process-wide connection on it
// and creates one table model per group of tables; its operations pass each
// request to the model that owns the tables and hand the answer back. When
// the database cannot be opened it has no models, and every operation
// answers nothing, 0 or false. Released at logout and at every sign-in.

#include "Database/BaseDataModel.h"
#include "Database/CategoryModel.h"
#include "Database/ConfigMode.h"
#include "Database/CustomerModel.h"
#include "Database/FavoriteModel.h"
#include "Database/ImageModel.h"
#include "Database/LibraryCategoryModel.h"
#include "Database/LoginUserModel.h"
#include "Database/PriceModel.h"
#include "Database/ProductMaterialModel.h"
#include "Database/ProductModel.h"
#include "Database/QuoteOrderModel.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Only declared here: DataTransaction holds the connection through a shared_ptr, so the SQLite
// layer's header is needed only in DataAccessManager.cpp.
class SQLDatabase;

// One transaction on the client's database held open across calls (a sync
// reply stored a batch at a time as it is read): begun when made, committed
// by commit(), and rolled back when it ends otherwise.
class DataTransaction {
public:
    // Rolls back whatever transaction the connection is still in. After a successful commit() the
    // connection is no longer in a transaction, so destroying a committed guard changes nothing; a
    // guard dropped early, by a return or an exception, undoes its batch.
    ~DataTransaction();
    // Not copyable: two guards on one transaction would each commit or roll it back on their own,
    // and the first to end would end it under the other.
    DataTransaction(const DataTransaction&) = delete;
    DataTransaction& operator=(const DataTransaction&) = delete;

    // False once it ended: committed, rolled back, or ended by SQLite itself
    // after disk full or an I/O error, when later statements would each
    // commit on their own.
    bool isOpen() const;
    // False, with the transaction rolled back, when the commit failed.
    [[nodiscard]] bool commit();
    // Acts only while the connection reports a transaction, so a second call, a call after
    // commit(), or a call after SQLite itself ended the transaction has no effect.
    void rollback();

private:
    // Only the manager constructs guards, so each one is made right after beginTransaction has
    // begun a transaction on the shared connection, and starts open.
    friend class DataAccessManager;
    // Begins nothing itself; it takes a connection that is already inside the transaction it is to
    // guard.
    explicit DataTransaction(std::shared_ptr<SQLDatabase> db);
    // The shared connection. A guard made by beginTransaction never holds null here, because that
    // method returns nothing when there is no connection; isOpen and rollback still test it before
    // use.
    std::shared_ptr<SQLDatabase> m_db;
};

// Reached through sharedDataModel, which keeps one instance per process in a function-local slot
// until releaseDataModel or destoryDataModel empties it; the next call after that builds a fresh
// instance for whichever client the session then names.
class DataAccessManager {
public:
    // Calls the main-thread check first. Builds the instance on the first call; one whose database
    // failed to open is still kept and handed out, without models, until a release, so callers
    // test isOpen rather than the pointer.
    static std::shared_ptr<DataAccessManager> sharedDataModel();
    // Ends the instance and closes the shared connection.
    static void releaseDataModel();
    // Ends the instance and leaves the connection.
    static void destoryDataModel();
    // <home>/Documents/<client id in lower case>/corvelle_lite.sqlite
    static std::string dataFilePath();
    // The bundle's empty database that every client's starts as.
    static std::optional<std::string> templatePath();

    // The steps run in order: make the client folder and database file, open it, refuse a damaged
    // schema, turn on statement caching and the write-ahead log, then build the models. A failure
    // in any of the first three returns before a single model is added, which is what leaves
    // isOpen false; a refused WAL mode is only logged. The add calls fix the list order, and so
    // the order in which updateVersion upgrades: products first, library favourites last.
    DataAccessManager();
    // Makes the client folder and copies the template there when the database is
    // missing.
    bool createEditableDatabaseOfDataCacheStoreIfNeeded();
    // Whether the client's database was opened; without it every operation
    // answers nothing, and a sign-in must not go on as if it had.
    bool isOpen() const { return !m_dataModelList.empty(); }
    // Runs every model's schema upgrade, in list order.
    void updateVersion();
    // Begins a transaction of the caller's own; nothing without a database or
    // inside another transaction, which could not then be undone alone.
    std::unique_ptr<DataTransaction> beginTransaction();
    // The stored order with that number takes the server's id, with its lines,
    // through storeUploadAnswer; its local id, or 0 when there is none or the
    // write failed.
    [[nodiscard]] int updateOrderIDWithOrderNumberNewOrderID(
        const std::optional<std::string>& orderNumber, int newOrderID);

    // A reference into this object, so it is valid only while the manager lives; callers keep
    // copies of the shared_ptrs instead. It holds the models the constructor built, whatever the
    // setters later put in the typed fields.
    const std::vector<std::shared_ptr<BaseDataModel>>& dataModelList() const { return m_dataModelList; }
    // Each getter returns its typed field by const reference; the field is null on an instance
    // whose database did not open.
    const std::shared_ptr<ProductModel>& productmodel() const { return m_productmodel; }
    // Every setter replaces only its typed field: the model list keeps the constructor's object,
    // so isOpen and updateVersion do not see the change, and setting null makes this group's
    // operations answer their defaults while isOpen stays true.
    void setProductmodel(std::shared_ptr<ProductModel> model) { m_productmodel = std::move(model); }
    const std::shared_ptr<ImageModel>& imagemodel() const { return m_imagemodel; }
    void setImagemodel(std::shared_ptr<ImageModel> model) { m_imagemodel = std::move(model); }
    const std::shared_ptr<CategoryModel>& categorymodel() const { return m_categorymodel; }
    void setCategorymodel(std::shared_ptr<CategoryModel> model) { m_categorymodel = std::move(model); }
    const std::shared_ptr<productAndcategoryXrefModel>& pacmodel() const { return m_pacmodel; }
    void setPacmodel(std::shared_ptr<productAndcategoryXrefModel> model) { m_pacmodel = std::move(model); }
    const std::shared_ptr<IconModel>& iconmodel() const { return m_iconmodel; }
    void setIconmodel(std::shared_ptr<IconModel> model) { m_iconmodel = std::move(model); }
    const std::shared_ptr<FavoriteModel>& favoritemodel() const { return m_favoritemodel; }
    void setFavoritemodel(std::shared_ptr<FavoriteModel> model) { m_favoritemodel = std::move(model); }
    const std::shared_ptr<CompareModel>& comparemodel() const { return m_comparemodel; }
    void setComparemodel(std::shared_ptr<CompareModel> model) { m_comparemodel = std::move(model); }
    const std::shared_ptr<PriceModel>& pricemodel() const { return m_pricemodel; }
    void setPricemodel(std::shared_ptr<PriceModel> model) { m_pricemodel = std::move(model); }
    const std::shared_ptr<ProductRelatedModel>& productrelatedmodel() const { return m_productrelatedmodel; }
    void setProductrelatedmodel(std::shared_ptr<ProductRelatedModel> model)
    {
        m_productrelatedmodel = std::move(model);
    }
    const std::shared_ptr<ProductMaterialModel>& productMaterialModel() const { return m_productMaterialModel; }
    void setProductMaterialModel(std::shared_ptr<ProductMaterialModel> model)
    {
        m_productMaterialModel = std::move(model);
    }
    const std::shared_ptr<LibraryCategoryModel>& libraryCategoryModel() const { return m_libraryCategoryModel; }
    void setLibraryCategoryModel(std::shared_ptr<LibraryCategoryModel> model)
    {
        m_libraryCategoryModel = std::move(model);
    }
    const std::shared_ptr<LibraryFilesModel>& libraryFilesModel() const { return m_libraryFilesModel; }
    void setLibraryFilesModel(std::shared_ptr<LibraryFilesModel> model) { m_libraryFilesModel = std::move(model); }
    const std::shared_ptr<CustomerModel>& customerModel() const { return m_customerModel; }
    void setCustomerModel(std::shared_ptr<CustomerModel> model) { m_customerModel = std::move(model); }
    const std::shared_ptr<ConfigMode>& configMode() const { return m_configMode; }
    void setConfigMode(std::shared_ptr<ConfigMode> model) { m_configMode = std::move(model); }
    const std::shared_ptr<QuoteOrderModel>& quoteOrderModel() const { return m_quoteOrderModel; }
    void setQuoteOrderModel(std::shared_ptr<QuoteOrderModel> model) { m_quoteOrderModel = std::move(model); }
    const std::shared_ptr<LoginUserModel>& loginUserModel() const { return m_loginUserModel; }
    void setLoginUserModel(std::shared_ptr<LoginUserModel> model) { m_loginUserModel = std::move(model); }
    const std::shared_ptr<LibraryFavoriteModel>& libraryFavoriteModel() const { return m_libraryFavoriteModel; }
    void setLibraryFavoriteModel(std::shared_ptr<LibraryFavoriteModel> model)
    {
        m_libraryFavoriteModel = std::move(model);
    }

    // ProductModel
    EntityList<corvelle_product_Entity> getAllProducts()
    {
        // Forwards when the product model exists; otherwise an empty list, which a caller cannot
        // tell apart from a database that holds no products.
        return m_productmodel ? m_productmodel->getAllProducts() : EntityList<corvelle_product_Entity> {};
    }
    EntityList<corvelle_product_Entity> getAllTags()
    {
        return m_productmodel ? m_productmodel->getAllTags() : EntityList<corvelle_product_Entity> {};
    }
    EntityList<corvelle_tag_entity> getAllProductTags()
    {
        return m_productmodel ? m_productmodel->getAllProductTags() : EntityList<corvelle_tag_entity> {};
    }
    EntityList<corvelle_product_Entity> getProductsByCategory_id(int categoryId)
    {
        return m_productmodel ? m_productmodel->getProductsByCategory_id(categoryId)
                              : EntityList<corvelle_product_Entity> {};
    }
    std::shared_ptr<corvelle_product_Entity> getProductByProductId(int productId)
    {
        // A null pointer both when no product has that id and when there is no database.
        return m_productmodel ? m_productmodel->getProductByProductId(productId)
                              : std::shared_ptr<corvelle_product_Entity> {};
    }
    std::vector<int> getAllProductIds()
    {
        return m_productmodel ? m_productmodel->getAllProductIds() : std::vector<int> {};
    }
    std::vector<int> getAllProductIdsByName()
    {
        return m_productmodel ? m_productmodel->getAllProductIdsByName() : std::vector<int> {};
    }
    std::vector<int> getProductIdsByCategory_id(int categoryId)
    {
        return m_productmodel ? m_productmodel->getProductIdsByCategory_id(categoryId) : std::vector<int> {};
    }
    std::unordered_map<int, int> getProductCountsByCategory()
    {
        // An empty map without the model, so a lookup of any category finds no entry at all rather
        // than a count of 0.
        return m_productmodel ? m_productmodel->getProductCountsByCategory() : std::unordered_map<int, int> {};
    }
    EntityList<corvelle_product_Entity> getProductsByProductIds(const std::vector<int>& productIds)
    {
        // Without the model the answer is still a list sized to the requested ids, so code that
        // pairs it with productIds by position stays in range: three ids give three entries.
        return m_productmodel ? m_productmodel->getProductsByProductIds(productIds)
                              : EntityList<corvelle_product_Entity>(productIds.size());
    }
    std::vector<std::optional<std::string>> getProductTextsByProductIds(
        const std::vector<int>& productIds, std::string_view column)
    {
        // The same length rule: the fallback holds productIds.size() empty optionals, so ids {4,
        // 9} give two nullopt texts. column names the product column to read and is passed through
        // unchanged.
        return m_productmodel ? m_productmodel->getProductTextsByProductIds(productIds, column)
                              : std::vector<std::optional<std::string>>(productIds.size());
    }
    EntityList<product_attribute_cell_Entity> getProductAttributeByProductId(int productId)
    {
        return m_productmodel ? m_productmodel->getProductAttributeByProductId(productId)
                              : EntityList<product_attribute_cell_Entity> {};
    }
    std::shared_ptr<corvelle_product_Entity> getProductByProductSKU(const std::optional<std::string>& sku)
    {
        // A null pointer without the model, the same answer as for a SKU that matches nothing.
        return m_productmodel ? m_productmodel->getProductByProductSKU(sku)
                              : std::shared_ptr<corvelle_product_Entity> {};
    }
    EntityList<corvelle_product_Entity> getProductsBySearchString(const std::optional<std::string>& text)
    {
        // An empty list without the model, the same answer as a search that finds nothing.
        return m_productmodel ? m_productmodel->getProductsBySearchString(text)
                              : EntityList<corvelle_product_Entity> {};
    }
    [[nodiscard]] bool saveToDatabaseProduct(const OptionalEntityList<corvelle_product_Entity>& v)
    {
        // bool{} is false: a save without the database reports failure, and [[nodiscard]] makes
        // dropping that answer a compiler warning. The same holds for every bool save below.
        return m_productmodel ? m_productmodel->saveToDatabaseProduct(v) : bool {};
    }
    [[nodiscard]] bool saveToDatabaseProductAttribute(const OptionalEntityList<corvelle_product_attribute_Entity>& v)
    {
        return m_productmodel ? m_productmodel->saveToDatabaseProductAttribute(v) : bool {};
    }
    [[nodiscard]] bool saveToDatabaseFieldsProductAttribute(
        const OptionalEntityList<corvelle_fields_product_attribute_Entity>& v)
    {
        return m_productmodel ? m_productmodel->saveToDatabaseFieldsProductAttribute(v) : bool {};
    }
    [[nodiscard]] bool saveToDatabaseProductTag(const OptionalEntityList<corvelle_tag_entity>& v)
    {
        return m_productmodel ? m_productmodel->saveToDatabaseProductTag(v) : bool {};
    }
    [[nodiscard]] bool saveToDatabaseProductRelatedTag(const OptionalEntityList<corvelle_product_related_tag_Entity>& v)
    {
        return m_productmodel ? m_productmodel->saveToDatabaseProductRelatedTag(v) : bool {};
    }
    EntityList<corvelle_tag_entity> getTagsByProductID(int productId)
    {
        return m_productmodel ? m_productmodel->getTagsByProductID(productId) : EntityList<corvelle_tag_entity> {};
    }
    std::vector<std::string> getAllTagsByProductID(int productId)
    {
        // Hands the id to the model's getAllTagsByProduct_id, whose name is spelled differently
        // from this one; an empty list without the model.
        return m_productmodel ? m_productmodel->getAllTagsByProduct_id(productId) : std::vector<std::string> {};
    }
    // ImageModel
    EntityList<corvelle_image_Entity> getManyImageByKeyId(int keyId)
    {
        return m_imagemodel ? m_imagemodel->getManyImageByKeyId(keyId) : EntityList<corvelle_image_Entity> {};
    }
    std::shared_ptr<corvelle_image_Entity> getImageByKeyId(int keyId)
    {
        // A null pointer without the model, the same answer as for a key with no image.
        return m_imagemodel ? m_imagemodel->getImageByKeyId(keyId) : std::shared_ptr<corvelle_image_Entity> {};
    }
    std::vector<std::string> getThumbImages()
    {
        return m_imagemodel ? m_imagemodel->getThumbImages() : std::vector<std::string> {};
    }
    std::vector<std::string> getFullImages()
    {
        return m_imagemodel ? m_imagemodel->getFullImages() : std::vector<std::string> {};
    }
    ValueArray getPublishImages(bool published)
    {
        // published is passed through as it is; an empty ValueArray without the model.
        return m_imagemodel ? m_imagemodel->getPublishImages(published) : ValueArray {};
    }
    [[nodiscard]] bool saveToDatabaseImage(const OptionalEntityList<corvelle_image_Entity>& v)
    {
        return m_imagemodel ? m_imagemodel->saveToDatabaseImage(v) : bool {};
    }
    std::optional<std::string> getFullImagePathByTitle(const std::optional<std::string>& title)
    {
        // The title goes to the model's getFullImagePathByName; nullopt without the model.
        return m_imagemodel ? m_imagemodel->getFullImagePathByName(title) : std::optional<std::string> {};
    }
    // CategoryModel
    [[nodiscard]] bool saveToDatabaseCategory(const OptionalEntityList<corvelle_category_Entity>& v)
    {
        return m_categorymodel ? m_categorymodel->saveToDatabaseCategory(v) : bool {};
    }
    EntityList<corvelle_category_Entity> getAllCategory()
    {
        return m_categorymodel ? m_categorymodel->getAllCategory() : EntityList<corvelle_category_Entity> {};
    }
    EntityList<corvelle_category_Entity> getCategoryByProductid(int productId)
    {
        return m_categorymodel ? m_categorymodel->getCategoryByProductid(productId)
                               : EntityList<corvelle_category_Entity> {};
    }
    EntityList<corvelle_category_Entity> getProductByCategoryname(const std::optional<std::string>& name)
    {
        return m_categorymodel ? m_categorymodel->getProductByCategoryname(name)
                               : EntityList<corvelle_category_Entity> {};
    }
    EntityList<corvelle_category_Entity> getCategoryWithParentCategoryid(int parentId)
    {
        return m_categorymodel ? m_categorymodel->getCategoryWithParentCategoryid(parentId)
                               : EntityList<corvelle_category_Entity> {};
    }
    int getProductCountUnderCategoryid(int parentId)
    {
        // int{} is 0, so without the model every category reads as holding no products.
        return m_categorymodel ? m_categorymodel->getProductCountUnderCategoryid(parentId) : int {};
    }
    int getParentCategoryId(int categoryId)
    {
        // 0 without the model; a caller cannot tell that 0 from one the model itself returns.
        return m_categorymodel ? m_categorymodel->getParentCategoryId(categoryId) : int {};
    }
    std::shared_ptr<corvelle_category_Entity> getCategoryWithCategoryid(int categoryId)
    {
        return m_categorymodel ? m_categorymodel->getCategoryWithCategoryid(categoryId)
                               : std::shared_ptr<corvelle_category_Entity> {};
    }
    int getCategoryCountUnderCategoryid(int parentId)
    {
        return m_categorymodel ? m_categorymodel->getCategoryCountUnderCategoryid(parentId) : int {};
    }
    // productAndcategoryXrefModel
    std::vector<std::string> getCategoryIDsByProductid(int productId)
    {
        // Answers category ids as strings, while getProductIDsByCategoryid answers ints; an empty
        // list without the model.
        return m_pacmodel ? m_pacmodel->getCategoryIDsByProductid(productId) : std::vector<std::string> {};
    }
    std::vector<int> getProductIDsByCategoryid(int categoryId)
    {
        return m_pacmodel ? m_pacmodel->getProductIDsByCategoryid(categoryId) : std::vector<int> {};
    }
    [[nodiscard]] bool saveToDatabasePxrefC(const OptionalEntityList<corvelle_product_category_xref_Entity>& v)
    {
        return m_pacmodel ? m_pacmodel->saveToDatabasePxrefC(v) : bool {};
    }
    // IconModel
    std::shared_ptr<corvelle_icon_Entity> getIconByIconId(int iconId)
    {
        return m_iconmodel ? m_iconmodel->getIconByIconId(iconId) : std::shared_ptr<corvelle_icon_Entity> {};
    }
    std::shared_ptr<corvelle_icon_Entity> getPublishedIconByIconName(const std::optional<std::string>& name)
    {
        return m_iconmodel ? m_iconmodel->getPublishedIconByIconName(name) : std::shared_ptr<corvelle_icon_Entity> {};
    }
    std::vector<std::string> getAllIconAddress()
    {
        return m_iconmodel ? m_iconmodel->getAllIconAddress() : std::vector<std::string> {};
    }
    [[nodiscard]] bool saveToDatabaseIcon(const OptionalEntityList<corvelle_icon_Entity>& v)
    {
        return m_iconmodel ? m_iconmodel->saveToDatabaseIcon(v) : bool {};
    }
    // FavoriteModel
    void deleteAllFavorites()
    {
        // A void operation: without the model nothing is deleted and the caller is not told. The
        // other void operations below behave the same way.
        if (m_favoritemodel)
            m_favoritemodel->deleteAllFavorites();
    }
    EntityList<corvelle_favorite_Entity> getFavorites()
    {
        return m_favoritemodel ? m_favoritemodel->getFavorites() : EntityList<corvelle_favorite_Entity> {};
    }
    std::shared_ptr<corvelle_favorite_Entity> getFavoriteByFavoriteId(int productId)
    {
        return m_favoritemodel ? m_favoritemodel->getFavoriteByFavoriteId(productId)
                               : std::shared_ptr<corvelle_favorite_Entity> {};
    }
    void deleteSingleFavoriteByFavoriteId(int productId)
    {
        if (m_favoritemodel)
            m_favoritemodel->deleteSingleFavoriteByFavoriteId(productId);
    }
    [[nodiscard]] bool saveToDatabaseFavoriteSkuName(
        int productId, const std::optional<std::string>& sku, const std::optional<std::string>& name)
    {
        // productId, sku and name reach the model unchanged; false without the model.
        return m_favoritemodel ? m_favoritemodel->saveToDatabaseFavoriteSkuName(productId, sku, name) : bool {};
    }
    // CompareModel
    void deleteSingleCompareByCompareId(int productId)
    {
        if (m_comparemodel)
            m_comparemodel->deleteSingleCompareByCompareId(productId);
    }
    void deleteAllCompare()
    {
        if (m_comparemodel)
            m_comparemodel->deleteAllCompare();
    }
    EntityList<corvelle_compare_Entity> getCompares()
    {
        return m_comparemodel ? m_comparemodel->getCompares() : EntityList<corvelle_compare_Entity> {};
    }
    int getPublishByCompareId(int productId)
    {
        return m_comparemodel ? m_comparemodel->getPublishByCompareId(productId) : int {};
    }
    std::shared_ptr<corvelle_compare_Entity> getCompareByCompareId(int productId)
    {
        return m_comparemodel ? m_comparemodel->getCompareByCompareId(productId)
                              : std::shared_ptr<corvelle_compare_Entity> {};
    }
    [[nodiscard]] bool saveToDatabaseCompareSkuName(
        int productId, const std::optional<std::string>& sku, const std::optional<std::string>& name)
    {
        // productId, sku and name reach the model unchanged; false without the model.
        return m_comparemodel ? m_comparemodel->saveToDatabaseCompareSkuName(productId, sku, name) : bool {};
    }
    // PriceModel
    double getwholesalePriceByProductId(int productId)
    {
        // double{} is 0.0: without the model every price reads as zero, so a caller must check
        // isOpen before showing it as a real price. The other price getters below share this.
        return m_pricemodel ? m_pricemodel->getwholesalePriceByProductId(productId) : double {};
    }
    double getretailPriceByProductId(int productId)
    {
        return m_pricemodel ? m_pricemodel->getretailPriceByProductId(productId) : double {};
    }
    double getPriceByProductId(int productId)
    {
        return m_pricemodel ? m_pricemodel->getPriceByProductId(productId) : double {};
    }
    std::shared_ptr<corvelle_product_price_Entity> getPriceEntityByProductId(int productId)
    {
        return m_pricemodel ? m_pricemodel->getPriceEntityByProductId(productId)
                            : std::shared_ptr<corvelle_product_price_Entity> {};
    }
    std::unordered_map<int, std::shared_ptr<corvelle_product_price_Entity>> getPriceEntitiesByProductIds(
        const std::vector<int>& productIds)
    {
        // An empty map without the model: every id is then absent from the answer, just as ids
        // that have no price entry are.
        return m_pricemodel ? m_pricemodel->getPriceEntitiesByProductIds(productIds)
                            : std::unordered_map<int, std::shared_ptr<corvelle_product_price_Entity>> {};
    }
    [[nodiscard]] bool saveToDatabasePrice(const OptionalEntityList<corvelle_product_price_Entity>& v)
    {
        return m_pricemodel ? m_pricemodel->saveToDatabasePrice(v) : bool {};
    }
    std::string getpriceCurrencyByProductId(int productId)
    {
        // An empty string without the model, not an absent value.
        return m_pricemodel ? m_pricemodel->getpriceCurrencyByProductId(productId) : std::string {};
    }
    // ProductRelatedModel
    std::optional<EntityList<corvelle_product_Entity>> getrelatedProductIDsByProductid(int productId)
    {
        // nullopt without the model, rather than an empty list.
        return m_productrelatedmodel ? m_productrelatedmodel->getrelatedProductIDsByProductid(productId)
                                     : std::optional<EntityList<corvelle_product_Entity>> {};
    }
    [[nodiscard]] bool saveToDatabaseProductrelated(const OptionalEntityList<corvelle_product_related_Entity>& v)
    {
        return m_productrelatedmodel ? m_productrelatedmodel->saveToDatabaseProductrelated(v) : bool {};
    }
    // ProductMaterialModel
    EntityList<corvelle_library_files_Entity> getProductRelatedFilesByProductId(int productId)
    {
        return m_productMaterialModel ? m_productMaterialModel->getProductRelatedFilesByProductId(productId)
                                      : EntityList<corvelle_library_files_Entity> {};
    }
    [[nodiscard]] bool saveToDatabaseProductRelatedFile(
        const OptionalEntityList<corvelle_product_related_files_Entity>& v)
    {
        // The list goes to the material model as it is; false without that model.
        return m_productMaterialModel ? m_productMaterialModel->saveToDatabaseProductRelatedFile(v) : bool {};
    }
    // LibraryCategoryModel
    EntityList<corvelle_library_files_Entity> getLibraryFilesByCategory_id(int categoryId)
    {
        return m_libraryCategoryModel ? m_libraryCategoryModel->getLibraryFilesByCategory_id(categoryId)
                                      : EntityList<corvelle_library_files_Entity> {};
    }
    EntityList<corvelle_library_category_Entity> getLibraryCategorys()
    {
        return m_libraryCategoryModel ? m_libraryCategoryModel->getLibraryCategorys()
                                      : EntityList<corvelle_library_category_Entity> {};
    }
    int getLibParentCategoryIDByCategoryID(int categoryId)
    {
        return m_libraryCategoryModel ? m_libraryCategoryModel->getLibParentCategoryIDByCategoryID(categoryId) : int {};
    }
    EntityList<corvelle_library_category_Entity> getLibSubCategoriesByParentCategoryID(int parentId)
    {
        return m_libraryCategoryModel ? m_libraryCategoryModel->getLibSubCategoriesByParentCategoryID(parentId)
                                      : EntityList<corvelle_library_category_Entity> {};
    }
    std::shared_ptr<corvelle_library_category_Entity> getLibraryCategoryByCategoryid(int categoryId)
    {
        return m_libraryCategoryModel ? m_libraryCategoryModel->getLibraryCategoryByCategoryid(categoryId)
                                      : std::shared_ptr<corvelle_library_category_Entity> {};
    }
    [[nodiscard]] bool saveToDatabaseLibraryCategory(const OptionalEntityList<corvelle_library_category_Entity>& v)
    {
        return m_libraryCategoryModel ? m_libraryCategoryModel->saveToDatabaseLibraryCategory(v) : bool {};
    }
    std::vector<std::string> getLibraryFilesNameByCategoryName(const std::optional<std::string>& name)
    {
        return m_libraryCategoryModel ? m_libraryCategoryModel->getLibraryFilesNameByCategoryName(name)
                                      : std::vector<std::string> {};
    }
    [[nodiscard]] bool saveToDatabaseLibraryUpdate(const std::shared_ptr<corvelle_library_files_update_Entity>& update)
    {
        // Takes a single record by pointer rather than a list; false without the model.
        return m_libraryCategoryModel ? m_libraryCategoryModel->saveToDatabaseLibraryUpdate(update) : bool {};
    }
    std::vector<int> getAllLibFileUpdateIDs()
    {
        // An empty list without the model, so a loop over pending file updates runs zero times.
        return m_libraryCategoryModel ? m_libraryCategoryModel->getAllLibFileUpdateIDs() : std::vector<int> {};
    }
    std::shared_ptr<corvelle_library_files_update_Entity> getLibFileUpdateByFileID(int fileId)
    {
        return m_libraryCategoryModel ? m_libraryCategoryModel->getLibFileUpdateByFileID(fileId)
                                      : std::shared_ptr<corvelle_library_files_update_Entity> {};
    }
    void deleteFileUpdateWithFileID(int fileId)
    {
        // Does nothing without the model.
        if (m_libraryCategoryModel)
            m_libraryCategoryModel->deleteFileUpdateWithFileID(fileId);
    }
    // LibraryFilesModel
    EntityList<corvelle_lib_category_cell_entity> getCategoryFilesCount()
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getCategoryFilesCount()
                                   : EntityList<corvelle_lib_category_cell_entity> {};
    }
    EntityList<corvelle_library_files_Entity> getLibFilesBycatalogId(int categoryId)
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getLibFilesBycatalogId(categoryId)
                                   : EntityList<corvelle_library_files_Entity> {};
    }
    std::shared_ptr<corvelle_library_files_Entity> getFilesByFileId(int fileId)
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getFilesByFileId(fileId)
                                   : std::shared_ptr<corvelle_library_files_Entity> {};
    }
    std::vector<std::string> getAllFilesImg()
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getAllFilesImg() : std::vector<std::string> {};
    }
    EntityList<corvelle_library_files_Entity> getLibFilesBysearchNameOrderBy(
        const std::optional<std::string>& text, const std::optional<std::string>& orderBy)
    {
        // Both the search text and the ordering pass through unchanged; an empty list without the
        // model.
        return m_libraryFilesModel ? m_libraryFilesModel->getLibFilesBysearchNameOrderBy(text, orderBy)
                                   : EntityList<corvelle_library_files_Entity> {};
    }
    EntityList<corvelle_library_files_Entity> getAllLibFiles()
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getAllLibFiles()
                                   : EntityList<corvelle_library_files_Entity> {};
    }
    EntityList<corvelle_library_files_Entity> getAllLibFilesOrderByDate()
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getAllLibFilesOrderByDate()
                                   : EntityList<corvelle_library_files_Entity> {};
    }
    EntityList<corvelle_library_files_Entity> getAllLibFilesOrderByType()
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getAllLibFilesOrderByType()
                                   : EntityList<corvelle_library_files_Entity> {};
    }
    std::optional<std::string> getTitleByFileName(const std::optional<std::string>& fileName)
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getTitleByFileName(fileName) : std::optional<std::string> {};
    }
    std::optional<std::string> getFileNameByTitle(const std::optional<std::string>& title)
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getFileNameByTitle(title) : std::optional<std::string> {};
    }
    std::optional<std::string> getFileNameById(int fileId)
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getFileNameById(fileId) : std::optional<std::string> {};
    }
    std::optional<std::string> getCoverImageByFileName(const std::optional<std::string>& fileName)
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getCoverImageByFileName(fileName)
                                   : std::optional<std::string> {};
    }
    std::optional<std::string> getFileTypeByFileName(const std::optional<std::string>& fileName)
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getFileTypeByFileName(fileName)
                                   : std::optional<std::string> {};
    }
    [[nodiscard]] bool updateOldNewFlags()
    {
        // Takes no argument; false without the model.
        return m_libraryFilesModel ? m_libraryFilesModel->updateOldNewFlags() : bool {};
    }
    [[nodiscard]] bool saveToDatabaseLibraryFiles(const OptionalEntityList<corvelle_library_files_Entity>& v)
    {
        return m_libraryFilesModel ? m_libraryFilesModel->saveToDatabaseLibraryFiles(v) : bool {};
    }
    [[nodiscard]] bool saveLibraryFileToDatabase(const std::shared_ptr<corvelle_library_files_Entity>& file)
    {
        // Saves one file by pointer, where saveToDatabaseLibraryFiles takes a list; false without
        // the model.
        return m_libraryFilesModel ? m_libraryFilesModel->saveLibraryFileToDatabase(file) : bool {};
    }
    int getFileIDbyFileName(const std::optional<std::string>& fileName)
    {
        return m_libraryFilesModel ? m_libraryFilesModel->getFileIDbyFileName(fileName) : int {};
    }
    std::optional<std::string> getFileInfoByFileId(int fileId)
    {
        // nullopt without the model.
        return m_libraryFilesModel ? m_libraryFilesModel->getFileInfoByFileId(fileId) : std::optional<std::string> {};
    }
    // CustomerModel
    [[nodiscard]] bool deleteCustomerTableWithID(int customerId)
    {
        // False without the model, so a delete that could not reach the database is reported as
        // failed.
        return m_customerModel ? m_customerModel->deleteCustomerTableWithID(customerId) : bool {};
    }
    [[nodiscard]] bool updateCustomerTableHiddenWithCustomerIdWithHidden(int customerId, int hidden)
    {
        // hidden is an int, passed unchanged; false without the model.
        return m_customerModel ? m_customerModel->updateCustomerTableHiddenWithCustomerIdWithHidden(customerId, hidden)
                               : bool {};
    }
    [[nodiscard]] bool updateCustomerTable(const OptionalEntityList<corvelle_customer_Entity>& v)
    {
        // Part of renumbering after an upload. Called alone it writes only the customer table,
        // whereas renumberUploadedCustomers writes all four lists in one batch.
        return m_customerModel ? m_customerModel->updateCustomerTable(v) : bool {};
    }
    int getLastLocalCustomerAttributesId()
    {
        // 0 without the model, which the caller's subtraction of 1 turns into -1.
        return m_customerModel ? m_customerModel->getLastLocalCustomerAttributesId() : int {};
    }
    int getLastLocalCustomerContactsId()
    {
        return m_customerModel ? m_customerModel->getLastLocalCustomerContactsId() : int {};
    }
    [[nodiscard]] bool updateContactIdAfterUpload(const OptionalEntityList<corvelle_customer_contact_entity>& v)
    {
        // Part of renumbering after an upload; called alone it writes only the contacts, outside
        // the batch that renumberUploadedCustomers uses.
        return m_customerModel ? m_customerModel->updateContactIdAfterUpload(v) : bool {};
    }
    int getLastLocalCustomerAddressId()
    {
        return m_customerModel ? m_customerModel->getLastLocalCustomerAddressId() : int {};
    }
    // The smallest local id, from which the caller subtracts 1: a table whose lowest id is -3
    // gives -3, so the next row takes -4, and 0 (no local rows, or no model) gives -1.
    int getLastLocalCustomerId() { return m_customerModel ? m_customerModel->getLastLocalCustomerId() : int {}; }
    std::map<int, CustomerDictionary> getAllCustomers(bool includeHidden)
    {
        // An empty map without the model, so no customer is listed.
        return m_customerModel ? m_customerModel->getAllCustomers(includeHidden) : std::map<int, CustomerDictionary> {};
    }
    EntityList<customer_attribute_cell_Entity> getAllAttributes()
    {
        return m_customerModel ? m_customerModel->getAllAttributes() : EntityList<customer_attribute_cell_Entity> {};
    }
    EntityList<corvelle_customer_address_Entity> getCustomerAddress(int customerId)
    {
        return m_customerModel ? m_customerModel->getCustomerAddress(customerId)
                               : EntityList<corvelle_customer_address_Entity> {};
    }
    EntityList<corvelle_customer_attribute_Entity> getCustomerAttributes(int customerId)
    {
        return m_customerModel ? m_customerModel->getCustomerAttributes(customerId)
                               : EntityList<corvelle_customer_attribute_Entity> {};
    }
    SaveResult updateContactToDefaultContact(int customerId, int contactId)
    {
        // SaveResult::Kind::Failed without the model, never NothingToSave, so a caller can tell a
        // missing database from a change with nothing to write.
        return m_customerModel ? m_customerModel->updateContactToDefaultContact(customerId, contactId)
                               : SaveResult::Kind::Failed;
    }
    SaveResult updateAddressToDefaultIndexId(int customerId, int addressId)
    {
        // Failed without the model, as for the contact default above.
        return m_customerModel ? m_customerModel->updateAddressToDefaultIndexId(customerId, addressId)
                               : SaveResult::Kind::Failed;
    }
    [[nodiscard]] bool updateCustomerAddressTable(const OptionalEntityList<corvelle_customer_address_Entity>& v)
    {
        return m_customerModel ? m_customerModel->updateCustomerAddressTable(v) : bool {};
    }
    [[nodiscard]] bool updateCustomerAttributeTable(const OptionalEntityList<corvelle_customer_attribute_Entity>& v)
    {
        return m_customerModel ? m_customerModel->updateCustomerAttributeTable(v) : bool {};
    }
    [[nodiscard]] bool saveToDatabaseCustomer(const OptionalEntityList<corvelle_customer_Entity>& v)
    {
        return m_customerModel ? m_customerModel->saveToDatabaseCustomer(v) : bool {};
    }
    [[nodiscard]] bool saveToDatabaseCustomerContact(const OptionalEntityList<corvelle_customer_contact_entity>& v)
    {
        return m_customerModel ? m_customerModel->saveToDatabaseCustomerContact(v) : bool {};
    }
    bool isInUnsubmitOrder(int customerId)
    {
        // False without the model: the customer then reads as not being in any unsubmitted order.
        return m_customerModel ? m_customerModel->isInUnsubmitOrder(customerId) : bool {};
    }
    [[nodiscard]] bool saveToDatabaseCustomerAttribute(const OptionalEntityList<corvelle_customer_attribute_Entity>& v)
    {
        return m_customerModel ? m_customerModel->saveToDatabaseCustomerAttribute(v) : bool {};
    }
    [[nodiscard]] bool saveToDatabaseFieldsCustomerAttribute(
        const OptionalEntityList<corvelle_fields_customer_attribute_Entity>& v)
    {
        // Without the model nothing is replaced and false comes back.
        return m_customerModel ? m_customerModel->saveToDatabaseFieldsCustomerAttribute(v) : bool {};
    }
    [[nodiscard]] bool saveToDatabaseCustomerAddress(const OptionalEntityList<corvelle_customer_address_Entity>& v)
    {
        return m_customerModel ? m_customerModel->saveToDatabaseCustomerAddress(v) : bool {};
    }
    SaveResult saveLocalCustomer(const LocalCustomerRecords& records)
    {
        // Failed without the model, and no record is written.
        return m_customerModel ? m_customerModel->saveLocalCustomer(records) : SaveResult::Kind::Failed;
    }
    SaveResult renumberUploadedCustomers(const OptionalEntityList<corvelle_customer_Entity>& customers,
        const OptionalEntityList<corvelle_customer_address_Entity>& addresses,
        const OptionalEntityList<corvelle_customer_attribute_Entity>& attributes,
        const OptionalEntityList<corvelle_customer_contact_entity>& contacts)
    {
        // All four lists go in one call so that the model can store them in one batch; the
        // separate update forwarders above each write one table.
        return m_customerModel ? m_customerModel->renumberUploadedCustomers(customers, addresses, attributes, contacts)
                               : SaveResult::Kind::Failed;
    }
    SaveResult saveSyncedCustomerTables(
        const SyncedCustomerTables& tables, SyncedCustomerTables::Table* failed = nullptr)
    {
        // Without the model the answer is Failed and failed is not written, so a caller that reads
        // it then must have set it beforehand.
        return m_customerModel ? m_customerModel->saveSyncedCustomerTables(tables, failed) : SaveResult::Kind::Failed;
    }
    // ConfigMode
    [[nodiscard]] bool syncConfigData(const OptionalEntityList<ConfigEntity>& v)
    {
        // The config rows pass straight to the model; false without it.
        return m_configMode ? m_configMode->syncConfigData(v) : bool {};
    }
    std::shared_ptr<ConfigEntity> queryConfig(const std::optional<std::string>& type)
    {
        // type selects the config row to read; a null pointer without the model.
        return m_configMode ? m_configMode->queryConfig(type) : std::shared_ptr<ConfigEntity> {};
    }
    void deleteConfig()
    {
        // Does nothing without the model.
        if (m_configMode)
            m_configMode->deleteConfig();
    }
    // QuoteOrderModel
    EntityList<QuoteOrderEntity> fetchQuoteOrdersCondition(int type, const std::optional<std::string>& condition)
    {
        // type and condition pass through unchanged; an empty list without the model.
        return m_quoteOrderModel ? m_quoteOrderModel->fetchQuoteOrdersCondition(type, condition)
                                 : EntityList<QuoteOrderEntity> {};
    }
    Value fetchUnsubmittedQuoteOrdersDic(int orderId)
    {
        // A default-built Value without the model.
        return m_quoteOrderModel ? m_quoteOrderModel->fetchUnsubmittedQuoteOrdersDic(orderId) : Value {};
    }
    std::optional<EntityList<QuoteOrderItemEntity>> fetchQuoteOrderItemsWithQuoteOrder(int orderId)
    {
        // nullopt without the model, rather than an empty list.
        return m_quoteOrderModel ? m_quoteOrderModel->fetchQuoteOrderItemsWithQuoteOrder(orderId)
                                 : std::optional<EntityList<QuoteOrderItemEntity>> {};
    }
    std::optional<Value> fetchQuoteOrderItemsDicWithQuoteOrder(int orderId)
    {
        return m_quoteOrderModel ? m_quoteOrderModel->fetchQuoteOrderItemsDicWithQuoteOrder(orderId)
                                 : std::optional<Value> {};
    }
    [[nodiscard]] int saveQuoteOrder(const std::shared_ptr<QuoteOrderEntity>& order)
    {
        // An int result, 0 without the model.
        return m_quoteOrderModel ? m_quoteOrderModel->saveQuoteOrder(order) : int {};
    }
    [[nodiscard]] bool removeQuoteOrder(int orderId)
    {
        return m_quoteOrderModel ? m_quoteOrderModel->removeQuoteOrder(orderId) : bool {};
    }
    [[nodiscard]] bool saveQuoteOrderItem(const std::shared_ptr<QuoteOrderItemEntity>& item)
    {
        return m_quoteOrderModel ? m_quoteOrderModel->saveQuoteOrderItem(item) : bool {};
    }
    [[nodiscard]] bool removeQuoteOrderItem(const std::shared_ptr<QuoteOrderItemEntity>& item)
    {
        return m_quoteOrderModel ? m_quoteOrderModel->removeQuoteOrderItem(item) : bool {};
    }
    [[nodiscard]] bool replaceQuoteOrder(const std::shared_ptr<QuoteOrderEntity>& order)
    {
        return m_quoteOrderModel ? m_quoteOrderModel->replaceQuoteOrder(order) : bool {};
    }

    [[nodiscard]] bool removeQuoteOrderItemsByQuoteOrderID(int orderId)
    {
        return m_quoteOrderModel ? m_quoteOrderModel->removeQuoteOrderItemsByQuoteOrderID(orderId) : bool {};
    }
    [[nodiscard]] bool updateOrderSignatureWithOrderId(const std::optional<std::string>& signature, int orderId)
    {
        // The signature comes first and the order id second, the reverse of the other order calls
        // here; false without the model.
        return m_quoteOrderModel ? m_quoteOrderModel->updateOrderSignatureWithOrderId(signature, orderId) : bool {};
    }
    std::optional<std::string> fetchQuoteOrdersDicString(int orderId)
    {
        return m_quoteOrderModel ? m_quoteOrderModel->fetchQuoteOrdersDicString(orderId)
                                 : std::optional<std::string> {};
    }
    SaveResult setQuoteOrdersToUploaded(int orderId)
    {
        // Failed without the model, as for every SaveResult forwarder here.
        return m_quoteOrderModel ? m_quoteOrderModel->setQuoteOrdersToUploaded(orderId) : SaveResult::Kind::Failed;
    }
    SaveResult setQuoteOrdersUploadedWithOrderNumber(const std::optional<std::string>& orderNumber)
    {
        // Failed without the model, and no order is marked.
        return m_quoteOrderModel ? m_quoteOrderModel->setQuoteOrdersUploadedWithOrderNumber(orderNumber)
                                 : SaveResult::Kind::Failed;
    }
    // 0 without the model.
    int retriveMaxOrderID() { return m_quoteOrderModel ? m_quoteOrderModel->retriveMaxOrderID() : int {}; }
    int retriveMaxOrderItemID() { return m_quoteOrderModel ? m_quoteOrderModel->retriveMaxOrderItemID() : int {}; }
    [[nodiscard]] bool updateOrderTable(const OptionalEntityList<corvelle_customer_Entity>& v)
    {
        return m_quoteOrderModel ? m_quoteOrderModel->updateOrderTable(v) : bool {};
    }
    // The stored order with that local id takes the server's id, with its
    // lines, through storeUploadAnswer, which names orders by number: nothing
    // to save when there is no such order; failed, with nothing moved, when
    // its number finds another order that shares it.
    SaveResult updateOrderIDWithCmsOrderID(int localOrderId, int serverOrderId);
    // The answer to an upload: the orders it sent (by number, or by local id
    // while each is still as sent) marked sent, and renumbered to the server's ids.
    SaveResult storeUploadAnswer(const std::vector<std::string>& sentNumbers,
        const std::vector<std::pair<std::string, int>>& serverIds,
        const std::vector<QuoteOrderModel::SentOrder>& sentById = {})
    {
        // sentById defaults to empty. updateOrderIDWithOrderNumberNewOrderID and
        // updateOrderIDWithCmsOrderID both call the model with no sent numbers and a single pair,
        // for example { { "A-12", 730 } }, so they pass only a renumbering.
        return m_quoteOrderModel ? m_quoteOrderModel->storeUploadAnswer(sentNumbers, serverIds, sentById)
                                 : SaveResult::Kind::Failed;
    }
    int getLocalOrderIdWithOrderNumber(const std::optional<std::string>& orderNumber)
    {
        // 0 without the model and when no order has the number;
        // updateOrderIDWithOrderNumberNewOrderID stops on that 0, and updateOrderIDWithCmsOrderID
        // requires the answer to equal the local id it started from.
        return m_quoteOrderModel ? m_quoteOrderModel->getLocalOrderIdWithOrderNumber(orderNumber) : int {};
    }
    [[nodiscard]] bool updateLocalHistoryOrderFromServer(const Value& order)
    {
        return m_quoteOrderModel ? m_quoteOrderModel->updateLocalHistoryOrderFromServer(order) : bool {};
    }
    [[nodiscard]] bool updateLocalHistoryOrderItemFromServer(const Value& item)
    {
        return m_quoteOrderModel ? m_quoteOrderModel->updateLocalHistoryOrderItemFromServer(item) : bool {};
    }
    SaveResult saveOrderHistory(const std::vector<Value>& orders, const std::vector<Value>& items)
    {
        // Orders and their items go in one call; Failed without the model.
        return m_quoteOrderModel ? m_quoteOrderModel->saveOrderHistory(orders, items) : SaveResult::Kind::Failed;
    }
    std::optional<std::string> retriveEarliestSubmittedOrderTime()
    {
        // nullopt without the model.
        return m_quoteOrderModel ? m_quoteOrderModel->retriveEarliestSubmittedOrderTime()
                                 : std::optional<std::string> {};
    }
    int numberOfAllSubmittedOrder()
    {
        // Forwards to the model's numberOfAllSubmittedlOrder, whose name is spelled that way; 0
        // without the model.
        return m_quoteOrderModel ? m_quoteOrderModel->numberOfAllSubmittedlOrder() : int {};
    }
    double timeDurationOfAllSubmittedOrder()
    {
        // 0.0 without the model.
        return m_quoteOrderModel ? m_quoteOrderModel->timeDurationOfAllSubmittedOrder() : double {};
    }
    // LoginUserModel
    std::shared_ptr<LoginInfo> getUserInfo(const std::optional<std::string>& userId)
    {
        // A null pointer without the model.
        return m_loginUserModel ? m_loginUserModel->getUserInfo(userId) : std::shared_ptr<LoginInfo> {};
    }
    std::optional<std::string> checkLocalUserInfo(const std::shared_ptr<LoginInfo>& info)
    {
        // nullopt without the model.
        return m_loginUserModel ? m_loginUserModel->checkLocalUserInfo(info) : std::optional<std::string> {};
    }
    [[nodiscard]] bool saveUserInfo(const std::shared_ptr<LoginInfo>& info)
    {
        // False without the model.
        return m_loginUserModel ? m_loginUserModel->saveUserInfo(info) : bool {};
    }
    bool forgetRefusedPassword(const std::shared_ptr<LoginInfo>& info)
    {
        // Not marked nodiscard, unlike saveUserInfo, so its answer may be dropped without a
        // warning; false without the model.
        return m_loginUserModel ? m_loginUserModel->forgetRefusedPassword(info) : bool {};
    }
    // LibraryFavoriteModel
    std::shared_ptr<corvelle_library_favorite_Entity> getLibraryFavoriteByFavoriteId(int fileId)
    {
        // Goes to the library favourite model's getFavoriteByFavoriteId, which has the same name
        // as FavoriteModel's; a null pointer without that model.
        return m_libraryFavoriteModel ? m_libraryFavoriteModel->getFavoriteByFavoriteId(fileId)
                                      : std::shared_ptr<corvelle_library_favorite_Entity> {};
    }
    void deleteLibraryFavoriteByFavoriteId(int fileId)
    {
        // Does nothing without the model.
        if (m_libraryFavoriteModel)
            m_libraryFavoriteModel->deleteSingleFavoriteByFavoriteId(fileId);
    }
    [[nodiscard]] bool saveToDatabaseLibraryFavoriteName(int fileId, const std::optional<std::string>& fileName)
    {
        // Goes to the model's saveToDatabaseFavoriteName; false without it.
        return m_libraryFavoriteModel ? m_libraryFavoriteModel->saveToDatabaseFavoriteName(fileId, fileName) : bool {};
    }

private:
    // The constructor sets each typed field together with its entry in m_dataModelList; every one
    // stays null when the database did not open.
    std::shared_ptr<ProductModel> m_productmodel;
    std::shared_ptr<ImageModel> m_imagemodel;
    std::shared_ptr<CategoryModel> m_categorymodel;
    std::shared_ptr<productAndcategoryXrefModel> m_pacmodel;
    std::shared_ptr<IconModel> m_iconmodel;
    std::shared_ptr<FavoriteModel> m_favoritemodel;
    std::shared_ptr<CompareModel> m_comparemodel;
    std::shared_ptr<PriceModel> m_pricemodel;
    std::shared_ptr<ProductRelatedModel> m_productrelatedmodel;
    std::shared_ptr<ProductMaterialModel> m_productMaterialModel;
    std::shared_ptr<LibraryCategoryModel> m_libraryCategoryModel;
    std::shared_ptr<LibraryFilesModel> m_libraryFilesModel;
    std::shared_ptr<CustomerModel> m_customerModel;
    std::shared_ptr<ConfigMode> m_configMode;
    std::shared_ptr<QuoteOrderModel> m_quoteOrderModel;
    std::shared_ptr<LoginUserModel> m_loginUserModel;
    std::shared_ptr<LibraryFavoriteModel> m_libraryFavoriteModel;
    // The constructor's models in creation order; its emptiness is what isOpen reports, and
    // updateVersion walks it from front to back.
    std::vector<std::shared_ptr<BaseDataModel>> m_dataModelList;
};
