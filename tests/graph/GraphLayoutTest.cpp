// The graph's layout arithmetic, checked through a recording drawing interface with known text
// sizes against hand-worked numbers.
#include "Chambers.h"
#include "graph/Controller.h"
#include "graph/GraphLayout.h"
#include "RecordingContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
const double PiCalc = 3.14159265359;

const wxString YTitle = "Resting Wall Tension";
const wxString XTitle = wxString::FromUTF8("Internal circumference (\xC2\xB5m)");
const wxString BandSample = "Micrometer X1 = 123423";
const wxString FitSample = "Normalization successful - Go to micrometer position 5537";

GraphStyle TestStyle(int pointSize = 10)
{
    return {wxFont(wxFontInfo(pointSize).Family(wxFONTFAMILY_SWISS)), wxColour(220, 221, 222), wxColour(10, 20, 30)};
}

// The sizes of the hand-worked layout: both axis titles 15 high, "1000" 24 x 12, the band sample 20
// high; every other text by the recording's rule.
RecordingContext Recording(int width, int height, bool screen)
{
    RecordingContext dc(wxRect(0, 0, width, height), screen);
    dc.extents[YTitle] = {150, 15};
    dc.extents[XTitle] = {180, 15};
    dc.extents["1000"] = {24, 12};
    dc.extents[BandSample] = {200, 20};
    return dc;
}

RecordingContext Draw(const Calculation& calc, int width, int height, bool screen,
                      const GraphStyle& style = TestStyle())
{
    RecordingContext dc = Recording(width, height, screen);
    Controller::DrawAll(&dc, calc, style);
    return dc;
}

axis_data Axis(double min, double max)
{
    axis_data axis;
    axis.min = min;
    axis.max = max;
    return axis;
}

bool SameColour(const wxColour& a, const wxColour& b)
{
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue();
}

// The rectangle drawn with the white brush: the plot area.
const RecordingContext::Call* PlotArea(const RecordingContext& dc)
{
    wxBrush brush;
    for (const auto& call : dc.calls)
    {
        if (call.op == "SetBrush")
            brush = call.brush;
        if (call.op == "DrawRectangle" && brush.IsOk() && SameColour(brush.GetColour(), *wxWHITE))
            return &call;
    }
    return nullptr;
}

// The font call in force when text was measured or drawn: the last SetFont before index.
RecordingContext::Call FontBefore(const RecordingContext& dc, size_t index)
{
    RecordingContext::Call font;
    for (size_t i = 0; i < index && i < dc.calls.size(); ++i)
    {
        if (dc.calls[i].op == "SetFont" || dc.calls[i].op == "SetFontDescription")
            font = dc.calls[i];
    }
    return font;
}

size_t IndexOf(const RecordingContext& dc, const std::string& op, const wxString& text, size_t from = 0)
{
    for (size_t i = from; i < dc.calls.size(); ++i)
    {
        if (dc.calls[i].op == op && dc.calls[i].text == text)
            return i;
    }
    return dc.calls.size();
}

struct Layers
{
    int crosses = 0;
    bool isobar = false;
    bool curve = false;
    int curvePoints = 0;
    bool markers = false;
};

Layers LayersOf(const RecordingContext& dc)
{
    Layers layers;
    for (const auto& stroke : dc.Strokes())
    {
        const wxPen& pen = stroke.pen;
        if (pen.GetStyle() == wxPENSTYLE_SHORT_DASH)
            layers.markers = true;
        else if (SameColour(pen.GetColour(), *wxRED) && pen.GetWidth() == 2)
            layers.isobar = true;
        else if (SameColour(pen.GetColour(), wxColour(30, 144, 255)) && pen.GetWidth() == 3)
        {
            layers.curve = true;
            layers.curvePoints += static_cast<int>(stroke.points.size());
        }
        else if (SameColour(pen.GetColour(), *wxBLACK) && pen.GetStyle() == wxPENSTYLE_SOLID &&
                 stroke.points.size() == 4)
            ++layers.crosses;
    }
    return layers;
}

// The plot at 600 x 400, worked out by hand: area (21, 8) of 575 x 373; data area at (38, 2)
// inside it, 537 x 347.
constexpr double AreaLeft = 21, AreaTop = 8, Left = 38, PlotW = 537, PlotH = 347;
} // namespace

// The report frame and plot at 600 x 400 must reproduce the numbers worked out by hand exactly:
// a wrong margin, step or offset shifts every element of the graph.
TEST(GraphFrame, ReportAt600x400)
{
    const Calculation calc = Chambers::Make({}, false);
    const RecordingContext dc = Draw(calc, 600, 400, false);

    const auto rects = dc.Calls("DrawRectangle");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_DOUBLE_EQ(rects[0].w, 600);
    EXPECT_DOUBLE_EQ(rects[0].h, 400);
    const auto* area = PlotArea(dc);
    ASSERT_NE(area, nullptr);
    EXPECT_DOUBLE_EQ(area->x, AreaLeft);
    EXPECT_DOUBLE_EQ(area->y, AreaTop);
    EXPECT_DOUBLE_EQ(area->w, 575);
    EXPECT_DOUBLE_EQ(area->h, 373);

    const auto translations = dc.Calls("Translate");
    ASSERT_EQ(translations.size(), 2u);
    EXPECT_DOUBLE_EQ(translations[0].x, AreaLeft);
    EXPECT_DOUBLE_EQ(translations[0].y, AreaTop);
    EXPECT_DOUBLE_EQ(translations[1].x, Left);
    EXPECT_DOUBLE_EQ(translations[1].y, 2);

    // Titles: the y title reads upward, centred on H / 2; the x title sits 2 above the bottom.
    const auto* yTitle = dc.FindText(YTitle);
    ASSERT_NE(yTitle, nullptr);
    EXPECT_DOUBLE_EQ(yTitle->x, 2);
    EXPECT_DOUBLE_EQ(yTitle->y, 200 + 75);
    EXPECT_DOUBLE_EQ(yTitle->angle, 90);
    const auto* xTitle = dc.FindText(XTitle);
    ASSERT_NE(xTitle, nullptr) << "the x title must carry the micro sign";
    EXPECT_EQ(xTitle->text.length(), 27u);
    EXPECT_DOUBLE_EQ(xTitle->x, 300 - 90);
    EXPECT_DOUBLE_EQ(xTitle->y, 400 - 2 - 15);

    const auto strokes = dc.Strokes();
    ASSERT_GE(strokes.size(), 2u);
    // Grid: 40 lines each way 8.625 and 13.425 apart, none on the right edge or the bottom.
    const auto& grid = strokes[0].points;
    ASSERT_EQ(grid.size(), 160u);
    EXPECT_TRUE(SameColour(strokes[0].pen.GetColour(), wxColour(204, 255, 255)));
    for (int j : {0, 1, 39})
    {
        SCOPED_TRACE(j);
        EXPECT_DOUBLE_EQ(grid[2 * j].y, 2 + j * 8.625);
        EXPECT_DOUBLE_EQ(grid[2 * j].x, Left);
        EXPECT_DOUBLE_EQ(grid[2 * j + 1].x, Left + PlotW);
        EXPECT_DOUBLE_EQ(grid[80 + 2 * j].x, Left + j * 13.425);
        EXPECT_DOUBLE_EQ(grid[80 + 2 * j].y, 2);
        EXPECT_DOUBLE_EQ(grid[80 + 2 * j + 1].y, PlotH + 2);
    }

    // Ticks: one black path of 38 + 38 marks, full length every fourth; drawn before the
    // translation to the data area, so they are in the plot area's coordinates.
    const auto& ticks = strokes[1].points;
    ASSERT_EQ(ticks.size(), 152u);
    EXPECT_DOUBLE_EQ(ticks[0].x, Left - 10);
    EXPECT_DOUBLE_EQ(ticks[0].y, 17.25);
    EXPECT_DOUBLE_EQ(ticks[1].x, Left);
    EXPECT_DOUBLE_EQ(ticks[2].x, Left - 5);
    EXPECT_DOUBLE_EQ(ticks[8].x, Left - 10);
    EXPECT_DOUBLE_EQ(ticks[76].x, 64.85);
    EXPECT_DOUBLE_EQ(ticks[76].y, PlotH + 10);
    EXPECT_DOUBLE_EQ(ticks[77].y, PlotH);
    EXPECT_DOUBLE_EQ(ticks[78].y, PlotH + 5);
    EXPECT_DOUBLE_EQ(ticks[76].ax, AreaLeft + 64.85);
    EXPECT_DOUBLE_EQ(ticks[76].ay, AreaTop + PlotH + 10);

    // Labels over [0, 10]: the first y label right-aligned at 26 and centred on 19.25, the first
    // x label centred on its tick at y = 359.
    const auto* y0 = dc.FindText("9.50");
    ASSERT_NE(y0, nullptr);
    EXPECT_NEAR(y0->x + y0->w, 26, 1e-9);
    EXPECT_NEAR(y0->y + y0->h / 2, 19.25, 1e-9);
    const auto* x0 = dc.FindText("0.50");
    ASSERT_NE(x0, nullptr);
    EXPECT_NEAR(x0->x + x0->w / 2, 64.85, 1e-9);
    EXPECT_DOUBLE_EQ(x0->y, 359);

    // Ten numbers per axis, on the full ticks only (k = 0, 4, ..., 36), each centred on its full
    // tick's grid line and giving the value there: x from 0.50 up by 1.00. A number at every tick
    // crowds the x axis until the labels overlap.
    const auto texts = dc.Texts();
    ASSERT_EQ(texts.size(), 2u + 10u + 10u);
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE(i);
        const auto& y = texts[2 + i];
        EXPECT_EQ(y.text, wxString::Format("%.2f", 10 - (4 * i + 2) * 8.625 * 10 / PlotH));
        EXPECT_NEAR(y.y + y.h / 2, 2 + ticks[8 * i].y, 1e-9);
        const auto& x = texts[12 + i];
        EXPECT_EQ(x.text, wxString::Format("%.2f", 0.5 + i));
        EXPECT_NEAR(x.x + x.w / 2, ticks[76 + 8 * i].x, 1e-9);
    }
    EXPECT_TRUE(dc.AllFinite());
}

// What the window draws and the report does not: its own background and text colours, the
// status line, the top band, and the bold band font as the measure of the left margin.
TEST(GraphFrame, ScreenAgainstReport)
{
    const Calculation calc = Chambers::Make(Chambers::Rising);
    ASSERT_EQ(calc.m_Status, NormalizationStatus::Success);
    const GraphStyle style = TestStyle(10);
    const RecordingContext screen = Draw(calc, 2000, 400, true, style);
    const RecordingContext report = Draw(calc, 2000, 400, false, style);

    const auto backgroundOf = [](const RecordingContext& dc) { return dc.Calls("SetBrush").at(0).brush.GetColour(); };
    EXPECT_TRUE(SameColour(backgroundOf(screen), style.windowBackground));
    EXPECT_TRUE(SameColour(backgroundOf(report), wxColour(240, 240, 240)));

    EXPECT_DOUBLE_EQ(PlotArea(screen)->y, 20 + 8);
    EXPECT_DOUBLE_EQ(PlotArea(report)->y, 8);
    EXPECT_NE(screen.FindText("Normalization successful - Go to micrometer position 1507"), nullptr);
    EXPECT_EQ(report.FindText("Normalization successful - Go to micrometer position 1507"), nullptr);

    EXPECT_TRUE(SameColour(FontBefore(screen, IndexOf(screen, "DrawText", YTitle)).colour, style.windowText));
    EXPECT_TRUE(SameColour(FontBefore(report, IndexOf(report, "DrawText", YTitle)).colour, *wxBLACK));

    // The GUI font fits unchanged into half of 2000, so the fitted font is 10 pt.
    const auto screenMargin = FontBefore(screen, IndexOf(screen, "GetTextExtent", "1000"));
    EXPECT_EQ(screenMargin.font.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NEAR(screenMargin.pointSize, 12, 0.05);
    const auto reportMargin = FontBefore(report, IndexOf(report, "GetTextExtent", "1000"));
    EXPECT_NE(reportMargin.font.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NEAR(reportMargin.pointSize, 10 * 0.8333333, 0.05);

    // Tick and IC labels: 10 x (5/6)^2 on screen, two steps smaller in the report; the isobar's
    // label is the same in both.
    const double f = 0.8333333;
    const auto sizeAt = [](const RecordingContext& dc, const wxString& text) {
        return FontBefore(dc, IndexOf(dc, "DrawText", text)).pointSize;
    };
    const wxString ic100 = wxString::Format("IC100 = %.2f", calc.m_IC100);
    const wxString isobar = "Target pressure = 13.3 kPa";
    EXPECT_NEAR(sizeAt(screen, ic100), 10 * f * f, 0.05);
    EXPECT_NEAR(sizeAt(report, ic100), 10 * f * f * f * f, 0.05);
    EXPECT_NEAR(FontBefore(screen, IndexOf(screen, "DrawText", screen.Texts()[3].text)).pointSize, 10 * f * f, 0.05);
    EXPECT_NEAR(FontBefore(report, IndexOf(report, "DrawText", report.Texts()[2].text)).pointSize, 10 * f * f * f * f,
                0.05);
    EXPECT_NEAR(sizeAt(screen, isobar), 10 * f, 0.05);
    EXPECT_NEAR(sizeAt(report, isobar), 10 * f, 0.05);
    EXPECT_TRUE(SameColour(FontBefore(report, IndexOf(report, "DrawText", isobar)).colour, *wxRED));
}

// The status line by status, on screen only: centred on half the width at the top, in the
// status font (fitted x 1.2 x 1.2) and the window's text colour. X1 is cut toward zero, not
// rounded; statuses without a text draw none.
TEST(GraphFrame, StatusLine)
{
    struct Case
    {
        int status;
        double x1;
        const char* text; // nullptr: no status text
    };
    const Case cases[] = {
        {0, 812.9, nullptr},
        {1, 0, "Error in data"},
        {2, 812.9, "Normalization successful - Go to micrometer position 812"},
        {2, -12.7, "Normalization successful - Go to micrometer position -12"},
        {2, 1e30, "Normalization successful - Go to micrometer position 9223372036854775807"},
        {3, 812.9, nullptr},
        {4, 0, "Insufficient data"},
        {9, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " X1 " << c.x1);
        Calculation calc = Chambers::Make({}, false);
        calc.m_Status = c.status;
        calc.m_X1 = c.x1;
        const RecordingContext dc = Draw(calc, 2000, 400, true);
        // The first texts are the status line (if any), then the two titles.
        const auto texts = dc.Texts();
        ASSERT_GE(texts.size(), 2u);
        if (!c.text)
        {
            EXPECT_EQ(texts[0].text, YTitle);
            continue;
        }
        EXPECT_EQ(texts[0].text, c.text);
        EXPECT_DOUBLE_EQ(texts[0].y, 0);
        EXPECT_NEAR(texts[0].x + texts[0].w / 2, 1000, 1e-9);
        const auto font = FontBefore(dc, IndexOf(dc, "DrawText", c.text));
        EXPECT_NEAR(font.pointSize, 10 * 1.2 * 1.2, 0.05);
        EXPECT_TRUE(SameColour(font.colour, wxColour(10, 20, 30)));
        // The band is there whatever the status.
        EXPECT_DOUBLE_EQ(PlotArea(dc)->y, 28);
    }
    // The band is kept without a status line too.
    Calculation calc = Chambers::Make({}, false);
    EXPECT_DOUBLE_EQ(PlotArea(Draw(calc, 2000, 400, true))->y, 28);
}

// The fitted font shrinks a point at a time until the sample is at most half the width, and
// stops at the floor for any width, however small (an endless loop or a zero-size font before).
TEST(GraphFrame, FontFitting)
{
    // One unit per character and point, so every width is a whole number.
    const double len = FitSample.length();
    const auto widthAt = [&](int points) { return points * len; };
    struct Case
    {
        int guiPoints;
        double half;
        int fitted;
    };
    const Case cases[] = {
        {12, 5000, 12},
        {12, widthAt(9), 9},      // exactly half: fits
        {12, widthAt(9) - 1, 8},  // one unit too wide: one point less
        {12, 20, 6},              // the floor
        {12, 0, 6},
        {12, -50, 6},
        {5, 0, 5},                // already below the floor: left as it is
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.guiPoints << " pt into " << c.half);
        RecordingContext dc(wxRect(0, 0, 100, 100), false);
        dc.widthPerCharPerPoint = 1;
        const wxFont fitted = Controller::FitFont(&dc, TestStyle(c.guiPoints).guiFont, static_cast<int>(c.half));
        EXPECT_EQ(fitted.GetPointSize(), c.fitted);
        // Each try sets the font and measures the sample; the last one set is the result.
        const auto fonts = dc.Calls("SetFont");
        ASSERT_FALSE(fonts.empty());
        EXPECT_EQ(fonts.size(), static_cast<size_t>(c.guiPoints - c.fitted + 1));
        EXPECT_NEAR(fonts.back().pointSize, c.fitted, 1e-9);
    }

    // The frame's texts follow the fitted font, the plot's labels do not; an odd width centres on
    // the truncated half.
    const int W = 501;
    const RecordingContext dc = Draw(Chambers::Make({}, false), W, 400, false, TestStyle(12));
    const int fitted = static_cast<int>(std::floor(250 / (0.6 * len)));
    const auto titleFont = FontBefore(dc, IndexOf(dc, "DrawText", YTitle));
    EXPECT_NEAR(titleFont.pointSize, fitted * 0.8333333, 0.05);
    const auto* xTitle = dc.FindText(XTitle);
    EXPECT_NEAR(xTitle->x + xTitle->w / 2, 250, 1e-9);
    EXPECT_NEAR(FontBefore(dc, IndexOf(dc, "DrawText", "0.50")).pointSize, 12 * std::pow(0.8333333, 4), 0.05);
}

// Axis ranges for the chamber's situations, before and after they are made safe to map.
TEST(AxisRanges, Cases)
{
    const double ic0 = (PiCalc + 2) * 40;
    const auto ic = [&](double micrometer) { return 2 * (micrometer - 1000) + ic0; };
    const auto tension = [](double force) { return (force - 0.5) / 4; };
    const auto isobar = [](double icValue) { return 13.3 * icValue / (2000 * PiCalc); };

    Calculation noZero = Chambers::Make(Chambers::FirstOf(3), false);
    Calculation noReadings = Chambers::Make({});
    Calculation allDeleted = Chambers::Make(Chambers::FirstOf(2));
    allDeleted.DeleteReading(1);
    allDeleted.DeleteReading(0);
    allDeleted.Calculate();
    // Three readings, the third above the target: ranges from the three (the zero point is not
    // one of them), widened down to IC1 and up to the isobar's value at the right end.
    Calculation three = Chambers::Make({{1500, 7.96}, {1550, 10.58}, {1600, 14.1}}, true, 0.8);
    ASSERT_EQ(three.m_Status, NormalizationStatus::Success);
    ASSERT_LT(three.m_IC1, ic(1500));
    ASSERT_LT(three.m_IC100, ic(1600));
    const double xMin = three.m_IC1, xMax = ic(1600);
    const double yMax = std::max(isobar(xMax), tension(14.1));
    // Extrapolated: IC100 lies beyond the readings and widens the range up to it; the isobar's
    // value there is above every tension.
    Calculation extrapolated = Chambers::Make(Chambers::FirstOf(4));
    ASSERT_EQ(extrapolated.m_Status, NormalizationStatus::Extrapolated);
    ASSERT_GT(extrapolated.m_IC100, ic(1400));
    ASSERT_GT(extrapolated.m_IC1, ic(1100));
    const double eMin = ic(1100), eMax = extrapolated.m_IC100;
    const double eYMax = isobar(eMax);
    ASSERT_GT(eYMax, tension(4.586));
    // First reading already above the target: nothing is collected and the range is reversed.
    Calculation firstAbove = Chambers::Make({{1700, 25.466}});
    ASSERT_EQ(firstAbove.m_Status, NormalizationStatus::None);
    // One reading below the target: status 4, both ends of the x range on its circumference.
    Calculation single = Chambers::Make(Chambers::FirstOf(1));
    ASSERT_EQ(single.m_Status, NormalizationStatus::NoConvergence);
    const double singleYMax = std::max(isobar(ic(1100)), tension(1.189));

    struct Case
    {
        const char* name;
        const Calculation* calc;
        double x[2], y[2];                 // as computed
        double drawX[2], drawY[2];         // as drawn
    };
    const Case cases[] = {
        {"no zero point", &noZero, {0, 10}, {0, 10}, {0, 10}, {0, 10}},
        {"no readings", &noReadings, {0, 10}, {0, 10}, {0, 10}, {0, 10}},
        {"all deleted", &allDeleted, {0, 10}, {0, 10}, {0, 10}, {0, 10}},
        {"three readings",
         &three,
         {xMin - (xMax - xMin) / 20, xMax + (xMax - xMin) / 20},
         {-yMax / 20, yMax + yMax / 20},
         {xMin - (xMax - xMin) / 20, xMax + (xMax - xMin) / 20},
         {-yMax / 20, yMax + yMax / 20}},
        {"extrapolated",
         &extrapolated,
         {eMin - (eMax - eMin) / 20, eMax + (eMax - eMin) / 20},
         {-eYMax / 20, eYMax * 1.05},
         {eMin - (eMax - eMin) / 20, eMax + (eMax - eMin) / 20},
         {-eYMax / 20, eYMax * 1.05}},
        {"first above target", &firstAbove, {10500, -500}, {0, 0}, {0, 10}, {0, 10}},
        {"single reading",
         &single,
         {ic(1100), ic(1100)},
         {-singleYMax / 20, singleYMax * 1.05},
         {ic(1100) * 0.95, ic(1100) * 1.05},
         {-singleYMax / 20, singleYMax * 1.05}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        axis_data x, y;
        GraphLayout::ComputeAxisRanges(*c.calc, x, y);
        EXPECT_NEAR(x.min, c.x[0], 1e-9);
        EXPECT_NEAR(x.max, c.x[1], 1e-9);
        EXPECT_NEAR(y.min, c.y[0], 1e-9);
        EXPECT_NEAR(y.max, c.y[1], 1e-9);
        GraphLayout::MakeAxesDrawable(x, y);
        EXPECT_NEAR(x.min, c.drawX[0], 1e-9);
        EXPECT_NEAR(x.max, c.drawX[1], 1e-9);
        EXPECT_NEAR(y.min, c.drawY[0], 1e-9);
        EXPECT_NEAR(y.max, c.drawY[1], 1e-9);
    }
}

// Ranges that cannot be mapped as they are (zero span, reversed, not finite) are repaired, so no
// infinite or NaN coordinate is computed from them.
TEST(AxisRanges, DegenerateRangesBecomeDrawable)
{
    struct Case
    {
        double x[2], y[2];
        double drawX[2], drawY[2];
    };
    const Case cases[] = {
        {{1, 5}, {-2, 3}, {1, 5}, {-2, 3}},            // sound: untouched
        {{0, 0}, {0, 4}, {-1, 1}, {0, 4}},             // zero span at zero
        {{-40, -40}, {0, 4}, {-42, -38}, {0, 4}},      // zero span elsewhere
        {{1, 5}, {3, 3}, {1, 5}, {2.85, 3.15}},
        {{5, 1}, {0, 4}, {0, 10}, {0, 10}},            // reversed
        {{NaN, 5}, {0, 4}, {0, 10}, {0, 10}},
        {{0, Inf}, {0, 4}, {0, 10}, {0, 10}},
        {{1, 5}, {NaN, NaN}, {0, 10}, {0, 10}},
    };
    for (const Case& c : cases)
    {
        axis_data x = Axis(c.x[0], c.x[1]), y = Axis(c.y[0], c.y[1]);
        GraphLayout::MakeAxesDrawable(x, y);
        SCOPED_TRACE(testing::Message() << "[" << c.x[0] << ", " << c.x[1] << "] x [" << c.y[0] << ", " << c.y[1]
                                        << "]");
        EXPECT_DOUBLE_EQ(x.min, c.drawX[0]);
        EXPECT_DOUBLE_EQ(x.max, c.drawX[1]);
        EXPECT_DOUBLE_EQ(y.min, c.drawY[0]);
        EXPECT_DOUBLE_EQ(y.max, c.drawY[1]);
    }
}

// Which data layers are drawn for which situation, and that no NaN or infinite coordinate ever
// reaches the drawing interface, not even for a degenerate range or fit.
TEST(PlotLayers, LayersByStatus)
{
    Calculation allDeleted = Chambers::Make(Chambers::FirstOf(2));
    allDeleted.DeleteReading(1);
    allDeleted.DeleteReading(0);
    allDeleted.Calculate();
    struct Case
    {
        const char* name;
        Calculation calc;
        int status;
        int crosses;
        bool isobar;
        bool curve;
        bool markers;
    };
    const Case cases[] = {
        {"no zero point", Chambers::Make(Chambers::FirstOf(3), false), 0, 0, false, false, false},
        {"no readings", Chambers::Make({}), 0, 0, false, false, false},
        {"all deleted", allDeleted, 0, 0, false, false, false},
        {"one reading", Chambers::Make(Chambers::FirstOf(1)), 4, 1, true, false, false},
        {"two below target", Chambers::Make(Chambers::FirstOf(2)), 3, 2, true, true, false},
        {"five below target", Chambers::Make(Chambers::FirstOf(5)), 3, 5, true, true, false},
        // The seventh reading lies beyond the first one above the target: no cross.
        {"passed the target", Chambers::Make(Chambers::Rising), 2, 6, true, true, true},
        {"first above target", Chambers::Make({{1700, 25.466}}), 0, 1, true, false, false},
        // A force below F0 gives a negative tension: the fit and every curve point are NaN.
        {"degenerate fit", Chambers::Make({{1100, 1.189}, {1200, 0.2}}), 4, 2, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.calc.m_Status, c.status);
        for (bool screen : {true, false})
        {
            const RecordingContext dc = Draw(c.calc, 600, 400, screen);
            const Layers layers = LayersOf(dc);
            EXPECT_EQ(layers.crosses, c.crosses);
            EXPECT_EQ(layers.isobar, c.isobar);
            EXPECT_EQ(layers.curve, c.curve);
            EXPECT_EQ(layers.markers, c.markers);
            EXPECT_TRUE(dc.AllFinite());
        }
    }
    // The degenerate fit's curve is a path without points.
    EXPECT_EQ(LayersOf(Draw(Chambers::Make({{1100, 1.189}, {1200, 0.2}}), 600, 400, false)).curvePoints, 0);
}

// Crosses, isobar and IC markers at the positions the calculation gives them in the 600 x 400
// report's data area (537 x 347 at (21 + 38, 8 + 2)).
TEST(PlotLayers, DataSitWhereTheCalculationPutsThem)
{
    const Calculation calc = Chambers::Make(Chambers::Rising);
    const RecordingContext dc = Draw(calc, 600, 400, false);
    axis_data x, y;
    GraphLayout::ComputeAxisRanges(calc, x, y);
    const double xs = PlotW / (x.max - x.min), ys = PlotH / (y.max - y.min);
    const auto px = [&](double ic) { return (ic - x.min) * xs; };
    const auto py = [&](double t) { return PlotH - (t - y.min) * ys; };
    const double dataLeft = AreaLeft + Left, dataTop = AreaTop + 2;

    std::vector<RecordingContext::Stroke> crosses;
    for (const auto& stroke : dc.Strokes())
    {
        if (stroke.pen.GetStyle() == wxPENSTYLE_SOLID && SameColour(stroke.pen.GetColour(), *wxBLACK) &&
            stroke.points.size() == 4)
            crosses.push_back(stroke);
    }
    ASSERT_EQ(crosses.size(), 6u);
    for (size_t i = 0; i < crosses.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& p = crosses[i].points;
        EXPECT_NEAR(p[0].ax, dataLeft + px(calc.m_IC[i]) - 5, 1e-9);
        EXPECT_NEAR(p[0].ay, dataTop + py(calc.m_RWT[i]) - 5, 1e-9);
        EXPECT_NEAR(p[1].ax - p[0].ax, 10, 1e-9);
        EXPECT_NEAR(p[1].ay - p[0].ay, 10, 1e-9);
        EXPECT_EQ(p[2].op, "MoveToPoint");
        EXPECT_NEAR(p[2].ax, p[1].ax, 1e-9);
        EXPECT_NEAR(p[2].ay, p[0].ay, 1e-9);
    }

    // The isobar spans the axis from edge to edge; its label rises with it.
    const auto isobarOf = [&](double ic) { return 13.3 * ic / (2000 * PiCalc); };
    for (const auto& stroke : dc.Strokes())
    {
        if (!(SameColour(stroke.pen.GetColour(), *wxRED) && stroke.pen.GetWidth() == 2))
            continue;
        ASSERT_EQ(stroke.points.size(), 2u);
        EXPECT_NEAR(stroke.points[0].x, 0, 1e-9);
        EXPECT_NEAR(stroke.points[0].y, py(isobarOf(x.min)), 1e-9);
        EXPECT_NEAR(stroke.points[1].x, PlotW, 1e-9);
        EXPECT_NEAR(stroke.points[1].y, py(isobarOf(x.max)), 1e-9);
        const double slope = (stroke.points[1].y - stroke.points[0].y) / PlotW;
        const auto* label = dc.FindText("Target pressure = 13.3 kPa");
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(label->angle, std::atan(std::fabs(slope)) * 180 / 3.141592653589793, 1e-9);
        EXPECT_GT(label->angle, 0);
    }

    // The IC markers: one dashed path, IC100 stopping 4 short of the bottom, IC1 reaching it;
    // labels reading upward, ending at their lines, 20 above the bottom, drawn before the stroke.
    const wxString ic100Text = wxString::Format("IC100 = %.2f", calc.m_IC100);
    const wxString ic1Text = wxString::Format("IC1 = %.2f", calc.m_IC1);
    EXPECT_EQ(ic100Text, "IC100 = 1355.99");
    EXPECT_EQ(ic1Text, "IC1 = 1220.39");
    const auto strokes = dc.Strokes();
    const auto& markers = strokes.back();
    ASSERT_EQ(markers.pen.GetStyle(), wxPENSTYLE_SHORT_DASH);
    ASSERT_EQ(markers.points.size(), 4u);
    EXPECT_NEAR(markers.points[0].x, px(calc.m_IC100), 1e-9);
    EXPECT_NEAR(markers.points[0].y, 0, 1e-9);
    EXPECT_NEAR(markers.points[1].y, PlotH - 4, 1e-9);
    EXPECT_NEAR(markers.points[2].x, px(calc.m_IC1), 1e-9);
    EXPECT_NEAR(markers.points[3].y, PlotH, 1e-9);
    for (const auto& [text, ic] : {std::make_pair(ic100Text, calc.m_IC100), std::make_pair(ic1Text, calc.m_IC1)})
    {
        SCOPED_TRACE(text.ToStdString());
        const auto* label = dc.FindText(text);
        ASSERT_NE(label, nullptr);
        EXPECT_NEAR(label->x + label->h, px(ic), 1e-9);
        EXPECT_NEAR(label->y, PlotH - 20, 1e-9);
        EXPECT_DOUBLE_EQ(label->angle, 90);
        EXPECT_LT(IndexOf(dc, "DrawText", text), dc.calls.size() - 1);
    }
    EXPECT_EQ(dc.calls.back().op, "StrokePath");

    // The curve meets the isobar where the calculation says: at IC100.
    std::vector<RecordingContext::Call> curve;
    for (const auto& stroke : strokes)
    {
        if (stroke.pen.GetWidth() == 3)
            curve = stroke.points;
    }
    ASSERT_GT(curve.size(), 10u);
    const double meetX = px(calc.m_IC100);
    for (size_t i = 1; i < curve.size(); ++i)
    {
        if (curve[i - 1].x <= meetX && meetX <= curve[i].x)
        {
            const double t = (meetX - curve[i - 1].x) / (curve[i].x - curve[i - 1].x);
            const double curveY = curve[i - 1].y + t * (curve[i].y - curve[i - 1].y);
            EXPECT_NEAR(curveY, py(isobarOf(calc.m_IC100)), 0.5);
        }
    }
}

// The curve's edge rules: the left edge itself is out, the right, top and bottom edges are in,
// anything that is not a number is out.
TEST(CurveEdges, AcceptCurvePoint)
{
    struct Case
    {
        double px, py;
        bool accepted;
    };
    const Case cases[] = {
        {0, 10, false},     {0.001, 10, true}, {100, 10, true},  {100.001, 10, false}, {50, 0, true},
        {50, 50, true},     {50, -0.001, false}, {50, 50.001, false}, {NaN, 10, false}, {50, NaN, false},
        {Inf, 10, false},   {50, -Inf, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.px << ", " << c.py << ")");
        EXPECT_EQ(GraphLayout::AcceptCurvePoint(c.px, c.py, 0, 0, 100, 50), c.accepted);
    }
}

// The curve starts at IC0: with the axis starting there too, its first sample lies on the left
// edge and is dropped, and samples above the top are dropped; what is left is one line that
// starts with a single move.
TEST(CurveEdges, GraphDrawLineKeepsOneLine)
{
    const Calculation calc = Chambers::Make(Chambers::Rising);
    const axis_data x = Axis(calc.m_IC0, 1600.0), y = Axis(0.0, 2.0);
    RecordingContext dc(wxRect(0, 0, 600, 400), false);
    Controller::GraphDrawLine(&dc, 0, 0, 500, 300, x, y, calc);

    std::vector<std::pair<double, double>> samples;
    calc.ForEachCurvePoint([&](double ic, double t) { samples.emplace_back(ic, t); });
    const auto strokes = dc.Strokes();
    ASSERT_EQ(strokes.size(), 1u);
    const auto& points = strokes[0].points;
    ASSERT_GT(points.size(), 10u);
    ASSERT_LT(points.size(), samples.size() - 1);
    EXPECT_EQ(points[0].op, "MoveToPoint");
    EXPECT_NEAR(points[0].x, (samples[1].first - calc.m_IC0) * 500 / (1600 - calc.m_IC0), 1e-9);
    for (size_t i = 1; i < points.size(); ++i)
    {
        EXPECT_EQ(points[i].op, "AddLineToPoint");
        EXPECT_GE(points[i].y, 0);
        EXPECT_LE(points[i].y, 300);
    }
}

// Readings deleted after the last calculation (the report does not recalculate) must not be
// read: the walk stops at the readings that remain. The address-sanitizer build sees any read
// past their end.
TEST(PlotLayers, ReadingsDeletedSinceTheLastCalculation)
{
    Calculation calc = Chambers::Make(Chambers::Rising);
    ASSERT_EQ(calc.m_IC.size(), 6u);
    for (int i = 0; i < 4; ++i)
        calc.DeleteReading(0);
    calc.m_Readings.shrink_to_fit();
    const RecordingContext dc = Draw(calc, 600, 400, false);
    EXPECT_EQ(LayersOf(dc).crosses, 3);
    EXPECT_TRUE(dc.AllFinite());
}

// A window too small for a data area draws the frame and the white area only, with nothing
// mirrored or inside out.
TEST(GraphFrame, TinyWindow)
{
    const Calculation calc = Chambers::Make(Chambers::Rising);
    for (int size : {0, 1, 30})
    {
        SCOPED_TRACE(size);
        const RecordingContext dc = Draw(calc, size, size, true);
        EXPECT_TRUE(dc.Strokes().empty());
        EXPECT_TRUE(dc.AllFinite());
    }
}
