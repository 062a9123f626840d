/*
 * Shows the update panel of the sync screen: three progress rows for products, materials and
 * customers, a Get-updates button, a remaining-time line with a spinner, and a hint about
 * background download that appears after a delay. The owner drives it through setters. Disabling
 * the button shows the remaining-time line, setRemainTime starts the spinner and rewrites the
 * text, and enabling the button hides the line and stops the spinner. The row visibility setters
 * restack the shown rows with no gaps. A tap is passed on to the delegate, and a language change
 * rewrites the title, button, hint and remaining-time texts from the stored state.
 */
#include "Classes/Sync/ResourceUpdateView.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/LanguageManager.h"
#include "Classes/Frame/PublicFunction.h"
#include "Platform/Foundation/Format.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIActivityIndicatorView.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr CGFloat kRowX = 20;
constexpr CGFloat kRowWidth = 900;
constexpr CGFloat kRowHeight = 45;
constexpr CGFloat kFirstRowY = 70;
constexpr CGFloat kRowStep = 65;
// Above this many minutes, showRemainTime leaves the line as it was instead of showing the
// estimate.
constexpr int kMaxMinutesShown = 1000;
constexpr CGRect kSpinnerFrame = { { 0, 12 }, { 20, 20 } };
constexpr CGFloat kSpinnerGap = 6;

// The remaining time holds its spinner at its left end; the text starts
// after it, never under it.
class RemainTimeLabel : public UILabel {
public:
    using UILabel::UILabel;

    // Draws the text itself, instead of the label's default, so the text starts after the spinner:
    // the indent is 20 (the spinner's right edge) + 6 = 26 points, so the 300-point label leaves
    // 274 for text cut at the tail. The text height, capped at the label's, is centred by flooring
    // half of the spare height.
    void drawRect(CGRect) override
    {
        // Empty text draws nothing, which leaves only the spinner.
        if (text().empty())
            return;
        CGRect room = bounds();
        const CGFloat indent = CGRectGetMaxX(kSpinnerFrame) + kSpinnerGap;
        room.origin.x += indent;
        room.size.width -= indent;
        auto drawn = font();
        CGSize size = sizeWithFontForWidthLineBreakMode(text(), drawn, room.size.width, UILineBreakModeTailTruncation);
        size.height = std::min(size.height, room.size.height);
        textColor()->setFill();
        drawInRectWithFontLineBreakModeAlignment(text(),
            CGRectMake(room.origin.x, room.origin.y + std::floor((room.size.height - size.height) / 2), room.size.width,
                size.height),
            drawn, UILineBreakModeTailTruncation, textAlignment());
    }
};

}  // namespace

ResourceUpdateView::ResourceUpdateView(CGRect frame)
    : SyncItemView(frame)
{
}

// Two-step build: initializationView takes weakSelf for the button action and for the language
// registration, so it runs only after the shared pointer made here exists.
std::shared_ptr<ResourceUpdateView> ResourceUpdateView::make(CGRect frame)
{
    auto view = std::make_shared<ResourceUpdateView>(frame);
    view->initializationView(frame);
    return view;
}

ResourceUpdateView::~ResourceUpdateView()
{
    // Unregisters only when a language manager exists.
    if (auto languages = LanguageManager::existingInstance())
        languages->unRegisterLanugageNotification(this);
}

void ResourceUpdateView::initializationView(CGRect frame)
{
    SyncItemView::initializationView(frame);
    m_syncInfoProduc = SyncInfoItem::make(CGRectMake(kRowX, kFirstRowY, kRowWidth, kRowHeight), "PRODUCT", "%@:");
    addSubview(m_syncInfoProduc);
    m_syncInfoIcon
        = SyncInfoItem::make(CGRectMake(kRowX, kFirstRowY + kRowStep, kRowWidth, kRowHeight), "SAVEMATERIAL");
    addSubview(m_syncInfoIcon);
    m_syncInfoCustomer
        = SyncInfoItem::make(CGRectMake(kRowX, kFirstRowY + 2 * kRowStep, kRowWidth, kRowHeight), "CUSTOMERPOINT");
    addSubview(m_syncInfoCustomer);

    // Hidden until setBtnSyncEnabled(false). The spinner is its subview, so the spinner hides and
    // shows with it.
    m_lblRemainTime = std::make_shared<RemainTimeLabel>(CGRectMake(20, 260, 300, 45));
    m_lblRemainTime->setBackgroundColor(UIColor::clearColor());
    m_lblRemainTime->setHidden(true);
    addSubview(m_lblRemainTime);
    m_activityIndicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleGray);
    m_activityIndicator->setFrame(kSpinnerFrame);
    m_lblRemainTime->addSubview(m_activityIndicator);

    m_btnsync = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnsync->setFrame(CGRectMake(450, 260, 127, 34));
    PublicFunction::initializeToButtonHeight34(m_btnsync);
    m_btnsync->setTitleColorForState(UIColor::whiteColor(), UIControlStateNormal);
    m_btnsync->setTitleForState(text("GETUPDATES"), UIControlStateNormal);
    // The action holds the view weakly, so the button the view owns does not keep the view alive.
    // A tap after the view is gone does nothing.
    auto weak = weakSelf<ResourceUpdateView>();
    m_btnsync->addTarget(UIControlEventTouchUpInside, [weak](UIControl& sender, UIEvent*) {
        if (auto self = weak.lock())
            self->btnSyncClick(sender.protect<UIButton>());
    });
    addSubview(m_btnsync);

    m_labelBgDownload = std::make_shared<UILabel>(CGRectMake(600, 262, 400, 30));
    m_labelBgDownload->setBackgroundColor(UIColor::clearColor());
    m_labelBgDownload->setTextColor(UIColor::grayColor());
    m_labelBgDownload->setText(text("HELPBACKGROUNDDOWNLOAD"));
    // Invisible until showHelp fades it in.
    m_labelBgDownload->setAlpha(0);
    addSubview(m_labelBgDownload);

    setTitle(text("DATEUPDATES"));
    LanguageManager::sharedInstance()->registerLanugageNotification(weak.lock());
}

void ResourceUpdateView::btnSyncClick(const std::shared_ptr<UIButton>& sender)
{
    if (auto d = m_delegate.lock())
        d->btnSyncClick(sender);
}

void ResourceUpdateView::setBtnSyncEnabled(bool enabled)
{
    m_btnSyncEnabled = enabled;
    m_btnsync->setEnabled(enabled);
    // The remaining-time line shows only while the button is disabled. The spinner is stopped on
    // enable, but only setRemainTime starts it.
    m_lblRemainTime->setHidden(enabled);
    if (enabled)
        m_activityIndicator->stopAnimating();
}

void ResourceUpdateView::setSyncDate(const std::string& date)
{
    m_syncDate = date;
    for (const auto& row : { m_syncInfoProduc, m_syncInfoIcon, m_syncInfoCustomer })
        row->setDateText(date);
}

void ResourceUpdateView::setRemainTime(int seconds)
{
    m_remainTime = seconds;
    m_activityIndicator->startAnimating();
    showRemainTime();
}

void ResourceUpdateView::showRemainTime()
{
    // Sixty seconds or less gets the fixed under-a-minute text.
    if (m_remainTime <= 60) {
        m_lblRemainTime->setText(text("TIMEREMAININGLESSAMINUTE"));
        return;
    }
    // Rounds up to whole minutes: 61 s gives 2, 120 s gives 2, 121 s gives 3.
    const int minutes = (m_remainTime + 59) / 60;
    // From 60001 s (1001 minutes) upward, the earlier text stays.
    if (minutes > kMaxMinutesShown)
        return;
    m_lblRemainTime->setText(stringWithFormat(text("TIMEREMAININGXXMINUTES"), minutes));
}

void ResourceUpdateView::setIsCatalogOnshow(bool on)
{
    m_isCatalogOnshow = on;
    layoutRows();
}

void ResourceUpdateView::setIsCustomerOnShow(bool on)
{
    m_isCustomerOnShow = on;
    layoutRows();
}

void ResourceUpdateView::setIsSalesLibraryOnShow(bool on)
{
    m_isSalesLibraryOnShow = on;
    layoutRows();
}

void ResourceUpdateView::layoutRows()
{
    m_syncInfoProduc->setHidden(!m_isCatalogOnshow);
    m_syncInfoIcon->setHidden(!m_isSalesLibraryOnShow);
    m_syncInfoCustomer->setHidden(!m_isCustomerOnShow);
    // Each shown row takes the next 65-point step from y 70, and a hidden row keeps no space. With
    // the catalogue hidden and the sales library shown, materials sit at 70 and customers at 135.
    // With all rows shown they sit at 70, 135 and 200. The product row always stays at 70.
    const CGFloat materialsY = m_isCatalogOnshow ? kFirstRowY + kRowStep : kFirstRowY;
    const CGFloat customerY = m_isSalesLibraryOnShow ? materialsY + kRowStep : materialsY;
    m_syncInfoProduc->setFrame(CGRectMake(kRowX, kFirstRowY, kRowWidth, kRowHeight));
    m_syncInfoIcon->setFrame(CGRectMake(kRowX, materialsY, kRowWidth, kRowHeight));
    m_syncInfoCustomer->setFrame(CGRectMake(kRowX, customerY, kRowWidth, kRowHeight));
}

void ResourceUpdateView::resetProgress()
{
    for (const auto& row : { m_syncInfoProduc, m_syncInfoIcon, m_syncInfoCustomer }) {
        row->setProgress(0);
        row->setLbprogressTxt("0%");
    }
}

void ResourceUpdateView::showHelp()
{
    auto hint = m_labelBgDownload;
    // Fades the hint in over 0.25 s after a 3 s delay, and taps still reach the view meanwhile.
    UIView::animateWithDuration(
        0.25, 3.0, UIViewAnimationOptionAllowUserInteraction, [hint]() { hint->setAlpha(1); }, nullptr);
}

void ResourceUpdateView::hideHelp()
{
    // Removing the animations before setting zero alpha stops a still-delayed fade-in from showing
    // the hint afterwards.
    layer()->removeAllAnimations();
    m_labelBgDownload->layer()->removeAllAnimations();
    m_labelBgDownload->setAlpha(0);
}

void ResourceUpdateView::notifiChangelanguage()
{
    setTitle(text("DATEUPDATES"));
    m_btnsync->setTitleForState(text("GETUPDATES"), UIControlStateNormal);
    m_labelBgDownload->setText(text("HELPBACKGROUNDDOWNLOAD"));
    // Reformats the last remaining time in the new language, even while the line is hidden.
    showRemainTime();
}
