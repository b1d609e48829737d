// The least-squares run as the window and the batch program make it, and its ".lsq" report.
#pragma once

#include "model/CaveModel.h"
#include "model/TextClock.h"
#include "reduction/NetworkAdjustment.h"
#include "reduction/Reduction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kAdjustmentReportExt = ".lsq";

// The report: settings, network figures, every traverse, flagged loops and suspects. With
// shots left out, withEveryShot is the adjustment without leaving them out, for comparison.
std::string AdjustmentReportText(const TKviste& cave, const TAdjustment& adjustment,
                                 const TAdjustmentSettings& settings, const std::string& dataFile,
                                 const TextClock& clock,
                                 const TAdjustment* withEveryShot = nullptr);

// "A012 A013: compass about 10.0 degrees off".
std::string SuspectText(const TKviste& cave, const TSuspect& suspect);

// Per shot line of the cave: the normalised error of its traverse (NaN where no loop runs), and
// whether it holds a suspect. The plot's misclosure colours.
struct TLegMisclosures {
    std::string File;             // the survey they belong to
    std::uint64_t Generation = 0; // counts the adjustments, so a view knows when to refresh
    std::vector<double> NormalisedError;
    std::vector<bool> Suspect;
    bool Fits(const TKviste& cave, const std::string& file) const {
        return !NormalisedError.empty() && File == file &&
               NormalisedError.size() == cave.Lines.size();
    }
};
TLegMisclosures LegMisclosures(const TKviste& cave, const TAdjustment& adjustment);
// The last adjustment of the program's cave, kept for the plot.
TLegMisclosures& LastLegMisclosures();

struct TAdjustmentRun {
    bool Ok = false;
    std::string Message;                  // why nothing was moved, when not Ok
    std::string ReportFile;               // the ".lsq" beside the data file
    std::vector<std::string> WriteErrors; // the report or a listing that could not be written
    TAdjustment Adjustment;
    // With shots left out: the figures with every shot, to see what leaving them out did.
    struct TFigures {
        double ChiSquare = 0;
        std::int64_t DegreesOfFreedom = 0;
    };
    std::optional<TFigures> WithEveryShot;
};

// Adjusts, moves the stations, recomputes the statistics, writes the listings again and the
// report. A failed adjustment leaves the cave and every file as they were.
TAdjustmentRun RunAdjustment(TKviste& cave, TSummaryValues& summary,
                             const TAdjustmentSettings& settings, const std::string& dataFile,
                             const TextClock& clock);
