// The graph in real pixels: the report's picture drawn into an image, and the graph window shown
// on the (virtual) display. Each drawing is recorded on its way to the context, and the pixels
// are checked where the recording says the plot area, isobar, curve and crosses are. The
// pictures are kept in the build tree.
#include "Chambers.h"
#include "RecordingContext.h"
#include "WindowTesting.h"
#include "graph/Controller.h"
#include "graph/QelGraphicsContextDC_GraphicsContext.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/graphics.h>
#include <wx/image.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace
{
const wxString OutputDir = VANTREL_GRAPH_OUTPUT_DIR;
constexpr int Width = 510;
constexpr int Height = 240;

using Pixel = std::function<bool(unsigned char r, unsigned char g, unsigned char b)>;

bool IsRed(unsigned char r, unsigned char g, unsigned char b)
{
    return r > 180 && g < 100 && b < 100;
}
bool IsBlue(unsigned char r, unsigned char g, unsigned char b)
{
    return b > 200 && r < 120 && g > 90 && g < 200;
}
// Black ink, also where anti-aliasing greys a thin line; not a colour of the grid, isobar or curve.
bool IsDark(unsigned char r, unsigned char g, unsigned char b)
{
    return r < 200 && g < 200 && b < 200;
}
bool IsWhite(unsigned char r, unsigned char g, unsigned char b)
{
    return r == 255 && g == 255 && b == 255;
}

// Whether a pixel within radius of (x, y) matches.
bool Near(const wxImage& image, double x, double y, int radius, const Pixel& match)
{
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    for (int py = cy - radius; py <= cy + radius; ++py)
    {
        for (int px = cx - radius; px <= cx + radius; ++px)
        {
            if (px < 0 || py < 0 || px >= image.GetWidth() || py >= image.GetHeight())
                continue;
            if (match(image.GetRed(px, py), image.GetGreen(px, py), image.GetBlue(px, py)))
                return true;
        }
    }
    return false;
}

bool At(const wxImage& image, double x, double y, const Pixel& match)
{
    return Near(image, x, y, 0, match);
}

bool SameColour(const wxColour& a, const wxColour& b)
{
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue();
}

// Where the recording put the graph's features, in the context's pixels.
struct Features
{
    wxRect2DDouble plotArea;
    wxPoint2DDouble firstGridCell; // centre of the data area's top-left grid cell
    std::vector<wxPoint2DDouble> crosses;
    std::vector<wxPoint2DDouble> isobar; // its two ends
    std::vector<wxPoint2DDouble> curve;
    std::vector<double> markerX;
};

wxPoint2DDouble Abs(const RecordingContext::Call& call)
{
    return wxPoint2DDouble(call.ax, call.ay);
}

Features FeaturesOf(const RecordingContext& rec)
{
    Features f;
    wxBrush brush;
    for (const auto& call : rec.calls)
    {
        if (call.op == "SetBrush")
            brush = call.brush;
        if (call.op == "DrawRectangle" && SameColour(brush.GetColour(), *wxWHITE))
            f.plotArea = wxRect2DDouble(call.ax, call.ay, call.w, call.h);
    }
    for (const auto& stroke : rec.Strokes())
    {
        const wxPen& pen = stroke.pen;
        const auto& p = stroke.points;
        if (SameColour(pen.GetColour(), wxColour(204, 255, 255)) && p.size() == 160)
            f.firstGridCell = wxPoint2DDouble((p[80].ax + p[82].ax) / 2, (p[0].ay + p[2].ay) / 2);
        else if (pen.GetStyle() == wxPENSTYLE_SHORT_DASH)
            f.markerX = {p[0].ax, p[2].ax};
        else if (SameColour(pen.GetColour(), *wxRED))
            f.isobar = {Abs(p[0]), Abs(p[1])};
        else if (pen.GetWidth() == 3)
            for (const auto& point : p)
                f.curve.push_back(Abs(point));
        else if (SameColour(pen.GetColour(), *wxBLACK) && p.size() == 4)
            f.crosses.emplace_back((p[0].ax + p[1].ax) / 2, (p[0].ay + p[1].ay) / 2);
    }
    return f;
}

double Distance(const wxPoint2DDouble& a, const wxPoint2DDouble& b)
{
    return std::hypot(a.m_x - b.m_x, a.m_y - b.m_y);
}

// Whether the cross's two diagonals are there: the positions along them that the curve (drawn
// later, 3 wide) does not cover must be dark.
bool CrossShown(const wxImage& image, const wxPoint2DDouble& c)
{
    int checked = 0, dark = 0;
    for (int d = -4; d <= 4; ++d)
    {
        for (int sign : {1, -1})
        {
            const double x = c.m_x + d, y = c.m_y + sign * d;
            if (Near(image, x, y, 1, IsBlue))
                continue;
            ++checked;
            dark += Near(image, x, y, 1, IsDark) ? 1 : 0;
        }
    }
    return checked >= 3 && dark == checked;
}

// The data features of a chamber that passed the target, checked in the picture: white plot area,
// a red isobar from edge to edge, the blue curve, a black cross per calculated reading, and the
// curve meeting the isobar on the IC100 marker.
void ExpectDataFeatures(const wxImage& image, const Features& f, size_t crosses)
{
    EXPECT_TRUE(At(image, f.firstGridCell.m_x, f.firstGridCell.m_y, IsWhite));
    ASSERT_EQ(f.crosses.size(), crosses);
    ASSERT_EQ(f.isobar.size(), 2u);
    ASSERT_GT(f.curve.size(), 10u);
    ASSERT_EQ(f.markerX.size(), 2u);

    // The plot area lies inside the picture and the data inside the plot area.
    EXPECT_GE(f.plotArea.m_x, 0);
    EXPECT_LE(f.plotArea.GetRight(), image.GetWidth());
    for (const auto& c : f.crosses)
        EXPECT_TRUE(f.plotArea.Contains(c));

    for (const auto& c : f.crosses)
    {
        SCOPED_TRACE(testing::Message() << "cross at " << c.m_x << ", " << c.m_y);
        EXPECT_TRUE(CrossShown(image, c));
    }

    // The isobar, away from where the curve, a cross or a marker could cover it.
    int isobarChecked = 0;
    for (double t = 0.05; t < 1; t += 0.05)
    {
        const wxPoint2DDouble p(f.isobar[0].m_x + t * (f.isobar[1].m_x - f.isobar[0].m_x),
                                f.isobar[0].m_y + t * (f.isobar[1].m_y - f.isobar[0].m_y));
        bool covered = false;
        for (const auto& c : f.curve)
            covered = covered || Distance(c, p) < 8;
        for (const auto& c : f.crosses)
            covered = covered || Distance(c, p) < 8;
        for (double x : f.markerX)
            covered = covered || std::fabs(x - p.m_x) < 4;
        if (covered)
            continue;
        SCOPED_TRACE(testing::Message() << "isobar at " << p.m_x << ", " << p.m_y);
        EXPECT_TRUE(Near(image, p.m_x, p.m_y, 1, IsRed));
        ++isobarChecked;
    }
    EXPECT_GE(isobarChecked, 8);

    // The curve, away from the markers, which are drawn over it.
    int curveChecked = 0;
    for (const auto& c : f.curve)
    {
        if (std::fabs(c.m_x - f.markerX[0]) < 4 || std::fabs(c.m_x - f.markerX[1]) < 4)
            continue;
        SCOPED_TRACE(testing::Message() << "curve at " << c.m_x << ", " << c.m_y);
        EXPECT_TRUE(Near(image, c.m_x, c.m_y, 1, IsBlue));
        ++curveChecked;
    }
    EXPECT_GE(curveChecked, 10);

    // Where the IC100 marker stands, the curve meets the isobar.
    const double x = f.markerX[0];
    const double t = (x - f.isobar[0].m_x) / (f.isobar[1].m_x - f.isobar[0].m_x);
    const double y = f.isobar[0].m_y + t * (f.isobar[1].m_y - f.isobar[0].m_y);
    EXPECT_TRUE(Near(image, x + 3, y, 3, IsRed));
    EXPECT_TRUE(Near(image, x + 3, y, 3, IsBlue));
}

// Draws into image through the real drawing interface (origin (0, 0), the image's rectangle),
// recording every call on its way. Only the log is used afterwards: the interface it forwarded to
// is gone, and the image is complete, when this returns.
RecordingContext DrawRecorded(wxImage& image, bool screen, const std::function<void(QelGraphicsContextDC*)>& draw)
{
    const wxRect rect(0, 0, image.GetWidth(), image.GetHeight());
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    EXPECT_TRUE(gc);
    QelGraphicsContextDC_GraphicsContext dc(gc.get(), wxPoint2DDouble(0, 0), rect, screen);
    RecordingContext recording(rect, screen, &dc);
    draw(&recording);
    return recording;
}

void Save(const wxImage& image, const char* name)
{
    EXPECT_TRUE(image.SaveFile(OutputDir + "/" + name, wxBITMAP_TYPE_PNG));
}

class GraphPixels : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "graph", wxPoint(0, 0));
    }
    void TearDown() override
    {
        m_frame->Destroy();
        PumpUntil([] { return false; }, 20);
    }

    Controller* MakeController(std::shared_ptr<Calculation> calc)
    {
        auto* controller = new Controller(std::move(calc), m_frame, 404, wxDefaultPosition, wxDefaultSize);
        m_frame->SetClientSize(Width, Height);
        return controller;
    }

    wxFrame* m_frame = nullptr;
};
} // namespace

// The report's picture of a chamber that passed the target, drawn by the chamber's graph window
// into an image as the PDF report does.
TEST_F(GraphPixels, ReportPicture)
{
    auto calc = std::make_shared<Calculation>(Chambers::Make(Chambers::Rising));
    ASSERT_EQ(calc->m_Status, NormalizationStatus::Success);
    Controller* controller = MakeController(calc);

    wxImage image(Width, Height);
    const RecordingContext recording =
        DrawRecorded(image, false, [&](QelGraphicsContextDC* dc) { controller->DrawAll(dc); });
    Save(image, "graph-report.png");

    EXPECT_TRUE(At(image, 1, 1, [](unsigned char r, unsigned char g, unsigned char b) {
        return r == 240 && g == 240 && b == 240;
    }));
    const Features f = FeaturesOf(recording);
    EXPECT_DOUBLE_EQ(f.plotArea.m_y, 8);
    EXPECT_EQ(recording.FindText(wxString::Format("Normalization successful - Go to micrometer position %ld",
                                                  static_cast<long>(calc->m_X1))),
              nullptr);
    ExpectDataFeatures(image, f, 6);
}

// The window on the display: every paint recalculates the shared calculation, and the timer
// repaints it, so readings added behind its back show up without anyone asking it to refresh.
TEST_F(GraphPixels, WindowFollowsTheCalculation)
{
    // The zero point and one reading, not yet calculated.
    auto calc = std::make_shared<Calculation>(Chambers::Make({}));
    calc->AddReading(Chambers::Rising[0].first, Chambers::Rising[0].second);
    Controller* controller = MakeController(calc);
    m_frame->Show();
    const wxSize size = controller->GetClientSize();
    ASSERT_EQ(size, wxSize(Width, Height));

    // What the window should show, drawn the same way into an image.
    const auto expected = [&](const Calculation& state) {
        Calculation copy = state;
        copy.Calculate();
        wxImage image(size);
        return DrawRecorded(image, true, [&](QelGraphicsContextDC* dc) {
            Controller::DrawAll(dc, copy, controller->SystemStyle());
        });
    };

    // One reading: status 4, one cross, the isobar, no curve.
    const RecordingContext first = expected(*calc);
    const Features f1 = FeaturesOf(first);
    ASSERT_EQ(f1.crosses.size(), 1u);
    wxImage shown;
    EXPECT_TRUE(PumpUntil(
        [&] {
            shown = Capture(controller);
            return CrossShown(shown, f1.crosses[0]) && At(shown, f1.firstGridCell.m_x, f1.firstGridCell.m_y, IsWhite);
        },
        5000));
    EXPECT_EQ(calc->m_Status, NormalizationStatus::NoConvergence) << "the paint recalculates";
    const RecordingContext::Call* status = first.FindText("Insufficient data");
    ASSERT_NE(status, nullptr);
    const Pixel background = [&](unsigned char r, unsigned char g, unsigned char b) {
        return SameColour(wxColour(r, g, b), controller->GetBackgroundColour());
    };
    int ink = 0;
    for (int y = 0; y < status->h; ++y)
    {
        for (int x = 0; x < status->w; ++x)
            ink += At(shown, status->ax + x, status->ay + y, background) ? 0 : 1;
    }
    EXPECT_GT(ink, 20) << "the status line is drawn";
    EXPECT_TRUE(At(shown, 1, 1, background));
    Save(shown, "graph-window-one-reading.png");

    // The other readings arrive without a refresh or a calculation: the timer's repaint shows them.
    for (size_t i = 1; i < Chambers::Rising.size(); ++i)
        calc->AddReading(Chambers::Rising[i].first, Chambers::Rising[i].second);
    const RecordingContext full = expected(*calc);
    const Features f = FeaturesOf(full);
    ASSERT_GT(f.curve.size(), 10u);
    const auto curveShown = [&] {
        shown = Capture(controller);
        int blue = 0;
        for (const auto& c : f.curve)
            blue += Near(shown, c.m_x, c.m_y, 1, IsBlue) ? 1 : 0;
        return blue > static_cast<int>(f.curve.size()) / 2;
    };
    EXPECT_TRUE(PumpUntil(curveShown, 5000));
    Save(shown, "graph-window.png");
    EXPECT_EQ(calc->m_Status, NormalizationStatus::Success);
    EXPECT_NE(full.FindText(wxString::Format("Normalization successful - Go to micrometer position %ld",
                                             static_cast<long>(calc->m_X1))),
              nullptr);
    ExpectDataFeatures(shown, f, 6);
}

// Neighbouring tick numbers must stay apart with the fonts the display really has, on screen and
// in the report, at the window's usual size and a large one: a number at every tick, or numbers
// too wide for their spacing, run into one another on the x axis. The x axis of the second chamber
// runs over five-digit values (the first reading already passes the target).
TEST_F(GraphPixels, TickLabelsStayApart)
{
    const GraphStyle style = MakeController(std::make_shared<Calculation>())->SystemStyle();
    const Calculation chambers[] = {Chambers::Make(Chambers::Rising), Chambers::Make({Chambers::Rising.back()})};
    const wxSize sizes[] = {{Width, Height}, {1000, 500}};
    const auto isNumber = [](const wxString& text) {
        double value = 0;
        return text.ToCDouble(&value) && text.AfterFirst('.').length() == 2;
    };
    for (const Calculation& calc : chambers)
    {
        for (const wxSize& size : sizes)
        {
            for (bool screen : {true, false})
            {
                SCOPED_TRACE(testing::Message() << "status " << calc.m_Status << ", " << size.x << " x " << size.y
                                                << (screen ? ", screen" : ", report"));
                wxImage image(size);
                const RecordingContext recording = DrawRecorded(
                    image, screen, [&](QelGraphicsContextDC* dc) { Controller::DrawAll(dc, calc, style); });
                std::vector<RecordingContext::Call> numbers;
                for (const auto& text : recording.Texts())
                {
                    if (text.angle == 0 && isNumber(text.text))
                        numbers.push_back(text);
                }
                // The y axis's numbers come first, top down, then the x axis's, left to right.
                ASSERT_EQ(numbers.size(), 20u);
                for (size_t i = 1; i < 10; ++i)
                {
                    const auto &above = numbers[i - 1], &below = numbers[i];
                    EXPECT_LT(above.ay + above.h, below.ay) << above.text << " / " << below.text;
                    const auto &left = numbers[10 + i - 1], &right = numbers[10 + i];
                    EXPECT_EQ(left.ay, right.ay);
                    EXPECT_LT(left.ax + left.w, right.ax) << left.text << " / " << right.text;
                }
                // Every number lies inside the picture.
                for (const auto& n : numbers)
                {
                    EXPECT_GE(n.ax, 0) << n.text;
                    EXPECT_LE(n.ax + n.w, size.x) << n.text;
                    EXPECT_LE(n.ay + n.h, size.y) << n.text;
                }
            }
        }
    }
}
