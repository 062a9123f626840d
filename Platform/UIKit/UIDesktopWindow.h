#pragma once

// The application's window on a desktop: when an X display is available the
// window appears as a real window of its size, redrawn from the view tree
// whenever the main run loop has nothing else to do and something changed
// (at most thirty times a second). Mouse presses, drags and releases of the
// first button arrive as touches of one finger, in window points. The wheel
// (and a touchpad's scrolling) scrolls the innermost scroll view under the
// pointer that has room that way; Shift turns the wheel sideways. The
// desktop's keyboard is the tablet's hardware keyboard: no on-screen keyboard
// shows, keys are typed into the first responder with the editing keys
// (arrows, Ctrl with them by words, Home/End, Shift to select, Delete,
// Ctrl+A), Ctrl+C/X/V copy, cut and paste through the desktop's clipboard,
// Tab and Shift+Tab move between the text inputs on screen in reading
// order, Return and Enter press an alert's default button, and Escape closes
// an alert or pop-over as its cancel would (UIWindow says how). Without a
// display nothing is opened and everything runs headless.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class UIWindow;
class UIImage;
class UIResponder;
struct UIDesktopWindowConnection;

class UIDesktopWindow {
public:
    // A window on the display named by `display` (DISPLAY when empty); null when none can be opened.
    static std::unique_ptr<UIDesktopWindow> open(
        const std::shared_ptr<UIWindow>& window, const std::string& display = {});
    ~UIDesktopWindow();
    UIDesktopWindow(const UIDesktopWindow&) = delete;
    UIDesktopWindow& operator=(const UIDesktopWindow&) = delete;

    // Draws the view tree into the window now.
    void redraw();
    // Handles the events waiting on the connection; false once the window was closed.
    bool processEvents();
    // Handles every event the server sent before now, after a round trip to
    // it: what another client made happen by then is seen.
    bool processEventsAfterRoundTrip();
    // Points of scrolling a wheel step gives.
    static constexpr double kWheelStep = 40;
    // Watches the connection from the main run loop and redraws when the view
    // tree changed (a display or layout request, a property, a subview).
    void attachToMainRunLoop();
    // The pictures drawn into the window so far.
    unsigned long framesDrawn() const { return m_framesDrawn; }
    bool isClosed() const { return m_closed; }
    // What the desktop's close of the window (WM_DELETE_WINDOW) does: without
    // a handler the window counts as closed at once; with one, the handler
    // decides (an application asks about unsaved work first).
    void setCloseRequestHandler(std::function<void()> handler) { m_closeRequest = std::move(handler); }
    // The X identifier of the window (for tests that talk to the server).
    unsigned long windowId() const;
    // What the window shows now, read back from the server.
    std::shared_ptr<UIImage> captureFromServer() const;

private:
    UIDesktopWindow() = default;
    // Events the connection already read sit in its queue, where watching the
    // socket cannot see them: they are handled on the loop's next turn.
    void handleQueuedEventsLater();
    // What the X events of the input devices do; `event` is an XEvent.
    void handleKey(const void* event);
    void handleWheel(unsigned button, unsigned state, double x, double y);
    void copySelection(bool cut, unsigned long time);
    void requestPaste(unsigned long time);
    void answerSelectionRequest(const void* event);
    void receivePaste(const void* event);

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<UIDesktopWindowConnection> m_x;
    std::weak_ptr<UIWindow> m_window;
    bool m_closed = false;
    std::function<void()> m_closeRequest;
    bool m_pressed = false;
    // What this window offers on the clipboard while it owns it.
    std::string m_clipboard;
    // The pastes asked for, oldest first: the property each is to arrive in,
    // and the input it goes to if that still has the keys when the text comes.
    struct Paste {
        unsigned long property = 0;
        std::weak_ptr<UIResponder> target;
    };
    std::deque<Paste> m_pastes;
    unsigned m_pasteCount = 0;
    uint64_t m_drawnGeneration = 0;
    unsigned long m_framesDrawn = 0;
};
