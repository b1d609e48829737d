// SVG and PDF drawings for the batch program: the PNG's view, or a map on paper at a scale,
// through the plot's vector writer.
#include "VectorExport.h"

#include "plot/PlotVectorFile.h"

#include <QGuiApplication>

namespace {

// Reports the share done in steps of a tenth, so a long run shows that it moves.
TExportProgress ProgressReporter(const TPngOptions& options, const std::string& outFile) {
    if (!options.Progress)
        return {};
    // The threshold lives in a shared int, so the const lambda and all its copies advance one
    // counter; it starts at 0, so the first call prints.
    auto next = std::make_shared<int>(0);
    std::ostream* out = options.Progress;
    return [out, next, outFile](double done) {
        const int percent = static_cast<int>(done * 100);
        // For example, 0.37 gives 37; with next at 30 it prints "37 %" and sets next to 40, so
        // 0.38 and 0.39 print nothing.
        if (percent >= *next) {
            *out << "kvistrel-batch: " << outFile << " " << percent << " %" << std::endl;
            *next = (percent / 10 + 1) * 10;
        }
        return true;
    };
}

// Both entry points meet here; the options are checked before anything is fitted or drawn.
bool ExportVector(TVectorFormat format, const TKviste& cave, const TSummaryValues& summary,
                  const TPngOptions& options, const std::string& outFile, std::string& reason) {
    if (!CheckPngOptions(options, reason))
        return false;
    // Held to the end of the function, so an application made here outlives both writers; it is
    // null when one already exists.
    const std::unique_ptr<QGuiApplication> app = EnsureGuiApplication();
    TPlotView view;
    SetPngView(view, cave, summary, options);
    TPlotColorTable colors;
    SetPlotColors(colors);
    // The lines' ScreenPos are restored when this returns, whichever writer ran and whether it
    // failed.
    TKeepScreenPos keep(cave);
    TKviste& drawn = keep.Cave();
    const TStationIndex index(drawn);
    const TPlotSwitches sw = PngSwitches(options);
    const TExportProgress progress = ProgressReporter(options, outFile);
    // With no paper the picture's pixel size is used and the paper, scale, margin and date options
    // go unused.
    if (options.Paper.empty())
        return WriteVectorView(format, outFile, options.Width, options.Height, drawn, view, sw,
                               colors, index, options.NoOverlap, reason, progress,
                               options.LegColouring);
    TPaperMapInput in{drawn, view, sw, colors, index};
    in.HideOverlappingLabels = options.NoOverlap;
    // An unknown sheet name fails before any file is written.
    if (!PaperSheetByName(options.Paper, in.Paper.Sheet)) {
        reason = "unknown paper " + options.Paper;
        return false;
    }
    in.Paper.Landscape = options.Landscape;
    in.Paper.Scale = options.Scale;
    in.Paper.MarginMm = options.MarginMm;
    in.Date = options.Date;
    in.Progress = progress;
    in.LegColouring = options.LegColouring;
    return WritePaperMap(format, outFile, in, reason);
}

} // namespace

bool ExportSvg(const TKviste& cave, const TSummaryValues& summary, const TPngOptions& options,
               const std::string& outFile, std::string& reason) {
    return ExportVector(TVectorFormat::Svg, cave, summary, options, outFile, reason);
}

bool ExportPdf(const TKviste& cave, const TSummaryValues& summary, const TPngOptions& options,
               const std::string& outFile, std::string& reason) {
    return ExportVector(TVectorFormat::Pdf, cave, summary, options, outFile, reason);
}
