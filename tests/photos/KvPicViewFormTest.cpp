// The photo viewer offscreen on the example cave: stepping, removing and saving, adding, names
// written on another system, damaged and huge pictures, and the plot's station menu.
#include "photos/KvPicViewForm.h"

#include "model/ProgramState.h"
#include "model/SurveyReader.h"
#include "model/SurveyWriter.h"
#include "plot/KvisPlotForm1.h"
#include "reduction/Processing.h"
#include "reduction/ReductionState.h"
#include "support/TestWindowLinks.h"
#include "support/WindowTestSupport.h"
#include "ui/ModelNotices.h"
#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include <QAction>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// One fixed clock serves every survey read, processed and written, so results do not depend on the
// time of the run.
const FixedClock kClock("09.12.2026 10:00:00");
// The example's pictures are copied beside the survey, so names stored relative to the survey file
// resolve there.
const char* const kPhotos[] = {"inngang.jpg", "inngang2.jpg",     "kvitsalen.jpg",
                               "sjakta.jpg",  "sinterstoyle.jpg", "sump.jpg"};

// Also keeps the open-picture dialog's filter.
class FilterDialogs : public ScriptedDialogs {
public:
    QString Filter;
    // Records the filter and then hands the call on, so the scripted file names are still given
    // out in order.
    QString OpenFileName(const QString& caption, const QString& dir,
                         const QString& filter) override {
        Filter = filter;
        return ScriptedDialogs::OpenFileName(caption, dir, filter);
    }
};

int LineOf(const char* toName, bool last = false) {
    int found = 0;
    for (int i = 1; i <= Cave.LineCount; ++i)
        if (Cave.Lines[static_cast<std::size_t>(i)].ToName == str4(toName)) {
            found = i;
            if (!last)
                break;
        }
    return found;
}

// A JPEG whose frame header claims width x height: decoding runs out of data long before.
QByteArray WithClaimedSize(QByteArray jpeg, int width, int height) {
    // In a baseline JPEG frame header, the marker FF C0 is followed by a two-byte length, a
    // one-byte precision, then height and width, each two bytes with the high byte first; offsets
    // 5 to 8 hold those. For 20000 = 0x4E20 the bytes are 0x4E and 0x20. Without such a marker the
    // result is empty, which the caller checks.
    const int sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return {};
    jpeg[sof + 5] = char(height >> 8);
    jpeg[sof + 6] = char(height & 0xFF);
    jpeg[sof + 7] = char(width >> 8);
    jpeg[sof + 8] = char(width & 0xFF);
    return jpeg;
}

} // namespace

// Each test slot runs between init and cleanup on a freshly read survey and a new viewer. The
// global Cave, CurrentFile and dialogs are shared with the code under test.
class PhotoViewerTest : public QObject {
    Q_OBJECT
    FilterDialogs dialogs;
    // Holds the copied survey folder and every file a test writes, and is removed along with the
    // test object.
    QTemporaryDir tmp;
    QString hule; // the data file's folder
    TKvPicViewForm* form = nullptr;

    QString Status() const { return form->StatusPanel->text(); }
    // A failed QVERIFY2 here returns only from Click; the slot is marked failed but goes on to its
    // next line.
    void Click(const char* button) {
        auto* b = form->findChild<QToolButton*>(button);
        QVERIFY2(b != nullptr, button);
        b->click();
    }
    void Trigger(const char* action) { form->findChild<QAction*>(action)->trigger(); }
    // Keeps the count and the has-photos flag in step with the list, since the model holds all
    // three.
    void SetPhotos(int line, const TPhotoArray& photos) {
        Tdatalinje& l = Cave.Lines[static_cast<std::size_t>(line)];
        l.Photos = photos;
        l.PhotoCount = static_cast<std::int32_t>(photos.size());
        l.HasPhotos = !photos.empty();
    }
    // Writes the global model as a survey file. On failure it returns the reason instead, so the
    // searches made on the result fail and show why.
    std::string WrittenFile() {
        const std::string out = ToFileName(tmp.filePath("out.grt"));
        const TWriteResult w = WriteSurveyFile(out, Cave, HeaderLine2, kClock);
        return w.Ok ? ReadBytes(FromFileName(out)).toStdString() : w.Reason;
    }

private slots:
    // Runs once: the survey and pictures are copied into a temporary folder, so removals and
    // additions never touch the examples.
    void initTestCase() {
        QVERIFY(tmp.isValid());
        hule = tmp.filePath("hule");
        QVERIFY(QDir().mkpath(hule));
        const QString examples = QStringLiteral(KV_SOURCE_DIR) + "/examples/";
        QVERIFY(QFile::copy(examples + "Kvitberghola.grt", hule + "/Kvitberghola.grt"));
        for (const char* p : kPhotos)
            QVERIFY(QFile::copy(examples + p, hule + "/" + p));
    }

    // Reads and processes the survey again for every test, so what one test removes or adds does
    // not reach the next. The modified flag is cleared so a test can see whether it gets set.
    void init() {
        dialogs.Clear();
        dialogs.Filter.clear();
        SetDialogs(&dialogs);
        CurrentFile = ToFileName(hule + "/Kvitberghola.grt");
        const TReadResult r = ReadSurveyFile(CurrentFile, Cave, HeaderLine2, kClock);
        QVERIFY2(r.Ok, r.Message.c_str());
        DataLoaded = true;
        ProcessCave(Cave, Summary, CurrentFile, kClock);
        Processed = true;
        ModelNotices().SetModified(false);
        form = new TKvPicViewForm;
        form->show();
    }

    // The form is deleted before the dialogs are unhooked, and any yes/no answers left over by a
    // test are dropped.
    void cleanup() {
        dialogs.YesNoAnswers.clear();
        delete form;
        form = nullptr;
        SetDialogs(nullptr);
    }

    // The first station, A001, holds two photos. Stepping past either end keeps the current index,
    // and no question or notice is raised.
    void steppingStopsAtBothEnds() {
        QCOMPARE(KvPicViewForm(), form);
        form->SetUpPhotos(1);
        QCOMPARE(form->PicName, QString("inngang.jpg"));
        QCOMPARE(Status(),
                 QString("inngang.jpg      (320 x 240) pixels     (2 Photos   at StationA001)"));
        QCOMPARE(form->windowTitle(), hule + "/inngang.jpg");
        QCOMPARE(form->ComboBox1->count(), 2);
        QCOMPARE(form->ComboBox1->itemText(1), QString("inngang2.jpg"));

        // The buttons step the way their arrows point and stop at either end.
        Click("PrevBtn"); // "<" on the first picture
        QCOMPARE(form->CurPic, 0);
        QCOMPARE(form->PicName, QString("inngang.jpg"));
        Click("NextBtn");
        QCOMPARE(form->PicName, QString("inngang2.jpg"));
        Click("NextBtn"); // ">" on the last picture
        QCOMPARE(form->CurPic, 1);
        QCOMPARE(form->PicName, QString("inngang2.jpg"));
        QVERIFY(form->BitImage->isVisible());
        Click("FirstBtn");
        QCOMPARE(form->PicName, QString("inngang.jpg"));
        Click("LastBtn");
        QCOMPARE(form->PicName, QString("inngang2.jpg"));
        QVERIFY(dialogs.Asked.isEmpty());

        QCOMPARE(form->findChild<QToolButton*>("NextBtn")->text(), QString(">"));
        QCOMPARE(form->findChild<QToolButton*>("NextBtn")->toolTip(), QString("next"));
        QCOMPARE(form->findChild<QToolButton*>("PrevBtn")->text(), QString("<"));
        QCOMPARE(form->findChild<QToolButton*>("PrevBtn")->toolTip(), QString("previous"));
        QCOMPARE(form->findChild<QToolButton*>("FitButn")->toolTip(), QString("Maximize picture"));
        QCOMPARE(form->findChild<QToolButton*>("ScrollBtn")->toolTip(),
                 QString("Fit Image to window"));

        // Full size gives scroll bars in a small window; fitting takes them away.
        form->resize(200, 150);
        // FitButn shows the picture at its own size, 320 × 240, which is larger than the 200 × 150
        // window; ScrollBtn then scales it to the viewport's width.
        Click("FitButn");
        QCOMPARE(form->BitImage->size(), QSize(320, 240));
        Click("ScrollBtn");
        QVERIFY(form->BitImage->width() <= form->ScrollBox1->viewport()->width());
    }

    // Removing the shown picture empties the view. The status keeps the last size but takes the
    // count, now 1, from the model, and a second removal with nothing shown leaves the remaining
    // entry.
    void removingAndSavingStoresTheShorterList() {
        form->SetUpPhotos(1);
        Trigger("RemoveImage1");
        QVERIFY(!form->PicShown());
        QVERIFY(!form->BitImage->isVisible());
        // Stored at once: the count is the model's.
        QCOMPARE(Status(),
                 QString("    Empty        (320 x 240) pixels     (1 Photos   at StationA001)"));
        QVERIFY(ModelNotices().Modified());
        QCOMPARE(form->ComboBox1->count(), 1);
        QCOMPARE(form->ComboBox2->itemText(0), QString("inngang2.jpg"));
        Trigger("RemoveImage1"); // nothing is shown: nothing more goes
        QCOMPARE(form->Lists.Count(), 1u);

        // Exit raises no yes/no question because the removal has already been stored.
        Trigger("Exit1");
        QVERIFY(dialogs.TextsOf("YesNo").isEmpty()); // nothing is left to ask about
        const Tdatalinje& line = Cave.Lines[1];
        QCOMPARE(line.Photos, TPhotoArray{"inngang2.jpg"});
        QCOMPARE(line.PhotoCount, 1);
        QVERIFY(line.HasPhotos);

        // In the file, the station's photo block (a count, then each name) stands before the shot
        // line A001 A002, and another station's block with kvitsalen.jpg is written unchanged.
        // Reading the file back gives the one remaining name.
        const std::string file = WrittenFile();
        QVERIFY2(file.find("\r\n$    1\r\n$   inngang2.jpg\r\nA001 A002") != std::string::npos,
                 file.c_str());
        QVERIFY(file.find("$   inngang.jpg") == std::string::npos);
        QVERIFY(file.find("$    1\r\n$   kvitsalen.jpg\r\n") != std::string::npos);
        TKviste again;
        std::string header2;
        QVERIFY(ReadSurveyFile(ToFileName(tmp.filePath("out.grt")), again, header2, kClock).Ok);
        QCOMPARE(again.Lines[1].Photos, TPhotoArray{"inngang2.jpg"});
    }

    // After a removal the model holds the shorter list before any close. Closing, reopening and
    // setting up another station store nothing more and ask nothing.
    void changesReachTheModelAtOnce() {
        form->SetUpPhotos(1);
        Trigger("RemoveImage1");
        QCOMPARE(Cave.Lines[1].Photos, TPhotoArray{"inngang2.jpg"});
        // Closing or switching stations asks nothing and keeps what was stored.
        form->close();
        form->show();
        const int sump = LineOf("E005");
        form->SetUpPhotos(sump);
        QVERIFY(dialogs.TextsOf("YesNo").isEmpty());
        QCOMPARE(Cave.Lines[1].PhotoCount, 1);
        QCOMPARE(Cave.Lines[static_cast<std::size_t>(sump)].PhotoCount, 1);
        QCOMPARE(form->PicName, QString("sump.jpg"));
    }

    // A picture that cannot be read shows a placeholder and is the entry a removal takes.
    void missingPictureIsShownAndRemoved() {
        // The viewer sorts the names, so the missing gone.jpg is at index 0. It counts as shown,
        // with a placeholder, "not found" in the title and a 0 × 0 size, and removal takes it
        // rather than a neighbour.
        SetPhotos(1, {"inngang.jpg", "gone.jpg", "inngang2.jpg"});
        form->SetUpPhotos(1); // sorted: gone, inngang, inngang2
        QVERIFY(dialogs.Asked.isEmpty());
        QCOMPARE(form->CurPic, 0);
        QCOMPARE(form->PicName, QString("gone.jpg"));
        QVERIFY(form->PicShown());
        QVERIFY(form->BitImage->isVisible());
        QVERIFY(form->windowTitle().contains("not found"));
        QVERIFY(Status().startsWith("gone.jpg      (0 x 0) pixels"));
        Click("NextBtn");
        QCOMPARE(form->PicName, QString("inngang.jpg"));
        Click("PrevBtn");
        QCOMPARE(form->PicName, QString("gone.jpg"));
        Trigger("RemoveImage1");
        QCOMPARE(Cave.Lines[1].Photos, (TPhotoArray{"inngang.jpg", "inngang2.jpg"}));

        // A failed load while stepping leaves the failed entry current, not the one before.
        SetPhotos(1, {"a.jpg", "inngang.jpg", "zz-missing.jpg"});
        // zz-missing.jpg sorts last. After LastBtn fails to load it, the index stays 2, so the
        // removal takes that entry.
        form->SetUpPhotos(1);
        Click("LastBtn");
        QCOMPARE(form->CurPic, 2);
        Trigger("RemoveImage1");
        QCOMPARE(Cave.Lines[1].Photos, (TPhotoArray{"a.jpg", "inngang.jpg"}));
    }

    // Another survey read while the viewer is open: the old station's lists go, nothing is
    // stored into the new survey under the old line number.
    void followsAnotherSurvey() {
        form->SetUpPhotos(LineOf("A015"));
        TKviste other;
        other.LineCount = 2;
        other.Lines.resize(3);
        other.Lines[1].ToName = str4("X1");
        other.Lines[2].ToName = str4("X2");
        Cave = other;
        ModelNotices().NotifyModelReplaced();
        QCOMPARE(form->PicStation, 1);
        QCOMPARE(form->Lists.Count(), 0u);
        QVERIFY(!form->BitImage->isVisible());
        QVERIFY2(Status().contains("at StationX1"), qPrintable(Status()));
        Cave.LineCount = 0;
        Cave.Lines.resize(1);
        ModelNotices().NotifyModelReplaced();
        QCOMPARE(form->PicStation, 0);
        dialogs.FileNames = {hule + "/sump.jpg"};
        Trigger("NewImage1");
        QCOMPARE(dialogs.TextsOf("Warning").size(), 1);
        QVERIFY(!Cave.Lines[0].HasPhotos);
    }

    void addingPictures() {
        // A missing file is reported and not added.
        const int hall = LineOf("A015");
        // The hall, A015, holds kvitsalen.jpg. A chosen file that does not exist gives one notice
        // naming its path and leaves both the list and the shown picture as they were.
        form->SetUpPhotos(hall);
        QCOMPARE(form->PicName, QString("kvitsalen.jpg"));
        dialogs.FileNames = {tmp.filePath("nope.jpg")};
        Trigger("NewImage1");
        QCOMPARE(dialogs.TextsOf("Notice"), QStringList{tmp.filePath("nope.jpg") + " not found"});
        QCOMPARE(form->Lists.Count(), 1u);
        QCOMPARE(form->PicName, QString("kvitsalen.jpg"));
        // The filter offers the formats this build can load, JPEG among them.
        QVERIFY(dialogs.Filter.startsWith("All pictures ("));
        QVERIFY(dialogs.Filter.contains("*.jpg *.JPG"));
        QVERIFY(QImageReader::supportedImageFormats().contains("jpeg"));
        QVERIFY(!dialogs.Filter.contains("*.txt"));
        // With the viewer closed, adding still works on the hall. A file outside the survey folder
        // is stored once, under its full name.
        form->close();
        QVERIFY(dialogs.TextsOf("YesNo").isEmpty());

        // A picture outside the survey's folder keeps its full name.
        QVERIFY(QFile::copy(hule + "/sump.jpg", tmp.filePath("outside.jpg")));
        dialogs.FileNames = {tmp.filePath("outside.jpg")};
        Trigger("NewImage1");
        QVERIFY(std::count(Cave.Lines[static_cast<std::size_t>(hall)].Photos.begin(),
                           Cave.Lines[static_cast<std::size_t>(hall)].Photos.end(),
                           ToFileName(tmp.filePath("outside.jpg"))) == 1);
        Trigger("RemoveImage1");

        // An added picture is shown and is the one a removal takes.
        form->show();
        // The added picture becomes current in both lists, so the next removal takes it and leaves
        // the hall with kvitsalen.jpg alone.
        form->SetUpPhotos(hall);
        const QString sump = hule + "/sump.jpg";
        dialogs.FileNames = {sump};
        Trigger("NewImage1");
        QCOMPARE(form->PicName, QString("sump.jpg"));
        QCOMPARE(form->ComboBox1->itemText(form->CurPic), QString("sump.jpg"));
        QCOMPARE(form->ComboBox2->itemText(form->CurPic), QString("sump.jpg"));
        Trigger("RemoveImage1");
        QCOMPARE(form->Lists.Names(), std::vector<std::string>{"kvitsalen.jpg"});

        // A station without photos gets its first.
        const int plain = LineOf("A002");
        // A002 has no photos: the status shows Empty, 0 × 0 and 0 Photos, and the first added
        // picture creates its list. A file inside the survey folder is stored by its name relative
        // to the survey file, and saving writes a block with count 1.
        form->SetUpPhotos(plain);
        QCOMPARE(Status(),
                 QString("    Empty        (0 x 0) pixels     (0 Photos   at StationA002)"));
        QVERIFY(!form->BitImage->isVisible());
        dialogs.FileNames = {sump};
        Trigger("NewImage1");
        form->close();
        const Tdatalinje& line = Cave.Lines[static_cast<std::size_t>(plain)];
        // Inside the survey's folder: stored relative to the survey file.
        QCOMPARE(line.Photos, TPhotoArray{"sump.jpg"});
        QVERIFY(line.HasPhotos);
        const std::string file = WrittenFile();
        QVERIFY(file.find("$    1\r\n$   sump.jpg\r\n") != std::string::npos);
    }

    // The stored names use backslashes, and one has a drive letter. The relative one is resolved
    // from the survey folder to tmp/foto/x.jpg. The absolute one, with a folder that does not
    // exist here and an upper-case name, still opens hule/sump.jpg. Sorting puts ".." first,
    // neither name is rewritten, and no notice or question is raised.
    void namesFromAnotherSystemAreFound() {
        QVERIFY(QDir().mkpath(tmp.filePath("foto")));
        QFile::remove(tmp.filePath("foto/x.jpg"));
        QVERIFY(QFile::copy(hule + "/sjakta.jpg", tmp.filePath("foto/x.jpg")));
        const TPhotoArray stored{"C:\\Huler\\Kvit\\SUMP.JPG", "..\\foto\\x.jpg"};
        SetPhotos(2, stored);
        form->SetUpPhotos(2);
        QVERIFY(dialogs.TextsOf("Notice").isEmpty());
        QCOMPARE(form->PicName, QString("x.jpg")); // ".." sorts before "C:"
        QVERIFY(form->PicShown());
        Click("LastBtn");
        QCOMPARE(form->PicName, QString("SUMP.JPG"));
        QCOMPARE(form->windowTitle(), hule + "/sump.jpg");
        QVERIFY(dialogs.TextsOf("Notice").isEmpty());
        form->close();
        QCOMPARE(Cave.Lines[2].Photos, stored); // never rewritten
        QVERIFY(dialogs.Asked.isEmpty());

        // The survey file spells names in Windows-1252; the disk here in UTF-8.
        const QString stoyle = hule + QString::fromUtf8("/st\u00f8yle.jpg");
        QVERIFY(QFile::copy(hule + "/sinterstoyle.jpg", stoyle));
        // The stored byte name must open the UTF-8 file, and the list shows it decoded. Adding the
        // same file, with a yes ready for the dialog, stores the name in Windows-1252 again.
        SetPhotos(2, {"st\xF8yle.jpg"});
        form->show();
        form->SetUpPhotos(2);
        QVERIFY(form->PicShown());
        QCOMPARE(form->ComboBox1->itemText(0), QString::fromUtf8("st\u00f8yle.jpg"));
        dialogs.FileNames = {stoyle};
        dialogs.YesNoAnswers = {true};
        Trigger("NewImage1");
        form->close();
        QCOMPARE(Cave.Lines[2].Photos[0], EncodeWindows1252(QString::fromUtf8("st\u00f8yle.jpg")));
    }

    // Four damaged files and one good one sort as broken, empty, head, inngang, text. Only the
    // first is loaded on setup, so one notice names broken.jpg with a reason after the path.
    void damagedPicturesGiveTheirMessage() {
        const QByteArray jpeg = ReadBytes(hule + "/kvitsalen.jpg");
        QVERIFY(WriteBytes(hule + "/broken.jpg", jpeg.left(jpeg.size() / 2)));
        QVERIFY(WriteBytes(hule + "/head.jpg", jpeg.left(120)));
        QVERIFY(WriteBytes(hule + "/text.jpg", "not a picture\r\n"));
        QVERIFY(WriteBytes(hule + "/empty.jpg", ""));
        SetPhotos(2, {"broken.jpg", "empty.jpg", "head.jpg", "inngang.jpg", "text.jpg"});

        form->SetUpPhotos(2);
        const QStringList notices = dialogs.TextsOf("Notice");
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].startsWith(hule + "/broken.jpg: ") &&
                     notices[0].size() > (hule + "/broken.jpg: ").size(),
                 qPrintable(notices[0]));

        // A picture that cannot be read is shown as a placeholder, each with its reason, and is
        // the entry a removal would take.
        form->ComboBox1Select(3);
        // Selecting index 3 shows the good picture. Each bad file, once selected, becomes current,
        // stays in the list and gives exactly one notice with its path and a non-empty reason.
        QCOMPARE(form->PicName, QString("inngang.jpg"));
        for (const char* bad : {"text.jpg", "empty.jpg", "head.jpg"}) {
            dialogs.Clear();
            form->ComboBox1Select(form->ComboBox1->findText(bad));
            QCOMPARE(form->PicName, QString(bad));
            QCOMPARE(form->CurPic, form->ComboBox1->findText(bad));
            const QStringList said = dialogs.TextsOf("Notice");
            const QString prefix = hule + "/" + bad + ": ";
            QVERIFY2(said.size() == 1 && said[0].startsWith(prefix) &&
                         said[0].size() > prefix.size(),
                     qPrintable(said.join('|')));
        }
        QVERIFY(form->BitImage->isVisible());
    }

    void hugePictureIsShownScaled() {
        // The frame header claims 20000 × 20000 while the data is that of a smaller picture. The
        // status shows the claimed size, and the shown image is scaled to at most 2500 on each
        // side.
        const QByteArray huge = WithClaimedSize(ReadBytes(hule + "/inngang.jpg"), 20000, 20000);
        QVERIFY(!huge.isEmpty());
        QVERIFY(WriteBytes(hule + "/huge.jpg", huge));
        SetPhotos(2, {"huge.jpg"});
        form->SetUpPhotos(2);
        QVERIFY(form->PicShown());
        QVERIFY2(Status().contains("(20000 x 20000) pixels"), qPrintable(Status()));
        const QImage& shown = form->BitImage->Picture();
        QVERIFY(shown.width() > 0 && shown.width() <= 2500 && shown.height() <= 2500);
    }

    void imagesDropDown() {
        // The drop-down is an action hidden until Images1 shows it, opening on "   Select below".
        // It hides again after a choice made by selection or Return, after Escape, and when the
        // File menu is about to show.
        form->SetUpPhotos(1);
        QAction* combo = form->findChild<QAction*>("ComboBox1Action");
        QVERIFY(!combo->isVisible());
        Trigger("Images1");
        QVERIFY(combo->isVisible());
        QCOMPARE(form->ComboBox1->currentText(), QString("   Select below"));
        form->ComboBox1Select(1);
        QCOMPARE(form->PicName, QString("inngang2.jpg"));
        QVERIFY(!combo->isVisible());

        Trigger("Images1");
        form->ComboBox1->setCurrentIndex(0);
        QTest::keyClick(form->ComboBox1, Qt::Key_Return);
        QCOMPARE(form->PicName, QString("inngang.jpg"));
        QVERIFY(!combo->isVisible());
        Trigger("Images1");
        QTest::keyClick(form->ComboBox1, Qt::Key_Escape);
        QVERIFY(!combo->isVisible());
        Trigger("Images1");
        emit form->File1->aboutToShow();
        QVERIFY(!combo->isVisible());
    }

    void plotOpensTheViewerAndMarksPhotoStations() {
        delete form; // the plot makes its own when the program has none
        form = nullptr;
        QVERIFY(KvPicViewForm() == nullptr);
        TKvisPlotForm1 plot;
        TTestWindowLinks links;
        links.Owner = &plot;
        plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plot));
        // After these two clicks, a station with photos is drawn in fuchsia on the plot's surface
        // image.
        plot.StationsBtnClick();
        plot.ShowPhotoStationBtnClick();
        const int hall = LineOf("A015");
        const TScreenPoint s = Cave.Lines[static_cast<std::size_t>(hall)].ScreenPos;
        const QColor fuchsia(255, 0, 255);
        // The symbol round the hall, whichever of its shots' symbols lies on top.
        auto fuchsiaNear = [&](const TScreenPoint& c) {
            // Counts fuchsia pixels in the 5 × 5 square centred on c.
            int n = 0;
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy)
                    n += plot.Surface->Image.pixelColor(c.X + dx, c.Y + dy) == fuchsia;
            return n;
        };
        QVERIFY(fuchsiaNear(s) > 0);
        const TScreenPoint p = Cave.Lines[2].ScreenPos; // no photos
        QVERIFY(plot.Surface->Image.pixelColor(p.X, p.Y + 3) != fuchsia);

        // The right button picks the loop's last shot to the hall, whose line holds no photos.
        const int closing = LineOf("A015", true);
        QVERIFY(closing > hall);
        // Photos1 is enabled for the selected closing shot and opens a viewer, made by the plot,
        // on the hall's picture kvitsalen.jpg.
        plot.Interaction.SelectedLine = closing;
        QVERIFY(plot.Photos1->isEnabled());
        plot.Photos1->trigger();
        form = KvPicViewForm();
        QVERIFY(form != nullptr);
        QVERIFY(form->isVisible());
        QCOMPARE(form->PicName, QString("kvitsalen.jpg"));

        // Its last photo removed (stored at once), the hall is no longer marked.
        Trigger("RemoveImage1");
        form->close();
        // Once the removal is stored, the hall's flag is cleared and no fuchsia remains around its
        // point.
        QVERIFY(!Cave.Lines[static_cast<std::size_t>(hall)].HasPhotos);
        QCOMPARE(fuchsiaNear(s), 0);
        form = nullptr; // owned by the plot
    }

    // With KV_SCREENSHOT set: a picture of the viewer on the hall, for looking at.
    void screenshot() {
        // The first picture goes to the path given in KV_SCREENSHOT. The other two replace ".png"
        // in that path, so a path ending in .png gives three distinct files.
        const QByteArray path = qgetenv("KV_SCREENSHOT");
        if (path.isEmpty())
            QSKIP("KV_SCREENSHOT not set");
        form->resize(560, 400);
        form->SetUpPhotos(LineOf("A015"));
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTest::qWait(200);
        QVERIFY(form->grab().save(QString::fromLocal8Bit(path)));
        // The entrance's two photos, the second shown and the list opened.
        form->SetUpPhotos(1);
        Click("NextBtn");
        Trigger("Images1");
        QTest::qWait(200);
        QVERIFY(form->grab().save(QString::fromLocal8Bit(path).replace(".png", "-images.png")));
        // A picture whose file is gone.
        form->ComboBox1Escape();
        // The backslash name points at no file in the survey folder, so this picture shows the
        // placeholder.
        SetPhotos(1, {"inngang.jpg", "Bilder\\gone.jpg"});
        form->SetUpPhotos(1);
        QTest::qWait(200);
        QVERIFY(form->grab().save(QString::fromLocal8Bit(path).replace(".png", "-missing.png")));
    }
};

QTEST_MAIN(PhotoViewerTest)
#include "KvPicViewFormTest.moc"
