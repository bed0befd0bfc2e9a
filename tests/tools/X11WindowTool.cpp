// Small X11 helper for the end-to-end test, standing in for a window manager:
//   x11_window_tool intern-wm-atoms          create WM_PROTOCOLS and WM_DELETE_WINDOW
//   x11_window_tool wait-window TITLE SECS   wait until a mapped window has that title
//   x11_window_tool close-window TITLE       send it WM_DELETE_WINDOW, as a window manager does
//   x11_window_tool click TITLE X Y          press and release the left button at a point of it
//   x11_window_tool colour-share TITLE X Y W H RRGGBB
//                                            print the per cent of the area's pixels within 3
//                                            steps of that colour in every channel
// JUCE looks the two atoms up only if they exist when it starts, so they are created first
// (and the X server must run with -noreset to keep them).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace
{
    int ignoreErrors (Display*, XErrorEvent*) { return 0; }

    bool hasTitle (Display* display, Window window, const std::string& title)
    {
        char* name = nullptr;
        bool matches = false;

        if (XFetchName (display, window, &name) && name != nullptr)
        {
            matches = (title == name);
            XFree (name);
        }

        if (! matches)
        {
            XTextProperty property;

            if (XGetWMName (display, window, &property) && property.value != nullptr)
            {
                matches = (title == reinterpret_cast<const char*> (property.value));
                XFree (property.value);
            }
        }

        return matches;
    }

    Window findWindow (Display* display, Window parent, const std::string& title)
    {
        XWindowAttributes attributes;

        if (XGetWindowAttributes (display, parent, &attributes) && attributes.map_state == IsViewable
            && hasTitle (display, parent, title))
            return parent;

        Window root, ancestor, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (XQueryTree (display, parent, &root, &ancestor, &children, &count))
        {
            for (unsigned int i = 0; i < count && found == 0; ++i)
                found = findWindow (display, children[i], title);

            if (children != nullptr)
                XFree (children);
        }

        return found;
    }

    void sendButton (Display* display, Window window, int type, int x, int y, unsigned int state)
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow (display);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.x_root = x;
        event.xbutton.y_root = y;
        event.xbutton.state = state;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        event.xbutton.time = CurrentTime;
        XSendEvent (display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        XSync (display, False);
    }

    bool near (unsigned long pixel, unsigned long colour)
    {
        for (int shift = 0; shift <= 16; shift += 8)
        {
            const int a = (int) ((pixel >> shift) & 0xff), b = (int) ((colour >> shift) & 0xff);

            if (std::abs (a - b) > 3)
                return false;
        }

        return true;
    }

    int colourShare (Display* display, Window window, int x, int y, int w, int h, unsigned long colour)
    {
        XImage* image = XGetImage (display, window, x, y, (unsigned int) w, (unsigned int) h, AllPlanes, ZPixmap);

        if (image == nullptr)
            return -1;

        long matching = 0;

        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                matching += near (XGetPixel (image, column, row), colour) ? 1 : 0;

        XDestroyImage (image);
        return (int) (matching * 100 / ((long) w * h));
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
        return 2;

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "no X display\n");
        return 2;
    }

    XSetErrorHandler (ignoreErrors);
    const std::string command = argv[1];
    int status = 1;

    if (command == "intern-wm-atoms")
    {
        XInternAtom (display, "WM_PROTOCOLS", False);
        XInternAtom (display, "WM_DELETE_WINDOW", False);
        XSync (display, False);
        status = 0;
    }
    else if (command == "wait-window" && argc >= 4)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (std::atoi (argv[3]));

        while (std::chrono::steady_clock::now() < deadline)
        {
            if (findWindow (display, DefaultRootWindow (display), argv[2]) != 0)
            {
                status = 0;
                break;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    }
    else if (command == "close-window" && argc >= 3)
    {
        if (Window window = findWindow (display, DefaultRootWindow (display), argv[2]))
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = window;
            event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
            event.xclient.data.l[1] = CurrentTime;
            XSendEvent (display, window, False, NoEventMask, &event);
            XSync (display, False);
            status = 0;
        }
    }

    else if (command == "click" && argc >= 5)
    {
        if (Window window = findWindow (display, DefaultRootWindow (display), argv[2]))
        {
            const int x = std::atoi (argv[3]), y = std::atoi (argv[4]);
            sendButton (display, window, ButtonPress, x, y, 0);
            sendButton (display, window, ButtonRelease, x, y, Button1Mask);
            status = 0;
        }
    }
    else if (command == "colour-share" && argc >= 8)
    {
        if (Window window = findWindow (display, DefaultRootWindow (display), argv[2]))
        {
            const int share = colourShare (display, window, std::atoi (argv[3]), std::atoi (argv[4]), std::atoi (argv[5]),
                                           std::atoi (argv[6]), std::strtoul (argv[7], nullptr, 16));
            std::printf ("%d\n", share);
            status = share < 0 ? 1 : 0;
        }
    }

    XCloseDisplay (display);
    return status;
}
