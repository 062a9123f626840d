/*
 * When the alert shows, a near-transparent cover that reports to the alert is laid over its
 * superview; the cover is taken away once the alert leaves its superview, and Escape dismisses
 * with index 0.
 */
#include "Classes/Frame/FreeDismissAlertView.h"

#include "Classes/Frame/FreeDismissAlertViewCover.h"
#include "Platform/UIKit/UIColor.h"

void FreeDismissAlertView::show()
{
    UIAlertView::show();
    auto parent = superview();
    if (!parent)
        return;
    auto cover = std::make_shared<FreeDismissAlertViewCover>(CGRectMake(0, 0, 1024, 768));
    cover->setUserInteractionEnabled(true);
    cover->setBackgroundColor(UIColor::clearColor());
    // Alpha 0.01 rather than 0, so the cover stays unseen yet still takes touches.
    cover->setAlpha(0.01);
    cover->setDelegate(protect<UIAlertView>());
    parent->addSubview(cover);
    m_cover = cover;
}

void FreeDismissAlertView::didMoveToSuperview()
{
    UIAlertView::didMoveToSuperview();
    if (superview())
        return;
    if (auto cover = m_cover.lock())
        cover->removeFromSuperview();
}

bool FreeDismissAlertView::handleEscapeKey()
{
    if (!isVisible())
        return false;
    dismissWithClickedButtonIndexAnimated(0, true);
    return true;
}
