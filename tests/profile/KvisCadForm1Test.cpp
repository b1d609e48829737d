// The profile drawing window offscreen: drawing, storing, undo, exclusive-or, zoom, rotation.
#include "profile/KvisCadForm1.h"

#include "plot/KvisPlotForm1.h"
#include "support/TestWindowLinks.h"

#include "model/ProgramState.h"
#include "model/SurveyReader.h"
#include "model/SurveyWriter.h"
#include "reduction/Processing.h"
#include "reduction/ReductionState.h"
#include "support/WindowTestSupport.h"
#include "ui/ModelNotices.h"
#include "ui/UserDialogs.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

// A fixed clock for reading, processing and writing, so the stamps those steps take from it are
// the same on every run.
const FixedClock kClock("09.12.2026 12:00:00");

// The small survey as it stands, or with the line that gives 360 for a full turn rewritten to 400,
// so that the same compass numbers are read as grads; if that text were absent, replace would
// change nothing and the survey would stay in degrees.
QByteArray Survey(bool grads) {
    QByteArray s = kSmallSurvey;
    if (grads)
        s.replace("360.00 360.00 0.00 1.00", "400.00 400.00 0.00 1.00");
    return s;
}

// Reads into a local cave first, so a failed read leaves the program-wide Cave, header and file
// name as they were; only a good read replaces them and sets both flags.
bool Load(const QString& file) {
    TKviste cave;
    std::string header;
    const TReadResult r = ReadSurveyFile(file.toStdString(), cave, header, kClock);
    if (!r.Ok)
        return false;
    Cave = std::move(cave);
    HeaderLine2 = header;
    CurrentFile = file.toStdString();
    // Processing writes the survey's companion files beside CurrentFile, which is how cave.scn
    // appears for saveToCaveReachesListingAndFile.
    ProcessCave(Cave, Summary, CurrentFile, kClock);
    DataLoaded = Processed = true;
    return true;
}

} // namespace

// Each test builds its own window through Open and works on the program-wide Cave; init installs
// the scripted dialogs, which record every question and warning and answer from queued lists, and
// cleanup deletes the window and removes the dialogs again.
class CadWindowTest : public QObject {
    Q_OBJECT
    ScriptedDialogs dialogs;
    // Only plotOpensTheWindow uses it, setting its Owner to the plot window that test creates.
    TTestWindowLinks links;
    // Owned by the test: cleanup deletes it and resets it to null, so a test that deletes it early
    // must null it too.
    TKvisCadForm1* form = nullptr;
    // Holds cave.grt and everything the tests write; it lasts as long as the test object, so later
    // tests overwrite the same files.
    QTemporaryDir dir;

    // A failed QVERIFY here returns only from this helper, not from the test that called it.
    // Waiting for the window to be exposed gives the drawing surface its size before any
    // world-to-screen mapping is used.
    void Open(bool grads = false) {
        const QString file = dir.filePath("cave.grt");
        QVERIFY(WriteBytes(file, Survey(grads)));
        QVERIFY(Load(file));
        form = new TKvisCadForm1;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    void Click(QPoint p) { QTest::mouseClick(form->CADImage1, Qt::LeftButton, {}, p); }
    // A square about the station, 1 m each way in the default window of line 2.
    void DrawSquare() {
        form->StartPolygon1Click();
        // Each corner goes through the current mapping, so the square is 2 m by 2 m in world units
        // whatever the zoom or window size.
        for (const auto& [x, y] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
            const TScreenPoint p = WorldToScreen(form->S.Map, x, y);
            Click(QPoint(p.X, p.Y));
        }
        form->FinishPolyGon1Click();
    }

private slots:
    // Runs before every test, so no answer queued by an earlier test is consumed here.
    void init() {
        dialogs.Clear();
        dialogs.YesNoAnswers.clear();
        SetDialogs(&dialogs);
    }
    // Removing the dialogs after deleting the window keeps any later dialog from being recorded
    // into this object.
    void cleanup() {
        delete form;
        form = nullptr;
        SetDialogs(nullptr);
    }

    // Runs the save test twice, once with the survey in degrees and once in grads.
    void saveToCaveReachesListingAndFile_data() {
        QTest::addColumn<bool>("grads");
        QTest::newRow("degrees") << false;
        QTest::newRow("grads") << true;
    }
    void saveToCaveReachesListingAndFile() {
        QFETCH(bool, grads);
        Open(grads);
        form->RunKvisCAD(2); // A001 to A002, bearing 90, no profile
        QCOMPARE(form->findChild<QLabel*>("ProfileLabel1")->text(), QString("No Profile"));
        DrawSquare();
        QCOMPARE(form->S.CadPoly.Count, 4);
        QVERIFY(form->S.CadPoly.Closed);
        const TWPoints drawn = form->S.CadPoly.WPts;
        form->Savetocave1Click();
        QVERIFY(dialogs.Asked.isEmpty());
        const Tdatalinje& l = Cave.Lines[2];
        QVERIFY(l.HasScan);
        QCOMPARE(l.ScanCount, 4);
        // Across the leg (90 grads is 81 degrees), in degrees in the model.
        const double plane = grads ? 171 : 180;
        // The plane is across the leg, the bearing plus 90: in degrees 90 + 90 = 180; in grads the
        // bearing of 90 gon is 81 degrees, so 81 + 90 = 171, kept in degrees in the model.
        QCOMPARE(l.ScanPlane, plane);

        ProcessCave(Cave, Summary, CurrentFile, kClock);
        const QByteArray scn = ReadBytes(dir.filePath("cave.scn"));
        QVERIFY2(scn.contains(grads ? "\r\n2 A002 4 171.00\r\n" : "\r\n2 A002 4 180.00\r\n"),
                 scn.constData());

        // A round trip through the survey file; the tolerances allow for the rounding of the
        // written numbers.
        const QString out = dir.filePath("out.grt");
        QVERIFY(WriteSurveyFile(out.toStdString(), Cave, HeaderLine2, kClock).Ok);
        QVERIFY(Load(out));
        const Tdatalinje& back = Cave.Lines[2];
        QVERIFY(back.HasScan);
        QCOMPARE(back.ScanCount, 4);
        QVERIFY(std::fabs(back.ScanPlane - plane) < 0.01);
        // Rebuilds a polygon from the stored scan alone, to compare with the world points as
        // drawn.
        TPolyGon reread;
        LoadPolyFromProfile(Cave, 2, reread);
        for (std::size_t i = 0; i < 4; ++i) {
            QVERIFY2(std::fabs(reread.WPts[i].X - drawn[i].X) < 0.02,
                     qPrintable(QString::number(i)));
            QVERIFY(std::fabs(reread.WPts[i].Y - drawn[i].Y) < 0.02);
        }
        // The line's other scan is untouched.
        QCOMPARE(Cave.Lines[3].ScanCount, 2);
    }

    void refusalsAndEditsBeforeSaving() {
        Open();
        form->RunKvisCAD(2);
        form->StartPolygon1Click();
        Click({100, 100});
        Click({200, 100});
        form->Savetocave1Click();
        // Two clicks without Finish: saving is refused with a warning and nothing is stored.
        QCOMPARE(dialogs.TextsOf("Warning"), QStringList{"Close PolyGon First!!!"});
        form->FinishPolyGon1Click();
        // Finished with only two nodes, the save is refused again, this time for too few nodes.
        form->Savetocave1Click();
        QVERIFY(dialogs.TextsOf("Warning").last().contains("at least 3 nodes"));
        QVERIFY(!Cave.Lines[2].HasScan);

        // A node dragged after Finish is saved where it was dropped.
        form->deletePolyGon1Click();
        DrawSquare();
        // Node editing on; node 2 is the square's corner at world (1, 1).
        form->Node1Click();
        const TScreenPoint corner = form->S.CadPoly.Pts[2];
        const TScreenPoint target = WorldToScreen(form->S.Map, 1.5, 1.5);
        QTest::mousePress(form->CADImage1, Qt::LeftButton, {}, QPoint(corner.X, corner.Y));
        QTest::mouseMove(form->CADImage1, QPoint(target.X, target.Y));
        // The direct call with the held flag set drives the drag step itself, alongside the
        // synthetic move.
        form->CADImage1MouseMove(QPoint(target.X, target.Y), true);
        QTest::mouseRelease(form->CADImage1, Qt::LeftButton, {}, QPoint(target.X, target.Y));
        form->Savetocave1Click();
        QVERIFY(Cave.Lines[2].HasScan);
        // Dropped at (1.5, 1.5), the corner lies 1.5 × √2 ≈ 2.12 m from the station; 0.05 allows
        // for the drop snapping to a pixel.
        QVERIFY(std::fabs(Cave.Lines[2].ScanPoints[2].Distance - 1.5 * std::sqrt(2.0)) < 0.05);
    }

    void undoAfterSaveAndAfterDelete() {
        Open();
        form->RunKvisCAD(3); // A003 with its stored two-point scan
        QCOMPARE(form->S.CadPoly.Count, 2);
        QVERIFY(!form->S.CadPoly.Closed);
        form->deletePolyGon1Click();
        DrawSquare();
        dialogs.YesNoAnswers = {true};
        // Saving over a stored profile asks to overwrite; the queued Yes lets the four nodes
        // replace it.
        form->Savetocave1Click();
        QCOMPARE(dialogs.TextsOf("YesNo"),
                 QStringList{"The Cave already have a profile! Overwrite?"});
        QCOMPARE(Cave.Lines[3].ScanCount, 4);

        dialogs.Clear();
        dialogs.YesNoAnswers = {true};
        // Undo of the save asks again and brings back the two stored points, shown in the window
        // too.
        form->UnDoSaveTocave1Click();
        QCOMPARE(dialogs.TextsOf("YesNo"),
                 QStringList{"This Station 3 already have a profile: OVERWRITE?"});
        QCOMPARE(Cave.Lines[3].ScanCount, 2);
        QCOMPARE(Cave.Lines[3].ScanPoints[1].Distance, 2.0);
        QCOMPARE(form->S.CadPoly.Count, 2); // shown again

        dialogs.Clear();
        dialogs.YesNoAnswers = {false};
        // Delete Profile asks first: No keeps the profile, Yes removes it and the label falls back
        // to No Profile.
        form->DeleteProfile1Click();
        QVERIFY(Cave.Lines[3].HasScan); // No keeps it
        dialogs.YesNoAnswers = {true};
        form->DeleteProfile1Click();
        QVERIFY(!Cave.Lines[3].HasScan);
        QCOMPARE(form->findChild<QLabel*>("ProfileLabel1")->text(), QString("No Profile"));

        // Recovering on another line asks first; No leaves it alone.
        dialogs.Clear();
        form->RunKvisCAD(2);
        dialogs.YesNoAnswers = {false};
        form->UnDoSaveTocave1Click();
        QCOMPARE(dialogs.TextsOf("YesNo"),
                 QStringList{"you try to Save Station 3on Station 2 !!. ARE YOU SURE?"});
        QVERIFY(!Cave.Lines[2].HasScan);
        form->RunKvisCAD(3);
        form->UnDoSaveTocave1Click();
        QCOMPARE(Cave.Lines[3].ScanCount, 2);
    }

    void drawingTwiceRestoresThePicture() {
        Open();
        form->RunKvisCAD(2);
        // Every comparison in this test is pixel-exact, so any erasing that leaves a trace fails
        // it.
        const QImage before = form->Picture.copy();
        DrawSquare();
        QVERIFY(form->Picture != before);
        form->deletePolyGon1Click();
        QCOMPARE(form->Picture, before);

        // A polygon drag and a node drag put back what they cover.
        DrawSquare();
        const QImage drawn = form->Picture.copy();
        form->Node1Click();
        // Nodes 0 and 1 both sit at world y = −1, so the leg between them is level on screen and a
        // point 10 pixels right of node 0 lies on it; a press there drags the whole polygon.
        const TScreenPoint leg = form->S.CadPoly.Pts[0];
        const QPoint onLeg(leg.X + 10, leg.Y);
        form->CADImage1MouseDown(Qt::LeftButton, onLeg);
        QVERIFY(form->S.PolyDrag);
        form->CADImage1MouseMove(onLeg + QPoint(7, 3), true);
        // Moved and moved back before release: the picture must equal the drawn one, not merely
        // look close.
        form->CADImage1MouseMove(onLeg, true);
        form->CADImage1MouseUp(Qt::LeftButton, onLeg);
        QCOMPARE(form->Picture, drawn);
        // A press on the node itself drags only that node.
        const QPoint node(leg.X, leg.Y);
        form->CADImage1MouseDown(Qt::LeftButton, node);
        form->CADImage1MouseMove(node + QPoint(9, 9), true);
        form->CADImage1MouseMove(node, true);
        form->CADImage1MouseUp(Qt::LeftButton, node);
        QCOMPARE(form->Picture, drawn);
    }

    void boxZoom() {
        Open();
        form->RunKvisCAD(2);
        // Box zoom mode is on; the press below starts Timer1 and the release stops it.
        form->Zoom1Click();
        QCOMPARE(form->S.ZoomMode, 1);
        const TCadMapping before = form->S.Map;
        form->CADImage1MouseDown(Qt::LeftButton, {300, 300});
        QVERIFY(form->Timer1->isActive());
        form->CADImage1MouseMove({200, 150}, true);
        form->CADImage1MouseUp(Qt::LeftButton, {200, 150});
        QVERIFY(!form->Timer1->isActive());
        // The box was dragged up and to the left from the press, and the mapping is left
        // unchanged.
        QCOMPARE(form->S.Map.ScaleX, before.ScaleX);
        QCOMPARE(form->S.Map.OffsetY, before.OffsetY);

        // A polygon drawn before zooming stays in its world place.
        form->Zoom1Click();
        // The square is drawn before zooming; its nodes must follow the new mapping.
        DrawSquare();
        form->Zoom1Click();
        // A box 1.8 m wide inside the 2 m square, dragged from top left to bottom right, must
        // enlarge the scale by more than 1.2 times.
        const TScreenPoint a = WorldToScreen(form->S.Map, -0.9, 0.9);
        const TScreenPoint b = WorldToScreen(form->S.Map, 0.9, -0.9);
        form->CADImage1MouseDown(Qt::LeftButton, {a.X, a.Y});
        form->CADImage1MouseMove({b.X, b.Y}, true);
        form->CADImage1MouseUp(Qt::LeftButton, {b.X, b.Y});
        QVERIFY(form->S.Map.ScaleX > before.ScaleX * 1.2);
        QCOMPARE(form->S.CadPoly.Count, 4);
        double wx = 0, wy = 0;
        // Node 0 mapped back to the world still lies at (−1, −1) to within 0.05 m.
        const TScreenPoint p0 = form->S.CadPoly.Pts[0];
        ScreenToWorld(form->S.Map, p0.X, p0.Y, wx, wy);
        QVERIFY(std::fabs(wx + 1) < 0.05 && std::fabs(wy + 1) < 0.05);
    }

    void rotationAndDataBlock() {
        Open();
        form->RunKvisCAD(2);
        const double plane = form->PlaneAzimuth;
        form->RotateProfileToolButton6Click();
        auto* tens = form->findChild<QSpinBox*>("Spin10DegEdit4");
        auto* units = form->findChild<QSpinBox*>("Spin01DegEdit3");
        // The tens box carries the sign: −1 ten with 5 units is −15, and units alone at −5 give
        // −5.
        tens->setValue(-1);
        units->setValue(5);
        QCOMPARE(form->RotDelta, -15.0);
        QCOMPARE(form->findChild<QLabel*>("RotDegrLabel1")->text(), QString("-15 deg"));
        tens->setValue(0);
        units->setValue(-5);
        QCOMPARE(form->RotDelta, -5.0);
        // Setting the tens to +2 turns the units positive as well, −5 to 5, so the step is 25.
        tens->setValue(2);
        QCOMPARE(units->value(), 5);
        QCOMPARE(form->RotDelta, 25.0);
        // OK adds the step to the plane: 180 + 25 = 205, the value in the data block's count line.
        form->RotateOKClick();
        QCOMPARE(form->PlaneAzimuth, plane + 25);

        DrawSquare();
        form->SaveToDataFile1Click();
        const QStringList lines =
            form->findChild<QPlainTextEdit*>("DataMemo1")->toPlainText().split('\n');
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[1], QString("A002 A002  0.00   0.00   0.00   0.00   0.00   0.00   0.00"));
        QCOMPARE(lines[3], QString("#4  205.00"));
        // Nodes are pixels: the corner is 225 degrees to within a pixel.
        QVERIFY2(QRegularExpression(R"(^#   22[45]\.\d\d  1\.4\d$)").match(lines[4]).hasMatch(),
                 qPrintable(lines[4]));
    }

    void navigationAndBadStations() {
        Open();
        form->RunKvisCAD(2);
        form->findChild<QSpinBox*>("SpinEdit1")->setValue(4);
        QCOMPARE(form->CurrentStation, 4);
        form->NextTO1Click(); // A001 starts line 1
        QCOMPARE(form->CurrentStation, 1);
        form->PreviousFROM1Click(); // A001 is reached first by line 1
        QCOMPARE(form->CurrentStation, 1);
        form->Last1Click();
        QCOMPARE(form->CurrentStation, Cave.LineCount);
        // Numbers past the last line are clamped to it; negative ones go to 0.
        form->RunKvisCAD(99); // clamped, no crash
        QCOMPARE(form->CurrentStation, Cave.LineCount);
        form->RunKvisCAD(-3);
        QCOMPARE(form->CurrentStation, 0);
        // Station 0 has nothing to store, so saving there warns.
        form->Savetocave1Click();
        QVERIFY(!dialogs.TextsOf("Warning").isEmpty());
    }

    void gradsLineShowsItsUnits() {
        Open(true);
        form->RunKvisCAD(3); // plane 90 grads, points at 0 and 90 grads
        const QString profile = form->findChild<QLabel*>("ProfileLabel1")->text();
        QCOMPARE(profile, QString("Profile: 2 Plane = 81.00deg   90.00 gon"));
        QCOMPARE(form->PlaneAzimuth, 81.0);
        // Node 1, 2 m at 90 gon, lies in the world at 2 × sin(81°) on the Y axis.
        QCOMPARE(form->S.CadPoly.WPts[1].Y, 2 * std::sin(DegToRad(81)));
        form->Data1Click();
        auto* grid = form->findChild<QTableWidget*>("StringGrid1");
        // Two stored nodes plus one empty row for typing a new node.
        QCOMPARE(grid->rowCount(), 3); // and the row for a new node
        QCOMPARE(grid->item(2, 0)->text(), QString("new"));
        // The table shows angles in the survey's own units, 90.0 gon here, not the 81 degrees used
        // for drawing.
        QCOMPARE(grid->item(1, 1)->text(), QString("90.0"));
        QCOMPARE(grid->item(1, 2)->text(), QString("2.00"));
        QCOMPARE(form->findChild<QLabel*>("KompLabel1")->text(), QString("Komp: 400"));

        // Edit menu: Reset all and ZoomOut stay off, Save Polygon follows the nodes.
        form->UpdateCommands();
        // Commands are refreshed explicitly before their states are read.
        QVERIFY(!form->findChild<QAction*>("Resetall1")->isEnabled());
        QVERIFY(form->findChild<QAction*>("SavePolygon1")->isEnabled());
        form->deletePolyGon1Click();
        form->UpdateCommands();
        QVERIFY(!form->findChild<QAction*>("SavePolygon1")->isEnabled());
    }

    void panelsAndPopups() {
        Open();
        form->RunKvisCAD(3);
        form->Data1Click();
        // The data panel opens with the table, and its body works as a drag handle.
        auto* panel = form->findChild<QWidget*>("DataGridPanel1");
        QVERIFY(panel->isVisible());
        const QPoint start = panel->pos();
        // Events are sent straight to the panel with global positions from mapToGlobal, so the
        // drag does not depend on the real cursor.
        auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            QMouseEvent e(type, at, panel->mapToGlobal(at), Qt::LeftButton, held, {});
            QApplication::sendEvent(panel, &e);
        };
        send(QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton);
        send(QEvent::MouseMove, {32, 22}, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {32, 22}, Qt::NoButton);
        // A press at (2, 2) and a release at (32, 22) move the panel by (30, 20).
        QCOMPARE(panel->pos(), start + QPoint(30, 20));

        form->S.EditNodeMode = true;
        const TScreenPoint node = form->S.CadPoly.Pts[1];
        // A right press on a node in edit mode enables the node commands; insert and merge, which
        // need a leg or a pair of nodes, stay off.
        form->CADImage1MouseDown(Qt::RightButton, QPoint(node.X, node.Y));
        QVERIFY(form->findChild<QAction*>("deletenode1")->isEnabled());
        QVERIFY(!form->findChild<QAction*>("Insertnode1")->isEnabled());
        QVERIFY(!form->findChild<QAction*>("mergenodes1")->isEnabled());
        QVERIFY(form->findChild<QAction*>("FlipPoly1")->isEnabled());
        // Hiding the popup closes it before the next mouse event reaches the window.
        form->findChild<QMenu*>("EditPopupMenu2")->hide();
        // A move with no button held only reports the world coordinates in the status bar.
        form->CADImage1MouseMove(QPoint(10, 10), false);
        QVERIFY(form->findChild<QLabel*>("StatusPanel0")->text().startsWith("X  = "));
    }

    void entryFromTheEditor() {
        Open();
        const std::int32_t lines = Cave.LineCount;
        double h = 1, v = 2, n = 0.5, o = 3;
        // Appends a new line named from the first argument and opens the window on it.
        form->GetGraphProfileFromCAD("X7abc", h, v, n, o);
        QCOMPARE(Cave.LineCount, lines + 1);
        QCOMPARE(form->CurrentStation, lines + 1);
        // The new last line takes its Left value of 2.0 from the numbers passed in.
        QCOMPARE(Cave.Lines.back().Left, 2.0);
        QVERIFY(!form->findChild<QAction*>("Savetocave1")->isEnabled());
        DrawSquare();
        // A line made here has no place to store a scan, so the save keeps nothing.
        form->Savetocave1Click(); // leaves only as text
        QVERIFY(!Cave.Lines.back().HasScan);
        // The spin box does not leave the new line.
        form->findChild<QSpinBox*>("SpinEdit1")->setValue(1);
        QCOMPARE(form->CurrentStation, lines + 1);
        form->SaveToDataFile1Click();
        QVERIFY(dialogs.TextsOf("TextInput").isEmpty());
        // Names are kept to four characters, so X7abc is written as X7ab.
        QVERIFY(
            form->findChild<QPlainTextEdit*>("DataMemo1")->toPlainText().contains("X7ab X7ab "));

        // Without a name the user is asked for one.
        form->StationName.clear();
        // With no station name the user is asked; Q fills the four-character field and its
        // separator.
        dialogs.TextAnswers = {QString("Q")};
        form->SaveToDataFile1Click();
        QCOMPARE(dialogs.TextsOf("TextInput").size(), 1);
        QVERIFY(
            form->findChild<QPlainTextEdit*>("DataMemo1")->toPlainText().contains("Q    Q    "));
    }

    void dataBlockRefusesNamesThatStartAnotherLine() {
        Open();
        form->RunKvisCAD(2);
        DrawSquare();
        auto* memo = form->findChild<QPlainTextEdit*>("DataMemo1");
        // A name starting with ';' or '#' would make its line read as another kind of line in the
        // data block, so each is refused with one warning and nothing is written.
        for (const char* name : {";X", "#1"}) {
            dialogs.Clear();
            memo->clear();
            form->StationName = name;
            form->SaveToDataFile1Click();
            QCOMPARE(dialogs.TextsOf("Warning").size(), 1);
            QVERIFY(dialogs.TextsOf("Warning")[0].contains("may not begin with"));
            QVERIFY(memo->toPlainText().isEmpty());
        }
    }

    void plotOpensTheWindow() {
        Open();
        // The plot creates its own window through TKvisCadForm1::Instance, so the one from Open is
        // deleted first.
        delete form; // the plot makes its own
        form = nullptr;
        auto* plot = new TKvisPlotForm1;
        links.Owner = plot;
        plot->show();
        plot->Interaction.SelectedLine = 3;
        plot->findChild<QAction*>("NodeCADEdit1")->trigger();
        TKvisCadForm1* cad = TKvisCadForm1::Instance();
        QVERIFY(cad && cad->isVisible());
        QCOMPARE(cad->CurrentStation, 3);
        QCOMPARE(cad->S.CadPoly.Count, 2);
        cad->RunKvisCAD(1);
        plot->findChild<QAction*>("OpenKvisCAD1")->trigger();
        QCOMPARE(cad->CurrentStation, 1); // shown as it was
        QWidget* finder = plot->findChild<QWidget*>("StationGridPanel1");
        finder->findChild<QLabel*>("StationLabel1")->setText("A002");
        finder->findChild<QPushButton*>("EditNodeButton1")->click();
        QCOMPARE(cad->CurrentStation, 2);
        // Deleting the plot takes the drawing window with it, so Instance returns null.
        delete plot;
        QVERIFY(!TKvisCadForm1::Instance());
    }

    // Ten edits of every kind, each undone and redone: every node comes back each time.
    void undoAndRedoOfTenEdits() {
        Open();
        form->RunKvisCAD(2);
        // Snapping off, so every click and drag lands on the pixel it is sent to.
        form->Snapping = false;
        struct State {
            TPoints Pts;
            bool Closed;
        };
        // State 0 is the empty polygon before any edit; keep appends the state after each edit.
        QList<State> states{{form->S.CadPoly.Pts, form->S.CadPoly.Closed}};
        auto keep = [&] { states.append({form->S.CadPoly.Pts, form->S.CadPoly.Closed}); };
        form->StartPolygon1Click();
        for (const auto& [x, y] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
            const TScreenPoint p = WorldToScreen(form->S.Map, x, y);
            Click(QPoint(p.X, p.Y));
            keep();
        }
        form->FinishPolyGon1Click();
        keep();
        // Edit mode set directly, then node 0 is dragged by (13, 7).
        form->S.EditNodeMode = true;
        const TScreenPoint n0 = form->S.CadPoly.Pts[0];
        form->CADImage1MouseDown(Qt::LeftButton, QPoint(n0.X, n0.Y)); // drag a node
        form->CADImage1MouseMove(QPoint(n0.X + 13, n0.Y + 7), true);
        form->CADImage1MouseUp(Qt::LeftButton, QPoint(n0.X + 13, n0.Y + 7));
        keep();
        const TScreenPoint a = form->S.CadPoly.Pts[1], b = form->S.CadPoly.Pts[2];
        const QPoint mid((a.X + b.X) / 2, (a.Y + b.Y) / 2);
        // A right press and release halfway between nodes 1 and 2, then Insert Node from the menu,
        // adds a node on that leg.
        form->CADImage1MouseDown(Qt::RightButton, mid); // insert on a leg
        form->CADImage1MouseUp(Qt::RightButton, mid);
        form->findChild<QMenu*>("EditPopupMenu2")->hide();
        form->Insertnode1Click();
        keep();
        form->FlipPoly1Click();
        keep();
        // A press on the leg between nodes 0 and 1 moves the whole polygon by (20, −10).
        const TScreenPoint c = form->S.CadPoly.Pts[0], d = form->S.CadPoly.Pts[1];
        const QPoint onLeg((c.X + d.X) / 2, (c.Y + d.Y) / 2);
        form->CADImage1MouseDown(Qt::LeftButton, onLeg); // move the polygon
        form->CADImage1MouseMove(onLeg + QPoint(20, -10), true);
        form->CADImage1MouseUp(Qt::LeftButton, onLeg + QPoint(20, -10));
        keep();
        // A click on the last node selects it, and Delete removes it.
        const TScreenPoint last = form->S.CadPoly.Pts.back();
        form->CADImage1MouseDown(Qt::LeftButton, QPoint(last.X, last.Y));
        form->CADImage1MouseUp(Qt::LeftButton, QPoint(last.X, last.Y));
        QTest::keyClick(form, Qt::Key_Delete);
        keep();
        // Four clicks, Finish, node drag, insert, flip, polygon move and delete: ten edits, eleven
        // states, each one differing from the one before.
        QCOMPARE(states.size(), 11);
        for (int k = 1; k < states.size(); ++k)
            QVERIFY2(states[k].Pts != states[k - 1].Pts || states[k].Closed != states[k - 1].Closed,
                     qPrintable(QString::number(k)));

        // Ten undos walk back to the empty polygon, with Count kept equal to the number of points.
        for (int k = 9; k >= 0; --k) {
            QTest::keyClick(form, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(form->S.CadPoly.Pts, states[k].Pts);
            QCOMPARE(form->S.CadPoly.Count, static_cast<std::int32_t>(states[k].Pts.size()));
            QCOMPARE(form->S.CadPoly.Closed, states[k].Closed);
        }
        // Nothing is left to undo at the first state.
        QVERIFY(!form->findChild<QAction*>("Undo1")->isEnabled());
        // Ten redos walk forward to the last state again.
        for (int k = 1; k <= 10; ++k) {
            QTest::keyClick(form, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(form->S.CadPoly.Pts, states[k].Pts);
            QCOMPARE(form->S.CadPoly.Closed, states[k].Closed);
        }
        // Redo Polygon leaves the final polygon as it is.
        form->RedoPolygon1Click();
        QCOMPARE(form->S.CadPoly.Pts, states[10].Pts);
        // Undo across a zoom keeps the node's place in the world.
        form->UndoClick();
        // World point of node 0 after one undo, before the zoom changes every screen point.
        const TWPoint w = form->S.WorldOf(0);
        // Zooming by 2 about (50, 60) between the redo and the undo; the node must still land at
        // the same world place within 0.02 m.
        form->ZoomAbout(QPoint(50, 60), 2);
        form->RedoClick();
        form->UndoClick();
        const TWPoint again = form->S.WorldOf(0);
        QVERIFY(std::fabs(again.X - w.X) < 0.02 && std::fabs(again.Y - w.Y) < 0.02);
    }

    void keysSnappingZoomAndPan() {
        Open();
        // Marks H, V, O and N are drawn 1 m from the station.
        form->RunKvisCAD(2); // marks H, V, O, N at 1 m
        // Esc cancels the figure being drawn; the polygon before it stays.
        form->StartPolygon1Click();
        // Two clicks of an unfinished figure, then Esc: no nodes left and drawing mode off.
        Click(QPoint(40, 40));
        Click(QPoint(80, 40));
        QTest::keyClick(form, Qt::Key_Escape);
        QCOMPARE(form->S.CadPoly.Count, 0);
        QVERIFY(!form->S.DrawMode);

        // Snapping: a press near the H mark lands on it, one off the grid on a grid crossing,
        // and a press on the first node closes the polygon.
        QVERIFY(form->findChild<QAction*>("Snap1")->isChecked());
        // The H mark at world (1, 0); a press 4 and 3 pixels away lands exactly on it.
        const TScreenPoint h = WorldToScreen(form->S.Map, 1, 0);
        form->StartPolygon1Click();
        Click(QPoint(h.X + 4, h.Y - 3));
        QCOMPARE(form->S.CadPoly.Pts[0], h);
        // A press 2 and 1 pixels off the grid crossing at (0.5, 0.5) lands on the crossing.
        const TScreenPoint g = WorldToScreen(form->S.Map, 0.5, 0.5);
        Click(QPoint(g.X + 2, g.Y + 1));
        QCOMPARE(form->S.CadPoly.Pts[1], g);
        const TScreenPoint t = WorldToScreen(form->S.Map, -0.5, 0.3);
        Click(QPoint(t.X, t.Y));
        // A press near the first node closes the polygon instead of adding a fourth node.
        Click(QPoint(h.X + 1, h.Y + 1));
        QVERIFY(form->S.CadPoly.Closed);
        QCOMPARE(form->S.CadPoly.Count, 3);
        // A triangle is measured: area, perimeter and centroid.
        const QString status = form->findChild<QLabel*>("StatusPanel2")->text();
        // The three legs add up to a little over 3 m, roughly 0.71 + 1.0 + 1.5, so the perimeter
        // starts with 3; both field widths are allowed.
        QVERIFY2(status.contains("P=   3.") || status.contains("P=  3."), qPrintable(status));
        QVERIFY2(!status.contains("Centroid = (0.00,0.00)"), qPrintable(status));

        // While a new polygon is drawn the status is its own, never the last one's.
        form->deletePolyGon1Click();
        // One node of a new polygon gives zero area, perimeter and centroid.
        form->StartPolygon1Click();
        Click(QPoint(30, 30));
        QCOMPARE(form->findChild<QLabel*>("StatusPanel2")->text(),
                 QString("PolyGon : (1) nodes; Area =    0.0 m2; P=   0.00m; Centroid = "
                         "(0.00,0.00)"));
        // Enter finishes it.
        Click(QPoint(90, 30));
        // Two more clicks, then Enter closes the polygon as Finish does.
        Click(QPoint(60, 90));
        QTest::keyClick(form, Qt::Key_Return);
        QVERIFY(form->S.CadPoly.Closed);

        // The wheel zooms about the pointer: the world point under it stays put.
        const QPoint at(120, 90);
        // World point under the pointer and the scale before the wheel turns.
        double wx = 0, wy = 0, wx2 = 0, wy2 = 0;
        ScreenToWorld(form->S.Map, at.x(), at.y(), wx, wy);
        const double scale = form->S.Map.ScaleX;
        // One notch up, a delta of 120, zooms in by more than 1.1 times.
        QWheelEvent wheel(at, form->CADImage1->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(form->CADImage1, &wheel);
        QVERIFY(form->S.Map.ScaleX > scale * 1.1);
        ScreenToWorld(form->S.Map, at.x(), at.y(), wx2, wy2);
        // Zooming about the pointer keeps the world point under it to within 1e-9.
        QVERIFY(std::fabs(wx2 - wx) < 1e-9 && std::fabs(wy2 - wy) < 1e-9);
        const TWPoint before = form->S.WorldOf(0);
        // A drag with the right button pans; the polygon keeps its world place.
        const TScreenPoint n0 = form->S.CadPoly.Pts[0];
        form->CADImage1MouseDown(Qt::RightButton, QPoint(200, 200));
        // The third argument marks the move as a pan with the right button held.
        form->CADImage1MouseMove(QPoint(230, 190), false, true);
        form->CADImage1MouseUp(Qt::RightButton, QPoint(230, 190));
        // A right drag that pans does not open the drawing popup on release.
        QVERIFY(!form->findChild<QMenu*>("DrawPopupMenu1")->isVisible());
        // Node 0 moves on screen by the drag, (30, −10), while its world place stays within 0.01
        // m.
        QCOMPARE(form->S.CadPoly.Pts[0], (TScreenPoint{n0.X + 30, n0.Y - 10}));
        const TWPoint after = form->S.WorldOf(0);
        QVERIFY(std::fabs(after.X - before.X) < 0.01 && std::fabs(after.Y - before.Y) < 0.01);
    }

    void faultsOfTheStoredProfile() {
        Open();
        // No profile on line 2: Delete Profile is off and asks nothing, so the undo keeps the
        // profile deleted before.
        form->RunKvisCAD(3);
        dialogs.YesNoAnswers = {true};
        form->DeleteProfile1Click();
        QVERIFY(!Cave.Lines[3].HasScan);
        QVERIFY(ModelNotices().Modified());
        form->UpdateCommands();
        QVERIFY(!form->findChild<QAction*>("DeleteProfile1")->isEnabled());
        dialogs.Clear();
        // With no profile left the command is off, and calling it anyway asks nothing and records
        // no new deletion.
        form->DeleteProfile1Click();
        QVERIFY(dialogs.Asked.isEmpty());
        dialogs.YesNoAnswers = {true};
        // The undo therefore still holds the profile deleted above and restores its two points.
        form->UnDoSaveTocave1Click();
        QCOMPARE(Cave.Lines[3].ScanCount, 2);

        // Flip keeps a node moved since the last conversion.
        form->RunKvisCAD(2);
        form->Snapping = false;
        DrawSquare();
        form->S.EditNodeMode = true;
        // Node 0 is dragged 30 pixels left before the flip, with no other conversion between.
        const TScreenPoint n0 = form->S.CadPoly.Pts[0];
        form->CADImage1MouseDown(Qt::LeftButton, QPoint(n0.X, n0.Y));
        form->CADImage1MouseMove(QPoint(n0.X - 30, n0.Y), true);
        form->CADImage1MouseUp(Qt::LeftButton, QPoint(n0.X - 30, n0.Y));
        const TWPoint moved = form->S.WorldOf(0);
        // The flip mirrors across the station, so node 0's new X is the moved node's X negated,
        // not the original corner's.
        form->FlipPoly1Click();
        QVERIFY(std::fabs(form->S.CadPoly.WPts[0].X + moved.X) < 1e-9);
        // Redo Polygon keeps it too.
        form->CADImage1MouseDown(Qt::LeftButton,
                                 QPoint(form->S.CadPoly.Pts[2].X, form->S.CadPoly.Pts[2].Y));
        // Node 2 is dragged 25 pixels down; DragPoint is read before release, since that is where
        // the node lands.
        form->CADImage1MouseMove(QPoint(form->S.CadPoly.Pts[2].X, form->S.CadPoly.Pts[2].Y + 25),
                                 true);
        const TScreenPoint dragged = form->S.DragPoint;
        form->CADImage1MouseUp(Qt::LeftButton, QPoint(dragged.X, dragged.Y));
        // Redo Polygon after the drag keeps node 2 where it was dropped.
        form->RedoPolygon1Click();
        QCOMPARE(form->S.CadPoly.Pts[2], dragged);

        // Saved: the label and the plan show the stored profile at once.
        form->Savetocave1Click();
        // Saved at once: the label shows four points and Delete Profile turns on.
        QVERIFY(Cave.Lines[2].HasScan);
        QVERIFY(form->findChild<QLabel*>("ProfileLabel1")->text().startsWith("Profile: 4"));
        QVERIFY(form->findChild<QAction*>("DeleteProfile1")->isEnabled());

        // The data table is the polygon's and takes a node typed as angle and distance.
        form->Data1Click();
        // Four nodes plus the row for a new node.
        auto* grid = form->findChild<QTableWidget*>("StringGrid1");
        QCOMPARE(grid->rowCount(), 5);
        // An angle alone adds nothing; the node waits for its distance.
        grid->item(4, 1)->setText("135");
        QCOMPARE(form->S.CadPoly.Count, 4); // waits for the distance
        grid->item(4, 2)->setText("2");
        QCOMPARE(form->S.CadPoly.Count, 5);
        // 135 degrees at 2 m gives X = 2 × cos(135°) = −√2 ≈ −1.414.
        QVERIFY(std::fabs(form->S.CadPoly.WPts[4].X + std::sqrt(2.0)) < 1e-9);
        QCOMPARE(grid->item(4, 1)->text(), QString("135.0"));
        // Text that is no number in an existing row warns and changes no node.
        grid->item(0, 3)->setText("abc");
        QCOMPARE(dialogs.TextsOf("Warning").size(), 1);
        QCOMPARE(form->S.CadPoly.Count, 5);
        // The typed node is one undo step, so one undo takes the count back to 4.
        form->UndoClick();
        QCOMPARE(form->S.CadPoly.Count, 4);

        // A line with no profile shows its own (empty) table, never another station's.
        form->RunKvisCAD(4);
        QCOMPARE(grid->rowCount(), 1);

        // The right-hand direction within one turn: 270 + 90 is 0.
        Cave.Lines[4].Compass = 341.13;
        // The plane is the bearing plus 90, kept within one turn: 341.13 + 90 = 431.13, minus 360
        // gives 71.13.
        form->RunKvisCAD(4);
        QCOMPARE(form->findChild<QLabel*>("PlaneLabel1")->text(), QString("H=71.13deg"));
    }

    // Another survey while the window is open: the undo of the old survey is not offered.
    void followsAnotherSurvey() {
        Open();
        form->RunKvisCAD(3);
        dialogs.YesNoAnswers = {true};
        form->DeleteProfile1Click();
        TKviste other = Cave;
        other.Lines[3].HasScan = true;
        Cave = other;
        ModelNotices().NotifyModelReplaced();
        QCOMPARE(form->CurrentStation, 1);
        dialogs.Clear();
        form->RunKvisCAD(3);
        // The deletion belonged to the old survey, so the undo only says there is nothing to
        // recover.
        form->UnDoSaveTocave1Click();
        QCOMPARE(dialogs.TextsOf("Notice"),
                 QStringList{"There is no saved or deleted profile to recover."});
        // An empty survey: nothing shown, nothing stored.
        Cave = TKviste();
        // Lines keeps an unused entry at index 0, so one entry with LineCount 0 is a survey with
        // no lines.
        Cave.Lines.resize(1);
        ModelNotices().NotifyModelReplaced();
        QCOMPARE(form->CurrentStation, 0);
        QCOMPARE(form->findChild<QLabel*>("StationLabel1")->text(), QString("No station"));
    }

    // Inside the work area, maximisable; the data block is never wrapped.
    void opensInsideTheWorkArea() {
        Open();
        // The window must fit inside the screen's work area while staying maximisable.
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(work.contains(form->geometry()));
        QCOMPARE(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        QCOMPARE(form->findChild<QPlainTextEdit*>("DataMemo1")->lineWrapMode(),
                 QPlainTextEdit::NoWrap);
        // An undone click of a figure being drawn leaves the figure open for the next click.
        form->RunKvisCAD(2);
        // Two clicks of an unfinished polygon, then one undo: one node left and still drawing.
        form->StartPolygon1Click();
        Click(QPoint(40, 40));
        Click(QPoint(90, 40));
        form->UndoClick();
        QCOMPARE(form->S.CadPoly.Count, 1);
        QVERIFY(form->S.DrawMode);
        // The next click continues the same figure, giving it two nodes.
        Click(QPoint(90, 80));
        QCOMPARE(form->S.CadPoly.Count, 2);
        // A line removed in place: the window moves to one that is there.
        form->RunKvisCAD(4);
        Cave.LineCount = 3;
        ModelNotices().NotifyModelChanged();
        QCOMPARE(form->CurrentStation, 3);
    }

    // With KV_SCREENSHOT set: the window with snapping on and an unsaved polygon.
    void screenshot() {
        // Skipped unless KV_SCREENSHOT names the file to write.
        const QByteArray path = qgetenv("KV_SCREENSHOT");
        if (path.isEmpty())
            QSKIP("KV_SCREENSHOT not set");
        Open();
        // A fixed size and a short wait so the window lays out before drawing.
        form->resize(900, 640);
        QTest::qWait(100);
        form->RunKvisCAD(2);
        form->RotateProfileToolButton6Click();
        // Three tens turn the plane by 30 degrees before the polygon is drawn.
        form->findChild<QSpinBox*>("Spin10DegEdit4")->setValue(3);
        form->RotateOKClick();
        form->StartPolygon1Click();
        // Eight points near a circle of 1 m about the station, each moved slightly by (0.02,
        // −0.03) before mapping to the screen.
        for (const auto& [x, y] : {std::pair{1.0, 0.0},
                                   {0.6, 0.8},
                                   {0.0, 1.0},
                                   {-0.8, 0.5},
                                   {-1.0, 0.0},
                                   {-0.7, -0.8},
                                   {0.0, -1.0},
                                   {0.8, -0.6}}) {
            const TScreenPoint p = WorldToScreen(form->S.Map, x + 0.02, y - 0.03);
            Click(QPoint(p.X, p.Y));
        }
        form->FinishPolyGon1Click();
        QTest::qWait(100);
        // The window's own grab is saved, polygon still unsaved.
        QVERIFY(form->grab().save(QString::fromLocal8Bit(path)));
    }
};

// Creates the application and runs each slot in turn, with init before and cleanup after every
// test.
QTEST_MAIN(CadWindowTest)
#include "KvisCadForm1Test.moc"
