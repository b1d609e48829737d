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

// The last answer to the paper question, offered again next time.
QString& LastPaper() {
    static QString paper = "Window";
    return paper;
}

// "Window" for the window's picture, or a sheet with "landscape", "1:N" or "fit" and
// "margin N" in any order: "A3 landscape 1:500". False with the word not understood.
bool ParsePaper(const QString& text, bool& window, TPaperSettings& paper, QString& wrong) {
    window = false;
    bool sheet = false;
    const QStringList words = text.simplified().split(' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString w = words[i].toLower();
        bool ok = false;
        if (w == "window")
            window = true;
        else if (PaperSheetByName(w.toStdString(), paper.Sheet))
            sheet = true;
        else if (w == "landscape" || w == "portrait")
            paper.Landscape = w == "landscape";
        else if (w == "fit")
            paper.Scale = 0;
        else if (w.startsWith("1:") && (paper.Scale = w.mid(2).toDouble(&ok), ok))
            ;
        else if (w == "margin" && i + 1 < words.size() &&
                 (paper.MarginMm = words[i + 1].toDouble(&ok), ok))
            ++i;
        else {
            wrong = words[i];
            return false;
        }
    }
    if (!window && !sheet) {
        wrong = text;
        return false;
    }
    const std::string problem = window ? std::string() : CheckPaperSettings(paper);
    if (!problem.empty()) {
        wrong = QString::fromStdString(problem);
        return false;
    }
    return true;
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
    const std::optional<QString> answer = Dialogs().TextInput(
        caption,
        "Paper and scale: Window for the window's picture, or A4, A3, A2, A1, A0 or letter "
        "with landscape, 1:500 or fit, margin 10 (mm):",
        LastPaper());
    if (!answer)
        return;
    bool window = false;
    TPaperSettings paper;
    QString wrong;
    if (!ParsePaper(*answer, window, paper, wrong)) {
        Dialogs().Warning("Paper and scale not understood: " + wrong);
        return;
    }
    LastPaper() = answer->simplified();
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
