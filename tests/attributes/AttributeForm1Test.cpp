// The attribute dialog offscreen, opened from a plot: editing, applying, the file and the sets.
#include "attributes/AttributeForm1.h"

#include "attributes/AttributeFile.h"
#include "model/ProgramState.h"
#include "plot/KvisPlotForm1.h"
#include "reduction/ReductionState.h"
#include "support/TestWindowLinks.h"
#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include "plot/RecordingCanvas.h"
#include "support/WindowTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

// Legs going east from the start, named so that the prefixes are AB, Ac and none (7X).
const char* const kFromNames[] = {"AB01", "AB01", "AB02", "Ac01", "Ac02", "7X01", "7X02"};
// Line i runs from kFromNames[i-1] to kToNames[i-1]; the first pair, AB01 to AB01, is the start
// line. The grid counts the from-names: AB three times, Ac twice.
const char* const kToNames[] = {"AB01", "AB02", "Ac01", "Ac02", "7X01", "7X02", "7X03"};

void MakeCave() {
    Cave = TKviste{};
    Cave.CaveName = "Fargehola";
    const int n = static_cast<int>(std::size(kFromNames));
    Cave.Lines.assign(static_cast<std::size_t>(n) + 1, Tdatalinje{});
    Cave.LineCount = n;
    for (int i = 1; i <= n; ++i) {
        Tdatalinje& l = Cave.Lines[static_cast<std::size_t>(i)];
        l.FromName = str4(kFromNames[i - 1]);
        l.ToName = str4(kToNames[i - 1]);
        l.Length = i == 1 ? 0 : 10;
        l.Pos = TVec3{10.0 * (i - 1), 5.0 * (i % 2), 0};
    }
    ComputeStatistics(Cave, Summary);
    DataLoaded = true;
    Processed = true;
}

// The pen of every centre line the plot draws, by the line's to-station.
std::map<std::string, TPlotPen> DrawnLegs(TKvisPlotForm1& plot) {
    // Replays PlottPolygon into a recording canvas with the plot's own view, switches and colours.
    // Each recorded "line" call is then tied to the cave lines whose station projects onto its
    // first point. Legs that were not drawn are missing from the map, which is how the tests see
    // hidden lines.
    TRecordingCanvas canvas;
    const TStationIndex index(Cave);
    TPlotPass pass{canvas, Cave, plot.View, plot.Switches, plot.PlotColors, index};
    PlottPolygon(pass);
    // A leg ends where its line's station is drawn; match the end pixel to the to-station.
    std::map<std::string, TPlotPen> legs;
    for (const TCanvasCall& c : canvas.Of("line"))
        for (int i = 1; i <= Cave.LineCount; ++i) {
            TVec3 r;
            std::int32_t x, y;
            ViewPoint(plot.View, Cave.Lines[static_cast<std::size_t>(i)].Pos, r);
            ToScreen(plot.View, r.X, r.Y, x, y);
            // Exact pixel equality is enough, because both sides go through the same ViewPoint and
            // ToScreen.
            if (x == c.X1 && y == c.Y1)
                legs[Cave.Lines[static_cast<std::size_t>(i)].ToName.str()] = c.Pen;
        }
    return legs;
}

// Counts the pixels whose RGB equals colour. Masking with 0xFFFFFF drops the alpha byte, so a
// pixel matches whatever its alpha is.
int PixelsOf(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

} // namespace

// QTest creates one instance and runs every slot on it, so dir and links last across tests. form
// is the dialog's single instance; cleanup deletes only plot.
class AttributeFormTest : public QObject {
    Q_OBJECT
    ScriptedDialogs dialogs;
    TTestWindowLinks links;
    QTemporaryDir dir;
    TKvisPlotForm1* plot = nullptr;
    TAttributeForm1* form = nullptr;

    // The attribute file beside CurrentFile: cave.grt in the same folder gets cave.atr.
    QString AtrPath() const { return dir.filePath("cave.atr"); }

    // The plot is shown and exposed before the menu action fires, so its surface exists to be
    // redrawn when a set is applied. The SetAttributes1 action is expected to leave the dialog's
    // instance visible.
    void Open() {
        plot = new TKvisPlotForm1;
        links.Owner = plot;
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot));
        plot->findChild<QAction*>("SetAttributes1")->trigger();
        form = TAttributeForm1::Instance();
        QVERIFY(form);
        QVERIFY(form->isVisible());
    }
    // A cell without an item reads as an empty string.
    QString Cell(int row, int column) const {
        const QTableWidgetItem* item = form->PrefixStringGrid->item(row, column);
        return item ? item->text() : QString();
    }

private slots:
    // Runs before each test. dir is shared by every test, so the cave.atr left by an earlier one
    // is removed. The dialog answers, the cave, the survey path and the sets all start fresh.
    void init() {
        QVERIFY(dir.isValid());
        QFile::remove(AtrPath());
        dialogs = ScriptedDialogs{};
        SetDialogs(&dialogs);
        MakeCave();
        CurrentFile = dir.filePath("cave.grt").toStdString();
        AttributeSets.clear();
        CurrentSet = 0;
    }
    void cleanup() {
        delete plot;
        plot = nullptr;
        form = nullptr;
        SetDialogs(nullptr);
    }

    // The 7X names have no letter prefix, so no row is made for them. Columns 2 to 6 hold the set
    // name, the visible flag, the colour, the style and the width.
    void gridListsPrefixesWithDefaultSet() {
        Open();
        QCOMPARE(form->windowTitle(), QString("Prefix Analysis"));
        QCOMPARE(form->PrefixStringGrid->rowCount(), 2);
        QCOMPARE(Cell(0, 0), QString("AB"));
        QCOMPARE(Cell(0, 1), QString("3"));
        QCOMPARE(Cell(1, 0), QString("Ac"));
        QCOMPARE(Cell(1, 1), QString("2"));
        QCOMPARE(Cell(1, 2) + " " + Cell(1, 3) + " " + Cell(1, 4) + " " + Cell(1, 5) + " " +
                     Cell(1, 6),
                 QString("Default true 65535 psSolid 1"));
        QCOMPARE(form->AliasEdit1->text(), QString("Default"));
        QVERIFY(dialogs.Asked.isEmpty());
    }

    void pickedPrefixesTakeColourStyleWidthAndThePlotDrawsThem() {
        Open();
        // A double click on a prefix puts it in the selected list; the colour, style and width
        // buttons below act on that list only.
        form->PrefixStringGridDblClick(0, 0); // AB
        QCOMPARE(form->PrefixListBox1->count(), 1);
        // The colour is stored with red in the lowest byte: QColor(255, 0, 0) shows in the grid as
        // 0x0000FF, which is 255.
        dialogs.ColourAnswers = {QColor(255, 0, 0)};
        form->ColorPanel2->click();
        form->Button1->click();
        QVERIFY(form->LineStyleComboBox->isVisible());
        QCOMPARE(form->LineStyleComboBox->currentText(), QString()); // shows "Linestyle"
        form->LineStyleComboBox->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it by hand.
        emit form->LineStyleComboBox->activated(2);
        form->WidthButton->click();
        form->WidthSpinEdit2->setValue(3);
        QCOMPARE(Cell(0, 4), QString::number(0x0000FF));
        QCOMPARE(Cell(0, 5), QString("psDot"));
        QCOMPARE(Cell(0, 6), QString("3"));
        QCOMPARE(Cell(1, 5), QString("psSolid")); // not selected, not changed

        // Ac excluded through the grid's own true/false list.
        form->PrefixStringGridSelectCell(1, 3);
        QVERIFY(form->ComboBox1->isVisible());
        emit form->ComboBox1->activated(1);
        QVERIFY(!form->ComboBox1->isVisible());
        QCOMPARE(Cell(1, 3), QString("false"));

        form->ApplyButton1->click();
        QVERIFY(!form->isVisible());
        QVERIFY(QFile::exists(AtrPath()));

        const std::map<std::string, TPlotPen> legs = DrawnLegs(*plot);
        const TPlotPen red{0x000000FF, kPenDot, 3};
        // The pen follows the from-station's prefix: AB02's leg starts at AB01, and Ac01's leg
        // starts at AB02, so both are red.
        QCOMPARE(legs.count("AB02"), 1u);
        QVERIFY(legs.at("AB02") == red); // AB01 -> AB02
        QVERIFY(legs.at("Ac01") == red); // AB02 -> Ac01
        // Ac02's leg starts at Ac01, and Ac is excluded, so it is not drawn.
        QCOMPARE(legs.count("Ac02"), 0u);
        QCOMPARE(legs.count("7X01"), 0u); // Ac02 -> 7X01 is hidden with Ac
        // The blank item of the default set hides the names without a letter prefix.
        QCOMPARE(legs.count("7X02"), 0u);
        // Lines[6] is the leg 7X01 to 7X02, so the hiding is in the model and not only in the
        // drawing.
        QVERIFY(!Cave.Lines[6].Visible);
        // The window itself was redrawn with the new pen.
        QVERIFY(PixelsOf(plot->Surface->Image, qRgb(255, 0, 0)) > 0);
    }

    void inCellEditorsChangeOnlyTheirRow() {
        Open();
        form->PrefixStringGridDblClick(0, 0); // selected prefixes play no part in cell editing
        // Column 5 opens the style editor on the current value. GridEdit stays true until
        // LineStyleComboBoxExit, and a change touches only row 1.
        form->PrefixStringGridSelectCell(1, 5);
        QVERIFY(form->GridEdit);
        QVERIFY(form->LineStyleComboBox->isVisible());
        QCOMPARE(form->LineStyleComboBox->currentText(), QString("psSolid"));
        emit form->LineStyleComboBox->activated(4);
        QCOMPARE(Cell(1, 5), QString("psDashDotDot"));
        QCOMPARE(Cell(0, 5), QString("psSolid"));
        form->LineStyleComboBoxExit();
        QVERIFY(!form->GridEdit);

        form->PrefixStringGridSelectCell(1, 6);
        QCOMPARE(form->WidthSpinEdit2->value(), 1);
        form->WidthSpinEdit2->setValue(6);
        form->WidthSpinEdit2Exit();
        QCOMPARE(Cell(1, 6), QString("6"));
        QCOMPARE(Cell(0, 6), QString("1"));

        dialogs.ColourAnswers = {QColor(0, 255, 0)};
        // A double click on a colour cell asks for a colour for that row only; green, 0x00FF00, is
        // stored as 65280.
        form->PrefixStringGridDblClick(1, 4);
        QCOMPARE(Cell(1, 4), QString::number(0x00FF00));

        form->AliasEdit1->setText("Grønn");
        QTest::keyClick(form->AliasEdit1, Qt::Key_Return);
        QCOMPARE(Cell(0, 2), QString("Grønn"));

        // Lines[4] is the leg Ac01 to Ac02. It keeps colour 0x0000FFFF and style 0 even though the
        // Ac row now holds green and style 4, so this button applies no pens.
        form->ExcludeBtn->click();
        // Exclusions only: colours, styles and widths stay, nothing is hidden (all visible).
        QCOMPARE(Cave.Lines[4].PenStyle, 0);
        QCOMPARE(Cave.Lines[4].Colour, 0x0000FFFFu);
        QVERIFY(Cave.Lines[4].Visible);
        const QByteArray saved = ReadBytes(AtrPath());
        // The Ac record reads 65280, style code 4 (the combo index chosen), width 6 and 1. The
        // name is written as the single Windows-1252 byte 0xF8.
        QVERIFY(
            saved.startsWith("1\r\nGr\xF8nn\r\n2\r\nAB\r\n65535 0 1 1\r\nAc\r\n65280 4 6 1\r\n"));
    }

    void deleteFileAnsweredNoKeepsTheFileAndResetsTheSet() {
        // Style code 9 has no name in the style list, so the grid shows "UnKnown".
        TAttributs set = DefaultSet({{"AB", 3}, {"Ac", 2}});
        set.Items[0].Colour = 255;
        set.Items[1].PenStyle = 9; // a code without a name
        set.SetName = "Mine";
        SaveAttributFile(AtrPath().toStdString(), {set});
        const QByteArray before = ReadBytes(AtrPath());
        Open();
        QCOMPARE(Cell(0, 4), QString("255"));
        QCOMPARE(Cell(0, 2), QString("Mine"));
        QCOMPARE(Cell(1, 5), QString("UnKnown"));

        dialogs.YesNoAnswers = {false};
        // Answering no keeps the file's bytes, yet the grid still falls back to the default set.
        form->Button2->click();
        QCOMPARE(dialogs.TextsOf("YesNo"), QStringList{"Do you really want to delete cave.atr?"});
        QCOMPARE(ReadBytes(AtrPath()), before);
        QCOMPARE(Cell(0, 4), QString("65535"));
        QCOMPARE(Cell(0, 2), QString("Default"));

        dialogs.YesNoAnswers = {true};
        form->Button2->click();
        QVERIFY(!QFile::exists(AtrPath()));
        dialogs.Clear();
        // With the file gone, Button2 asks nothing and only shows the defaults.
        form->Button2->click(); // no file: no question, the defaults again
        QVERIFY(dialogs.TextsOf("YesNo").isEmpty());
    }

    void setNumberMakesNewSetsAndAllAreKeptAndSaved() {
        Open();
        dialogs.YesNoAnswers = {false};
        // A number past the last set asks for a new set. No refuses it: the spin box returns to 0
        // and no set is added.
        form->SpinEdit1->setValue(1);
        QCOMPARE(dialogs.TextsOf("YesNo"), QStringList{"New attribute set?"});
        QCOMPARE(form->SpinEdit1->value(), 0);
        QCOMPARE(AttributeSets.size(), 1u);

        dialogs.YesNoAnswers = {true};
        // The new set takes the next free index, 1, whatever number was typed.
        form->SpinEdit1->setValue(3); // the new set takes the next number
        QCOMPARE(AttributeSets.size(), 2u);
        QCOMPARE(CurrentSet, 1);
        QCOMPARE(form->SpinEdit1->value(), 1);
        form->AliasEdit1->setText("Second");
        // AliasEdit1Enter stores the typed name in the set; without it, switching sets would lose
        // "Second".
        form->AliasEdit1Enter();
        form->SpinEdit1->setValue(0); // an existing set is shown
        QCOMPARE(CurrentSet, 0);
        QCOMPARE(Cell(0, 2), QString("Default"));
        form->SpinEdit1->setValue(1);
        QCOMPARE(Cell(0, 2), QString("Second"));

        // "Apply All" applies the set shown and saves every set.
        form->PrefixStringGridSelectCell(1, 3);
        emit form->ComboBox1->activated(1); // Ac excluded in the second set only
        form->ApplyButton1->click();
        // Only set 1 excludes Ac, so the leg Ac01 to Ac02 (Lines[4]) is hidden while AB01 to AB02
        // (Lines[2]) stays visible.
        QVERIFY(!Cave.Lines[4].Visible);
        QVERIFY(Cave.Lines[2].Visible);
        TAttriButList read;
        std::int32_t current = 0;
        QVERIFY(::GetAttributFile(AtrPath().toStdString(), {}, read, current).Ok);
        QCOMPARE(read.size(), 2u);
        QCOMPARE(read[1].SetName, std::string("Second"));

        // Reopening from the menu keeps the current set and shows it.
        plot->findChild<QAction*>("SetAttributes1")->trigger();
        QCOMPARE(CurrentSet, 1);
        QCOMPARE(form->SpinEdit1->value(), 1);
        QCOMPARE(Cell(0, 2), QString("Second"));
        form->CancelButton1->click();
        // Cancel empties the grid down to one row and clears PrefixList, but AttributeSets and
        // CurrentSet survive.
        QCOMPARE(form->PrefixStringGrid->rowCount(), 1);
        QVERIFY(form->PrefixList.empty());
        QCOMPARE(AttributeSets.size(), 2u); // closing keeps every set
        QCOMPARE(CurrentSet, 1);
    }

    void unreadableFileIsReportedAndNotOverwrittenUnasked() {
        // In a folder whose name is not ASCII: the message shows it as the file system has it.
        QVERIFY(QDir(dir.path()).mkdir("Hål"));
        const QString atr = dir.filePath("Hål/cave.atr");
        // CurrentFile holds the path as file-system bytes, the way the core carries file names.
        CurrentFile = ToFileName(dir.filePath("Hål/cave.grt"));
        const QByteArray broken = "2\r\nDefault\r\n0\r\nAB\r\n65535 0 x 1\r\n";
        QVERIFY(WriteBytes(atr, broken));
        Open();
        const QStringList warnings = dialogs.TextsOf("Warning");
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(atr), qPrintable(warnings[0]));
        QVERIFY(warnings[0].contains("line 5"));
        QCOMPARE(Cell(0, 2), QString("Default")); // the default set is shown instead

        dialogs.YesNoAnswers = {false};
        // Applying over a file that could not be read asks first. No keeps the file byte for byte,
        // but the set is applied to the cave all the same.
        form->ApplyButton1->click();
        QCOMPARE(dialogs.TextsOf("YesNo").size(), 1);
        QCOMPARE(ReadBytes(atr), broken);
        QCOMPARE(Cave.Lines[2].Colour, 0x0000FFFFu); // applied all the same

        dialogs.Clear();
        dialogs.YesNoAnswers = {true};
        plot->findChild<QAction*>("SetAttributes1")->trigger();
        form->ApplyButton1->click();
        QVERIFY(ReadBytes(atr).startsWith("1\r\nDefault\r\n2\r\n"));
    }

    void linesAfterTheSetsAreReported() {
        QVERIFY(WriteBytes(AtrPath(), "1\r\nDefault\r\n-1\r\nSet 2\r\n0\r\n"));
        Open();
        const QStringList warnings = dialogs.TextsOf("Warning");
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains("from line 4 on"), qPrintable(warnings[0]));
        QCOMPARE(form->AliasEdit1->text(), QString("Default"));
    }

    void setsAreSavedForTheSurveyTheyWereLoadedFor() {
        Open();
        // Another survey is read while the dialog stays open.
        const QString other = dir.filePath("other.atr");
        // The sets were loaded for cave.grt. Switching CurrentFile afterwards does not redirect
        // the save, so other.atr keeps its bytes.
        QVERIFY(WriteBytes(other, "0\r\n"));
        CurrentFile = dir.filePath("other.grt").toStdString();
        form->ApplyButton1->click();
        QCOMPARE(ReadBytes(other), QByteArray("0\r\n"));
        QVERIFY(QFile::exists(AtrPath()));
    }

    void aLargeSurveyOpensWithAllItsPrefixes() {
        // Every prefix there can be: 52 one-letter and 2704 two-letter ones.
        const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        Cave = TKviste{};
        // Each of the 52 letters gives one name "a1" and 52 two-letter names, so 52 * 53 lines;
        // slot 0 stays empty.
        Cave.Lines.assign(52 * 53 + 1, Tdatalinje{});
        int i = 0;
        for (char a : letters) {
            Cave.Lines[static_cast<std::size_t>(++i)].FromName = str4(std::string{a, '1'});
            for (char b : letters)
                Cave.Lines[static_cast<std::size_t>(++i)].FromName = str4(std::string{a, b});
        }
        Cave.LineCount = i;
        Processed = false; // nothing to draw
        Open();
        QCOMPARE(form->PrefixStringGrid->rowCount(), 52 + 52 * 52);
        QCOMPARE(Cell(0, 0), QString("A"));
        // 53 is the A1 line plus the 52 lines whose names begin with A.
        QCOMPARE(Cell(0, 1), QString("53"));
        form->ApplyButton1->click();
        TAttriButList read;
        std::int32_t current = 0;
        QVERIFY(::GetAttributFile(AtrPath().toStdString(), {}, read, current).Ok);
        // The saved set holds one item more than the grid has rows: the blank item of the default
        // set.
        QCOMPARE(read[0].ItemCount, 52 + 52 * 52 + 1);
    }
};

// QTEST_MAIN creates the QApplication and runs the slots. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(AttributeFormTest)
#include "AttributeForm1Test.moc"
