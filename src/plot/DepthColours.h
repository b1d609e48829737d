// Colour by depth: a fixed ramp from the deepest to the highest station, and its legend.
#pragma once

#include "model/CaveModel.h"
#include "plot/PlotCanvas.h"

#include <cstdint>
#include <vector>

// The ramp's colour (0x00BBGGRR) at t in 0 (deepest) .. 1 (highest); t is clamped.
std::uint32_t DepthRampColour(double t);

struct TDepthRange {
    double Low = 0, High = 0; // metres, lowest and highest station
};
TDepthRange CaveDepthRange(const TKviste& cave);

// One colour per line (entry 0 unused) from the height of the middle of its leg.
std::vector<std::uint32_t> DepthLegColours(const TKviste& cave,
                                           const std::vector<std::int32_t>& fromLines);

// The legend: a bar of the ramp, highest at the top, with the heights at its ends and middle.
// (left, top) is its corner on the canvas; it is about 60 by 170 pixels.
void DrawDepthLegend(TPlotCanvas& canvas, std::int32_t left, std::int32_t top,
                     const TDepthRange& range);
