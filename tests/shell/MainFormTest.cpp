// The main window driven offscreen: opening, saving, the views, the Window menu and the panels.
#include "support/MainFormRig.h"

#include "model/ProgramState.h"
#include "model/SurveyReader.h"
#include "model/TextClock.h"
#include "plot/KvisPlotForm1.h"
#include "shell/AboutForm.h"
#include "shell/ChildForm.h"
#include "shell/FormEditor.h"
#include "shell/GridEditorModel.h"
#include "shell/MainForm.h"
#include "shell/TextEditForm1.h"
#include "shell/TextLinesView.h"
#include "ui/ModelNotices.h"
#include "ui/UserDialogs.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Every command that needs data, by the name of its action or submenu.
const QStringList kDataCommands = {"SaveBtn",         "SaveAsItem",      "PrintBtn",
                                   "CartesianBtn",    "ViewCommentsBtn", "DistancesBtn",
                                   "ViewDataFileBtn", "ViewLogFileBtn",  "ViewProfileScansBtn",
                                   "OpenAllPropBtn",  "CorrectLoopsBtn", "PlotCaveBtn",
                                   "StatisticsBtn",   "ExportDataItem",  "ViewResultsItem"};

// The Window menu commands: disabled while no view is open, enabled once one is.
const QStringList kWindowCommands = {"CascadeItem", "TileItem", "ArrangeIconsItem",
                                     "MinimizeAllItem", "CloseAllItem"};

// Creation order lets a test compare titles against the order in which the views were opened.
QStringList Titles(const TMainForm& form) {
    QStringList titles;
    for (QMdiSubWindow* sub : form.MdiArea->subWindowList(QMdiArea::CreationOrder))
        titles << sub->windowTitle();
    return titles;
}

// Returns the first window with that title; null if there is none, or if its widget is not a
// TChildForm, since qobject_cast gives null then.
TChildForm* ViewTitled(const TMainForm& form, const QString& title) {
    for (QMdiSubWindow* sub : form.MdiArea->subWindowList())
        if (sub->windowTitle() == title)
            return qobject_cast<TChildForm*>(sub->widget());
    return nullptr;
}

// What Qt prints while a test runs, to catch "Ambiguous shortcut overload".
QStringList gMessages;
// A QtMessageHandler is a plain function pointer with no state of its own, so the text goes to the
// global list; the type and context are dropped.
void CaptureMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    gMessages << text;
}

// Installs the capturing handler for as long as it lives and puts back the previous one on
// destruction. Copies are deleted so the restore happens only once. The list is global, so only
// one instance should be alive at a time.
class CapturedMessages {
public:
    // The clear drops messages left over from earlier tests.
    CapturedMessages() : old_(qInstallMessageHandler(CaptureMessage)) { gMessages.clear(); }
    ~CapturedMessages() { qInstallMessageHandler(old_); }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;
    // QStringList::filter keeps every message that contains the word, matched case-sensitively.
    QStringList Ambiguous() const { return gMessages.filter("Ambiguous"); }

private:
    // The handler that was installed before; the destructor restores it.
    QtMessageHandler old_;
};

// A key as the user presses it: to the widget with the focus, shortcuts looked up first.
void Press(QWidget* window, const QKeySequence& key) {
    // Sent to the focus widget, the key passes through Qt's shortcut lookup as a real press would.
    // The window is used only when nothing has focus.
    QWidget* target = QApplication::focusWidget();
    QTest::keySequence(target != nullptr ? target : window, key);
}

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private:
    TMainFormRig rig_;
    // References into the rig, declared after rig_ so that the rig is built first.
    ScriptedDialogs& dialogs_ = rig_.Dialogs;
    std::unique_ptr<TMainForm>& form_ = rig_.Form;

    QString Path(const QString& name) const { return rig_.Path(name); }
    // qFatal stops the whole run at once, so a misspelled command name is reported by name instead
    // of crashing on a null action.
    QAction* Command(const QString& name) const {
        auto* action = form_->findChild<QAction*>(name);
        if (action == nullptr)
            qFatal("no command %s", qPrintable(name));
        return action;
    }
    // Opens a file through File > Open, the dialog answering with its name.
    void Open(const QString& fileName) {
        dialogs_.FileNames << fileName;
        Command("OpenFileBtn")->trigger();
    }
    // Counts the Open and Save file dialogs raised. The key tests use it to show that F2 and F3
    // did not reach the main window.
    int FileQuestions() const {
        return static_cast<int>(dialogs_.TextsOf("OpenFileName").size() +
                                dialogs_.TextsOf("SaveFileName").size());
    }
    // Shortcuts only fire in the active window, so the key tests show the form and wait until it
    // is active before pressing anything.
    void ShowActive() {
        form_->show();
        QApplication::setActiveWindow(form_.get());
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }
    // Writes the shared small survey under the given name and opens it. The default name is the
    // one the tests expect for the derived files cave.krt, cave.kom and so on.
    QString OpenSmall(const QString& name = "cave.grt") {
        const QString path = Path(name);
        WriteBytes(path, kSmallSurvey);
        Open(path);
        return path;
    }

private slots:
    void init() {
        QVERIFY(rig_.Start()); // the start-up icon question is tested on its own
    }

    void cleanup() { rig_.Stop(); }

    void plotCaveOpensOneWindowPerCommand() {
        Command("PlotCaveBtn")->trigger(); // nothing loaded: nothing opens
        QVERIFY(form_->MdiArea->subWindowList().isEmpty());

        OpenSmall();
        // Two triggers must give two separate plot windows; the first one is not reused.
        Command("PlotCaveBtn")->trigger();
        Command("PlotCaveBtn")->trigger();
        QList<TKvisPlotForm1*> plots;
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList())
            if (auto* plot = qobject_cast<TKvisPlotForm1*>(sub->widget()))
                plots << plot;
        QCOMPARE(plots.size(), 2);
        QVERIFY(plots[0] != plots[1]);
        // A loop correction redraws the open plots; closing them leaves the main window working.
        Command("CorrectLoopsBtn")->trigger();
        QVERIFY(dialogs_.TextsOf("Warning").isEmpty());
        Command("CloseAllItem")->trigger();
        // The close may finish only after events are processed, so the check polls the event loop.
        QTRY_VERIFY(form_->MdiArea->subWindowList().isEmpty());
    }

    void mainKeysWorkWhereNoChildTakesThem() {
        ShowActive();
        CapturedMessages messages;
        // F3 asks for a file to open even while nothing is loaded.
        Press(form_.get(), Qt::Key_F3);
        QCOMPARE(dialogs_.TextsOf("OpenFileName").size(), 1);
        OpenSmall();
        // Clearing means the counts below start from zero.
        dialogs_.Clear();
        Press(form_.get(), Qt::Key_F2);
        // F2, the save key, asks for a file name now that a cave is loaded.
        QCOMPARE(dialogs_.TextsOf("SaveFileName").size(), 1);

        // A text view has no keys of its own: they come back to the main window's commands.
        Command("CartesianBtn")->trigger();
        TChildForm* view = ViewTitled(*form_, "Cartesian data");
        view->Memo1->setFocus();
        // The focus change takes effect only through events, so the check polls until the memo has
        // focus.
        QTRY_COMPARE(QApplication::focusWidget(), view->Memo1);
        dialogs_.Clear();
        Press(form_.get(), Qt::Key_F3);
        Press(form_.get(), Qt::Key_F2);
        QCOMPARE(dialogs_.TextsOf("OpenFileName").size(), 1);
        QCOMPARE(dialogs_.TextsOf("SaveFileName").size(), 1);
        // Keys the view does use stay with it.
        Press(form_.get(), QKeySequence::SelectAll);
        QVERIFY(view->Memo1->HasSelection());
        // The two questions are the Open and Save dialogs raised by F3 and F2. Select All went to
        // the memo and asked nothing.
        QCOMPARE(dialogs_.Asked.size(), 2);

        // With no child window taking Alt+X, it closes the main window.
        Press(form_.get(), QKeySequence("Alt+X"));
        QTRY_VERIFY(!form_->isVisible());
        QVERIFY(messages.Ambiguous().isEmpty());
    }

    void activePlotWindowKeepsItsKeys() {
        ShowActive();
        OpenSmall();
        Command("PlotCaveBtn")->trigger();
        QMdiSubWindow* sub = form_->MdiArea->activeSubWindow();
        QVERIFY(sub != nullptr && qobject_cast<TKvisPlotForm1*>(sub->widget()) != nullptr);
        sub->widget()->setFocus();
        QTRY_VERIFY(sub->isAncestorOf(QApplication::focusWidget()));
        dialogs_.Clear();
        CapturedMessages messages;
        // Two pairs of F2 and F3 with the plot focused: none of them may raise a file dialog.
        Press(form_.get(), Qt::Key_F2);
        Press(form_.get(), Qt::Key_F3);
        Press(form_.get(), Qt::Key_F2);
        Press(form_.get(), Qt::Key_F3);
        QCOMPARE(FileQuestions(), 0);
        // Both menu bars have "&Tools": the plot's opens.
        auto* plotBar = sub->widget()->findChild<QMenuBar*>();
        Press(form_.get(), QKeySequence("Alt+T"));
        QVERIFY(plotBar->activeAction() != nullptr);
        QCOMPARE(plotBar->activeAction()->text(), "&Tools");
        QVERIFY(form_->menuBar()->activeAction() == nullptr);
        // Two Escapes leave the menu; focus must then come back inside the plot window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(sub->isAncestorOf(QApplication::focusWidget()));
        // Alt+X is the plot window's Exit: the plot closes, the program stays.
        Press(form_.get(), QKeySequence("Alt+X"));
        QTRY_VERIFY(form_->MdiArea->subWindowList().isEmpty());
        QVERIFY(form_->isVisible());
        QVERIFY2(messages.Ambiguous().isEmpty(), qPrintable(messages.Ambiguous().join('\n')));

        // The plot gone, the main window's keys are its own again.
        Press(form_.get(), Qt::Key_F3);
        QCOMPARE(dialogs_.TextsOf("OpenFileName").size(), 1);
        QCOMPARE(Command("OpenFileBtn")->shortcut(), QKeySequence(Qt::Key_F3));
        QStringList titles;
        for (const QAction* title : form_->menuBar()->actions())
            titles << title->text();
        QVERIFY2(titles.contains("&Tools"), qPrintable(titles.join(' ')));
    }

    void childShortcutsWinOverTheMainWindows() {
        ShowActive();
        OpenSmall();
        // A child with commands on the main window's keys.
        auto* child = new QMainWindow;
        // The lambdas count by reference how often each child command fires.
        int opened = 0;
        int exited = 0;
        QMenu* menu = child->menuBar()->addMenu("&File");
        auto* open = menu->addAction("&Open", [&] { ++opened; });
        open->setShortcut(Qt::Key_F3);
        auto* exit = menu->addAction("E&xit", [&] { ++exited; });
        exit->setShortcut(QKeySequence("Alt+X"));
        auto* edit = new QLineEdit(child);
        child->setCentralWidget(edit);
        form_->MdiArea->addSubWindow(child)->show();
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        dialogs_.Clear();
        CapturedMessages messages;
        Press(form_.get(), Qt::Key_F3);
        Press(form_.get(), QKeySequence("Alt+X"));
        QCOMPARE(opened, 1);
        QCOMPARE(exited, 1);
        // Neither key reached the main window: no file dialog opened and the program is still
        // visible.
        QCOMPARE(FileQuestions(), 0);
        QVERIFY(form_->isVisible());
        // A key the child has no use for still reaches the main window.
        Press(form_.get(), Qt::Key_F2);
        QCOMPARE(dialogs_.TextsOf("SaveFileName").size(), 1);
        QVERIFY(messages.Ambiguous().isEmpty());
    }

    void startsEmptyAndWarnsOnlyWithoutTheIcon() {
        QVERIFY(!DataLoaded && !Processed);
        // A fresh start has 10 correction cycles, and panel 1 shows a placeholder name while no
        // cave is loaded.
        QCOMPARE(CorrectionCycles, 10);
        QCOMPARE(form_->windowTitle(),
                 "Kvistrel 4  for Windows . Program for processing and plotting cave survey data");
        QCOMPARE(form_->NameVersionLabel->text(), " K V I S T R E L   4.023   for Windows");
        QCOMPARE(form_->DateLabel->text(), " januar 2006");
        QCOMPARE(form_->PanelText(1), "NOCAVEXX");

        // The test directory holds no icon and neither does the test program's folder.
        form_.reset();
        dialogs_.Clear();
        form_ = std::make_unique<TMainForm>();
        // Without the icon file, building the form gives exactly one warning, and it names the
        // file.
        QCOMPARE(dialogs_.TextsOf("Warning").size(), 1);
        QVERIFY(dialogs_.TextsOf("Warning").first().contains("Kvistrel4.ICO"));

        // KV_SOURCE_DIR joins the literal path at compile time. With the icon copied into the test
        // directory, the next form asks nothing and gets an icon.
        QVERIFY(
            QFile::copy(KV_SOURCE_DIR "/src/shell/resources/Kvistrel4.ICO", Path("Kvistrel4.ICO")));
        form_.reset();
        dialogs_.Clear();
        form_ = std::make_unique<TMainForm>();
        QVERIFY(dialogs_.Asked.isEmpty());
        QVERIFY(!form_->windowIcon().isNull());
    }

    void openingEnablesTheDataCommandsAndFillsThePanels() {
        // Refresh the enabled states first, so that they reflect the empty program.
        form_->UpdateCommandStates();
        for (const QString& name : kDataCommands)
            QVERIFY2(!Command(name)->isEnabled(), qPrintable(name));
        QVERIFY(Command("OpenFileBtn")->isEnabled());
        // A tool button is the same command as its menu item.
        QCOMPARE(form_->findChild<QToolButton*>("CartesianBtn")->defaultAction(),
                 Command("CartesianBtn"));
        QCOMPARE(Command("CartesianBtn")->toolTip(), "View cartesian Data");

        const QString path = OpenSmall();
        QVERIFY(dialogs_.TextsOf("Warning").isEmpty());
        QVERIFY(DataLoaded && Processed);
        QCOMPARE(QString::fromStdString(CurrentFile), path);
        QCOMPARE(form_->PanelText(0), "cave.grt");
        QCOMPARE(form_->PanelText(1), "Testhola");
        // Panels 2 to 5 give the counts of the small survey: 4 lines, 2 comments, 1 instrument set
        // and 2 profile shots.
        QCOMPARE(form_->PanelText(2), "4 lines");
        QCOMPARE(form_->PanelText(3), "2 comments");
        QCOMPARE(form_->PanelText(4), "1 Instruments");
        QCOMPARE(form_->PanelText(5), "2 Profile shots");
        for (const QString& name : kDataCommands)
            QVERIFY2(Command(name)->isEnabled(), qPrintable(name));
        // Processing writes these listings beside the data file, under its base name.
        for (const char* ext : {".krt", ".kom", ".sta", ".scn"})
            QVERIFY2(QFile::exists(Path(QString("cave") + ext)), ext);
    }

    void openingTheExampleCaveNeedsNoQuestions() {
        const QString example = KV_SOURCE_DIR "/examples/Kvitberghola.grt";
        if (!QFile::exists(example))
            QSKIP("the example cave is not there yet");
        // The example is copied so its derived files land in the test directory and not in the
        // source tree.
        QVERIFY(QFile::copy(example, Path("Kvitberghola.grt")));
        Open(Path("Kvitberghola.grt"));
        QVERIFY(dialogs_.TextsOf("Warning").isEmpty());
        QVERIFY(dialogs_.TextsOf("Report").isEmpty());
        QVERIFY(DataLoaded && Processed);
        QCOMPARE(form_->PanelText(0), "Kvitberghola.grt");
    }

    void failedReadsKeepTheLoadedCave() {
        // Nothing loaded: a failed read leaves nothing loaded.
        QByteArray broken = kSmallSurvey;
        broken.replace("14.00", "14,00");
        const QString bad = Path("bad.grt");
        WriteBytes(bad, broken);
        // Yes is queued for the question that offers the text editor at the bad line.
        dialogs_.YesNoAnswers << true; // open the text editor at the error
        Open(bad);
        QVERIFY(!DataLoaded && !Processed);
        QCOMPARE(dialogs_.TextsOf("YesNo"),
                 QStringList{"Open bad.grt in the text editor at line 13?"});
        auto* editor = qobject_cast<TTextEditForm1*>(form_->TextEditForm1);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->Docs[editor->CurrentSlot()].FileName, bad);
        QCOMPARE(editor->TextGMemo1->textCursor().blockNumber(), 12);
        QCOMPARE(editor->TextGMemo1->textCursor().block().text(),
                 "A003 A001 225.00 0.00 14,00 1.00 1.00 1.00 1.00");
        editor->hide();
        form_->UpdateCommandStates();
        for (const QString& name : kDataCommands)
            QVERIFY2(!Command(name)->isEnabled(), qPrintable(name));
        // Views ask nothing while no data is processed.
        Command("StatisticsBtn")->setEnabled(true);
        Command("StatisticsBtn")->trigger();
        QVERIFY(form_->MdiArea->subWindowList().isEmpty());

        // A cave loaded and edited stays loaded, edited and saveable.
        const QString good = OpenSmall();
        // An in-memory edit marked as modified; opening the broken file must not drop it.
        Cave.Lines[2].Length = 11;
        ModelNotices().SetModified(true);
        dialogs_.Clear();
        // No answers the save-changes question, so reading goes ahead without saving.
        dialogs_.YesNoCancelAnswers << UserDialogs::Answer::No; // "Save changes?": Discard
        Open(bad);
        QVERIFY(DataLoaded && Processed);
        QCOMPARE(Cave.Lines[2].Length, 11.0);
        QVERIFY(ModelNotices().Modified());
        QCOMPARE(QString::fromStdString(CurrentFile), good);
        const QStringList warnings = dialogs_.TextsOf("Warning");
        // Two warnings, in order: the read error with its line, then that the file could not be
        // read.
        QCOMPARE(warnings.size(), 2);
        QVERIFY2(warnings[0].startsWith("File reading Error at line "), qPrintable(warnings[0]));
        QCOMPARE(warnings[1], "Could NOT read " + bad);
        form_->UpdateCommandStates();
        QVERIFY(Command("SaveBtn")->isEnabled());
        dialogs_.Clear();
        dialogs_.FileNames << good;
        Command("SaveBtn")->trigger();
        QVERIFY(dialogs_.TextsOf("Warning").isEmpty());
        QVERIFY(!ModelNotices().Modified());
        TKviste saved;
        std::string line2;
        QVERIFY(ReadSurveyFile(good.toStdString(), saved, line2, FixedClock("x")).Ok);
        QCOMPARE(saved.Lines[2].Length, 11.0);

        dialogs_.Clear();
        const QString missing = Path("missing.grt");
        Open(missing);
        // A file that does not exist gives one warning, and the cave that was loaded stays loaded.
        QCOMPARE(dialogs_.TextsOf("Warning").size(), 1);
        QVERIFY(dialogs_.TextsOf("Warning")[0].startsWith("Could NOT read " + missing));
        QVERIFY(DataLoaded && Processed);
    }

    // A grid edit stored by "&Update" marks the cave; Exit, Open and a recent file ask, and
    // Cancel keeps the edited cave; Save clears the mark.
    void unsavedChangesAreAskedAboutBeforeTheyAreDropped() {
        const QString cave = OpenSmall();
        const QString other = Path("other.grt");
        WriteBytes(other, kSmallSurvey);
        // "[*]" is Qt's placeholder for the modified mark; it shows only while isWindowModified is
        // true.
        QVERIFY(form_->windowTitle().startsWith("cave.grt[*] - Kvistrel 4"));
        QVERIFY(!form_->isWindowModified());
        TFormEditor* grid = form_->FormEditor;
        Command("KvisEditBtn")->trigger();
        // Cell (2, 5) is the cell whose value reaches Cave.Lines[2].Length once Update stores it.
        QVERIFY(grid->Model->setData(grid->Model->CellIndex(2, 5), "12.5"));
        // Closing the grid editor with a typed cell not yet stored asks; Cancel keeps it open.
        dialogs_.Clear();
        // No answer is queued, so the question gets Cancel and the editor refuses to close.
        QVERIFY(!grid->close());
        QCOMPARE(dialogs_.TextsOf("YesNoCancel").size(), 1);
        grid->findChild<QAction*>("Update1")->trigger();
        QCOMPARE(Cave.Lines[2].Length, 12.5);
        QVERIFY(ModelNotices().Modified());
        QVERIFY(form_->isWindowModified());
        QVERIFY(grid->close());

        const QString question = "Save changes to cave.grt?";
        dialogs_.Clear();
        QVERIFY(!form_->close()); // Exit and the close box: Cancel
        Command("ExitBtn")->trigger();
        Open(other);
        Command("FileName1")->trigger();
        // Four questions, one each from close, Exit, Open and the recent item. Each got Cancel, so
        // the edited cave is still loaded.
        QCOMPARE(dialogs_.TextsOf("YesNoCancel"), QStringList(4, question));
        QCOMPARE(QString::fromStdString(CurrentFile), cave);
        QCOMPARE(Cave.Lines[2].Length, 12.5);
        QVERIFY(DataLoaded && ModelNotices().Modified());
        QCOMPARE(Command("FileName1")->data().toString(), cave); // the refused file is not listed

        // Save from the question, then the other file is read.
        dialogs_.Clear();
        // The open dialog asks first and takes other; then the question gets Yes, and the save
        // dialog takes cave.
        dialogs_.YesNoCancelAnswers << UserDialogs::Answer::Yes;
        dialogs_.FileNames << other << cave;
        Command("OpenFileBtn")->trigger();
        QCOMPARE(QString::fromStdString(CurrentFile), other);
        QVERIFY(!ModelNotices().Modified());
        TKviste saved;
        std::string line2;
        QVERIFY(ReadSurveyFile(cave.toStdString(), saved, line2, FixedClock("x")).Ok);
        QCOMPARE(saved.Lines[2].Length, 12.5);
        // Nothing is left unsaved, so closing adds no question; the one counted is the Yes above.
        QVERIFY(form_->close()); // nothing unsaved: no question
        QCOMPARE(dialogs_.TextsOf("YesNoCancel").size(), 1);
    }

    // The text editor and the main window saving one file: the later save asks.
    void aSecondSaveOfOneFileAsks() {
        const QString cave = OpenSmall();
        auto* editor = qobject_cast<TTextEditForm1*>(form_->TextEditForm1);
        QVERIFY(editor != nullptr);
        // The editor and the main window now both hold cave.grt, each having read it once.
        QVERIFY(editor->LoadDocument(cave));
        dialogs_.FileNames << cave;
        Command("SaveBtn")->trigger();
        const QByteArray mainSave = ReadBytes(cave);
        QVERIFY(mainSave.contains("File written by Kvistrel"));

        editor->TextGMemo1->appendPlainText("A003 A004 1 1 1 1 1 1 1");
        dialogs_.Clear();
        // The main save changed the file after the editor read it, so the editor asks. With no
        // answer queued, Cancel leaves the disk as it was and the edit still pending.
        editor->SaveClick(); // Cancel
        QCOMPARE(dialogs_.TextsOf("YesNoCancel").size(), 1);
        QVERIFY(dialogs_.TextsOf("YesNoCancel")[0].startsWith(
            "cave.grt has changed on disk since it was read. Overwrite it?"));
        QCOMPARE(ReadBytes(cave), mainSave);
        QVERIFY(editor->Docs[0].DocModified);
        // No reloads the file into the editor and drops its edit, so the disk stays as the main
        // window wrote it.
        dialogs_.YesNoCancelAnswers << UserDialogs::Answer::No; // reload
        editor->SaveClick();
        QCOMPARE(ReadBytes(cave), mainSave);
        QVERIFY(!editor->Docs[0].DocModified);
        QVERIFY(editor->TextGMemo1->toPlainText().contains("File written by Kvistrel"));
        editor->TextGMemo1->appendPlainText("A003 A004 1 1 1 1 1 1 1");
        // The file is unchanged since that reload, so the editor saves without asking.
        editor->SaveClick(); // the file is as the editor read it: no question
        QVERIFY(ReadBytes(cave).contains("A003 A004 1 1 1 1 1 1 1"));

        // Now the main window's save is the later one.
        dialogs_.Clear();
        dialogs_.FileNames << cave;
        Command("SaveBtn")->trigger();
        // The editor's save is later than the main window's read, so the main window asks too.
        // Cancel keeps the editor's line on disk.
        QCOMPARE(dialogs_.TextsOf("YesNoCancel").size(), 1);
        QVERIFY(ReadBytes(cave).contains("A003 A004 1 1 1 1 1 1 1"));
        dialogs_.Clear();
        dialogs_.FileNames << cave;
        dialogs_.YesNoCancelAnswers << UserDialogs::Answer::Yes;
        // Yes overwrites the file with the main window's cave, so the appended line is gone, and
        // one Notice reports the save.
        Command("SaveBtn")->trigger();
        QVERIFY(!ReadBytes(cave).contains("A003 A004 1 1 1 1 1 1 1"));
        QCOMPARE(dialogs_.TextsOf("Notice").size(), 1);
    }

    void unlinkedShotsAreListedInOneReport() {
        QByteArray survey = kSmallSurvey;
        // Appends three shots: X001 to B001, X002 to B002 and X003 to B003, each 5.00 long and
        // none joined to another.
        for (int i = 0; i < 3; ++i)
            survey += QByteArray("X00") + char('1' + i) + " B00" + char('1' + i) +
                      " 0.00 0.00 5.00 1.00 1.00 1.00 1.00\r\n";
        WriteBytes(Path("loose.grt"), survey);
        Open(Path("loose.grt"));
        QVERIFY(DataLoaded && Processed);
        // All three failures come in a single Report, one line each, rather than one dialog per
        // shot.
        QCOMPARE(dialogs_.TextsOf("Report").size(), 1);
        const QStringList lines = dialogs_.Asked.last().Lines;
        QCOMPARE(lines.size(), 3);
        for (const QString& line : lines)
            QVERIFY2(line.startsWith("Connectivity FAILED! Station X00"), qPrintable(line));
        QVERIFY(lines[2].contains(" in line 7"));
    }

    void recentFilesKeepTheSixNewestWithDuplicates() {
        // With no recent files, the separator above the list stays hidden.
        QVERIFY(!Command("FileSep2")->isVisible());
        QStringList paths;
        for (int i = 1; i <= 7; ++i)
            paths << OpenSmall(QStringLiteral("cave%1.grt").arg(i));
        QVERIFY(Command("FileSep2")->isVisible());
        const QStringList names = {"FileName1", "FileName2", "FileName3",
                                   "FileName4", "FileName5", "Filename6"};
        for (int i = 0; i < 6; ++i) {
            QVERIFY(Command(names[i])->isVisible());
            // The list holds the six newest, newest first. For i = 0 the text is "&1 " plus
            // paths[6] (cave7); for i = 5 it is "&6 " plus paths[1]. cave1 has dropped out.
            QCOMPARE(Command(names[i])->text(), QStringLiteral("&%1 ").arg(i + 1) + paths[6 - i]);
        }

        // Reopening the newest file adds it again: slots 1 and 2 both show paths[6], and the
        // oldest entry shown is now paths[2].
        Open(paths[6]);
        QCOMPARE(Command("FileName1")->text(), "&1 " + paths[6]);
        QCOMPARE(Command("FileName2")->text(), "&2 " + paths[6]);
        QCOMPARE(Command("Filename6")->text(), "&6 " + paths[2]);

        // A recent item processes its file and leaves the list as it is.
        Command("FileName4")->trigger();
        QCOMPARE(QString::fromStdString(CurrentFile), paths[4]);
        QCOMPARE(Command("FileName4")->text(), "&4 " + paths[4]);
        QCOMPARE(Command("FileName1")->text(), "&1 " + paths[6]);
    }

    void saveBacksUpTheOverwrittenFileBesideIt() {
        const QString original = OpenSmall();
        // A copy of the cave as it was read, to compare with a fresh read of the saved file.
        TKviste loaded = Cave;

        // A new name: no backup anywhere.
        const QString fresh = Path("copy.grt");
        dialogs_.FileNames << fresh;
        Command("SaveBtn")->trigger();
        QVERIFY(dialogs_.TextsOf("Warning").isEmpty());
        // The notice gives the line count and the path, and ends with " ! ".
        QCOMPARE(dialogs_.TextsOf("Notice"), QStringList{"4 lines saved in: " + fresh + " ! "});
        QVERIFY(!QFile::exists(Path("copy.BAC")));
        TKviste again;
        std::string line2;
        QVERIFY(ReadSurveyFile(fresh.toStdString(), again, line2, FixedClock("x")).Ok);
        QCOMPARE(again.LineCount, loaded.LineCount);
        QCOMPARE(again.CommentCount, loaded.CommentCount);
        QCOMPARE(again.ScanPointCount, loaded.ScanPointCount);
        // Lines are indexed from 1 up to LineCount, the same indexing the edits in the other tests
        // use.
        for (int i = 1; i <= loaded.LineCount; ++i) {
            const Tdatalinje& a = loaded.Lines[i];
            const Tdatalinje& b = again.Lines[i];
            QVERIFY(a.FromName == b.FromName && a.ToName == b.ToName);
            QCOMPARE(b.Compass, a.Compass);
            QCOMPARE(b.Length, a.Length);
            QCOMPARE(b.ScanCount, a.ScanCount);
        }

        // Over the file that was read, from another current directory: the backup lies beside
        // it and holds the old bytes; Save As does the same as Save.
        QTemporaryDir elsewhere;
        // While cwd lives, the current directory is elsewhere, so a backup made relative to it
        // would show up there.
        CurrentDirectory cwd(elsewhere.path());
        const QByteArray oldBytes = ReadBytes(original);
        dialogs_.Clear();
        dialogs_.FileNames << original;
        Command("SaveAsItem")->trigger();
        QVERIFY(dialogs_.TextsOf("Warning").isEmpty());
        // Overwriting the file that was read leaves cave.BAC beside it holding the old bytes, and
        // nothing in the current directory.
        QCOMPARE(ReadBytes(Path("cave.BAC")), oldBytes);
        QVERIFY(!QFile::exists(elsewhere.filePath("cave.BAC")));
        QVERIFY(ReadBytes(original).contains("File written by Kvistrel"));

        // A name with another extension writes the ".grt" file and backs that one up.
        dialogs_.Clear();
        // The ".txt" name is turned into cave.grt. The backup now holds the save made just before,
        // which carries the written-by line.
        dialogs_.FileNames << Path("cave.txt");
        Command("SaveBtn")->trigger();
        QVERIFY(!QFile::exists(Path("cave.txt")));
        QVERIFY(ReadBytes(Path("cave.BAC")).contains("File written by Kvistrel"));

        // A write that fails says so; nothing claims success.
        dialogs_.Clear();
        const QString nowhere = Path("no/such/folder/cave.grt");
        dialogs_.FileNames << nowhere;
        Command("SaveBtn")->trigger();
        // No Notice and one Warning: the failed write claims no success.
        QVERIFY(dialogs_.TextsOf("Notice").isEmpty());
        QCOMPARE(dialogs_.TextsOf("Warning").size(), 1);
        QVERIFY(dialogs_.TextsOf("Warning")[0].startsWith("Could NOT write " + nowhere));

        // Cancelling the dialog writes nothing.
        dialogs_.Clear();
        // No name is queued, so the save dialog is cancelled and is the only question asked.
        Command("SaveBtn")->trigger();
        QCOMPARE(dialogs_.Asked.size(), 1);
    }

    // Tile keeps the frame within its screen; views open inside the frame, the editors inside
    // the screen's work area.
    void windowsStayInsideTheWorkArea() {
        OpenSmall();
        const QRect work = form_->screen()->availableGeometry();
        // The frame takes the top half of the screen's work area.
        form_->setGeometry(work.adjusted(0, 0, 0, -work.height() / 2));
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        // Each OpenAllPropBtn opens a full set of views, so three rounds give at least six windows
        // to check.
        for (int i = 0; i < 3; ++i)
            Command("OpenAllPropBtn")->trigger();
        QVERIFY(form_->MdiArea->subWindowList().size() >= 6);
        const QRect viewport = form_->MdiArea->viewport()->rect();
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList())
            QVERIFY2(viewport.contains(sub->geometry()), qPrintable(sub->windowTitle()));
        const int height = form_->height();
        Command("TileItem")->trigger();
        // Tile arranges the views without changing the frame's height, and the frame stays inside
        // the work area.
        QCOMPARE(form_->height(), height);
        QVERIFY(work.contains(form_->frameGeometry()));

        // The editor is made larger than the work area and pushed almost off its right edge;
        // showing it again must pull it fully inside.
        form_->TextEditForm1->resize(work.width() + 300, work.height() + 300);
        form_->TextEditForm1->move(work.right() - 50, work.top());
        Command("TextEditBtn")->trigger();
        QVERIFY(work.contains(form_->TextEditForm1->frameGeometry()));
        form_->TextEditForm1->hide();
    }

    void viewsShowTheirFilesUnderTheirTitles() {
        const QString path = OpenSmall();
        // Each row holds a command, the title of the view it opens, and the file the view must
        // show, compared after AsShown.
        const struct {
            const char* command;
            const char* title;
            QString file;
        } views[] = {
            {"CartesianBtn", "Cartesian data", Path("cave.krt")},
            {"ViewCommentsBtn", "Comments", Path("cave.kom")},
            {"ViewProfileScansBtn", "Profile Scans", Path("cave.scn")},
            {"StatisticsBtn", "Statistics", Path("cave.sta")},
            {"ViewDataFileBtn", "cave.grt", path},
            {"ViewLogFileBtn", "LogFile", Path("Kvistrel.log")},
        };
        for (const auto& view : views) {
            Command(view.command)->trigger();
            TChildForm* child = ViewTitled(*form_, view.title);
            QVERIFY2(child != nullptr, view.title);
            QCOMPARE(child->Memo1->toPlainText(), AsShown(ReadBytes(view.file)));
            QVERIFY(child->Memo1->isReadOnly());
        }
        // The log view begins with its header line, followed by the data file's name.
        QVERIFY(ViewTitled(*form_, "LogFile")
                    ->Memo1->toPlainText()
                    .startsWith("File reading LogFile for : "));
        // The data file keeps its name for every later command.
        QCOMPARE(QString::fromStdString(CurrentFile), path);

        // Loop correction writes the .Fix, .lop and .Log files that the three views below must
        // show.
        Command("CorrectLoopsBtn")->trigger();
        QVERIFY(dialogs_.TextsOf("Warning").isEmpty());
        Command("CorrectionFitItem")->trigger();
        Command("LoopFileItem")->trigger();
        Command("LoopLogFileItem")->trigger();
        QCOMPARE(ViewTitled(*form_, "Loop Correction Fit")->Memo1->toPlainText(),
                 AsShown(ReadBytes(Path("cave.Fix"))));
        QCOMPARE(ViewTitled(*form_, "Loop File")->Memo1->toPlainText(),
                 AsShown(ReadBytes(Path("cave.lop"))));
        QCOMPARE(ViewTitled(*form_, "Loop Correction log")->Memo1->toPlainText(),
                 AsShown(ReadBytes(Path("cave.Log"))));
        QVERIFY(dialogs_.TextsOf("Warning").isEmpty());

        // A listing deleted after processing: the error, and the view stays under the file name.
        QFile::remove(Path("cave.sta"));
        Command("StatisticsBtn")->trigger();
        QCOMPARE(dialogs_.TextsOf("Warning").size(), 1);
        QVERIFY(dialogs_.TextsOf("Warning")[0].contains("cave.sta"));
        QVERIFY(ViewTitled(*form_, "cave.sta") != nullptr);
    }

    void windowMenuOpensArrangesAndClosesViews() {
        OpenSmall();
        form_->UpdateCommandStates();
        for (const QString& name : kWindowCommands)
            QVERIFY2(!Command(name)->isEnabled(), qPrintable(name));

        Command("StatisticsBtn")->trigger();
        Command("OpenAllPropBtn")->trigger();
        // Exactly six titles, with Statistics in its place among them: the earlier Statistics
        // command leaves no second Statistics window.
        QCOMPARE(Titles(*form_), (QStringList{"cave.grt", "Cartesian data", "Comments",
                                              "Profile Scans", "Statistics", "LogFile"}));
        for (const QString& name : kWindowCommands)
            QVERIFY2(Command(name)->isEnabled(), qPrintable(name));

        Command("MinimizeAllItem")->trigger();
        for (QMdiSubWindow* sub : form_->MdiArea->subWindowList())
            QVERIFY(sub->isMinimized());
        // Arrange, Tile and Cascade are only run here; no layout is checked.
        Command("ArrangeIconsItem")->trigger();
        Command("TileItem")->trigger();
        Command("CascadeItem")->trigger();

        Command("CloseAllItem")->trigger();
        QTRY_VERIFY(form_->MdiArea->subWindowList().isEmpty());
        form_->UpdateCommandStates();
        for (const QString& name : kWindowCommands)
            QVERIFY2(!Command(name)->isEnabled(), qPrintable(name));
    }

    void setCyclesStoresTheSpinValue() {
        QVERIFY(form_->CorrCyclePanel->isHidden());
        Command("SetCyclesBtn")->trigger();
        QVERIFY(!form_->CorrCyclePanel->isHidden());
        auto* spin = form_->findChild<QSpinBox*>("CorrCycleSpinEdit1");
        QCOMPARE(spin->value(), 10);
        spin->setValue(25);
        // The spin box clamps values to the range 1 to 20: 25 becomes 20 and 0 becomes 1.
        QCOMPARE(spin->value(), 20);
        spin->setValue(0);
        QCOMPARE(spin->value(), 1);
        spin->setValue(15);
        // The label reads clearly on the panel, which does not take the frame's black.
        QLabel* label = form_->CorrCyclePanel->findChild<QLabel*>();
        QCOMPARE(label->text(), "Set  correction cycles");
        const QImage shot = form_->CorrCyclePanel->grab().toImage();
        const QRect area = label->geometry();
        // The background is the gray of the label's top-left pixel in the grabbed panel.
        const int background = qGray(shot.pixel(area.topLeft()));
        int contrast = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                contrast = std::max(contrast, std::abs(qGray(shot.pixel(x, y)) - background));
        QVERIFY2(contrast > 120, "the label's text hardly stands out");

        // OK stores the spin value in CorrectionCycles and hides the panel again.
        form_->findChild<QPushButton*>("CorrCycleOKBtn")->click();
        QCOMPARE(CorrectionCycles, 15);
        QVERIFY(form_->CorrCyclePanel->isHidden());
    }

    void toolsMenuTogglesTheToolbars() {
        // ToolbarToggle2 is the toggle for ToolBars[1].
        auto* toggle = Command("ToolbarToggle2");
        form_->UpdateCommandStates();
        QVERIFY(toggle->isChecked());
        toggle->trigger();
        QVERIFY(form_->ToolBars[1]->isHidden());
        QVERIFY(!toggle->isChecked());
        Command("HideAllItem")->trigger();
        for (QToolBar* bar : form_->ToolBars)
            QVERIFY(bar->isHidden());
        Command("ShowAllItem")->trigger();
        for (QToolBar* bar : form_->ToolBars)
            QVERIFY(!bar->isHidden());
        // ShowAll also checks the single toggle again, keeping it in step with its bar.
        QVERIFY(toggle->isChecked());
    }

    void aboutBoxIsShownModallyWithoutCredits() {
        bool seen = false;
        // The lambda must run before trigger returns, since seen is checked right after it. So the
        // About box has to run its own event loop while open. Clicking OK ends that loop and lets
        // trigger return.
        QTimer::singleShot(0, form_.get(), [&] {
            seen = form_->AboutForm->isVisible() && form_->AboutForm->isModal() &&
                   form_->AboutForm->CreditsPanel->isHidden();
            form_->AboutForm->OKButton->click();
        });
        Command("AboutItem")->trigger();
        QVERIFY(seen);
    }
};

// QTEST_MAIN builds the QApplication and runs each private slot between init and cleanup.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
