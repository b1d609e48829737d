// Projection of all stations once, then integer line drawing straight into the pixels.
#include "plot/QuickPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Liang-Barsky clipping of a segment to [0, w-1] x [0, h-1]; false when nothing is left.
bool Clip(double& x0, double& y0, double& x1, double& y1, double w, double h) {
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0, w - 1 - x0, y0, h - 1 - y0};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0)
                return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

void Bresenham(TRasterImage& im, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
               std::uint32_t pixel) {
    const std::int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const std::int32_t sx = x0 < x1 ? 1 : -1;
    const std::ptrdiff_t sy = y0 < y1 ? im.Stride : -im.Stride;
    std::int32_t err = dx + dy;
    std::uint32_t* p = im.Bits + static_cast<std::ptrdiff_t>(y0) * im.Stride + x0;
    for (std::int32_t n = std::max(dx, -dy); n >= 0; --n) {
        *p = pixel;
        const std::int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            p += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p += sy;
        }
    }
}

} // namespace

void RasterLine(TRasterImage& im, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1, std::uint32_t pixel) {
    const std::int32_t w = im.Width, h = im.Height;
    if (w <= 0 || h <= 0 || !im.Bits)
        return;
    if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= w && x1 >= w) || (y0 >= h && y1 >= h))
        return;
    if (x0 >= 0 && x1 >= 0 && y0 >= 0 && y1 >= 0 && x0 < w && x1 < w && y0 < h && y1 < h) {
        Bresenham(im, x0, y0, x1, y1, pixel);
        return;
    }
    double ax = x0, ay = y0, bx = x1, by = y1;
    if (!Clip(ax, ay, bx, by, w, h))
        return;
    const auto in = [](double v, std::int32_t n) {
        return std::clamp(static_cast<std::int32_t>(std::lround(v)), 0, n - 1);
    };
    Bresenham(im, in(ax, w), in(ay, h), in(bx, w), in(by, h), pixel);
}

void DrawQuickLegs(TRasterImage& image, TKviste& cave, const std::vector<std::int32_t>& fromLines,
                   const TPlotView& view, const std::vector<std::uint32_t>* legColours,
                   bool setScreenPos, std::vector<TScreenPoint>& points) {
    const std::int32_t n = cave.LineCount;
    if (n < 1 || fromLines.size() != cave.Lines.size())
        return;
    if (legColours && legColours->size() != cave.Lines.size())
        legColours = nullptr;
    // Pixels far outside the image are held back so that the integers cannot overflow; the
    // clipping then works on a segment of the right direction.
    static constexpr double kFar = 1 << 28;
    const TViewRotation rot(view);
    points.resize(static_cast<std::size_t>(n) + 1);
    TVec3 r;
    const auto pixel = [](double v) {
        return static_cast<std::int32_t>(std::lrint(std::clamp(v, -kFar, kFar)));
    };
    rot.Apply(cave.StartPos, r);
    points[0] = TScreenPoint{pixel(view.ScaleX * r.X + view.OffsetX),
                             pixel(view.ScaleY * r.Y + view.OffsetY)};
    for (std::int32_t i = 1; i <= n; ++i) {
        rot.Apply(cave.Lines[static_cast<std::size_t>(i)].Pos, r);
        points[static_cast<std::size_t>(i)] = TScreenPoint{pixel(view.ScaleX * r.X + view.OffsetX),
                                                           pixel(view.ScaleY * r.Y + view.OffsetY)};
    }
    for (std::int32_t i = 1; i <= n; ++i) {
        Tdatalinje& line = cave.Lines[static_cast<std::size_t>(i)];
        const TScreenPoint t = points[static_cast<std::size_t>(i)];
        // The first shot starts at the start point; a later one at its from-station, if any.
        const std::int32_t from = i == 1 ? 0 : fromLines[static_cast<std::size_t>(i)];
        const bool joined = i == 1 || from > 0;
        const TScreenPoint f = joined ? points[static_cast<std::size_t>(from)] : t;
        if (setScreenPos)
            line.ScreenPos = line.Visible ? t : f;
        if (!line.Visible || !joined)
            continue;
        const std::uint32_t colour =
            legColours ? (*legColours)[static_cast<std::size_t>(i)] : line.Colour;
        RasterLine(image, f.X, f.Y, t.X, t.Y, PixelOf(colour));
    }
}
