// The plot's fitted view of a processed cave written as a PNG picture.
#pragma once

#include "model/CaveModel.h"
#include "plot/PlotRender.h"
#include "reduction/Reduction.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct TPngOptions {
    int Width = 1600; // pixels
    int Height = 1000;
    double Rotation = 0; // RotAngle, degrees
    double Tilt = -90;   // TiltAngle, degrees; -90 is the plan view
    bool Labels = false;
    bool Walls = false;
    bool Stations = false;
    bool Grid = false;
    bool Scans = false;
    bool NoOverlap = false; // leave out names that would overprint others
    // SVG and PDF on paper: a sheet name (A4 ... A0, letter) or empty for the picture size.
    std::string Paper;
    bool Landscape = false;
    double Scale = 0; // 1:Scale; 0 fits the cave
    double MarginMm = 10;
    std::string Date;                 // of the title block
    std::ostream* Progress = nullptr; // shares done are reported here when set
    // The misclosure view: legs in these colours, suspects wide, and the key on the drawing.
    const TLegColouring* LegColouring = nullptr;
};

struct TPlotView;
class QGuiApplication;
// The view of the picture: the options' angles, fitted as the plot window fits its view.
void SetPngView(TPlotView& view, const TKviste& cave, const TSummaryValues& summary,
                const TPngOptions& options);

// Draws the cave with the plot's drawing pass and saves it; false with a reason otherwise.
bool ExportPng(const TKviste& cave, const TSummaryValues& summary, const TPngOptions& options,
               const std::string& outFile, std::string& reason);

// Helpers the drawing exports share: the options' limits, and a GUI application for text when
// there is none yet (null when there is).
bool CheckPngOptions(const TPngOptions& options, std::string& reason);
std::unique_ptr<QGuiApplication> EnsureGuiApplication();

// The pass writes the lines' ScreenPos and nothing else: they are put back afterwards, so a
// drawing leaves the caller's cave as it was without copying a large survey.
class TKeepScreenPos {
public:
    explicit TKeepScreenPos(const TKviste& c) : cave_(const_cast<TKviste&>(c)) {
        saved_.reserve(cave_.Lines.size());
        for (const Tdatalinje& l : cave_.Lines)
            saved_.push_back(l.ScreenPos);
    }
    ~TKeepScreenPos() {
        for (std::size_t i = 0; i < saved_.size() && i < cave_.Lines.size(); ++i)
            cave_.Lines[i].ScreenPos = saved_[i];
    }
    TKeepScreenPos(const TKeepScreenPos&) = delete;
    TKeepScreenPos& operator=(const TKeepScreenPos&) = delete;
    TKviste& Cave() { return cave_; }

private:
    TKviste& cave_;
    std::vector<TScreenPoint> saved_;
};

// The display switches the options ask for; the batch's plotter files use them too.
inline TPlotSwitches PngSwitches(const TPngOptions& options) {
    TPlotSwitches sw;
    sw.ShowLabels = options.Labels;
    sw.ShowWalls = options.Walls;
    sw.ShowStations = options.Stations;
    sw.ShowGrid = options.Grid;
    sw.ShowCrossSections = options.Scans;
    return sw;
}
