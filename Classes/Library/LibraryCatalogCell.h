#pragma once

// One row of the library's category panel: the category's name, the number
// of shown files under it, an arrow when it has sub-categories with files,
// and a separator line. The first row of each level reads "ALL".

#include "Classes/Frame/CategoryRowCell.h"

class LibraryCatalogCell : public CategoryRowCell {
public:
    static std::shared_ptr<LibraryCatalogCell> initWithStyleReuseIdentifier(
        UITableViewCellStyle style, const std::string& reuseIdentifier);
    LibraryCatalogCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
};
