/* What a window manager or another program does to a window, for the tests.
 *   x_helper close WINDOW-ID   sends WM_DELETE_WINDOW, as a close button does
 *   x_helper cover WINDOW-ID   covers the window with a magenta one for a
 *                              moment, so that it must repaint what was hidden
 * WINDOW-ID in decimal or 0x hex. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void nap(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}

static void close_window(Display* d, Window w)
{
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XSync(d, False);
}

static int cover_window(Display* d, Window w)
{
    XWindowAttributes a;
    Window child;
    int x, y;
    if (!XGetWindowAttributes(d, w, &a))
        return 1;
    XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child);
    XSetWindowAttributes set;
    set.override_redirect = True;
    set.background_pixel = 0xFF00FF;
    Window c = XCreateWindow(d, a.root, x, y, (unsigned)a.width, (unsigned)a.height, 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWOverrideRedirect | CWBackPixel, &set);
    XMapRaised(d, c);
    XSync(d, False);
    nap(200);
    XDestroyWindow(d, c);
    XSync(d, False);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "close") != 0 && strcmp(argv[1], "cover") != 0)) {
        fprintf(stderr, "usage: x_helper close|cover WINDOW-ID\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "x_helper: cannot open the display\n");
        return 1;
    }
    Window w = (Window)strtoul(argv[2], NULL, 0);
    int status = 0;
    if (strcmp(argv[1], "close") == 0)
        close_window(d, w);
    else
        status = cover_window(d, w);
    XCloseDisplay(d);
    return status;
}
