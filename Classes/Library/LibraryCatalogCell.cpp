#include "Classes/Library/LibraryCatalogCell.h"

std::shared_ptr<LibraryCatalogCell> LibraryCatalogCell::initWithStyleReuseIdentifier(
    UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    auto cell = std::make_shared<LibraryCatalogCell>(style, reuseIdentifier);
    // The panel's rows stand on the cell itself, beside its content view.
    cell->addRowViews(*cell, 244);
    return cell;
}

LibraryCatalogCell::LibraryCatalogCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : CategoryRowCell(style, reuseIdentifier)
{
}
