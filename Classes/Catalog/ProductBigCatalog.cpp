#include "Classes/Catalog/ProductBigCatalog.h"

#include "Platform/UIKit/UILabel.h"

ProductBigCatalog::ProductBigCatalog(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : CategoryRowCell(style, std::move(reuseIdentifier))
{
    addRowViews(*contentView(), 240);
    // A large company's counts ("(100000)") are wider than the column: the
    // figure shrinks to stay whole rather than lose its last digits.
    lbcount()->setAdjustsFontSizeToFitWidth(true);
    lbcount()->setMinimumFontSize(8);
}
