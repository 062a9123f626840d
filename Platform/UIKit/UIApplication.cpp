/*
 * Carries the shared application through its life cycle, opens web and mail links through GIO,
 * gives the status bar and screen geometry, and drives the main run loop. Each state change tells
 * the delegate first and then posts a notification through the default center with the application
 * as sender. The state checks make a repeated call do nothing, and background and foreground both
 * pass through the inactive state. UIApplicationMain launches, optionally opens a desktop window
 * and runs the main loop in the current event mode until terminate sets the terminated flag.
 */
#include "Platform/UIKit/UIApplication.h"

#include "Platform/UIKit/UIDesktopWindow.h"

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"

#include <gio/gio.h>

#include <cstdlib>
#include <unistd.h>

namespace {
std::shared_ptr<UIApplication> s_application;

// Lowercases only the URL's characters, so `scheme` must be given in lowercase, and a colon must
// follow it at once. For scheme "https", "HTTPS:x" matches, but "https" (no colon) and "httpsx:"
// do not. This is also why "http" never matches an https URL.
bool hasScheme(const std::string& url, const std::string& scheme)
{
    if (url.size() <= scheme.size() || url[scheme.size()] != ':')
        return false;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    return true;
}
}

// Created on first use; after resetSharedApplication the next call makes a fresh object in its
// default state.
std::shared_ptr<UIApplication> UIApplication::sharedApplication()
{
    if (!s_application)
        s_application = std::make_shared<UIApplication>();
    return s_application;
}

void UIApplication::resetSharedApplication() { s_application.reset(); }

void UIApplication::post(const std::string& name)
{
    NSNotificationCenter::defaultCenter().postNotificationName(name, {}, {}, shared_from_this());
}

bool UIApplication::launch(const Value& options)
{
    // Holds the application alive while the delegate and observers run; shared_from_this needs it
    // to be owned by a shared_ptr, as sharedApplication makes it.
    auto keep = shared_from_this();
    // With no delegate, launch reports success. The notification and the move to active happen
    // even when the delegate returns false.
    bool ok = m_delegate ? m_delegate->applicationDidFinishLaunchingWithOptions(*this, options) : true;
    post(UIApplicationDidFinishLaunchingNotification);
    becomeActive();
    return ok;
}

// Only an active application resigns, so a second call tells nobody.
void UIApplication::resignActive()
{
    if (m_state != UIApplicationStateActive)
        return;
    m_state = UIApplicationStateInactive;
    if (m_delegate)
        m_delegate->applicationWillResignActive(*this);
    post(UIApplicationWillResignActiveNotification);
}

void UIApplication::enterBackground()
{
    // Resigning first means an active application reports will-resign-active before
    // did-enter-background; from inactive it adds nothing.
    resignActive();
    if (m_state == UIApplicationStateBackground)
        return;
    m_state = UIApplicationStateBackground;
    if (m_delegate)
        m_delegate->applicationDidEnterBackground(*this);
    post(UIApplicationDidEnterBackgroundNotification);
}

void UIApplication::enterForeground()
{
    // Only from background; it passes through inactive so that will-enter-foreground comes before
    // did-become-active.
    if (m_state != UIApplicationStateBackground)
        return;
    m_state = UIApplicationStateInactive;
    if (m_delegate)
        m_delegate->applicationWillEnterForeground(*this);
    post(UIApplicationWillEnterForegroundNotification);
    becomeActive();
}

void UIApplication::becomeActive()
{
    if (m_state == UIApplicationStateActive)
        return;
    m_state = UIApplicationStateActive;
    if (m_delegate)
        m_delegate->applicationDidBecomeActive(*this);
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::terminate()
{
    // The flag is set before calling out, so a delegate or observer that calls terminate again
    // returns at once.
    if (m_terminated)
        return;
    m_terminated = true;
    auto keep = shared_from_this();
    if (m_delegate)
        m_delegate->applicationWillTerminate(*this);
    post(UIApplicationWillTerminateNotification);
    // A stop asked of a loop that is not running would cut short its next run, whoever runs it.
    if (auto loop = NSRunLoop::mainRunLoop(); loop->isRunning())
        loop->stop();
}

void UIApplication::requestTermination()
{
    if (m_terminated)
        return;
    auto keep = shared_from_this();
    // A false answer leaves the application running and unterminated.
    if (m_delegate && !m_delegate->applicationShouldTerminate(*this))
        return;
    terminate();
}

void UIApplication::simulateMemoryWarning()
{
    auto keep = shared_from_this();
    if (m_delegate)
        m_delegate->applicationDidReceiveMemoryWarning(*this);
    post(UIApplicationDidReceiveMemoryWarningNotification);
    // Each window's root controller tree hears of the warning after the delegate and observers.
    for (auto& w : windows())
        if (auto root = w->rootViewController())
            root->didReceiveMemoryWarningTree();
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const { return UIWindow::allWindows(); }

std::shared_ptr<UIWindow> UIApplication::keyWindow() const { return UIWindow::keyWindow(); }

bool UIApplication::canOpenURL(const std::string& url) const
{
    // Only web and mail links leave the application; the desktop must have a handler for the scheme.
    std::string scheme;
    for (const char* s : { "http", "https", "mailto" })
        if (hasScheme(url, s))
            scheme = s;
    if (scheme.empty())
        return false;
    // GIO returns a new reference; it is released at once because only its presence matters.
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (!handler)
        return false;
    g_object_unref(handler);
    return true;
}

bool UIApplication::openURL(const std::string& url)
{
    if (!canOpenURL(url)) {
        NSLog("cannot open url %@", url);
        return false;
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        // Falls back to "?" when GIO set no error.
        NSLog("cannot open url %@: %@", url, std::string(error ? error->message : "?"));
        g_clear_error(&error);
        return false;
    }
    // Only URLs GIO launched are recorded.
    m_openedURLs.push_back(url);
    NSLog("open url %@", url);
    return true;
}

void UIApplication::setNetworkActivityIndicatorVisible(bool on)
{
    // An unchanged value redraws nothing; a change marks every window, since each draws the
    // indicator in its status bar.
    if (on == m_networkActivity)
        return;
    m_networkActivity = on;
    for (const auto& window : UIWindow::allWindows())
        window->setNeedsDisplay();
}

// A 20-point bar across the screen's 1024-point width, or an empty rect while hidden.
CGRect UIApplication::statusBarFrame() const { return m_statusBarHidden ? CGRectZero : CGRectMake(0, 0, 1024, 20); }

namespace {
// Counts nested drags; extra ends are ignored, so the count never drops below zero.
int s_trackingDrags = 0;
}

const NSRunLoopMode& UIApplication::eventRunLoopMode()
{
    return s_trackingDrags > 0 ? UITrackingRunLoopMode : NSDefaultRunLoopMode;
}

void UIApplication::beginEventTracking() { ++s_trackingDrags; }

void UIApplication::endEventTracking()
{
    if (s_trackingDrags > 0)
        --s_trackingDrags;
}

// argc and argv are not read, and the status returned is always 0.
int UIApplicationMain(int, char**, std::shared_ptr<UIApplicationDelegate> delegate)
{
    auto app = UIApplication::sharedApplication();
    app->setDelegate(std::move(delegate));
    auto loop = NSRunLoop::mainRunLoop();
    // Keeps the loop waiting when nothing is scheduled, as the platform's main loop never runs dry.
    auto keepAlive = loop->addSource({}, { NSDefaultRunLoopMode, UITrackingRunLoopMode });
    app->launch();
    // A null result means no desktop, and the loop runs headless.
    std::unique_ptr<UIDesktopWindow> desktop = UIDesktopWindow::open(app->keyWindow());
    if (desktop) {
        desktop->setCloseRequestHandler([] { UIApplication::sharedApplication()->requestTermination(); });
        desktop->attachToMainRunLoop();
    }
    // Each pass runs the loop until it returns, for example after terminate stops it, and reads
    // the mode again, so a drag that began or ended changes the mode on the next pass.
    while (!app->hasTerminated()) {
        if (desktop && desktop->isClosed()) {
            // A closed desktop window terminates directly, without asking the delegate.
            app->terminate();
            break;
        }
        loop->runMode(UIApplication::eventRunLoopMode(), NSRunLoopDistantFuture);
    }
    desktop.reset();
    loop->removeSource(keepAlive);
    return 0;
}

UIScreen& UIScreen::mainScreen()
{
    static UIScreen screen;
    return screen;
}

CGRect UIScreen::applicationFrame() const
{
    CGRect status = UIApplication::sharedApplication()->statusBarFrame();
    // With the bar showing this is (0, 20, 1024, 748); hidden, it is the full 768-point height.
    return CGRectMake(0, status.size.height, 1024, 768 - status.size.height);
}

UIDevice& UIDevice::currentDevice()
{
    static UIDevice device;
    return device;
}

std::string UIDevice::name() const
{
    char host[256] = {};
    // Passing one byte less than the buffer keeps its last byte zero, so the name stays
    // terminated; a failure or empty name gives "iPad".
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        return "iPad";
    return host;
}

// strtof reads the leading number and ignores the rest, so "5.1" gives 5.1f.
float UIDeviceSystemVersionValue() { return std::strtof(UIDevice::currentDevice().systemVersion().c_str(), nullptr); }
