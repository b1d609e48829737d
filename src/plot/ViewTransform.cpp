// View rotation, screen mapping and the operations that change the plot's view.
#include "plot/ViewTransform.h"

#include <algorithm>
#include <cmath>

// A new view looks straight down in plan (tilt -90, rotation 0) with 10-degree steps, and its
// gnomon axes are unit vectors in the header's order: west, east, south, north, down, up. Limits,
// viewport and gnomon box are left as they were.
void InitPlotparameters(TPlotView& view) {
    view.RotAngle = 0;
    view.TiltAngle = -90;
    view.GnomonAxes = {TVec3{-1, 0, 0}, TVec3{1, 0, 0},  TVec3{0, -1, 0},
                       TVec3{0, 1, 0},  TVec3{0, 0, -1}, TVec3{0, 0, 1}};
    view.RotStep = 10;
    view.RotationMode = false;
}

void SetViewArea(TPlotView& view, std::int32_t workLeft, std::int32_t workTop,
                 std::int32_t workWidth, std::int32_t workHeight) {
    view.VpLeft = workLeft;
    view.VpTop = workTop;
    // VpRight and VpBottom are 95 % of the work area's width and height, not offsets from workLeft
    // and workTop: a 1000 by 600 area at (10, 20) gives VpRight 950 and VpBottom 570.
    view.VpRight = static_cast<std::int32_t>(RoundEven(0.95 * workWidth));
    view.VpBottom = static_cast<std::int32_t>(RoundEven(0.95 * workHeight));
    // Integer division: a width of 700 gives UnitX 2, and any width under 350 gives 0.
    view.UnitX = workWidth / 350;
    view.UnitY = workHeight / 150;
}

void SetSurfaceArea(TPlotView& view, std::int32_t width, std::int32_t height) {
    view.VpLeft = 0;
    view.VpTop = 0;
    // Clamped to 1 so that a zero-size surface still leaves a span of at least one pixel for the
    // divisions in LimitsAbout and SetToPCParams.
    view.VpRight = std::max(width - 1, 1);
    view.VpBottom = std::max(height - 1, 1);
    view.UnitX = width / 350;
    view.UnitY = height / 150;
}

// Limits of at least w by h about (cx, cy), widened to the viewport's proportions.
static void LimitsAbout(TPlotView& view, double cx, double cy, double w, double h) {
    // Only the short side is widened. Limits of 10 by 10 on a 200 by 100 viewport have 10/10 <
    // 200/100, so w becomes 10 * 200 / 100 = 20 and the result is 20 by 10. The centre stays fixed
    // in both branches.
    const double vpW = std::max(view.VpRight - view.VpLeft, 1);
    const double vpH = std::max(view.VpBottom - view.VpTop, 1);
    if (w / h < vpW / vpH)
        w = h * vpW / vpH;
    else
        h = w * vpH / vpW;
    view.Limits = {cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2};
}

void KeepProportions(TPlotView& view) {
    const TViewLimits& v = view.Limits;
    double w = v.East - v.West, h = v.North - v.South;
    // Zero, negative, NaN or infinite extents fall back to kMinViewExtent, so a view that never
    // had limits still gets a usable shape.
    if (!(w > 0) || !std::isfinite(w))
        w = kMinViewExtent;
    if (!(h > 0) || !std::isfinite(h))
        h = kMinViewExtent;
    const double cx = (v.East + v.West) / 2, cy = (v.North + v.South) / 2;
    // A centre that is not finite gives no point to widen about, so the limits are left untouched.
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return;
    const double vpW = std::max(view.VpRight - view.VpLeft, 1);
    const double vpH = std::max(view.VpBottom - view.VpTop, 1);
    // Already in proportion: the limits stay exactly as they are.
    if (std::fabs(w * vpH - h * vpW) <= 1e-12 * w * vpH)
        return;
    LimitsAbout(view, cx, cy, w, h);
}

void ResizeKeepingScale(TPlotView& view, std::int32_t width, std::int32_t height) {
    const TViewLimits& v = view.Limits;
    // Metres per pixel must be read from the old viewport before SetSurfaceArea overwrites it, so
    // the order of these lines matters.
    const double oldW = std::max(view.VpRight - view.VpLeft, 1);
    const double perPixel = (v.East - v.West) / oldW;
    const double cx = (v.East + v.West) / 2, cy = (v.North + v.South) / 2;
    SetSurfaceArea(view, width, height);
    // A scale that is zero, negative or not finite cannot be kept, so the old limits are only
    // brought into the new proportions.
    if (!(perPixel > 0) || !std::isfinite(perPixel)) {
        KeepProportions(view);
        return;
    }
    // Example: limits 0..100 over an old span of 100 pixels give 1 m per pixel. A new 200 by 150
    // surface has spans 199 and 149, so the limits become 199 by 149 metres about the old centre.
    const double w = perPixel * (view.VpRight - view.VpLeft);
    const double h = perPixel * (view.VpBottom - view.VpTop);
    view.Limits = {cx - w / 2, cx + w / 2, cy - h / 2, cy + h / 2};
}

// The cave's plan extent, widened about its centre to at least kMinViewExtent each way.
static void CaveExtents(const TSummaryValues& s, double& w, double& e, double& so, double& n) {
    w = s.MinEast;
    e = s.MaxEast;
    so = s.MinNorth;
    n = s.MaxNorth;
    // A cave whose easts are all 5 gets 4.5 .. 5.5 with kMinViewExtent at 1.
    auto widen = [](double& lo, double& hi) {
        if (!(hi - lo >= kMinViewExtent)) {
            const double mid = (lo + hi) / 2;
            lo = mid - kMinViewExtent / 2;
            hi = mid + kMinViewExtent / 2;
        }
    };
    widen(w, e);
    widen(so, n);
}

void SetViewPort(TPlotView& view, std::int32_t workLeft, std::int32_t workTop,
                 std::int32_t workWidth, std::int32_t workHeight, const TSummaryValues& summary) {
    SetViewArea(view, workLeft, workTop, workWidth, workHeight);
    // The limits are the plan extent in east and north whatever the current angles, and they are
    // not brought into the viewport's proportions here.
    CaveExtents(summary, view.Limits.West, view.Limits.East, view.Limits.South, view.Limits.North);
}

// One scale serves both axes and is taken from the width alone. ScaleY = -ScaleX turns screen y
// downwards so north is up, and south lands on VpBottom. Example: west 0, east 100 and a viewport
// of 0..200 give ScaleX 2 and OffsetX 0; with VpBottom 150 and south 0, OffsetY is 150, so y = 10
// maps to 150 - 20 = 130.
void SetToPCParams(TPlotView& view, double west, double south, double east, double north) {
    (void)north; // the viewport's height decides how far north the drawing reaches
    double width = east - west;
    if (!(width > 0) || !std::isfinite(width))
        width = kMinViewExtent;
    view.ScaleX = static_cast<double>(view.VpRight - view.VpLeft) / width;
    view.OffsetX = view.VpLeft - view.ScaleX * west;
    view.ScaleY = -view.ScaleX;
    view.OffsetY = view.VpBottom - view.ScaleY * south;
}

// Far beyond any drawing surface, yet well inside 32 bits.
static std::int32_t ToPixel(double v) {
    // Clamping comes before the cast because converting a double outside the int32 range is
    // undefined behaviour; 1e9 is below 2^31 - 1.
    constexpr double kLimit = 1.0e9;
    return static_cast<std::int32_t>(RoundEven(std::clamp(v, -kLimit, kLimit)));
}

void ToScreen(const TPlotView& view, double x, double y, std::int32_t& sx, std::int32_t& sy) {
    sx = ToPixel(view.ScaleX * x + view.OffsetX);
    sy = ToPixel(view.ScaleY * y + view.OffsetY);
}

void ToWorld(const TPlotView& view, std::int32_t sx, std::int32_t sy, double& x, double& y) {
    // The inverse of ToScreen apart from its rounding to whole pixels.
    x = (sx - view.OffsetX) / view.ScaleX;
    y = (sy - view.OffsetY) / view.ScaleY;
}

void GnomonToScreen(const TPlotView& view, double x, double y, std::int32_t& gx, std::int32_t& gy) {
    gx = ToPixel(view.GnomScaleX * x + view.GnomOffsetX);
    gy = ToPixel(view.GnomScaleY * y + view.GnomOffsetY);
}

void ViewPoint(const TPlotView& view, const TVec3& p, TVec3& r) {
    // Turns by 360 - RotAngle about the vertical and by TiltAngle + 90 about the horizontal. With
    // the start angles (0, -90) both turns are full or zero, so the view-plane point is east,
    // north and height unchanged, which is the plan.
    RotateVec(p, r, 360 - view.RotAngle, view.TiltAngle + 90);
}

TViewRotation::TViewRotation(const TPlotView& view) {
    // Uses the same angles as ViewPoint, so Apply gives what ViewPoint gives for the same view.
    const double t = DegToRad(360 - view.RotAngle);
    const double s = DegToRad(view.TiltAngle + 90);
    cosT_ = std::cos(t);
    sinT_ = std::sin(t);
    cosS_ = std::cos(s);
    sinS_ = std::sin(s);
}

namespace {

// The view-plane extent of the start point and every station in the current angles.
struct TExtent {
    double MinX, MaxX, MinY, MaxY;
};
TExtent RotatedExtent(const TPlotView& view, const TKviste& cave) {
    const TViewRotation rot(view);
    TVec3 r;
    rot.Apply(cave.StartPos, r);
    TExtent e{r.X, r.X, r.Y, r.Y};
    // Stations are Lines[1 .. n], bounded by both LineCount and the array. With no lines n is 0 or
    // -1, and the extent is the start point alone.
    const std::int32_t n =
        std::min(cave.LineCount, static_cast<std::int32_t>(cave.Lines.size()) - 1);
    for (std::int32_t i = 1; i <= n; ++i) {
        rot.Apply(cave.Lines[static_cast<std::size_t>(i)].Pos, r);
        e.MinX = std::min(e.MinX, r.X);
        e.MaxX = std::max(e.MaxX, r.X);
        e.MinY = std::min(e.MinY, r.Y);
        e.MaxY = std::max(e.MaxY, r.Y);
    }
    // A single coordinate that is not finite would spoil every comparison, so the whole extent
    // collapses to the origin instead.
    if (!std::isfinite(e.MinX) || !std::isfinite(e.MaxX) || !std::isfinite(e.MinY) ||
        !std::isfinite(e.MaxY))
        e = {0, 0, 0, 0};
    return e;
}

constexpr double kFitMargin = 1.1; // 5 % each way

} // namespace

void WidenToHold(TPlotView& view, const TKviste& cave) {
    const TExtent e = RotatedExtent(view, cave);
    const TViewLimits& v = view.Limits;
    const double cx = (v.East + v.West) / 2, cy = (v.North + v.South) / 2;
    // The half-widths are measured from the current centre, not from the extent's centre, and the
    // farther side sets them. A centre of 0 with stations from -3 to 5 gives w = 2 * 5 * 1.1 = 11.
    const double w = 2 * std::max(std::fabs(e.MaxX - cx), std::fabs(cx - e.MinX)) * kFitMargin;
    const double h = 2 * std::max(std::fabs(e.MaxY - cy), std::fabs(cy - e.MinY)) * kFitMargin;
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(cx) || !std::isfinite(cy))
        return;
    // Taking the larger of the new and the current size keeps this from ever narrowing;
    // LimitsAbout may widen one side further for the proportions.
    LimitsAbout(view, cx, cy, std::max(w, v.East - v.West), std::max(h, v.North - v.South));
}

void FitToPage(TPlotView& view, const TKviste& cave) {
    const TExtent e = RotatedExtent(view, cave);
    FitToExtent(view, e.MinX, e.MaxX, e.MinY, e.MaxY);
}

void FitToExtent(TPlotView& view, double minX, double maxX, double minY, double maxY) {
    // An extent smaller than kMinViewExtent is raised to it before the margin, so a cave of a
    // single point is fitted as 1.1 by 1.1 metres before proportioning.
    const double cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    LimitsAbout(view, cx, cy, std::max(maxX - minX, kMinViewExtent) * kFitMargin,
                std::max(maxY - minY, kMinViewExtent) * kFitMargin);
}

void KeepCentreThroughRotation(TPlotView& view, const TPlotView& before,
                               const TSummaryValues& summary) {
    const TVec3 middle{(summary.MinEast + summary.MaxEast) / 2,
                       (summary.MinNorth + summary.MaxNorth) / 2,
                       (summary.MinZ + summary.MaxZ) / 2};
    const TViewRotation old(before);
    TVec3 m;
    old.Apply(middle, m);
    const TViewLimits& b = before.Limits;
    // This is a 3-D point: the old window centre on the view plane, at the depth the cave's middle
    // had in the old rotation. Inverting the old rotation gives its world place, applying the new
    // one gives where it now lies, and the limits are shifted there without changing their size.
    const TVec3 centre{(b.West + b.East) / 2, (b.South + b.North) / 2, m.Z};
    TVec3 p, r;
    old.Invert(centre, p);
    TViewRotation(view).Apply(p, r);
    if (std::isfinite(r.X) && std::isfinite(r.Y))
        CenterPlotPortToPoint(view, r.X, r.Y);
}

bool Zoom(TPlotView& view, bool in) {
    TViewLimits& v = view.Limits;
    const double w = v.East - v.West, h = v.North - v.South;
    // The step is 5 % of the diagonal, rounded to whole metres and taken off every side, so width
    // and height change by the same amount. A view of 300 by 400 has a diagonal of 500 and d = 25,
    // so zooming in gives 250 by 350.
    const double diag = static_cast<double>(RoundEven(std::sqrt(w * w + h * h)));
    const double d = 0.05 * diag;
    if (in) {
        // A window much taller than wide would turn inside out (a mirrored drawing).
        if (!(diag > 2) || !(w - 2 * d > 0))
            return false;
        v.West += d;
        v.South += d;
        v.East -= d;
        v.North -= d;
    } else {
        v.West -= d;
        v.South -= d;
        v.East += d;
        v.North += d;
    }
    return true;
}

void ShiftView(TPlotView& view, int dir) {
    TViewLimits& v = view.Limits;
    const double w = v.East - v.West, h = v.North - v.South;
    // Directions 0 and 1 move the limits west and east by a tenth of the width, and 2 and 3 move
    // them north and south by a tenth of the height; any other value changes nothing.
    switch (dir) {
    case 0:
        v.West -= 0.1 * w;
        v.East -= 0.1 * w;
        break;
    case 1:
        v.West += 0.1 * w;
        v.East += 0.1 * w;
        break;
    case 2:
        v.South += 0.1 * h;
        v.North += 0.1 * h;
        break;
    case 3:
        v.South -= 0.1 * h;
        v.North -= 0.1 * h;
        break;
    default:
        break;
    }
}

void CenterPlotPortToPoint(TPlotView& view, double x, double y) {
    TViewLimits& v = view.Limits;
    const double cx = (v.East + v.West) / 2, cy = (v.North + v.South) / 2;
    // This is a pure translation: the limits keep their width and height.
    v.West += x - cx;
    v.East += x - cx;
    v.South += y - cy;
    v.North += y - cy;
}

bool CenterStation(TPlotView& view, const TKviste& cave, const std::string& name, TVec3& r) {
    TVec3 pos;
    bool found = false;
    FindToStation(cave, str4(name), pos, found);
    // r is written only when the station is found.
    if (!found)
        return false;
    ViewPoint(view, pos, r);
    CenterPlotPortToPoint(view, r.X, r.Y);
    return true;
}

void RotateLeft(TPlotView& view) {
    view.RotAngle += view.RotStep;
    // Only angles above 360 wrap, so 360 itself stays: 355 + 10 gives 5. RotateRight wraps below 0
    // the same way, with 5 - 10 giving 355.
    if (view.RotAngle > 360)
        view.RotAngle -= 360;
}

void RotateRight(TPlotView& view) {
    view.RotAngle -= view.RotStep;
    if (view.RotAngle < 0)
        view.RotAngle += 360;
}

bool TiltBack(TPlotView& view) {
    view.TiltAngle += view.RotStep;
    // The tilt stays within -90 .. 90. Reaching exactly 90 still counts as success; only passing
    // it clamps the tilt and returns false.
    if (view.TiltAngle > 90) {
        view.TiltAngle = 90;
        return false;
    }
    return true;
}

bool TiltOutwards(TPlotView& view) {
    view.TiltAngle -= view.RotStep;
    if (view.TiltAngle < -90) {
        view.TiltAngle = -90;
        return false;
    }
    return true;
}

void ResetRotation(TPlotView& view) {
    view.RotAngle = 0;
    view.TiltAngle = -90;
}

double RotStepFromSpin(int value) {
    static constexpr double kSteps[] = {0.1, 0.5, 1, 5, 10};
    // Spin values outside 1 .. 5 are clamped: 3 gives 1 degree, and 0 gives 0.1.
    return kSteps[std::clamp(value, 1, 5) - 1];
}

std::string StepLabelText(double rotStep) {
    std::string s;
    RealToStr(4, 2, s, rotStep);
    return s + " degrees";
}
