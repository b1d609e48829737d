// Measuring, hit-testing and editing of two-dimensional polygons.
#include "profile/Polygon2D.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// World nodes the measuring operations may read: Count, unless the world nodes lag behind.
std::size_t WorldCount(const TPolyGon& g) {
    // A negative Count reads as zero; Count 5 with three world nodes gives 3.
    return std::min(static_cast<std::size_t>(std::max(g.Count, 0)), g.WPts.size());
}

// The same bound for the screen nodes, used by the hit tests, the move and the bounds pass.
std::size_t ScreenCount(const TPolyGon& g) {
    return std::min(static_cast<std::size_t>(std::max(g.Count, 0)), g.Pts.size());
}

// Bounds an explicit node count by a container's size so the translate and scale loops never index
// past the end; n = -1 gives 0 and touches nothing.
std::size_t Clamp(std::int32_t n, std::size_t size) {
    return std::min(static_cast<std::size_t>(std::max(n, 0)), size);
}

// Editing keeps Pts exactly Count long; a record put together by hand may not be.
void MatchScreenNodes(TPolyGon& g) {
    // A negative Count is zeroed before the resize, where it would otherwise convert to a huge
    // size; the resize then drops surplus screen nodes or pads with default points, and WPts is
    // left as it is.
    if (g.Count < 0)
        g.Count = 0;
    g.Pts.resize(static_cast<std::size_t>(g.Count));
}

} // namespace

void TranslateWPoints(std::int32_t n, TWPoints& p, double dx, double dy) {
    const std::size_t m = Clamp(n, p.size());
    for (std::size_t i = 0; i < m; ++i) {
        p[i].X += dx;
        p[i].Y += dy;
    }
}

// Scales about the world origin, not about the polygon; FitPolyToRect translates before and after
// to scale about a corner.
void ScaleWPoints(std::int32_t n, TWPoints& p, double sx, double sy) {
    const std::size_t m = Clamp(n, p.size());
    for (std::size_t i = 0; i < m; ++i) {
        p[i].X *= sx;
        p[i].Y *= sy;
    }
}

double PointDist(const TWPoint& a, const TWPoint& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    return std::sqrt(dx * dx + dy * dy);
}

void FloatStr(int width, int decimals, std::string& s, double x) {
    RealToStr(width, decimals, s, x);
}

void PointDiff(const TScreenPoint& a, const TScreenPoint& b, TScreenPoint& d) {
    d.X = a.X - b.X;
    d.Y = a.Y - b.Y;
}

// Consecutive legs are summed only with three or more nodes, and the closing leg from last to
// first is always added. Two nodes (0,0),(3,4) give 5, the one leg counted once; the triangle
// (0,0),(3,0),(3,4) gives 3 + 4 + 5 = 12; one node gives 0.
double PolyPerimeter(const TPolyGon& g) {
    const std::size_t n = WorldCount(g);
    if (n == 0)
        return 0;
    double sum = 0;
    if (n > 2)
        for (std::size_t i = 0; i + 1 < n; ++i)
            sum += PointDist(g.WPts[i], g.WPts[i + 1]);
    return sum + PointDist(g.WPts[0], g.WPts[n - 1]);
}

// Shoelace sum, signed: positive when the nodes run counter-clockwise in world axes. The square
// (0,0),(1,0),(1,1),(0,1) gives terms 0, 1, 1, 0, so 2 / 2 = 1. With no nodes the loop never runs
// and the modulo is never evaluated.
double PolyArea(const TPolyGon& g) {
    const std::size_t n = WorldCount(g);
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TWPoint& a = g.WPts[i];
        const TWPoint& b = g.WPts[(i + 1) % n];
        sum += a.X * b.Y - b.X * a.Y;
    }
    return sum / 2;
}

// Reads the Area field as last stored, not a fresh area, so UpdatePolyGon must set it first; a
// zero or NaN Area leaves the centroid at zero.
void PolyCentroid(const TPolyGon& g, TPolyCentroid& c) {
    c = {};
    if (!(g.Area > 0))
        return;
    // The signed area is used so its sign cancels that of the cross terms and either winding gives
    // the same point; the unit square gives sx = sy = 3 and 3 / 6 = 0.5.
    const double as = PolyArea(g);
    const std::size_t n = WorldCount(g);
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const TWPoint& a = g.WPts[i];
        const TWPoint& b = g.WPts[(i + 1) % n];
        const double ci = a.X * b.Y - b.X * a.Y;
        sx += (a.X + b.X) * ci;
        sy += (a.Y + b.Y) * ci;
    }
    c.X = sx / (6 * as);
    c.Y = sy / (6 * as);
}

// The axis with the larger change is the independent one, so the slope never exceeds 1 in size and
// a vertical leg needs no division by zero: X-major means y = slope * x + intercept, Y-major x =
// slope * y + intercept. Equal changes count as X-major. a (0,0), b (10,5) gives X-major, slope
// 0.5, intercept 0.
void LineParams(const TScreenPoint& a, const TScreenPoint& b, std::uint8_t& kind, double& slope,
                double& intercept) {
    const long long dx = static_cast<long long>(b.X) - a.X;
    const long long dy = static_cast<long long>(b.Y) - a.Y;
    slope = 0;
    intercept = 0;
    if (dx == 0 && dy == 0) {
        kind = kLegDegenerate;
        return;
    }
    if (std::llabs(dx) >= std::llabs(dy)) {
        kind = kLegXMajor;
        slope = static_cast<double>(dy) / static_cast<double>(dx);
        intercept = a.Y - a.X * slope;
    } else {
        kind = kLegYMajor;
        slope = static_cast<double>(dx) / static_cast<double>(dy);
        intercept = a.X - a.Y * slope;
    }
}

// p must lie within the leg's span along the major axis; the line's value at p is then rounded and
// compared with p's other coordinate, strictly under kNearLegPixels. For a (0,0), b (10,5) and p
// (4,3) the line gives 2, one pixel off. A leg of coincident nodes never matches.
bool NearLeg(const TScreenPoint& p, const TScreenPoint& a, const TScreenPoint& b) {
    std::uint8_t kind;
    double slope, intercept;
    LineParams(a, b, kind, slope, intercept);
    if (kind == kLegXMajor) {
        if (p.X < std::min(a.X, b.X) || p.X > std::max(a.X, b.X))
            return false;
        const long long r = RoundEven(p.X * slope + intercept);
        return std::llabs(r - p.Y) < kNearLegPixels;
    }
    if (kind == kLegYMajor) {
        if (p.Y < std::min(a.Y, b.Y) || p.Y > std::max(a.Y, b.Y))
            return false;
        const long long r = RoundEven(p.Y * slope + intercept);
        return std::llabs(r - p.X) < kNearLegPixels;
    }
    return false;
}

// A square test, inclusive, on each axis separately, so an offset of kNearNodePixels on both axes
// at once still counts as near.
bool NearNode(const TScreenPoint& p, const TScreenPoint& q) {
    return std::llabs(static_cast<long long>(p.X) - q.X) <= kNearNodePixels &&
           std::llabs(static_cast<long long>(p.Y) - q.Y) <= kNearNodePixels;
}

// Screen and world boxes are only gathered when Count exceeds 1; otherwise they keep the start
// values kBoundsStartMin and kBoundsStartMax.
void UpdatePolyGon(TPolyGon& g) {
    std::int32_t minX = static_cast<std::int32_t>(kBoundsStartMin), minY = minX;
    std::int32_t maxX = static_cast<std::int32_t>(kBoundsStartMax), maxY = maxX;
    double wMinX = kBoundsStartMin, wMinY = kBoundsStartMin;
    double wMaxX = kBoundsStartMax, wMaxY = kBoundsStartMax;
    if (g.Count > 1) {
        for (std::size_t i = 0; i < ScreenCount(g); ++i) {
            const TScreenPoint& p = g.Pts[i];
            minX = std::min(minX, p.X);
            maxX = std::max(maxX, p.X);
            minY = std::min(minY, p.Y);
            maxY = std::max(maxY, p.Y);
        }
        for (std::size_t i = 0; i < WorldCount(g); ++i) {
            const TWPoint& w = g.WPts[i];
            wMinX = std::min(wMinX, w.X);
            wMaxX = std::max(wMaxX, w.X);
            wMinY = std::min(wMinY, w.Y);
            wMaxY = std::max(wMaxY, w.Y);
        }
    }
    g.Bounds = {minX, minY, maxX, maxY};
    // Sums of two pixel coordinates may pass the 32-bit range far outside the window.
    g.Mid = {static_cast<std::int32_t>((static_cast<long long>(minX) + maxX) / 2),
             static_cast<std::int32_t>((static_cast<long long>(minY) + maxY) / 2)};
    // Eight handle points: the four corners clockwise on screen from the top-left, then the
    // midpoints of the top, right, bottom and left edges.
    g.Handles = {TScreenPoint{minX, minY},    TScreenPoint{maxX, minY},
                 TScreenPoint{maxX, maxY},    TScreenPoint{minX, maxY},
                 TScreenPoint{g.Mid.X, minY}, TScreenPoint{maxX, g.Mid.Y},
                 TScreenPoint{g.Mid.X, maxY}, TScreenPoint{minX, g.Mid.Y}};
    g.WMinX = wMinX;
    g.WMinY = wMinY;
    g.WMaxX = wMaxX;
    g.WMaxY = wMaxY;
    // Absolute, so the winding does not matter; it must be set before the centroid below, which
    // reads it.
    g.Area = g.WPts.empty() ? 0 : std::abs(PolyArea(g));
    // A triangle is a polygon too; with fewer than three nodes there is no figure to measure and
    // perimeter and centroid keep their values.
    if (g.WPts.size() > 2) {
        PolyCentroid(g, g.Centroid);
        g.Perimeter = PolyPerimeter(g);
    }
}

// Refreshes the polygon as a side effect, then takes the largest absolute world coordinate: nodes
// (-3,1) and (2,2.5) give 3; no nodes give 0.
double MaxExtent(TPolyGon& g) {
    UpdatePolyGon(g);
    double m = 0;
    for (std::size_t i = 0; i < WorldCount(g); ++i)
        m = std::max({m, std::abs(g.WPts[i].X), std::abs(g.WPts[i].Y)});
    return m;
}

// dst is sized to src.Count, with default points where src's vectors are shorter; its bounds,
// area, centroid and perimeter are not touched, and Loaded is cleared whatever src holds.
void CopyPolyGon(const TPolyGon& src, TPolyGon& dst) {
    const std::size_t n = static_cast<std::size_t>(std::max(src.Count, 0));
    dst.Pts.assign(n, TScreenPoint{});
    dst.WPts.assign(n, TWPoint{});
    std::copy_n(src.Pts.begin(), std::min(n, src.Pts.size()), dst.Pts.begin());
    std::copy_n(src.WPts.begin(), std::min(n, src.WPts.size()), dst.WPts.begin());
    dst.Count = static_cast<std::int32_t>(n);
    dst.Closed = src.Closed;
    dst.Loaded = false;
}

// Tests each leg in order and then the closing leg, whatever Closed says; fewer than two screen
// nodes never match.
bool NearPolyGon(std::int32_t x, std::int32_t y, const TPolyGon& g) {
    const std::size_t n = ScreenCount(g);
    if (n < 2)
        return false;
    const TScreenPoint p{x, y};
    for (std::size_t i = 1; i < n; ++i)
        if (NearLeg(p, g.Pts[i - 1], g.Pts[i]))
            return true;
    return NearLeg(p, g.Pts[0], g.Pts[n - 1]);
}

// Returns the end node's index of the first leg hit, from 1 to n - 1; the closing leg is not
// searched, so a hit there returns 0, as a miss does.
std::int32_t FindLeg(std::int32_t x, std::int32_t y, const TPolyGon& g) {
    const std::size_t n = ScreenCount(g);
    const TScreenPoint p{x, y};
    for (std::size_t i = 1; i < n; ++i)
        if (NearLeg(p, g.Pts[i - 1], g.Pts[i]))
            return static_cast<std::int32_t>(i);
    return 0;
}

// With nodes A B C D and a hit on leg B-C, i is 2 and the rotation gives C D A B: B-C is gone and
// the former closing leg D-A becomes an ordinary leg. A miss gives i = 0, no rotation, and the
// polygon is only opened.
void BreakLeg(std::int32_t x, std::int32_t y, TPolyGon& g) {
    MatchScreenNodes(g);
    const std::int32_t i = FindLeg(x, y, g);
    // Node i first and node i-1 last: the leg between them is the one removed.
    std::rotate(g.Pts.begin(), g.Pts.begin() + i, g.Pts.end());
    g.Closed = false;
    UpdatePolyGon(g);
}

// The new node goes before node i, between the ends of the leg hit; with no leg hit it is appended
// after the last node.
void InsertNode(std::int32_t x, std::int32_t y, TPolyGon& g) {
    MatchScreenNodes(g);
    const std::int32_t i = FindLeg(x, y, g);
    if (i < 1)
        g.Pts.push_back({x, y});
    else
        g.Pts.insert(g.Pts.begin() + i, TScreenPoint{x, y});
    g.Count = static_cast<std::int32_t>(g.Pts.size());
    UpdatePolyGon(g);
}

// An index out of range changes no node, but the screen nodes are still matched to Count and the
// bounds refreshed.
void DeleteNode(std::int32_t index, TPolyGon& g) {
    MatchScreenNodes(g);
    if (index >= 0 && index < g.Count) {
        g.Pts.erase(g.Pts.begin() + index);
        g.Count = static_cast<std::int32_t>(g.Pts.size());
    }
    UpdatePolyGon(g);
}

// Derived fields are left as they are; a later UpdatePolyGon sets Area to 0 but, with under three
// world nodes, keeps perimeter and centroid.
void ClearPolyGon(TPolyGon& g) {
    g.Count = 0;
    g.Pts.clear();
    g.WPts.clear();
    g.Closed = false;
}

void MovePolyGon(std::int32_t dx, std::int32_t dy, TPolyGon& g) {
    // A move that would carry a node past the pixel range is not made: wrapped round, the node
    // would land on the far side.
    const auto fits = [](std::int32_t p, std::int32_t d) {
        const long long q = static_cast<long long>(p) + d;
        return q >= std::numeric_limits<std::int32_t>::min() &&
               q <= std::numeric_limits<std::int32_t>::max();
    };
    // The first pass checks every node and the second moves them, so either all nodes move or none
    // do; with one node or none nothing moves.
    if (g.Count > 1)
        for (std::size_t i = 0; i < ScreenCount(g); ++i)
            if (!fits(g.Pts[i].X, dx) || !fits(g.Pts[i].Y, dy))
                return;
    if (g.Count > 1)
        for (std::size_t i = 0; i < ScreenCount(g); ++i) {
            g.Pts[i].X += dx;
            g.Pts[i].Y += dy;
        }
    UpdatePolyGon(g);
}

// Mirrors the world nodes across the Y axis, (2,1) becoming (-2,1); the winding reverses but the
// stored Area is absolute and stays the same.
void FlipPolyGon(TPolyGon& g) {
    if (g.Count > 1)
        for (std::size_t i = 0; i < WorldCount(g); ++i)
            g.WPts[i].X = -g.WPts[i].X;
    UpdatePolyGon(g);
}

// Even-odd rule on a ray to the right of p. The half-open test a.Y <= p.Y < b.Y counts a vertex on
// the ray once and skips horizontal edges, which keeps b.Y - a.Y non-zero in the division. Square
// (0,0),(10,0),(10,10),(0,10) with p (5,5): only the edge at x = 10 lies right of p, so p is
// inside. An empty span gives false.
bool InsidePolyGon(const TScreenPoint& p, std::span<const TScreenPoint> pts) {
    const std::size_t n = pts.size();
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const TScreenPoint& a = pts[i];
        const TScreenPoint& b = pts[(i + 1) % n];
        if ((a.Y <= p.Y && p.Y < b.Y) || (b.Y <= p.Y && p.Y < a.Y)) {
            // The product is exact in 128 bits, where 32 would wrap for far-off pixels.
            const __int128 num = static_cast<__int128>(static_cast<long long>(b.X) - a.X) *
                                 (static_cast<long long>(p.Y) - a.Y);
            const double xc = a.X + static_cast<double>(num) /
                                        static_cast<double>(static_cast<long long>(b.Y) - a.Y);
            if (p.X < xc)
                inside = !inside;
        }
    }
    return inside;
}

void SetPolyZ(TPolyGon& g, double z) {
    for (std::size_t i = 0; i < WorldCount(g); ++i)
        g.WPts[i].Z = z;
}

// r is the old screen box and g.Bounds the new one; world nodes are scaled by new over old extent
// about the world minimum recorded by the last UpdatePolyGon. Old width 100, new 150 gives sx =
// 1.5, so a node 2 right of WMinX ends 3 right of it.
void FitPolyToRect(TPolyGon& g, const TPolyRect& r) {
    // An old extent of zero cannot be scaled from; that axis keeps its scale.
    const long long oldW = static_cast<long long>(r.Right) - r.Left;
    const long long oldH = static_cast<long long>(r.Bottom) - r.Top;
    const double sx =
        oldW == 0 ? 1.0
                  : static_cast<double>(static_cast<long long>(g.Bounds.Right) - g.Bounds.Left) /
                        static_cast<double>(oldW);
    const double sy =
        oldH == 0 ? 1.0
                  : static_cast<double>(static_cast<long long>(g.Bounds.Bottom) - g.Bounds.Top) /
                        static_cast<double>(oldH);
    const double x0 = g.WMinX, y0 = g.WMinY;
    TranslateWPoints(g.Count, g.WPts, -x0, -y0);
    ScaleWPoints(g.Count, g.WPts, sx, sy);
    TranslateWPoints(g.Count, g.WPts, x0, y0);
}
