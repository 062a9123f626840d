/*
 * Builds the header of one card group: a title label, a default check box whose taps go to the
 * delegate with the group's indexId and type, and a hidden delete button. make must be used so
 * that setUp runs once the view has a shared owner for its handlers' weak references. setGroupName
 * then widens the title and moves the box to fit the text.
 */
#include "Classes/Customer/CustomerInfoGroupView.h"

#include "Classes/Frame/SkinManager.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"

#include <algorithm>
#include <cmath>

namespace {

const CGRect kTitleFrame = CGRectMake(45, 15, 190, 25);
// The box starts over the last 30 points of the title frame, which ends at 235. setGroupName moves
// it further right for long names.
const CGRect kCheckBoxFrame = CGRectMake(205, 7, 40, 40);
// Between the end of a title and the check box's picture.
const CGFloat kCheckBoxGap = 6;

}  // namespace

std::shared_ptr<CustomerInfoGroupView> CustomerInfoGroupView::make(CGRect frame)
{
    auto view = std::make_shared<CustomerInfoGroupView>(frame);
    view->setUp();
    return view;
}

CustomerInfoGroupView::CustomerInfoGroupView(CGRect frame)
    : UIView(frame)
{
}

void CustomerInfoGroupView::setUp()
{
    auto weak = weakSelf<CustomerInfoGroupView>();
    m_lblGroupName = std::make_shared<UILabel>(kTitleFrame);
    m_lblGroupName->setFont(UIFont::boldSystemFontOfSize(18));
    m_lblGroupName->setTextColor(UIColor::colorWithRedGreenBlueAlpha(65 / 255.0, 93 / 255.0, 128 / 255.0, 1));
    m_lblGroupName->setBackgroundColor(UIColor::clearColor());
    addSubview(m_lblGroupName);

    m_btnSelect = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnSelect->setFrame(kCheckBoxFrame);
    // The box is its picture alone: a title beside a 30-point picture in a
    // 40-point button has no room, and would read as a cut word.
    m_btnSelect->setImageForState(
        SkinManager::skinFromImageName(std::string("checkbox-off.png")), UIControlStateNormal);
    // Only the disabled state shows the ticked picture, so setIsSelect disabling the default
    // group's box is what shows it ticked.
    m_btnSelect->setImageForState(
        SkinManager::skinFromImageName(std::string("checkbox-on.png")), UIControlStateDisabled);
    m_btnSelect->addTarget(UIControlEventTouchUpInside, [weak](UIControl& button, UIEvent*) {
        auto self = weak.lock();
        // A tap on the default group's box does nothing.
        if (!self || self->m_isSelect)
            return;
        button.setSelected(true);
        if (auto listener = self->delegate.lock())
            listener->groupViewClickWithType(self->indexId, self->type);
    });
    addSubview(m_btnSelect);

    m_deleteButton = UIButton::buttonWithType(UIButtonTypeCustom);
    // The button sits 80 points in from the right edge, and the card shows it only in edit mode.
    m_deleteButton->setFrame(CGRectMake(frame().size.width - 80, 5, 50, 50));
    m_deleteButton->setImageForState(SkinManager::skinFromImageName(std::string("file-del.png")), UIControlStateNormal);
    // Insets of 10 on each side leave a 30-point picture in the 50-point button.
    m_deleteButton->imageEdgeInsets = UIEdgeInsetsMake(10, 10, 10, 10);
    m_deleteButton->setHidden(true);
    m_deleteButton->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto listener = self->delegate.lock())
            listener->deleteSectionWithType(self->indexId, self->type);
    });
    addSubview(m_deleteButton);
}

void CustomerInfoGroupView::setIsSelect(bool isDefault)
{
    m_isSelect = isDefault;
    m_btnSelect->setEnabled(!isDefault);
}

void CustomerInfoGroupView::selectButtonHidden() { m_btnSelect->setHidden(true); }

void CustomerInfoGroupView::setGroupName(const std::string& name)
{
    m_lblGroupName->setText(name);
    // The check box stands beside the title; a title longer than the room
    // before it ("Alternate Address") pushes it along instead of running under it.
    const CGFloat titleEnd = kTitleFrame.origin.x + std::ceil(sizeWithFont(name, m_lblGroupName->font()).width);
    CGRect title = kTitleFrame;
    title.size.width = std::max(kTitleFrame.size.width, titleEnd - kTitleFrame.origin.x);
    m_lblGroupName->setFrame(title);
    // The picture's offset inside the button is subtracted so the gap is measured from the text to
    // the picture, not to the button's edge.
    const CGFloat pictureInset
        = m_btnSelect->imageRectForContentRect(m_btnSelect->contentRectForBounds(m_btnSelect->bounds())).origin.x;
    CGRect box = kCheckBoxFrame;
    box.origin.x = std::max(kCheckBoxFrame.origin.x, titleEnd + kCheckBoxGap - pictureInset);
    m_btnSelect->setFrame(box);
}
