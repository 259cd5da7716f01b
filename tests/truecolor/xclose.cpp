/*
 * Sends the close request over an X connection of its own, opened and closed around the one send,
 * so it shares no connection with the layer's windows.
 */
#include "xclose.h"

#include <X11/Xlib.h>

void askToClose(const std::string& window) {
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // XCloseDisplay flushes the queued event before it closes.
    XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(x);
}
