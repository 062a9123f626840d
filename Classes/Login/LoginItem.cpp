/*
 * A login-shortcut tile: a button whose label shows the client id, or "Demo" for a demo tile, and
 * which carries a small delete button that appears only while the tile shakes. make() builds the
 * object and then calls build(), which wires the delete button through weakSelf and so needs an
 * owning shared pointer to exist first. Tapping delete opens a confirmation alert. The alert
 * reports back to alertViewClickedButtonAtIndex, which passes a confirmed delete to the delegate's
 * btnDeleteClick.
 */
#include "Classes/Login/LoginItem.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Platform/Foundation/Format.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UILabel.h"

LoginItem::LoginItem(CGRect frame)
    : UIButton(frame)
{
}

std::shared_ptr<LoginItem> LoginItem::make(CGRect frame)
{
    // build() runs only after make_shared has returned, because weakSelf inside it needs a live
    // owner; building from the constructor would have no owner to point at.
    auto item = std::make_shared<LoginItem>(frame);
    item->build();
    return item;
}

void LoginItem::build()
{
    setBackgroundColor(UIColor::clearColor());
    setBackgroundImageForState(SkinManager::skinFromImageName("logobtn.png"), UIControlStateNormal);
    setBackgroundImageForState(SkinManager::skinFromImageName("logobtn-on.png"), UIControlStateSelected);
    setBackgroundImageForState(SkinManager::skinFromImageName("logobtn-on.png"), UIControlStateHighlighted);
    setContentMode(UIViewContentModeScaleAspectFit);

    // The label starts hidden; setHasNoLogo shows it only on tiles that have no logo image.
    m_lblCompany = std::make_shared<UILabel>(CGRectMake(70, 15, 150, 30));
    m_lblCompany->setTextAlignment(UITextAlignmentCenter);
    m_lblCompany->setFont(UIFont::boldSystemFontOfSize(20));
    m_lblCompany->setAdjustsFontSizeToFitWidth(true);
    m_lblCompany->setMinimumFontSize(15);
    m_lblCompany->setTextColor(UIColor::colorWithRedGreenBlueAlpha(46 / 255.0, 109 / 255.0, 173 / 255.0, 1));
    m_lblCompany->setBackgroundColor(UIColor::clearColor());
    m_lblCompany->setLineBreakMode(UILineBreakModeTailTruncation);
    m_lblCompany->setHidden(true);
    addSubview(m_lblCompany);

    m_btnDelete = UIButton::buttonWithType(UIButtonTypeCustom);
    // The negative y places the delete button partly above the tile's top edge.
    m_btnDelete->setFrame(CGRectMake(210, -10, 30, 30));
    m_btnDelete->setImageForState(SkinManager::skinFromImageName("file-del.png"), UIControlStateNormal);
    m_btnDelete->setHidden(true);
    // The handler holds only a weak pointer, so the tile's own subview never keeps the tile alive.
    auto weak = weakSelf<LoginItem>();
    m_btnDelete->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->fileDelteBtnClicked();
    });
    addSubview(m_btnDelete);
}

void LoginItem::setClientId(const std::string& v)
{
    m_clientId = v;
    // A demo tile keeps its "Demo" caption; only the stored client id changes.
    if (!m_isDemo)
        m_lblCompany->setText(v);
}

void LoginItem::setIsDemo(bool demo)
{
    m_isDemo = demo;
    if (demo) {
        m_lblCompany->setText("Demo");
        // A demo tile gets a narrower label, moved further right than the default frame.
        m_lblCompany->setFrame(CGRectMake(110, 15, 90, 30));
    }
}

void LoginItem::setHasNoLogo(bool none)
{
    // Repeating the current value does nothing. Otherwise the label is visible exactly when the
    // tile has no logo.
    if (none == m_hasNoLogo)
        return;
    m_hasNoLogo = none;
    m_lblCompany->setHidden(!none);
}

void LoginItem::setShaking(bool shaking)
{
    m_shaking = shaking;
    m_btnDelete->setHidden(!shaking);
    // The delete button's visibility and the shake animation follow the same flag. LoginItemList
    // reads shaking() to ignore taps while the flag is set.
    PublicFunction::setViewShakingShaking(protect<UIView>(), shaking);
}

void LoginItem::fileDelteBtnClicked()
{
    std::string title;
    std::string message;
    if (m_isDemo) {
        title = stringWithFormat(text("DELETESHORTCUT"), std::string("Demo"));
        message = text("DELETEDEMOSHORTCUT");
    } else {
        title = stringWithFormat(text("DELETESHORTCUT"), m_clientId);
        message = stringWithFormat(text("DELETENORMALSHORTCUT"), m_clientId);
    }
    // The alert is kept in m_alert so it stays alive while it is shown. Its delegate is a weak
    // pointer to this tile.
    m_alert = std::make_shared<UIAlertView>(
        title, message, weakSelf<LoginItem>(), text("CANCEL"), std::vector<std::string> { text("DELETE") });
    // The single extra button, "DELETE", is the one marked destructive.
    m_alert->setDestructiveButtonIndex(m_alert->firstOtherButtonIndex());
    m_alert->show();
}

void LoginItem::alertViewClickedButtonAtIndex(UIAlertView&, long buttonIndex)
{
    // The delegate may remove this tile from its list and drop the last owner, so a strong
    // reference is held until the call returns.
    auto self = protect<LoginItem>();
    // Index 1 is taken as the delete button; the cancel button and any other index do nothing.
    if (buttonIndex == 1) {
        if (auto d = m_delegate.lock())
            d->btnDeleteClick(self);
    }
}
