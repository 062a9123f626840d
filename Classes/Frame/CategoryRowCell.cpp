/*
 * Builds a category list row out of views placed at fixed positions: a title of up to two lines, a
 * right-aligned count, an arrow that stays hidden until the caller shows it, a separator line and
 * a background shown while selected. A subclass must call addRowViews once, with the view that
 * will hold them, before using any accessor or setIsFirstLine, because those reach the labels it
 * creates.
 */
#include "Classes/Frame/CategoryRowCell.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/SkinManager.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"

CategoryRowCell::CategoryRowCell(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier))
{
}

void CategoryRowCell::addRowViews(UIView& container, CGFloat selectedWidth)
{
    // Both the cell and its content view are cleared, so whatever lies beneath the row shows
    // through except while it is selected.
    setBackgroundColor(UIColor::clearColor());
    contentView()->setBackgroundColor(UIColor::clearColor());

    // The title spans x 15 to 175 and the count spans 180 to 225, where the arrow begins and runs
    // to 240, so the three never overlap.
    m_lbTitle = std::make_shared<UILabel>(CGRectMake(15, 10, 160, 40));
    m_lbTitle->setTextAlignment(UITextAlignmentLeft);
    m_lbTitle->setLineBreakMode(UILineBreakModeTailTruncation);
    m_lbTitle->setNumberOfLines(2);
    m_lbTitle->setTextColor(UIColor::whiteColor());
    m_lbTitle->setBackgroundColor(UIColor::clearColor());
    container.addSubview(m_lbTitle);

    m_lbcount = std::make_shared<UILabel>(CGRectMake(180, 20, 45, 20));
    m_lbcount->setTextAlignment(UITextAlignmentRight);
    m_lbcount->setTextColor(UIColor::whiteColor());
    m_lbcount->setBackgroundColor(UIColor::clearColor());
    container.addSubview(m_lbcount);

    m_imgline = std::make_shared<UIImageView>(CGRectMake(1, 60, 242, 2));
    m_imgline->setImage(SkinManager::skinFromImageName(std::string("line-h.png")));
    container.addSubview(m_imgline);

    m_imgicon = std::make_shared<UIImageView>(CGRectMake(225, 24, 15, 15));
    m_imgicon->setImage(UIImage::imageNamed("icon-arrowrgt.png"));
    m_imgicon->setHidden(true);
    container.addSubview(m_imgicon);

    // The selected background is 58 high and so stops above the separator line at y 60.
    auto selected = std::make_shared<UIImageView>(CGRectMake(0, 0, selectedWidth, 58));
    selected->setImage(SkinManager::skinFromImageName(std::string("navon-bg.png")));
    setSelectedBackgroundView(selected);
}

void CategoryRowCell::setIsFirstLine(bool first)
{
    m_isFirstLine = first;
    if (!first)
        return;
    m_lbTitle->setText(text("ALL"));
    m_lbTitle->setFont(UIFont::boldSystemFontOfSize(16));
    m_lbcount->setFont(UIFont::boldSystemFontOfSize(16));
}
