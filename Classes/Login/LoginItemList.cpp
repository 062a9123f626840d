/*
 * A horizontally paging scroll view of login-shortcut tiles. Two user-defaults switches decide
 * whether the two demo tiles appear; the tiles for stored logins follow. reConstructAttributes
 * rebuilds every tile from m_loginArry and the defaults, and layoutItems places the tiles on pages
 * 1024 points wide. A long press on any tile puts every tile into shaking mode, in which taps are
 * ignored and the delete buttons show. A confirmed delete comes back through btnDeleteClick, which
 * updates the tiles and the stored defaults and then tells m_itemListDelegate.
 */
#include "Classes/Login/LoginItemList.h"

#include "Classes/Frame/SkinManager.h"
#include "Database/SharedNames.h"
#include "Network/Protocol/LoginMode.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/BlankText.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/UIKit/UIGestureRecognizer.h"

#include <algorithm>

namespace {

// Any entry that is not a string reads as empty text, so missing or mistyped fields compare
// unequal to real ids.
std::string stringOf(const Value& v) { return v.isString() ? v.stringValue() : std::string(); }

}  // namespace

LoginItemList::LoginItemList(CGRect frame)
    : UIScrollView(frame)
{
}

std::shared_ptr<LoginItemList> LoginItemList::make(CGRect frame)
{
    auto list = std::make_shared<LoginItemList>(frame);
    // Observers are registered after construction because their closures capture weakSelf.
    list->observe();
    return list;
}

// Observers are removed by this pointer. The closures also hold only weak pointers, so a notice
// arriving during teardown finds nothing to lock.
LoginItemList::~LoginItemList() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void LoginItemList::observe()
{
    auto weak = weakSelf<LoginItemList>();
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(this, NSUserDefaultsDidChangeNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock())
            self->defaultsDidChanged();
    });
    // The application stops and restarts the animations around the background.
    center.addObserver(this, kAppWillEnterBackgoundNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock())
            self->setTilesShaking(false);
    });
    // The background handler stops the tiles but leaves m_isShaking set, so on return the shaking
    // resumes only if it was on before.
    center.addObserver(this, kAppWillEnterForegroudNotification, [weak](const NSNotification&) {
        if (auto self = weak.lock(); self && self->m_isShaking)
            self->setTilesShaking(true);
    });
}

void LoginItemList::setLoginArry(const Value& list)
{
    m_loginArry = list;
    reConstructAttributes();
}

std::shared_ptr<LoginItem> LoginItemList::makeItem()
{
    auto item = LoginItem::make();
    auto weak = weakSelf<LoginItemList>();
    std::weak_ptr<LoginItem> weakItem = item;
    // Both pointers are weak, so neither the list nor the tile is kept alive by its own tap
    // handler.
    item->addTarget(UIControlEventTouchUpInside, [weak, weakItem](UIControl&, UIEvent*) {
        auto self = weak.lock();
        auto tile = weakItem.lock();
        if (self && tile)
            self->loginItemClick(tile);
    });
    return item;
}

// A full rebuild: the old tiles are removed from the view first, so repeated calls never stack
// duplicates.
void LoginItemList::reConstructAttributes()
{
    for (auto& item : m_itemList)
        item->removeFromSuperview();
    m_itemList.clear();

    auto defaults = NSUserDefaults::standardUserDefaults();
    m_showFirstDemo = defaults->boolForKey(kFirstDemoSwitch);
    m_showSecondDemo = defaults->boolForKey(kSecondDemoSwitch);

    // Demo tiles always come first, so they fill the first slots of page 0.
    if (m_showFirstDemo) {
        auto item = makeItem();
        item->setIsDemo(true);
        item->setClientId(LoginMode::kDemoClientFirst);
        auto image = SkinManager::skinFromImageName("icon_dostrevik.png");
        item->setImageForState(image, UIControlStateNormal);
        item->setImageForState(image, UIControlStateHighlighted);
        item->imageEdgeInsets = UIEdgeInsetsMake(10, 15, 10, 90);
        m_itemList.push_back(item);
    }
    if (m_showSecondDemo) {
        auto item = makeItem();
        item->setIsDemo(true);
        item->setClientId(LoginMode::kDemoClientSecond);
        auto image = SkinManager::skinFromImageName("icon_velloran.png");
        item->setImageForState(image, UIControlStateNormal);
        item->setImageForState(image, UIControlStateHighlighted);
        item->imageEdgeInsets = UIEdgeInsetsMake(0, 15, 0, 90);
        m_itemList.push_back(item);
    }
    for (const Value& entry : m_loginArry.arrayValue()) {
        const Value& shortcut = entry[LoginMode::kInputUseShortcut];
        // An entry is skipped when its shortcut field is missing, not text, blank or "NO".
        // btnDeleteClick writes "NO", so a deleted shortcut stays hidden after every later
        // rebuild.
        if (!shortcut.isString() || isBlank(shortcut.stringValue()) || shortcut.stringValue() == "NO")
            continue;
        auto item = makeItem();
        item->setIsDemo(false);
        item->setAccountId(stringOf(entry[LoginMode::kInputUserID]));
        item->setPassWord(LoginMode::savedPassword(entry));
        item->setClientId(stringOf(entry[LoginMode::kInputClientID]));
        // A client with a logo fills the tile with it. A client without one gets the default
        // image, squeezed left by a large right inset, and a visible caption showing the client
        // id.
        if (auto logo = SkinManager::getLogoWithClientId(item->clientId())) {
            item->setImageForState(logo, UIControlStateNormal);
            item->setImageForState(logo, UIControlStateHighlighted);
            item->imageEdgeInsets = UIEdgeInsetsMake(10, 10, 10, 10);
        } else {
            item->setHasNoLogo(true);
            auto image = SkinManager::skinFromImageName("icon-default_shortchut.png");
            item->setImageForState(image, UIControlStateNormal);
            item->setImageForState(image, UIControlStateHighlighted);
            item->imageEdgeInsets = UIEdgeInsetsMake(10, 10, 10, 160);
        }
        m_itemList.push_back(item);
    }
    for (auto& item : m_itemList) {
        // Demo tiles are marked as having no logo so their "Demo" caption shows beside the demo
        // image.
        if (item->isDemo())
            item->setHasNoLogo(true);
        addSubview(item);
    }
    layoutItems();
}

void LoginItemList::layoutItems()
{
    if (m_itemList.empty())
        return;
    // n is the number of tiles per page, never more than kItemsPerPage. The gap is chosen so that
    // n tiles plus n+3 gaps fill 1024 points: two gaps of margin on each side and n−1 gaps between
    // tiles.
    const int n = std::min(static_cast<int>(m_itemList.size()), kItemsPerPage);
    const CGFloat gap = (1024 - kItemWidth * n) / (n + 3);
    auto weak = weakSelf<LoginItemList>();
    for (size_t e = 0; e < m_itemList.size(); ++e) {
        const auto& item = m_itemList[e];
        // With kItemsPerPage at 3 and five tiles, tile 4 gets p = 1 and j = 1: the second slot of
        // the second page, 1024 points further right than the second slot of page 0.
        const int p = static_cast<int>(e) / n;
        const int j = static_cast<int>(e) % n;
        item->setFrame(CGRectMake(1024 * p + 2 * gap + j * (kItemWidth + gap), 10, kItemWidth, kItemHeight));
        // The delegate is set again on every layout, so tiles built by any rebuild report their
        // deletes to this list.
        item->setDelegate(std::static_pointer_cast<LoginItemDelegate>(weak.lock()));
        const auto recognisers = item->gestureRecognizers();
        // Old recognisers are removed first so that repeated layouts leave only one long-press
        // recogniser per tile.
        for (const auto& recogniser : recognisers)
            item->removeGestureRecognizer(recogniser);
        auto press = std::make_shared<UILongPressGestureRecognizer>([weak](UIGestureRecognizer& g) {
            // Only the start of the press counts, so a held press enters shaking mode once.
            if (g.state() != UIGestureRecognizerStateBegan)
                return;
            if (auto self = weak.lock())
                self->addDeleteItemBtn();
        });
        item->addGestureRecognizer(press);
        // Tiles laid out while shaking mode is on join it at once.
        item->setShaking(m_isShaking);
    }
    // The content is one 1024-point page per page() of tiles, and paging snaps to whole pages.
    setContentSize(CGSizeMake(1024 * page(), frame().size.height));
    setPagingEnabled(true);
    setShowsHorizontalScrollIndicator(false);
}

int LoginItemList::page() const
{
    if (m_itemList.empty())
        return 1;
    const int n = std::min(static_cast<int>(m_itemList.size()), kItemsPerPage);
    // This is a rounded-up division: 7 tiles at 3 per page gives (7 + 2) / 3 = 3 pages. Fewer
    // tiles than a full page makes n equal the count, so the result is 1, and an empty list also
    // gives 1.
    return (static_cast<int>(m_itemList.size()) + n - 1) / n;
}

void LoginItemList::loginItemClick(const std::shared_ptr<LoginItem>& item)
{
    // While tiles shake, a tap is taken as part of editing and does not log in.
    if (item->shaking())
        return;
    // The delegate may release this list during the call, so a strong reference is held until it
    // returns.
    auto self = protect<LoginItemList>();
    if (auto d = m_itemListDelegate.lock())
        d->loginItemClick(item);
}

void LoginItemList::addDeleteItemBtn()
{
    m_isShaking = true;
    setTilesShaking(true);
}

void LoginItemList::stopSharking()
{
    m_isShaking = false;
    setTilesShaking(false);
}

void LoginItemList::setTilesShaking(bool shaking)
{
    for (auto& item : m_itemList)
        item->setShaking(shaking);
}

void LoginItemList::resetItemStatus()
{
    for (auto& item : m_itemList)
        item->setSelected(false);
}

// The tile leaves the screen and m_itemList before the stored data changes. The strong reference
// to self covers the delegate call at the end.
void LoginItemList::btnDeleteClick(const std::shared_ptr<LoginItem>& item)
{
    auto self = protect<LoginItemList>();
    item->removeFromSuperview();
    m_itemList.erase(std::remove(m_itemList.begin(), m_itemList.end(), item), m_itemList.end());
    layoutItems();

    auto defaults = NSUserDefaults::standardUserDefaults();
    if (item->isDemo()) {
        // The flag goes first, so that the change note the store sends finds
        // nothing to rebuild.
        if (item->clientId() == LoginMode::kDemoClientFirst) {
            m_showFirstDemo = false;
            defaults->setBoolForKey(false, kFirstDemoSwitch);
        } else if (item->clientId() == LoginMode::kDemoClientSecond) {
            m_showSecondDemo = false;
            defaults->setBoolForKey(false, kSecondDemoSwitch);
        }
    } else {
        // The stored list is copied so that the matching entry can be replaced and the whole array
        // written back.
        std::vector<Value> list = defaults->arrayForKey(LoginMode::kLoginInfoArray).arrayValue().items();
        auto found = std::find_if(list.begin(), list.end(), [&](const Value& entry) {
            // A match needs both the client id and the user id to be text and to equal this tile's
            // values.
            return stringOf(entry[LoginMode::kInputClientID]) == item->clientId()
                && entry[LoginMode::kInputClientID].isString() && entry[LoginMode::kInputUserID].isString()
                && stringOf(entry[LoginMode::kInputUserID]) == item->accountId();
        });
        if (found != list.end()) {
            // The entry is not deleted: a copy with the shortcut set to "NO" is moved to the end.
            // This keeps the login and its password, rewritten through passwordToSave, while the
            // rebuild skips the tile.
            list.erase(found);
            list.push_back(Value::dictionary({ { LoginMode::kInputUserID, Value(item->accountId()) },
                { LoginMode::kInputPassWord,
                    Value(LoginMode::passwordToSave(item->clientId(), item->accountId(), item->passWord())) },
                { LoginMode::kInputClientID, Value(item->clientId()) },
                { LoginMode::kInputUseShortcut, Value("NO") } }));
            // m_loginArry is updated too, so a later rebuild from memory also leaves the shortcut
            // out.
            m_loginArry = Value(ValueArray(list));
            defaults->setObjectForKey(m_loginArry, LoginMode::kLoginInfoArray);
        }
    }
    defaults->synchronize();
    // The defaults are flushed before their file's permissions are narrowed, so the narrowed file
    // is the one just written.
    LoginMode::restrictToOwner(defaults->filePath());
    if (auto d = m_itemListDelegate.lock())
        d->loginItemDelete(item);
}

void LoginItemList::defaultsDidChanged()
{
    auto defaults = NSUserDefaults::standardUserDefaults();
    // Only a change to either demo switch triggers a rebuild. Changes to the stored login list
    // alone are not picked up here.
    if (defaults->boolForKey(kFirstDemoSwitch) != m_showFirstDemo
        || defaults->boolForKey(kSecondDemoSwitch) != m_showSecondDemo)
        reConstructAttributes();
}
