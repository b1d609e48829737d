// Maps on paper: sheet sizes, round scales, the sheets of a large map, and each sheet's frame,
// scale bar, north arrow and title block drawn through the plot's canvas in paper units.
#pragma once

#include "model/CaveModel.h"
#include "plot/PlotCanvas.h"
#include "plot/ViewTransform.h"

#include <string>
#include <vector>

// Paper units of the canvas: 20 to the millimetre, fine enough that rounding to whole units
// moves nothing visibly (0.025 mm at most).
inline constexpr double kPaperUnitsPerMm = 20;

struct TPaperSheet {
    double WidthMm = 210, HeightMm = 297; // portrait
};
// "A4", "A3", "A2", "A1", "A0" or "letter", in any case; false for anything else.
bool PaperSheetByName(const std::string& name, TPaperSheet& sheet);

struct TPaperSettings {
    TPaperSheet Sheet;
    bool Landscape = false;
    double Scale = 0;      // 500 draws 1:500; 0 fits the cave on one sheet at a round scale
    double MarginMm = 10;  // unprinted border on every side
    double OverlapMm = 10; // paper that neighbouring sheets of a large map share
};
// Empty when the settings can be used, otherwise what is wrong with them.
std::string CheckPaperSettings(const TPaperSettings& settings);

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is not below the denominator.
double RoundScaleUp(double denominator);
// The longest of 1, 2 and 5 times a power of ten metres that is not above maxMetres.
double RoundBarLength(double maxMetres);

// Millimetres from the sheet's top-left corner.
struct TPaperRect {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};

struct TPaperTile {
    int Column = 0, Row = 0; // west to east, north to south
    TViewLimits Limits;      // view-plane metres the map area shows
};

// Where everything goes on every sheet of one map.
struct TPaperPlan {
    double PageWidthMm = 0, PageHeightMm = 0;
    TPaperRect Frame; // the map area and the strip below it
    TPaperRect Map;   // the drawing
    TPaperRect Strip; // scale bar, north arrow and title block
    double Scale = 0; // denominator of the sheets
    int Columns = 1, Rows = 1;
    std::vector<TPaperTile> Tiles;      // row by row; one sheet each
    double GridWest = 0, GridNorth = 0; // corner of the first sheet's map, metres
    double StepW = 1, StepH = 1;        // from one sheet to the next, metres
    // More than one sheet: an index sheet first shows the whole map and the sheets on it.
    bool HasIndex = false;
    TViewLimits IndexLimits;
    double IndexScale = 0;
};

// The extent is the view-plane rectangle (metres) the map must hold. Empty reason when the plan
// is good; a map needing more sheets than anyone would print is refused with a reason.
TPaperPlan PlanPaperMap(const TPaperSettings& settings, double minX, double maxX, double minY,
                        double maxY, std::string& reason);
inline constexpr int kMaxPaperSheets = 400;

// The view-plane extent (metres) of the start point and every station, and with walls also of
// every wall, floor and ceiling end: what a drawing of the cave must hold.
TViewLimits DrawingExtent(const TKviste& cave, const TPlotView& view, bool walls);

// Marks in used (one entry a tile) the tiles whose map meets the rectangle (metres).
void MarkTiles(const TPaperPlan& plan, double x1, double y1, double x2, double y2,
               std::vector<char>& used);

// The screen mapping of a view onto the map area of a sheet showing the given limits.
void SetPaperView(TPlotView& view, const TPaperPlan& plan, const TViewLimits& limits);

// The direction of north on the page (x right, y down, unit length); false when the view looks
// along the north axis and no direction can be shown.
bool NorthOnPage(const TPlotView& view, double& dx, double& dy);

struct TSheetTexts {
    std::string CaveName, SurveyInfo, Date;
    int Sheet = 0, Sheets = 0; // Sheet 0: the only sheet, or the index sheet when Sheets > 1
};

// Frame, scale bar with round figures, north arrow and title block of one sheet, in black.
void DrawSheetFrame(TPlotCanvas& canvas, const TPaperPlan& plan, double scale,
                    const TPlotView& view, const TSheetTexts& texts);
// The index sheet's rectangles of the sheets in use (all when used is empty), numbered in order,
// over the whole map.
void DrawSheetIndex(TPlotCanvas& canvas, const TPaperPlan& plan, const TPlotView& indexView,
                    const std::vector<char>& used);
// Where a key of the given size (mm) goes on a sheet: inside the map area, 2 mm from the frame,
// in the corner that covers the fewest of the cave's drawn stations (ScreenPos, canvas units),
// the top left on a tie. Never on the strip, so scale bar and title block stay clear.
TPaperRect PlaceSheetKey(const TPaperPlan& plan, double widthMm, double heightMm,
                         const TKviste& cave);
// Millimetres of paper to canvas units.
std::int32_t PaperUnits(double mm);
