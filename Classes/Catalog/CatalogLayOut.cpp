/*
 * Packs a catalog position into a notification object and unpacks it again. post sends the index
 * and the list of product ids under kSetCatalogLayOutNotification. read turns such an object back
 * into products from the data model, with the index remapped onto the products it found.
 * readableChoice does the same remapping over products already in hand, and productDetail builds
 * the detail screen for one entry.
 */
#include "Classes/Catalog/CatalogLayOut.h"

#include "Classes/Catalog/ProductDetailController.h"
#include "Database/DataAccessManager.h"
#include "Database/SharedNames.h"
#include "Platform/Foundation/NSNotificationCenter.h"

namespace CatalogLayOut {

Value object(long index, const EntityList<corvelle_product_Entity>& products)
{
    ValueArray ids;
    ids.reserve(products.size());
    // Null entries add no id, and the index is sent unchanged.
    for (const auto& product : products)
        if (product)
            ids.push_back(Value::integer(product->product_id));
    return Value(ValueArray { Value::integer(index), Value(std::move(ids)) });
}

void post(long index, const EntityList<corvelle_product_Entity>& products)
{
    NSNotificationCenter::defaultCenter().postNotificationName(kSetCatalogLayOutNotification, object(index, products));
}

std::optional<Request> readableChoice(
    long count, const std::function<std::shared_ptr<corvelle_product_Entity>(long)>& productAt, long chosen)
{
    Request request;
    // -1 marks the chosen product as not yet found. For example, the list null, A, B with chosen 2
    // yields [A, B] and index 1. A null chosen entry gives nothing.
    request.index = -1;
    for (long i = 0; i < count; ++i) {
        auto product = productAt(i);
        if (!product)
            continue;
        if (i == chosen)
            request.index = static_cast<long>(request.products.size());
        request.products.push_back(std::move(product));
    }
    if (request.index < 0)
        return std::nullopt;
    return request;
}

std::optional<Request> read(const Value& object)
{
    const auto& parts = object.arrayValue();
    if (parts.size() != 2 || !parts[1].isArray())
        return std::nullopt;
    const long chosen = parts[0].integerValue();
    const auto& ids = parts[1].arrayValue();
    // The chosen position is checked against the id list before any database lookup.
    if (chosen < 0 || static_cast<size_t>(chosen) >= ids.size())
        return std::nullopt;
    auto data = DataAccessManager::sharedDataModel();
    Request request;
    bool found = false;
    for (size_t i = 0; i < ids.size(); ++i) {
        // Ids the database no longer finds are dropped; if the chosen one is missing, the whole
        // request fails.
        auto product = data->getProductByProductId(static_cast<int>(ids[i].integerValue()));
        if (!product)
            continue;
        if (i == static_cast<size_t>(chosen)) {
            request.index = static_cast<long>(request.products.size());
            found = true;
        }
        request.products.push_back(std::move(product));
    }
    if (!found)
        return std::nullopt;
    return request;
}

std::shared_ptr<UIViewController> productDetail(
    const ProductRows& products, long index, std::shared_ptr<UILabel> title, std::optional<std::string> currentTag)
{
    auto detail = std::make_shared<ProductDetailController>();
    if (index >= 0 && static_cast<size_t>(index) < products.size()) {
        auto product = products[static_cast<size_t>(index)];
        // With no loaded entity, the id comes from the row list. An index out of range sets no
        // product, but the tag still carries the index.
        detail->setProductID(product ? product->product_id : products.idAt(static_cast<size_t>(index)));
        detail->setProductEntity(std::move(product));
    }
    detail->setProductArray(products);
    detail->setTag(static_cast<int>(index));
    detail->setProductCount(static_cast<int>(products.size()));
    detail->setLblTitle(std::move(title));
    detail->setCurrentTag(std::move(currentTag));
    return detail;
}

}  // namespace CatalogLayOut
