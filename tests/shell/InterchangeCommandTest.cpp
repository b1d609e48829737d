// File > Open with Survex data and File > Export > Survex / Compass in the main window.
#include "support/MainFormRig.h"

#include "model/ProgramState.h"
#include "shell/MainForm.h"
#include "ui/UserDialogs.h"

#include <QAction>
#include <QFile>
#include <QtTest>

// Each test slot runs between init and cleanup, so every slot gets the rig freshly started and
// stops it afterwards; a failed Start fails the slot before its body runs.
class InterchangeCommandTest : public QObject {
    Q_OBJECT

private:
    TMainFormRig rig_;
    // These are references into the rig, so they must be declared after rig_; members are
    // initialised in declaration order.
    ScriptedDialogs& dialogs_ = rig_.Dialogs;
    std::unique_ptr<TMainForm>& form_ = rig_.Form;

    QString Path(const QString& name) const { return rig_.Path(name); }
    // Commands are fired through their QAction object names, the same actions the menus and
    // toolbar use.
    void Run(const QString& command) { form_->findChild<QAction*>(command)->trigger(); }
    QByteArray Bytes(const QString& name) const {
        QFile f(Path(name));
        // A missing or unreadable file gives an empty array, so any later contains check on it
        // fails.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init() { QVERIFY(rig_.Start()); }
    void cleanup() { rig_.Stop(); }

    void openSurvexThenExportWithItsNames() {
        // Two series with CRLF line ends: the upper one holds the fixed entrance, and an equate
        // outside both blocks joins upper.2 to lower.1.
        QVERIFY(WriteBytes(Path("cave.svx"), "*title \"Two series\"\r\n*begin upper\r\n"
                                             "*fix entrance 0 0 100\r\nentrance 2 10 90 -5\r\n"
                                             "*end upper\r\n*begin lower\r\n1 2 5 180 0\r\n"
                                             "*end lower\r\n*equate upper.2 lower.1\r\n"));
        // The queued name answers the file dialog that the open command raises.
        dialogs_.FileNames << Path("cave.svx");
        Run("OpenFileBtn");
        QVERIFY2(dialogs_.TextsOf("Warning").isEmpty(),
                 qPrintable(dialogs_.TextsOf("Warning").join('\n')));
        QVERIFY(DataLoaded && Processed);
        QCOMPARE(QString::fromStdString(Cave.CaveName), QString("Two series"));
        QCOMPARE(Cave.LineCount, 4); // the start line and three shots
        QVERIFY(QFile::exists(Path("cave.map.tsv")));
        QVERIFY(QFile::exists(Path("cave.krt")));

        dialogs_.FileNames << Path("back.svx");
        Run("ExportSurvexItem");
        QVERIFY(dialogs_.TextsOf("Warning").isEmpty());
        // The notice repeats the same four lines that were counted after the open.
        QCOMPARE(dialogs_.TextsOf("Notice").last(), "4 lines exported to: " + Path("back.svx"));
        const QByteArray svx = Bytes("back.svx");
        // On export, station names come back qualified by their series, and the fix keeps its
        // coordinates.
        QVERIFY2(svx.contains("*fix upper.entrance 0 0 100\r\n"), svx.constData());
        QVERIFY(svx.contains("*equate upper.2 lower.1\r\n"));

        dialogs_.FileNames << Path("back.dat");
        Run("ExportCompassItem");
        // Compass names hold at most 12 characters: a longer original gives way to the escape.
        const QByteArray dat = Bytes("back.dat");
        // "lower.1" has 7 characters, so it stays as written; "upper.entrance" has 14, so it must
        // not appear.
        QVERIFY(dat.contains(" lower.1 ") && !dat.contains("upper.entrance"));

        // Saved as a survey file, the map goes along.
        dialogs_.FileNames << Path("saved.grt");
        Run("SaveBtn");
        QVERIFY(QFile::exists(Path("saved.grt")));
        // The map file follows the new base name and matches the one made at open, byte for byte.
        QCOMPARE(Bytes("saved.map.tsv"), Bytes("cave.map.tsv"));

        // A write that fails says so and names the file.
        dialogs_.FileNames << Path("no/such/folder/x.svx");
        Run("ExportSurvexItem");
        // No warnings were raised earlier in this test, so this one is the failed write alone.
        QCOMPARE(dialogs_.TextsOf("Warning").size(), 1);
        QVERIFY(dialogs_.TextsOf("Warning")[0].startsWith("Could NOT write " +
                                                          Path("no/such/folder/x.svx")));
    }

    void refusedCommandIsNamedAndNothingIsLoaded() {
        QVERIFY(WriteBytes(Path("two.svx"), "*fix a 0 0 0\r\na b 5 0 0\r\n*fix b 5 0 0\r\n"));
        dialogs_.FileNames << Path("two.svx");
        Run("OpenFileBtn");
        const QStringList warnings = dialogs_.TextsOf("Warning");
        QVERIFY(!warnings.isEmpty());
        QVERIFY2(warnings[0].startsWith(Path("two.svx") + ":3: *fix: refused:"),
                 qPrintable(warnings[0]));
        QVERIFY(!DataLoaded);
        // After the refusal, no map file is made beside the data either.
        QVERIFY(!QFile::exists(Path("two.map.tsv")));
    }
};

QTEST_MAIN(InterchangeCommandTest)
#include "InterchangeCommandTest.moc"
