#pragma once

// The row of the category table and of the tag list. The first row of the
// category table is the ALL row.

#include "Classes/Frame/CategoryRowCell.h"

class ProductBigCatalog : public CategoryRowCell {
public:
    ProductBigCatalog(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
};
