/*
 * Builds a clear view that takes no touches, stretches with its parent's width and redraws
 * whenever it is resized. `drawRect` copies the two stored colours into `CGFloat` arrays and fills
 * the whole bounds with a gradient running from the top colour to the bottom colour.
 */
#include "Classes/Library/GradientShadowStrip.h"

#include "Classes/Library/GradientFill.h"
#include "Platform/UIKit/UIColor.h"

GradientShadowStrip::GradientShadowStrip(CGRect frame, Colour top, Colour bottom)
    : UIView(frame)
    , m_top(top)
    , m_bottom(bottom)
{
    setAutoresizesSubviews(false);
    setUserInteractionEnabled(false);
    setContentMode(UIViewContentModeRedraw);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    setBackgroundColor(UIColor::clearColor());
}

void GradientShadowStrip::drawRect(CGRect)
{
    const CGFloat top[4] = { m_top[0], m_top[1], m_top[2], m_top[3] };
    const CGFloat bottom[4] = { m_bottom[0], m_bottom[1], m_bottom[2], m_bottom[3] };
    GradientFillBounds(bounds(), top, bottom);
}
