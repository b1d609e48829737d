// The drawing pass of the plot window, in the order the screen and the plotter file share.
#include "plot/PlotRender.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

void SetPlotColors(TPlotColorTable& colors) {
    colors = {0x0000FFFF, 0x00FF00FF, 0x000000FF, 0x00FFFFFF, 0x00F0CAA6, 0x0000FF00};
}

// Sets a black solid pen and a black filled brush before filling the viewport, then leaves the
// canvas with a yellow pen and a white font at the canvas's current font height, so later drawing
// starts from those settings.
void ClearPlotScreen(TPlotCanvas& canvas, const TPlotView& view) {
    canvas.SetPen({kColourBlack, kPenSolid, 1});
    canvas.SetBrush({kColourBlack, true});
    canvas.Rectangle(view.VpLeft, view.VpTop, view.VpRight, view.VpBottom);
    canvas.SetPenColour(kColourYellow);
    canvas.SetFont("Arial", canvas.FontHeight(), kColourWhite);
}

namespace {

// Projection of one pass: the rotation's sines and cosines are worked out once.
struct TProjector {
    // Held by reference, so a projector must not outlive the view it was built from.
    const TPlotView& view;
    TViewRotation rot;
    explicit TProjector(const TPlotView& v) : view(v), rot(v) {}
    // View-plane point r and its pixel.
    void Project(const TVec3& p, TVec3& r, TScreenPoint& s) const {
        // The view-plane point r is handed back as well as the pixel, because the plotter sink is
        // fed view-plane coordinates while the canvas gets pixels.
        rot.Apply(p, r);
        ToScreen(view, r.X, r.Y, s.X, s.Y);
    }
};

// What the screen can show: the viewport widened by a few pixels for pens and symbols.
struct TCull {
    bool On = false;
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    explicit TCull(const TPlotPass& pass) {
        // Culling is switched off whenever a Sink is attached, so a pass that writes a plotter
        // file draws every segment on the canvas too. The margin widens the viewport by 2 pixels
        // plus the station size, clamped to 0..1000: a StationSize of 3 gives 5 pixels on each
        // side, so a symbol centred just outside the edge still gets drawn.
        On = pass.CullToViewport && !pass.Sink;
        const std::int32_t m = 2 + std::clamp(pass.Switches.StationSize, 0, 1000);
        Left = pass.View.VpLeft - m;
        Top = pass.View.VpTop - m;
        Right = pass.View.VpRight + m;
        Bottom = pass.View.VpBottom + m;
    }
    // Both ends beyond the same edge: nothing of the segment can be seen.
    bool Hidden(const TScreenPoint& a, const TScreenPoint& b) const {
        // The test is conservative: a segment whose ends lie beyond different edges, such as one
        // crossing a corner region, is kept even when none of it shows. Example: a at (Left-10,
        // Top+5) and b at (Left-1, Top+100) are both left of Left, so the segment is hidden.
        return On && ((a.X < Left && b.X < Left) || (a.X > Right && b.X > Right) ||
                      (a.Y < Top && b.Y < Top) || (a.Y > Bottom && b.Y > Bottom));
    }
    // A single point is hidden only when it lies outside the widened box.
    bool Hidden(const TScreenPoint& a) const { return Hidden(a, a); }
};

// Coarse occupancy of the viewport by labels: one test per covered cell keeps it linear.
class TLabelGrid {
public:
    // Label boxes are rounded out to whole 8-pixel cells, so two labels closer than a cell apart
    // can count as overlapping. An 800-pixel-wide viewport gives 800/8+1 = 101 columns.
    static constexpr std::int32_t kCell = 8;
    // When the pass supplies a kept vector, cells_ refers to it, so marks carry over to later
    // grids that share it. Otherwise the grid uses own_, which is declared before cells_ and so
    // already exists when cells_ binds to it.
    TLabelGrid(const TPlotView& view, std::vector<std::uint8_t>* kept)
        : left_(view.VpLeft), top_(view.VpTop),
          cols_(std::max((view.VpRight - view.VpLeft) / kCell + 1, 1)),
          rows_(std::max((view.VpBottom - view.VpTop) / kCell + 1, 1)),
          cells_(kept ? *kept : own_) {}
    // False when the box overlaps a taken cell; otherwise takes its cells.
    bool Take(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
        // The storage is sized lazily on the first Take. A kept vector whose size does not match
        // this viewport's cols_ * rows_ is cleared to zero; one of the right size is reused with
        // its earlier marks.
        if (cells_.size() != static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_))
            cells_.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), 0);
        // Clamping counts a box that reaches past the viewport against the edge cells. A box lying
        // wholly off one side still tests and takes the edge column or row.
        const std::int32_t c1 = std::clamp((x1 - left_) / kCell, 0, cols_ - 1);
        const std::int32_t c2 = std::clamp((x2 - left_) / kCell, 0, cols_ - 1);
        const std::int32_t r1 = std::clamp((y1 - top_) / kCell, 0, rows_ - 1);
        const std::int32_t r2 = std::clamp((y2 - top_) / kCell, 0, rows_ - 1);
        // All cells are checked before any is marked, so a rejected box takes no cells.
        for (std::int32_t r = r1; r <= r2; ++r)
            for (std::int32_t c = c1; c <= c2; ++c)
                if (cells_[Index(r, c)])
                    return false;
        for (std::int32_t r = r1; r <= r2; ++r)
            for (std::int32_t c = c1; c <= c2; ++c)
                cells_[Index(r, c)] = 1;
        return true;
    }

private:
    // The cells are stored row by row: cell (r, c) is at r * cols_ + c.
    std::size_t Index(std::int32_t r, std::int32_t c) const {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) +
               static_cast<std::size_t>(c);
    }
    std::int32_t left_, top_, cols_, rows_;
    std::vector<std::uint8_t> own_;
    std::vector<std::uint8_t>& cells_;
};

// The screen-only decisions of one pass.
struct TPassState {
    // With a Sink attached, no label is hidden for overlapping, so the screen shows the same
    // labels that the plotter file receives.
    TCull Cull;
    bool HideOverlaps;
    TLabelGrid Labels;
    explicit TPassState(const TPlotPass& pass)
        : Cull(pass), HideOverlaps(pass.HideOverlappingLabels && !pass.Sink),
          Labels(pass.View, pass.LabelCells) {}
};

void Label(TPlotPass& pass, TPassState& st, const str4& name, const TScreenPoint& s,
           const TVec3& r) {
    TPlotCanvas& c = pass.Canvas;
    // The text corner sits two view units right of the station's pixel and is shifted by minus two
    // units in y.
    const std::int32_t x = s.X + 2 * pass.View.UnitX, y = s.Y - 2 * pass.View.UnitY;
    // A label reaches right and down from its corner; none is wider than a few dozen pixels.
    constexpr std::int32_t kReach = 64;
    // Only the corner is known before measuring, so the test allows 64 pixels of reach. A corner
    // past Right or Bottom is unseen, while one at Left-60 still counts as seen, because its text
    // can reach into the viewport.
    const bool unseen = st.Cull.On && (x > st.Cull.Right || y > st.Cull.Bottom ||
                                       x + kReach < st.Cull.Left || y + kReach < st.Cull.Top);
    bool draw = !unseen;
    if (draw && st.HideOverlaps) {
        const std::string text = name.str();
        // Measuring the text happens only when overlaps are being hidden, and the box is claimed
        // in the grid only when it is free.
        draw = st.Labels.Take(x, y, x + c.TextWidth(text), y + c.TextHeight(text));
    }
    if (draw) {
        // The label colour is set just for this text, and the font goes back to the default colour
        // afterwards.
        c.SetFontColour(pass.Colors[kColLabel]);
        c.TextOut(x, y, name.str());
        c.SetFontColour(pass.Colors[kColDefault]);
    }
    // Moving the pen back to the station, whether or not a label was drawn, makes the next LineTo
    // start at the station rather than at the text.
    c.MoveTo(s.X, s.Y);
    if (pass.Sink) {
        // The plotter label sits 0.25 view-plane units right of the station, and the pen is then
        // lifted back at the station itself.
        pass.Sink->Label(16, name.str(), r.X + 0.25, r.Y);
        pass.Sink->PenUp(r.X, r.Y);
    }
}

// Station colour: blue without a comment, red with one, and fuchsia when photo stations are shown
// and photos sit on this line or on the first line that reaches its ToName. The canvas brush is
// restored before returning.
void StationSymbol(TPlotPass& pass, const TPassState& st, std::int32_t i, const TScreenPoint& s,
                   const TVec3& r) {
    TPlotCanvas& c = pass.Canvas;
    Tdatalinje& line = pass.Cave.Lines[static_cast<std::size_t>(i)];
    const TPlotBrush saved = c.Brush();
    std::uint32_t colour = line.Comment.empty() ? kColourBlue : kColourRed;
    // A station closed by a loop is drawn again by its later shot; the photos usually sit on
    // its first one.
    if (pass.Switches.ShowPhotoStations) {
        // A result of 0 from FirstLineTo means no line reaches the name, and the first > 0 test
        // then keeps the comment colour.
        const std::int32_t first = line.HasPhotos ? i : pass.Index.FirstLineTo(line.ToName);
        if (first > 0 && pass.Cave.Lines[static_cast<std::size_t>(first)].HasPhotos)
            colour = kColourFuchsia;
    }
    c.SetBrush({colour, true});
    // The symbol is left off the canvas when only commented stations are wanted and this one has
    // no comment, or when it falls outside the widened viewport. The plotter circle below is
    // written in every case.
    if (!(pass.Switches.CommentedOnly && line.Comment.empty()) && !st.Cull.Hidden(s)) {
        const std::int32_t size = pass.Switches.StationSize;
        c.Ellipse(s.X - size, s.Y - size, s.X + size, s.Y + size);
    }
    if (pass.Sink) {
        pass.Sink->Circle(8, r.X, r.Y, 0.5, 0);
        pass.Sink->PenUp(r.X, r.Y);
    }
    c.SetBrush(saved);
    // The screen position is recorded even when the symbol was culled or skipped.
    line.ScreenPos = s;
}

void CentreLine(TPlotPass& pass, const TPassState& st, std::int32_t i, const TScreenPoint& from,
                const TScreenPoint& t, const TVec3& r) {
    TPlotCanvas& c = pass.Canvas;
    const Tdatalinje& line = pass.Cave.Lines[static_cast<std::size_t>(i)];
    // For a culled leg the pen still moves to the to-station, so whatever is drawn next starts
    // from the right place.
    if (st.Cull.Hidden(from, t))
        c.MoveTo(t.X, t.Y);
    else {
        const TPlotPen saved = c.Pen();
        // Misclosure colours come before any other per-leg colours.
        const bool given = pass.LegColours && pass.LegColours->size() == pass.Cave.Lines.size();
        TPlotPen pen{given ? (*pass.LegColours)[static_cast<std::size_t>(i)] : line.Colour,
                     line.PenStyle, line.PenWidth};
        const TLegColouring* legs = pass.LegColouring;
        // A colouring that applies replaces the whole pen with a solid 1-pixel one. A leg marked
        // in Marked gets width 3, provided Marked is the same size as Colours.
        if (legs && legs->Colours.size() == pass.Cave.Lines.size()) {
            pen = {legs->Colours[static_cast<std::size_t>(i)], kPenSolid, 1};
            if (legs->Marked.size() == legs->Colours.size() &&
                legs->Marked[static_cast<std::size_t>(i)])
                pen.Width = 3;
        }
        c.SetPen(pen);
        c.LineTo(t.X, t.Y);
        // The caller's pen is restored after each leg.
        c.SetPen(saved);
    }
    if (pass.Sink)
        pass.Sink->PenDown(r.X, r.Y);
}

// Declared here so that PlottPolygon can call them. They are defined in the second unnamed
// namespace below.
void Walls(TPlotPass& pass, const TPassState& st, const TProjector& proj, std::int32_t i);
void Profile(TPlotPass& pass, const TPassState& st, const TProjector& proj, std::int32_t i);

} // namespace

void PlottPolygon(TPlotPass& pass) {
    TKviste& cave = pass.Cave;
    TPlotCanvas& c = pass.Canvas;
    const TPlotView& view = pass.View;
    const TPlotSwitches& sw = pass.Switches;
    const TProjector proj(view);
    TPassState st(pass);
    TVec3 r;
    TScreenPoint s;
    TScreenPoint t;
    TVec3 rt;
    const std::int32_t last =
        pass.LastLine > 0 ? std::min(pass.LastLine, cave.LineCount) : cave.LineCount;

    if (pass.FirstLine <= 1) {
        // Start marker.
        proj.Project(cave.StartPos, r, s);
        const TPlotPen savedPen = c.Pen();
        c.SetPenColour(kStartMarkerColour);
        // The marker is a circle of radius 3 * UnitX around the start position.
        c.Ellipse(s.X - 3 * view.UnitX, s.Y - 3 * view.UnitX, s.X + 3 * view.UnitX,
                  s.Y + 3 * view.UnitX);
        // The pen keeps its saved style and width but takes the default colour, not the colour it
        // had before.
        c.SetPen({pass.Colors[kColDefault], savedPen.Style, savedPen.Width});
        if (pass.Sink)
            pass.Sink->Circle(6, r.X, r.Y, 0.5, 0);
        c.MoveTo(s.X, s.Y);
        if (pass.Sink)
            pass.Sink->PenUp(r.X, r.Y);
        // A survey with no lines shows only the start marker.
        if (cave.LineCount < 1)
            return;
        if (sw.ShowLabels)
            Label(pass, st, cave.Lines[1].FromName, s, r);

        {
            Tdatalinje& line = cave.Lines[1];
            proj.Project(line.Pos, rt, t);
            line.ScreenPos = t;
            if (line.Visible) {
                if (sw.ShowCentreLines)
                    CentreLine(pass, st, 1, s, t, rt);
                if (sw.ShowLabels)
                    Label(pass, st, line.ToName, t, rt);
                if (sw.ShowStations)
                    StationSymbol(pass, st, 1, t, rt);
                else if (pass.StationPositionsOnly)
                    line.ScreenPos = t;
                // Walls end with the canvas back at the to-station, which is also where the MoveTo
                // below leaves it.
                if (sw.ShowWalls)
                    Walls(pass, st, proj, 1);
                c.MoveTo(t.X, t.Y);
                if (pass.Sink)
                    pass.Sink->PenUp(rt.X, rt.Y);
                if (sw.ShowCrossSections && line.HasScan)
                    Profile(pass, st, proj, 1);
            }
        }
    } // the slice from line 1

    TVec3 rf;
    TScreenPoint f;
    const std::vector<std::int32_t>* known = pass.FromLines;
    // The precomputed from-lines from FromLines are used only when their size matches Lines.
    // Otherwise each from-station is looked up through the index.
    if (known && known->size() != cave.Lines.size())
        known = nullptr;
    constexpr std::int32_t kAhead = 16; // lookups started early hide the memory's latency
    for (std::int32_t i = std::max(pass.FirstLine, 2); i <= last; ++i) {
        // Progress is reported every 16384 lines, at i = 16384, 32768 and so on, as the fraction i
        // / LineCount. A false answer ends the pass there and leaves the remaining lines undrawn.
        if (pass.Progress && (i & 0x3FFF) == 0 && !pass.Progress(double(i) / cave.LineCount))
            return;
        Tdatalinje& line = cave.Lines[static_cast<std::size_t>(i)];
        // Lookups are prefetched only when the index is searched line by line, and only while i +
        // kAhead stays within the slice.
        if (!known && i + kAhead <= last)
            pass.Index.Prefetch(cave.Lines[static_cast<std::size_t>(i + kAhead)].FromName);
        const std::int32_t from =
            known ? (*known)[static_cast<std::size_t>(i)] : pass.Index.FirstLineTo(line.FromName);
        // A from-station that no shot reaches has no point to start from: no centre line,
        // and the shot's own station stands in for it.
        proj.Project(line.Pos, rt, t);
        if (from > 0)
            proj.Project(cave.Lines[static_cast<std::size_t>(from)].Pos, rf, f);
        else {
            rf = rt;
            f = t;
        }
        c.MoveTo(f.X, f.Y);
        // A hidden line keeps the from-station's pixel here, and so does a visible line drawn
        // without station symbols and without StationPositionsOnly. StationSymbol and the
        // StationPositionsOnly branch below replace it with the to-station's pixel.
        line.ScreenPos = f;
        if (!line.Visible)
            continue;
        if (sw.ShowWalls)
            Walls(pass, st, proj, i);
        c.MoveTo(f.X, f.Y);
        if (pass.Sink)
            pass.Sink->PenUp(rf.X, rf.Y);
        if (sw.ShowCentreLines && from > 0)
            CentreLine(pass, st, i, f, t, rt);
        if (sw.ShowLabels)
            Label(pass, st, line.ToName, t, rt);
        if (sw.ShowStations)
            StationSymbol(pass, st, i, t, rt);
        else if (pass.StationPositionsOnly)
            line.ScreenPos = t;
        if (sw.ShowCrossSections && line.HasScan)
            Profile(pass, st, proj, i);
    }
}

void PlottHVNO(TPlotPass& pass, std::int32_t i) {
    // Each call builds a fresh pass state, so labels drawn here do not see marks made by other
    // calls unless the pass supplies LabelCells.
    const TPassState st(pass);
    Walls(pass, st, TProjector(pass.View), i);
}

void PlottProfil(TPlotPass& pass, std::int32_t i) {
    const TPassState st(pass);
    Profile(pass, st, TProjector(pass.View), i);
}

namespace {

// Draws a star of four dotted strokes from the station: to the right and left wall points at the
// station's height, and straight down to FloorZ and up to CeilingZ. Each stroke returns to the
// station. At the end the pen is set to the default colour, solid, rather than back to the pen it
// had on entry.
void Walls(TPlotPass& pass, const TPassState& st, const TProjector& proj, std::int32_t i) {
    TPlotCanvas& c = pass.Canvas;
    const Tdatalinje& line = pass.Cave.Lines[static_cast<std::size_t>(i)];
    const std::uint32_t wall = pass.Colors[kColWall];
    c.SetPen({wall, kPenDot, c.Pen().Width});
    TVec3 rc, r;
    TScreenPoint sc, s;
    proj.Project(line.Pos, rc, sc);
    c.MoveTo(sc.X, sc.Y);
    if (pass.Sink)
        pass.Sink->PenUp(rc.X, rc.Y);
    const TVec3 ends[4] = {{line.RightWall.X, line.RightWall.Y, line.Pos.Z},
                           {line.LeftWall.X, line.LeftWall.Y, line.Pos.Z},
                           {line.Pos.X, line.Pos.Y, line.FloorZ},
                           {line.Pos.X, line.Pos.Y, line.CeilingZ}};
    for (const TVec3& e : ends) {
        proj.Project(e, r, s);
        // A culled stroke is skipped on the canvas only, and the plotter still receives all four.
        if (!st.Cull.Hidden(sc, s)) {
            c.LineTo(s.X, s.Y);
            // The far end of each visible stroke is marked with a pixel in the wall-end colour.
            c.SetPixel(s.X, s.Y, pass.Colors[kColWallEnd]);
        }
        if (pass.Sink)
            pass.Sink->PenDown(r.X, r.Y);
        c.MoveTo(sc.X, sc.Y);
        if (pass.Sink)
            pass.Sink->PenUp(rc.X, rc.Y);
    }
    c.SetPen({pass.Colors[kColDefault], kPenSolid, c.Pen().Width});
}

// Joins the scan points of the line in order, or plots them as single pixels in point mode. The
// first point is only moved to.
void Profile(TPlotPass& pass, const TPassState& st, const TProjector& proj, std::int32_t i) {
    TPlotCanvas& c = pass.Canvas;
    const Tdatalinje& line = pass.Cave.Lines[static_cast<std::size_t>(i)];
    const TPlotPen saved = c.Pen();
    const std::uint32_t colour = pass.Switches.ScanColour;
    c.SetPen({colour, pass.Switches.ScanPenStyle, saved.Width});
    // ScanCount is trusted only as far as the points really exist.
    const std::size_t n =
        std::min(line.ScanPoints.size(), static_cast<std::size_t>(std::max(line.ScanCount, 0)));
    TVec3 r;
    TScreenPoint q, prev;
    for (std::size_t j = 0; j < n; ++j) {
        proj.Project(line.ScanPoints[j].World, r, q);
        if (j == 0) {
            c.MoveTo(q.X, q.Y);
            if (pass.Sink)
                pass.Sink->PenUp(r.X, r.Y);
        } else if (pass.Switches.ScanPointMode) {
            if (!st.Cull.Hidden(q))
                c.SetPixel(q.X, q.Y, colour);
            if (pass.Sink) {
                // In point mode the plotter gets a small circle of radius 0.1 for each point,
                // followed by a pen lift.
                pass.Sink->Circle(8, r.X, r.Y, 0.1, 0);
                pass.Sink->PenUp(r.X, r.Y);
            }
        } else {
            // A culled segment becomes a move, so the polyline carries on from q. prev is read
            // only from the second point on, after the first iteration has set it.
            if (st.Cull.Hidden(prev, q))
                c.MoveTo(q.X, q.Y);
            else
                c.LineTo(q.X, q.Y);
            if (pass.Sink)
                pass.Sink->PenDown(r.X, r.Y);
        }
        prev = q;
    }
    c.SetPen(saved);
}

} // namespace

// Makes the table that PlottPolygon accepts as FromLines: one entry per element of Lines, holding
// the first line that reaches the leg's FromName. Entry 0, and any entries past LineCount, stay 0.
// Capping n at size - 1 means a LineCount larger than the vector cannot index past its end.
std::vector<std::int32_t> FromLines(const TKviste& cave, const TStationIndex& index) {
    std::vector<std::int32_t> from(cave.Lines.size(), 0);
    const std::int32_t n = std::min(cave.LineCount, static_cast<std::int32_t>(from.size()) - 1);
    for (std::int32_t i = 1; i <= n; ++i)
        from[static_cast<std::size_t>(i)] =
            index.FirstLineTo(cave.Lines[static_cast<std::size_t>(i)].FromName);
    return from;
}

// The step grows by powers of ten with the width: 150 gives 10, 1.7 gives 0.1 and 1.2 gives 0.01.
// Any width of 2000 or more, or a NaN width (which fails every test), gives 1000.
double GridSpacing(double width) {
    if (width < 1.5)
        return 0.01;
    if (width < 2)
        return 0.1;
    if (width < 20)
        return 1;
    if (width < 200)
        return 10;
    if (width < 2000)
        return 100;
    return 1000;
}

TGridExtent GridExtent(double west, double north, double east, double south) {
    // The extent always includes the origin. A negative west or south bound is doubled, and a
    // non-negative one becomes 0. East and north become the absolute value of twice their bound.
    // Example: west -30 and east 50 give -60 and 100, while west 10 gives 0.
    return {west < 0 ? 2 * west : 0, std::fabs(2 * east), south < 0 ? 2 * south : 0,
            std::fabs(2 * north)};
}

namespace {

// Multiples k * g from g upwards while below hi, then from -g downwards while above lo.
// A view zoomed out without end would ask for billions of lines: then only those near the
// visible window [viewLo, viewHi] are visited, and none when even those would be more lines
// than the window has pixels to show them apart.
template <class F>
void GridSteps(double g, double lo, double hi, double viewLo, double viewHi, F draw) {
    constexpr double kMaxLines = 100000;
    // Example: g = 10, lo = -60 and hi = 100 draws 10 to 90, then -10 to -50. Zero is never drawn,
    // because the axes are drawn separately. A NaN ratio fails the comparison and takes this
    // branch, whose loops then draw nothing.
    if (!((hi - lo) / g > kMaxLines)) {
        for (long long k = 1; k * g < hi; ++k)
            draw(k * g);
        for (long long k = -1; k * g > lo; --k)
            draw(k * g);
        return;
    }
    if (!((viewHi - viewLo) / g <= kMaxLines))
        return;
    // Far out (a start point at 1e17, fitted) the multiples pass 2^53, where neighbouring ones
    // are no longer distinct doubles, and soon any integer: no line can be placed there.
    constexpr double kMaxMultiple = 9007199254740992.0;
    if (!(std::fabs(viewLo / g) <= kMaxMultiple && std::fabs(viewHi / g) <= kMaxMultiple))
        return;
    // The visible range is widened by one multiple on each side. Starting k at 1 or -1 still keeps
    // zero out, and k * g must also stay within lo..hi.
    const long long kFirst = static_cast<long long>(std::floor(viewLo / g)) - 1;
    const long long kLast = static_cast<long long>(std::ceil(viewHi / g)) + 1;
    for (long long k = std::max(kFirst, 1LL); k <= kLast && k * g < hi; ++k)
        draw(k * g);
    for (long long k = std::min(kLast, -1LL); k >= kFirst && k * g > lo; --k)
        draw(k * g);
}

} // namespace

void TegnGrid(TPlotCanvas& canvas, const TPlotView& view, const TPlotColorTable& colors,
              double west, double north, double east, double south) {
    // The spacing follows the width east - west, and the lines span the doubled extent from
    // GridExtent.
    const double g = GridSpacing(east - west);
    const TGridExtent ext = GridExtent(west, north, east, south);
    // Returns the pixel of the second end through sx2 and sy2, so the labels can be placed where
    // each grid line ends.
    auto line = [&](double x1, double y1, double x2, double y2, std::int32_t& sx2,
                    std::int32_t& sy2) {
        std::int32_t sx, sy;
        ToScreen(view, x1, y1, sx, sy);
        canvas.MoveTo(sx, sy);
        ToScreen(view, x2, y2, sx2, sy2);
        canvas.LineTo(sx2, sy2);
    };
    std::int32_t sx, sy;
    canvas.SetPen({colors[kColAxis], kPenDot, canvas.Pen().Width});
    // Both axes pass through the origin, are drawn dotted in the axis colour, and run the full
    // extent.
    line(0, ext.North, 0, ext.South, sx, sy);
    line(ext.West, 0, ext.East, 0, sx, sy);

    canvas.SetPenColour(colors[kColGrid]);
    std::string text;
    GridSteps(g, ext.West, ext.East, west, east, [&](double x) {
        line(x, ext.North, x, ext.South, sx, sy);
        RealToStr(4, 1, text, x);
        // Each x value is written at the top of the canvas (y 0), above the pixel where its
        // vertical line ends.
        canvas.TextOut(sx, 0, text);
    });
    // The visible bounds are ordered with min and max, so a north below south still gives an
    // ascending window.
    GridSteps(g, ext.South, ext.North, std::min(south, north), std::max(south, north),
              [&](double y) {
                  line(ext.West, y, ext.East, y, sx, sy);
                  RealToStr(4, 1, text, y);
                  // Each y value is written two units in from the left, at the height of its
                  // horizontal line.
                  canvas.TextOut(2 * view.UnitX, sy, text);
              });
    // The pen ends solid in the default colour, not in whatever it was on entry.
    canvas.SetPen({colors[kColDefault], kPenSolid, canvas.Pen().Width});
}

// The box is small and the window's text units follow the plot surface, not the box: the texts
// are laid out from their own sizes, the angles on top, step and "SimulRot" at the bottom
// (on two lines when one is too narrow), and the axes scaled to the room left between them.
void PlottGnomon(TPlotCanvas& c, TPlotView& view) {
    const std::int32_t w = view.GnomWidth - view.GnomLeft;
    const std::int32_t h = view.GnomHeight - view.GnomTop;
    // The background is navy in rotation mode and black otherwise.
    c.SetBrush({view.RotationMode ? kColourNavy : kColourBlack, true});
    c.SetFontColour(kColourYellow);
    c.SetPenColour(kColourBlack);
    c.Rectangle(0, 0, w, h);
    c.SetPenColour(kColourYellow);

    std::string angles, tilt, step;
    RealToStr(5, 2, angles, view.RotAngle);
    RealToStr(3, 1, tilt, view.TiltAngle);
    angles += "/" + tilt;
    RealToStr(3, 1, step, view.RotStep);
    const std::string stepText = "Step:" + step + " ";
    const char* const simul = "SimulRot";

    constexpr std::int32_t kMargin = 2;
    const std::int32_t th = std::max(c.TextHeight("X"), 1);
    const std::int32_t stepW = c.TextWidth(stepText), simulW = c.TextWidth(simul);
    // Example: with w = 100, stepW = 60, th = 12 and simulW = 50, 4 + 60 + 12 + 50 = 126 > 100, so
    // the step text moves up a row and SimulRot takes the bottom row alone.
    const bool twoLines = view.SimulRot && 2 * kMargin + stepW + th + simulW > w;
    const std::int32_t bottomY = h - kMargin - th;
    const std::int32_t stepY = twoLines ? bottomY - th : bottomY;
    const std::int32_t areaTop = kMargin + th + 1, areaBottom = stepY - 1;

    const std::int32_t labelW = std::max(c.TextWidth("W"), c.TextWidth("N"));
    const double rx = w / 2.0 - labelW - 4 - kMargin;
    const double ry = (areaBottom - areaTop) / 2.0 - th;
    // The radius is the smaller of the half-width left beside the axis labels and the half-height
    // of the axis area less one text row, with a minimum of 3. A box that is too small therefore
    // still draws short axes.
    const double radius = std::max(std::min(rx, ry), 3.0);
    // These scales and offsets are written into the view before GnomonToScreen uses them in the
    // loop below. The negative y scale turns view-plane up into screen up.
    view.GnomScaleX = radius;
    view.GnomOffsetX = w / 2.0;
    view.GnomScaleY = -radius;
    view.GnomOffsetY = (areaTop + areaBottom) / 2.0;

    // The names are indexed by e = 2 * axis + k, so each axis's pair of ends in GnomonAxes takes
    // the pair of names at the same positions.
    static const char* const kNames[6] = {"W", "E", "S", "N", "D", "U"};
    for (int axis = 0; axis < 3; ++axis) {
        TScreenPoint ends[2];
        for (int k = 0; k < 2; ++k) {
            const int e = 2 * axis + k;
            TVec3 r;
            ViewPoint(view, view.GnomonAxes[static_cast<std::size_t>(e)], r);
            TScreenPoint& g = ends[k];
            GnomonToScreen(view, r.X, r.Y, g.X, g.Y);
            const std::string name = kNames[e];
            const std::int32_t tw = c.TextWidth(name);
            // Ends with a negative view-plane Z are labelled in sky blue, and the others in
            // yellow.
            c.SetFontColour(r.Z < 0 ? kColourSkyBlue : kColourYellow);
            std::int32_t x, y;
            if (axis == 2) {
                // Seen end-on both ends meet in the middle: "U" above its end, "D" below.
                x = g.X - tw / 2;
                y = e == 5 ? g.Y - th : g.Y + 1;
            } else {
                // A side axis puts its name right of an end that lies to the right of centre, and
                // left of any other end.
                x = r.X > 0 ? g.X + 3 : g.X - tw - 3;
                y = g.Y - th / 2;
            }
            // Clamping keeps every name inside the box and inside the axis area, even when the end
            // is near an edge.
            x = std::clamp(x, kMargin, std::max(w - kMargin - tw, kMargin));
            y = std::clamp(y, areaTop, std::max(areaBottom - th, areaTop));
            c.TextOut(x, y, name);
            c.SetPenColour(kColourYellow);
            c.SetFontColour(kColourYellow);
        }
        c.MoveTo(ends[0].X, ends[0].Y);
        c.LineTo(ends[1].X, ends[1].Y);
    }

    c.SetFontColour(view.RotationMode ? kColourFuchsia : kColourYellow);
    c.TextOut(kMargin + 1, kMargin, angles);
    c.TextOut(kMargin + 1, stepY, stepText);
    if (view.SimulRot)
        c.TextOut(std::max(w - kMargin - simulW, kMargin), bottomY, simul);
    c.SetPenColour(kColourYellow);
    c.SetFontColour(kColourYellow);
}

TStatData GetStatData(const TKviste& cave, const TStationIndex& index) {
    TStatData st;
    double minZ = 10000000, maxZ = 0.0000001;
    const double pi = std::numbers::pi;
    // The cross-section is an ellipse with axes Right + Left and Up + Down, which gives an area of
    // pi(R+L)(U+D)/4.
    auto section = [pi](const Tdatalinje& l) {
        return (l.Right + l.Left) * pi * (l.Up + l.Down) / 4;
    };
    auto perimeter = [pi](const Tdatalinje& l) {
        // The perimeter depends on Right and Left only.
        return (1.5 * (l.Right + l.Left) / 2 - std::sqrt(l.Right * l.Left / 4)) * pi;
    };
    auto radius = [](const Tdatalinje& l) { return (l.Right + l.Left + l.Down + l.Up) / 4; };
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        const Tdatalinje& li = cave.Lines[static_cast<std::size_t>(i)];
        // Only visible legs of positive length count. A NaN length also fails the test.
        if (!li.Visible || !(li.Length > 0))
            continue;
        st.Length += li.Length;
        ++st.Legs;
        minZ = std::min(minZ, li.Pos.Z);
        maxZ = std::max(maxZ, li.Pos.Z);
        const std::int32_t pIndex = index.FirstLineTo(li.FromName);
        // A leg whose from-station no line reaches adds to length, leg count and depth, but not to
        // area, volume or surface.
        if (pIndex == 0)
            continue;
        const Tdatalinje& lp = cave.Lines[static_cast<std::size_t>(pIndex)];
        const double wi = li.Right + li.Left, wp = lp.Right + lp.Left;
        st.Area += (wp + wi) * li.Length / 2;
        const double ai = section(li), ap = section(lp);
        // The volume is that of a frustum between the two sections: L/3 times (A1 + A2 + the
        // square root of A1 * A2).
        st.Volume += (std::sqrt(ai * ap) + ai + ap) * li.Length / 3;
        const double ri = radius(li), rp = radius(lp);
        // The surface is the mean of the two perimeters times the slant length, which comes from
        // the leg length and the difference of the mean radii.
        st.Surface += (perimeter(li) + perimeter(lp)) *
                      std::sqrt((ri - rp) * (ri - rp) + li.Length * li.Length) / 2;
    }
    // Without a single leg the start values of the extremes would show as a depth.
    st.Depth = st.Legs > 0 ? maxZ - minZ : 0;
    return st;
}

std::uint32_t MisclosureColour(double normalisedError) {
    // Infinity or NaN means the leg lies on no loop, and it gets the no-loop colour.
    if (!std::isfinite(normalisedError))
        return kMisclosureNoLoopColour;
    struct Stop {
        double At;
        int R, G, B;
    };
    // Blue to 1, then green, yellow and red at 3: the flag limit.
    static constexpr Stop kStops[] = {
        {1, 40, 90, 255}, {5.0 / 3, 0, 200, 0}, {7.0 / 3, 240, 220, 0}, {3, 255, 0, 0}};
    // Values below 1 all give the first stop, and values above 3 give red. Example: e = 2 lies
    // between the stops at 5/3 and 7/3, so f = 0.5 and the result is R 120, G 210, B 0.
    const double e = std::clamp(normalisedError, kStops[0].At, kStops[3].At);
    std::size_t k = 0;
    while (k + 2 < std::size(kStops) && e > kStops[k + 1].At)
        ++k;
    const Stop& a = kStops[k];
    const Stop& b = kStops[k + 1];
    const double f = (e - a.At) / (b.At - a.At);
    const auto mix = [f](int x, int y) {
        return static_cast<std::uint32_t>(std::lround(x + f * (y - x)));
    };
    // Red is packed into the low byte, green into the next byte and blue into bits 16 to 23.
    return mix(a.R, b.R) | mix(a.G, b.G) << 8 | mix(a.B, b.B) << 16;
}

// Makes one colour per error, in the same order as the errors. Marked is copied from suspects and
// then cut or padded with false to the same length, so CentreLine's size check on Marked always
// holds for this result. CentreLine uses the colouring only when legErrors has one entry per
// element of Lines.
TLegColouring MisclosureColouring(const std::vector<double>& legErrors,
                                  const std::vector<bool>& suspects) {
    TLegColouring c;
    c.Colours.reserve(legErrors.size());
    for (const double e : legErrors)
        c.Colours.push_back(MisclosureColour(e));
    c.Marked = suspects;
    c.Marked.resize(legErrors.size(), false);
    return c;
}

namespace {

constexpr const char* kLegendTitle = "Normalised error of the traverse";
// Forty cells of 4 units each make the bar 160 units long.
constexpr int kLegendSteps = 40, kLegendStep = 4; // a bar of 160 units from 0 to 4

int LegendRow(TPlotCanvas& canvas, int unit) {
    // Each row is at least 10 units tall, or taller when the text needs it.
    return std::max(10 * unit, canvas.TextHeight("0"));
}

} // namespace

void MisclosureLegendSize(TPlotCanvas& canvas, int unit, int& width, int& height) {
    const int w = kLegendStep * unit, h = LegendRow(canvas, unit);
    // The width is the widest of three things: the bar, the title, and the suspect sample, which
    // starts halfway along the bar.
    width = std::max({kLegendSteps * w, canvas.TextWidth(kLegendTitle),
                      kLegendSteps * w / 2 + 5 * w + canvas.TextWidth("suspect")});
    // Four rows and 10 units of gaps: the title, 4 units, the bar, 2 units, the tick texts, and
    // the row that starts 6 units below the bar.
    height = 4 * h + 10 * unit;
}

void DrawMisclosureLegend(TPlotCanvas& canvas, int x, int y, std::uint32_t ink, int unit) {
    const TPlotPen pen = canvas.Pen();
    const TPlotBrush brush = canvas.Brush();
    const std::uint32_t font = canvas.FontColour();
    // The pen, brush and font colour are saved here and restored at the end.
    unit = std::max(unit, 1);
    const int h = LegendRow(canvas, unit);
    const int steps = kLegendSteps, w = kLegendStep * unit;
    canvas.SetFontColour(ink);
    canvas.TextOut(x, y, kLegendTitle);
    const int bar = y + h + 4 * unit;
    for (int k = 0; k < steps; ++k) {
        // Each cell takes the colour at its midpoint on a 0..4 scale. Cell 0 is at 0.05 and is
        // clamped to blue, while cell 20 is at 2.05.
        const std::uint32_t colour = MisclosureColour(4.0 * (k + 0.5) / steps);
        canvas.SetPen({colour, kPenSolid, 1});
        canvas.SetBrush({colour, true});
        // Each cell reaches one unit into the next.
        canvas.Rectangle(x + k * w, bar, x + (k + 1) * w + unit, bar + h);
    }
    for (int v = 0; v <= 4; ++v) {
        // Ticks stand at 0 to 4 along the bar. The one at 3 reads "3 flagged", matching the red
        // stop, and the one at 4 has no text.
        const std::string text = v == 4 ? "" : v == 3 ? "3 flagged" : std::to_string(v);
        // Every tick text except the first is centred on its tick, and the text at 0 starts at the
        // bar's left edge.
        canvas.TextOut(x + v * steps * w / 4 - (v ? canvas.TextWidth(text) / 2 : 0),
                       bar + h + 2 * unit, text);
    }
    const int grey = bar + 2 * h + 6 * unit;
    canvas.SetPen({kMisclosureNoLoopColour, kPenSolid, 1});
    canvas.SetBrush({kMisclosureNoLoopColour, true});
    canvas.Rectangle(x, grey, x + 4 * w, grey + h);
    canvas.TextOut(x + 5 * w, grey, "on no loop");
    // The suspect sample is drawn 3 pixels wide, the width CentreLine gives to marked legs.
    canvas.SetPen({ink, kPenSolid, 3});
    canvas.MoveTo(x + steps * w / 2, grey + h / 2);
    canvas.LineTo(x + steps * w / 2 + 4 * w, grey + h / 2);
    canvas.TextOut(x + steps * w / 2 + 5 * w, grey, "suspect");
    canvas.SetPen(pen);
    canvas.SetBrush(brush);
    canvas.SetFontColour(font);
}
