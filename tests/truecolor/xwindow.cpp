/*
 * Talks to the X server over a new connection on each call, closed before returning: askToClose
 * hands the window a WM_PROTOCOLS message naming WM_DELETE_WINDOW, and readWindow copies a
 * viewable window's pixels, row by row, into a WindowPicture.
 */
#include "xwindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XCloseDisplay(x);
}

namespace {

// A window that went away between the look and the read is an X error, which would end the process.
int ignoreErrors(::Display*, XErrorEvent*) { return 0; }

}  // namespace

WindowPicture readWindow(const std::string& window) {
    WindowPicture picture;
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return picture;
    // This handler stays installed for the whole process after the first read.
    XSetErrorHandler(ignoreErrors);
    const Window id = std::stoul(window);
    XWindowAttributes attributes{};
    // Only a viewable window is read; a failed lookup or an unmapped window leaves the picture at
    // width and height 0 with no pixels.
    if (XGetWindowAttributes(x, id, &attributes) != 0 && attributes.map_state == IsViewable) {
        if (XImage* image = XGetImage(x, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap)) {
            picture.width = attributes.width;
            picture.height = attributes.height;
            picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
            for (int row = 0; row < picture.height; ++row) {
                for (int column = 0; column < picture.width; ++column) {
                    // Pixel (3, 2) of a 100-wide window lands at 2 * 100 + 3 = 203; the mask keeps
                    // only the 0xRRGGBB bits.
                    picture.pixels[static_cast<size_t>(row) * picture.width + column] =
                        static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF;
                }
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(x);
    return picture;
}
