/*
 * Builds the client message a window manager sends on a close (WM_PROTOCOLS carrying
 * WM_DELETE_WINDOW) and sends it to the window over a connection of its own, flushed before it
 * closes.
 */
#include "AppDesk.h"

#include <X11/Xlib.h>

bool sendCloseFromDesktop(unsigned long windowId)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = windowId;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, windowId, False, NoEventMask, &e);
    // Once the server has it, the window's next round trip finds it.
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}
