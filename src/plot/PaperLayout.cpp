// Sheets, scales and the frame of a paper map, laid out as the plotter's frame file.
#include "plot/PaperLayout.h"

#include "model/Geometry.h"
#include "plot/PlotRender.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// PlanPaperMap caps this at a third of the frame's height, so a small sheet still keeps two thirds
// for the map.
constexpr double kStripMm = 24; // height of the strip below the map
// This is applied on every side, both when fitting a scale and when counting the sheets needed.
constexpr double kPadMm = 4;    // paper between the cave and the map's edge
constexpr std::uint32_t kInk = kColourBlack;

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
    for (char& ch : s)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// A figure without trailing zeros: 0.5, 2.5, 10, 2500.
std::string Figure(double v) {
    // Zeros are stripped only when a '.' is present, so "2500" keeps its zeros while "2.500000"
    // becomes "2.5" and "10.000000" becomes "10".
    std::string s = FormatReal(v, 0, 6);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    // A tiny negative value can print as "-0", which is shown as "0".
    return s == "-0" ? "0" : s;
}

// floor(log10) gives the power of ten at or below v: 3700 gives 1000, and 1000 gives 1000. Callers
// pass only positive values.
double PowerOfTenBelow(double v) {
    return std::pow(10.0, std::floor(std::log10(v)));
}

} // namespace

std::int32_t PaperUnits(double mm) {
    // For example, 12.3 mm is 246 canvas units.
    return static_cast<std::int32_t>(RoundEven(mm * kPaperUnitsPerMm));
}

// On a miss, sheet is left untouched.
bool PaperSheetByName(const std::string& name, TPaperSheet& sheet) {
    const std::string n = Lower(name);
    struct TNamed {
        const char* Name;
        double W, H;
    };
    static const TNamed kSheets[] = {{"a4", 210, 297}, {"a3", 297, 420},  {"a2", 420, 594},
                                     {"a1", 594, 841}, {"a0", 841, 1189}, {"letter", 215.9, 279.4}};
    for (const TNamed& s : kSheets)
        if (n == s.Name) {
            sheet = {s.W, s.H};
            return true;
        }
    return false;
}

std::string CheckPaperSettings(const TPaperSettings& s) {
    // Each test is written as a negated range so that a NaN in any field fails it.
    if (!(s.Sheet.WidthMm >= 50 && s.Sheet.WidthMm <= 2000 && s.Sheet.HeightMm >= 50 &&
          s.Sheet.HeightMm <= 2000))
        return "the sheet must be from 50 to 2000 mm each way";
    // A scale between 0 and 1, such as 0.5, is refused; only exactly 0 means fit.
    if (!(s.Scale == 0 || (s.Scale >= 1 && s.Scale <= 1e7)))
        return "the scale must be from 1 (1:1) to 10000000, or 0 to fit";
    const double shorter = std::min(s.Sheet.WidthMm, s.Sheet.HeightMm);
    // Four margins must be shorter than the shorter side: A4 (210) accepts 50 mm since 200 < 210,
    // while a 150 mm side refuses 40 mm since 160 >= 150.
    if (!(s.MarginMm >= 0 && s.MarginMm <= 50 && s.MarginMm * 4 < shorter))
        return "the margin must be from 0 to 50 mm and leave room for the map";
    if (!(s.OverlapMm >= 0 && s.OverlapMm <= 50))
        return "the overlap must be from 0 to 50 mm";
    return {};
}

// For example, 3700 gives p = 1000 and tries 1000, 2000, 2500, then 5000, so it returns 5000. The
// 1e-12 tolerance lets an exact 2000 computed with rounding error stay 2000. Values up to 1, and
// NaN, give 1.
double RoundScaleUp(double d) {
    if (!(d > 1))
        return 1;
    const double p = PowerOfTenBelow(d);
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * p >= d * (1 - 1e-12))
            return m * p;
    return 10 * p;
}

// For example, 66 gives p = 10, and 5 x 10 = 50 fits, so 50; 18 gives 10, because 50 and 20 are
// both too long. Values that are not positive or not finite give 1.
double RoundBarLength(double maxMetres) {
    if (!(maxMetres > 0) || !std::isfinite(maxMetres))
        return 1;
    const double p = PowerOfTenBelow(maxMetres);
    for (double m : {5.0, 2.0, 1.0})
        if (m * p <= maxMetres * (1 + 1e-12))
            return m * p;
    return p;
}

// The steps are: check the settings, turn the page, split it into frame, map and strip, choose the
// scale, tile the extent into sheets centred on it, then size the index view. On a refusal, the
// plan built so far is returned together with the reason.
TPaperPlan PlanPaperMap(const TPaperSettings& s, double minX, double maxX, double minY, double maxY,
                        std::string& reason) {
    TPaperPlan plan;
    reason = CheckPaperSettings(s);
    if (!reason.empty())
        return plan;
    // Landscape swaps the sides only when it differs from how the sheet is stored: A4 (210 x 297)
    // with Landscape gives a 297 x 210 page.
    const bool wide = s.Sheet.WidthMm > s.Sheet.HeightMm;
    plan.PageWidthMm = s.Landscape != wide ? s.Sheet.HeightMm : s.Sheet.WidthMm;
    plan.PageHeightMm = s.Landscape != wide ? s.Sheet.WidthMm : s.Sheet.HeightMm;
    const double m = s.MarginMm;
    plan.Frame = {m, m, plan.PageWidthMm - 2 * m, plan.PageHeightMm - 2 * m};
    const double strip = std::min(kStripMm, plan.Frame.Height / 3);
    // The map sits above the strip, with its top at the margin; the strip takes the frame's bottom
    // part.
    plan.Map = {m, m, plan.Frame.Width, plan.Frame.Height - strip};
    plan.Strip = {m, m + plan.Map.Height, plan.Frame.Width, strip};

    // A non-finite extent is treated as a single point at the origin, which the minimum extent
    // then widens.
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) ||
        !std::isfinite(maxY))
        minX = maxX = minY = maxY = 0;
    // kMinViewExtent keeps a single point or a flat line from giving a zero-sized extent.
    const double w = std::max(maxX - minX, kMinViewExtent);
    const double h = std::max(maxY - minY, kMinViewExtent);
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    const double usableW = plan.Map.Width - 2 * kPadMm, usableH = plan.Map.Height - 2 * kPadMm;
    // Metres times 1000 are millimetres of the world; divided by the usable paper mm, this gives
    // the denominator. A 150 m wide cave on 200 usable mm gives 750, which rounds up to 1:1000.
    auto fitScale = [&](double ew, double eh) {
        return RoundScaleUp(std::max(ew * 1000 / usableW, eh * 1000 / usableH));
    };
    plan.Scale = s.Scale > 0 ? s.Scale : fitScale(w, h);

    // Metres of the world per millimetre of paper.
    const double k = plan.Scale / 1000;
    // The metres of the world that one sheet's map area shows each way.
    const double mapW = plan.Map.Width * k, mapH = plan.Map.Height * k;
    // Overlap is capped at half the map area, so each step to the next sheet stays at least half a
    // sheet.
    const double overlap = std::min({s.OverlapMm, plan.Map.Width / 2, plan.Map.Height / 2}) * k;
    const double needW = w + 2 * kPadMm * k, needH = h + 2 * kPadMm * k;
    const double stepW = mapW - overlap, stepH = mapH - overlap;
    // For example, needW 250 m, mapW 100 m and overlap 5 m give a step of 95 and ceil(245 / 95) =
    // 3 columns, which cover 3 x 95 + 5 = 290 m.
    const double cols = needW <= mapW ? 1 : std::ceil((needW - overlap) / stepW);
    const double rows = needH <= mapH ? 1 : std::ceil((needH - overlap) / stepH);
    // The product is kept as a double and tested negated, so a huge or NaN count is refused before
    // any int conversion.
    if (!(cols * rows <= kMaxPaperSheets)) {
        reason = "the map at 1:" + Figure(plan.Scale) + " needs " + Figure(cols * rows) +
                 " sheets; choose a smaller scale (at most " + std::to_string(kMaxPaperSheets) +
                 " sheets)";
        return plan;
    }
    plan.Columns = static_cast<int>(cols);
    plan.Rows = static_cast<int>(rows);
    const double totalW = plan.Columns * stepW + overlap, totalH = plan.Rows * stepH + overlap;
    // The grid is centred on the extent's centre; rows run south from GridNorth.
    const double west = cx - totalW / 2, north = cy + totalH / 2;
    plan.GridWest = west;
    plan.GridNorth = north;
    plan.StepW = stepW;
    plan.StepH = stepH;
    // The tiles go row by row, so tile r * Columns + c is column c of row r; MarkTiles relies on
    // that order.
    for (int r = 0; r < plan.Rows; ++r)
        for (int c = 0; c < plan.Columns; ++c) {
            TPaperTile t;
            t.Column = c;
            t.Row = r;
            t.Limits.West = west + c * stepW;
            t.Limits.East = t.Limits.West + mapW;
            t.Limits.North = north - r * stepH;
            t.Limits.South = t.Limits.North - mapH;
            plan.Tiles.push_back(t);
        }
    plan.HasIndex = plan.Tiles.size() > 1;
    // The index fits the whole grid, overlaps included, on one map area; a single sheet reuses its
    // own scale.
    plan.IndexScale = plan.HasIndex ? fitScale(totalW, totalH) : plan.Scale;
    const double ki = plan.IndexScale / 1000;
    // The index view is centred on the extent's centre and sized to the map area at IndexScale.
    plan.IndexLimits = {cx - plan.Map.Width * ki / 2, cx + plan.Map.Width * ki / 2,
                        cy - plan.Map.Height * ki / 2, cy + plan.Map.Height * ki / 2};
    return plan;
}

// Starting from the rotated start point means the extent is never empty. Lines are read from 1 up
// to the smaller of LineCount and the vector's last index.
TViewLimits DrawingExtent(const TKviste& cave, const TPlotView& view, bool walls) {
    const TViewRotation rot(view);
    TVec3 r;
    rot.Apply(cave.StartPos, r);
    TViewLimits e{r.X, r.X, r.Y, r.Y};
    auto take = [&](const TVec3& p) {
        rot.Apply(p, r);
        if (!std::isfinite(r.X) || !std::isfinite(r.Y))
            return;
        e.West = std::min(e.West, r.X);
        e.East = std::max(e.East, r.X);
        e.South = std::min(e.South, r.Y);
        e.North = std::max(e.North, r.Y);
    };
    const std::int32_t n =
        std::min(cave.LineCount, static_cast<std::int32_t>(cave.Lines.size()) - 1);
    for (std::int32_t i = 1; i <= n; ++i) {
        const Tdatalinje& l = cave.Lines[static_cast<std::size_t>(i)];
        take(l.Pos);
        if (walls) {
            // Wall ends are taken at the station's height, and floor and ceiling straight above
            // and below the station.
            take({l.RightWall.X, l.RightWall.Y, l.Pos.Z});
            take({l.LeftWall.X, l.LeftWall.Y, l.Pos.Z});
            take({l.Pos.X, l.Pos.Y, l.FloorZ});
            take({l.Pos.X, l.Pos.Y, l.CeilingZ});
        }
    }
    // A comparison with NaN is false, so a non-finite start coordinate can survive the min and max
    // above; in that case the whole extent is reset to a zero rectangle.
    if (!std::isfinite(e.West) || !std::isfinite(e.East) || !std::isfinite(e.South) ||
        !std::isfinite(e.North))
        e = {0, 0, 0, 0};
    return e;
}

void MarkTiles(const TPaperPlan& plan, double x1, double y1, double x2, double y2,
               std::vector<char>& used) {
    // A used vector of the wrong size, or a plan without tiles, leaves everything unmarked.
    if (used.size() != plan.Tiles.size() || plan.Tiles.empty())
        return;
    const double west = std::min(x1, x2), east = std::max(x1, x2);
    const double south = std::min(y1, y2), north = std::max(y1, y2);
    const TViewLimits& first = plan.Tiles[0].Limits;
    // All tiles have the first tile's size.
    const double w = first.East - first.West, h = first.North - first.South;
    // Column c spans GridWest + c * StepW .. + w; row r spans GridNorth - r * StepH - h .. .
    auto range = [](double lo, double hi, double origin, double step, double size, int count,
                    int& from, int& to) {
        // Tile c spans origin + c * step up to that value plus size. It meets [lo, hi] when c >=
        // (lo - size - origin) / step and c <= (hi - origin) / step. With origin 0, step 95, size
        // 100 and lo..hi 180..190, this gives columns 1 and 2.
        const double a = std::ceil((lo - size - origin) / step);
        const double b = std::floor((hi - origin) / step);
        // The clamps make the range empty (from > to) when the rectangle lies wholly outside the
        // grid.
        from = static_cast<int>(std::clamp(a, 0.0, double(count)));
        to = static_cast<int>(std::clamp(b, -1.0, double(count - 1)));
    };
    int c1, c2, r1, r2;
    range(west, east, plan.GridWest, plan.StepW, w, plan.Columns, c1, c2);
    // Rows count southwards, so negating y turns a row into the same increasing form: row r starts
    // at -GridNorth + r * StepH.
    range(-north, -south, -plan.GridNorth, plan.StepH, h, plan.Rows, r1, r2);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            used[static_cast<std::size_t>(r * plan.Columns + c)] = 1;
}

void SetPaperView(TPlotView& view, const TPaperPlan& plan, const TViewLimits& limits) {
    // The viewport is the sheet's map area in canvas units; SetToPCParams then maps the limits
    // onto it.
    view.VpLeft = PaperUnits(plan.Map.Left);
    view.VpTop = PaperUnits(plan.Map.Top);
    view.VpRight = PaperUnits(plan.Map.Left + plan.Map.Width);
    view.VpBottom = PaperUnits(plan.Map.Top + plan.Map.Height);
    view.UnitX = view.UnitY = PaperUnits(0.5);
    view.Limits = limits;
    SetToPCParams(view, limits.West, limits.South, limits.East, limits.North);
}

// The world's north unit vector is rotated into the view. A projected length of 0.25 or less means
// the view looks nearly along north, where a direction would be unreliable.
bool NorthOnPage(const TPlotView& view, double& dx, double& dy) {
    const TViewRotation rot(view);
    TVec3 r;
    rot.Apply({0, 1, 0}, r);
    const double len = std::hypot(r.X, r.Y);
    if (!(len > 0.25))
        return false;
    dx = r.X / len;
    // y is negated because page y grows downward.
    dy = -r.Y / len;
    return true;
}

TPaperRect PlaceSheetKey(const TPaperPlan& plan, double widthMm, double heightMm,
                         const TKviste& cave) {
    constexpr double kInset = 2;
    const TPaperRect& m = plan.Map;
    // The key is shrunk to the map area less the insets, and never below zero size.
    const double w = std::min(widthMm, std::max(m.Width - 2 * kInset, 0.0));
    const double h = std::min(heightMm, std::max(m.Height - 2 * kInset, 0.0));
    const double left = m.Left + kInset, right = m.Left + m.Width - kInset - w;
    const double top = m.Top + kInset, bottom = m.Top + m.Height - kInset - h;
    // Top left, top right, bottom left, bottom right.
    const TPaperRect corners[4] = {
        {left, top, w, h}, {right, top, w, h}, {left, bottom, w, h}, {right, bottom, w, h}};
    long long covered[4] = {0, 0, 0, 0};
    const std::int32_t n =
        std::min(cave.LineCount, static_cast<std::int32_t>(cave.Lines.size()) - 1);
    // The counts use whatever ScreenPos holds, so they reflect the view through which the cave was
    // last projected.
    for (std::int32_t i = 1; i <= n; ++i) {
        const TScreenPoint& p = cave.Lines[static_cast<std::size_t>(i)].ScreenPos;
        const double x = p.X / kPaperUnitsPerMm, y = p.Y / kPaperUnitsPerMm;
        for (int c = 0; c < 4; ++c) {
            const TPaperRect& r = corners[c];
            if (x >= r.Left && x <= r.Left + r.Width && y >= r.Top && y <= r.Top + r.Height)
                ++covered[c];
        }
    }
    // min_element returns the first smallest count, which gives the corner order above on ties.
    return corners[std::min_element(covered, covered + 4) - covered];
}

namespace {

struct TPen {
    TPlotCanvas& C;
    // Each call begins a new stroke at the first point.
    void Line(double x1, double y1, double x2, double y2) {
        C.MoveTo(PaperUnits(x1), PaperUnits(y1));
        C.LineTo(PaperUnits(x2), PaperUnits(y2));
    }
    // Starting with Line and then continuing with LineTo draws the box as one closed path from the
    // top-left corner.
    void Box(const TPaperRect& r) {
        Line(r.Left, r.Top, r.Left + r.Width, r.Top);
        C.LineTo(PaperUnits(r.Left + r.Width), PaperUnits(r.Top + r.Height));
        C.LineTo(PaperUnits(r.Left), PaperUnits(r.Top + r.Height));
        C.LineTo(PaperUnits(r.Left), PaperUnits(r.Top));
    }
    void Font(double mm) { C.SetFont("Arial", PaperUnits(mm), kInk); }
    double Width(const std::string& text) { return C.TextWidth(text) / kPaperUnitsPerMm; }
    // Top-left corner at (x, y) mm; cut at the end so that it fits into maxWidth.
    void Text(double x, double y, std::string text, double maxWidth = 1e9) {
        // Characters are dropped one at a time until the text fits; it ends empty if not even one
        // character fits.
        while (!text.empty() && Width(text) > maxWidth)
            text.pop_back();
        C.TextOut(PaperUnits(x), PaperUnits(y), text);
    }
};

} // namespace

void DrawSheetFrame(TPlotCanvas& canvas, const TPaperPlan& plan, double scale,
                    const TPlotView& view, const TSheetTexts& texts) {
    TKeepPen keep(canvas);
    TPen p{canvas};
    // The frame and the strip's top line are drawn heavier than the rest.
    canvas.SetPen({kInk, kPenSolid, 2});
    p.Box(plan.Frame);
    p.Line(plan.Strip.Left, plan.Strip.Top, plan.Strip.Left + plan.Strip.Width, plan.Strip.Top);
    canvas.SetPen({kInk, kPenSolid, 1});

    const TPaperRect& s = plan.Strip;
    // The title block takes at most 110 mm or half the strip; the bar gets at most 80 mm or 60% of
    // what remains.
    const double titleW = std::min(110.0, s.Width * 0.5);
    const double barRoom = std::min(80.0, (s.Width - titleW) * 0.6);

    // Scale bar of round metres: alternate filled and open divisions, a figure at each.
    const double k = scale / 1000; // metres per millimetre
    // For example, 1:500 gives k = 0.5; 80 mm of room less 14 is 66 mm, or 33 m, which rounds down
    // to 20 m. The lead digit 2 gives 4 divisions of 10 mm; 50 m gives 5, and 10 m gives 5
    // divisions of 2 m.
    const double length = RoundBarLength(std::max(barRoom - 14, 10.0) * k);
    const double lead = length / PowerOfTenBelow(length);
    const int divisions = lead < 1.5 || lead > 4 ? 5 : 4;
    const double barMm = length / k, divMm = barMm / divisions;
    const double x0 = s.Left + 6, barTop = s.Top + s.Height * 0.42, barH = 1.8;
    p.Font(2.5);
    p.Text(x0, s.Top + 2.5, "Scale 1:" + Figure(scale));
    for (int i = 0; i < divisions; ++i) {
        canvas.SetBrush({i % 2 == 0 ? kInk : kColourWhite, true});
        canvas.Rectangle(PaperUnits(x0 + i * divMm), PaperUnits(barTop),
                         PaperUnits(x0 + (i + 1) * divMm), PaperUnits(barTop + barH));
    }
    for (int i = 0; i <= divisions; ++i) {
        const double x = x0 + i * divMm;
        // Each figure is centred on its tick by its width without " m", so the unit hangs to the
        // right of the last tick.
        std::string figure = Figure(i * length / divisions);
        const double w = p.Width(figure);
        if (i == divisions)
            figure += " m";
        p.Text(x - w / 2, barTop + barH + 1, figure);
    }

    // North arrow beside the bar, turned as the view is turned.
    const double ax = x0 + barRoom + 6, ay = s.Top + s.Height / 2;
    const double half = std::min(s.Height * 0.3, 7.0);
    double dx = 0, dy = -1;
    if (NorthOnPage(view, dx, dy)) {
        const double tipX = ax + dx * half, tipY = ay + dy * half;
        p.Line(ax - dx * half, ay - dy * half, tipX, tipY);
        const double head = half * 0.45;
        for (double side : {-1.0, 1.0}) {
            // The head's barbs 25 degrees either side of the shaft.
            const double c = std::cos(0.436), sn = side * std::sin(0.436);
            // Each barb points back along the shaft, turned either way by the standard 2-D
            // rotation.
            const double bx = -(dx * c - dy * sn), by = -(dx * sn + dy * c);
            p.Line(tipX, tipY, tipX + bx * head, tipY + by * head);
        }
        p.Font(3);
        const double nw = p.Width("N");
        const double nh = canvas.TextHeight("N") / kPaperUnitsPerMm;
        // The letter is centred 2.5 mm beyond the tip, along the arrow.
        p.Text(tipX + dx * 2.5 - nw / 2, tipY + dy * 2.5 - nh / 2, "N");
    }

    // Title block at the right of the strip.
    const double tx = s.Left + s.Width - titleW;
    p.Line(tx, s.Top, tx, s.Top + s.Height);
    const double inner = titleW - 4;
    // The block is five rows high; each font is capped by the row height so that text stays inside
    // its row.
    const double row = s.Height / 5;
    p.Font(std::min(4.0, row * 0.95));
    p.Text(tx + 2, s.Top + 1, texts.CaveName, inner);
    p.Font(std::min(2.5, row * 0.7));
    p.Text(tx + 2, s.Top + 1 + row * 1.3, texts.SurveyInfo, inner);
    std::string aspect =
        "ViewAspect: " + FormatReal(view.RotAngle, 0, 0) + "/" + FormatReal(view.TiltAngle, 0, 0);
    p.Text(tx + 2, s.Top + 1 + row * 2.3, "Scale 1:" + Figure(scale) + "   " + aspect, inner);
    // The date is cut to 60% of the width so that the sheet label, right-aligned on the same row,
    // keeps its room.
    p.Text(tx + 2, s.Top + 1 + row * 3.3, "Laget :  " + texts.Date, inner * 0.6);
    if (texts.Sheets > 1) {
        const std::string sheet =
            texts.Sheet == 0
                ? "Index of " + std::to_string(texts.Sheets) + " sheets"
                : "Sheet " + std::to_string(texts.Sheet) + " of " + std::to_string(texts.Sheets);
        p.Text(tx + titleW - 2 - p.Width(sheet), s.Top + 1 + row * 3.3, sheet);
    }
}

// Numbers count only the tiles drawn, in row order, so when some tiles are unused, sheet 3 is the
// third used tile rather than Tiles[2]. A non-empty used vector must have an entry for each tile.
void DrawSheetIndex(TPlotCanvas& canvas, const TPaperPlan& plan, const TPlotView& indexView,
                    const std::vector<char>& used) {
    TKeepPen keep(canvas);
    canvas.SetPen({kColourBlue, kPenSolid, 2});
    canvas.SetFont("Arial", PaperUnits(4), kColourBlue);
    int number = 0;
    for (std::size_t i = 0; i < plan.Tiles.size(); ++i) {
        if (!used.empty() && !used[i])
            continue;
        const TPaperTile& t = plan.Tiles[i];
        ++number;
        std::int32_t x1, y1, x2, y2;
        ToScreen(indexView, t.Limits.West, t.Limits.North, x1, y1);
        ToScreen(indexView, t.Limits.East, t.Limits.South, x2, y2);
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y1);
        canvas.LineTo(x2, y2);
        canvas.LineTo(x1, y2);
        canvas.LineTo(x1, y1);
        // The number goes 1.5 mm right of and 1 mm below the tile's north-west corner.
        canvas.TextOut(x1 + PaperUnits(1.5), y1 + PaperUnits(1), std::to_string(number));
    }
}
