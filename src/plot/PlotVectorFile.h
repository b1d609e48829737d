// The plot's view written as a vector drawing (SVG or PDF) through the same drawing pass: the
// window's picture, or a map on paper at a scale with frame, scale bar, north arrow and title.
#pragma once

#include "model/CaveModel.h"
#include "plot/PaperLayout.h"
#include "plot/PlotRender.h"
#include "plot/ViewTransform.h"
#include "reduction/Reduction.h"

#include <functional>
#include <string>

enum class TVectorFormat { Svg, Pdf };

// Told the share of the export done (0 to 1) now and then; false cancels it.
using TExportProgress = std::function<bool(double)>;
// The reason a cancelled export gives.
inline constexpr const char* kExportCancelled = "the export was cancelled";

// Draws the cave (and the grid when it is on) as the view shows it on a surface of width by
// height pixels: the screen's colours and pen styles, labels as text, overlapping names left
// out as the window leaves them out. No element or attribute grows with the cave: lines and
// dots go into paths of a bounded number of points, grouped by pen. The file appears only once
// complete; false with a reason otherwise. With legColouring (the misclosure view) the legs
// take its colours and the key is drawn in the top-left corner, as the window shows them.
bool WriteVectorView(TVectorFormat format, const std::string& path, int width, int height,
                     TKviste& cave, TPlotView view, const TPlotSwitches& switches,
                     const TPlotColorTable& colors, const TStationIndex& index,
                     bool hideOverlappingLabels, std::string& reason,
                     const TExportProgress& progress = {},
                     const TLegColouring* legColouring = nullptr);

struct TPaperMapInput {
    TKviste& Cave;  // the pass writes ScreenPos
    TPlotView View; // its angles; the sheets decide the limits
    const TPlotSwitches& Switches;
    const TPlotColorTable& Colors;
    const TStationIndex& Index;
    bool HideOverlappingLabels = false;
    TPaperSettings Paper{};
    std::string Date{}; // of the title block
    TExportProgress Progress{};
    // The misclosure view: legs in its colours, and its key on every sheet in the corner of
    // the map the cave leaves freest.
    const TLegColouring* LegColouring = nullptr;
};

// The cave on paper in dark ink on white: one sheet, or (PDF only) an index sheet and as many
// overlapping numbered sheets as the scale needs. Sheets tells how many pages were written.
// The lines' screen points are as they were before.
bool WritePaperMap(TVectorFormat format, const std::string& path, const TPaperMapInput& in,
                   std::string& reason, int* sheets = nullptr);
