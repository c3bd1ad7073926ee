/*
 * Helpers that check GUI state as it shows on the display. FindInTree walks the window tree
 * breadth-first, Capture copies a client area from the screen into an image, and DarkPixels counts
 * text-dark pixels in it. ButtonLabelFault and TextFault combine a capture of the parent with the
 * sizes that the toolkit and GTK report. ExpectLabelDrawnAfterEachStep repeats label changes and
 * checks each one with ButtonLabelFault, pumping the event loop through PumpUntil while it waits.
 */
#include "WindowTesting.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <dlfcn.h>

wxWindow* FindInTree(wxWindow* root, const std::function<bool(wxWindow*)>& match)
{
    std::vector<wxWindow*> windows{root};
    // Uses indexes, not iterators, because push_back may move the vector's elements. The list
    // grows level by level: root, its children, then theirs.
    for (size_t i = 0; i < windows.size(); ++i)
    {
        if (match(windows[i]))
            return windows[i];
        for (wxWindow* child : windows[i]->GetChildren())
            windows.push_back(child);
    }
    return nullptr;
}

wxImage Capture(wxWindow* window)
{
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size);
    {
        wxMemoryDC memory(bitmap);
        wxClientDC client(window);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    return bitmap.ConvertToImage();
}

bool EnterText(wxTextCtrl* field, const wxString& text, bool paste)
{
    field->SetFocus();
    // Typing before the focus arrives would send the keys to another window.
    if (!PumpUntil([&] { return field->IsShownOnScreen() && wxWindow::FindFocus() == field; }, 3000))
        return false;
    field->SelectAll();
    wxUIActionSimulator input;
    if (!paste)
        return input.Text(text.utf8_str());
    if (!wxTheClipboard->Open())
        return false;
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
    return input.Char('v', wxMOD_CONTROL);
}

namespace
{
// Where GTK itself has put a widget.
struct Allocation
{
    int x = 0, y = 0, width = 0, height = 0;
};

Allocation GtkAllocation(void* widget)
{
    using GetAllocation = void (*)(void*, Allocation*);
    // Found at run time. When the symbol or widget is missing, the allocation stays zero, and
    // ButtonLabelFault's label-width check then fails.
    static const auto get = reinterpret_cast<GetAllocation>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocation"));
    Allocation allocation;
    if (get && widget)
        get(widget, &allocation);
    return allocation;
}

// The widget inside the button that draws its text.
void* GtkLabelOf(wxButton* button)
{
    using GetChild = void* (*)(void*);
    static const auto child = reinterpret_cast<GetChild>(dlsym(RTLD_DEFAULT, "gtk_bin_get_child"));
    return child ? child(button->GetHandle()) : nullptr;
}

// Pixels dark enough to be text; the button's face and frame are light.
} // namespace

int CountPixels(const wxImage& image, const std::function<bool(int red, int green, int blue)>& picks)
{
    int count = 0;
    const unsigned char* rgb = image.GetData();
    // Three bytes per pixel, red, green, blue, as wxImage stores them; alpha is kept apart and not
    // read.
    for (int i = 0; i < image.GetWidth() * image.GetHeight(); ++i, rgb += 3)
    {
        if (picks(rgb[0], rgb[1], rgb[2]))
            ++count;
    }
    return count;
}

int DarkPixels(const wxImage& image)
{
    // The mean channel must be under 110: grey 100,100,100 sums to 300 and counts, while
    // 120,110,100 sums to 330 and does not.
    return CountPixels(image, [](int red, int green, int blue) { return red + green + blue < 3 * 110; });
}

wxString ButtonLabelFault(wxButton* button)
{
    const wxSize size = button->GetSize();
    const Allocation gtkButton = GtkAllocation(button->GetHandle());
    const Allocation gtkLabel = GtkAllocation(GtkLabelOf(button));
    // The button as it is on the screen: cut out of its parent's picture.
    const wxRect rect = button->GetRect().Intersect(wxRect(button->GetParent()->GetClientSize()));
    const int dark = rect.IsEmpty() ? 0 : DarkPixels(Capture(button->GetParent()).GetSubImage(rect));
    // With toolkit width 80, a GTK button at x 0 and width 80, and a label at x 12 and width 56
    // ending at 68, the label is placed. A label 1 wide, or one reaching past 80, is not.
    const bool placed = gtkButton.width == size.x && gtkLabel.width > 1 && gtkLabel.x >= gtkButton.x &&
                        gtkLabel.x + gtkLabel.width <= gtkButton.x + gtkButton.width;
    if (placed && dark > 30)
        return wxString();
    return wxString::Format("\"%s\" with %d dark pixels; the toolkit sizes the button %d wide, GTK %d, "
                            "its label at %d,%d %dx%d",
                            button->GetLabel(), dark, size.x, gtkButton.width, gtkLabel.x, gtkLabel.y,
                            gtkLabel.width, gtkLabel.height);
}

wxString TextFault(wxStaticText* text, int minDark)
{
    const wxSize size = text->GetSize();
    const wxSize best = text->GetBestSize();
    const Allocation gtk = GtkAllocation(text->GetHandle());
    const wxRect rect = text->GetRect().Intersect(wxRect(text->GetParent()->GetClientSize()));
    const int dark = rect.IsEmpty() ? 0 : DarkPixels(Capture(text->GetParent()).GetSubImage(rect));
    if (size == best && gtk.width == size.x && gtk.height == size.y && dark >= minDark)
        return wxString();
    return wxString::Format("\"%s\" with %d dark pixels; best size %dx%d, the toolkit's %dx%d, GTK's %dx%d at %d,%d",
                            text->GetLabel(), dark, best.x, best.y, size.x, size.y, gtk.width, gtk.height, gtk.x,
                            gtk.y);
}

void ExpectLabelDrawnAfterEachStep(wxButton* button, const std::vector<LabelStep>& steps, int rounds,
                                   const wxString& picture)
{
    int faults = 0;
    // The fault limit is checked only between rounds, so the round that reaches three still runs
    // its remaining steps.
    for (int round = 0; round < rounds && faults < 3; ++round)
    {
        for (const LabelStep& step : steps)
        {
            step.action();
            // The idle time runs the update-UI rule, as in the application.
            ASSERT_TRUE(PumpUntil([&] { return button->GetLabel() == step.label; }, 3000)) << step.what;
            wxString fault;
            // The condition keeps the last fault text, so the failure reports what the final look
            // saw.
            if (PumpUntil([&] { return (fault = ButtonLabelFault(button)).empty(); }, 1500))
                continue;
            if (faults++ == 0)
                Capture(button->GetParent()).SaveFile(picture, wxBITMAP_TYPE_PNG);
            ADD_FAILURE() << "round " << round << ", " << step.what << ": " << fault;
        }
    }
}

