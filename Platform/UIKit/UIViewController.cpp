/*
 * Runs each view controller's life cycle: loading its view on first use, releasing it on memory
 * warnings, finding parents and presenters, making paired appearance calls, and presenting or
 * dismissing modal screens. A presenter holds what it presents strongly in m_presented, and the
 * presented screen points back weakly through m_presenting. A presented view is wrapped in a
 * container added to the window, and full-screen styles hide the layers beneath it until dismissal
 * shows them again. Appearance runs in two steps: beginAppearanceTransition makes the will-calls
 * at once, and endAppearanceTransition, deferred by afterTransition, makes the did-calls, each
 * passing on to visible children after the controller itself.
 */
#include "Platform/UIKit/UIViewController.h"
#include "Platform/Foundation/MainThreadCheck.h"

#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UITabBarController.h"
#include "Platform/UIKit/UIWindow.h"

UIViewController::UIViewController() = default;

// If a presented controller is destroyed without being dismissed, this shows again whatever it hid
// and takes its container out of the window.
UIViewController::~UIViewController()
{
    uncoverBeneath();
    if (m_presentationContainer)
        m_presentationContainer->removeFromSuperview();
}

// Walks from the host up the m_presenting chain. For example, when root R presents A full-screen
// and A presents B full-screen, B's call hides A's container and then R's own view.
void UIViewController::coverBeneath(const std::shared_ptr<UIViewController>& host, UIView& window)
{
    // A full-screen presentation covers the whole window: the screens beneath
    // it (the root's, and the presentations under this one, a sheet's dimmed
    // presenter too) are not drawn while it stands, so where the presented
    // screen draws nothing the window's own background shows, never them.
    for (auto below = host; below; below = below->m_presenting.lock()) {
        // The root has no container, so its view stands in, but only if already loaded; calling
        // view() here would load it just to hide it.
        auto layer = below->m_presentationContainer;
        if (!layer && below->isViewLoaded())
            layer = below->view();
        // A layer that is not a direct subview of this window, or that an earlier presentation
        // already hid, is skipped, so uncoverBeneath shows again only what this call hid.
        if (!layer || layer->superview().get() != &window || layer->isHidden())
            continue;
        layer->setHidden(true);
        m_coveredViews.push_back(layer);
    }
}

void UIViewController::uncoverBeneath()
{
    // Layers freed in the meantime are skipped through the weak references.
    for (auto& covered : m_coveredViews)
        if (auto layer = covered.lock())
            layer->setHidden(false);
    // Clearing the list makes a second call, such as the destructor after a dismissal, do nothing.
    m_coveredViews.clear();
}

std::shared_ptr<UIView> UIViewController::view()
{
    FOUNDATION_CHECK_MAIN_THREAD();
    // loadView is expected to call setView; if an override leaves m_view null, a plain view of the
    // application frame is used. viewDidLoad runs again on the next access after an unload.
    if (!m_view) {
        loadView();
        if (!m_view)
            m_view = std::make_shared<UIView>(UIScreen::mainScreen().applicationFrame());
        m_view->setViewController(weak_from_this());
        viewDidLoad();
    }
    return m_view;
}

void UIViewController::setView(std::shared_ptr<UIView> view)
{
    if (m_view)
        m_view->setViewController({});
    m_view = std::move(view);
    if (m_view)
        m_view->setViewController(weak_from_this());
}

void UIViewController::loadView() { setView(std::make_shared<UIView>(UIScreen::mainScreen().applicationFrame())); }

void UIViewController::didReceiveMemoryWarning()
{
    // A view still in a window is kept; only a loaded view that is off screen is released, and the
    // next call to view() loads it again.
    if (!m_view || m_view->window())
        return;
    viewWillUnload();
    m_view->setViewController({});
    m_view.reset();
    viewDidUnload();
}

void UIViewController::didReceiveMemoryWarningTree()
{
    // Holds this controller alive while children and the presented screen handle the warning; they
    // go first, then this controller.
    auto keep = shared_from_this();
    for (auto& child : allChildren())
        child->didReceiveMemoryWarningTree();
    if (m_presented)
        m_presented->didReceiveMemoryWarningTree();
    didReceiveMemoryWarning();
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const
{
    // The controller's own presentation wins; otherwise the nearest ancestor's is returned, so a
    // tab's child reports what its tab bar controller presents.
    if (m_presented)
        return m_presented;
    for (auto c = m_parent.lock(); c; c = c->m_parent.lock())
        if (c->m_presented)
            return c->m_presented;
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const
{
    if (auto p = m_presenting.lock())
        return p;
    for (auto c = m_parent.lock(); c; c = c->m_parent.lock())
        if (auto p = c->m_presenting.lock())
            return p;
    return nullptr;
}

UIInterfaceOrientation UIViewController::interfaceOrientation() const
{
    return UIApplication::sharedApplication()->statusBarOrientation();
}

void UIViewController::setTitle(const std::string& title)
{
    // Items that already exist take the new title; items made later copy m_title when they are
    // created.
    m_title = title;
    if (m_navigationItem)
        m_navigationItem->setTitle(title);
    if (m_tabBarItem)
        m_tabBarItem->title = title;
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem()
{
    if (!m_navigationItem) {
        m_navigationItem = std::make_shared<UINavigationItem>(m_title);
    }
    return m_navigationItem;
}

std::shared_ptr<UITabBarItem> UIViewController::tabBarItem()
{
    if (!m_tabBarItem) {
        m_tabBarItem = std::make_shared<UITabBarItem>();
        // Example: a navigation controller with no title whose first screen is titled "Inbox" gets
        // the tab title "Inbox". The title is copied once, so later changes to the first screen's
        // title do not reach the tab.
        m_tabBarItem->title = m_title;
        // A navigation controller without a title of its own shows its first screen's in a tab.
        if (auto nav = dynamic_cast<UINavigationController*>(this);
            nav && m_title.empty() && !nav->viewControllers().empty())
            m_tabBarItem->title = nav->viewControllers().front()->title();
    }
    return m_tabBarItem;
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const
{
    for (auto p = m_parent.lock(); p; p = p->m_parent.lock())
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p))
            return nav;
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const
{
    for (auto p = m_parent.lock(); p; p = p->m_parent.lock())
        if (auto tab = std::dynamic_pointer_cast<UITabBarController>(p))
            return tab;
    return nullptr;
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const
{
    // Goes to the view's superview, not to the parent controller; it is null when no view is
    // loaded or the view has no superview.
    if (m_view)
        if (auto s = m_view->superview())
            return s;
    return nullptr;
}

void UIViewController::afterTransition(bool animated, std::function<void()> fn)
{
    if (!animated) {
        fn();
        return;
    }
    // Scheduled in the common run-loop modes, so it also fires while the run loop is tracking
    // touches.
    auto timer = NSTimer::timerWithTimeInterval(kTransitionDuration, false, [fn = std::move(fn)](NSTimer&) { fn(); });
    NSRunLoop::currentRunLoop()->addTimer(timer, NSRunLoopCommonModes);
}

void UIViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    auto keep = shared_from_this();
    if (appearing) {
        // Repeated begin calls in the same direction return here, which keeps will-calls and
        // did-calls paired.
        if (m_appearState == AppearState::Appearing || m_appearState == AppearState::Appeared)
            return;
        // Forces the view to load so that viewDidLoad comes before viewWillAppear.
        view();
        m_appearState = AppearState::Appearing;
        m_pendingAnimated = animated;
        // Marks the callback as made by a transition and restores the earlier value on leaving
        // scope, so nested calls leave the flag correct.
        AppearanceCall call(*this);
        viewWillAppear(animated);
    } else {
        if (m_appearState == AppearState::Disappearing || m_appearState == AppearState::Disappeared)
            return;
        m_appearState = AppearState::Disappearing;
        m_pendingAnimated = animated;
        AppearanceCall call(*this);
        viewWillDisappear(animated);
    }
    for (auto& child : visibleChildren())
        child->beginAppearanceTransition(appearing, animated);
}

void UIViewController::endAppearanceTransition()
{
    auto keep = shared_from_this();
    // Only a controller in Appearing or Disappearing state finishes; otherwise nothing happens,
    // not even for the children. The animated flag is the one saved at begin.
    if (m_appearState == AppearState::Appearing) {
        m_appearState = AppearState::Appeared;
        AppearanceCall call(*this);
        viewDidAppear(m_pendingAnimated);
    } else if (m_appearState == AppearState::Disappearing) {
        m_appearState = AppearState::Disappeared;
        AppearanceCall call(*this);
        viewDidDisappear(m_pendingAnimated);
    } else {
        return;
    }
    for (auto& child : visibleChildren())
        child->endAppearanceTransition();
}

void UIViewController::presentViewControllerAnimatedCompletion(
    const std::shared_ptr<UIViewController>& controller, bool animated, std::function<void()> completion)
{
    FOUNDATION_CHECK_MAIN_THREAD();
    // A null controller, or one already presented elsewhere, is ignored.
    if (!controller || controller->m_presenting.lock())
        return;
    // A screen inside containers presents through the ancestor that fills the
    // window (the tab bar controller hears the appearance calls and is the
    // presenter); then from the top of what is already presented.
    auto host = sharedController();
    // Unless the style is current-context, the host climbs to the topmost ancestor and then down
    // to the top of the presented chain. Example: tab child T under tab bar B, which already
    // presents A: presenting from T makes A the host.
    if (controller->modalPresentationStyle() != UIModalPresentationCurrentContext)
        while (auto parent = host->parentViewController())
            host = parent;
    while (host->m_presented)
        host = host->m_presented;
    auto window = host->isViewLoaded() ? host->view()->window() : nullptr;
    // With no window anywhere, the container is built but never added, and its bounds fall back to
    // the screen's.
    if (!window)
        window = UIWindow::keyWindow();
    host->m_presented = controller;
    controller->m_presenting = host;

    CGRect whole = window ? window->bounds() : UIScreen::mainScreen().bounds();
    bool sheet = controller->modalPresentationStyle() == UIModalPresentationFormSheet
        || controller->modalPresentationStyle() == UIModalPresentationPageSheet;
    auto container = std::make_shared<UIView>(whole);
    container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto view = controller->view();
    if (sheet) {
        container->setAlpha(1);
        // The screen behind a sheet is dimmed and takes no touches.
        auto dim = std::make_shared<UIView>(whole);
        dim->setTag(-1);
        dim->setBackgroundColor(UIColor::colorWithWhiteAlpha(0, 0.4f));
        dim->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->addSubview(dim);
        // Page sheets are 768 wide and full height. Example: with 1024x768 bounds, a form sheet
        // sits at (242, 74) and a page sheet at (128, 0).
        CGFloat w = controller->modalPresentationStyle() == UIModalPresentationPageSheet ? 768 : kFormSheetWidth;
        CGFloat h = controller->modalPresentationStyle() == UIModalPresentationPageSheet ? whole.size.height
                                                                                         : kFormSheetHeight;
        auto sheetView
            = std::make_shared<UIView>(CGRectMake((whole.size.width - w) / 2, (whole.size.height - h) / 2, w, h));
        sheetView->setClipsToBounds(true);
        sheetView->layer()->setCornerRadius(6);
        view->setFrame(sheetView->bounds());
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        sheetView->addSubview(view);
        container->addSubview(sheetView);
    } else {
        // With wantsFullScreenLayout the view takes the whole window bounds; otherwise it takes
        // the application frame, which leaves out the status bar.
        CGRect frame = controller->wantsFullScreenLayout() ? whole : UIScreen::mainScreen().applicationFrame();
        view->setFrame(frame);
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        container->addSubview(view);
    }
    controller->m_presentationContainer = container;

    // The host stays visible under a sheet's dimming, so it gets no disappear calls; a full-screen
    // host does get them.
    if (!sheet)
        host->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    if (window) {
        window->addSubview(container);
        if (!sheet)
            controller->coverBeneath(host, *window);
    }
    // Weak references let the deferred block skip a controller freed before it runs; the presented
    // screen ends first, then the host.
    std::weak_ptr<UIViewController> weakHost = host, weakPresented = controller;
    afterTransition(animated, [weakHost, weakPresented, sheet, completion] {
        if (auto p = weakPresented.lock())
            p->endAppearanceTransition();
        if (auto h = weakHost.lock(); h && !sheet)
            h->endAppearanceTransition();
        if (completion)
            completion();
    });
}

void UIViewController::dismissViewControllerAnimatedCompletion(bool animated, std::function<void()> completion)
{
    // Sent to a presented controller, it asks its presenter to dismiss it.
    auto target = sharedController();
    // Climbs to the nearest controller that presents something; if none presents, the caller is
    // treated as the presented screen and its presenter is used.
    while (!target->m_presented && target->parentViewController())
        target = target->parentViewController();
    if (!target->m_presented) {
        target = target->presentingViewController();
        if (!target) {
            // With nothing to dismiss, the completion runs at once and synchronously.
            if (completion)
                completion();
            return;
        }
    }
    auto presented = target->m_presented;
    // Whatever the presented controller presents goes with it.
    if (presented->m_presented)
        presented->dismissViewControllerAnimatedCompletion(false, nullptr);
    bool sheet = presented->modalPresentationStyle() == UIModalPresentationFormSheet
        || presented->modalPresentationStyle() == UIModalPresentationPageSheet;
    // The will-calls come first, then the layers beneath are shown again and the container is
    // removed. The links are cleared at once, so a new presentation can start before the deferred
    // did-calls run.
    presented->beginAppearanceTransition(false, animated);
    if (!sheet)
        target->beginAppearanceTransition(true, animated);
    presented->uncoverBeneath();
    if (presented->m_presentationContainer) {
        presented->m_presentationContainer->removeFromSuperview();
        presented->m_presentationContainer.reset();
    }
    if (presented->isViewLoaded())
        presented->view()->removeFromSuperview();
    target->m_presented.reset();
    presented->m_presenting.reset();
    std::weak_ptr<UIViewController> weakTarget = target;
    // The block holds the presented controller strongly, so its did-disappear still runs after the
    // target has let it go.
    afterTransition(animated, [weakTarget, presented, sheet, completion] {
        presented->endAppearanceTransition();
        if (auto t = weakTarget.lock(); t && !sheet)
            t->endAppearanceTransition();
        if (completion)
            completion();
    });
}
