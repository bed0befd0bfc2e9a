// Small X11 helper for the end-to-end test and the start-up report, standing in for a window
// manager and a screen grabber:
//   x11_window_tool intern-wm-atoms          create WM_PROTOCOLS and WM_DELETE_WINDOW
//   x11_window_tool hold-display READYFILE   create them, write READYFILE, then stay connected
//                                            until killed (an X server started without -noreset
//                                            resets, and forgets the atoms, when its last
//                                            client leaves)
//   x11_window_tool wait-window TITLE SECS   wait until a mapped window has that title
//   x11_window_tool wait-pixel TITLE X Y RRGGBB SECS
//                                            wait until that window shows that colour at (X, Y):
//                                            the application has painted
//   x11_window_tool screenshot TITLE FILE    write the window's content as a PNG
//   x11_window_tool close-window TITLE       send it WM_DELETE_WINDOW, as a window manager does
//   x11_window_tool click TITLE X Y          press and release the left button at a point of it
//   x11_window_tool key TITLE KEYSYM         press and release a key (an X keysym name such as
//                                            "b" or "Escape") in that window
//   x11_window_tool colour-share TITLE X Y W H RRGGBB
//                                            print the per cent of the area's pixels within 3
//                                            steps of that colour in every channel
// JUCE looks the two atoms up only if they exist when it starts, so they are created first.
// With X11_WINDOW_PID set in the environment, only a window of that process (its _NET_WM_PID)
// matches the title: a test program on the same display may show a window of the same title.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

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

    /** Whether the window belongs to the process named by X11_WINDOW_PID (any, when unset). */
    bool isOfWantedProcess (Display* display, Window window)
    {
        const char* wanted = std::getenv ("X11_WINDOW_PID");

        if (wanted == nullptr || *wanted == 0)
            return true;

        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        bool matches = false;

        if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                                &type, &format, &count, &remaining, &data) == Success
            && data != nullptr)
        {
            matches = type == XA_CARDINAL && format == 32 && count == 1
                      && *reinterpret_cast<unsigned long*> (data) == std::strtoul (wanted, nullptr, 10);
        }

        if (data != nullptr)
            XFree (data);

        return matches;
    }

    Window findWindow (Display* display, Window parent, const std::string& title)
    {
        XWindowAttributes attributes;

        if (XGetWindowAttributes (display, parent, &attributes) && attributes.map_state == IsViewable
            && hasTitle (display, parent, title) && isOfWantedProcess (display, parent))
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

    void internWindowManagerAtoms (Display* display)
    {
        XInternAtom (display, "WM_PROTOCOLS", False);
        XInternAtom (display, "WM_DELETE_WINDOW", False);
        XSync (display, False);
    }

    /** An area of the window as 8-bit RGB rows (the whole window when width is 0); empty when
        it cannot be read. */
    std::vector<unsigned char> grab (Display* display, Window window, int x, int y, int& width, int& height)
    {
        XWindowAttributes attributes;

        if (! XGetWindowAttributes (display, window, &attributes))
            return {};

        if (width == 0)
        {
            width = attributes.width;
            height = attributes.height;
        }

        if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > attributes.width || y + height > attributes.height)
            return {};

        XImage* image = XGetImage (display, window, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);

        if (image == nullptr)
            return {};

        const auto channel = [] (unsigned long pixel, unsigned long mask)
        {
            int shift = 0;

            while (mask != 0 && (mask & 1) == 0)
            {
                mask >>= 1;
                ++shift;
            }

            return (unsigned char) (((pixel >> shift) & mask) * 255 / (mask == 0 ? 1 : mask));
        };

        std::vector<unsigned char> rgb ((size_t) (width * height * 3));

        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                const unsigned long pixel = XGetPixel (image, column, row);
                auto* out = &rgb[(size_t) ((row * width + column) * 3)];
                out[0] = channel (pixel, image->red_mask);
                out[1] = channel (pixel, image->green_mask);
                out[2] = channel (pixel, image->blue_mask);
            }
        }

        XDestroyImage (image);
        return rgb;
    }

    void appendChunk (std::vector<unsigned char>& png, const char* type, const std::vector<unsigned char>& data)
    {
        const auto put32 = [&png] (unsigned long value)
        {
            for (int shift = 24; shift >= 0; shift -= 8)
                png.push_back ((unsigned char) ((value >> shift) & 0xff));
        };

        put32 (data.size());
        const size_t typeStart = png.size();
        png.insert (png.end(), type, type + 4);
        png.insert (png.end(), data.begin(), data.end());
        put32 (crc32 (0, png.data() + typeStart, (uInt) (png.size() - typeStart)));
    }

    bool writePng (const char* fileName, const std::vector<unsigned char>& rgb, int width, int height)
    {
        // Each row starts with filter type 0 (none).
        std::vector<unsigned char> rows;

        for (int y = 0; y < height; ++y)
        {
            rows.push_back (0);
            rows.insert (rows.end(), rgb.begin() + y * width * 3, rgb.begin() + (y + 1) * width * 3);
        }

        uLongf compressedSize = compressBound ((uLong) rows.size());
        std::vector<unsigned char> compressed (compressedSize);

        if (compress (compressed.data(), &compressedSize, rows.data(), (uLong) rows.size()) != Z_OK)
            return false;

        compressed.resize (compressedSize);

        const std::vector<unsigned char> header = {
            (unsigned char) (width >> 24), (unsigned char) (width >> 16), (unsigned char) (width >> 8), (unsigned char) width,
            (unsigned char) (height >> 24), (unsigned char) (height >> 16), (unsigned char) (height >> 8), (unsigned char) height,
            8, 2, 0, 0, 0 // 8 bits, RGB, deflate, no filter method variants, not interlaced
        };

        std::vector<unsigned char> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
        appendChunk (png, "IHDR", header);
        appendChunk (png, "IDAT", compressed);
        appendChunk (png, "IEND", {});

        FILE* file = std::fopen (fileName, "wb");

        if (file == nullptr)
            return false;

        const bool written = std::fwrite (png.data(), 1, png.size(), file) == png.size();
        return std::fclose (file) == 0 && written;
    }

    bool pixelIs (Display* display, Window window, int x, int y, unsigned long rgb)
    {
        int width = 1, height = 1;
        const auto p = grab (display, window, x, y, width, height);
        return ! p.empty() && p[0] == ((rgb >> 16) & 0xff) && p[1] == ((rgb >> 8) & 0xff) && p[2] == (rgb & 0xff);
    }

    template <typename Condition>
    bool waitUntil (int seconds, Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (seconds);

        while (std::chrono::steady_clock::now() < deadline)
        {
            if (condition())
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return false;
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

    void sendKey (Display* display, Window window, int type, unsigned int keycode)
    {
        XEvent event {};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow (display);
        event.xkey.keycode = keycode;
        event.xkey.same_screen = True;
        event.xkey.time = CurrentTime;
        XSendEvent (display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        XSync (display, False);
    }

    /** Per cent of the area's pixels within 3 steps of the colour in every channel; -1 when
        the area cannot be read. */
    int colourShare (Display* display, Window window, int x, int y, int width, int height, unsigned long rgb)
    {
        const auto pixels = grab (display, window, x, y, width, height);

        if (pixels.empty())
            return -1;

        const int wanted[] = { (int) ((rgb >> 16) & 0xff), (int) ((rgb >> 8) & 0xff), (int) (rgb & 0xff) };
        long matching = 0;

        for (size_t i = 0; i < pixels.size(); i += 3)
            matching += (std::abs (pixels[i] - wanted[0]) <= 3 && std::abs (pixels[i + 1] - wanted[1]) <= 3
                         && std::abs (pixels[i + 2] - wanted[2]) <= 3) ? 1 : 0;

        return (int) (matching * 100 / ((long) width * height));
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
        internWindowManagerAtoms (display);
        status = 0;
    }
    else if (command == "hold-display" && argc >= 3)
    {
        internWindowManagerAtoms (display);

        if (FILE* ready = std::fopen (argv[2], "w"))
        {
            std::fclose (ready);

            for (;;)
                pause(); // until a signal ends the process
        }
    }
    else if (command == "wait-window" && argc >= 4)
    {
        status = waitUntil (std::atoi (argv[3]), [&] { return findWindow (display, DefaultRootWindow (display), argv[2]) != 0; }) ? 0 : 1;
    }
    else if (command == "wait-pixel" && argc >= 7)
    {
        const int x = std::atoi (argv[3]), y = std::atoi (argv[4]);
        const unsigned long colour = std::strtoul (argv[5], nullptr, 16);

        status = waitUntil (std::atoi (argv[6]), [&]
        {
            const Window window = findWindow (display, DefaultRootWindow (display), argv[2]);
            return window != 0 && pixelIs (display, window, x, y, colour);
        }) ? 0 : 1;
    }
    else if (command == "screenshot" && argc >= 4)
    {
        if (Window window = findWindow (display, DefaultRootWindow (display), argv[2]))
        {
            int width = 0, height = 0;
            const auto pixels = grab (display, window, 0, 0, width, height);
            status = (! pixels.empty() && writePng (argv[3], pixels, width, height)) ? 0 : 1;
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
    else if (command == "key" && argc >= 4)
    {
        const KeySym keysym = XStringToKeysym (argv[3]);
        const unsigned int keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode (display, keysym);

        if (Window window = findWindow (display, DefaultRootWindow (display), argv[2]); window != 0 && keycode != 0)
        {
            sendKey (display, window, KeyPress, keycode);
            sendKey (display, window, KeyRelease, keycode);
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
