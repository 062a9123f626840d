/*
 * Shows one product's pictures as pages of a paged scroller and moves to another product when
 * asked. viewDidLoad sizes the scroller from the name lists, and setCurrentIndex keeps a window of
 * pages: the current page is read at once, its neighbours show scaled thumbnails while a
 * background worker reads their full pictures, and pages two away are removed. scrollViewDidScroll
 * turns offsets into page changes and, past either end, into a product change. A product change
 * asks the delegate for new data and animates a fresh scroller over or under the old one. The
 * flags m_isPageMoving, m_pageControlUsed and m_pageCurling are shared by the scroll callbacks,
 * the slide-show timer and the transitions, and keep one path from reacting to another's
 * scrolling.
 */
#include "Classes/Catalog/ProductDetailImageController.h"

#include "Classes/Catalog/DetailImageDelegate.h"
#include "Classes/Catalog/ProductBigImageView.h"
#include "Classes/Catalog/ProductInfoView.h"
#include "Classes/Catalog/SlideShowController.h"
#include "Classes/Frame/ImageLoadOperation.h"
#include "Classes/Frame/ImageLoadQueueManager.h"
#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/UIToast.h"
#include "Platform/Foundation/BackgroundWork.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/Foundation/PerformRequests.h"
#include "Platform/ImageIO/CGImageSource.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIGraphics.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UILabel.h"
#include "Platform/UIKit/UIPageControl.h"

#include <cmath>

namespace {

// Size of one page in points. moveChrome reflects across twice these values: 2048 is 2 * 1024 and
// 1496 is 2 * 748.
constexpr CGFloat kPageWidth = 1024;
constexpr CGFloat kPageHeight = 748;

// Reads and scales one image file; runs on any thread.
std::shared_ptr<UIImage> readScaled(const std::optional<std::string>& path, CGSize box)
{
    // A missing path and a file that fails to load both fall back to fileDefault.png, so a caller
    // passing no path still gets a picture.
    std::shared_ptr<UIImage> image = path ? UIImage::imageWithContentsOfFile(*path) : nullptr;
    if (!image)
        image = UIImage::imageNamed("fileDefault.png");
    return PublicFunction::scaleImageToFitSize(image, box);
}

}  // namespace

ProductDetailImageController::ProductDetailImageController() = default;

ProductDetailImageController::~ProductDetailImageController()
{
    // Stops the repeating slide-show timer. Its closure holds only a weak pointer, so a stray tick
    // would find nothing to do.
    if (m_autoShowTimer)
        m_autoShowTimer->invalidate();
}

// The layout the screen's interface file would give.
void ProductDetailImageController::loadView()
{
    // Builds the views in code: a 1024 by 748 scroller inside a 1024 by 768 view, 23-wide arrows
    // at x 13 and 987, and a 400-wide page control centred with 312 points on each side.
    setView(std::make_shared<UIView>(CGRectMake(0, 0, 1024, 768)));
    m_myScrollView = std::make_shared<UIScrollView>(CGRectMake(0, 0, kPageWidth, kPageHeight));
    view()->addSubview(m_myScrollView);
    m_btnLeft = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnLeft->setFrame(CGRectMake(13, 330, 23, 87));
    view()->addSubview(m_btnLeft);
    m_btnRight = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnRight->setFrame(CGRectMake(987, 330, 23, 87));
    view()->addSubview(m_btnRight);
    m_pageControl = std::make_shared<UIPageControl>(CGRectMake(312, 712, 400, 30));
    view()->addSubview(m_pageControl);
}

// Used for the first scroller and for each fresh one refreshView makes. The controller is the
// delegate of both, which is why scrollViewDidScroll checks which scroller is calling.
void ProductDetailImageController::configureScroller(UIScrollView& scroller)
{
    scroller.setPagingEnabled(true);
    scroller.setShowsHorizontalScrollIndicator(false);
    scroller.setShowsVerticalScrollIndicator(false);
    scroller.setScrollsToTop(false);
    scroller.setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(protect<ProductDetailImageController>()));
    scroller.setBackgroundColor(UIColor::whiteColor());
    // Bouncing even when the content is only one page wide lets a single-image product still be
    // pulled more than 10 points past either end.
    scroller.setAlwaysBounceHorizontal(true);
}

void ProductDetailImageController::viewDidLoad()
{
    PopBaseController::viewDidLoad();
    // Every control closure captures this weak pointer, so buttons owned by the controller never
    // keep it alive, and a closure does nothing once the controller is gone.
    auto weak = weakSelf<ProductDetailImageController>();
    view()->setBackgroundColor(UIColor::blackColor());

    m_btnSlideShow = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnSlideShow->setFrame(CGRectMake(15, 5, 60, 34));
    PublicFunction::initializeToButtonHeight34(m_btnSlideShow);
    m_btnSlideShow->setImageForState(UIImage::imageNamed("icon_slideshow.png"), UIControlStateNormal);
    m_btnSlideShow->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->startSlideShow();
    });
    titlebar()->addSubview(m_btnSlideShow);

    // Order matters: initialScrollView needs the scroller and page control from loadView, and the
    // content size needs the page count that initialScrollView sets.
    configureScroller(*m_myScrollView);
    initialScrollView();
    setScrollViewContentSize(*m_myScrollView);

    m_btnLeft->setImageForState(
        SkinManager::skinFromImageName(std::string("Icon_Arrow_Left_23x87.png")), UIControlStateNormal);
    m_btnLeft->setImageForState(SkinManager::skinFromImageName(std::string("Icon_Arrow_Left_Highlighted_23x87.png")),
        UIControlStateHighlighted);
    m_btnRight->setImageForState(
        SkinManager::skinFromImageName(std::string("Icon_Arrow_Right_23x87.png")), UIControlStateNormal);
    m_btnRight->setImageForState(SkinManager::skinFromImageName(std::string("Icon_Arrow_Right_Highlighted_23x87.png")),
        UIControlStateHighlighted);
    for (const auto& arrow : { m_btnLeft, m_btnRight }) {
        arrow->addTarget(UIControlEventTouchUpInside, [weak](UIControl& sender, UIEvent*) {
            auto self = weak.lock();
            // Both arrows go through btnClick, which tells left from right by identity.
            if (auto button = dynamic_cast<UIButton*>(&sender); self && button)
                self->btnClick(*button);
        });
    }
    m_pageControl->addTarget(UIControlEventValueChanged, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->changePage();
    });
    if (lblTittle)
        lblTittle->setText(m_productTitle);

    m_btnProductInfo = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnProductInfo->setFrame(CGRectMake(975, 698, 50, 50));
    m_btnProductInfo->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("product-info-off.png")), UIControlStateNormal);
    m_btnProductInfo->setBackgroundImageForState(
        SkinManager::skinFromImageName(std::string("product-info-on.png")), UIControlStateSelected);
    m_btnProductInfo->addTarget(UIControlEventTouchUpInside, [weak](UIControl& sender, UIEvent*) {
        auto self = weak.lock();
        if (auto button = dynamic_cast<UIButton*>(&sender); self && button)
            self->btnProductInfoClick(*button);
    });
    view()->addSubview(m_btnProductInfo);
    m_productInfoView = ProductInfoView::initWithFrame(CGRectMake(0, 0, 1024, 768));
    m_productInfoView->setDelegate(std::static_pointer_cast<ProductInfoViewDelegate>(weak.lock()));

    titlebar()->setAlpha(0.8f);
    m_btnLeft->setAlpha(0.8f);
    m_btnRight->setAlpha(0.8f);
    m_btnProductInfo->setAlpha(0.8f);
    // Keeps the title bar above the scroller, the arrows and the info button added earlier.
    view()->bringSubviewToFront(titlebar());
    // Loads the opening page and its neighbours, then jumps there without animation.
    loadScrollViewPages();
    m_pageCurling = false;
    m_isPageMoving = false;
}

void ProductDetailImageController::viewDidAppear(bool animated)
{
    PopBaseController::viewDidAppear(animated);
    // Each appearance, including a return from the slide-show modal, starts with the chrome shown,
    // no chrome animation running and the slide show marked off.
    m_isTitlebarHidden = false;
    m_isAnimating = false;
    m_slideShow = false;
}

void ProductDetailImageController::viewDidUnload()
{
    PopBaseController::viewDidUnload();
    m_pageControl.reset();
    // The name lists are cleared too. A later reload with nothing set again shows a single page
    // with the default picture.
    m_imagesArray.clear();
    m_thumbImagesArray.clear();
    m_btnLeft.reset();
    m_btnRight.reset();
    m_myScrollView.reset();
    m_bigImageViews.clear();
    m_currentImageCache.reset();
}

void ProductDetailImageController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    PopBaseController::updateLanguage();
    if (m_productInfoView)
        m_productInfoView->updateLanguage();
}

// Pages.

void ProductDetailImageController::initialScrollView()
{
    // The opener's tag is the page to open at. m_imageCount never drops below 1, so an empty list
    // still yields one page holding the default picture.
    m_startWithIndex = m_tag;
    m_imageCount = m_imagesArray.empty() ? 1 : static_cast<int>(m_imagesArray.size());
    m_pageControl->setNumberOfPages(m_imageCount);
    m_pageControl->setCurrentPage(m_startWithIndex);
    // assign drops every stored page. refreshView relies on this: the old pages stay on the old
    // scroller, which it then removes.
    m_bigImageViews.assign(static_cast<size_t>(m_imageCount), nullptr);
    m_leftTransition = -10;
    // Thresholds for pulling past the ends. With 3 pages of 1024 points the right one is 1024 * 2
    // + 10 = 2058; with 1 page it is 10.
    m_rightTransition = m_myScrollView->frame().size.width * static_cast<CGFloat>(m_imageCount - 1) + 10;
}

void ProductDetailImageController::setScrollViewContentSize(UIScrollView& scroller) const
{
    const CGSize page = m_myScrollView->frame().size;
    // The width is one page per image, at least one. Half the page height keeps the content
    // shorter than the frame, so nothing scrolls vertically.
    scroller.setContentSize(CGSizeMake(page.width * static_cast<CGFloat>(std::max(1, m_imageCount)), page.height / 2));
}

void ProductDetailImageController::loadScrollViewPages()
{
    setCurrentIndex(m_startWithIndex);
    scrollToIndexAnimated(m_startWithIndex, false);
    if (lblTittle)
        lblTittle->setText(m_productTitle);
}

CGRect ProductDetailImageController::frameForPageAtIndex(int index) const
{
    const CGSize page = m_myScrollView->frame().size;
    // Pages are laid side by side; page 2 of a 1024-wide scroller starts at x 2048.
    return CGRectMake(page.width * static_cast<CGFloat>(index), 0, page.width, page.height);
}

void ProductDetailImageController::scrollToIndexAnimated(int index, bool animated)
{
    // The flag covers only callbacks delivered during this call. While it is set,
    // scrollViewDidScroll and autoShowImage ignore offsets.
    m_isPageMoving = true;
    m_myScrollView->scrollRectToVisibleAnimated(frameForPageAtIndex(index), animated);
    m_isPageMoving = false;
}

void ProductDetailImageController::setCurrentIndex(int index)
{
    // Keeps a three-page window. For index 4, page 4 is read now, pages 3 and 5 get thumbnails and
    // background full loads, and pages 2 and 6 are removed. Each callee skips indices out of
    // range.
    m_currentIndex = index;
    m_pageControl->setCurrentPage(index);
    loadImageScrollView(index, *m_myScrollView);
    loadImageAsyncScrollView(index + 1, *m_myScrollView);
    loadImageAsyncScrollView(index - 1, *m_myScrollView);
    unloadImage(index + 2);
    unloadImage(index - 2);
}

std::shared_ptr<ProductBigImageView> ProductDetailImageController::makePage(int index)
{
    // The page reports back to this controller through the ProductBigImageScroller interface.
    auto page = ProductBigImageView::initWithFrame(frameForPageAtIndex(index));
    page->setScroller(std::static_pointer_cast<ProductBigImageScroller>(protect<ProductDetailImageController>()));
    page->setIndex(index);
    return page;
}

void ProductDetailImageController::placePage(
    int index, UIScrollView& scroller, const std::function<void(ProductBigImageView&)>& fill)
{
    // An index outside 0 to m_imageCount - 1 is ignored, so callers may pass index ± 1 or ± 2
    // freely.
    if (!validIndex(index))
        return;
    auto& slot = m_bigImageViews[static_cast<size_t>(index)];
    // An existing page keeps its picture and fill is not called; only its zoom is reset.
    if (slot) {
        slot->turnOffZoom();
        return;
    }
    auto page = makePage(index);
    // The picture is set before the page is added to the scroller and stored in its slot.
    fill(*page);
    scroller.addSubview(page);
    slot = page;
}

void ProductDetailImageController::loadImageScrollView(int index, UIScrollView& scroller)
{
    // Reads the full picture on the main thread. It uses the opener's cache when the index matches
    // m_cachedImageIndex.
    placePage(index, scroller,
        [&](ProductBigImageView& page) { PublicFunction::ImageViewFitImgImg(page.imageView(), getBigImage(index)); });
}

void ProductDetailImageController::loadThumbImageScrollView(int index, UIScrollView& scroller)
{
    placePage(index, scroller, [&](ProductBigImageView& page) {
        // Centre mode shows the pre-scaled thumbnail at its own size instead of stretching it, so
        // it keeps the size resizeThumbImageToFitFullImageSize gave it.
        page.imageView()->setContentMode(UIViewContentModeCenter);
        page.imageView()->setImage(
            resizeThumbImageToFitFullImageSize(getThumbImage(index), imageSizeOfFullImage(index)));
    });
}

void ProductDetailImageController::loadImageAsyncScrollView(int index, UIScrollView& scroller)
{
    if (!validIndex(index))
        return;
    // Checked before the thumbnail step creates the page. Only a page made now gets a full-picture
    // load; a neighbour already shown just has its zoom reset.
    const bool existed = m_bigImageViews[static_cast<size_t>(index)] != nullptr;
    loadThumbImageScrollView(index, scroller);
    if (!existed)
        loadFullImageToImageViewAsyncImageIndexUnique(m_bigImageViews[static_cast<size_t>(index)], index, false);
}

void ProductDetailImageController::unloadImage(int index)
{
    if (!validIndex(index))
        return;
    auto& slot = m_bigImageViews[static_cast<size_t>(index)];
    if (!slot)
        return;
    // The picture is dropped and the page is taken off the scroller before the slot lets go of it.
    slot->setImage(nullptr);
    slot->removeFromSuperview();
    slot.reset();
}

// Image sources.

std::shared_ptr<UIImage> ProductDetailImageController::getBigImage(int index) const
{
    // The opener fills the cache through setCurrentImageCache and setCachedImageIndex, and
    // changeProduct clears both.
    if (index == m_cachedImageIndex && m_currentImageCache)
        return m_currentImageCache;
    return getNoCachedBigImage(index);
}

std::shared_ptr<UIImage> ProductDetailImageController::getNoCachedBigImage(int index) const
{
    std::optional<std::string> path;
    // An index past the list gives no path, and readScaled then returns the default picture scaled
    // to the scroller's bounds.
    if (index >= 0 && index < static_cast<int>(m_imagesArray.size()))
        path = PublicFunction::filePathWithNameFiletype(
            m_imagesArray[static_cast<size_t>(index)], PublicFunction::FileType::ProductImage);
    return readScaled(path, m_myScrollView->bounds().size);
}

std::shared_ptr<UIImage> ProductDetailImageController::getThumbImage(int index) const
{
    std::optional<std::string> path;
    // Thumbnails come from their own list, indexed like the full names. They are scaled to the
    // bounds here and rescaled later.
    if (index >= 0 && index < static_cast<int>(m_thumbImagesArray.size()))
        path = PublicFunction::filePathWithNameFiletype(
            m_thumbImagesArray[static_cast<size_t>(index)], PublicFunction::FileType::ProductImage);
    return readScaled(path, m_myScrollView->bounds().size);
}

CGSize ProductDetailImageController::imageSizeOfFullImage(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_imagesArray.size()))
        return CGSizeZero;
    // Reads the pixel size from the file's image properties rather than loading the picture.
    auto source = CGImageSourceCreateWithURL(PublicFunction::filePathWithNameFiletype(
        m_imagesArray[static_cast<size_t>(index)], PublicFunction::FileType::ProductImage));
    // Zero is returned for an out-of-range index, a file that cannot be opened, or properties that
    // are not a dictionary.
    if (!source)
        return CGSizeZero;
    const Value properties = CGImageSourceCopyPropertiesAtIndex(source, 0);
    if (!properties.isDictionary())
        return CGSizeZero;
    const Value& width = properties[kCGImagePropertyPixelWidth];
    const Value& height = properties[kCGImagePropertyPixelHeight];
    return CGSizeMake(static_cast<CGFloat>(width.doubleValue()), static_cast<CGFloat>(height.doubleValue()));
}

std::shared_ptr<UIImage> ProductDetailImageController::resizeThumbImageToFitFullImageSize(
    const std::shared_ptr<UIImage>& thumb, CGSize full) const
{
    if (!thumb)
        return nullptr;
    const CGSize box = m_myScrollView->bounds().size;
    const CGSize own = thumb->size();
    // A ratio above 1.45 to 1 counts as wide and is fitted by width; anything else is fitted by
    // height.
    const bool wide = full.height > 0 && full.width / full.height > 1.45f;
    CGFloat scale;
    // If the full picture is smaller than the scroller in both directions, the target is the
    // picture's own size; otherwise it is the scroller's. With bounds 1024 by 748, a 2000 by 1000
    // picture and a 200 by 100 thumbnail, wide holds and scale is 1024 / 200 = 5.12, giving 1024
    // by 512.
    if (full.width < box.width && full.height < box.height)
        scale = wide ? full.width / own.width : full.height / own.height;
    else
        scale = wide ? box.width / own.width : box.height / own.height;
    const CGSize size = CGSizeMake(own.width * scale, own.height * scale);
    // An unknown full size (zero) takes the first branch with scale 0. Then no thumbnail is drawn
    // and nullptr is returned.
    if (size.width < 1 || size.height < 1)
        return nullptr;
    // Drawn at scale 1, so the result's pixels equal its points.
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    thumb->drawInRect(CGRectMake(0, 0, size.width, size.height));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

void ProductDetailImageController::loadFullImageToImageViewAsyncImageIndexUnique(
    const std::shared_ptr<ProductBigImageView>& page, int index, bool unique)
{
    // Nothing is queued for a null page.
    if (!page)
        return;
    // What the worker needs is taken here, on the main thread.
    std::shared_ptr<UIImage> cached = index == m_cachedImageIndex ? m_currentImageCache : nullptr;
    std::optional<std::string> path;
    if (index >= 0 && index < static_cast<int>(m_imagesArray.size()))
        path = PublicFunction::filePathWithNameFiletype(
            m_imagesArray[static_cast<size_t>(index)], PublicFunction::FileType::ProductImage);
    const CGSize box = m_myScrollView->bounds().size;
    // The name is kept so the check below can tell whether the list changed while the worker ran.
    // It is empty when there was no path.
    const std::string name = path ? m_imagesArray[static_cast<size_t>(index)] : std::string();
    std::weak_ptr<ProductBigImageView> weakPage = page;
    auto weak = weakSelf<ProductDetailImageController>();
    // The page may have been given another product's picture (the slot is
    // reused when the product changes) or left the viewer meanwhile.
    BackgroundWork::run(
        page->imageView(), [cached, path, box] { return cached ? cached : readScaled(path, box); },
        [weak, weakPage, index, name](const UIImageView&) {
            auto self = weak.lock();
            auto shown = weakPage.lock();
            // The controller and the page must both still be alive, and the index within the
            // current slots, before the slot and the name are compared.
            if (!self || !shown || index < 0 || static_cast<size_t>(index) >= self->m_bigImageViews.size())
                return false;
            const auto& names = self->m_imagesArray;
            const std::string now
                = static_cast<size_t>(index) < names.size() ? names[static_cast<size_t>(index)] : std::string();
            return self->m_bigImageViews[static_cast<size_t>(index)] == shown && now == name;
        },
        [unique](const std::shared_ptr<UIImageView>& view, const std::shared_ptr<UIImage>& image) {
            // The image that was read is handed to the shared load queue as an operation for this
            // page's view, with unique passed through unchanged.
            ImageLoadQueueManager::sharedInstance()->loadImageWithOperationUnique(
                std::make_shared<ImageLoadOperation>(image, view, false), unique);
        });
}

// Page tracking.

void ProductDetailImageController::scrollViewDidScroll(UIScrollView& scrollView)
{
    // Ignores offsets from another scroller (the old one still reports here during a product
    // change) and offsets caused by page-control jumps, product changes or programmatic scrolls.
    if (&scrollView != m_myScrollView.get() || m_pageControlUsed || m_pageCurling || m_isPageMoving)
        return;
    const CGFloat w = m_myScrollView->frame().size.width;
    const CGFloat x = scrollView.contentOffset().x;
    // Rounds to the nearest page, switching at half a page. With w 1024, x 1500 gives floor(0.96)
    // + 1 = 1, x 1600 gives floor(1.06) + 1 = 2, and x -20 gives page 0.
    const int page = static_cast<int>(std::floor((x - w / 2) / w) + 1);
    // A page change is handled on its own; the product-change checks wait for a later callback on
    // the same page.
    if (page != m_currentIndex) {
        if (validIndex(page)) {
            m_pageControl->setCurrentPage(page);
            setCurrentIndex(page);
        }
        return;
    }
    // Pulling the first page more than 10 points to the right loads the previous product. A hidden
    // left arrow disables this.
    if (page == 0 && x < m_leftTransition && !m_btnLeft->isHidden()) {
        loadPreviousProduct();
        return;
    }
    // With one 1024-wide page, x 15 still maps to page 0 and exceeds the threshold of 10, so the
    // next product loads.
    if (m_currentIndex == m_imageCount - 1 && x > m_rightTransition && !m_btnRight->isHidden())
        loadNextProduct();
}

void ProductDetailImageController::scrollViewWillBeginDragging(UIScrollView& scrollView)
{
    if (&scrollView != m_myScrollView.get())
        return;
    // A drag takes control back from the page control, so offsets are tracked again, and it hides
    // the chrome.
    m_pageControlUsed = false;
    toggleChrome(true);
}

void ProductDetailImageController::changePage()
{
    // Loads pages for the chosen index before the animated scroll. The flag then keeps the scroll
    // callbacks and the slide show from acting until the next drag clears it.
    const int page = static_cast<int>(m_pageControl->currentPage());
    setCurrentIndex(page);
    scrollToIndexAnimated(page, true);
    m_pageControlUsed = true;
}

// Chrome.

void ProductDetailImageController::toggleChromeDisplay() { toggleChrome(!m_isChromeHidden); }

void ProductDetailImageController::toggleChrome(bool hide)
{
    // A request made during a chrome animation is dropped entirely, m_isChromeHidden included. The
    // titlebar flag is set only when an animation ends, which keeps hide and show alternating.
    if (m_isAnimating)
        return;
    m_isChromeHidden = hide;
    if (hide && !m_isTitlebarHidden)
        hideTitlebar();
    else if (!hide && m_isTitlebarHidden)
        showTitlebar();
}

void ProductDetailImageController::moveChrome(bool hide)
{
    // Each change is a reflection that is its own inverse, so hiding and showing both just flip
    // positions. The left arrow at x 13 goes to -36 and back, the right arrow goes from 987 to
    // 1061 and back, and the page control goes from y 712 to 784 and back. Two calls in one
    // direction would bring the chrome back.
    auto reflect = [](const std::shared_ptr<UIView>& item, auto change) {
        if (!item)
            return;
        CGRect f = item->frame();
        change(f);
        item->setFrame(f);
    };
    reflect(titlebar(), [](CGRect& f) { f.origin.y = -f.origin.y - f.size.height; });
    reflect(m_btnLeft, [](CGRect& f) { f.origin.x = -f.origin.x - f.size.width; });
    reflect(m_btnRight, [](CGRect& f) { f.origin.x = 2048 - f.origin.x; });
    reflect(m_pageControl, [](CGRect& f) { f.origin.y = 1496 - f.origin.y; });
    reflect(m_btnProductInfo, [](CGRect& f) { f.origin.y = 1496 - f.origin.y; });
    // The hide flag is used only for the left arrow's alpha.
    m_btnLeft->setAlpha(hide ? 0 : 1);
}

void ProductDetailImageController::showTitlebar()
{
    // toggleChrome is blocked until the completion clears this flag and records the new titlebar
    // state.
    m_isAnimating = true;
    auto weak = weakSelf<ProductDetailImageController>();
    UIView::animateWithDuration(
        0.3, 0, UIViewAnimationOptionCurveEaseOut,
        [weak] {
            if (auto self = weak.lock())
                self->moveChrome(false);
        },
        [weak](bool) {
            if (auto self = weak.lock()) {
                self->m_isTitlebarHidden = false;
                self->m_isAnimating = false;
            }
        });
}

void ProductDetailImageController::hideTitlebar()
{
    m_isAnimating = true;
    auto weak = weakSelf<ProductDetailImageController>();
    UIView::animateWithDuration(
        0.3, 0, UIViewAnimationOptionCurveEaseIn | UIViewAnimationOptionAllowUserInteraction,
        [weak] {
            if (auto self = weak.lock())
                self->moveChrome(true);
        },
        [weak](bool) {
            if (auto self = weak.lock()) {
                self->m_isTitlebarHidden = true;
                self->m_isAnimating = false;
            }
        });
}

// Previous and next product.

void ProductDetailImageController::btnClick(UIButton& button)
{
    if (&button == m_btnLeft.get())
        loadPreviousProduct();
    else if (&button == m_btnRight.get())
        loadNextProduct();
}

void ProductDetailImageController::loadPreviousProduct()
{
    // Scrolling stops on the current scroller only; refreshView replaces it with a fresh one that
    // scrolls. Direction 1 means previous and 2 means next.
    m_myScrollView->setScrollEnabled(false);
    m_pageCurling = true;
    changeProduct(1);
}

void ProductDetailImageController::loadNextProduct()
{
    m_myScrollView->setScrollEnabled(false);
    m_pageCurling = true;
    changeProduct(2);
}

void ProductDetailImageController::setChangeProductBtnInteraction(bool on)
{
    m_btnLeft->setUserInteractionEnabled(on);
    m_btnRight->setUserInteractionEnabled(on);
}

void ProductDetailImageController::changeProduct(int direction)
{
    // The cached picture belongs to the product being left, so it is dropped before the delegate
    // supplies new data.
    m_cachedImageIndex = -1;
    m_currentImageCache.reset();
    auto target = std::dynamic_pointer_cast<DetailImageDelegate>(delegate());
    // Without a delegate of this type the product is not changed.
    if (!target)
        return;
    // Holds a strong reference so the controller outlives the delegate call and the refresh,
    // whatever the delegate does with its own references.
    auto keep = protect<ProductDetailImageController>();
    setChangeProductBtnInteraction(false);
    // Everything after this call rebuilds from the lists, tag and title as they then stand.
    target->changeProductSlideshow(direction, m_slideShow);
    if (lblTittle)
        lblTittle->setText(m_productTitle);
    refreshView(direction);
}

void ProductDetailImageController::refreshView(int direction)
{
    // Stops any animation still running on the main view's layer before the new transition starts.
    view()->layer()->removeAllAnimations();
    auto old = m_myScrollView;
    // Must run while m_myScrollView is still the old scroller, whose frame gives the page width.
    // It also resets the slots, page count, page control and thresholds.
    initialScrollView();
    m_currentIndex = m_startWithIndex;
    auto fresh = std::make_shared<UIScrollView>(old->frame());
    configureScroller(*fresh);
    m_myScrollView = fresh;
    setScrollViewContentSize(*fresh);
    // Only a thumbnail goes onto the fresh scroller now; full pictures are requested in the
    // completion.
    loadThumbImageScrollView(m_currentIndex, *fresh);
    auto cover = std::make_shared<UIView>(CGRectZero);
    cover->setBackgroundColor(UIColor::blackColor());
    const bool previous = direction == 1;
    // Previous: the fresh scroller starts under the old one at 95% with a half-dark cover. The old
    // one slides out to x 1024 while the fresh one grows to full size and the cover fades.
    if (previous) {
        fresh->setFrame(CGRectMake(0, 0, kPageWidth, kPageHeight));
        fresh->setTransform(CGAffineTransformMakeScale(0.95f, 0.95f));
        cover->setFrame(fresh->bounds());
        cover->setAlpha(0.5f);
        fresh->addSubview(cover);
        view()->insertSubviewBelowSubview(fresh, old);
    } else {
        // Next: the fresh scroller starts off screen at x 1024, above the old one, and slides in
        // while the old one shrinks to 95% and darkens under the cover.
        fresh->setFrame(CGRectMake(1024, 0, kPageWidth, kPageHeight));
        cover->setFrame(old->bounds());
        cover->setAlpha(0);
        old->addSubview(cover);
        view()->insertSubviewAboveSubview(fresh, old);
    }
    // The arrows work again from here, before the animation ends, while m_pageCurling stays set
    // until the completion.
    setChangeProductBtnInteraction(true);
    auto weak = weakSelf<ProductDetailImageController>();
    UIView::animateWithDuration(
        0.5, 0, UIViewAnimationOptionAllowUserInteraction,
        [previous, fresh, old, cover] {
            if (previous) {
                fresh->setTransform(CGAffineTransformIdentity);
                old->setFrame(CGRectMake(1024, 0, kPageWidth, kPageHeight));
                cover->setAlpha(0);
            } else {
                fresh->setFrame(CGRectMake(0, 0, kPageWidth, kPageHeight));
                old->setTransform(CGAffineTransformMakeScale(0.95f, 0.95f));
                cover->setAlpha(0.5f);
            }
        },
        [weak, fresh, old, cover](bool finished) {
            // Cleanup runs even after the controller is gone, because the closure holds the views.
            cover->removeFromSuperview();
            fresh->setTransform(CGAffineTransformIdentity);
            old->removeFromSuperview();
            auto self = weak.lock();
            if (!self)
                return;
            self->m_pageCurling = false;
            // An interrupted transition loads no full pictures unless a slide show is running.
            if (!finished && !self->m_slideShow)
                return;
            // Page 0's full picture is loaded on the next pass with no delay; the neighbour at
            // m_currentIndex + 1 is loaded at once.
            PerformRequests::performAfterDelay(
                self.get(), "loadImageAfterProductChangeInScrollView",
                [weak, fresh] {
                    if (auto again = weak.lock())
                        again->loadImageAfterProductChangeInScrollView(fresh);
                },
                0);
            self->loadImageAsyncScrollView(self->m_currentIndex + 1, *fresh);
        });
}

void ProductDetailImageController::loadImageAfterProductChangeInScrollView(
    const std::shared_ptr<UIScrollView>& scroller)
{
    // m_imageCount is at least 1 after initialScrollView, so slot 0 exists; the guard keeps the
    // index valid otherwise.
    if (m_imageCount < 1)
        return;
    auto& slot = m_bigImageViews[0];
    // A page already at 0, such as the thumbnail refreshView placed, keeps its thumbnail while the
    // full picture is queued for it.
    if (slot) {
        slot->turnOffZoom();
        loadFullImageToImageViewAsyncImageIndexUnique(slot, 0, true);
        return;
    }
    auto page = makePage(0);
    loadFullImageToImageViewAsyncImageIndexUnique(page, 0, true);
    scroller->addSubview(page);
    slot = page;
}

// Information overlay.

void ProductDetailImageController::btnProductInfoClick(UIButton& button)
{
    // A second tap closes the overlay; the button's selected state records whether the overlay is
    // open.
    if (button.isSelected()) {
        productInfoViewClose();
        return;
    }
    m_productInfoView->setProductEntity(m_productEntity);
    m_productInfoView->setLabelPriceDiscountPrice(m_productPrice, m_productDiscountPrice);
    // Adding the overlay again brings it to the front over everything, and its alpha starts at 0
    // for the fade.
    view()->addSubview(m_productInfoView);
    auto info = m_productInfoView;
    info->setAlpha(0);
    UIView::animateWithDuration(
        0.35, 0, UIViewAnimationOptionCurveEaseIn, [info] { info->setAlpha(1.0f); }, nullptr);
    button.setSelected(true);
}

void ProductDetailImageController::productInfoViewClose()
{
    // Also reached as a delegate callback, and does nothing when the overlay is not open. The
    // overlay is only faded out, not removed; the next open re-adds it.
    if (!m_btnProductInfo->isSelected())
        return;
    auto info = m_productInfoView;
    UIView::animateWithDuration(
        0.35, 0, UIViewAnimationOptionCurveEaseIn, [info] { info->setAlpha(0); }, nullptr);
    m_btnProductInfo->setSelected(false);
}

// Slide show.

void ProductDetailImageController::startSlideShow()
{
    // Any running timer is stopped first, so two timers never run together.
    endSlideShow();
    std::make_shared<UIToast>()->show(Language::stringOrKey("SLIDESHOWBEGIN"));
    auto show = std::make_shared<SlideShowController>();
    show->setDetailImageController(weakSelf<ProductDetailImageController>());
    show->setModalPresentationStyle(UIModalPresentationFullScreen);
    show->setModalTransitionStyle(UIModalTransitionStyleCrossDissolve);
    presentModalViewControllerAnimated(show, true);
    // The first picture is read uncached and at once, on the main thread.
    show->slideFirstShowImage(getNoCachedBigImage(m_currentIndex));
    m_slideShowController = show;
    auto weak = weakSelf<ProductDetailImageController>();
    // Fires every kSlideShowInterval seconds (8.5) until endSlideShow or the destructor
    // invalidates it.
    m_autoShowTimer = NSTimer::scheduledTimerWithTimeInterval(kSlideShowInterval, true, [weak](NSTimer&) {
        if (auto self = weak.lock())
            self->autoShowImage();
    });
    m_slideShow = true;
}

void ProductDetailImageController::autoShowImage()
{
    // A tick is skipped while a page-control jump is still marked, a product change is running or
    // a programmatic scroll is under way.
    if (m_pageControlUsed || m_pageCurling || m_isPageMoving)
        return;
    const CGFloat w = m_myScrollView->frame().size.width;
    const CGFloat x = m_myScrollView->contentOffset().x;
    const CGFloat cw = m_myScrollView->contentSize().width;
    // Scrolls one page right while a page remains. With three 1024-wide pages (content 3072), x
    // 1024 moves to 2048; at x 2048 the test 2048 < 2048 fails and the next product loads.
    if (x < cw - w)
        m_myScrollView->setContentOffsetAnimated(CGPointMake(x + w, 0), true);
    else
        loadNextProduct();
    // The modal gets the picture for m_currentIndex as it stands when this line runs. The
    // slide-show controller is held weakly and may be gone.
    if (auto show = slideShowController())
        show->slideShowImage(getNoCachedBigImage(m_currentIndex));
}

void ProductDetailImageController::endSlideShow()
{
    // Does nothing unless a slide show is on, so the stop toast is not shown twice.
    if (!m_slideShow)
        return;
    if (m_autoShowTimer) {
        m_autoShowTimer->invalidate();
        m_autoShowTimer.reset();
    }
    m_slideShow = false;
    std::make_shared<UIToast>()->show(Language::stringOrKey("SLIDESHOWSTOP"));
}
