/*
 * Draws one page thumbnail as a white card with a shadow, the page image on top and a centred
 * label beneath it for text. The image view carries a dark tint shown while touched and a bookmark
 * mark near its top-right corner. showImage resizes the card, label and image view to the image's
 * size around the centre, and reuse puts them back to the default portrait rect. Both then
 * re-place the decorations, whose positions depend on the image view's size.
 */
#include "Classes/Library/ThumbsPageThumb.h"

#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UILabel.h"

#include <cmath>

namespace {

// Makes a subview passive: no touches, no resizing with its parent, and redrawn when its bounds
// change.
void plain(UIView& view)
{
    view.setAutoresizesSubviews(false);
    view.setUserInteractionEnabled(false);
    view.setContentMode(UIViewContentModeRedraw);
    view.setAutoresizingMask(UIViewAutoresizingNone);
}

}  // namespace

ThumbsPageThumb::ThumbsPageThumb(CGRect frame)
    : PdfThumbView(frame)
{
    m_imageView->setContentMode(UIViewContentModeCenter);
    // Example: a 100 by 100 frame gives an 84 by 84 area at (8, 8), so the card is 63 wide at x
    // 18.5 and 84 tall.
    CGRect inset = CGRectInset(bounds(), 8, 8);
    m_maximumSize = inset.size;
    // A portrait card in the middle of the square: three quarters of the width, an eighth of it on each side.
    CGFloat width = inset.size.width * 3 / 4;
    m_defaultRect = CGRectMake(inset.origin.x + inset.size.width / 8, inset.origin.y, width, inset.size.height);
    m_imageView->setFrame(m_defaultRect);

    bool pad = UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiomPad;
    m_textLabel = std::make_shared<UILabel>(m_defaultRect);
    plain(*m_textLabel);
    m_textLabel->setTextAlignment(UITextAlignmentCenter);
    m_textLabel->setFont(UIFont::systemFontOfSize(pad ? 19 : 16));
    m_textLabel->setTextColor(UIColor::colorWithWhiteAlpha(0.24f, 1));
    m_textLabel->setBackgroundColor(UIColor::whiteColor());
    // Stacking from the bottom is back view, label, image view, so an image, once set, covers the
    // label.
    insertSubviewBelowSubview(m_textLabel, m_imageView);

    m_backView = std::make_shared<UIView>(m_defaultRect);
    plain(*m_backView);
    m_backView->setBackgroundColor(UIColor::whiteColor());
    m_backView->layer()->setShadowOffset(CGSizeMake(0, 1));
    m_backView->layer()->setShadowRadius(3);
    m_backView->layer()->setShadowOpacity(1);
    // The shadow path is fixed to the current bounds, so it must be set again whenever the back
    // view is resized, which placeDecorations does.
    m_backView->layer()->setShadowPathRect(m_backView->bounds());
    insertSubviewBelowSubview(m_backView, m_textLabel);

    m_tintView = std::make_shared<UIView>(m_imageView->bounds());
    m_tintView->setHidden(true);
    plain(*m_tintView);
    m_tintView->setBackgroundColor(UIColor::colorWithWhiteAlpha(0, 0.25f));
    m_imageView->addSubview(m_tintView);

    m_bookMark = std::make_shared<UIImageView>(UIImage::imageNamed("Pdf-Mark-Y"));
    m_bookMark->setHidden(true);
    plain(*m_bookMark);
    m_bookMark->setContentMode(UIViewContentModeCenter);
    m_bookMark->setFrame(markRectInImageView());
    m_imageView->addSubview(m_bookMark);
}

CGRect ThumbsPageThumb::markRectInImageView() const
{
    CGRect frame = m_bookMark->frame();
    // Falls back to the frame width when the mark has no image.
    CGFloat imageWidth = m_bookMark->image() ? m_bookMark->image()->size().width : frame.size.width;
    frame.origin.y = -2;
    // Places the mark 8 points in from the image view's right edge and 2 points above its top.
    frame.origin.x = m_imageView->bounds().size.width - imageWidth - 8;
    return frame;
}

void ThumbsPageThumb::placeDecorations()
{
    m_bookMark->setFrame(markRectInImageView());
    m_tintView->setFrame(m_imageView->bounds());
    m_backView->layer()->setShadowPathRect(m_backView->bounds());
}

void ThumbsPageThumb::showImage(const std::shared_ptr<UIImage>& image)
{
    if (!image)
        return;
    CGSize size = image->size();
    // The centre is rounded down to whole points.
    CGPoint centre = CGPointMake(std::floor(bounds().size.width / 2), std::floor(bounds().size.height / 2));
    for (const auto& view :
        { std::static_pointer_cast<UIView>(m_textLabel), std::static_pointer_cast<UIView>(m_imageView), m_backView }) {
        // Bounds and centre are set rather than frames, so all three views share the image's size
        // and one centre.
        view->setBounds(CGRectMake(0, 0, size.width, size.height));
        view->setCenter(centre);
    }
    m_imageView->setImage(image);
    // Decorations follow the new image view size.
    placeDecorations();
}

void ThumbsPageThumb::reuse()
{
    PdfThumbView::reuse();
    m_textLabel->setText("");
    m_textLabel->setFrame(m_defaultRect);
    m_imageView->setFrame(m_defaultRect);
    m_backView->setFrame(m_defaultRect);
    m_bookMark->setHidden(true);
    m_tintView->setHidden(true);
    // The decorations are re-placed for the default rect after the frames are reset.
    placeDecorations();
}

void ThumbsPageThumb::showBookmark(bool show) { m_bookMark->setHidden(!show); }

void ThumbsPageThumb::showTouched(bool touched) { m_tintView->setHidden(!touched); }

void ThumbsPageThumb::showText(const std::string& text) { m_textLabel->setText(text); }
