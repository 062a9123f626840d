/*
 * Fills a pop-over with one rounded 300 by 40 button: back to sign-in, which forwards the touch to
 * the delegate, or, for the logout hint, the hint's sentence on a disabled button. The title goes
 * through setFittingTitle, which shrinks the bold font until the text fits the button's width.
 */
#include "Classes/Frame/LoginPopController.h"

#include "Classes/Frame/Language.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"

namespace {

constexpr CGFloat kTitleSize = 15;
constexpr CGFloat kSmallestTitleSize = 11;
// Clear of the rounded corners.
constexpr CGFloat kTitleMargin = 8;

// The pop-over is 300 points wide whatever it says: the hint is a sentence,
// and takes a smaller font rather than lose its end.
void setFittingTitle(UIButton& button, const std::string& title)
{
    // Reads the bounds, so the frame must be set first: at 300 points the room is 284. The font
    // steps down from 15 by whole points and stops at 11 even if the text still overflows.
    const CGFloat room = button.bounds().size.width - 2 * kTitleMargin;
    auto font = UIFont::boldSystemFontOfSize(kTitleSize);
    for (CGFloat size = kTitleSize; size > kSmallestTitleSize && sizeWithFont(title, font).width > room;)
        font = font->fontWithSize(--size);
    button.titleLabel()->setFont(font);
    button.setTitleForState(title, UIControlStateNormal);
}

}  // namespace

void LoginPopController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    m_gobackButton = UIButton::buttonWithType(UIButtonTypeCustom);
    m_gobackButton->setFrame(CGRectMake(0, 0, 300, 40));
    m_gobackButton->setBackgroundColor(UIColor::colorWithRedGreenBlueAlpha(64 / 255.0, 95 / 255.0, 131 / 255.0, 1));
    m_gobackButton->layer()->setCornerRadius(8);
    m_gobackButton->setClipsToBounds(true);
    const char* key = m_isForHelp ? "HELPLOGOUT" : "GOBACKTOLOGIN";
    // With no text in the table, the key itself becomes the title.
    setFittingTitle(*m_gobackButton, Language::stringWithName(key).value_or(key));
    auto weak = weakSelf<LoginPopController>();
    m_gobackButton->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        // A controller gone by the time of the touch is left alone.
        if (auto self = weak.lock())
            self->goBackLoginView();
    });
    // The hint is a sentence to read, not a control to press.
    if (m_isForHelp)
        m_gobackButton->setEnabled(false);
    view()->addSubview(m_gobackButton);
}

void LoginPopController::goBackLoginView()
{
    if (auto d = m_delegate.lock())
        d->goBackLoginView();
}

void LoginPopController::updateLanguage(const std::shared_ptr<UIResponder>&)
{
    if (m_gobackButton)
        setFittingTitle(*m_gobackButton, Language::stringWithName("GOBACKTOLOGIN").value_or("GOBACKTOLOGIN"));
}

bool LoginPopController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation o)
{
    return o == UIInterfaceOrientationLandscapeLeft || o == UIInterfaceOrientationLandscapeRight;
}
