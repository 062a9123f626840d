/*
 * Test helpers that seed the catalogue. Each insert goes through the shared database and fails the
 * test with a gtest fatal assertion when it is refused. imageFile paints a one-colour PNG in the
 * folder where the client looks for product images. A fatal assertion here returns only from the
 * helper, so the calling test keeps running unless it checks for the failure.
 */
#pragma once

// Catalogue rows written straight into the open client database, the way the
// synchronisation leaves them (products, images, prices, attributes, tags,
// related products), and small PNG files in the client's image folder.

#include "Classes/Frame/PublicFunction.h"
#include "Database/DataAccessManager.h"
#include "Database/SQLiteLayer/SQLDatabase.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ProductSeed {

// Touches the shared data model first, then hands back the shared database that product, image and
// price write through.
inline std::shared_ptr<SQLDatabase> db()
{
    DataAccessManager::sharedDataModel();
    return SQLDatabase::sharedDataBase();
}

// Ordering is always 0 and publish defaults to 1, so a seeded product is visible unless the caller
// passes 0.
inline void product(int id, const std::string& sku, const std::string& name, int stock = 0,
    const std::string& shortDesc = "", const std::string& longDesc = "", int publish = 1)
{
    ASSERT_TRUE(db()->executeUpdate(
        "INSERT INTO corvelle_product(product_id,product_sku,product_name,product_s_desc,product_l_desc,"
        "product_publish,product_ordering,product_stock) VALUES(?,?,?,?,?,?,0,?)",
        id, sku, name, shortDesc, longDesc, publish, stock));
}

// Each row is a published 'product' image whose ordering equals its own image id.
inline void image(int imageId, int productId, const std::string& thumb, const std::string& full, bool isDefault)
{
    ASSERT_TRUE(db()->executeUpdate(
        "INSERT INTO corvelle_image(image_id,key_id,key_type,image_thumb_address,image_full_address,"
        "image_isdault,image_publis,image_ordering) VALUES(?,?,'product',?,?,?,1,?)",
        imageId, productId, thumb, full, isDefault ? 1 : 0, imageId));
}

inline void price(
    int productId, double amount, const std::string& currency, double discount = 0, bool discounted = false)
{
    // With discounted true the discount window runs from 0.0 to now. Otherwise the start is now
    // and the end is 0.0, so the start lies after the end. price_id repeats productId.
    const double now = 1.0e10;
    ASSERT_TRUE(
        db()->executeUpdate("INSERT INTO corvelle_product_price(price_id,product_id,price,currency,discount_price,"
                            "discount_start_date,discount_end_date,discount_publish) VALUES(?,?,?,?,?,?,?,1)",
            productId, productId, amount, currency, discount, discounted ? 0.0 : now, discounted ? now : 0.0));
}

inline std::string imagePath(const std::string& name)
{
    return PublicFunction::filePathWithNameFiletype(name, PublicFunction::FileType::ProductImage);
}

// A PNG of one colour in the client's product-image folder.
inline void imageFile(const std::string& name, CGSize size, const std::shared_ptr<UIColor>& color)
{
    const std::string path = imagePath(name);
    // ofstream does not create folders, so the image folder is made first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    UIGraphicsBeginImageContext(size);
    color->setFill();
    UIRectFill(CGRectMake(0, 0, size.width, size.height));
    auto png = UIImagePNGRepresentation(UIGraphicsGetImageFromCurrentImageContext());
    UIGraphicsEndImageContext();
    // Checked before the write, so a failed encode is never dereferenced.
    ASSERT_TRUE(png);
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

}  // namespace ProductSeed
