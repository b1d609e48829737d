// The depth ramp runs blue (deep) through cyan, green and yellow to red (high).
#include "plot/DepthColours.h"

#include "model/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

// The channels are doubles so the interpolation in DepthRampColour keeps fractions until Colour
// rounds them.
struct TRgb {
    double R, G, B;
};
constexpr std::array<TRgb, 5> kRamp{
    {{0, 0, 255}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}}};

// Rounds and clamps each channel to 0..255, then packs red into the low byte, green into the next
// and blue into bits 16 to 23.
std::uint32_t Colour(double r, double g, double b) {
    const auto c = [](double v) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
    };
    return c(r) | (c(g) << 8) | (c(b) << 16);
}

} // namespace

// t is scaled to 0..4. The integer part picks the stop pair and the fraction blends them. For
// example, t = 0.6 gives 2.4, so k = 2 and f = 0.4 between green and yellow, which is R 102, G
// 255, B 0.
std::uint32_t DepthRampColour(double t) {
    if (!(t > 0))
        t = 0; // also NaN
    t = std::min(t, 1.0) * (kRamp.size() - 1);
    // At t = 1 the scaled value is 4. Clamping k to 3 gives f = 1, which is pure red, and keeps k
    // + 1 inside the array.
    const std::size_t k = std::min(static_cast<std::size_t>(t), kRamp.size() - 2);
    const double f = t - static_cast<double>(k);
    const TRgb& a = kRamp[k];
    const TRgb& b = kRamp[k + 1];
    return Colour(a.R + f * (b.R - a.R), a.G + f * (b.G - a.G), a.B + f * (b.B - a.B));
}

TDepthRange CaveDepthRange(const TKviste& cave) {
    TDepthRange d{cave.StartPos.Z, cave.StartPos.Z};
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        const double z = cave.Lines[static_cast<std::size_t>(i)].Pos.Z;
        d.Low = std::min(d.Low, z);
        d.High = std::max(d.High, z);
    }
    return d;
}

std::vector<std::uint32_t> DepthLegColours(const TKviste& cave,
                                           const std::vector<std::int32_t>& fromLines) {
    // Entries that are not set below, including entry 0, keep kDefaultLegColour.
    std::vector<std::uint32_t> colours(cave.Lines.size(), kDefaultLegColour);
    const TDepthRange d = CaveDepthRange(cave);
    const double span = d.High - d.Low;
    // The from-line table is used only when it has one entry per line; otherwise each leg takes
    // its own end height.
    const bool known = fromLines.size() == cave.Lines.size();
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        const TVec3& to = cave.Lines[static_cast<std::size_t>(i)].Pos;
        const std::int32_t from = known ? fromLines[static_cast<std::size_t>(i)] : 0;
        const double fromZ =
            i == 1 ? cave.StartPos.Z
                   : (from > 0 ? cave.Lines[static_cast<std::size_t>(from)].Pos.Z : to.Z);
        const double z = (to.Z + fromZ) / 2;
        // A cave with every station at one height has span 0 and gets the ramp's middle colour.
        colours[static_cast<std::size_t>(i)] = DepthRampColour(span > 0 ? (z - d.Low) / span : 0.5);
    }
    return colours;
}

void DrawDepthLegend(TPlotCanvas& canvas, std::int32_t left, std::int32_t top,
                     const TDepthRange& range) {
    constexpr std::int32_t kBarWidth = 16, kBarHeight = 150, kSteps = 30;
    // The pen and brush are saved here and restored at the end, so the caller's drawing state
    // survives the legend.
    const TPlotPen savedPen = canvas.Pen();
    const TPlotBrush savedBrush = canvas.Brush();
    for (std::int32_t k = 0; k < kSteps; ++k) {
        // Step k samples the middle of its band from the top. For example, step 0 of 30 gives t =
        // 1 - 0.5 / 30, close to red.
        const std::uint32_t c = DepthRampColour(1.0 - (k + 0.5) / kSteps);
        canvas.SetPen({c, kPenSolid, 1});
        canvas.SetBrush({c, true});
        // The integer division gives bands of 150 / 30 = 5 pixels.
        const std::int32_t y1 = top + k * kBarHeight / kSteps;
        const std::int32_t y2 = top + (k + 1) * kBarHeight / kSteps;
        canvas.Rectangle(left, y1, left + kBarWidth, y2 + 1);
    }
    canvas.SetPen({0x00FFFFFF, kPenSolid, 1});
    canvas.SetBrush({0, false});
    canvas.Rectangle(left, top, left + kBarWidth, top + kBarHeight + 1);
    canvas.SetFontColour(0x00FFFFFF);
    const double heights[3] = {range.High, (range.High + range.Low) / 2, range.Low};
    for (int k = 0; k < 3; ++k) {
        std::string text;
        AppendReal(text, heights[k], 1, 1);
        text += " m";
        // Each label is raised by half its text height so it centres on the bar's top, middle (75
        // px down) or bottom.
        const std::int32_t y = top + k * kBarHeight / 2 - canvas.TextHeight(text) / 2;
        canvas.TextOut(left + kBarWidth + 4, y, text);
    }
    canvas.SetPen(savedPen);
    canvas.SetBrush(savedBrush);
}
