/*
 * Connects a UIWindow's view tree to an X11 window, or does nothing when X11 headers are absent.
 * `open` creates the X window and its connection state, and `attachToMainRunLoop` hooks the
 * connection's socket and a 30 Hz timer into the main run loop. Both paths call `processEvents`,
 * which drains the X queue and sends touches, wheel steps, keys and clipboard traffic to the
 * window and its first responder. `redraw` renders the tree to an image and pushes it to the
 * server. Drawing stops once `m_closed` is set, and the layer display generation recorded at each
 * draw is used to skip unchanged frames.
 */
#include "Platform/UIKit/UIDesktopWindow.h"

#include "Platform/CoreGraphics/CGImage.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/Foundation/NSTimer.h"
#include "Platform/QuartzCore/CALayer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIViewRendering.h"
#include "Platform/UIKit/UIWindow.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// The X11 build is chosen only when the Xlib header exists; xkbcommon is used for key text only
// when its macro is defined too.
#define CORVELLE_HAS_X11 1
#ifdef CORVELLE_HAS_XKBCOMMON
#include <xkbcommon/xkbcommon.h>
#endif
#endif

#ifdef CORVELLE_HAS_X11

// All X state of one window, owned by `UIDesktopWindow::m_x`; a member at zero or null means that
// part was never created, and the destructor skips it.
struct UIDesktopWindowConnection {
    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;
    Atom deleteMessage = 0;
    Atom clipboard = 0;
    Atom utf8 = 0;
    Atom targets = 0;
    int width = 0;
    int height = 0;
    // Set only by `attachToMainRunLoop`; `handleQueuedEventsLater` reads an empty source as "not
    // attached yet".
    RunLoopSourceRef source;
    std::shared_ptr<NSTimer> timer;
    // The run loop stops watching the socket and the timer stops first, so no callback reaches a
    // display that has already been closed; the GC and window are freed before the display they
    // belong to.
    ~UIDesktopWindowConnection()
    {
        if (source)
            NSRunLoop::mainRunLoop()->removeSource(source);
        if (timer)
            timer->invalidate();
        if (display) {
            if (gc)
                XFreeGC(display, gc);
            if (window)
                XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
};

std::unique_ptr<UIDesktopWindow> UIDesktopWindow::open(const std::shared_ptr<UIWindow>& window, const std::string& name)
{
    // An explicit name wins; an empty name falls back to DISPLAY, and with neither set no
    // connection is tried.
    const char* env = std::getenv("DISPLAY");
    std::string displayName = name.empty() ? (env ? env : "") : name;
    if (!window || displayName.empty())
        return nullptr;
    auto x = std::make_unique<UIDesktopWindowConnection>();
    x->display = XOpenDisplay(displayName.c_str());
    if (!x->display) {
        NSLog("Cannot open display %s; running without a window", displayName.c_str());
        return nullptr;
    }
    CGRect b = window->bounds();
    // Window bounds are truncated to whole pixels, and the X window's size is fixed to them.
    x->width = static_cast<int>(b.size.width);
    x->height = static_cast<int>(b.size.height);
    int screen = DefaultScreen(x->display);
    x->window = XCreateSimpleWindow(x->display, RootWindow(x->display, screen), 0, 0, static_cast<unsigned>(x->width),
        static_cast<unsigned>(x->height), 0, BlackPixel(x->display, screen), WhitePixel(x->display, screen));
    XStoreName(x->display, x->window, "Corvelle");
    // A fixed size: the screens are laid out for 1024 x 768 points.
    XSizeHints hints {};
    hints.flags = PMinSize | PMaxSize;
    // Equal minimum and maximum sizes stop the window manager from resizing the window.
    hints.min_width = hints.max_width = x->width;
    hints.min_height = hints.max_height = x->height;
    XSetWMNormalHints(x->display, x->window, &hints);
    XSelectInput(x->display, x->window,
        ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | KeyPressMask | StructureNotifyMask);
    // The window takes the keyboard when the window manager gives it the focus.
    XWMHints wmHints {};
    wmHints.flags = InputHint;
    wmHints.input = True;
    XSetWMHints(x->display, x->window, &wmHints);
    x->deleteMessage = XInternAtom(x->display, "WM_DELETE_WINDOW", False);
    x->clipboard = XInternAtom(x->display, "CLIPBOARD", False);
    x->utf8 = XInternAtom(x->display, "UTF8_STRING", False);
    x->targets = XInternAtom(x->display, "TARGETS", False);
    // Asking for WM_DELETE_WINDOW makes the desktop's close arrive as a ClientMessage handled in
    // `processEvents`, instead of the server killing the connection.
    XSetWMProtocols(x->display, x->window, &x->deleteMessage, 1);
    x->gc = XCreateGC(x->display, x->window, 0, nullptr);
    XMapWindow(x->display, x->window);
    // Waits until the server has handled the creation and mapping, so errors and the first events
    // come before `open` returns.
    XSync(x->display, False);
    std::unique_ptr<UIDesktopWindow> out(new UIDesktopWindow);
    out->m_x = std::move(x);
    out->m_window = window;
    // The desktop's keyboard is attached: nothing on screen makes room for another.
    UIKeyboard::setHardwareKeyboardAttached(true);
    return out;
}

// Undoes the hardware-keyboard flag that a successful `open` set.
UIDesktopWindow::~UIDesktopWindow() { UIKeyboard::setHardwareKeyboardAttached(false); }

// 0 when no connection exists.
unsigned long UIDesktopWindow::windowId() const { return m_x ? m_x->window : 0; }

void UIDesktopWindow::redraw()
{
    // A window that is gone, or was closed, draws nothing and counts no frame.
    auto window = m_window.lock();
    if (!window || m_closed)
        return;
    auto image = UIViewRenderToImage(*window);
    // Read after rendering: the layout that rendering runs is part of this picture.
    m_drawnGeneration = CALayer::displayGeneration();
    if (!image || !image->CGImage())
        return;
    ++m_framesDrawn;
    const auto& cg = *image->CGImage();
    Visual* visual = DefaultVisual(m_x->display, DefaultScreen(m_x->display));
    int depth = DefaultDepth(m_x->display, DefaultScreen(m_x->display));
    // The drawing engine's pixels are 32-bit native-order words, as a 24-bit true-colour X image expects.
    Data pixels = cg.pixels();
    // The XImage borrows `pixels`' buffer directly; nothing is copied.
    XImage* ximage = XCreateImage(m_x->display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
        reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(cg.width()), static_cast<unsigned>(cg.height()),
        32, static_cast<int>(cg.stride()));
    if (!ximage)
        return;
    XPutImage(m_x->display, m_x->window, m_x->gc, ximage, 0, 0, 0, 0, static_cast<unsigned>(cg.width()),
        static_cast<unsigned>(cg.height()));
    // Clearing the pointer keeps XDestroyImage from freeing a buffer that `pixels` will free
    // itself.
    ximage->data = nullptr;  // owned by `pixels`
    XDestroyImage(ximage);
    XSync(m_x->display, False);
    // XSync can pull pending events into Xlib's queue, where the socket watch no longer sees them.
    handleQueuedEventsLater();
}

void UIDesktopWindow::handleQueuedEventsLater()
{
    // Before attachment there is no run loop to post to; with an empty queue there is nothing to
    // do.
    if (!m_x->source || XQLength(m_x->display) == 0)
        return;
    // The block may run after this window is destroyed; the weak copy of `m_alive` expires then,
    // and the block skips `processEvents`.
    std::weak_ptr<bool> alive = m_alive;
    NSRunLoop::mainRunLoop()->performBlock([this, alive] {
        if (alive.lock())
            processEvents();
    });
}

bool UIDesktopWindow::processEvents()
{
    auto window = m_window.lock();
    if (!window || m_closed)
        return false;
    // Several Expose events in one batch cause a single redraw after the loop.
    bool expose = false;
    bool closeRequested = false;
    while (XPending(m_x->display)) {
        XEvent e;
        XNextEvent(m_x->display, &e);
        switch (e.type) {
        case Expose:
            expose = true;
            break;
        case ButtonPress:
            // Only the first button becomes a touch; buttons 2–7 go to `handleWheel`, which
            // ignores all but 4–7.
            if (e.xbutton.button == Button1) {
                m_pressed = true;
                window->handleTouch(1, UITouchPhaseBegan, CGPointMake(e.xbutton.x, e.xbutton.y));
            } else {
                handleWheel(e.xbutton.button, e.xbutton.state, e.xbutton.x, e.xbutton.y);
            }
            break;
        case MotionNotify:
            // Motion without a prior first-button press, such as one that began outside the
            // window, is not turned into a touch.
            if (m_pressed)
                window->handleTouch(1, UITouchPhaseMoved, CGPointMake(e.xmotion.x, e.xmotion.y));
            break;
        case ButtonRelease:
            // A release is ignored unless its press was seen, so each Ended touch has a Began.
            if (e.xbutton.button == Button1 && m_pressed) {
                m_pressed = false;
                window->handleTouch(1, UITouchPhaseEnded, CGPointMake(e.xbutton.x, e.xbutton.y));
            }
            break;
        case KeyPress:
            handleKey(&e);
            break;
        case SelectionRequest:
            answerSelectionRequest(&e);
            break;
        case SelectionClear:
            // Another client took the clipboard; the text is dropped so it is no longer offered.
            if (e.xselectionclear.selection == m_x->clipboard)
                m_clipboard.clear();
            break;
        case SelectionNotify:
            receivePaste(&e);
            break;
        case MappingNotify:
            // Another keyboard layout: keys are read by the new one.
            XRefreshKeyboardMapping(&e.xmapping);
            break;
        case ClientMessage:
            if (static_cast<Atom>(e.xclient.data.l[0]) == m_x->deleteMessage) {
                // With a handler, closing is left to it and is run after the loop; without one,
                // the window counts as closed at once.
                if (m_closeRequest)
                    closeRequested = true;
                else
                    m_closed = true;
            }
            break;
        default:
            break;
        }
    }
    // Redraws are skipped once a close came in the same batch.
    if (expose && !m_closed)
        redraw();
    // After the events: the handler may end this window.
    if (closeRequested) {
        std::weak_ptr<bool> alive = m_alive;
        // The handler is copied first, so it can replace itself or destroy this window while it
        // runs.
        auto handler = m_closeRequest;
        handler();
        // The handler destroyed this object; no member may be touched after this.
        if (!alive.lock())
            return false;
    }
    return !m_closed;
}

namespace {

// Writes a code point as one to four UTF-8 bytes; for example 0xE9 gives 0xC3 0xA9. Range checking
// is left to the callers.
void appendUtf8(std::string& out, unsigned long c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character a key types, as UTF-8 (empty for keys that type none):
// the keyboard library knows the character of every key symbol; without it,
// Latin-1 symbols are their own code points and others carry theirs.
std::string typedText(KeySym key)
{
    std::string out;
#ifdef CORVELLE_HAS_XKBCOMMON
    char buffer[8] = {};
    // The returned count includes the terminating NUL, so n > 1 means at least one byte, and n ==
    // 2 means a single byte.
    int n = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(key), buffer, sizeof buffer);
    // Control characters (a return, a tab, Delete) are keys of their own, not text.
    if (n > 1 && !(n == 2 && (static_cast<unsigned char>(buffer[0]) < 0x20 || buffer[0] == 0x7F)))
        out.assign(buffer, static_cast<size_t>(n - 1));
#else
    // Latin-1 keysyms equal their code points; keysyms 0x01000000 plus a code point carry Unicode,
    // so 0x010020AC types U+20AC.
    if ((key >= 0x20 && key <= 0x7E) || (key >= 0xA0 && key <= 0xFF))
        appendUtf8(out, key);
    else if ((key & 0xFF000000) == 0x01000000 && (key & 0xFFFFFF) >= 0xA0 && (key & 0xFFFFFF) <= 0x10FFFF)
        appendUtf8(out, key & 0xFFFFFF);
#endif
    return out;
}

// Text from another program, kept to whole UTF-8 characters and the control
// characters text has (line ends, tabs): nothing else reaches the inputs.
// Latin-1 text is converted.
std::string cleanPastedText(const unsigned char* data, size_t size, bool latin1)
{
    std::string out;
    for (size_t i = 0; i < size;) {
        unsigned char b = data[i];
        if (b == '\r') {
            // Line ends of every kind become the one the inputs know.
            out += '\n';
            // A CR LF pair becomes one newline; a lone CR becomes one too.
            i += i + 1 < size && data[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (latin1 || b < 0x80) {
            // Drops other C0 controls, DEL and the C1 range 0x80–0x9F; Latin-1 bytes from 0xA0 are
            // re-encoded as two-byte UTF-8.
            if ((b >= 0x20 && b != 0x7F) || b == '\n' || b == '\t' || b >= 0xA0)
                appendUtf8(out, b);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length; continuation bytes, 0xC0 and 0xC1 get 0, so
        // they are skipped one byte at a time.
        size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        bool whole = n > 0 && i + n <= size;
        unsigned long c = n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        // Decodes while checking continuation bytes; for E2 82 AC, c goes 0x2, then 0x82, then
        // 0x20AC, and all three bytes are kept.
        for (size_t k = 1; whole && k < n; ++k) {
            whole = (data[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (data[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode are not characters.
        whole = whole && !(n == 3 && c < 0x800) && !(n == 4 && (c < 0x10000 || c > 0x10FFFF))
            && !(c >= 0xD800 && c <= 0xDFFF);
        if (whole) {
            out.append(reinterpret_cast<const char*>(data + i), n);
            i += n;
        } else {
            // Only the bad lead byte is skipped; the next bytes are judged again on their own.
            ++i;
        }
    }
    return out;
}

}  // namespace

void UIDesktopWindow::handleWheel(unsigned button, unsigned state, double x, double y)
{
    auto window = m_window.lock();
    // Only buttons 4 to 7 are wheel steps; others do nothing.
    if (!window || button < Button4 || button > 7)
        return;
    // Buttons 4 and 5 are the wheel up and down, 6 and 7 left and right.
    CGFloat step = static_cast<CGFloat>(kWheelStep);
    CGPoint delta = button == Button4 ? CGPointMake(0, -step)
        : button == Button5           ? CGPointMake(0, step)
        : button == 6                 ? CGPointMake(-step, 0)
                                      : CGPointMake(step, 0);
    // Shift turns a vertical step sideways: (0, 40) becomes (40, 0), so down scrolls right.
    if ((state & ShiftMask) && delta.x == 0)
        delta = CGPointMake(delta.y, 0);
    // Walks up from the innermost view under the pointer; a scroll view already at its edge passes
    // the step to an outer one, and if none can scroll the step is dropped.
    for (auto v = window->hitTestWithEvent(CGPointMake(x, y), nullptr); v; v = v->superview()) {
        auto scroll = std::dynamic_pointer_cast<UIScrollView>(v);
        if (scroll && scroll->canScrollByWheel(delta)) {
            scroll->scrollByWheel(delta);
            return;
        }
    }
}

void UIDesktopWindow::handleKey(const void* event)
{
    auto window = m_window.lock();
    if (!window)
        return;
    XKeyEvent key = static_cast<const XEvent*>(event)->xkey;
    char text[32] = {};
    KeySym sym = 0;
    // One byte is held back, keeping `text` NUL-terminated.
    int length = XLookupString(&key, text, sizeof text - 1, &sym, nullptr);
    bool shift = key.state & ShiftMask;
    bool control = key.state & ControlMask;
    auto responder = UIResponder::currentFirstResponder();
    // Editing keys go only to a first responder that takes text; Return, Backspace, Tab and Escape
    // go to the window in every case.
    auto input = responder && responder->acceptsTextInput() ? responder : nullptr;
    auto edit = [&](UITextEditingKey k) {
        if (input)
            input->handleEditingKey(k, shift);
    };
    switch (sym) {
    case XK_Return:
    case XK_KP_Enter:
        window->handleReturnKey();
        return;
    case XK_BackSpace:
        window->handleBackspace();
        return;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        window->handleTab(shift || sym == XK_ISO_Left_Tab);
        return;
    case XK_Escape:
        window->handleEscape();
        return;
    case XK_Left:
    case XK_KP_Left:
        // Ctrl moves by words, as on the desktop.
        edit(control ? UITextEditingKey::WordLeft : UITextEditingKey::Left);
        return;
    case XK_Right:
    case XK_KP_Right:
        edit(control ? UITextEditingKey::WordRight : UITextEditingKey::Right);
        return;
    case XK_Up:
    case XK_KP_Up:
        edit(UITextEditingKey::Up);
        return;
    case XK_Down:
    case XK_KP_Down:
        edit(UITextEditingKey::Down);
        return;
    case XK_Home:
    case XK_KP_Home:
        edit(UITextEditingKey::LineStart);
        return;
    case XK_End:
    case XK_KP_End:
        edit(UITextEditingKey::LineEnd);
        return;
    case XK_Delete:
    case XK_KP_Delete:
        edit(UITextEditingKey::DeleteForward);
        return;
    default:
        break;
    }
    // Every Ctrl combination ends here, so Ctrl with any other key types nothing.
    if (control) {
        // The letter keys as unshifted, whatever the modifiers made of them.
        KeySym base = XLookupKeysym(&key, 0);
        if (base == XK_a && input)
            input->handleEditingKey(UITextEditingKey::SelectAll, false);
        else if (base == XK_c || base == XK_x)
            copySelection(base == XK_x, key.time);
        else if (base == XK_v && input)
            requestPaste(key.time);
        return;
    }
    // Alt with a key is a command for the desktop, not a letter.
    if (key.state & Mod1Mask)
        return;
    std::string typed = typedText(sym);
    // Keys whose symbol is no character (the keypad's digits) type what the keyboard map gives them.
    if (typed.empty() && length == 1 && text[0] >= 0x20 && text[0] < 0x7F)
        typed.assign(text, 1);
    if (!typed.empty())
        window->handleText(typed);
}

void UIDesktopWindow::copySelection(bool cut, unsigned long time)
{
    auto responder = UIResponder::currentFirstResponder();
    if (!responder || !responder->acceptsTextInput())
        return;
    std::string text = responder->selectedText();
    if (text.empty())
        return;
    // The server can refuse ownership, for example for an out-of-date time, so ownership is read
    // back before the text is kept.
    XSetSelectionOwner(m_x->display, m_x->clipboard, m_x->window, time);
    if (XGetSelectionOwner(m_x->display, m_x->clipboard) != m_x->window)
        return;
    m_clipboard = std::move(text);
    // The selection goes as a typed deletion does, if the input's delegate lets it.
    if (cut)
        responder->deleteBackward();
}

void UIDesktopWindow::requestPaste(unsigned long time)
{
    // Each paste has a property of its own, so that two in flight never read each other's text.
    constexpr unsigned kProperties = 8;
    // Names cycle through eight properties: the ninth paste, with count 8, reuses the property of
    // the first.
    std::string name = "CORVELLE_PASTE_" + std::to_string(m_pasteCount++ % kProperties);
    Atom property = XInternAtom(m_x->display, name.c_str(), False);
    // An owner that never answered leaves its requests here: the oldest go.
    while (m_pastes.size() >= kProperties)
        m_pastes.pop_front();
    // The target is the first responder at the time of the key press; `receivePaste` pastes only
    // if it still has the keys.
    m_pastes.push_back({ property, UIResponder::currentFirstResponder() });
    // The owner (this window too) answers through the server; the text arrives as a SelectionNotify.
    XDeleteProperty(m_x->display, m_x->window, property);
    XConvertSelection(m_x->display, m_x->clipboard, m_x->utf8, property, m_x->window, time);
    XFlush(m_x->display);
}

void UIDesktopWindow::answerSelectionRequest(const void* event)
{
    const XSelectionRequestEvent& request = static_cast<const XEvent*>(event)->xselectionrequest;
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = request.display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // Starts as a refusal; it is changed only when the text or target list was written.
    reply.xselection.property = None;
    // Old clients name no property: the target's name is used then.
    Atom property = request.property == None ? request.target : request.property;
    // What fits in one request is given; a bigger transfer would need the incremental protocol.
    size_t limit = static_cast<size_t>(XMaxRequestSize(m_x->display)) * 4 - 64;
    // Answers only for the clipboard this window owns while it has text; all other requests get
    // the refusal.
    if (request.selection == m_x->clipboard && request.owner == m_x->window && !m_clipboard.empty()) {
        if (request.target == m_x->targets) {
            Atom offered[] = { m_x->targets, m_x->utf8 };
            // TARGETS lists the two atoms this window can convert to, as 32-bit items.
            XChangeProperty(m_x->display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<const unsigned char*>(offered), 2);
            reply.xselection.property = property;
        } else if (request.target == m_x->utf8 && m_clipboard.size() <= limit) {
            XChangeProperty(m_x->display, request.requestor, property, m_x->utf8, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(m_clipboard.data()), static_cast<int>(m_clipboard.size()));
            reply.xselection.property = property;
        }
    }
    // A reply is sent every time, refusal included, so the requestor is not left waiting.
    XSendEvent(m_x->display, request.requestor, False, NoEventMask, &reply);
    XFlush(m_x->display);
}

void UIDesktopWindow::receivePaste(const void* event)
{
    const XSelectionEvent& notice = static_cast<const XEvent*>(event)->xselection;
    // Ignores notices for other selections or windows, and notices that come when no paste is
    // pending.
    if (notice.selection != m_x->clipboard || notice.requestor != m_x->window || m_pastes.empty())
        return;
    // Owners answer in the order asked; a refusal names no property.
    Paste paste = m_pastes.front();
    // Each notice uses up the oldest request, refusals included, so the queue stays matched to
    // answers in order.
    m_pastes.pop_front();
    auto target = paste.target.lock();
    if (notice.property == None)
        return;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads the whole property, and the True argument deletes it on the server once read.
    int status = XGetWindowProperty(m_x->display, m_x->window, notice.property, 0, LONG_MAX / 4, True, AnyPropertyType,
        &type, &format, &count, &after, &data);
    std::string text;
    // Only 8-bit UTF8_STRING or STRING data is used; STRING is Latin-1 and is converted.
    if (status == Success && data && format == 8 && (type == m_x->utf8 || type == XA_STRING))
        text = cleanPastedText(data, count, type == XA_STRING);
    if (data)
        XFree(data);
    // Only into the input that asked, and only while it still has the keys.
    if (!text.empty() && target && target == UIResponder::currentFirstResponder() && target->acceptsTextInput())
        target->paste(text);
}

bool UIDesktopWindow::processEventsAfterRoundTrip()
{
    if (m_closed)
        return false;
    // The round trip makes the server send everything caused so far, which Xlib then queues for
    // the loop below.
    XSync(m_x->display, False);
    return processEvents();
}

void UIDesktopWindow::attachToMainRunLoop()
{
    auto loop = NSRunLoop::mainRunLoop();
    // The socket becoming readable triggers event handling; events Xlib has already queued are
    // handled by `handleQueuedEventsLater`.
    m_x->source = loop->addFileDescriptor(
        ConnectionNumber(m_x->display), RunLoopFileReadable, [this](int, unsigned) { processEvents(); });
    // At most thirty pictures a second, and none while the tree shows what it showed.
    m_x->timer = NSTimer::timerWithTimeInterval(1.0 / 30, true, [this](NSTimer&) {
        processEvents();
        // An unchanged display generation means the tree looks as it did at the last draw, so the
        // frame is skipped.
        if (CALayer::displayGeneration() != m_drawnGeneration)
            redraw();
    });
    loop->addTimer(m_x->timer, NSRunLoopCommonModes);
    // The first frame is drawn at once, and events queued during `open` are scheduled, as the
    // socket may not signal for them.
    redraw();
    handleQueuedEventsLater();
}

std::shared_ptr<UIImage> UIDesktopWindow::captureFromServer() const
{
    if (!m_x)
        return nullptr;
    // Reads the whole window at its creation size, one pixel at a time through XGetPixel.
    XImage* ximage = XGetImage(m_x->display, m_x->window, 0, 0, static_cast<unsigned>(m_x->width),
        static_cast<unsigned>(m_x->height), AllPlanes, ZPixmap);
    if (!ximage)
        return nullptr;
    size_t stride = static_cast<size_t>(m_x->width) * 4;
    Data pixels(stride * static_cast<size_t>(m_x->height));
    for (int y = 0; y < m_x->height; ++y)
        for (int x = 0; x < m_x->width; ++x) {
            // The server's pixels have no alpha, so each one is made opaque.
            uint32_t p = static_cast<uint32_t>(XGetPixel(ximage, x, y)) | 0xFF000000u;
            std::memcpy(pixels.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, &p, 4);
        }
    XDestroyImage(ximage);
    auto cg = std::make_shared<const CGImage>(
        static_cast<size_t>(m_x->width), static_cast<size_t>(m_x->height), false, std::move(pixels), stride);
    return UIImage::imageWithCGImage(cg);
}

#else

// Without Xlib, `open` always returns null, the other methods do nothing, and they return 0, false
// or null.
struct UIDesktopWindowConnection { };

std::unique_ptr<UIDesktopWindow> UIDesktopWindow::open(const std::shared_ptr<UIWindow>&, const std::string&)
{
    return nullptr;
}
UIDesktopWindow::~UIDesktopWindow() = default;
unsigned long UIDesktopWindow::windowId() const { return 0; }
void UIDesktopWindow::redraw() { }
bool UIDesktopWindow::processEvents() { return false; }
bool UIDesktopWindow::processEventsAfterRoundTrip() { return false; }
void UIDesktopWindow::attachToMainRunLoop() { }
void UIDesktopWindow::handleQueuedEventsLater() { }
void UIDesktopWindow::handleKey(const void*) { }
void UIDesktopWindow::handleWheel(unsigned, unsigned, double, double) { }
void UIDesktopWindow::copySelection(bool, unsigned long) { }
void UIDesktopWindow::requestPaste(unsigned long) { }
void UIDesktopWindow::answerSelectionRequest(const void*) { }
void UIDesktopWindow::receivePaste(const void*) { }
std::shared_ptr<UIImage> UIDesktopWindow::captureFromServer() const { return nullptr; }

#endif
