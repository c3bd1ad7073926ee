#include "CloseRequest.h"

#include <wx/toplevel.h>

// The toolkit's port: the X window behind a top-level window's widget.
extern "C" void* gtk_widget_get_window(void* widget);
extern "C" unsigned long gdk_x11_window_get_xid(void* window);

// Last: Xlib's macros (None, Status, True) clash with the toolkit's names.
#include <X11/Xlib.h>

bool RequestCloseFromOutside(wxTopLevelWindow* window)
{
    void* gdkWindow = window ? gtk_widget_get_window(window->GetHandle()) : nullptr;
    if (!gdkWindow)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window xid = gdk_x11_window_get_xid(gdkWindow);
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
