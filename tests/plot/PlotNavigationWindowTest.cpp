// The plot window's navigation in the main window: a new read refits open plots, rotation mode
// keeps F2 and F3 from the frame, a full turn keeps a fitted view's width, drag, wheel and the
// preset keys, measuring, a second plot beside a maximised one, and events answered while a
// million shots are drawn.
#include "support/WindowTestSupport.h"

#include "model/ProgramState.h"
#include "plot/KvisPlotForm1.h"
#include "reduction/ReductionState.h"
#include "shell/MainForm.h"
#include "ui/UserDialogs.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

constexpr double kPi = 3.14159265358979323846;

// n shots going east in a zigzag; names B001, B002, ...
QByteArray Zigzag(int n) {
    QByteArray s = "Zigzag\r\n;\r\n; generated\r\n360.00 360.00 0.00 1.00\r\n0.00 0.00 0.00\r\n"
                   "B001 B001 0.00 0.00 0.00 0.00 0.00 0.00 0.00\r\n";
    for (int i = 2; i <= n; ++i)
        s += QString("B%1 B%2 %3 -5.00 10.00 1.00 1.00 1.00 1.00\r\n")
                 .arg(i - 1, 3, 10, QChar('0'))
                 .arg(i, 3, 10, QChar('0'))
                 .arg(i % 2 ? 75.0 : 105.0, 0, 'f', 2)
                 .toLatin1();
    return s;
}

QPoint Pixel(const TKvisPlotForm1& plot, const TVec3& pos) {
    TVec3 r;
    ViewPoint(plot.View, pos, r);
    std::int32_t sx, sy;
    ToScreen(plot.View, r.X, r.Y, sx, sy);
    return {sx, sy};
}

double Width(const TKvisPlotForm1& plot) {
    return plot.View.Limits.East - plot.View.Limits.West;
}

// A winding chain of n shots with side branches and walls, placed as the reduction would.
void MillionShotCave(int n) {
    Cave = TKviste{};
    Cave.CaveName = "Million";
    Cave.Lines.assign(static_cast<std::size_t>(n) + 1, Tdatalinje{});
    Cave.LineCount = n;
    auto name = [](int i) {
        std::string s;
        for (int k = 0; k < 4; ++k, i /= 36)
            s += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[i % 36];
        return str4(s);
    };
    for (int i = 1; i <= n; ++i) {
        Tdatalinje& l = Cave.Lines[static_cast<std::size_t>(i)];
        const int from = i == 1 ? 1 : (i % 50 == 0 ? i - 25 : i - 1);
        l.FromName = name(from);
        l.ToName = name(i);
        l.Length = 4;
        l.Right = l.Left = 1.5;
        l.Up = 2;
        l.Down = 1;
        ShotVector(l.Delta, std::fmod(i * 7.3, 360), std::fmod(i * 3.1, 40) - 20, l.Length);
        const TVec3 base = i == 1 ? Cave.StartPos : Cave.Lines[static_cast<std::size_t>(from)].Pos;
        AddVec(base, l.Delta, l.Pos);
        WallPoints(Cave, i);
    }
    ComputeStatistics(Cave, Summary);
    DataLoaded = true;
    Processed = true;
}

void SendWheel(QWidget* w, QPoint pos, int delta) {
    QWheelEvent e(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

} // namespace

class PlotNavigationWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<CurrentDirectory> cwd_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<TMainForm> form_;

    void Open(const QString& path) {
        dialogs_.FileNames << path;
        form_->findChild<QAction*>("OpenFileBtn")->trigger();
    }
    TKvisPlotForm1* PlotNow() {
        form_->findChild<QAction*>("PlotCaveBtn")->trigger();
        QMdiSubWindow* sub = form_->MdiArea->activeSubWindow();
        auto* plot = sub ? qobject_cast<TKvisPlotForm1*>(sub->widget()) : nullptr;
        if (plot) {
            QTest::qWait(20); // layouts settle
            plot->setFocus();
        }
        return plot;
    }
    TKvisPlotForm1* Plot(const QString& path) {
        Open(path);
        return PlotNow();
    }
    TKvisPlotForm1* Example() { return Plot(KV_SOURCE_DIR "/examples/Kvitberghola.grt"); }
    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = dir_->filePath(name);
        WriteBytes(path, bytes);
        return path;
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        cwd_ = std::make_unique<CurrentDirectory>(dir_->path());
        dialogs_ = ScriptedDialogs();
        SetDialogs(&dialogs_);
        form_ = std::make_unique<TMainForm>();
        form_->resize(1000, 700);
        form_->show();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        dialogs_.Clear();
    }
    void cleanup() {
        form_.reset();
        SetDialogs(nullptr);
        cwd_.reset();
        dir_.reset();
    }

    // File > Open of another survey redraws an open plot at once, fitted to the new cave, with
    // its status bar.
    void newReadRefitsOpenPlots() {
        TKvisPlotForm1* plot = Example();
        QVERIFY(plot);
        QTest::keyClick(plot, Qt::Key_F4); // zoomed in: no longer a fit
        QTest::keyClick(plot, Qt::Key_F4);
        const QImage before = plot->Surface->Image.copy();
        Open(Write("zigzag.grt", Zigzag(300)));
        QCOMPARE(Cave.LineCount, 300);
        QCOMPARE(plot->StatusPanels[1]->text(), QString("300 stations"));
        QCOMPARE(plot->StatusPanels[0]->text(), QString("Zigzag"));
        QVERIFY(plot->Surface->Image != before);
        // Every station of the new cave lies inside the picture and is drawn.
        const QImage& img = plot->Surface->Image;
        for (std::int32_t i = 1; i <= Cave.LineCount; i += 7) {
            const QPoint p = Pixel(*plot, Cave.Lines[static_cast<std::size_t>(i)].Pos);
            QVERIFY2(img.rect().contains(p), qPrintable(QString::number(i)));
            QVERIFY2(img.pixelColor(p) != QColor(Qt::black), qPrintable(QString::number(i)));
        }
    }

    // A redraw over the picture (a scan style) keeps the legs in their depth colours.
    void depthColoursSurviveARedrawOverThePicture() {
        TKvisPlotForm1* plot = Example();
        QVERIFY(plot);
        plot->findChild<QAction*>("ColourByDepth1")->trigger();
        QTRY_VERIFY(!plot->FullPictureRunning());
        const QImage before = plot->Surface->Image.copy();
        plot->findChild<QAction*>("Lines1")->trigger();
        QCOMPARE(plot->Surface->Image, before);
    }

    // In rotation mode F2 and F3 are taken by the plot and do nothing: no Save or Open dialog.
    void rotationModeSwallowsFrameKeys() {
        TKvisPlotForm1* plot = Example();
        QVERIFY(plot);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QVERIFY(plot->View.RotationMode);
        dialogs_.Clear();
        for (Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_P})
            QTest::keyClick(QApplication::focusWidget(), k);
        QTest::qWait(10);
        QVERIFY2(dialogs_.Asked.isEmpty(), "a key reached the frame");
        QVERIFY(!plot->Switches.ShowGrid);
        QVERIFY(!plot->Switches.ShowWalls);
        QVERIFY(!plot->Switches.ShowLabels);
        QCOMPARE(plot->View.TiltAngle, -90.0);
        QVERIFY(plot->View.RotationMode);
    }

    // 36 steps of 10 degrees: a fitted view ends as wide as it began (within 5 %); a zoomed
    // view keeps its scale at every step.
    void fullTurnKeepsFittedWidth() {
        TKvisPlotForm1* plot = Example();
        QVERIFY(plot);
        const double first = Width(*plot);
        QTest::keyClick(plot, Qt::Key_F6);
        for (int k = 0; k < 36; ++k)
            QTest::keyClick(plot, Qt::Key_Left);
        QCOMPARE(plot->View.RotAngle, 360.0);
        QVERIFY2(std::abs(Width(*plot) - first) <= 0.05 * first,
                 qPrintable(QString("%1 against %2").arg(Width(*plot)).arg(first)));

        QTest::mouseClick(plot->Surface, Qt::LeftButton, {}, QPoint(30, 30)); // rotation off
        QTest::keyClick(plot, Qt::Key_F4);
        const double zoomed = Width(*plot);
        QTest::keyClick(plot, Qt::Key_F6);
        for (int k = 0; k < 5; ++k) {
            QTest::keyClick(plot, Qt::Key_Left);
            QVERIFY(std::abs(Width(*plot) - zoomed) < 1e-6 * zoomed);
        }
    }

    // A left drag turns and tilts, a right drag pans, the wheel zooms about the pointer, and
    // P, L and N turn smoothly to the plan, the elevation and the view from the north.
    void dragWheelAndPresets() {
        TKvisPlotForm1* plot = Example();
        QVERIFY(plot);
        QWidget* s = plot->Surface;
        const QPoint c = s->rect().center();
        QTest::mousePress(s, Qt::LeftButton, {}, c);
        QTest::mouseMove(s, c + QPoint(40, 20));
        QTest::mouseRelease(s, Qt::LeftButton, {}, c + QPoint(40, 20));
        QCOMPARE(plot->View.RotAngle, 340.0);
        QCOMPARE(plot->View.TiltAngle, -80.0);
        plot->View.RotationMode = true;
        QTest::mousePress(s, Qt::LeftButton, {}, c);
        QTest::mouseRelease(s, Qt::LeftButton, {}, c); // a click, not a drag
        QVERIFY(!plot->View.RotationMode);

        TViewLimits before = plot->View.Limits;
        const double scale = plot->View.ScaleX;
        QTest::mousePress(s, Qt::RightButton, {}, c);
        QTest::mouseMove(s, c + QPoint(100, -50));
        QTest::mouseRelease(s, Qt::RightButton, {}, c + QPoint(100, -50));
        QVERIFY(std::abs(plot->View.Limits.West - (before.West - 100 / scale)) < 1e-6);
        QVERIFY(std::abs(plot->View.Limits.North - (before.North - 50 / scale)) < 1e-6);

        const QPoint at = c + QPoint(-80, 60);
        double x0, y0, x1, y1;
        ToWorld(plot->View, at.x(), at.y(), x0, y0);
        const double w = Width(*plot);
        SendWheel(s, at, 120);
        QVERIFY(std::abs(Width(*plot) - 0.85 * w) < 1e-6 * w);
        ToWorld(plot->View, at.x(), at.y(), x1, y1);
        QVERIFY(std::abs(x1 - x0) < 2 / plot->View.ScaleX);
        QVERIFY(std::abs(y1 - y0) < 2 / plot->View.ScaleX);

        plot->setFocus();
        QTest::keyClick(plot, Qt::Key_L);
        QTRY_COMPARE(plot->View.TiltAngle, 0.0);
        QCOMPARE(plot->View.RotAngle, 340.0);
        QTest::keyClick(plot, Qt::Key_P);
        QTRY_COMPARE(plot->View.TiltAngle, -90.0);
        QTest::keyClick(plot, Qt::Key_N);
        QTRY_COMPARE(plot->View.RotAngle, 180.0);
        QCOMPARE(plot->View.TiltAngle, 0.0);
        QTRY_VERIFY(!plot->TurnTimer->isActive());
    }

    // Two clicks on stations of the example give the figures worked out from their positions.
    void measureBetweenTwoStations() {
        TKvisPlotForm1* plot = Example();
        QVERIFY(plot);
        const std::int32_t a = 3, b = Cave.LineCount - 2;
        const TVec3 pa = Cave.Lines[static_cast<std::size_t>(a)].Pos;
        const TVec3 pb = Cave.Lines[static_cast<std::size_t>(b)].Pos;
        plot->findChild<QAction*>("Measure1")->trigger();
        QTest::mouseClick(plot->Surface, Qt::LeftButton, {}, Pixel(*plot, pa));
        QTest::mouseClick(plot->Surface, Qt::LeftButton, {}, Pixel(*plot, pb));
        // The stations picked stand where the chosen ones stand.
        const TVec3 qa = Cave.Lines[static_cast<std::size_t>(plot->Measuring.First)].Pos;
        const TVec3 qb = Cave.Lines[static_cast<std::size_t>(plot->Measuring.Second)].Pos;
        QVERIFY(std::abs(qa.X - pa.X) + std::abs(qa.Y - pa.Y) + std::abs(qa.Z - pa.Z) < 1e-9);
        QVERIFY(std::abs(qb.X - pb.X) + std::abs(qb.Y - pb.Y) + std::abs(qb.Z - pb.Z) < 1e-9);
        const double dx = pb.X - pa.X, dy = pb.Y - pa.Y, dz = pb.Z - pa.Z;
        const double h = std::sqrt(dx * dx + dy * dy);
        double bearing = std::atan2(dx, dy) * 180 / kPi;
        if (bearing < 0)
            bearing += 360;
        const QString text = plot->MeasureText;
        QVERIFY2(text.contains(QString("%1 m, horizontal %2 m, bearing %3")
                                   .arg(std::sqrt(h * h + dz * dz), 0, 'f', 2)
                                   .arg(h, 0, 'f', 2)
                                   .arg(bearing, 0, 'f', 1)),
                 qPrintable(text));
        QVERIFY2(
            text.contains(QString("gradient %1").arg(std::atan2(dz, h) * 180 / kPi, 0, 'f', 1)),
            qPrintable(text));
        QVERIFY2(text.contains("along the survey") && !text.contains("no path"), qPrintable(text));
        QCOMPARE(plot->StatusPanels[2]->text(), text);
        QVERIFY(plot->StatusPanels[2]->width() >=
                plot->StatusPanels[2]->fontMetrics().horizontalAdvance(text));
    }

    // The finder's search box lists only the matching names and marks them; a wrong label
    // font size is refused with a message, a good one is used.
    void finderSearchAndLabelFont() {
        TKvisPlotForm1* plot = Example();
        QVERIFY(plot);
        plot->FindStationBtnClick();
        QTest::keyClicks(plot->StationSearchEdit1, "a00*");
        QStringList names;
        for (int r = 0; r < plot->StationStringGrid->rowCount(); ++r)
            for (int c = 0; c < plot->StationStringGrid->columnCount(); ++c)
                if (const QTableWidgetItem* item = plot->StationStringGrid->item(r, c))
                    names << item->text();
        QVERIFY(!names.isEmpty());
        for (const QString& n : names)
            QVERIFY2(n.startsWith("A00"), qPrintable(n));
        QTest::keyClicks(plot->StationSearchEdit1, "2");
        QCOMPARE(plot->StationLabel1->text().trimmed(), QString("A002"));
        plot->FindStationButtonClick();
        QVERIFY(!plot->FullPictureRunning());
        const QPoint p = Pixel(*plot, Cave.Lines[2].Pos);
        QCOMPARE(plot->Surface->Image.pixelColor(p + QPoint(7, 0)), QColor(Qt::magenta));

        dialogs_.TextAnswers << QString("abc") << QString("16");
        plot->findChild<QAction*>("LabelFontSize1")->trigger();
        QCOMPARE(plot->LabelFontSize, 10);
        QCOMPARE(dialogs_.TextsOf("Warning").size(), 1);
        plot->findChild<QAction*>("LabelFontSize1")->trigger();
        QCOMPARE(plot->LabelFontSize, 16);
    }

    // A second "Plot Cave" while a plot is maximised: both plots framed and visible, the new one
    // at 95 % of the frame's area, and Tile works.
    void secondPlotBesideAMaximisedOne() {
        TKvisPlotForm1* first = Example();
        QVERIFY(first);
        auto* firstSub = qobject_cast<QMdiSubWindow*>(first->parentWidget());
        QVERIFY(firstSub);
        firstSub->showMaximized();
        QTest::qWait(10);
        TKvisPlotForm1* second = PlotNow();
        QVERIFY(second && second != first);
        auto* sub = qobject_cast<QMdiSubWindow*>(second->parentWidget());
        QVERIFY(!firstSub->isMaximized());
        QVERIFY(!sub->isMaximized());
        QVERIFY(firstSub->isVisible() && sub->isVisible());
        const QSize area = form_->MdiArea->viewport()->size();
        QVERIFY(std::abs(sub->width() - qRound(0.95 * area.width())) <= 1);
        QVERIFY(std::abs(sub->height() - qRound(0.95 * area.height())) <= 1);
        form_->MdiArea->tileSubWindows();
        QVERIFY(!firstSub->geometry().intersects(sub->geometry()));
    }

    // While the full picture of a million shots with every element is being drawn, a key and
    // the wheel are answered at once; the half-drawn picture is dropped and drawn again later.
    void eventsAnsweredWhileAMillionShotsDraw() {
        MillionShotCave(1000000);
        auto* plot = new TKvisPlotForm1;
        std::unique_ptr<TKvisPlotForm1> owner(plot);
        plot->setAttribute(Qt::WA_DeleteOnClose, false);
        plot->resize(1200, 800);
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        plot->LabelsBtnClick();
        plot->StationsBtnClick();
        plot->HVNOBtnClick();
        QVERIFY(plot->FullPictureRunning());
        QTest::qWait(400); // slices run between events
        QVERIFY(plot->FullPictureRunning());
        QCOMPARE(plot->Surface->cursor().shape(), Qt::BusyCursor);
        const TViewLimits before = plot->View.Limits;
        QTest::keyClick(plot, Qt::Key_Left);
        QVERIFY(plot->View.Limits.West < before.West);
        QVERIFY(!plot->FullPictureRunning()); // dropped: the view moved
        QVERIFY(plot->FullRedrawTimer->isActive());
        const double w = Width(*plot);
        SendWheel(plot->Surface, plot->Surface->rect().center(), 120);
        QVERIFY(Width(*plot) < w);
        QTRY_VERIFY(plot->FullPictureRunning()); // the full picture starts again at rest
        QVERIFY(plot->StatusPanels[1]->width() >=
                plot->StatusPanels[1]->fontMetrics().horizontalAdvance("1000000 stations"));
        QCOMPARE(plot->StatusPanels[1]->text(), QString("1000000 stations"));
    }

    // Pictures to look at, written only when KV_SCREENSHOT_DIR names a folder; a survey named
    // by KV_SCREENSHOT_SURVEY is read through File > Open, else a generated chain is drawn.
    void screenshots() {
        const QString out = qEnvironmentVariable("KV_SCREENSHOT_DIR");
        if (out.isEmpty())
            QSKIP("KV_SCREENSHOT_DIR not set");
        TKvisPlotForm1* example = Example();
        QVERIFY(example);
        example->parentWidget()->showMaximized();
        example->findChild<QAction*>("ColourByDepth1")->trigger();
        QTRY_VERIFY(!example->FullPictureRunning());
        form_->grab().save(out + "/depth-colours.png");
        example->parentWidget()->close();

        std::unique_ptr<TKvisPlotForm1> owner;
        TKvisPlotForm1* plot = nullptr;
        const QString survey = qEnvironmentVariable("KV_SCREENSHOT_SURVEY");
        if (survey.isEmpty()) {
            MillionShotCave(1000000);
            owner = std::make_unique<TKvisPlotForm1>();
            plot = owner.get();
            plot->setAttribute(Qt::WA_DeleteOnClose, false);
            plot->resize(1400, 900);
            plot->show();
            QVERIFY(QTest::qWaitForWindowExposed(plot));
        } else {
            form_->resize(1500, 1000);
            plot = Plot(survey);
            QVERIFY(plot);
            plot->parentWidget()->showMaximized();
        }
        QWidget* shot = owner ? static_cast<QWidget*>(plot) : form_.get();
        QTRY_VERIFY_WITH_TIMEOUT(!plot->FullPictureRunning(), 120000);
        shot->grab().save(out + "/million-lines.png");
        plot->LabelsBtnClick();
        plot->StationsBtnClick();
        plot->HVNOBtnClick();
        plot->ShowGridBtnClick();
        plot->CrosSectBtnClick();
        QTRY_VERIFY_WITH_TIMEOUT(!plot->FullPictureRunning(), 300000);
        shot->grab().save(out + "/million-all.png");
        // The quick picture of a turn step.
        plot->View.RotationMode = true;
        QTest::keyClick(plot, Qt::Key_Left);
        shot->grab().save(out + "/million-quick.png");
        plot->findChild<QAction*>("ColourByDepth1")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!plot->FullPictureRunning(), 300000);
        plot->LabelsBtnClick();
        plot->StationsBtnClick();
        plot->HVNOBtnClick();
        plot->CrosSectBtnClick();
        QTRY_VERIFY_WITH_TIMEOUT(!plot->FullPictureRunning(), 300000);
        shot->grab().save(out + "/million-depth.png");
    }
};

QTEST_MAIN(PlotNavigationWindowTest)
#include "PlotNavigationWindowTest.moc"
