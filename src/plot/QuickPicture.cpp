// Projection of all stations once, then integer line drawing straight into the pixels.
#include "plot/QuickPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Liang-Barsky clipping of a segment to [0, w-1] x [0, h-1]; false when nothing is left.
bool Clip(double& x0, double& y0, double& x1, double& y1, double w, double h) {
    // Clip keeps the part of the segment between fractions t0 and t1 of the way from (x0,y0) to
    // (x1,y1), and each edge can only narrow that range. For example, with x0 = -10, x1 = 10 and w
    // = 5, the left edge gives p = -20 and q = -10, so t = 0.5 and t0 = 0.5, and the kept part
    // starts at x = 0.
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0, w - 1 - x0, y0, h - 1 - y0};
    for (int k = 0; k < 4; ++k) {
        // When a segment runs parallel to an edge, it is either wholly inside that edge or wholly
        // outside it, and q < 0 means outside.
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
    // The new start goes into ax and ay first, because the new end must still be computed from the
    // unclipped x0 and y0.
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = ax;
    y0 = ay;
    return true;
}

void Bresenham(TRasterImage& im, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
               std::uint32_t pixel) {
    // Both ends must already lie inside the image. The loop runs max(dx, -dy) + 1 times, so both
    // end pixels are written. err tracks the error on both axes, with dy kept negative.
    const std::int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const std::int32_t sx = x0 < x1 ? 1 : -1;
    // A step in y moves the pointer one row, that is, Stride pixels.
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
    // The line is skipped outright when both ends lie beyond the same edge.
    if ((x0 < 0 && x1 < 0) || (y0 < 0 && y1 < 0) || (x0 >= w && x1 >= w) || (y0 >= h && y1 >= h))
        return;
    // When both ends are inside, no clipping is needed.
    if (x0 >= 0 && x1 >= 0 && y0 >= 0 && y1 >= 0 && x0 < w && x1 < w && y0 < h && y1 < h) {
        Bresenham(im, x0, y0, x1, y1, pixel);
        return;
    }
    double ax = x0, ay = y0, bx = x1, by = y1;
    if (!Clip(ax, ay, bx, by, w, h))
        return;
    // The clipped ends are rounded and clamped into the image, so Bresenham's inside-the-image
    // precondition holds.
    const auto in = [](double v, std::int32_t n) {
        return std::clamp(static_cast<std::int32_t>(std::lround(v)), 0, n - 1);
    };
    Bresenham(im, in(ax, w), in(ay, h), in(bx, w), in(by, h), pixel);
}

void TQuickPicture::Build(const TKviste& cave, const std::vector<std::int32_t>& fromLines,
                          const std::vector<std::uint32_t>* legColours) {
    // Lines needs LineCount + 1 entries, because shots are indexed from 1. A LineCount of 3 needs
    // at least 4 entries. fromLines must match Lines in size.
    const std::int32_t n = std::max(cave.LineCount, 0);
    built_ =
        fromLines.size() == cave.Lines.size() && cave.Lines.size() > static_cast<std::size_t>(n);
    lines_ = cave.LineCount;
    size_ = cave.Lines.size();
    if (!built_)
        return;
    // A colour list of the wrong size is ignored, and each line's own colour is used instead.
    if (legColours && legColours->size() != cave.Lines.size())
        legColours = nullptr;
    pos_.resize(static_cast<std::size_t>(n) + 1);
    legs_.resize(static_cast<std::size_t>(n) + 1);
    pos_[0] = cave.StartPos;
    // Entry 0 is the start point. It never draws a leg of its own; it only serves as the first
    // shot's from-position.
    legs_[0] = {-1, 0};
    for (std::int32_t i = 1; i <= n; ++i) {
        const Tdatalinje& line = cave.Lines[static_cast<std::size_t>(i)];
        pos_[static_cast<std::size_t>(i)] = line.Pos;
        // The first shot starts at the start point; a later one at its from-station, if any.
        const std::int32_t from = i == 1 ? 0 : fromLines[static_cast<std::size_t>(i)];
        // A From of -1 marks a leg that Draw skips. This happens when the leg is hidden, or when a
        // later shot has no from-station.
        const bool drawn = line.Visible && (i == 1 || from > 0);
        const std::uint32_t colour =
            legColours ? (*legColours)[static_cast<std::size_t>(i)] : line.Colour;
        legs_[static_cast<std::size_t>(i)] = {drawn ? from : -1, PixelOf(colour)};
    }
    // The old projection is dropped, so Draw does nothing until Project runs again for the new
    // positions.
    plane_.clear();
}

void TQuickPicture::Project(const TPlotView& view) {
    if (!built_)
        return;
    const TViewRotation rot(view);
    TVec3 r;
    rot.Apply(pos_[0], r);
    // Single precision about the start point keeps a few kilometres to well under a pixel.
    originX_ = r.X;
    originY_ = r.Y;
    minX_ = maxX_ = r.X;
    minY_ = maxY_ = r.Y;
    // The plane holds an x,y pair for each position, taken relative to the start point's
    // projection.
    plane_.resize(2 * pos_.size());
    float* out = plane_.data();
    double lx = r.X, hx = r.X, ly = r.Y, hy = r.Y;
    for (const TVec3& p : pos_) {
        rot.Apply(p, r);
        lx = std::min(lx, r.X);
        hx = std::max(hx, r.X);
        ly = std::min(ly, r.Y);
        hy = std::max(hy, r.Y);
        *out++ = static_cast<float>(r.X - originX_);
        *out++ = static_cast<float>(r.Y - originY_);
    }
    // If any coordinate is not finite, the bounds stay at the start point's position instead of
    // taking the non-finite values.
    if (std::isfinite(lx) && std::isfinite(hx) && std::isfinite(ly) && std::isfinite(hy)) {
        minX_ = lx;
        maxX_ = hx;
        minY_ = ly;
        maxY_ = hy;
    }
}

void TQuickPicture::Draw(TRasterImage& image, const TPlotView& view) const {
    if (!built_ || plane_.size() != 2 * pos_.size())
        return;
    // Clamping to ±2^28 keeps lrint within int32. It also keeps Bresenham's differences, and twice
    // its error term, from overflowing.
    static constexpr double kFar = 1 << 28;
    const double sx = view.ScaleX, sy = view.ScaleY;
    // Adding sx * originX_ back into the offset undoes the origin shift, so a pixel is sx *
    // (relative + originX_) + OffsetX.
    const double ox = view.OffsetX + sx * originX_, oy = view.OffsetY + sy * originY_;
    const float* pl = plane_.data();
    const auto pixel = [](double v) {
        return static_cast<std::int32_t>(std::lrint(std::clamp(v, -kFar, kFar)));
    };
    const std::size_t n = legs_.size();
    for (std::size_t i = 1; i < n; ++i) {
        const TLeg leg = legs_[i];
        if (leg.From < 0)
            continue;
        const float* t = pl + 2 * i;
        const float* f = pl + 2 * static_cast<std::size_t>(leg.From);
        RasterLine(image, pixel(sx * f[0] + ox), pixel(sy * f[1] + oy), pixel(sx * t[0] + ox),
                   pixel(sy * t[1] + oy), leg.Pixel);
    }
}

void SetScreenPositions(TKviste& cave, const std::vector<std::int32_t>& fromLines,
                        const TPlotView& view, bool stationsShown) {
    // Nothing is written unless fromLines matches Lines in size.
    if (fromLines.size() != cave.Lines.size())
        return;
    const TViewRotation rot(view);
    const auto screen = [&](const TVec3& p) {
        TVec3 r;
        rot.Apply(p, r);
        TScreenPoint s;
        ToScreen(view, r.X, r.Y, s.X, s.Y);
        return s;
    };
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        Tdatalinje& line = cave.Lines[static_cast<std::size_t>(i)];
        // Shown stations, and shot 1 always, get their own projected position. Any other shot is
        // placed at its from-station's position, or at its own position when it has no
        // from-station.
        if ((line.Visible && stationsShown) || i == 1) {
            line.ScreenPos = screen(line.Pos);
            continue;
        }
        const std::int32_t from = fromLines[static_cast<std::size_t>(i)];
        line.ScreenPos =
            screen(from > 0 ? cave.Lines[static_cast<std::size_t>(from)].Pos : line.Pos);
    }
}
