/*
 * Keeps segment titles and per-segment enabled flags in two parallel vectors that stay the same
 * length, plus a selection index that follows inserts and removals. A tap point maps to a segment
 * by dividing the bounds width evenly by the segment count, and drawing uses the same division, so
 * hit testing and painting agree. Background pictures live in a map keyed by state and bar
 * metrics; drawing reads only the default-metrics entries.
 */
#include "Platform/UIKit/UISegmentedControl.h"

#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"

#include <algorithm>
#include <cmath>

// The starting frame is 80 points wide per title and 44 high, so three items give 240 by 44;
// m_enabled gets one true per title, keeping both vectors the same length.
UISegmentedControl::UISegmentedControl(std::vector<std::string> items)
    : UIControl(CGRectMake(0, 0, 80.0f * static_cast<CGFloat>(items.size()), 44))
    , m_titles(std::move(items))
    , m_enabled(m_titles.size(), true)
{
}

void UISegmentedControl::setSelectedSegmentIndex(long index)
{
    // An out-of-range index, the no-segment value included, clears the selection instead of being
    // refused; no action is sent either way.
    m_selected = index >= 0 && index < numberOfSegments() ? index : UISegmentedControlNoSegment;
    setNeedsDisplay();
}

std::string UISegmentedControl::titleForSegmentAtIndex(long index) const
{
    return index >= 0 && index < numberOfSegments() ? m_titles[static_cast<size_t>(index)] : std::string();
}

void UISegmentedControl::setTitleForSegmentAtIndex(const std::string& title, long index)
{
    if (index >= 0 && index < numberOfSegments())
        m_titles[static_cast<size_t>(index)] = title;
    setNeedsDisplay();
}

void UISegmentedControl::insertSegmentWithTitleAtIndexAnimated(const std::string& title, long index, bool)
{
    // Clamped, so an index past the end appends and a negative one prepends; with 3 segments,
    // index 7 becomes 3.
    index = std::clamp(index, 0L, numberOfSegments());
    m_titles.insert(m_titles.begin() + index, title);
    m_enabled.insert(m_enabled.begin() + index, true);
    // A selection at or after the insertion point moves right to stay on the same title;
    // no-segment (-1) is never at or after a clamped index, so it stays as it is.
    if (m_selected >= index)
        ++m_selected;
    setNeedsDisplay();
}

void UISegmentedControl::removeSegmentAtIndexAnimated(long index, bool)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    m_titles.erase(m_titles.begin() + index);
    m_enabled.erase(m_enabled.begin() + index);
    // Removing the selected segment clears the selection; a selection further right moves left by
    // one.
    if (m_selected == index)
        m_selected = UISegmentedControlNoSegment;
    else if (m_selected > index)
        --m_selected;
    setNeedsDisplay();
}

void UISegmentedControl::removeAllSegments()
{
    m_titles.clear();
    m_enabled.clear();
    m_selected = UISegmentedControlNoSegment;
    setNeedsDisplay();
}

bool UISegmentedControl::isEnabledForSegmentAtIndex(long index) const
{
    return index >= 0 && index < numberOfSegments() && m_enabled[static_cast<size_t>(index)];
}

void UISegmentedControl::setEnabledForSegmentAtIndex(bool enabled, long index)
{
    if (index >= 0 && index < numberOfSegments())
        m_enabled[static_cast<size_t>(index)] = enabled;
}

void UISegmentedControl::setBackgroundImageForStateBarMetrics(
    std::shared_ptr<UIImage> image, unsigned state, UIBarMetrics metrics)
{
    // A null image erases the entry, so lookups return null and drawing falls back to the plain
    // fill.
    if (image)
        m_backgrounds[{ state, metrics }] = std::move(image);
    else
        m_backgrounds.erase({ state, metrics });
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UISegmentedControl::backgroundImageForStateBarMetrics(
    unsigned state, UIBarMetrics metrics) const
{
    auto found = m_backgrounds.find({ state, metrics });
    return found == m_backgrounds.end() ? nullptr : found->second;
}

long UISegmentedControl::segmentAtPoint(CGPoint p) const
{
    CGRect b = bounds();
    if (m_titles.empty() || !CGRectContainsPoint(b, p))
        return UISegmentedControlNoSegment;
    // Equal-width division: width 240 with 3 segments and x = 170 from the origin gives floor(170
    // / 80) = 2; the clamp keeps a result that rounds past the far edge on the last segment.
    long i = static_cast<long>(std::floor((p.x - b.origin.x) / (b.size.width / static_cast<CGFloat>(m_titles.size()))));
    return std::clamp(i, 0L, numberOfSegments() - 1);
}

void UISegmentedControl::didTapAt(CGPoint point, UIEvent* event)
{
    long i = segmentAtPoint(point);
    // Points outside the bounds and disabled segments are ignored.
    if (i < 0 || !isEnabledForSegmentAtIndex(i))
        return;
    // A momentary control sends value-changed on every tap and never touches m_selected.
    if (m_momentary) {
        sendActionsForControlEvents(UIControlEventValueChanged, event);
        return;
    }
    // Tapping the segment that is already selected sends nothing.
    if (i == m_selected)
        return;
    m_selected = i;
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventValueChanged, event);
}

void UISegmentedControl::drawRect(CGRect)
{
    auto c = UIGraphicsGetCurrentContext();
    if (!c || m_titles.empty())
        return;
    CGRect b = bounds();
    CGFloat w = b.size.width / static_cast<CGFloat>(m_titles.size());
    // With no tint set, a fixed blue-grey is used for fills, borders and unselected titles.
    auto tint = tintColor ? tintColor : UIColor::colorWithRedGreenBlueAlpha(0.35f, 0.45f, 0.6f, 1);
    auto font = UIFont::boldSystemFontOfSize(13);
    for (size_t i = 0; i < m_titles.size(); ++i) {
        CGRect r = CGRectMake(b.origin.x + w * static_cast<CGFloat>(i), b.origin.y, w, b.size.height);
        bool on = static_cast<long>(i) == m_selected;
        auto normal = backgroundImageForStateBarMetrics(UIControlStateNormal, UIBarMetricsDefault);
        auto selected = on ? backgroundImageForStateBarMetrics(UIControlStateSelected, UIBarMetricsDefault) : nullptr;
        // Order of choice: the selected picture for the selected segment, then the normal picture,
        // then a plain fill of tint or white.
        if (selected) {
            selected->drawInRect(r);
        } else if (normal) {
            normal->drawInRect(r);
            if (on) {
                // Without a picture of its own the chosen segment still stands out.
                tint->colorWithAlphaComponent(0.45f)->setFill();
                CGContextFillRect(c, r);
            }
        } else {
            (on ? tint : UIColor::whiteColor())->setFill();
            CGContextFillRect(c, r);
        }
        tint->setStroke();
        CGContextSetLineWidth(c, 1);
        // Inset by half a point so the 1-point stroke lies on whole pixels inside r.
        CGContextStrokeRect(c, CGRectInset(r, 0.5f, 0.5f));
        (on ? UIColor::whiteColor() : tint)->setFill();
        CGFloat h = font->lineHeight();
        // Centred vertically by offsetting (height - lineHeight) / 2, with 4 points of padding at
        // each side; long titles are truncated at the tail.
        drawInRectWithFontLineBreakModeAlignment(m_titles[i],
            CGRectMake(r.origin.x + 4, r.origin.y + (r.size.height - h) / 2, w - 8, h), font,
            UILineBreakModeTailTruncation, UITextAlignmentCenter);
    }
}
