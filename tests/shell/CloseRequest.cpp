#include "CloseRequest.h"

#include <wx/toplevel.h>

// The toolkit's port: the X window behind a top-level window's widget.
extern "C" void* gtk_widget_get_window(void* widget);
extern "C" unsigned long gdk_x11_window_get_xid(void* window);

// Last: Xlib's macros (None, Status, True) clash with the toolkit's names.
#include <X11/Xlib.h>

namespace
{
// The X window of a shown top-level window, or 0.
Window XWindowOf(wxTopLevelWindow* window)
{
    void* gdkWindow = window ? gtk_widget_get_window(window->GetHandle()) : nullptr;
    return gdkWindow ? gdk_x11_window_get_xid(gdkWindow) : 0;
}
} // namespace

bool RequestCloseFromOutside(wxTopLevelWindow* window)
{
    const Window xid = XWindowOf(window);
    if (!xid)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, xid, False, NoEventMask, &event) != 0;
    XCloseDisplay(display); // sends what is buffered
    return sent;
}

std::vector<wxSize> IconsShownForWindow(wxTopLevelWindow* window)
{
    std::vector<wxSize> sizes;
    const Window xid = XWindowOf(window);
    Display* display = xid ? XOpenDisplay(nullptr) : nullptr;
    if (!display)
        return sizes;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Width, height and width x height pixels, for each icon; 32-bit items come as longs.
    if (XGetWindowProperty(display, xid, XInternAtom(display, "_NET_WM_ICON", False), 0, 1L << 20, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        format == 32 && data)
    {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i + 2 <= count;)
        {
            const unsigned long width = items[i];
            const unsigned long height = items[i + 1];
            if (width == 0 || height == 0 || width * height > count - i - 2)
                break;
            sizes.emplace_back(static_cast<int>(width), static_cast<int>(height));
            i += 2 + width * height;
        }
    }
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return sizes;
}
