// Draws the application's icon, "brisol.ico": a vessel ring held on two wires over a rising
// tension curve. Runs at build time; takes the output path as its only argument.
#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
const int Size = 64;
const wxColour Background(22, 84, 150);
const wxColour Vessel(255, 255, 255);
const wxColour Wire(255, 214, 120);
const wxColour Curve(255, 160, 40);

// The picture on a transparent square of Size x Size pixels.
wxImage DrawIcon()
{
    wxImage image(Size, Size);
    image.InitAlpha();
    unsigned char* alpha = image.GetAlpha();
    std::fill(alpha, alpha + Size * Size, 0);

    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);

    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(Background));
    gc->DrawRoundedRectangle(1, 1, Size - 2, Size - 2, 12);

    // The tension curve: an exponential rising from the lower left to the upper right.
    wxGraphicsPath curve = gc->CreatePath();
    const double x0 = 8, x1 = 57, yBottom = 55, yTop = 9;
    for (int i = 0; i <= 40; ++i)
    {
        const double t = i / 40.0;
        const double rise = (std::exp(3.0 * t) - 1.0) / (std::exp(3.0) - 1.0);
        const double x = x0 + t * (x1 - x0);
        const double y = yBottom - rise * (yBottom - yTop);
        if (i == 0)
            curve.MoveToPoint(x, y);
        else
            curve.AddLineToPoint(x, y);
    }
    gc->SetPen(wxPen(Curve, 5, wxPENSTYLE_SOLID));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->StrokePath(curve);

    // The vessel ring, stretched into an oval between two wires seen end on.
    const double cx = 27, cy = 27, rx = 17, ry = 10;
    gc->SetPen(wxPen(Vessel, 4, wxPENSTYLE_SOLID));
    gc->DrawEllipse(cx - rx, cy - ry, 2 * rx, 2 * ry);
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(Wire));
    const double wireRadius = 3, wireOffset = rx - 5.5;
    gc->DrawEllipse(cx - wireOffset - wireRadius, cy - wireRadius, 2 * wireRadius, 2 * wireRadius);
    gc->DrawEllipse(cx + wireOffset - wireRadius, cy - wireRadius, 2 * wireRadius, 2 * wireRadius);

    gc.reset(); // the picture reaches the image only now
    return image;
}

void Put16(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Writes image as a one-entry icon file with 32-bit pixels. Written here rather than through the
// toolkit's icon handler, whose transparency mask comes out garbled (black bars once loaded).
bool WriteIcon(const wxImage& image, const char* path)
{
    const unsigned w = image.GetWidth(), h = image.GetHeight();
    const unsigned maskStride = ((w + 31) / 32) * 4; // 1 bit a pixel, rows padded to 32 bits
    const uint32_t bitmapSize = 40 + w * h * 4 + maskStride * h;

    std::vector<uint8_t> out;
    Put16(out, 0); // reserved
    Put16(out, 1); // type: icon
    Put16(out, 1); // one image
    out.push_back(w % 256); // 256 is written as 0
    out.push_back(h % 256);
    out.push_back(0); // no palette
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, 32); // bits a pixel
    Put32(out, bitmapSize);
    Put32(out, 6 + 16); // the bitmap follows this directory

    Put32(out, 40); // BITMAPINFOHEADER
    Put32(out, w);
    Put32(out, 2 * h); // colour rows and mask rows
    Put16(out, 1);
    Put16(out, 32);
    for (int i = 0; i < 6; ++i)
        Put32(out, 0); // no compression, sizes and palette left to the reader

    for (unsigned row = 0; row < h; ++row) // bottom-up, blue green red alpha
    {
        const int y = h - 1 - row;
        for (unsigned x = 0; x < w; ++x)
        {
            out.push_back(image.GetBlue(x, y));
            out.push_back(image.GetGreen(x, y));
            out.push_back(image.GetRed(x, y));
            out.push_back(image.GetAlpha(x, y));
        }
    }
    for (unsigned row = 0; row < h; ++row) // the mask marks the fully transparent pixels
    {
        const int y = h - 1 - row;
        std::vector<uint8_t> bits(maskStride, 0);
        for (unsigned x = 0; x < w; ++x)
        {
            if (image.GetAlpha(x, y) == 0)
                bits[x / 8] |= 0x80 >> (x % 8);
        }
        out.insert(out.end(), bits.begin(), bits.end());
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file.flush());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT.ico\n", argv[0]);
        return 2;
    }
    wxInitializer initializer;
    if (!initializer.IsOk())
        return 1;
    if (!WriteIcon(DrawIcon(), argv[1]))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
