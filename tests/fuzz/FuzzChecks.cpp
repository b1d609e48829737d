// The checks of the fuzz targets beside the survey round trip.
#include "FuzzChecks.h"

#include "attributes/AttributeFile.h"
#include "model/FileIO.h"
#include "model/ReadingUnits.h"
#include "model/SurveyReader.h"
#include "model/SurveyWriter.h"
#include "plot/ClipPolygonFile.h"
#include "plot/HPGLWriter.h"
#include "plot/PlotRender.h"
#include "plot/ViewTransform.h"
#include "profile/Polygon2D.h"
#include "profile/ProfileCore.h"
#include "reduction/AdjustmentReport.h"
#include "reduction/NetworkAdjustment.h"
#include "reduction/Reduction.h"
#include "shell/GridCells.h"
#include "shell/TextEditLogic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// One fixed clock is handed to every read, save and report below, so the texts that are compared
// do not depend on when they were made.
const FixedClock kClock("01.02.2026 10:00:00");

// Choices the input makes beside its text (view angles, switches, moves): a hash of it, so that
// every survey of the project is a seed as it stands.
std::uint64_t Hash(std::string_view s) {
    // Starts from a fixed 64-bit value; each byte is XORed into the low bits and the result is
    // multiplied by a fixed multiplier, wrapping modulo 2^64. Empty input gives the start value
    // itself.
    std::uint64_t h = 1469598103934665603ull;
    for (const char c : s)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

// A stream of choices drawn from one hash. Take returns the low n bits and then rotates the word
// right by n, so the bits taken come back at the top. After 64 bits have been taken, the same
// choices repeat. Callers here take 1 to 16 bits at a time.
struct TBits {
    std::uint64_t h;
    // The next n bits.
    std::uint32_t Take(int n) {
        const auto v = static_cast<std::uint32_t>(h & ((1ull << n) - 1));
        h = (h >> n) | (h << (64 - n));
        return v;
    }
};

// Splits on LF and drops one CR before it. A final newline adds no empty last line, empty text
// gives no lines, and "a\n\nb" gives "a", "", "b". The views point into text, which must outlive
// them.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Only success matters here: the reader's log is dropped, and the reader is given the name
// fuzz.grt.
bool ReadSurvey(std::string_view input, TKviste& cave, std::string& header2) {
    std::string log;
    return ReadSurveyText(input, "fuzz.grt", cave, header2, kClock, log).Ok;
}

// Runs the three reduction steps in this order; the views, adjustment and grid limits below read
// summary.
void Reduce(TKviste& cave, TSummaryValues& summary) {
    ComputeLegVectors(cave);
    LinkStations(cave);
    ComputeStatistics(cave, summary);
}

// Save, read the save, save again: the two saves are the same. Empty when they are.
std::string SavesTheSameTwice(TKviste& cave, const std::string& header2, const char* after) {
    // A shot the writer cannot write is reported as a finding, not skipped.
    std::string first;
    try {
        first = SurveyFileText(cave, header2, kClock);
    } catch (const TUnwritableShot& e) {
        return std::string(after) + ": the survey cannot be saved: " + e.what();
    }
    TKviste again;
    std::string againHeader2, log;
    const TReadResult r = ReadSurveyText(first, "fuzz.grt", again, againHeader2, kClock, log);
    if (!r.Ok)
        return std::string(after) + ": the save is refused: " + r.Message + ": " + r.Reason;
    const std::string second = SurveyFileText(again, againHeader2, kClock);
    // Finds the first differing byte i, then reports the line holding it from both saves. The
    // bytes before i are equal, so the line start is the same in both. For example, "A\nBC\n"
    // against "A\nBD\n" gives i = 3 and from = 2, and the report reads "BC" then "BD". If one save
    // is only longer, find gives npos and substr runs to the end.
    if (second != first) {
        std::size_t i = 0;
        while (i < first.size() && i < second.size() && first[i] == second[i])
            ++i;
        const std::size_t from =
            first.rfind('\n', i) == std::string::npos ? 0 : first.rfind('\n', i) + 1;
        return std::string(after) + ": a second save differs from the first: \"" +
               first.substr(from, first.find('\n', i) - from) + "\" then \"" +
               second.substr(from, second.find('\n', i) - from) + "\"";
    }
    return {};
}

// Accepts an optional minus and then at least one digit, and consumes them from s. On failure s is
// left as it was, so "-" alone is refused unchanged, while "12x" passes and leaves "x".
bool IsInt(std::string_view& s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-')
        ++i;
    const std::size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    if (i == digits)
        return false;
    s.remove_prefix(i);
    return true;
}

// Needs digits, a dot and digits, as in "-0.5" or "1.500". The test on s.front() refuses a second
// sign after the dot, as in "1.-5". On success the comma expression moves s past the fraction. On
// failure s may already be partly consumed, which callers do not use.
bool IsReal(std::string_view& s) {
    if (!IsInt(s) || s.empty() || s.front() != '.')
        return false;
    s.remove_prefix(1);
    std::string_view rest = s;
    return IsInt(rest) && rest.size() < s.size() && s.front() != '-' && (s = rest, true);
}

// Consumes what only when s starts with it; an empty what always matches.
bool Eat(std::string_view& s, std::string_view what) {
    if (s.substr(0, what.size()) != what)
        return false;
    s.remove_prefix(what.size());
    return true;
}

// One line of a plotter file as the writer makes it.
bool PlotterCommand(std::string_view s) {
    // Lines the writer makes whole, with no arguments, the empty line among them.
    for (const char* fixed : {"", "IN;", "LT;", "SP0;", "SP1;", "DI3173.000 0.000;", "SL0.000;"})
        if (s == fixed)
            return true;
    // A label must end with byte 3 followed by two semicolons. Its text may hold no control
    // character and no DEL; bytes from 128 up pass because of the unsigned cast.
    if (Eat(s, "LB")) {
        if (!Eat(s, "") || s.size() < 3 || s.substr(s.size() - 3) != "\x03;;")
            return false;
        for (const char c : s.substr(0, s.size() - 3))
            if (static_cast<unsigned char>(c) < ' ' || c == '\x7f')
                return false;
        return true;
    }
    // The other commands carry numbers separated by single spaces and end in exactly one ";". PU,
    // PD and the IP form take two integers, SC takes four and SI takes two reals. "PD120 -45;"
    // passes and "PD120,-45;" does not.
    int ints = 0;
    bool real = false;
    if (Eat(s, "PU") || Eat(s, "PD"))
        ints = 2;
    else if (Eat(s, "IP0 0 "))
        ints = 2;
    else if (Eat(s, "SC"))
        ints = 4;
    else if (Eat(s, "SI"))
        ints = 2, real = true;
    else
        return false;
    for (int i = 0; i < ints; ++i) {
        if (i > 0 && !Eat(s, " "))
            return false;
        if (!(real ? IsReal(s) : IsInt(s)))
            return false;
    }
    return s == ";";
}

// A file the export did not write is not a finding.
std::string CheckPlotterFile(const std::string& path) {
    if (!FileExists(path))
        return {};
    std::string text, reason;
    if (!ReadWholeFile(path, text, reason))
        return path + ": " + reason;
    // Because the text ends in CR LF, the search below always finds a CR LF, and end is never
    // npos.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        return path + ": does not end with CR LF";
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        const std::string_view line(text.data() + start, end - start);
        // A bare LF inside a CR LF line is refused as well as any unknown command.
        if (line.find('\n') != std::string_view::npos || !PlotterCommand(line))
            return path + ": not a command the writer makes: \"" + std::string(line) + "\"";
        start = end + 2;
    }
    return {};
}

} // namespace

// Input the parser refuses is no finding. An accepted set list must save, read back with no error
// and no warning, keep its number of sets, and save the same a second time.
std::string CheckAttributeFile(std::string_view input, const std::string&) {
    TAttriButList sets;
    if (!ParseAttributeText(input, "fuzz.atr", sets).Ok)
        return {};
    const std::string first = AttributeFileText(sets);
    TAttriButList again;
    const TAttributeFileResult r = ParseAttributeText(first, "fuzz.atr", again);
    if (!r.Ok)
        return "the save is refused: " + r.Message;
    if (!r.Warning.empty())
        return "the save has lines after its sets: " + r.Warning;
    if (again.size() != sets.size())
        return "the save holds " + std::to_string(again.size()) + " sets, not " +
               std::to_string(sets.size());
    if (AttributeFileText(again) != first)
        return "a second save differs from the first";
    return {};
}

std::string CheckClipPolygon(std::string_view input, const std::string&) {
    TPolyGon poly;
    if (!ReadClipPolyText(std::string(input), poly).Ok)
        return {};
    // Saves the polygon when it may be saved; what is saved reads back and saves the same.
    const auto saves = [](const TPolyGon& p, const char* after) -> std::string {
        if (!ClipPolyRefusal(p).empty())
            return {};
        const std::string first = ClipPolyText(p, "Fuzz");
        TPolyGon back;
        const TClipFileResult r = ReadClipPolyText(first, back);
        if (!r.Ok)
            return std::string(after) + ": the save is refused: line " + std::to_string(r.Line) +
                   ": " + r.Reason;
        if (ClipPolyText(back, "Fuzz") != first)
            return std::string(after) + ": a second save differs from the first";
        return {};
    };
    // Anything the reader accepted must also be savable, before any edit is made.
    if (!ClipPolyRefusal(poly).empty())
        return "a polygon that was read may not be saved: " + ClipPolyRefusal(poly);
    if (std::string problem = saves(poly, "read"); !problem.empty())
        return problem;

    // The editing operations of the plot and the profile window, at places the input picks.
    TBits bits{Hash(input)};
    // A 16-bit size, a sign, and a choice of scaling by 32768. The largest size, 65535 × 32768 =
    // 2,147,450,880, still fits in int32_t. Both huge and small coordinates reach the editing
    // operations.
    const auto coordinate = [&bits]() -> std::int32_t {
        const std::uint32_t v = bits.Take(16);
        return (bits.Take(1) != 0 ? -1 : 1) * static_cast<std::int32_t>(v) *
               (bits.Take(1) != 0 ? 32768 : 1);
    };
    // Eight edits, each chosen by three bits. Case 3 deletes a node index from 0 to 15, which may
    // lie past the end. Case 5 fits to a rectangle up to 1023 wide and high; x + 1023 still fits,
    // because the largest x is 32767 below INT32_MAX. The default case only queries the polygon.
    for (int step = 0; step < 8; ++step) {
        const std::int32_t x = coordinate(), y = coordinate();
        switch (bits.Take(3)) {
        case 0:
            MovePolyGon(x, y, poly);
            break;
        case 1:
            InsertNode(x, y, poly);
            break;
        case 2:
            BreakLeg(x, y, poly);
            break;
        case 3:
            DeleteNode(static_cast<std::int32_t>(bits.Take(4)), poly);
            break;
        case 4:
            FlipPolyGon(poly);
            break;
        case 5:
            FitPolyToRect(poly, {x, y, x + static_cast<std::int32_t>(bits.Take(10)),
                                 y + static_cast<std::int32_t>(bits.Take(10))});
            break;
        case 6:
            SetPolyZ(poly, x / 8.0);
            break;
        default:
            NearPolyGon(x, y, poly);
            FindLeg(x, y, poly);
            InsidePolyGon({x, y}, poly.Pts);
            break;
        }
    }
    // World nodes lag behind the screen nodes until the window converts them.
    poly.WPts.resize(poly.Pts.size());
    UpdatePolyGon(poly);
    return saves(poly, "edited");
}

// Each survey the reader accepts is reduced and then exported for the plotter under a view the
// hash picks. Every file a successful export writes is checked line by line and then removed.
std::string CheckPlotterChain(std::string_view input, const std::string& workDir) {
    TKviste cave;
    std::string header2;
    if (!ReadSurvey(input, cave, header2))
        return {};
    TSummaryValues summary;
    Reduce(cave, summary);

    TBits bits{Hash(input)};
    TPlotView view;
    InitPlotparameters(view);
    // The viewport is 100 to 1123 pixels each way. Rotation runs from -90 to 421 degrees (9 bits
    // minus 90), and tilt from -90 to 90 (8 bits modulo 181, minus 90).
    SetViewPort(view, 0, 0, 100 + static_cast<std::int32_t>(bits.Take(10)),
                100 + static_cast<std::int32_t>(bits.Take(10)), summary);
    view.RotAngle = static_cast<double>(bits.Take(9)) - 90;
    view.TiltAngle = static_cast<double>(bits.Take(8) % 181) - 90;
    TPlotSwitches sw;
    sw.ShowLabels = bits.Take(1) != 0;
    sw.ShowWalls = bits.Take(1) != 0;
    sw.ShowCrossSections = bits.Take(1) != 0;
    sw.ShowGrid = bits.Take(1) != 0;
    sw.ShowCentreLines = bits.Take(1) != 0;
    sw.ShowStations = bits.Take(1) != 0;
    sw.CommentedOnly = bits.Take(1) != 0;
    sw.ShowPhotoStations = bits.Take(1) != 0;
    sw.ScanPointMode = bits.Take(1) != 0;
    if (sw.ShowGrid) {
        // Up to a million grid lines are written, seconds under the sanitizers: the fuzzing keeps
        // to grids of a few thousand lines (the limit has a test of its own).
        const TPlotExtents e = RotatedExtents(cave, view);
        // The grid stays on only when the enlarged extents span at most 5000 steps of g in each
        // direction.
        const double g = ScaleForWidth(e.MaxX - e.MinX);
        const TPlotExtents big = EnlargedExtents(e);
        sw.ShowGrid = std::fabs(big.MaxX - big.MinX) / g <= 5000 &&
                      std::fabs(big.MaxY - big.MinY) / g <= 5000;
    }
    // When the three bits are zero (one input in eight), every shot stays visible; otherwise shots
    // 8, 16, 24 and so on are hidden. Lines are indexed from 1, matching LineCount.
    const std::uint32_t hidden = bits.Take(3);
    for (std::int32_t i = 1; i <= cave.LineCount; ++i)
        cave.Lines[static_cast<std::size_t>(i)].Visible = hidden == 0 || i % 8 != 0;
    TPlotColorTable colors;
    SetPlotColors(colors);
    const TStationIndex index(cave);
    TNoCanvas canvas;
    const TViewLimits& v = view.Limits;
    TegnGrid(canvas, view, colors, v.West, v.North, v.East, v.South);

    THPGLWriter writer;
    // The plotter file names come from this data file name through HPGLFileName, so they land in
    // the work directory.
    const std::string dataFile = JoinPath(workDir, "fuzz.grt");
    THPGLExportInput in{canvas, cave, view, sw, colors, index, dataFile, "01.02.2026", {}};
    TPolyGon clip;
    // Half of the inputs add a three-node clip across the view limits, traced pen up at the first
    // node and pen down after it. The lambda holds clip by reference, and clip lives until
    // HPGLExport returns.
    if (bits.Take(1) != 0) {
        clip.WPts = {{v.West, v.South, 0}, {v.East, v.North, 0}, {v.West, v.North, 0}};
        clip.Count = 3;
        in.PrintableClip = [&clip](TPlotWorldSink& sink) {
            for (std::size_t i = 0; i < clip.WPts.size(); ++i) {
                if (i == 0)
                    sink.PenUp(clip.WPts[i].X, clip.WPts[i].Y);
                else
                    sink.PenDown(clip.WPts[i].X, clip.WPts[i].Y);
            }
        };
    }
    std::string message;
    const bool ok = HPGLExport(writer, in, message);
    // A failed export must say why. Its files are then removed unchecked, since only a success is
    // held to the writer's format.
    if (!ok && message.empty())
        return "a failed export gives no message";
    for (const std::uint8_t kind : {kHPGLFrame, kHPGLCave, kHPGLGrid}) {
        const std::string path = HPGLFileName(kind, dataFile);
        std::string problem = ok ? CheckPlotterFile(path) : std::string();
        std::remove(path.c_str());
        if (!problem.empty())
            return problem;
    }
    return {};
}

// Each accepted survey is adjusted under settings the hash picks. Every figure must be a number, a
// report must be written, and the adjusted survey must save the same twice.
std::string CheckAdjustment(std::string_view input, const std::string&) {
    TKviste cave;
    std::string header2;
    if (!ReadSurvey(input, cave, header2))
        return {};
    TSummaryValues summary;
    Reduce(cave, summary);
    TBits bits{Hash(input)};
    TAdjustmentSettings settings;
    // The tape deviation runs from 0.01 to 0.64, compass and clino from 0.5 to 8.0, and the flag
    // limit from 1 to 8.
    settings.SdTape = 0.01 * (1 + bits.Take(6));
    settings.SdCompass = 0.5 * (1 + bits.Take(4));
    settings.SdClino = 0.5 * (1 + bits.Take(4));
    settings.FlagLimit = 1 + bits.Take(3);
    const TAdjustment a = AdjustNetwork(cave, settings);
    // A failed adjustment is a finding only when it gives no message.
    if (!a.Ok)
        return a.Message.empty() ? "a failed adjustment gives no reason" : std::string();
    ApplyAdjustment(cave, a);
    ComputeStatistics(cave, summary);
    const std::string report = AdjustmentReportText(cave, a, settings, "fuzz.grt", kClock);
    if (report.empty())
        return "no report";
    // Station names may read "nan": the figures are checked, not the text.
    if (std::isnan(a.ChiSquare))
        return "the chi-square is not a number";
    for (const TTraverse& t : a.Traverses)
        if (std::isnan(t.Length) || t.Misclosure.hasNaN() || std::isnan(t.NormalisedError))
            return "a traverse's figures are not numbers";
    for (const TSuspect& sus : a.Suspects)
        if (std::isnan(sus.Change) || std::isnan(sus.Statistic))
            return "a suspect's figures are not numbers";
    for (const TVec3& p : a.Positions)
        if (std::isnan(p.X) || std::isnan(p.Y) || std::isnan(p.Z))
            return "a position is not a number";
    // A loop's misclosure whose parts are all finite must also have a finite size.
    for (const TTraverse& t : a.Traverses)
        if (t.OnLoop && t.Misclosure.allFinite() && !std::isfinite(t.Misclosure.stableNorm()))
            return "a finite misclosure has no finite size";
    return SavesTheSameTwice(cave, header2, "adjusted");
}

// Tries at most four shots. A shot with a scan is always tried; any other only when two bits are
// zero, one time in four.
std::string CheckProfile(std::string_view input, const std::string&) {
    TKviste cave;
    std::string header2;
    if (!ReadSurvey(input, cave, header2))
        return {};
    TSummaryValues summary;
    Reduce(cave, summary);
    TBits bits{Hash(input)};
    int tried = 0;
    for (std::int32_t s = 1; s <= cave.LineCount && tried < 4; ++s) {
        Tdatalinje& line = cave.Lines[static_cast<std::size_t>(s)];
        if (!line.HasScan && bits.Take(2) != 0)
            continue;
        ++tried;
        std::string before;
        try {
            // The survey text before any edit, kept to compare against after the undo.
            before = SurveyFileText(cave, header2, kClock);
        } catch (const TUnwritableShot& e) {
            return std::string("the survey as read cannot be saved: ") + e.what();
        }

        // The window's conversions: the scan as a polygon, drawn, moved and stored again.
        TPolyGon poly;
        LoadPolyFromProfile(cave, s, poly);
        const double r = DimensionExtent(line);
        const TGridSteps steps = GridSteps(r);
        // The grid steps are computed from the scan's extent only to check that their count is not
        // negative.
        if (steps.N < 0)
            return "a negative number of grid lines";
        TCadMapping m;
        // The world box starts as the square ±r before WorldBox is applied, then is fitted to a
        // client area of 200 to 1223 by 150 to 1173 pixels.
        double a = -r, b = -r, c = r, d = r;
        WorldBox(poly, a, b, c, d);
        const TCadRect client{0, 0, 200 + static_cast<std::int32_t>(bits.Take(10)),
                              150 + static_cast<std::int32_t>(bits.Take(10))};
        FitAspect(client, a, b, c, d);
        SetToPCParams(m, client, a, b, c, d);
        poly.Pts.clear();
        for (const TWPoint& w : poly.WPts)
            poly.Pts.push_back(WorldToScreen(m, w.X, w.Y));
        poly.Count = static_cast<std::int32_t>(poly.WPts.size());
        UpdatePolyGon(poly);
        // Moves the polygon by -128 to 127 in each direction.
        MovePolyGon(static_cast<std::int32_t>(bits.Take(8)) - 128,
                    static_cast<std::int32_t>(bits.Take(8)) - 128, poly);
        PolyStatusText(poly);

        const std::string name = line.ToName.str();
        // When the block may be written, it is pasted under the five heading lines. It must read
        // back as exactly one shot, with as many scan points as the shorter of the two node lists.
        if (DataFileBlockRefusal(name, line.ScanPlane, poly).empty()) {
            std::string block;
            for (std::size_t k = 0; k < 5; ++k)
                block += std::string(HeadingTemplate()[k]) + "\r\n";
            const std::vector<std::string> lines = DataFileBlock(name, line.ScanPlane, poly);
            for (const std::string& l : lines)
                block += l + "\r\n";
            TKviste pasted;
            std::string h2, log;
            const TReadResult read = ReadSurveyText(block, "fuzz.grt", pasted, h2, kClock, log);
            if (!read.Ok)
                return "the data-file block of line " + std::to_string(s) +
                       " is refused: " + read.Message + ": " + read.Reason;
            if (pasted.LineCount != 1 ||
                pasted.Lines[1].ScanPoints.size() != std::min(poly.WPts.size(), poly.Pts.size()))
                return "the data-file block of line " + std::to_string(s) +
                       " reads back as other shots or scan points";
        }

        TTempProfil undo;
        SavePolyToCave(cave, s, poly, line.ScanPlane, undo);
        if (std::string problem = SavesTheSameTwice(cave, header2, "stored polygon");
            !problem.empty())
            return problem;
        // The undo is tried only when SavePolyToCave recorded this shot. For a shot that had a
        // scan, the restored survey must save exactly as before the edit.
        if (undo.LineIndex == s) {
            RestoreProfile(cave, s, undo);
            if (line.HasScan && SurveyFileText(cave, header2, kClock) != before)
                return "undoing the stored polygon of line " + std::to_string(s) +
                       " does not give the scan back";
        }
        // One shot in four also has its profile deleted, and the survey must still save the same
        // twice.
        if (bits.Take(2) == 0) {
            DeleteProfile(cave, s);
            if (std::string problem = SavesTheSameTwice(cave, header2, "deleted profile");
                !problem.empty())
                return problem;
        }
    }
    return {};
}

// The first line is offered as a name prefix; if ChoosePrefix accepts it, CommitName must accept a
// name made with it.
std::string CheckEditors(std::string_view input, const std::string&) {
    const std::vector<std::string_view> lines = SplitLines(input);
    TBits bits{Hash(input)};
    const std::string_view prefix = lines.empty() ? std::string_view() : lines[0];
    const TPrefixChoice choice = ChoosePrefix(prefix);
    if (choice.Accepted && CommitName("A1", true, choice.Text).Refused)
        return "a name with the accepted prefix \"" + choice.Text + "\" is refused";

    // The memo's text and the file's bytes convert into each other without loss.
    std::string memo(input);
    // The CRs are removed, so the memo holds LF-separated lines only.
    memo.erase(std::remove(memo.begin(), memo.end(), '\r'), memo.end());
    if (ToMemoLines(ToFileLines(memo)) != memo)
        return "the memo's text does not come back from its file bytes";
    // Position counts from 1 into Text and must land on a comma.
    for (const TCommaTypo& typo : FindCommaTypos(memo))
        if (typo.Position < 1 || static_cast<std::size_t>(typo.Position) > typo.Text.size() ||
            typo.Text[static_cast<std::size_t>(typo.Position) - 1] != ',')
            return "a comma typo points at no comma: " + CommaTypoMessage(typo);
    const auto memoLines = static_cast<std::int64_t>(lines.size());
    // Gives the first character of line i, or a NUL for an empty line or one past the end.
    const auto firstChar = [&lines](std::int64_t i) {
        const std::string_view l =
            i < static_cast<std::int64_t>(lines.size()) ? lines[static_cast<std::size_t>(i)] : "";
        return l.empty() ? '\0' : l.front();
    };
    // For the first 40 lines, the instrument line chosen must be the heading's own line, or a line
    // at or before n that starts with '@'. The other helpers run for their side effects, and their
    // results are not checked except the name field's length.
    for (std::int64_t n = 0; n < memoLines && n < 40; ++n) {
        const std::int64_t at = InstrumentLineFor(n, firstChar);
        if (at != kHeadingInstrumentLine && (at > n || firstChar(at) != '@'))
            return "line " + std::to_string(at + 1) + " is taken for the instrument of line " +
                   std::to_string(n + 1);
        InstrumentTexts(lines[static_cast<std::size_t>(n)]);
        const TNameCheck name = CheckNameField(lines[static_cast<std::size_t>(n)]);
        if (name.Text.size() > 4)
            return "a name field keeps more than four characters";
        ReadingFieldSuspect(lines[static_cast<std::size_t>(n)], n % 2 == 0);
    }

    // Text editor: a line typed into the fields is written, and the survey reads it back.
    std::string heading;
    // A one-shot survey under the heading template supplies the instrument that is used below to
    // convert readings.
    for (std::size_t k = 0; k < 5; ++k)
        heading += std::string(HeadingTemplate()[k]) + "\r\n";
    TKviste templ;
    std::string templHeader2;
    if (!ReadSurvey(heading + "A1   A2   0 0 1 0 0 0 0\r\n", templ, templHeader2))
        return "the template is refused";
    const TInstrument ins = templ.Instruments[0];
    for (std::size_t n = 1; n < lines.size() && n < 40; ++n) {
        const std::string_view typed = lines[n];
        if (!IsDataLine(typed))
            continue;
        const TSplitDataLine split = SplitDataLine(typed);
        Tdatalinje e;
        const bool autoPrefix = choice.Accepted && bits.Take(1) != 0;
        const TNameCommit from = CommitName(split.FromName, autoPrefix, choice.Text, true);
        const TNameCommit to = CommitName(split.ToName, autoPrefix, choice.Text, false);
        if (from.Refused || to.Refused)
            continue;
        e.FromName = from.Name;
        e.ToName = to.Name;
        bool numbers = true;
        for (int i = 0; i < kReadingFields && numbers; ++i)
            numbers =
                ReadEditorNumber(split.Fields[static_cast<std::size_t>(i)], ReadingField(e, i));
        if (!numbers || !DataLineRefusal(e).empty())
            continue;
        const std::string built = BuildDataLine(e);
        TKviste cave;
        std::string header2;
        // Beyond what the instrument can convert the reader refuses the reading, with a reason.
        bool convertible = true;
        // Field 0 converts as a bearing, field 1 as an angle, and the rest as lengths.
        for (int i = 0; i < kReadingFields; ++i)
            convertible =
                convertible && std::isfinite(ReadingFromFile(i == 0   ? TReadingKind::Bearing
                                                             : i == 1 ? TReadingKind::Angle
                                                                      : TReadingKind::Length,
                                                             ins, ReadingField(e, i)));
        // A refused line is a finding only when every reading converts to a finite value.
        if (!ReadSurvey(heading + built + "\r\n", cave, header2)) {
            if (convertible)
                return "the editor's line \"" + built + "\" is refused";
            continue;
        }
        if (cave.LineCount != 1 || cave.Lines[1].FromName != e.FromName ||
            cave.Lines[1].ToName != e.ToName)
            return "the editor's line \"" + built + "\" reads back as another shot";
        // The reader converts by the instrument; the editor's text must carry the value typed.
        const TSplitDataLine again = SplitDataLine(built);
        // Each field re-read from the built line must equal the typed value exactly, not just
        // closely.
        for (int i = 0; i < kReadingFields; ++i) {
            double v = 0;
            if (!ReadEditorNumber(again.Fields[static_cast<std::size_t>(i)], v) ||
                v != ReadingField(e, i))
                return "the editor's line \"" + built + "\" changes reading " +
                       std::to_string(i + 1);
        }
    }

    // Grid editor: the lines are cells typed into a two-shot survey; it always saves.
    TKviste grid = templ;
    // The template's one shot is copied into a second slot. Half of the inputs give that copy a
    // second instrument.
    grid.Lines.push_back(grid.Lines[1]);
    grid.LineCount = 2;
    if (bits.Take(1) != 0) {
        grid.Instruments.push_back({400, 400, 3, 3.2808});
        grid.Lines[2].Instrument = 1;
    }
    TGridEdits edits;
    for (std::size_t n = 1; n < lines.size() && n < 60; ++n)
        edits.Set(1 + static_cast<std::int64_t>(bits.Take(1)),
                  1 + static_cast<int>(n % (kGridColumns - 1)), std::string(lines[n]));
    UpdateCaveFromGrid(grid, 10, edits);
    return SavesTheSameTwice(grid, templHeader2, "grid edits");
}
