// The quick picture while the view moves: every leg as a one-pixel line written straight into
// a 32-bit image, fast enough for a million shots at every step.
#pragma once

#include "model/CaveModel.h"
#include "plot/ViewTransform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// 32-bit pixels (0xAARRGGBB as the window's image stores them), Stride pixels per row.
struct TRasterImage {
    std::uint32_t* Bits = nullptr;
    std::int32_t Width = 0, Height = 0;
    std::ptrdiff_t Stride = 0;
};

// The image pixel of a colour given as 0x00BBGGRR (the pens' colour order).
inline std::uint32_t PixelOf(std::uint32_t colour) {
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// A line from (x0, y0) to (x1, y1), clipped to the image.
void RasterLine(TRasterImage& image, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1, std::uint32_t pixel);

// Draws every visible leg with its pen colour (or legColours[line] when given, one entry per
// line) into the image, without clearing it. fromLines: FromLines of the cave's index. When
// setScreenPos, each line's ScreenPos is set as the full picture with stations sets it.
// points: scratch storage kept by the caller between pictures.
void DrawQuickLegs(TRasterImage& image, TKviste& cave, const std::vector<std::int32_t>& fromLines,
                   const TPlotView& view, const std::vector<std::uint32_t>* legColours,
                   bool setScreenPos, std::vector<TScreenPoint>& points);
