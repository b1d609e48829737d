// The profile window and the photo viewer beside the main window: another survey opened while
// they are open, changes reaching the saved file, and the plot's Node CAD Edit at a loop.
#include "photos/KvPicViewForm.h"
#include "plot/KvisPlotForm1.h"
#include "profile/KvisCadForm1.h"
#include "support/MainFormRig.h"

#include "model/ProgramState.h"
#include "ui/ModelNotices.h"
#include "ui/WindowSupport.h"

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace {

// The small survey with a profile on the first line: the loop's last shot ends at its station.
QByteArray LoopWithProfile() {
    QByteArray s = kSmallSurvey;
    s.replace("A001 A001 0.00 0.00 0.00 0.00 0.00 0.00 0.00\r\n",
              "A001 A001 0.00 0.00 0.00 0.00 0.00 0.00 0.00\r\n"
              "#    3 90.00\r\n#   0.00 1.00\r\n#   90.00 1.00\r\n#   180.00 1.00\r\n");
    return s;
}

// Another survey: other names, no profiles.
QByteArray OtherSurvey() {
    QByteArray s = kSmallSurvey;
    s.replace("A00", "B00");
    s.replace("#    2 90.00\r\n#   0.00 1.00\r\n#   90.00 2.00\r\n", "");
    return s;
}

} // namespace

class CadMainFormTest : public QObject {
    Q_OBJECT
    TMainFormRig rig;

    QAction* Command(const char* name) const {
        auto* action = rig.Form->findChild<QAction*>(name);
        if (action == nullptr)
            qFatal("no command %s", name);
        return action;
    }
    void Open(const QString& path) {
        rig.Dialogs.FileNames << path;
        Command("OpenFileBtn")->trigger();
    }
    TKvisCadForm1* Cad() const { return TKvisCadForm1::Instance(); }
    void DrawSquare() {
        Cad()->StartPolygon1Click();
        for (const auto& [x, y] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
            const TScreenPoint p = WorldToScreen(Cad()->S.Map, x, y);
            QTest::mouseClick(Cad()->CADImage1, Qt::LeftButton, {}, QPoint(p.X, p.Y));
        }
        Cad()->FinishPolyGon1Click();
    }

private slots:
    void init() { QVERIFY(rig.Start()); }
    void cleanup() { rig.Stop(); }

    void anotherSurveyIsNeverWrittenWithOldLines() {
        const QString first = rig.Path("first.grt"), second = rig.Path("second.grt");
        QVERIFY(WriteBytes(first, kSmallSurvey));
        QVERIFY(WriteBytes(second, OtherSurvey()));
        Open(first);
        rig.Form->OpenProfile(2, true, TPlotView{});
        QVERIFY(Cad()->isVisible());
        QCOMPARE(Cad()->CurrentStation, 2);
        DrawSquare();
        QCOMPARE(Cad()->S.CadPoly.Count, 4);

        // The unsaved polygon is offered for Reload Polygon; the new survey's first line shows.
        rig.Dialogs.Clear();
        rig.Dialogs.YesNoAnswers = {true};
        Open(second);
        QCOMPARE(DecodeWindows1252(Cave.Lines[2].ToName.str()).trimmed(), QString("B002"));
        QCOMPARE(rig.Dialogs.TextsOf("YesNo").size(), 1);
        QCOMPARE(Cad()->CurrentStation, 1);
        QCOMPARE(Cad()->S.CadPoly.Count, 0);
        QCOMPARE(Cad()->SavedPoly.Count, 4);
        QVERIFY(Cad()->findChild<QLabel*>("StationLabel1")->text().startsWith("B001"));

        // Storing now has nothing of the old survey's to store, and recovering nothing either.
        Cad()->FinishPolyGon1Click();
        rig.Dialogs.YesNoAnswers = {true, true};
        Cad()->Savetocave1Click();
        Cad()->UnDoSaveTocave1Click();
        for (int i = 1; i <= Cave.LineCount; ++i)
            QVERIFY2(!Cave.Lines[static_cast<std::size_t>(i)].HasScan,
                     qPrintable(QString::number(i)));
        QVERIFY(!ModelNotices().Modified());
    }

    void pictureAddedWithTheViewerOpenIsSaved() {
        const QString cave = rig.Path("cave.grt");
        QVERIFY(WriteBytes(cave, kSmallSurvey));
        QVERIFY(QFile::copy(QStringLiteral(KV_SOURCE_DIR) + "/examples/sump.jpg",
                            rig.Path("sump.jpg")));
        Open(cave);
        rig.Form->ShowStationPhotos(2);
        TKvPicViewForm* viewer = KvPicViewForm();
        QVERIFY(viewer != nullptr && viewer->isVisible());
        rig.Dialogs.FileNames << rig.Path("sump.jpg");
        viewer->findChild<QAction*>("NewImage1")->trigger();
        QCOMPARE(viewer->PicName, QString("sump.jpg"));
        QVERIFY(ModelNotices().Modified());

        // Saved from the main window with the viewer still open.
        const QString saved = rig.Path("saved.grt");
        rig.Dialogs.FileNames << saved;
        Command("SaveBtn")->trigger();
        QVERIFY(viewer->isVisible());
        const QByteArray file = ReadBytes(saved);
        QVERIFY2(file.contains("\r\n$    1\r\n$   sump.jpg\r\nA002 A003"), file.constData());
    }

    void nodeCadEditAtALoopOpensTheLineWithTheProfile() {
        const QString cave = rig.Path("loop.grt");
        QVERIFY(WriteBytes(cave, LoopWithProfile()));
        Open(cave);
        QVERIFY(Cave.Lines[1].HasScan);
        QCOMPARE(DecodeWindows1252(Cave.Lines[4].ToName.str()).trimmed(), QString("A001"));
        Command("PlotCaveBtn")->trigger();
        TKvisPlotForm1* plot = nullptr;
        for (QMdiSubWindow* sub : rig.Form->MdiArea->subWindowList())
            if (auto* p = qobject_cast<TKvisPlotForm1*>(sub->widget()))
                plot = p;
        QVERIFY(plot != nullptr);
        // The loop's last shot ends at A001; its own line has no profile.
        plot->Interaction.SelectedLine = 4;
        plot->findChild<QAction*>("NodeCADEdit1")->trigger();
        QVERIFY(Cad() != nullptr && Cad()->isVisible());
        QCOMPARE(Cad()->CurrentStation, 1);
        QCOMPARE(Cad()->S.CadPoly.Count, 3);
        // A station that ends one shot only keeps its own line.
        plot->Interaction.SelectedLine = 3;
        plot->findChild<QAction*>("NodeCADEdit1")->trigger();
        QCOMPARE(Cad()->CurrentStation, 3);
    }
};

QTEST_MAIN(CadMainFormTest)
#include "CadMainFormTest.moc"
