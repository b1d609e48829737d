// kvistrel-batch: read, reduce, list, correct loops, save and draw without windows.
#include "Batch.h"

#include "model/CompassFile.h"
#include "model/FileIO.h"
#include "model/StationNameMap.h"
#include "model/SurvexExport.h"
#include "model/SurveyImport.h"
#include "model/SurveyReader.h"
#include "model/SurveyWriter.h"
#include "plot/HPGLWriter.h"
#include "plot/PaperLayout.h"
#include "reduction/AdjustmentReport.h"
#include "reduction/Loops.h"
#include "reduction/Processing.h"

#include "PngExport.h"
#ifdef KV_HAVE_PNG
#include "VectorExport.h"
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Printed for --help and after every argument error; the drawing block is compiled only with
// KV_HAVE_PNG, as its options are in Parse, so the text lists just the options this build accepts.
const char* const kUsage =
    "Usage: kvistrel-batch FILE [options]\n"
    "\n"
    "Reads the survey data file FILE (writing Kvistrel.log beside it), reduces it and writes\n"
    "the listings .krt, .kom, .sta and .scn beside it. FILE may also be Survex (.svx) or\n"
    "Compass (.dat) data; its station name map .map.tsv is then written beside it too.\n"
    "\n"
    "Options:\n"
    "  --write OUT          write the survey to OUT after a successful read\n"
    "  --stamp TEXT         use TEXT as every date and time written in this run\n"
    "  --correct-loops [N]  correct the loops with N cycles (default 10), writing .Log,\n"
    "                       .tmp, .Fix and .lop beside FILE\n"
    "  --svx OUT.svx        write the survey as Survex data (with the --sd-* weights)\n"
    "  --dat OUT.dat        write the survey as Compass data\n"
    "  --hpgl               write the plotter files of the view beside FILE: .plt (cave),\n"
    "                       RM.plt (frame, scale bar, north arrow) and, with --grid,\n"
    "                       Rutenett.plt\n"
    "  --adjust             adjust the network by least squares, move the stations, write the\n"
    "                       listings again and the report .lsq beside FILE\n"
    "  --sd-tape M --sd-compass DEG --sd-clino DEG --sd-position M --sd-plumb DEG\n"
    "                       standard deviations of the readings, of every shot's position and\n"
    "                       of a plumbed shot's lean (0.05 m, 0.5, 0.5 degrees, 0.05 m, 0.25\n"
    "                       degrees: the field's standard grade)\n"
    "  --exclude LINE[,LINE...]\n"
    "                       adjust with these shot lines left out (implies --adjust), to see\n"
    "                       whether a suspect explains a misclosure\n"
#ifdef KV_HAVE_PNG
    "  --png OUT.png        draw the fitted view of the cave into a PNG picture\n"
    "  --svg OUT.svg        the same view as an SVG drawing\n"
    "  --pdf OUT.pdf        the same view as a PDF page\n"
    "  --size WxH           picture size in pixels (default 1600x1000)\n"
    "  --paper SHEET        draw --svg and --pdf on paper (A4, A3, A2, A1, A0 or letter) with\n"
    "                       frame, scale bar, north arrow and title block; a map larger than\n"
    "                       the sheet becomes an index sheet and numbered sheets (PDF only)\n"
    "  --landscape          the sheet turned on its side\n"
    "  --scale N            draw at 1:N (default: the round scale that fits one sheet)\n"
    "  --margin MM          unprinted border of the sheet (default 10)\n"
    "  --progress           report how far each drawing has come on standard error\n"
    "  --misclosure-colours colour the legs of --png, --svg and --pdf by the normalised error\n"
    "                       of their traverse, mark the suspects and draw the key (implies\n"
    "                       --adjust, with the --sd-* weights and --exclude)\n"
#endif
    "  --rotation DEG       turn of the view (default 0)\n"
    "  --tilt DEG           tilt of the view (default -90, the plan; 0 an elevation)\n"
    "  --labels --walls --stations --grid --scans\n"
    "                       draw station names, walls, station symbols, the grid, scans\n"
    "  --no-overlap         leave out station names that would overprint others\n"
    "  --quiet              print no summary\n"
    "  --help               show this text\n"
    "  --version            show the version\n"
    "\n"
    "Exit status: 0 when the file was read (unlinked stations are reported but do not\n"
    "fail the run), 1 when it could not be read or an output could not be written,\n"
    "2 for wrong arguments.\n";

// Filled by Parse; an empty optional means that output or step was not asked for, and Cycles empty
// means no loop correction.
struct Options {
    std::string File;
    std::optional<std::string> WriteOut;
    std::optional<std::string> Stamp;
    std::optional<int> Cycles;
    bool Adjust = false;
    TAdjustmentSettings Sd;
    bool Quiet = false;
    bool Hpgl = false;
    std::optional<std::string> PngOut, SvgOut, PdfOut;
    std::optional<std::string> SvxOut, DatOut;
    // Shared by the HPGL files and the PNG, SVG and PDF drawings, so rotation, tilt and element
    // switches apply to all of them.
    TPngOptions Png; // the view of every drawing output
    bool Progress = false;
    bool MisclosureColours = false;
};

// Accepts only the whole string: "12x" fails because ptr stops before the end, "" fails with
// invalid_argument, and a value beyond int fails with result_out_of_range; a leading "-" parses, a
// leading "+" or space does not.
bool ParseInt(const std::string& s, int& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// As ParseInt, but from_chars also accepts "inf" and "nan", which is why rotation and tilt are
// checked with isfinite and the range checks are written negated.
bool ParseDouble(const std::string& s, double& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Returns an error text, or nothing when the arguments are good.
std::optional<std::string> Parse(const std::vector<std::string>& args, Options& o, bool& help) {
    // Arguments are taken in order, so a repeated option overrides the earlier one.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument whatever it looks like, so "--write --quiet" writes to a file
        // named --quiet.
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--quiet") {
            o.Quiet = true;
        } else if (a == "--write") {
            if (!value(v))
                return "--write needs a file name";
            o.WriteOut = v;
        } else if (a == "--stamp") {
            if (!value(v))
                return "--stamp needs a text";
            o.Stamp = v;
        } else if (a == "--correct-loops") {
            // The cycle count is optional: the next argument is consumed only when it parses as an
            // int, so "--correct-loops cave.grt" keeps 10 cycles and cave.grt becomes the survey
            // file, while "--correct-loops -5" consumes -5 and is rejected.
            int n = 10;
            if (i + 1 < args.size() && ParseInt(args[i + 1], n)) {
                ++i;
                if (n < 0 || n > 100000)
                    return "--correct-loops takes a number of cycles from 0 to 100000";
            }
            o.Cycles = n;
        } else if (a == "--svx" || a == "--dat") {
            if (!value(v))
                return a + " needs a file name";
            (a == "--svx" ? o.SvxOut : o.DatOut) = v;
        } else if (a == "--hpgl") {
            o.Hpgl = true;
        } else if (a == "--adjust") {
            o.Adjust = true;
        } else if (a == "--sd-tape" || a == "--sd-compass" || a == "--sd-clino" ||
                   a == "--sd-position" || a == "--sd-plumb") {
            // Binds sd to the field this option names, so ParseDouble writes straight into the
            // settings.
            double& sd = a == "--sd-tape"       ? o.Sd.SdTape
                         : a == "--sd-compass"  ? o.Sd.SdCompass
                         : a == "--sd-clino"    ? o.Sd.SdClino
                         : a == "--sd-position" ? o.Sd.SdPosition
                                                : o.Sd.SdPlumb;
            if (!value(v) || !ParseDouble(v, sd))
                return a + " needs a number";
            // The whole settings are rechecked after each option, so a bad value is reported under
            // the option that just set it.
            if (const std::string problem = CheckAdjustmentSettings(o.Sd); !problem.empty())
                return a + ": " + problem;
        } else if (a == "--exclude") {
            if (!value(v))
                return "--exclude needs shot line numbers, such as 12 or 12,40";
            // Runs while at <= size so an empty piece is still parsed and rejected: "12,40" gives
            // "12" (at 0, comma 2) then "40" (at 3, comma 5) and stops at 6; "12," ends with an
            // empty piece, and "" fails at once.
            for (std::size_t at = 0; at <= v.size();) {
                const std::size_t comma = std::min(v.find(',', at), v.size());
                int line = 0;
                if (!ParseInt(v.substr(at, comma - at), line))
                    return "--exclude takes shot line numbers separated by commas, such as "
                           "12 or 12,40 (not " +
                           v + ")";
                // The numbers are kept as given; duplicates and their range are left to the
                // adjustment.
                o.Sd.Excluded.push_back(line);
                at = comma + 1;
            }
            // Excluding lines only matters to the adjustment, so the option switches it on.
            o.Adjust = true;
#ifdef KV_HAVE_PNG
        } else if (a == "--png") {
            if (!value(v))
                return "--png needs a file name";
            o.PngOut = v;
        } else if (a == "--misclosure-colours") {
            o.MisclosureColours = true;
            // The colours come from the adjustment's leg misclosures, so the option switches it
            // on.
            o.Adjust = true;
        } else if (a == "--svg") {
            if (!value(v))
                return "--svg needs a file name";
            o.SvgOut = v;
        } else if (a == "--pdf") {
            if (!value(v))
                return "--pdf needs a file name";
            o.PdfOut = v;
        } else if (a == "--size") {
            int w = 0, h = 0;
            // value(v) runs only here, inside the condition; with no next argument x becomes npos
            // and the error follows. "1600x1000" splits at 4 into 1600 and 1000, while "x100"
            // fails on its empty width.
            const auto x = value(v) ? v.find('x') : std::string::npos;
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) ||
                !ParseInt(v.substr(x + 1), h) || w < 16 || h < 16 || w > 20000 || h > 20000)
                return "--size takes WIDTHxHEIGHT, each from 16 to 20000 pixels";
            o.Png.Width = w;
            o.Png.Height = h;
        } else if (a == "--paper") {
            TPaperSheet sheet;
            // sheet only proves the name is known; the name itself is stored for the exporters.
            if (!value(v) || !PaperSheetByName(v, sheet))
                return "--paper takes A4, A3, A2, A1, A0 or letter";
            o.Png.Paper = v;
        } else if (a == "--landscape") {
            o.Png.Landscape = true;
        } else if (a == "--scale") {
            // Negated comparisons also reject NaN, since every comparison with NaN is false.
            if (!value(v) || !ParseDouble(v, o.Png.Scale) || !(o.Png.Scale >= 1) ||
                !(o.Png.Scale <= 1e7))
                return "--scale takes the N of 1:N, from 1 to 10000000";
        } else if (a == "--margin") {
            if (!value(v) || !ParseDouble(v, o.Png.MarginMm) || !(o.Png.MarginMm >= 0) ||
                !(o.Png.MarginMm <= 50))
                return "--margin takes millimetres from 0 to 50";
        } else if (a == "--progress") {
            o.Progress = true;
#endif
        } else if (a == "--rotation") {
            if (!value(v) || !ParseDouble(v, o.Png.Rotation) || !std::isfinite(o.Png.Rotation))
                return "--rotation needs a number of degrees";
        } else if (a == "--tilt") {
            if (!value(v) || !ParseDouble(v, o.Png.Tilt) || !std::isfinite(o.Png.Tilt))
                return "--tilt needs a number of degrees";
        } else if (a == "--labels") {
            o.Png.Labels = true;
        } else if (a == "--walls") {
            o.Png.Walls = true;
        } else if (a == "--stations") {
            o.Png.Stations = true;
        } else if (a == "--grid") {
            o.Png.Grid = true;
        } else if (a == "--scans") {
            o.Png.Scans = true;
        } else if (a == "--no-overlap") {
            o.Png.NoOverlap = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + a;
        } else if (o.File.empty()) {
            o.File = a;
        } else {
            return "only one survey file can be given (" + a + ")";
        }
    }
    // --help needs no file, so "kvistrel-batch --help" succeeds.
    if (!help && o.File.empty())
        return "no survey file given";
    return std::nullopt;
}

// The view of the batch's plotter files: the window's start view with the given angles, every
// line visible, centre lines on and the other elements as asked.
bool WriteHpgl(TKviste& cave, const TSummaryValues& summary, const TPngOptions& options,
               const std::string& file, const std::string& stamp, std::string& message) {
    TPlotView view;
    InitPlotparameters(view);
    // The limits only place a screen picture, which the batch has none of.
    SetViewPort(view, 0, 0, options.Width, options.Height, summary);
    view.RotAngle = options.Rotation;
    // Tilt is clamped, so --tilt 120 draws as 90; rotation is passed as given.
    view.TiltAngle = std::clamp(options.Tilt, -90.0, 90.0);
    const TPlotSwitches sw = PngSwitches(options);
    TPlotColorTable colors;
    SetPlotColors(colors);
    // Marks every line of the caller's cave visible, and that stays set for the drawings written
    // after the HPGL files.
    for (std::int32_t i = 1; i <= cave.LineCount; ++i)
        cave.Lines[static_cast<std::size_t>(i)].Visible = true;
    const TStationIndex index(cave);
    TNoCanvas canvas;
    THPGLWriter writer;
    THPGLExportInput in{canvas, cave, view, sw, colors, index, file, stamp, {}};
    return HPGLExport(writer, in, message);
}

// Matches the callback CorrectLoops takes; the context pointer is unused, and the flush shows each
// pass at once.
void Progress(int pass, int passes, void*) {
    std::fprintf(stderr, "correction pass %d of %d\n", pass, passes);
    std::fflush(stderr);
}

} // namespace

// argv[0] is dropped. --version is honoured only as the sole argument; anywhere else Parse rejects
// it as an unknown option.
int RunBatch(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--version") {
        out << "kvistrel-batch " KV_VERSION_TEXT "\n";
        return 0;
    }
    Options o;
    bool help = false;
    // Errors are checked before help, so "--help --bogus" exits with 2 and the usage on err.
    if (const auto problem = Parse(args, o, help)) {
        err << "kvistrel-batch: " << *problem << "\n" << kUsage;
        return 2;
    }
    if (help) {
        out << kUsage;
        return 0;
    }

    // One clock serves every step, so with --stamp every date and time written in this run is the
    // same text.
    std::unique_ptr<TextClock> clock;
    if (o.Stamp)
        clock = std::make_unique<FixedClock>(*o.Stamp);
    else
        clock = std::make_unique<SystemClock>();

    TKviste cave;
    std::string header2;
    TStationNameMap importedMap;
    const bool interchange = IsInterchangeFile(o.File);
    if (interchange) {
        // Survex and Compass data: the log and the name map go beside the file.
        const TImportResult imported = ImportSurveyFileWithLog(o.File, cave, importedMap, *clock);
        for (const std::string& n : imported.Notes)
            err << n << "\n";
        if (!imported.Ok) {
            err << imported.Message << "\n";
            return 1;
        }
        // Imported data get ";" as the second header line, which --write later passes to
        // WriteSurveyFile.
        header2 = ";";
    } else {
        const TReadResult read = ReadSurveyFile(o.File, cave, header2, *clock);
        for (const std::string& n : read.Notices)
            err << n << "\n";
        if (!read.Ok) {
            if (read.FileMissing)
                err << "Could NOT read " << o.File << " (" << read.Reason << ")\n";
            else
                err << o.File << ": " << read.Message << ": " << read.Reason << "\n";
            return 1;
        }
    }

    // A failure sets status to 1 but the later steps still run; connectivity messages are printed
    // without touching status, as the usage text promises.
    int status = 0;
    TSummaryValues summary;
    const TProcessResult processed = ProcessCave(cave, summary, o.File, *clock);
    for (const std::string& m : processed.Connectivity)
        err << m << "\n";
    for (const std::string& m : processed.ListingErrors) {
        err << m << "\n";
        status = 1;
    }

    TLoopTable loops;
    if (o.Cycles) {
        // Pass reports go only to a terminal, so a redirected error stream holds just the
        // messages.
        const bool terminal = ::isatty(STDERR_FILENO) == 1;
        const TCorrectionResult corrected = CorrectLoops(cave, loops, *o.Cycles, o.File, *clock,
                                                         terminal ? &Progress : nullptr, nullptr);
        if (!corrected.Ok) {
            // A refusal says itself what was not done.
            err << (corrected.Refused ? "" : "Loop correction failed: ") << corrected.Reason
                << "\n";
            status = 1;
        }
    }

    // Kept beyond this block for the misclosure colours and the summary; emplace builds it in
    // place and run refers into it.
    std::optional<TAdjustmentRun> adjusted;
    if (o.Adjust) {
        const TAdjustmentRun& run =
            adjusted.emplace(RunAdjustment(cave, summary, o.Sd, o.File, *clock));
        if (!run.Ok) {
            err << "Least squares adjustment failed: " << run.Message << "\n";
            status = 1;
        }
        for (const std::string& m : run.WriteErrors) {
            err << m << "\n";
            status = 1;
        }
    }

    if (o.WriteOut) {
        const TWriteResult w = WriteSurveyFile(*o.WriteOut, cave, header2, *clock);
        if (!w.Ok) {
            err << "Could NOT write " << *o.WriteOut << " (" << w.Reason << ")\n";
            status = 1;
        }
        // The saved survey keeps its original names for a later export.
        std::string reason;
        const std::string mapOut = NameMapPath(*o.WriteOut);
        // The map is written only after a good write of imported data, and only when its path
        // differs from the map the import already wrote beside FILE.
        if (w.Ok && interchange && mapOut != NameMapPath(o.File) &&
            !WriteFileAtomically(mapOut, importedMap.FileText(), reason)) {
            err << "Could NOT write " << mapOut << " (" << reason << ")\n";
            status = 1;
        }
    }

    if (o.SvxOut || o.DatOut) {
        // The names of an imported survey come back from its map.
        TStationNameMap map = importedMap;
        std::string problem;
        if (!interchange && !LoadNameMapBeside(o.File, map, problem)) {
            err << problem << "\n";
            status = 1;
        }
        TInterchangeOptions x;
        x.SdTape = o.Sd.SdTape;
        x.SdCompass = o.Sd.SdCompass;
        x.SdClino = o.Sd.SdClino;
        // An empty map is passed as null to the writers.
        x.Map = map.Empty() ? nullptr : &map;
        x.ProgramLine = std::string("Kvistrel ") + kProgramVersion + " " + clock->Now();
        // Each pair is an optional output file and whether it is Survex; outputs not asked for are
        // skipped.
        for (const auto& [outFile, survex] :
             {std::pair{o.SvxOut, true}, std::pair{o.DatOut, false}}) {
            if (!outFile)
                continue;
            const TExportResult w = survex ? WriteSurvexFile(*outFile, cave, x)
                                           : WriteCompassFile(*outFile, cave, x, clock->Now());
            for (const std::string& n : w.Notices)
                err << n << "\n";
            if (!w.Ok) {
                err << "Could NOT write " << *outFile << " (" << w.Reason << ")\n";
                status = 1;
            }
        }
    }

    if (o.Hpgl) {
        std::string message;
        if (!WriteHpgl(cave, summary, o.Png, o.File, clock->Now(), message)) {
            err << message << "\n";
            status = 1;
        }
    }

#ifdef KV_HAVE_PNG
    // One date for all drawings of the run.
    o.Png.Date = clock->Now();
    // Drawings asked for in misclosure colours that a failed adjustment cannot give are left
    // out rather than written in other colours that could pass for the answer.
    TLegColouring colours;
    // --misclosure-colours implies --adjust, so adjusted always exists here when colours are
    // asked, and noColours reduces to a failed adjustment.
    const bool noColours = o.MisclosureColours && !(adjusted && adjusted->Ok);
    if (o.MisclosureColours && !noColours) {
        const TLegMisclosures legs = LegMisclosures(cave, adjusted->Adjustment);
        colours = MisclosureColouring(legs.NormalisedError, legs.Suspect);
        // colours is declared outside the if so the pointer stays valid through all three
        // exporters below.
        o.Png.LegColouring = &colours;
    }
    if (o.Progress)
        o.Png.Progress = &err;
    using TExporter = bool (*)(const TKviste&, const TSummaryValues&, const TPngOptions&,
                               const std::string&, std::string&);
    // Each entry pairs an output option with its exporter, so the loop writes only the drawings
    // that were named.
    const std::pair<const std::optional<std::string>*, TExporter> drawings[] = {
        {&o.PngOut, &ExportPng}, {&o.SvgOut, &ExportSvg}, {&o.PdfOut, &ExportPdf}};
    for (const auto& [out, exporter] : drawings) {
        std::string reason;
        // Without colours every named drawing is reported and none is written.
        if (*out && noColours) {
            err << "Could NOT write " << **out
                << " (no misclosure colours without a least squares adjustment)\n";
            status = 1;
        } else if (*out && !exporter(cave, summary, o.Png, **out, reason)) {
            err << "Could NOT write " << **out << " (" << reason << ")\n";
            status = 1;
        }
    }
#endif

    if (!o.Quiet) {
        out << cave.CaveName << "\n";
        out << "  lines:          " << cave.LineCount << "\n";
        out << "  total length:   " << FormatReal(summary.TotalLength, 0, 2) << " m\n";
        // The depth is the summary's lowest Z.
        out << "  depth:          " << FormatReal(summary.MinZ, 0, 2) << " m\n";
        out << "  unlinked shots: " << processed.Connectivity.size() << "\n";
        if (o.Cycles)
            out << "  loops:          " << loops.LoopCount() << "\n";
        if (adjusted && adjusted->Ok) {
            const TAdjustment& adj = adjusted->Adjustment;
            out << "  adjusted:       " << adj.Stations << " stations, chi-square "
                << FormatReal(adj.ChiSquare, 0, 2) << " with " << adj.DegreesOfFreedom
                << " degrees of freedom, " << adj.FlaggedLoops.size() << " flagged loops, "
                << adj.Suspects.size() << " suspects\n";
            // The variance factor is printed only when the adjustment had redundant measurements.
            if (adj.DegreesOfFreedom > 0)
                out << "  variance factor: " << FormatReal(adj.VarianceFactor, 0, 3) << " ("
                    << VarianceFactorText(adj.VarianceFactor) << ")\n";
            // When the run holds a WithEveryShot result, its chi-square is printed beside the main
            // one.
            if (adjusted->WithEveryShot)
                out << "  with every shot: chi-square "
                    << FormatReal(adjusted->WithEveryShot->ChiSquare, 0, 2) << " with "
                    << adjusted->WithEveryShot->DegreesOfFreedom << " degrees of freedom\n";
            out << "  report:         " << adjusted->ReportFile << "\n";
        }
    }
    // 0 only when every step succeeded; unlinked shots alone still give 0.
    return status;
}
