/*
 * Runs the least-squares adjustment end to end and writes its report. RunAdjustment calls
 * AdjustNetwork first and touches nothing when it fails. On success it can run a second adjustment
 * with every shot, for comparison. It then moves the cave's stations, recomputes the statistics,
 * rewrites the listings and writes the report text beside the data file. AdjustmentReportText
 * builds that text in fixed sections, each line ended with CR LF. LegMisclosures turns the
 * traverse results into per-line arrays for the plot, and LastLegMisclosures keeps one such set
 * for the whole program.
 */
#include "reduction/AdjustmentReport.h"

#include "model/FileIO.h"
#include "model/Geometry.h"
#include "reduction/Processing.h"

#include <cmath>
#include <limits>

namespace {

// Line appends this after every piece of text, so each report line ends in CR LF whatever the
// platform.
constexpr const char* kEol = "\r\n";

void Line(std::string& out, const std::string& text) {
    out += text;
    out += kEol;
}

// Shot lines as runs: "12-40 45 47-48".
std::string LineRuns(const std::vector<std::int32_t>& lines) {
    // Groups ascending consecutive numbers into runs: {12, 13, 14, 40, 45} gives "12-14 40 45". A
    // repeated number is not one more than the one before it, so {5, 5} gives "5 5".
    std::string s;
    // k is the first number of a run; e moves on while the next number is exactly one more, and
    // the loop resumes after e.
    for (std::size_t k = 0; k < lines.size();) {
        std::size_t e = k;
        while (e + 1 < lines.size() && lines[e + 1] == lines[e] + 1)
            ++e;
        if (!s.empty())
            s += ' ';
        s += std::to_string(lines[k]);
        if (e > k)
            s += '-' + std::to_string(lines[e]);
        k = e + 1;
    }
    return s;
}

std::string Padded(const str4& name) {
    return name.Padded();
}

} // namespace

std::string SuspectText(const TKviste& cave, const TSuspect& s) {
    // s.Line must index cave.Lines. The sign of Change is dropped, so only its size is shown:
    // metres to two decimals for the tape, degrees to one decimal for the compass and clino.
    const Tdatalinje& l = cave.Lines[static_cast<std::size_t>(s.Line)];
    std::string text =
        l.FromName.str() + " " + l.ToName.str() + ": " + ReadingName(s.Reading) + " about ";
    if (s.Reading == TReading::Tape)
        text += FormatReal(std::fabs(s.Change), 0, 2) + " m off";
    else
        text += FormatReal(std::fabs(s.Change), 0, 1) + " degrees off";
    return text;
}

std::string AdjustmentReportText(const TKviste& cave, const TAdjustment& a,
                                 const TAdjustmentSettings& settings, const std::string& dataFile,
                                 const TextClock& clock, const TAdjustment* withEveryShot) {
    std::string out;
    Line(out, "Least squares adjustment of " + cave.CaveName);
    Line(out, "File: " + dataFile + "   " + clock.Now());
    Line(out, "Standard deviations: tape " + FormatReal(settings.SdTape, 0, 3) + " m, compass " +
                  FormatReal(settings.SdCompass, 0, 2) + " degrees, clino " +
                  FormatReal(settings.SdClino, 0, 2) + " degrees, position " +
                  FormatReal(settings.SdPosition, 0, 3) + " m, plumb " +
                  FormatReal(settings.SdPlumb, 0, 2) + " degrees");
    // A left-out line outside 1 .. LineCount is shown by number alone, since it has no shot to
    // name.
    if (!settings.Excluded.empty()) {
        std::string left = "Shots left out: ";
        for (std::size_t k = 0; k < settings.Excluded.size(); ++k) {
            const std::int32_t n = settings.Excluded[k];
            left += (k ? ", line " : "line ") + std::to_string(n);
            if (n >= 1 && n <= cave.LineCount) {
                const Tdatalinje& l = cave.Lines[static_cast<std::size_t>(n)];
                left += " (" + l.FromName.str() + " " + l.ToName.str() + ")";
            }
        }
        Line(out, left);
    }
    Line(out, "");
    // A failed adjustment ends the report after the settings, with the reason the adjustment gave.
    if (!a.Ok) {
        Line(out, "No adjustment: " + a.Message);
        return out;
    }
    Line(out, "Stations adjusted:        " + std::to_string(a.Stations));
    Line(out, "Names tied by zero shots: " + std::to_string(a.TiedNames));
    Line(out, "Names not connected:      " + std::to_string(a.Unconnected));
    Line(out, "Shots used:               " + std::to_string(a.Shots));
    Line(out, "Junctions solved:         " + std::to_string(a.Junctions));
    Line(out, "Traverses:                " + std::to_string(a.Traverses.size()));
    // Each loop adds three degrees of freedom (x, y and z), so 6 degrees of freedom mean 2 loops.
    Line(out, "Independent loops:        " + std::to_string(a.DegreesOfFreedom / 3));
    std::string chi = "Chi-square:               " + FormatReal(a.ChiSquare, 0, 2) + " with " +
                      std::to_string(a.DegreesOfFreedom) + " degrees of freedom";
    // The per-degree figure is shown only with at least one degree of freedom, which avoids a
    // division by zero.
    if (a.DegreesOfFreedom > 0)
        chi += " (" + FormatReal(a.ChiSquare / static_cast<double>(a.DegreesOfFreedom), 0, 3) +
               " per degree)";
    Line(out, chi);
    // Only present when shots were left out, so the two chi-squares can be compared side by side.
    if (withEveryShot && withEveryShot->Ok)
        Line(out, "With every shot:          chi-square " +
                      FormatReal(withEveryShot->ChiSquare, 0, 2) + " with " +
                      std::to_string(withEveryShot->DegreesOfFreedom) + " degrees of freedom");
    if (a.DegreesOfFreedom > 0)
        Line(out, "Variance factor:          " + FormatReal(a.VarianceFactor, 0, 3) + " (" +
                      VarianceFactorText(a.VarianceFactor) + ")");
    std::int64_t flagged = 0;
    for (const TTraverse& t : a.Traverses)
        flagged += t.Flagged ? 1 : 0;
    Line(out, "Traverses flagged:        " + std::to_string(flagged) + " (normalised error above " +
                  FormatReal(settings.FlagLimit, 0, 1) + ")");
    Line(out, "");

    Line(out, "Loops flagged:            " + std::to_string(a.FlaggedLoops.size()));
    Line(out, "");
    Line(out, "Suspected blunders by flagged loop, worst loop first (scores judged with a "
              "variance factor of " +
                  FormatReal(a.SearchFactor, 0, 2) + ")");
    if (a.FlaggedLoops.empty())
        Line(out, "  none");
    for (std::size_t k = 0; k < a.FlaggedLoops.size(); ++k) {
        const TFlaggedLoop& loop = a.FlaggedLoops[k];
        // Traverse numbers are printed from 1, the same numbers as the No column of the traverse
        // table below.
        std::string head = "  Loop " + std::to_string(k + 1) + ": traverse";
        head += loop.Traverses.size() > 1 ? "s" : "";
        for (const std::int32_t t : loop.Traverses)
            head += " " + std::to_string(t + 1);
        head += ", statistic " + FormatReal(loop.Statistic, 0, 1) + " (normalised error " +
                FormatReal(std::sqrt(loop.Statistic / 3), 0, 1) + ")";
        Line(out, head);
        // Loops beyond the search's limits keep their heading but list no suspects.
        if (!loop.Analysed) {
            Line(out, "    not searched (beyond the search's limit of loops)");
            continue;
        }
        if (loop.Suspects.empty())
            Line(out, "    no single reading on this loop explains it (no candidate above the "
                      "threshold)");
        for (std::size_t c = 0; c < loop.Suspects.size(); ++c) {
            const TSuspect& s = loop.Suspects[c];
            Line(out, "    " + std::to_string(c + 1) + ". " + SuspectText(cave, s) + "  (line " +
                          std::to_string(s.Line) + ", score " + FormatReal(s.Score, 0, 1) + ")" +
                          (s.CannotTellApart ? "  cannot be told apart" : ""));
        }
    }
    if (a.FlaggedNotAnalysed > 0)
        Line(out,
             "  " + std::to_string(a.FlaggedNotAnalysed) + " more flagged loops were not searched");
    Line(out, "");

    // Counts the bridges. Their misclosure is zero by construction, so the table leaves them out.
    std::size_t bridges = 0;
    for (const TTraverse& t : a.Traverses)
        bridges += t.OnLoop ? 0 : 1;
    Line(out, "Traverses on loops (" + std::to_string(bridges) +
                  " traverses on no loop are not listed)");
    Line(out, "    No From To    Shots   Length       dX       dY       dZ   Misclo  NormErr");
    for (std::size_t k = 0; k < a.Traverses.size(); ++k) {
        const TTraverse& t = a.Traverses[k];
        if (!t.OnLoop)
            continue;
        std::string s;
        // The column widths (6 for the number, 7 for the shots, 9 for each real) line up under the
        // heading above.
        AppendInt(s, static_cast<long long>(k + 1), 6);
        s += ' ' + Padded(t.FromName) + ' ' + Padded(t.ToName);
        AppendInt(s, static_cast<long long>(t.Lines.size()), 7);
        AppendReal(s, t.Length, 9, 2);
        AppendReal(s, t.Misclosure.x(), 9, 3);
        AppendReal(s, t.Misclosure.y(), 9, 3);
        AppendReal(s, t.Misclosure.z(), 9, 3);
        // Components near 1e300 overflow the plain norm's squares.
        const double norm = t.Misclosure.norm();
        AppendReal(s, std::isfinite(norm) ? norm : t.Misclosure.stableNorm(), 9, 3);
        AppendReal(s, t.NormalisedError, 9, 2);
        if (t.Flagged)
            s += "  FLAGGED";
        Line(out, s);
        Line(out, "       lines " + LineRuns(t.Lines));
    }
    // These names keep the positions the reduction gave them, which the adjustment carried over
    // unchanged.
    if (a.Unconnected > 0) {
        Line(out, "");
        Line(out, "Stations not connected to the start (positions of the reduction kept)");
        for (std::size_t n = 0; n < a.Names.size(); ++n)
            if (!a.Connected[n]) {
                std::string s = "  " + Padded(a.Names[n]);
                AppendVec(s, a.Positions[n], 10);
                Line(out, s);
            }
    }
    return out;
}

TAdjustmentRun RunAdjustment(TKviste& cave, TSummaryValues& summary,
                             const TAdjustmentSettings& settings, const std::string& dataFile,
                             const TextClock& clock) {
    TAdjustmentRun run;
    // The adjustment runs on the cave as the reduction left it. A failure returns before the cave
    // or any file is touched.
    run.Adjustment = AdjustNetwork(cave, settings);
    // The report takes the data file's name with the ".lsq" extension.
    run.ReportFile = ChangeExtension(dataFile, kAdjustmentReportExt);
    if (!run.Adjustment.Ok) {
        run.Message = run.Adjustment.Message;
        return run;
    }
    std::optional<TAdjustment> everyShot;
    // This comparison runs before ApplyAdjustment, so both adjustments see the same station
    // positions.
    if (!settings.Excluded.empty()) {
        TAdjustmentSettings all = settings;
        all.Excluded.clear();
        everyShot = AdjustNetwork(cave, all);
        if (everyShot->Ok)
            run.WithEveryShot =
                TAdjustmentRun::TFigures{everyShot->ChiSquare, everyShot->DegreesOfFreedom};
    }
    run.Ok = true;
    ApplyAdjustment(cave, run.Adjustment);
    ComputeStatistics(cave, summary);
    // WriteErrors starts with the listings that failed. The report's own failure is added after
    // them.
    run.WriteErrors = WriteListings(cave, summary, dataFile, clock);
    std::string reason;
    // A data file that already ends in ".lsq" would give the report its own name; the report is
    // not written over it.
    if (run.ReportFile == dataFile)
        run.WriteErrors.push_back(run.ReportFile + ": is the survey data file itself");
    else if (!WriteFileAtomically(run.ReportFile,
                                  AdjustmentReportText(cave, run.Adjustment, settings, dataFile,
                                                       clock, everyShot ? &*everyShot : nullptr),
                                  reason, false))
        run.WriteErrors.push_back(run.ReportFile + ": " + reason);
    return run;
}

TLegMisclosures LegMisclosures(const TKviste& cave, const TAdjustment& a) {
    TLegMisclosures legs;
    // The arrays are indexed by line number and sized like cave.Lines. NaN marks a line that no
    // loop runs through, and a line number beyond the arrays is skipped.
    legs.NormalisedError.assign(cave.Lines.size(), std::numeric_limits<double>::quiet_NaN());
    legs.Suspect.assign(cave.Lines.size(), false);
    for (const TTraverse& t : a.Traverses)
        if (t.OnLoop)
            for (const std::int32_t line : t.Lines)
                if (static_cast<std::size_t>(line) < legs.NormalisedError.size())
                    legs.NormalisedError[static_cast<std::size_t>(line)] = t.NormalisedError;
    // a.Suspects holds the suspects of every searched loop, so a line is marked if any loop
    // suspects it.
    for (const TSuspect& s : a.Suspects)
        if (static_cast<std::size_t>(s.Line) < legs.Suspect.size())
            legs.Suspect[static_cast<std::size_t>(s.Line)] = true;
    return legs;
}

TLegMisclosures& LastLegMisclosures() {
    // A function-local static: one instance, made on the first call and shared for the rest of the
    // program.
    static TLegMisclosures legs;
    return legs;
}
