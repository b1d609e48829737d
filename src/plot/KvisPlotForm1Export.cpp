// The plot window's exports: the plotter files of the view, and the view as SVG or PDF.
#include "model/FileIO.h"
#include "model/ProgramState.h"
#include "model/TextClock.h"
#include "plot/HPGLWriter.h"
#include "plot/KvisPlotForm1.h"
#include "plot/PlotVectorFile.h"
#include "reduction/AdjustmentReport.h"
#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStatusBar>
#include <QStringList>

#include <optional>

namespace {

// How long the status bar shows what an export wrote.
constexpr int kStatusMilliseconds = 15000;

// The last answer to the paper question, offered again next time in this session.
TPaperChoice& LastPaperChoice() {
    static TPaperChoice choice;
    return choice;
}

QString Figure(double value) {
    return QString::number(value, 'f', 0);
}

// What a choice gives for a drawing of the extent (view-plane metres): the sheets' own
// planning, so the line tells what the export will write.
TPaperPreview DescribePaper(const TPaperChoice& choice, const TViewLimits& extent, bool pdf,
                            int width, int height) {
    if (choice.Window)
        return {"The window's picture as it stands, " + Figure(width) + " x " + Figure(height) +
                    (pdf ? " points." : " pixels."),
                true};
    std::string reason;
    const TPaperPlan plan =
        PlanPaperMap(choice.Paper, extent.West, extent.East, extent.South, extent.North, reason);
    if (!reason.empty()) {
        QString text = QString::fromStdString(reason);
        text[0] = text[0].toUpper();
        return {text + ".", false};
    }
    const QString scale = (choice.Paper.Scale > 0 ? "Scale 1:" : "Fits at 1:") + Figure(plan.Scale);
    const std::size_t sheets = plan.Tiles.size();
    if (sheets <= 1) {
        // The cave's size on the paper, so a surveyor sees how much of the sheet it fills.
        const double k = 1000 / plan.Scale;
        return {scale + " on one " + Figure(plan.PageWidthMm) + " x " + Figure(plan.PageHeightMm) +
                    " mm sheet; the cave is " + Figure((extent.East - extent.West) * k) + " x " +
                    Figure((extent.North - extent.South) * k) + " mm.",
                true};
    }
    const QString count = QString::number(sheets) + " sheets (" + QString::number(plan.Columns) +
                          " x " + QString::number(plan.Rows) + ")";
    if (!pdf)
        return {scale + " needs " + count +
                    " and an SVG drawing holds one: choose PDF or a "
                    "smaller scale.",
                false};
    return {scale + " on up to " + count + " with an index sheet; empty sheets are left out.",
            true};
}

// A progress box that appears when an export takes a while; its button cancels.
class TExportProgressBox {
public:
    TExportProgressBox(QWidget* parent, const QString& name)
        : box_("Writing " + name + " ...", "Cancel", 0, 1000, parent) {
        box_.setWindowModality(Qt::ApplicationModal); // nothing may change the model meanwhile
        box_.setMinimumDuration(300);
        box_.setAutoClose(false);
        box_.setAutoReset(false);
    }
    TExportProgress Callback() {
        return [this](double done) {
            box_.setValue(static_cast<int>(done * 1000));
            QApplication::processEvents();
            return !box_.wasCanceled();
        };
    }
    bool Cancelled() const { return box_.wasCanceled(); }

private:
    QProgressDialog box_;
};

} // namespace

void TKvisPlotForm1::HPGLExport() {
    if (!Processed || CurrentFile.empty())
        return;
    const SystemClock systemClock;
    const TextClock& clock = Clock ? *Clock : systemClock;
    std::string message;
    bool ok;
    {
        const BusyCursor busy; // large surveys take a moment
        RebuildIndex();
        // The screen is redrawn in full below, so the writing pass paints nothing.
        TNoCanvas canvas;
        THPGLExportInput in{canvas, Cave, View, Switches, PlotColors, index_, CurrentFile,
                            clock.Now(),
                            // the clip polygon, when it is marked printable
                            [this](TPlotWorldSink& sink) { PlotClipPolygon(Clip, sink); }};
        ok = ::HPGLExport(PlotHPGL(), in, message);
        PlottKviste();
    }
    if (!ok) {
        Dialogs().Warning(FromFileName(message));
        return;
    }
    QStringList written;
    for (std::uint8_t kind : {std::uint8_t(1), std::uint8_t(2), std::uint8_t(3)})
        if (kind != 3 || Switches.ShowGrid)
            written << FromFileName(HPGLFileName(kind, CurrentFile));
    statusBar()->showMessage("Wrote " + written.join(", "), kStatusMilliseconds);
}

void TKvisPlotForm1::ExportSVG1Click() {
    ExportVector(false);
}

void TKvisPlotForm1::ExportPDF1Click() {
    ExportVector(true);
}

void TKvisPlotForm1::ExportVector(bool pdf) {
    if (!Processed)
        return;
    const QString suffix = pdf ? "pdf" : "svg";
    const QString caption = pdf ? "Export PDF" : "Export SVG";
    // The survey's own name with the drawing's extension, beside the survey.
    const QString suggested =
        CurrentFile.empty()
            ? QString()
            : FromFileName(ChangeExtension(CurrentFile, "." + suffix.toStdString()));
    QString name = Dialogs().SaveFileName(caption, suggested,
                                          pdf ? "PDF document (*.pdf)" : "SVG drawing (*.svg)");
    if (name.isEmpty())
        return;
    if (QFileInfo(name).suffix().isEmpty())
        name += "." + suffix;
    // The extent is the cave's whatever the paper, so it is measured once for every preview.
    TViewLimits extent;
    {
        const BusyCursor busy; // a pass over every station and wall end
        extent = DrawingExtent(Cave, View, Switches.ShowWalls);
    }
    const int width = Surface->width(), height = Surface->height();
    const std::optional<TPaperChoice> choice =
        Dialogs().PaperChoice(caption, LastPaperChoice(), [&](const TPaperChoice& c) {
            return DescribePaper(c, extent, pdf, width, height);
        });
    if (!choice)
        return;
    const bool window = choice->Window;
    const TPaperSettings paper = choice->Paper;
    if (!window) {
        const std::string problem = CheckPaperSettings(paper);
        if (!problem.empty()) {
            Dialogs().Warning("Paper and scale not usable: " + QString::fromStdString(problem));
            return;
        }
    }
    LastPaperChoice() = *choice;
    std::string reason;
    bool ok;
    int sheets = 1;
    TExportProgressBox progress(this, QFileInfo(name).fileName());
    {
        const BusyCursor busy; // large surveys take a moment
        RebuildIndex();
        const TVectorFormat format = pdf ? TVectorFormat::Pdf : TVectorFormat::Svg;
        // The drawing shows the misclosure colours and their key when the view shows them.
        std::optional<TLegColouring> colours;
        const TLegMisclosures& legs = LastLegMisclosures();
        if (MisclosureColours1->isChecked() && legs.Fits(Cave, CurrentFile))
            colours = MisclosureColouring(legs.NormalisedError, legs.Suspect);
        const TLegColouring* legColouring = colours ? &*colours : nullptr;
        if (window) {
            ok =
                WriteVectorView(format, ToFileName(name), Surface->width(), Surface->height(), Cave,
                                View, Switches, PlotColors, index_, !OverlappingNames1->isChecked(),
                                reason, progress.Callback(), legColouring);
        } else {
            const SystemClock systemClock;
            const TextClock& clock = Clock ? *Clock : systemClock;
            TPaperMapInput in{Cave, View, Switches, PlotColors, index_};
            in.HideOverlappingLabels = !OverlappingNames1->isChecked();
            in.Paper = paper;
            in.Date = clock.Now();
            in.Progress = progress.Callback();
            in.LegColouring = legColouring;
            ok = WritePaperMap(format, ToFileName(name), in, reason, &sheets);
        }
    }
    if (ok)
        statusBar()->showMessage("Wrote " + name +
                                     (sheets > 1 ? " (" + QString::number(sheets) + " pages)" : ""),
                                 kStatusMilliseconds);
    else if (progress.Cancelled())
        statusBar()->showMessage("Export cancelled: nothing was written", kStatusMilliseconds);
    else
        Dialogs().Warning("Could NOT write " + name + " (" + FromFileName(reason) + ")");
}
