/* Asks a window to close as a window manager would, with WM_DELETE_WINDOW.
 *
 *     close_window WINDOW-ID      (the display from $DISPLAY)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <X11/Xlib.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s WINDOW-ID\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "close_window: cannot open display\n");
        return 1;
    }
    /* Base 0 takes the ID in decimal or, with a 0x prefix, in hexadecimal. */
    Window w = (Window)strtoul(argv[1], NULL, 0);
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    /* Format 32 means the data is read as longs, hence data.l below. */
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    /* With an empty event mask the server sends the event to the client that created the window. */
    if (!XSendEvent(d, w, False, NoEventMask, &e)) {
        fprintf(stderr, "close_window: XSendEvent failed\n");
        return 1;
    }
    /* XSendEvent only queues the request; this sends it and waits until the server has processed
       it. */
    XSync(d, False);
    XCloseDisplay(d);
    return 0;
}
