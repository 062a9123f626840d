/*
 * Implements a button that keeps a title, title colour, image and background image per control
 * state, resolving each for the current state with fallbacks. Setters store into the state's map
 * and mark the button for redisplay. drawRect draws the background over the whole bounds, then
 * asks layoutContent where the image and title go inside the content rect and draws them in that
 * order. A disabled button draws its pictures washed toward white and its title faded, unless a
 * disabled colour or adjustsImageWhenDisabled says otherwise.
 */
#include "Platform/UIKit/UIButton.h"

#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"

#include <cairo.h>

#include <algorithm>

namespace {

// How far a disabled button's pictures go toward white, and how much of its
// title's colour stays when it has no disabled colour of its own.
constexpr double kDisabledWash = 0.55;
// For example, an opaque title colour with no disabled colour of its own draws at alpha 0.45.
constexpr CGFloat kDisabledTitleAlpha = 0.45f;

// The image drawn lighter, its shape kept: washed with white where it has ink.
void drawWashed(const UIImage& image, CGRect rect)
{
    // Draws nothing when there is no current graphics context.
    auto c = UIGraphicsGetCurrentContext();
    if (!c)
        return;
    cairo_t* cr = c->cairo();
    // Drawing into a group first lets the white wash touch only this image, not what is already on
    // the canvas.
    cairo_push_group(cr);
    image.drawInContext(c, rect);
    cairo_save(cr);
    // Resetting the matrix makes the paint cover the whole group whatever transform the context
    // has.
    cairo_identity_matrix(cr);
    // ATOP keeps the group's alpha, so transparent pixels stay transparent and only inked ones
    // lighten.
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    cairo_set_source_rgba(cr, 1, 1, 1, kDisabledWash);
    cairo_paint(cr);
    cairo_restore(cr);
    // The washed group becomes the source and is composited over the real target below.
    cairo_pop_group_to_source(cr);
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint(cr);
    cairo_restore(cr);
    c->didDraw();
}

}  // namespace

UIButton::UIButton(CGRect frame)
    : UIControl(frame)
    , m_titleLabel(std::make_shared<UILabel>())
{
    // The label only supplies the font and settings for sizing and drawing the title.
    m_titleLabel->setFont(UIFont::boldSystemFontOfSize(15));
    m_titleLabel->setTextAlignment(UITextAlignmentCenter);
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type)
{
    auto b = std::make_shared<UIButton>();
    b->m_type = type;
    // Only rounded-rect buttons get a white fill, 8-point corners, a 1-point grey border and a
    // normal title colour; other types keep the defaults.
    if (type == UIButtonTypeRoundedRect) {
        b->setBackgroundColor(UIColor::whiteColor());
        b->layer()->setCornerRadius(8);
        b->layer()->setBorderWidth(1);
        b->layer()->setBorderColor(CGColorCreateGenericGray(0.6f, 1));
        b->setTitleColorForState(UIColor::colorWithRedGreenBlueAlpha(0.2f, 0.3f, 0.5f, 1), UIControlStateNormal);
    }
    return b;
}

// An exact match for the state wins. Then come selected and normal, with the selected step taken
// for any state with the selected bit. With none set it returns a default value: an empty string
// or a null pointer.
template <typename T> T UIButton::lookup(const std::map<unsigned, T>& m, unsigned state)
{
    if (auto it = m.find(state); it != m.end())
        return it->second;
    // Highlighted-and-selected falls back to selected, then to normal.
    if (state & UIControlStateSelected)
        if (auto it = m.find(UIControlStateSelected); it != m.end())
            return it->second;
    if (auto it = m.find(UIControlStateNormal); it != m.end())
        return it->second;
    return T {};
}

void UIButton::setTitleForState(const std::string& title, unsigned state)
{
    m_titles[state] = title;
    setNeedsDisplay();
}

// Unlike lookup, there is no selected fallback, and it gives nullopt rather than an empty string
// when neither the state nor normal has a title.
std::optional<std::string> UIButton::titleForState(unsigned state) const
{
    if (auto it = m_titles.find(state); it != m_titles.end())
        return it->second;
    if (auto it = m_titles.find(UIControlStateNormal); it != m_titles.end())
        return it->second;
    return std::nullopt;
}

std::string UIButton::currentTitle() const { return lookup(m_titles, state()); }

void UIButton::setTitleColorForState(std::shared_ptr<UIColor> color, unsigned state)
{
    m_titleColors[state] = std::move(color);
    setNeedsDisplay();
}

std::shared_ptr<UIColor> UIButton::titleColorForState(unsigned state) const
{
    auto c = lookup(m_titleColors, state);
    // A missing colour, or a null one stored for the state, comes out white.
    return c ? c : UIColor::whiteColor();
}

void UIButton::setImageForState(std::shared_ptr<UIImage> image, unsigned state)
{
    m_images[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<UIColor> UIButton::currentTitleColor() const
{
    const unsigned s = state();
    // Enabled states go through the normal lookup.
    if (!(s & UIControlStateDisabled))
        return titleColorForState(s);
    // First a non-null colour set for this exact state, then one set for plain disabled. For
    // example, disabled|selected tries its own entry, then disabled.
    for (unsigned own : { s, unsigned(UIControlStateDisabled) })
        if (auto it = m_titleColors.find(own); it != m_titleColors.end() && it->second)
            return it->second;
    // None of its own: the colour it has when enabled, faded.
    auto enabled = titleColorForState(s & ~unsigned(UIControlStateDisabled));
    // With a selected colour at alpha 1, disabled|selected draws it at alpha 0.45.
    return enabled->colorWithAlphaComponent(enabled->components().alpha * kDisabledTitleAlpha);
}

std::shared_ptr<UIImage> UIButton::imageForState(unsigned state) const { return lookup(m_images, state); }

void UIButton::setBackgroundImageForState(std::shared_ptr<UIImage> image, unsigned state)
{
    m_backgrounds[state] = std::move(image);
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(unsigned state) const
{
    return lookup(m_backgrounds, state);
}

CGSize UIButton::sizeThatFits(CGSize) const
{
    // The size passed in is ignored. Width is the title plus the image plus the left and right
    // insets; height is the taller of the two plus the top and bottom insets.
    CGSize text = sizeWithFont(currentTitle(), m_titleLabel->font());
    CGSize image = currentImage() ? currentImage()->size() : CGSizeZero;
    return CGSizeMake(text.width + image.width + contentEdgeInsets.left + contentEdgeInsets.right,
        std::max(text.height, image.height) + contentEdgeInsets.top + contentEdgeInsets.bottom);
}

CGRect UIButton::contentRectForBounds(CGRect b) const { return UIEdgeInsetsInsetRect(b, contentEdgeInsets); }

UIButton::ContentLayout UIButton::layoutContent(CGRect content) const
{
    // The image and the title each get the content rect inset by their own insets, so they can be
    // shifted apart.
    CGRect imageArea = UIEdgeInsetsInsetRect(content, imageEdgeInsets);
    CGRect titleArea = UIEdgeInsetsInsetRect(content, titleEdgeInsets);

    CGSize imageSize = CGSizeZero;
    if (auto image = currentImage()) {
        imageSize = image->size();
        CGFloat w = std::max<CGFloat>(0, imageArea.size.width), h = std::max<CGFloat>(0, imageArea.size.height);
        // Shrinks uniformly to fit, never enlarges. A 40x20 image in a 20x20 area gets scale
        // min(0.5, 1) = 0.5, giving 20x10. A zero dimension counts as scale 1 on that axis.
        if (imageSize.width > w || imageSize.height > h) {
            CGFloat scale = std::min(
                imageSize.width > 0 ? w / imageSize.width : 1, imageSize.height > 0 ? h / imageSize.height : 1);
            imageSize = CGSizeMake(imageSize.width * scale, imageSize.height * scale);
        }
    }
    std::string title = currentTitle();
    CGSize textSize = title.empty() ? CGSizeZero : sizeWithFont(title, m_titleLabel->fontForDrawing());
    // Width is clamped to the title area and never negative; drawing truncates longer text at the
    // tail.
    textSize.width = std::clamp<CGFloat>(textSize.width, 0, std::max<CGFloat>(0, titleArea.size.width));

    // Image then title, as one row aligned in each one's own area.
    CGFloat total = imageSize.width + textSize.width;
    CGFloat imageX, titleX;
    switch (contentHorizontalAlignment()) {
    case UIControlContentHorizontalAlignmentLeft:
        // Left: the row starts at the area's left edge, and the title follows the image's width.
        imageX = imageArea.origin.x;
        titleX = titleArea.origin.x + imageSize.width;
        break;
    case UIControlContentHorizontalAlignmentRight:
        // Right: the row ends at the area's right edge.
        imageX = CGRectGetMaxX(imageArea) - total;
        titleX = CGRectGetMaxX(titleArea) - textSize.width;
        break;
    default:
        // Centred: the whole row is centred. With an area 100 wide, an image 20 and text 40, the
        // total is 60, so the image starts 20 in and the title 40 in.
        imageX = imageArea.origin.x + (imageArea.size.width - total) / 2;
        titleX = titleArea.origin.x + (titleArea.size.width - total) / 2 + imageSize.width;
    }
    // Each rect is centred vertically in its own area.
    return {
        CGRectMake(imageX, imageArea.origin.y + (imageArea.size.height - imageSize.height) / 2, imageSize.width,
            imageSize.height),
        CGRectMake(titleX, titleArea.origin.y + (titleArea.size.height - textSize.height) / 2, textSize.width,
            textSize.height),
    };
}

CGRect UIButton::imageRectForContentRect(CGRect contentRect) const { return layoutContent(contentRect).image; }

CGRect UIButton::titleRectForContentRect(CGRect contentRect) const { return layoutContent(contentRect).title; }

void UIButton::drawRect(CGRect)
{
    CGRect b = bounds();
    // Disabled, the pictures are drawn lighter (unless the button keeps them
    // as they are) and the title in its disabled colour, so that what cannot
    // be pressed looks so.
    const bool washed = !isEnabled() && adjustsImageWhenDisabled;
    // The background stretches over the whole bounds, not the content rect.
    if (auto bg = currentBackgroundImage())
        washed ? drawWashed(*bg, b) : bg->drawInRect(b);
    ContentLayout layout = layoutContent(contentRectForBounds(b));
    // An image scaled to zero width or height is skipped.
    if (auto image = currentImage(); image && layout.image.size.width > 0 && layout.image.size.height > 0)
        washed ? drawWashed(*image, layout.image) : image->drawInRect(layout.image);
    std::string title = currentTitle();
    if (!title.empty()) {
        currentTitleColor()->setFill();
        // The title rect was clamped to its area, so long titles end in a tail ellipsis rather
        // than overflowing.
        drawInRectWithFontLineBreakModeAlignment(
            title, layout.title, m_titleLabel->fontForDrawing(), UILineBreakModeTailTruncation, UITextAlignmentCenter);
    }
}
