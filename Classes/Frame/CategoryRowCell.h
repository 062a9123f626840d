#pragma once

// A row of a category list, the catalogue's and the library's alike: a title
// of up to two lines, the count at the right, an arrow for rows with children
// and a thin line under the row. The first row reads "ALL", in bold.

#include "Platform/UIKit/UITableViewCell.h"

#include <memory>
#include <optional>
#include <string>

class UIImageView;
class UILabel;
class UIView;

class CategoryRowCell : public UITableViewCell {
public:
    const std::shared_ptr<UILabel>& lbTitle() const { return m_lbTitle; }
    const std::shared_ptr<UILabel>& lbcount() const { return m_lbcount; }
    const std::shared_ptr<UIImageView>& imgicon() const { return m_imgicon; }
    const std::shared_ptr<UIImageView>& imgline() const { return m_imgline; }

    bool isFirstLine() const { return m_isFirstLine; }
    // YES writes the text of "ALL" in bold 16 into the title and count; NO only stores the flag.
    void setIsFirstLine(bool first);

protected:
    CategoryRowCell(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);

    // Puts the row's views on `container` and a selected background
    // `selectedWidth` wide; the list's own background shows through the row.
    void addRowViews(UIView& container, CGFloat selectedWidth);

private:
    std::shared_ptr<UILabel> m_lbTitle;
    std::shared_ptr<UILabel> m_lbcount;
    std::shared_ptr<UIImageView> m_imgicon;
    std::shared_ptr<UIImageView> m_imgline;
    bool m_isFirstLine = false;
};
