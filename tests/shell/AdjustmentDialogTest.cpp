// Loop Correction > Least Squares Adjustment driven offscreen, the dialog answered by the test.
#include "support/MainFormRig.h"

#include "SurveyGenerator.h"
#include "model/ProgramState.h"
#include "plot/KvisPlotForm1.h"
#include "shell/AdjustmentDialog.h"
#include "shell/ChildForm.h"
#include "shell/MainForm.h"
#include "ui/UserDialogs.h"

#include <QAction>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Fixture over a TMainFormRig, which owns the main form, its scripted dialogs and the test
// directory; each test starts and stops it.
class AdjustmentDialogTest : public QObject {
    Q_OBJECT

private:
    TMainFormRig rig_;
    // References into the rig give short names; they follow rig_.Form as Start and Stop replace
    // the form.
    ScriptedDialogs& dialogs_ = rig_.Dialogs;
    std::unique_ptr<TMainForm>& form_ = rig_.Form;
    // Counts how often the dialog was answered; init sets it back to zero.
    int asked_ = 0;

    QString Path(const QString& name) const { return rig_.Path(name); }
    // Triggers the action by its object name, the same command the menu and tool bar run.
    void Adjust() { form_->findChild<QAction*>("LeastSquaresBtn")->trigger(); }
    // The dialog is filled with these values and answered OK, or Cancel when ok is false.
    void Answer(double tape, double compass, double clino, bool ok = true) {
        // The answerer is called in place of showing the dialog; its return value stands for OK
        // (true) or Cancel (false), and the lambda captures the values by copy and this for the
        // counter.
        TAdjustmentDialog::SetAnswerer([=, this](TAdjustmentDialog& d) {
            ++asked_;
            d.SdTapeSpinEdit->setValue(tape);
            d.SdCompassSpinEdit->setValue(compass);
            d.SdClinoSpinEdit->setValue(clino);
            return ok;
        });
    }
    // The titles of the MDI windows tell whether the adjustment report window was opened.
    QStringList Titles() const {
        QStringList titles;
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList())
            titles << sub->windowTitle();
        return titles;
    }

private slots:
    void init() {
        // The adjustment settings and suspect list are global, so they are reset here; otherwise
        // one test's values would reach the next.
        QVERIFY(rig_.Start());
        AdjustmentSettings() = TAdjustmentSettings();
        AdjustmentSuspects().clear();
        asked_ = 0;
        TGeneratorOptions g;
        // 3000 generated shots with a 5% share of loops give a network large enough for the
        // adjustment to move stations.
        g.Shots = 3000;
        g.LoopShare = 0.05;
        const std::string text = GenerateSurvey(g);
        // The std::string is copied into a QByteArray; its size_t length is cast to qsizetype for
        // the constructor.
        WriteBytes(Path("gen.grt"), QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    }

    void cleanup() {
        // Clearing the answerer keeps a lambda that captured this test from being called by a
        // later one.
        TAdjustmentDialog::SetAnswerer(nullptr);
        rig_.Stop();
    }

    void adjustsRedrawsAndOpensTheReport() {
        Adjust(); // nothing loaded: nothing is asked
        QCOMPARE(asked_, 0);

        form_->ProcessFile(Path("gen.grt"));
        QVERIFY(Processed);
        form_->findChild<QAction*>("PlotCaveBtn")->trigger();
        // Kept to compare each line's positions before and after the adjustment.
        const KvisArray before = Cave.Lines;
        Answer(0.05, 1.5, 2.0);
        Adjust();
        QCOMPARE(asked_, 1);
        QVERIFY2(dialogs_.TextsOf("Warning").isEmpty(),
                 qPrintable(dialogs_.TextsOf("Warning").join("\n")));
        QVERIFY(QFile::exists(Path("gen.lsq")));
        QVERIFY(Titles().contains("Least Squares Adjustment"));
        int moved = 0;
        // Lines are numbered from 1 up to and including LineCount.
        for (int i = 1; i <= Cave.LineCount; ++i) {
            moved += Cave.Lines[i].Pos == before[i].Pos ? 0 : 1;
            QCOMPARE(Cave.Lines[i].RawPos, before[i].RawPos);
        }
        QVERIFY(moved > 0);
        // The settings are kept for the next run; the report names them.
        QCOMPARE(AdjustmentSettings().SdCompass, 1.5);
        QFile report(Path("gen.lsq"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        // The report gives the tape deviation with three decimals and compass and clino with two.
        QVERIFY(report.readAll().contains("tape 0.050 m, compass 1.50 degrees, clino 2.00"));

        TAdjustmentDialog::SetAnswerer([](TAdjustmentDialog& d) {
            return d.SdCompassSpinEdit->value() == 1.5; // opens with the last values
        });
        Adjust();
        QVERIFY(dialogs_.TextsOf("Warning").isEmpty());
    }

    void cancelAndSingularChangeNothing() {
        form_->ProcessFile(Path("gen.grt"));
        const KvisArray before = Cave.Lines;
        // Cancel (ok false) still counts as asked, but no adjustment runs and no report file is
        // written.
        Answer(0.1, 2.5, 2.5, false);
        Adjust();
        QCOMPARE(asked_, 1);
        QVERIFY(!QFile::exists(Path("gen.lsq")));

        // Zero would make shots rigid: refused with a message naming the reading.
        Answer(0, 0, 0);
        Adjust();
        // Exactly one warning; the first reading checked is the tape, so that is the one named.
        QCOMPARE(dialogs_.TextsOf("Warning").size(), 1);
        QVERIFY(dialogs_.TextsOf("Warning").first().startsWith(
            "The tape standard deviation must be above 0"));
        QVERIFY(!QFile::exists(Path("gen.lsq")));
        // A refused run leaves every station where it was, and no report window is opened.
        for (int i = 1; i <= Cave.LineCount; ++i)
            QCOMPARE(Cave.Lines[i].Pos, before[i].Pos);
        QVERIFY(!Titles().contains("Least Squares Adjustment"));
    }

    // A square with a diagonal whose shot A003 A004 is misread by 20 degrees: the dialog
    // offers the suspect, leaving it out tells the chi-square with and without it, and lines
    // that cannot be left out change nothing.
    void leavesOutASuspectAndTellsTheChiSquare() {
        const QByteArray square =
            "Firkant\r\n;\r\n;\r\n360.00 360.00   0.00   1.00\r\n  0.00   0.00   0.00\r\n"
            "A001 A001   0.00   0.00   0.00   0.00   0.00   0.00   0.00\r\n"
            "A001 A002   0.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
            "A002 A003  90.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
            "A003 A004 200.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
            "A004 A001 270.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
            "A001 A003  45.00   0.00  14.14   0.00   0.00   0.00   0.00\r\n"
            "A004 A005 300.00  -5.00   4.00   0.00   0.00   0.00   0.00\r\n";
        WriteBytes(Path("sq.grt"), square);
        form_->ProcessFile(Path("sq.grt"));
        QVERIFY(Processed);
        TAdjustmentDialog::SetAnswerer([this](TAdjustmentDialog& d) {
            ++asked_;
            // OK only if the position and plumb deviations open at 0.05 and 0.25, the values after
            // the reset in init.
            return d.SdPositionSpinEdit->value() == 0.05 && d.SdPlumbSpinEdit->value() == 0.25;
        });
        Adjust();
        QCOMPARE(asked_, 1);
        QVERIFY(!AdjustmentSuspects().empty());
        QCOMPARE(AdjustmentSuspects().front().Line, 4);

        TAdjustmentDialog::SetAnswerer([this](TAdjustmentDialog& d) {
            ++asked_;
            QListWidgetItem* top = d.SuspectList->item(0);
            // Cancel when the top suspect is not the expected text, so the notice count below
            // fails instead of passing on a wrong list.
            if (!top || !top->text().startsWith("A003 A004: compass about 20.0 degrees off"))
                return false;
            top->setCheckState(Qt::Checked);
            // Ticking the suspect must fill the exclusion field with its line number, 4.
            return d.ExcludeEdit->text() == "4";
        });
        Adjust();
        QCOMPARE(asked_, 2);
        const QStringList notices = dialogs_.TextsOf("Notice");
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().startsWith(
                     "With line 4 left out the chi-square is 0.00 with 3 degrees of freedom; "
                     "with every shot it is "),
                 qPrintable(notices.first()));
        QFile report(Path("sq.lsq"));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QByteArray text = report.readAll();
        QVERIFY(text.contains("Shots left out: line 4 (A003 A004)"));
        report.close();
        // The excluded lines are kept in the settings for the next run.
        QCOMPARE(AdjustmentSettings().Excluded, std::vector<std::int32_t>{4});

        const KvisArray before = Cave.Lines;
        for (const QString& lines : {QString("4, x"), QString("99"), QString("7")}) {
            TAdjustmentDialog::SetAnswerer([lines](TAdjustmentDialog& d) {
                d.ExcludeEdit->setText(lines);
                return true;
            });
            Adjust();
        }
        const QStringList warnings = dialogs_.TextsOf("Warning");
        QCOMPARE(warnings.size(), 3);
        QVERIFY(warnings[0].startsWith("The lines to leave out must be shot line numbers"));
        QVERIFY(warnings[1].contains("Line 99 cannot be left out"));
        QVERIFY(warnings[2].contains("would cut the network in two"));
        for (int i = 1; i <= Cave.LineCount; ++i)
            QCOMPARE(Cave.Lines[i].Pos, before[i].Pos);
        QVERIFY(report.open(QIODevice::ReadOnly));
        // The refused runs left the report byte for byte as the good run wrote it.
        QCOMPARE(report.readAll(), text);
    }

    // View > Misclosure Colours: refused with a notice before an adjustment; after one the
    // flagged loop is red, the clean parts blue, and the key is drawn in the corner.
    void plotColoursLegsByMisclosure() {
        const QByteArray square =
            "Firkant\r\n;\r\n;\r\n360.00 360.00   0.00   1.00\r\n  0.00   0.00   0.00\r\n"
            "A001 A001   0.00   0.00   0.00   0.00   0.00   0.00   0.00\r\n"
            "A001 A002   0.00   0.00  30.00   0.00   0.00   0.00   0.00\r\n"
            "A002 A003  90.00   0.00  30.00   0.00   0.00   0.00   0.00\r\n"
            "A003 A004 200.00   0.00  30.00   0.00   0.00   0.00   0.00\r\n"
            "A004 A001 270.00   0.00  30.00   0.00   0.00   0.00   0.00\r\n"
            "A001 A005 180.00   0.00  30.00   0.00   0.00   0.00   0.00\r\n"
            "A005 A006  90.00   0.00  30.00   0.00   0.00   0.00   0.00\r\n"
            "A006 A001 315.00   0.00  42.43   0.00   0.00   0.00   0.00\r\n";
        WriteBytes(Path("sq.grt"), square);
        // The form is shown at a fixed size so the plot draws into an image big enough to count
        // pixels.
        form_->resize(900, 700);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->ProcessFile(Path("sq.grt"));
        form_->findChild<QAction*>("PlotCaveBtn")->trigger();
        auto* plot = form_->findChild<TKvisPlotForm1*>();
        QVERIFY(plot);
        QAction* colours = plot->findChild<QAction*>("MisclosureColours1");
        QVERIFY(colours);
        colours->trigger();
        // Before any adjustment the mode stays off and one notice explains why.
        QVERIFY(!colours->isChecked());
        QCOMPARE(dialogs_.TextsOf("Notice").size(), 1);

        TAdjustmentDialog::SetAnswerer([](TAdjustmentDialog&) { return true; });
        Adjust();
        colours->trigger();
        QVERIFY(colours->isChecked());
        // After an adjustment the mode turns on without a further notice.
        QCOMPARE(dialogs_.TextsOf("Notice").size(), 1);
        const QImage image = plot->Surface->Image;
        int red = 0, blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Red is counted as strong red with little green and blue, blue as strong blue
                // with little red and moderate green, so anti-aliased edges and grey drawing count
                // as neither.
                red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60 ? 1 : 0;
                blue += qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 120 ? 1 : 0;
            }
        // Over 50 pixels of each colour shows that the square's legs and the triangle's legs were
        // drawn in their own colours.
        QVERIFY2(red > 50, qPrintable(QString::number(red)));
        QVERIFY2(blue > 50, qPrintable(QString::number(blue)));
        // The key's colour bar starts in the top left corner, blue.
        QVERIFY(qBlue(image.pixel(10, 8 + 20)) > 200);

        // The exports show what the view shows: coloured legs and the key, on the window's
        // picture and on paper; with the mode off, neither.
        dialogs_.FileNames = {Path("view.svg"), Path("paper.svg"), Path("off.svg")};
        // The three exports take the file names and paper answers in order: a default-constructed
        // choice, then A4 at scale 500 with Window false, then a default-constructed choice again.
        TPaperChoice a4;
        a4.Window = false;
        QVERIFY(PaperSheetByName("A4", a4.Paper.Sheet));
        a4.Paper.Scale = 500;
        dialogs_.PaperAnswers = {TPaperChoice{}, a4, TPaperChoice{}};
        QAction* svg = plot->findChild<QAction*>("ExportSVG1");
        svg->trigger();
        svg->trigger();
        colours->trigger();
        QVERIFY(!colours->isChecked());
        svg->trigger();
        // Both exports made while the mode is on hold the key's title and strokes in red (#ff0000)
        // and in the blue used for clean legs.
        for (const char* name : {"view.svg", "paper.svg"}) {
            const QByteArray drawing = ReadBytes(Path(name));
            QVERIFY2(drawing.contains("Normalised error of the traverse"), name);
            QVERIFY2(drawing.contains("fill=\"none\" stroke=\"#ff0000\""), name);
            QVERIFY2(drawing.contains("fill=\"none\" stroke=\"#285aff\""), name);
        }
        const QByteArray off = ReadBytes(Path("off.svg"));
        // With the mode off the legs are still drawn as paths, but without the key or red.
        QVERIFY(off.contains("<path"));
        QVERIFY(!off.contains("Normalised error"));
        QVERIFY(!off.contains("#ff0000"));
        QVERIFY(dialogs_.TextsOf("Warning").isEmpty());
    }
};

QTEST_MAIN(AdjustmentDialogTest)
#include "AdjustmentDialogTest.moc"
