/*
 * Provides the sign-in form: user, password and client fields with fading glow behind them, an
 * auto-login box, a forgotten-password link, a login button, and a paged strip of saved sign-ins.
 * Every lookup reads the saved list from user defaults. It prefills the first entry, completes the
 * user and client fields while typing, fills the client after the password, and checks for a
 * clashing shortcut. Logins from the fields or from a strip item go to m_delegate as a LoginInfo.
 * m_loginData holds the current completion candidates; typing, end of editing and the dismissing
 * tap all read and change it. Build via make, since build registers weak references to the form.
 */
#include "Classes/Login/LoginCheckBox.h"

#include "Classes/Frame/Language.h"
#include "Classes/Frame/PublicFunction.h"
#include "Classes/Frame/SkinManager.h"
#include "Classes/Frame/StyledPageControl.h"
#include "Network/Protocol/LoginMode.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/NSStringDrawing.h"
#include "Platform/UIKit/UIButton.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UITableViewCell.h"
#include "Platform/UIKit/UITouch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A missing or non-string value reads as the empty string, so comparisons treat it like an empty
// entry.
std::string stringOf(const Value& v) { return v.isString() ? v.stringValue() : std::string(); }

// The saved sign-in list (an array value, null when there is none).
Value savedSignIns() { return NSUserDefaults::standardUserDefaults()->arrayForKey(LoginMode::kLoginInfoArray); }

// The rows stand 52 points apart (270, 322, 374); each background starts 10 points left of its
// field and is 10 wider (338 against 328).
constexpr CGRect kUserFrame = { { 350, 270 }, { 328, 40 } };
constexpr CGRect kPasswordFrame = { { 350, 322 }, { 328, 40 } };
constexpr CGRect kClientFrame = { { 350, 374 }, { 328, 40 } };
constexpr CGRect kUserBackground = { { 340, 270 }, { 338, 39 } };
constexpr CGRect kPasswordBackground = { { 340, 322 }, { 338, 39 } };
constexpr CGRect kClientBackground = { { 340, 374 }, { 338, 39 } };

}  // namespace

LoginCheckBox::LoginCheckBox(CGRect frame)
    : UIView(frame)
{
}

// build runs only after the form is owned by a shared pointer, which the weak references it hands
// out depend on.
std::shared_ptr<LoginCheckBox> LoginCheckBox::make(CGRect frame)
{
    auto form = std::make_shared<LoginCheckBox>(frame);
    form->build();
    return form;
}

std::shared_ptr<CALayer> LoginCheckBox::glowingLayerWithFrame(CGRect frame)
{
    auto layer = CALayer::layer();
    layer->setFrame(frame);
    layer->setBackgroundColor(UIColor::clearColor()->CGColor());
    layer->setShadowOffset(CGSizeMake(0, 2));
    // The shadow path is 2 points wider on each side and 4 taller, and the offset pushes it 2
    // down. For a 338 by 39 background that gives a 342 by 43 glow showing on the sides and below.
    layer->setShadowPathRect(CGRectMake(-2, 0, frame.size.width + 4, frame.size.height + 4));
    layer->setShadowColor(UIColor::colorWithRedGreenBlueAlpha(48 / 255.0, 121 / 255.0, 185 / 255.0, 1)->CGColor());
    layer->setShadowOpacity(0.8f);
    return layer;
}

void LoginCheckBox::fadeIn(const std::shared_ptr<UIView>& view)
{
    UIView::animateWithDuration(
        0.25, 0, 0, [view]() { view->setAlpha(1); }, nullptr);
}

void LoginCheckBox::fadeOut(const std::shared_ptr<UIView>& view)
{
    UIView::animateWithDuration(
        0.25, 0, 0, [view]() { view->setAlpha(0); }, nullptr);
}

std::shared_ptr<AutoInputTextField> LoginCheckBox::makeField(CGRect frame, UIReturnKeyType returnKey)
{
    auto field = std::make_shared<AutoInputTextField>(frame);
    // Next or Done here decides where textFieldShouldReturn sends focus.
    field->returnKeyType = returnKey;
    field->setFont(UIFont::systemFontOfSize(18));
    field->setTextColor(UIColor::blackColor());
    field->setClearButtonMode(UITextFieldViewModeWhileEditing);
    field->setTextAlignment(UITextAlignmentLeft);
    field->setContentVerticalAlignment(UIControlContentVerticalAlignmentCenter);
    field->autocorrectionType = UITextAutocorrectionTypeNo;
    field->autocapitalizationType = UITextAutocapitalizationTypeNone;
    // All three fields share this form as delegate; the delegate methods below tell them apart by
    // address.
    field->setDelegate(weakSelf<LoginCheckBox>());
    return field;
}

void LoginCheckBox::build()
{
    setBackgroundColor(UIColor::clearColor());
    auto weak = weakSelf<LoginCheckBox>();

    // Each glow covers the whole form and stays invisible and touch-transparent until fadeIn.
    // Glows are added before the input backgrounds, so only the shadow edge shows around each box.
    auto glow = [this](CGRect backgroundFrame) {
        auto view = std::make_shared<UIView>(bounds());
        view->setBackgroundColor(UIColor::clearColor());
        view->setUserInteractionEnabled(false);
        view->setAlpha(0);
        view->layer()->addSublayer(glowingLayerWithFrame(backgroundFrame));
        addSubview(view);
        return view;
    };
    m_glowingUser = glow(kUserBackground);
    m_glowingPassword = glow(kPasswordBackground);
    m_glowingClient = glow(kClientBackground);

    for (CGRect frame : { kUserBackground, kPasswordBackground, kClientBackground }) {
        auto background = std::make_shared<UIImageView>(frame);
        background->setImage(SkinManager::skinFromImageName("login_input.png"));
        addSubview(background);
    }

    m_userNameInputText = makeField(kUserFrame, UIReturnKeyNext);
    addSubview(m_userNameInputText);
    m_passWordInputText = makeField(kPasswordFrame, UIReturnKeyNext);
    // completingField never returns this field, so the password gets no completion.
    m_passWordInputText->setSecureTextEntry(true);
    addSubview(m_passWordInputText);
    m_clientIDInputText = makeField(kClientFrame, UIReturnKeyDone);
    addSubview(m_clientIDInputText);

    m_btnAutologin = UIButton::buttonWithType(UIButtonTypeCustom);
    m_btnAutologin->setFrame(CGRectMake(340, 428, 180, 35));
    m_btnAutologin->setTitleColorForState(UIColor::whiteColor(), UIControlStateNormal);
    m_btnAutologin->titleLabel()->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 16));
    m_btnAutologin->titleEdgeInsets = UIEdgeInsetsMake(0, -20, 0, 0);
    // The title starts at the left and the box stands 154 points in, at the
    // button's right end: moved further it would lie past its own frame, over
    // the forgotten-password link beside it.
    m_btnAutologin->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
    m_btnAutologin->imageEdgeInsets = UIEdgeInsetsMake(0, 154, 0, 0);
    m_btnAutologin->setImageForState(SkinManager::skinFromImageName("checkbox-off.png"), UIControlStateNormal);
    m_btnAutologin->setImageForState(SkinManager::skinFromImageName("checkbox-on.png"), UIControlStateSelected);
    m_btnAutologin->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->setAutoLogin();
    });
    addSubview(m_btnAutologin);

    m_forgotPasswordLink = std::make_shared<LinkLabel>(CGRectMake(525, 427, 150, 35));
    // linkLabelToucheTouchesWtihTag acts only on this tag.
    m_forgotPasswordLink->setTag(kForgotPasswordTag);
    m_forgotPasswordLink->setTextAlignment(UITextAlignmentRight);
    m_forgotPasswordLink->setFont(UIFont::fontWithNameSize("Helvetica-Bold", 16));
    m_forgotPasswordLink->setTextColor(UIColor::whiteColor());
    m_forgotPasswordLink->setHighlightedTextColor(UIColor::blueColor());
    m_forgotPasswordLink->setDelegate(weak);
    addSubview(m_forgotPasswordLink);

    m_loginBut = UIButton::buttonWithType(UIButtonTypeCustom);
    m_loginBut->setFrame(CGRectMake(340, 475, 338, 36));
    m_loginBut->setBackgroundImageForState(SkinManager::skinFromImageName("btn-login.png"), UIControlStateNormal);
    m_loginBut->titleLabel()->setFont(UIFont::boldSystemFontOfSize(20));
    m_loginBut->addTarget(UIControlEventTouchUpInside, [weak](UIControl&, UIEvent*) {
        if (auto self = weak.lock())
            self->loginFromOther();
    });
    addSubview(m_loginBut);

    // The strip reports item clicks and deletes through its item-list delegate; scrolling drives
    // the page control below.
    m_loginItemList = LoginItemList::make(CGRectMake(0, 628, 1024, 80));
    m_loginItemList->setItemListDelegate(weak);
    m_loginItemList->setDelegate(weak);
    addSubview(m_loginItemList);

    m_pageControl = std::make_shared<StyledPageControl>();
    m_pageControl->hidesForSinglePage = true;
    m_pageControl->currentPageIndicatorTintColor
        = UIColor::colorWithRedGreenBlueAlpha(53 / 255.0, 107 / 255.0, 168 / 255.0, 1);
    m_pageControl->pageIndicatorTintColor = UIColor::lightGrayColor();
    addSubview(m_pageControl);

    // This comes after every control exists, because updateLanguage dereferences each one.
    updateLanguage();

    auto hide = std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer&) {
        if (auto self = weak.lock())
            self->dissAppearTableView();
    });
    hide->setDelegate(weak);
    addGestureRecognizer(hide);
    // Both recognizers pass through gestureRecognizerShouldReceiveTouch, so taps on controls and
    // strip cells reach neither of them.
    auto background = std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& g) {
        if (auto self = weak.lock())
            self->backGroundClick(g);
    });
    background->setDelegate(weak);
    addGestureRecognizer(background);

    // Last, because it fills the fields, the strip and the page control built above.
    addDefaultInfo();
}

void LoginCheckBox::updateLanguage()
{
    m_userNameInputText->setPlaceholder(text("USERNAMEINPUT"));
    m_passWordInputText->setPlaceholder(text("PASSWORDINPUT"));
    m_clientIDInputText->setPlaceholder(text("CLIENTIDINPUT"));
    m_btnAutologin->setTitleForState(text("CREATELOGINSHORTCUT"), UIControlStateNormal);
    m_forgotPasswordLink->setText(text("FORGOTPASSWORD"));
    m_loginBut->setTitleForState(text("LOGINBUT"), UIControlStateNormal);
}

void LoginCheckBox::addDefaultInfo()
{
    const Value list = savedSignIns();
    // saved refers into list, which must stay alive while it is used.
    const ValueArray& saved = list.arrayValue();
    // Only the first saved entry prefills the form, and only its user and client; the password is
    // never prefilled.
    if (!saved.empty()) {
        const Value& first = saved[0];
        if (first[LoginMode::kInputUserID].isString())
            m_userNameInputText->setText(first[LoginMode::kInputUserID].stringValue());
        if (first[LoginMode::kInputClientID].isString())
            m_clientIDInputText->setText(first[LoginMode::kInputClientID].stringValue());
    }
    m_loginItemList->setLoginArry(Value(saved));
    // The page count follows the strip, and sizePageControl re-centres the indicator for the new
    // count.
    m_pageControl->setNumberOfPages(m_loginItemList->page());
    m_pageControl->setCurrentPage(0);
    sizePageControl();
}

void LoginCheckBox::sizePageControl()
{
    const CGSize size = m_pageControl->sizeForNumberOfPages(m_pageControl->numberOfPages());
    // With an indicator 100 points wide, x = (1024 - 100) / 2 = 462; y stays at 720.
    m_pageControl->setFrame(CGRectMake((1024 - size.width) / 2, 720, size.width, size.height));
}

void LoginCheckBox::changeButState() { m_loginItemList->resetItemStatus(); }

void LoginCheckBox::loginFromOther()
{
    m_loginItemList->stopSharking();
    // If any field is blank, an alert appears, the strip's item states are reset, and nothing
    // reaches the delegate.
    if (isBlank(m_userNameInputText->text()) || isBlank(m_passWordInputText->text())
        || isBlank(m_clientIDInputText->text())) {
        m_alert = std::make_shared<UIAlertView>(
            text("NOTIFICATION"), text("INPUTCANTNOTNULL"), std::weak_ptr<UIAlertViewDelegate>(), text("OK"));
        m_alert->show();
        changeButState();
        return;
    }
    // Ending editing runs textFieldDidEndEditing, which can append the shown completion; the texts
    // are read after that, so the login uses the completed values.
    endEditing(true);
    auto info = std::make_shared<LoginInfo>();
    info->accountId = m_userNameInputText->text();
    info->passWord = m_passWordInputText->text();
    info->clientId = m_clientIDInputText->text();
    info->deviceId = PublicFunction::getSharedUDID();
    if (auto d = m_delegate.lock())
        d->loginIsFromInputIsAutoLogin(info, true, m_btnAutologin->isSelected());
}

void LoginCheckBox::loginItemClick(const std::shared_ptr<LoginItem>& item)
{
    auto d = m_delegate.lock();
    // A demo item logs in with its client id alone, without building a LoginInfo.
    if (item->isDemo()) {
        if (d)
            d->login(item->clientId());
        return;
    }
    endEditing(true);
    auto info = std::make_shared<LoginInfo>();
    info->accountId = item->accountId();
    info->passWord = item->passWord();
    info->clientId = item->clientId();
    info->deviceId = PublicFunction::getSharedUDID();
    if (d)
        d->loginIsFromInputIsAutoLogin(info, true, m_btnAutologin->isSelected());
}

void LoginCheckBox::loginItemDelete(const std::shared_ptr<LoginItem>& item)
{
    // Deleting the saved item that matches the typed user and client (exact match) unticks the
    // shortcut box.
    if (m_userNameInputText->text() == item->accountId() && m_clientIDInputText->text() == item->clientId())
        m_btnAutologin->setSelected(false);
    m_pageControl->setNumberOfPages(m_loginItemList->page());
    sizePageControl();
}

void LoginCheckBox::setAutoLogin()
{
    m_loginItemList->stopSharking();
    m_btnAutologin->setSelected(!m_btnAutologin->isSelected());
    // The question is asked only when the box was just ticked and another user already holds a
    // shortcut for this client.
    if (!m_btnAutologin->isSelected() || !isExistCheck())
        return;
    const std::string client = m_clientIDInputText->text();
    m_alert = std::make_shared<UIAlertView>(stringWithFormat(text("SHORTCUTEXISTS"), client),
        stringWithFormat(text("SHORTCUTREPLACEALERT"), client), weakSelf<LoginCheckBox>(), text("REPLACE"),
        std::vector<std::string> { text("CANCEL") });
    m_alert->setTag(kReplaceShortcutAlertTag);
    // Replace sits where a cancel would: Return replaces, Escape keeps the saved shortcut.
    m_alert->setDefaultButtonIndex(0);
    m_alert->setEscapeButtonIndex(m_alert->firstOtherButtonIndex());
    m_alert->show();
}

// Finds an entry with the same client (exact) whose user differs ignoring case and whose shortcut
// flag is "YES". Typed "Ann"/"c1" against saved "bob"/"c1"/"YES" returns true; saved "ann"/"c1" is
// skipped as the same user.
bool LoginCheckBox::isExistCheck() const
{
    const std::string user = m_userNameInputText->text();
    const std::string client = m_clientIDInputText->text();
    const Value saved = savedSignIns();
    for (const Value& entry : saved.arrayValue()) {
        if (!entry[LoginMode::kInputClientID].isString() || entry[LoginMode::kInputClientID].stringValue() != client)
            continue;
        if (NSString::lowercaseString(stringOf(entry[LoginMode::kInputUserID])) == NSString::lowercaseString(user))
            continue;
        if (stringOf(entry[LoginMode::kInputUseShortcut]) == "YES")
            return true;
    }
    return false;
}

void LoginCheckBox::alertViewClickedButtonAtIndex(UIAlertView& alert, long buttonIndex)
{
    // Cancel is the first other button and unticks the box; Replace leaves it ticked.
    if (alert.tag() == kReplaceShortcutAlertTag && buttonIndex == alert.firstOtherButtonIndex())
        m_btnAutologin->setSelected(false);
}

void LoginCheckBox::linkLabelToucheTouchesWtihTag(LinkLabel&, long tag)
{
    if (tag != kForgotPasswordTag)
        return;
    m_loginItemList->stopSharking();
    const std::string url = PublicFunction::forgetPassWordUrl();
    // With no forgotten-password address configured, the tap does nothing.
    if (isBlank(url))
        return;
    if (auto d = m_delegate.lock())
        d->openURLInWebView(url);
}

// ---- Fields ----

AutoInputTextField* LoginCheckBox::completingField(UITextField& field) const
{
    // Only the user and client fields complete; any other field yields null.
    if (&field == m_userNameInputText.get())
        return m_userNameInputText.get();
    if (&field == m_clientIDInputText.get())
        return m_clientIDInputText.get();
    return nullptr;
}

std::shared_ptr<UIView> LoginCheckBox::glowFor(const UITextField& field) const
{
    if (&field == m_userNameInputText.get())
        return m_glowingUser;
    if (&field == m_passWordInputText.get())
        return m_glowingPassword;
    // Any field that is neither user nor password gets the client glow.
    return m_glowingClient;
}

void LoginCheckBox::hideCompletion(UITextField& field)
{
    if (auto* completing = completingField(field))
        completing->showAutoTextWithPointX(std::nullopt, 0);
}

void LoginCheckBox::acceptCompletion(AutoInputTextField& field)
{
    // The shown completion is the missing tail, so appending it gives the whole candidate; the
    // hint is hidden either way.
    if (field.autoTextStr() && !field.autoTextStr()->empty())
        field.setText(field.text() + *field.autoTextStr());
    field.showAutoTextWithPointX(std::nullopt, 0);
}

bool LoginCheckBox::textFieldShouldBeginEditing(UITextField& field)
{
    // Set when a field is about to take focus and cleared once it has. If it is still set while
    // another field ends editing, focus is moving between fields rather than the keyboard closing.
    m_shouldActiveField = field.protect<UITextField>();
    return true;
}

void LoginCheckBox::textFieldDidBeginEditing(UITextField& field)
{
    m_shouldActiveField.reset();
    m_activeField = field.protect<UITextField>();
    fadeIn(glowFor(field));
    m_loginItemList->stopSharking();
}

void LoginCheckBox::textFieldDidEndEditing(UITextField& field)
{
    fadeOut(glowFor(field));
    // Candidates never outlive the edit they came from.
    m_loginData.clear();
    if (auto* completing = completingField(field)) {
        // The keyboard went away (no other field takes over): the shown completion is taken.
        if (!m_shouldActiveField.lock())
            acceptCompletion(*completing);
        completing->showAutoTextWithPointX(std::nullopt, 0);
    }
    // The record is cleared only when the ending field is the one it holds.
    if (m_activeField.lock().get() == &field)
        m_activeField.reset();
}

bool LoginCheckBox::textFieldShouldClear(UITextField& field)
{
    // Clearing a completing field drops its candidates and hint along with its text.
    if (completingField(field)) {
        m_loginData.clear();
        hideCompletion(field);
    }
    return true;
}

bool LoginCheckBox::textFieldShouldReturn(UITextField& field)
{
    // Returning in the client field starts a login whose delegate may remove this form, so a
    // strong reference keeps it alive to the end.
    auto self = protect<LoginCheckBox>();
    if (&field == m_userNameInputText.get()) {
        // The completion is taken here before focus moves; once the password field is taking
        // focus, the end of editing below will not append it a second time.
        if (!m_shouldActiveField.lock())
            acceptCompletion(*m_userNameInputText);
        m_passWordInputText->becomeFirstResponder();
    } else if (&field == m_passWordInputText.get()) {
        m_clientIDInputText->becomeFirstResponder();
        // After the password, a matching saved client is filled in when there is exactly one.
        autoLoadCompanyId();
    } else if (&field == m_clientIDInputText.get()) {
        loginFromOther();
    }
    // False keeps the text field's own return handling from acting; focus moves only as done
    // above.
    return false;
}

// Collects the distinct clients of saved entries whose user matches exactly and whose password
// matches. With two or more, the field is left alone but m_loginData keeps them for
// dissAppearTableView.
void LoginCheckBox::autoLoadCompanyId()
{
    m_loginData.clear();
    const std::string user = m_userNameInputText->text();
    const std::string password = m_passWordInputText->text();
    const Value saved = savedSignIns();
    for (const Value& entry : saved.arrayValue()) {
        if (!entry[LoginMode::kInputUserID].isString() || entry[LoginMode::kInputUserID].stringValue() != user)
            continue;
        if (LoginMode::savedPassword(entry) != password)
            continue;
        const std::string client = stringOf(entry[LoginMode::kInputClientID]);
        if (std::find(m_loginData.begin(), m_loginData.end(), client) == m_loginData.end())
            m_loginData.push_back(client);
    }
    if (m_loginData.size() == 1)
        m_clientIDInputText->setText(m_loginData.front());
}

bool LoginCheckBox::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField& field, NSRange range, const std::string& replacement)
{
    AutoInputTextField* completing = completingField(field);
    if (!completing)
        return true;
    const std::string current = field.text();
    std::string prospective;
    // Deleting (range length above zero) keeps the text before range.location, after converting
    // that character index to a byte offset; otherwise the typed text is appended at the end. For
    // example, deleting {2,1} in "abc" gives "ab", while typing "d" gives "abcd".
    if (range.length > 0)
        prospective
            = current.substr(0, NSString::byteRangeOfCharacterRange(current, NSMakeRange(range.location, 0)).location);
    else
        prospective = current + replacement;

    // An empty replacement on device version 6 or later hides the hint and drops all candidates.
    if (replacement.empty() && PublicFunction::getDeviceVersion() >= 6) {
        completing->showAutoTextWithPointX(std::nullopt, 0);
        m_loginData.clear();
        return true;
    }

    const bool isClient = completing == m_clientIDInputText.get();
    const char* key = isClient ? LoginMode::kInputClientID : LoginMode::kInputUserID;
    if (!prospective.empty()) {
        // Clients compare ignoring case and users exactly; candidates keep the saved spelling
        // either way.
        const std::string typed = isClient ? NSString::lowercaseString(prospective) : prospective;
        const Value saved = savedSignIns();
        for (const Value& entry : saved.arrayValue()) {
            if (!entry[key].isString())
                continue;
            const std::string value = entry[key].stringValue();
            const std::string compared = isClient ? NSString::lowercaseString(value) : value;
            auto at = std::find(m_loginData.begin(), m_loginData.end(), value);
            // A saved value is a candidate only when it is strictly longer than the typed text and
            // starts with it. Typing "ab" keeps or adds "abc", drops "ab" itself and removes "xy"
            // if present. Candidates persist across keystrokes in insertion order.
            if (compared.size() > typed.size() && compared.compare(0, typed.size(), typed) == 0) {
                if (at == m_loginData.end())
                    m_loginData.push_back(value);
            } else if (at != m_loginData.end()) {
                m_loginData.erase(at);
            }
        }
    } else {
        m_loginData.clear();
    }

    if (!m_loginData.empty()) {
        const std::string& candidate = m_loginData.front();
        // The typed character count is turned into a byte length within the candidate. For typed
        // "ab" and candidate "abcd", the hint "cd" is drawn at the rendered width of "ab".
        const NSRange typedBytes
            = NSString::byteRangeOfCharacterRange(candidate, NSMakeRange(0, NSString::length(prospective)));
        const CGFloat x = sizeWithFontConstrainedToSize(prospective, field.font(), CGSizeMake(FLT_MAX, 20)).width;
        completing->showAutoTextWithPointX(candidate.substr(std::min(candidate.size(), typedBytes.length)), x);
    } else {
        completing->showAutoTextWithPointX(std::string(), 0);
    }
    return true;
}

// ---- Taps on the form ----

bool LoginCheckBox::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch& touch)
{
    auto view = touch.view();
    if (!view)
        return true;
    // Buttons, text fields, labels and anything inside a table cell keep their own taps instead of
    // feeding the form's recognizers.
    if (dynamic_cast<UIButton*>(view.get()) || dynamic_cast<UITextField*>(view.get())
        || dynamic_cast<UILabel*>(view.get()))
        return false;
    for (auto up = view->superview(); up; up = up->superview()) {
        if (dynamic_cast<UITableViewCell*>(up.get()))
            return false;
    }
    return true;
}

void LoginCheckBox::dissAppearTableView()
{
    auto active = m_activeField.lock();
    // Nothing happens without an active field, for the password field, or without candidates;
    // otherwise the first candidate replaces the whole text.
    if (!active || active == m_passWordInputText || m_loginData.empty())
        return;
    hideCompletion(*active);
    active->setText(m_loginData.front());
}

void LoginCheckBox::backGroundClick(UIGestureRecognizer& recognizer)
{
    auto self = protect<LoginCheckBox>();
    endEditing(true);
    const CGPoint at = recognizer.locationInView(this);
    // Only taps more than 40 points above the strip stop the shaking; with the strip at y 628,
    // that means above 588.
    if (at.y < m_loginItemList->frame().origin.y - 40)
        m_loginItemList->stopSharking();
}

// ---- The strip's pages ----

void LoginCheckBox::scrollViewDidScroll(UIScrollView& scrollView)
{
    // While the flag is set, scrolling does not move the indicator; the end of deceleration clears
    // it.
    if (m_pageControlUsed)
        return;
    const CGFloat width = scrollView.frame().size.width;
    if (width <= 0)
        return;
    // The page flips at half a page: with width 1024, x = 0 gives floor(-0.5) + 1 = 0, and x = 512
    // gives floor(0) + 1 = 1.
    const int page = static_cast<int>(std::floor((scrollView.contentOffset().x - width / 2) / width)) + 1;
    m_pageControl->setCurrentPage(page);
}

void LoginCheckBox::scrollViewDidEndDecelerating(UIScrollView&) { m_pageControlUsed = false; }
