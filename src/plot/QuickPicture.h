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

// Compact copies of what the quick picture needs, so that a step reads a few contiguous arrays
// instead of every shot record: positions, each leg's from-station and pixel colour. Built
// once per cave, index and colouring; every step then projects and draws.
class TQuickPicture {
public:
    // fromLines: FromLines of the cave's index; legColours: one pen colour per line, or null
    // for the lines' own colours.
    void Build(const TKviste& cave, const std::vector<std::int32_t>& fromLines,
               const std::vector<std::uint32_t>* legColours);
    bool BuiltFor(const TKviste& cave) const {
        return built_ && lines_ == cave.LineCount && size_ == cave.Lines.size();
    }
    void Clear() { built_ = false; }
    // View-plane points of every station for the view's angles, and their extent with the
    // start point (metres).
    void Project(const TPlotView& view);
    double MinX() const { return minX_; }
    double MaxX() const { return maxX_; }
    double MinY() const { return minY_; }
    double MaxY() const { return maxY_; }
    // The legs with the view's mapping, after Project with the same angles.
    void Draw(TRasterImage& image, const TPlotView& view) const;

private:
    struct TLeg {
        std::int32_t From; // index into the points; -1: nothing drawn
        std::uint32_t Pixel;
    };
    bool built_ = false;
    std::int32_t lines_ = 0;
    std::size_t size_ = 0;
    std::vector<TVec3> pos_;   // 0: the start point, i: line i's station
    std::vector<TLeg> legs_;   // per line
    std::vector<float> plane_; // x, y per point, view-plane metres about the origin below
    double originX_ = 0, originY_ = 0;
    double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
};

// Each line's ScreenPos as the full picture sets it (its station where station symbols are
// drawn, else its from-station), for hit tests and clipping after quick pictures.
void SetScreenPositions(TKviste& cave, const std::vector<std::int32_t>& fromLines,
                        const TPlotView& view, bool stationsShown);
