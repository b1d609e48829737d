// The plot window's exports offscreen: F10 and its menu item, SVG and PDF, failures.
#include "plot/KvisPlotForm1.h"

#include "model/FileIO.h"
#include "model/ProgramState.h"
#include "model/TextClock.h"
#include "plot/HPGLWriter.h"
#include "reduction/ReductionState.h"
#include "ui/UserDialogs.h"

#include <QAction>
#include <QDir>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Four stations: 30 m east, then 20 m north, then down.
void MakeCave(const std::string& file) {
    Cave = TKviste{};
    Cave.CaveName = "Pr\xF8vehola"; // the file's own byte for ø
    const TVec3 pos[] = {{0, 0, 0}, {30, 0, 0}, {30, 20, -5}, {30, 20, -15}};
    Cave.Lines.assign(5, Tdatalinje{});
    Cave.LineCount = 4;
    for (int i = 1; i <= 4; ++i) {
        Tdatalinje& l = Cave.Lines[static_cast<std::size_t>(i)];
        l.FromName = str4("P" + std::to_string(i == 1 ? 1 : i - 1));
        l.ToName = str4("P" + std::to_string(i));
        l.Length = i == 1 ? 0 : 10;
        l.Pos = pos[i - 1];
    }
    ComputeStatistics(Cave, Summary);
    CurrentFile = file;
    DataLoaded = true;
    Processed = true;
}

TPaperChoice Sheet(const char* name, bool landscape, double scale, double margin = 10) {
    TPaperChoice c;
    c.Window = false;
    PaperSheetByName(name, c.Paper.Sheet);
    c.Paper.Landscape = landscape;
    c.Paper.Scale = scale;
    c.Paper.MarginMm = margin;
    return c;
}

bool Same(const TPaperChoice& a, const TPaperChoice& b) {
    return a.Window == b.Window && a.Paper.Sheet.WidthMm == b.Paper.Sheet.WidthMm &&
           a.Paper.Sheet.HeightMm == b.Paper.Sheet.HeightMm &&
           a.Paper.Landscape == b.Paper.Landscape && a.Paper.Scale == b.Paper.Scale &&
           a.Paper.MarginMm == b.Paper.MarginMm;
}

std::string Bytes(const QString& path) {
    std::string content, reason;
    ReadWholeFile(path.toStdString(), content, reason);
    return content;
}

} // namespace

class PlotExportTest : public QObject {
    Q_OBJECT
    ScriptedDialogs dialogs;
    FixedClock clock{"24.12.2026 18:00:00"};
    QTemporaryDir dir;
    TKvisPlotForm1* form = nullptr;

    QString File(const QString& name) const { return QDir(dir.path()).filePath(name); }

private slots:
    void init() {
        dialogs.Clear();
        SetDialogs(&dialogs);
        MakeCave(File("prove.grt").toStdString());
        form = new TKvisPlotForm1;
        form->Clock = &clock;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    void cleanup() {
        delete form;
        form = nullptr;
        SetDialogs(nullptr);
        for (const char* name : {"prove.plt", "proveRM.plt", "Rutenett.plt"})
            QFile::remove(File(name));
    }

    void f10WritesTheFilesOfTheView() {
        QTest::keyClick(form, Qt::Key_F2); // grid on
        QTest::keyClick(form, Qt::Key_F10);
        QVERIFY(dialogs.Asked.isEmpty());
        QVERIFY(!PlotHPGL().HPGLActive);
        const std::string frame = Bytes(File("proveRM.plt"));
        QVERIFY(frame.find("LBLaget :  24.12.2026 18:00:00\x03;;\r\n") != std::string::npos);
        QVERIFY(frame.find("LBPr\xF8vehola\x03;;\r\n") != std::string::npos);
        // 30 m wide: 1 cm to 1 m, so the station 30 m east is 12000 units.
        QVERIFY(Bytes(File("prove.plt")).find("\r\nPD12000 0;\r\n") != std::string::npos);
        QVERIFY(QFile::exists(File("Rutenett.plt")));

        // The menu item is the same command; without the grid no grid file is written.
        QFile::remove(File("Rutenett.plt"));
        QTest::keyClick(form, Qt::Key_F2);
        form->findChild<QAction*>("ExportHPGL1")->trigger();
        QVERIFY(QFile::exists(File("prove.plt")));
        QVERIFY(!QFile::exists(File("Rutenett.plt")));
    }

    // A printable clip polygon closes the cave file, in the world's view-plane metres.
    void printableClipPolygonIsPlotted() {
        TPolyGon& g = form->Clip.ClipPoly;
        g.WPts = {{1, 1}, {5, 1}, {5, 4}};
        g.Count = 3;
        g.Closed = true;
        g.Loaded = true;
        QTest::keyClick(form, Qt::Key_F10);
        const std::string without = Bytes(File("prove.plt"));
        form->Clip.Printable = true;
        QTest::keyClick(form, Qt::Key_F10);
        const std::string with = Bytes(File("prove.plt"));
        const std::string polygon =
            "PU400 400;\r\nPD400 400;\r\nPD2000 400;\r\nPD2000 1600;\r\nPD400 400;\r\n";
        QVERIFY(without.find(polygon) == std::string::npos);
        QCOMPARE(with.substr(with.size() - polygon.size() - 14), polygon + "PU0 0;\r\nSP0;\r\n");
    }

    void f10IsIgnoredInRotationModeAndFailuresAreReported() {
        form->SetRotation();
        QTest::keyClick(form, Qt::Key_F10);
        QVERIFY(!QFile::exists(File("prove.plt")));
        form->SetRotation();

        CurrentFile = File("gone/prove.grt").toStdString();
        QTest::keyClick(form, Qt::Key_F10);
        const QStringList warnings = dialogs.TextsOf("Warning");
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith("Could NOT write " + File("gone/proveRM.plt") + " ("),
                 qPrintable(warnings[0]));
        QVERIFY(!PlotHPGL().HPGLActive);
        form->PlottKviste(); // a redraw afterwards writes nowhere and asks nothing
        QCOMPARE(dialogs.TextsOf("Warning").size(), 1);
    }

    void svgAndPdfOfTheCurrentView() {
        dialogs.FileNames = {File("view"), File("view.pdf"), "", File("gone/x.svg")};
        dialogs.PaperAnswers = {TPaperChoice{}, TPaperChoice{}, TPaperChoice{}};
        form->findChild<QAction*>("ExportSVG1")->trigger();
        const std::string svg = Bytes(File("view.svg"));
        QVERIFY(svg.find("<svg") != std::string::npos);
        QVERIFY(svg.find("<path") != std::string::npos);
        form->findChild<QAction*>("ExportPDF1")->trigger();
        QCOMPARE(Bytes(File("view.pdf")).substr(0, 4), std::string("%PDF"));
        form->findChild<QAction*>("ExportSVG1")->trigger(); // cancelled
        QVERIFY(dialogs.TextsOf("Warning").isEmpty());
        form->findChild<QAction*>("ExportSVG1")->trigger();
        QCOMPARE(dialogs.TextsOf("Warning").size(), 1);
        QVERIFY(dialogs.TextsOf("Warning")[0].startsWith("Could NOT write " + File("gone/x.svg")));
    }

    // F10 and the exports say in the status bar what they wrote; the save boxes offer the
    // survey's name with the drawing's extension.
    void statusBarNamesTheFilesWritten() {
        QTest::keyClick(form, Qt::Key_F2); // grid on: three files
        QTest::keyClick(form, Qt::Key_F10);
        const QString f10 = form->statusBar()->currentMessage();
        for (const char* file : {"prove.plt", "proveRM.plt", "Rutenett.plt"})
            QVERIFY2(f10.contains(File(file)), qPrintable(f10));

        dialogs.FileNames = {File("kart.pdf")};
        dialogs.PaperAnswers = {Sheet("A4", true, 200)};
        form->findChild<QAction*>("ExportPDF1")->trigger();
        const auto saves = dialogs.Asked.back().Kind == "PaperChoice"
                               ? dialogs.Asked[dialogs.Asked.size() - 2]
                               : dialogs.Asked.back();
        QCOMPARE(saves.Kind, QString("SaveFileName"));
        QCOMPARE(saves.Lines.value(0), File("prove.pdf"));
        QVERIFY(dialogs.TextsOf("Warning").isEmpty());
        QCOMPARE(Bytes(File("kart.pdf")).substr(0, 5), std::string("%PDF-"));
        QCOMPARE(form->statusBar()->currentMessage(), "Wrote " + File("kart.pdf"));
    }

    // The paper question comes after the file name, tells what the offered choice gives, and
    // offers the last choice again; a scale the sheets cannot use is refused before writing.
    void paperChoiceIsRememberedAndChecked() {
        dialogs.FileNames = {File("a.pdf"), File("b.svg"), File("c.svg"), File("d.svg")};
        const TPaperChoice a3 = Sheet("A3", true, 250, 15);
        dialogs.PaperAnswers = {a3, std::nullopt, Sheet("A4", false, -5)};
        form->findChild<QAction*>("ExportPDF1")->trigger();
        QCOMPARE(dialogs.Asked.last().Kind, QString("PaperChoice"));
        QCOMPARE(dialogs.Asked.last().Text, QString("Export PDF"));
        QCOMPARE(form->statusBar()->currentMessage(), "Wrote " + File("a.pdf"));

        // Offered again, described for an SVG: the 4-station cave (30 x 20 m in plan) at
        // 1:250 is 120 x 80 mm on one A3 sheet.
        form->findChild<QAction*>("ExportSVG1")->trigger(); // cancelled at the paper question
        QCOMPARE(dialogs.PaperOffered.size(), 2);
        QVERIFY(Same(dialogs.PaperOffered[1], a3));
        const QString line = dialogs.Asked.last().Lines.value(0);
        QVERIFY2(line.startsWith("Scale 1:250 on one 420 x 297 mm sheet; the cave is 120 x 80"),
                 qPrintable(line));
        QVERIFY(!QFile::exists(File("b.svg")));

        form->findChild<QAction*>("ExportSVG1")->trigger();
        QCOMPARE(dialogs.TextsOf("Warning").size(), 1);
        QVERIFY2(dialogs.TextsOf("Warning")[0].startsWith("Paper and scale not usable: the scale"),
                 qPrintable(dialogs.TextsOf("Warning")[0]));
        QVERIFY(!QFile::exists(File("c.svg")));
        // A refused choice is not remembered.
        dialogs.PaperAnswers = {std::nullopt};
        form->findChild<QAction*>("ExportSVG1")->trigger();
        QVERIFY(Same(dialogs.PaperOffered.last(), a3));

        // At 1:50 the map takes several sheets: the PDF has them, the SVG question says so.
        dialogs.FileNames = {File("e.pdf"), File("f.svg")};
        dialogs.PaperAnswers = {Sheet("A4", false, 50), std::nullopt};
        form->findChild<QAction*>("ExportPDF1")->trigger();
        QVERIFY2(form->statusBar()->currentMessage().endsWith("pages)"),
                 qPrintable(form->statusBar()->currentMessage()));
        form->findChild<QAction*>("ExportSVG1")->trigger();
        const QString svgLine = dialogs.Asked.last().Lines.value(0);
        QVERIFY2(svgLine.startsWith("Scale 1:50 needs ") &&
                     svgLine.contains("an SVG drawing holds one"),
                 qPrintable(svgLine));
    }
};

QTEST_MAIN(PlotExportTest)
#include "KvisPlotForm1ExportTest.moc"
