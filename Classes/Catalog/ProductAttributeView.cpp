/*
 * Shows a product's attributes as labelled drop-down buttons, two to a row, and lets the user pick
 * one value for each. Each button's tag is kButtonTagBase plus the attribute's index in
 * m_attributeAry, and that index is how a press, a list row and a stored value find their record.
 * Pressing a button moves the catcher (m_btnBG) over the picker's parent and opens
 * m_attributeListView, which lives inside the catcher, just under that button. Picking a row
 * writes into the shared record, retitles the button and parks the catcher again. attributes()
 * reads the chosen values back out.
 */
#include "Classes/Catalog/ProductAttributeView.h"

#include "Classes/Catalog/CatalogText.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/SkinManager.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"

#include <algorithm>
#include <cmath>

namespace {

// The catcher's size: it must cover the whole screen under the parent.
constexpr CGRect kCatcherFrame { { 0, 0 }, { 1024, 786 } };
// Moved right by its own full width, so when parked the catcher lies beside the area it covers
// when open.
constexpr CGRect kParkedCatcherFrame { { 1024, 0 }, { 1024, 786 } };

}  // namespace

std::shared_ptr<ProductAttributeView> ProductAttributeView::initWithFrame(CGRect frame)
{
    auto view = std::make_shared<ProductAttributeView>(frame);
    // setUp runs only once the view is held by the shared_ptr, because that is where it takes the
    // weak self-reference for the list's data source, its delegate and the catcher's action.
    view->setUp();
    return view;
}

ProductAttributeView::ProductAttributeView(CGRect frame)
    : UIScrollView(frame)
{
    bgImage = UIImage::imageNamed("select-bar.png");
    normalImage = UIImage::imageNamed("select-off.png");
    selectedImage = UIImage::imageNamed("select-on.png");
}

void ProductAttributeView::setUp()
{
    auto weak = weakSelf<ProductAttributeView>();
    // The list starts at the picker's origin with zero height, so it shows nothing until a button
    // opens it.
    m_attributeListView = std::make_shared<UITableView>(CGRectMake(frame().origin.x, frame().origin.y, 150, 0));
    m_attributeListView->setBackgroundColor(UIColor::clearColor());
    m_attributeListView->setSeparatorColor(UIColor::lightGrayColor());
    m_attributeListView->setSeparatorStyle(UITableViewCellSeparatorStyleNone);
    // The background picture sits 5 points left of the list, and setListHeight keeps its height
    // the same as the list's.
    auto listBackground = std::make_shared<UIImageView>(CGRectMake(-5, 0, 150, 0));
    listBackground->setImage(SkinManager::skinFromImageName(std::string("dropdownviewbg.png")));
    m_attributeListView->setBackgroundView(listBackground);
    m_attributeListView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(weak.lock()));
    m_attributeListView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(weak.lock()));

    m_btnBG = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnBG->setFrame(kParkedCatcherFrame);
    // Captures the view weakly, so the catcher, which the view owns, holds no strong reference
    // back to it.
    m_btnBG->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->btnBGClicked();
    });
}

// Runs once: after the catcher has a superview, later calls return at once. The list becomes a
// child of the catcher, so the list shows and hides with the catcher's frame.
void ProductAttributeView::attachCatcher()
{
    if (m_btnBG->superview())
        return;
    auto parent = superview();
    if (!parent)
        return;  // attached at the first list opened once the picker has a parent
    parent->addSubview(m_btnBG);
    m_btnBG->addSubview(m_attributeListView);
    m_btnBG->setFrame(kParkedCatcherFrame);
}

void ProductAttributeView::setAttributeAry(const EntityList<product_attribute_cell_Entity>& attributes)
{
    // Attached before rebuilding, since the picker may only now have been put into a parent.
    attachCatcher();
    m_attributeAry = attributes;
    reconstructAttributes();
}

void ProductAttributeView::reconstructAttributes()
{
    // Only the buttons and labels this method built are removed; other subviews of the scroll view
    // stay.
    for (auto subviews = this->subviews(); const auto& view : subviews) {
        if (std::dynamic_pointer_cast<UIButton>(view) || std::dynamic_pointer_cast<UILabel>(view))
            view->removeFromSuperview();
    }
    auto weak = weakSelf<ProductAttributeView>();
    const auto font = m_attributeFont ? m_attributeFont : UIFont::systemFontOfSize(16);
    for (size_t i = 0; i < m_attributeAry.size(); ++i) {
        auto& record = *m_attributeAry[i];
        // Index 3, for example: x = 1 * (50 + 150) = 200 and rowY = 1 * (53 + 28) = 81, so its
        // label sits at y 91 and its button at y 126.
        const CGFloat x = static_cast<CGFloat>(i % 2) * (btnHorizontalIntervalWidth + btnWidth);
        const CGFloat rowY = static_cast<CGFloat>(i / 2) * (btnVerticalIntervalWidth + btnHeight);

        auto label = std::make_shared<UILabel>(CGRectMake(x, rowY + 10, 150, 28));
        label->setText(record.fieldName.value_or(std::string()));
        label->setFont(UIFont::boldSystemFontOfSize(16));
        label->setTextColor(UIColor::colorWithRedGreenBlueAlpha(70 / 255.0, 70 / 255.0, 70 / 255.0, 1));
        label->setBackgroundColor(UIColor::clearColor());
        addSubview(label);

        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(x, rowY + 45, btnWidth, btnHeight));
        button->setTag(kButtonTagBase + static_cast<long>(i));
        // Buttons built while read-only start disabled, matching what setReadOnly does to existing
        // ones.
        button->setEnabled(!m_readOnly);
        button->setBackgroundImageForState(bgImage, UIControlStateNormal);
        button->setBackgroundImageForState(bgImage, UIControlStateHighlighted);
        button->setImageForState(normalImage, UIControlStateNormal);
        button->setImageForState(normalImage, UIControlStateHighlighted);
        button->setImageForState(selectedImage, UIControlStateSelected);
        // Laid from the left, the arrow keeps its place at the right end
        // whatever the title's width; the title is centred left of it.
        button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
        button->imageEdgeInsets = UIEdgeInsetsMake(arrowOffsetY, btnWidth - arrowWidth, 0, 0);
        button->titleLabel()->setFont(font);
        button->addTarget(UIControlEventTouchUpInside, [weak](UIControl& sender, UIEvent*) {
            if (auto self = weak.lock())
                self->cellClick(std::static_pointer_cast<UIButton>(sender.sharedView()));
        });

        const auto values = CatalogText::splitList(record.attributeList);
        // With exactly one value the choice is made at once, and it is written into the shared
        // record.
        if (values.size() == 1) {
            record.attributeValue = values.front();
            showTitle(*button, values.front(), m_attributeColor);
        } else {
            // A grey dark enough to read on the white drop-down.
            showTitle(*button, text("PLEASESELECT"), UIColor::darkGrayColor());
        }
        addSubview(button);
    }
    // Rounded up to whole rows: 3 attributes give 2 rows, so a content height of 2 * 81 = 162.
    const size_t rows = (m_attributeAry.size() + 1) / 2;
    setContentSize(CGSizeMake(frame().size.width, static_cast<CGFloat>(rows) * (btnVerticalIntervalWidth + btnHeight)));
}

void ProductAttributeView::showTitle(UIButton& button, const std::string& title, std::shared_ptr<UIColor> color) const
{
    button.setTitleForState(title, UIControlStateNormal);
    button.setTitleColorForState(std::move(color), UIControlStateNormal);
    // Laid from the left, a title starts after the arrow's width: the insets
    // take it back to the button's left end, centre it in the room left of
    // the arrow and end its area where the arrow begins.
    const CGFloat room = btnWidth - arrowWidth;
    // The title's width is capped at the room left of the arrow.
    const CGFloat width = std::min(room, sizeWithFont(title, button.titleLabel()->font()).width);
    const CGFloat left = (room - width) / 2;
    // With btnWidth 150 and arrowWidth 24, room is 126. A 60-point title gives left = 33, so the
    // insets are 9 on the left and 150 + 24 - 126 = 48 on the right.
    button.titleEdgeInsets = UIEdgeInsetsMake(0, left - arrowWidth, 0, btnWidth + arrowWidth - room);
}

std::shared_ptr<UIButton> ProductAttributeView::buttonWithTag(long tag) const
{
    // Searches direct subviews only. Labels are skipped by the cast, so only a button with that
    // tag is returned.
    for (const auto& view : subviews()) {
        if (view->tag() == tag)
            if (auto button = std::dynamic_pointer_cast<UIButton>(view))
                return button;
    }
    return nullptr;
}

void ProductAttributeView::setListHeight(CGFloat height, bool animated)
{
    // Resizes the list and its background together, so the picture never shows a different height
    // from the rows.
    auto apply = [list = m_attributeListView, height] {
        CGRect frame = list->frame();
        frame.size.height = height;
        list->setFrame(frame);
        if (auto background = list->backgroundView()) {
            CGRect bg = background->frame();
            bg.size.height = height;
            background->setFrame(bg);
        }
    };
    if (!animated) {
        apply();
        return;
    }
    // When animated, the frame changes inside a linear "move" animation block.
    UIView::beginAnimations("move");
    UIView::setAnimationCurve(UIViewAnimationCurveLinear);
    apply();
    UIView::commitAnimations();
}

void ProductAttributeView::cellClick(const std::shared_ptr<UIButton>& button)
{
    attachCatcher();
    // The catcher is widened to full size first, so it covers the screen before the list opens.
    m_btnBG->setFrame(kCatcherFrame);
    m_currentTag = button->tag();
    // The pressed button's tag gives the attribute's index; an index outside m_attributeAry yields
    // no values.
    const long index = m_currentTag - kButtonTagBase;
    std::vector<std::string> values;
    if (index >= 0 && static_cast<size_t>(index) < m_attributeAry.size())
        values = CatalogText::splitList(m_attributeAry[static_cast<size_t>(index)]->attributeList);

    // An attribute with no values never opens a list.
    if (values.empty()) {
        m_showList = false;
        button->setSelected(false);
        setListHeight(0, false);
        return;
    }
    // A second press while a list is shown closes it with animation instead of reopening it.
    if (m_showList) {
        m_showList = false;
        button->setSelected(false);
        setListHeight(0, true);
        return;
    }
    m_currentArry = std::move(values);
    button->setSelected(true);
    m_attributeListView->reloadData();
    // Brought to the front so the catcher lies above the parent's other subviews, and the list
    // above the catcher.
    if (auto parent = m_btnBG->superview())
        parent->bringSubviewToFront(m_btnBG);
    m_btnBG->bringSubviewToFront(m_attributeListView);
    m_showList = true;
    const CGRect b = button->frame();
    // The catcher sits at (0, 0), so the list uses the parent's coordinates: the button's origin
    // plus the picker's origin, less the scroll offset. A button at (200, 126) in a picker at (20,
    // 300) scrolled by 40 puts the list at x 220, y 126 + 28 + 300 - 40 = 414.
    m_attributeListView->setFrame(CGRectMake(
        b.origin.x + frame().origin.x, b.origin.y + btnHeight + frame().origin.y - contentOffset().y, btnWidth, 0));
    // As high as its rows, up to the list's height: a short list leaves no empty box below its rows.
    const CGFloat rows = static_cast<CGFloat>(m_currentArry.size()) * kRowHeight;
    // Two values give 2 * 34 = 68 points; five values give 170, which is capped at m_tabheight,
    // 112.
    setListHeight(std::min(rows, m_tabheight), true);
}

// Shared by a catcher touch, Escape, Tab and a row pick. It closes without animation and parks the
// catcher.
void ProductAttributeView::closeList()
{
    m_showList = false;
    if (auto button = buttonWithTag(m_currentTag))
        button->setSelected(false);
    setListHeight(0, false);
    m_btnBG->setFrame(kParkedCatcherFrame);
}

void ProductAttributeView::btnBGClicked() { closeList(); }

bool ProductAttributeView::handleEscapeKey()
{
    if (!m_showList)
        return false;
    closeList();
    return true;
}

bool ProductAttributeView::handleTabKey()
{
    // The catcher covers the fields around: the list closes and the focus moves on.
    if (m_showList)
        closeList();
    // Returns false even after closing, so the Tab key is not treated as handled here.
    return false;
}

long ProductAttributeView::tableViewNumberOfRowsInSection(UITableView&, long)
{
    return static_cast<long>(m_currentArry.size());
}

std::shared_ptr<UITableViewCell> ProductAttributeView::tableViewCellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& path)
{
    // Cells are reused under the one identifier "Cell", so the styling and separator are set up
    // only when a cell is first made.
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, std::string("Cell"));
        // The rows are see-through: the list's box, its background picture,
        // shows around and between them.
        cell->setBackgroundColor(UIColor::clearColor());
        cell->textLabel()->setFont(UIFont::systemFontOfSize(14));
        cell->textLabel()->setBackgroundColor(UIColor::clearColor());
        auto separator = std::make_shared<UIImageView>(CGRectMake(0, 34.5, btnWidth, 1));
        separator->setImage(SkinManager::skinFromImageName(std::string("viewseparateline.png")));
        cell->contentView()->addSubview(separator);
    }
    const auto row = static_cast<size_t>(path.row());
    // A row outside m_currentArry shows an empty title rather than reading past the list.
    cell->textLabel()->setText(row < m_currentArry.size() ? m_currentArry[row] : std::string());
    return cell;
}

void ProductAttributeView::tableViewDidSelectRowAtIndexPath(UITableView&, const NSIndexPath& path)
{
    const auto row = static_cast<size_t>(path.row());
    const long index = m_currentTag - kButtonTagBase;
    if (auto button = buttonWithTag(m_currentTag);
        button && row < m_currentArry.size() && index >= 0 && static_cast<size_t>(index) < m_attributeAry.size()) {
        // Written into the shared record, so every holder of that record sees the choice.
        m_attributeAry[static_cast<size_t>(index)]->attributeValue = m_currentArry[row];
        showTitle(*button, m_currentArry[row], m_attributeColor);
    }
    // The list closes even when the row or tag no longer matches a record.
    closeList();
}

std::string ProductAttributeView::attributes() const
{
    std::string text;
    for (const auto& record : m_attributeAry) {
        // Records with a blank value are left out. Color = Red, Size blank, Fit = Slim gives
        // "Color:Red,Fit:Slim".
        if (isBlank(record->attributeValue))
            continue;
        text += record->fieldName.value_or(std::string()) + ":" + *record->attributeValue + ",";
    }
    // Drops the comma after the last pair; nothing is left over when no value was chosen.
    if (!text.empty() && text.back() == ',')
        text.pop_back();
    return text;
}

void ProductAttributeView::setAttributeValues(const EntityList<product_attribute_cell_Entity>& values)
{
    for (const auto& given : values) {
        if (!given || isBlank(given->attributeValue))
            continue;
        for (size_t i = 0; i < m_attributeAry.size(); ++i) {
            // Matching is by fieldName alone. Every record with that name takes the value, and a
            // later given record with the same name overrides an earlier one.
            if (m_attributeAry[i]->fieldName != given->fieldName)
                continue;
            m_attributeAry[i]->attributeValue = given->attributeValue;
            if (auto button = buttonWithTag(kButtonTagBase + static_cast<long>(i)))
                showTitle(*button, *given->attributeValue, m_attributeColor);
        }
    }
}

void ProductAttributeView::setReadOnly(bool readOnly)
{
    // The flag is stored too, so buttons rebuilt later by reconstructAttributes keep the same
    // state.
    m_readOnly = readOnly;
    for (const auto& view : subviews())
        if (auto button = std::dynamic_pointer_cast<UIButton>(view))
            button->setEnabled(!readOnly);
}
