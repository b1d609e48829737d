// The survey data text editor: documents on tabs, the memo, the tools and the line-edit window.
#include "shell/TextEditForm1.h"

#include "model/FileIO.h"
#include "model/ProgramState.h"
#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Stored in LastAnswer by the comma-typo check when the user answers yes to a box.
constexpr std::uint16_t kAnswerYes = 6;
// Used by both the Open and the Save As dialogs; the first entry is the filter the dialog starts
// with.
const QString kFileFilter =
    QStringLiteral("Kvistrel files (*.grt);;Text files (*.txt);;All files (*)");

// Every byte string read from a file or built by the model helpers passes through here before it
// reaches a widget, so the memo only ever holds decoded Windows-1252 text.
QString Shown(std::string_view bytes) {
    return DecodeWindows1252(bytes);
}

// The tab caption: the file-name part, at most 12 characters, the first in upper case.
QString TabCaption(const QString& fileName) {
    // Example: "/caves/survey_north.grt" gives the file name "survey_north.grt", cut to twelve
    // characters "survey_north", shown as "Survey_north".
    QString caption = QFileInfo(fileName).fileName().left(12);
    // A path that ends in a separator has an empty file-name part, and indexing caption[0] on it
    // would be out of range.
    if (!caption.isEmpty())
        caption[0] = caption[0].toUpper();
    return caption;
}

} // namespace

TTextEditForm1::TTextEditForm1(QWidget* parent) : QMainWindow(parent, Qt::Window) {
    setObjectName("TextEditForm1");
    setWindowTitle("Kvistrel text editor");
    resize(900, 640);
    // Actions come first because the menus and the tool bar look them up by object name through
    // Command. The client area must exist before the status bar and command states are updated,
    // since those read the memo, the labels, PreFixEdit and the slot 0 document that NewDocument
    // creates.
    BuildActions();
    BuildMenus();
    BuildToolBar();
    BuildClientArea();
    UpdateStatusBar();
    ShowLineLabels();
    UpdateCommandStates();
    // The filter on the parent lets eventFilter catch the parent's close event and ask about
    // unsaved documents before the parent goes away.
    if (parent != nullptr)
        parent->installEventFilter(this);
}

QAction* TTextEditForm1::NewAction(const QString& name, const QString& text,
                                   void (TTextEditForm1::*handler)(), bool checkable) {
    auto* action = new QAction(text, this);
    // The object name is the key Command uses later to find this action.
    action->setObjectName(name);
    action->setCheckable(checkable);
    // An action without a handler gets no connection here; cut, copy and paste are wired straight
    // to the memo in BuildClientArea.
    if (handler != nullptr)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

QAction* TTextEditForm1::Command(const char* name) const {
    // Only direct children are searched because each tool button is given its action's object
    // name; those buttons are children of the tool bar, so this search finds the action and not
    // the button.
    auto* action = findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
    // The assertion only acts in debug builds; every name passed here must match a row of the
    // BuildActions table.
    Q_ASSERT_X(action != nullptr, "TTextEditForm1::Command", "every command has an action");
    return action;
}

void TTextEditForm1::BuildActions() {
    // One row per command: object name, menu text, handler, shortcut, tool tip and whether it is a
    // toggle. The four checkable rows at the end take their checked state from Switches in
    // UpdateCommandStates.
    struct Item {
        const char* Name;
        const char* Text;
        void (TTextEditForm1::*Handler)();
        const char* Shortcut;
        const char* Hint;
        bool Checkable;
    };
    const std::vector<Item> items = {
        {"FileNewItem", "&New", &TTextEditForm1::NewClick, "Ctrl+N", nullptr, false},
        {"FileOpenItem", "&Open...", &TTextEditForm1::OpenClick, "Ctrl+O", nullptr, false},
        {"FileCloseItem", "&Close", &TTextEditForm1::CloseClick, nullptr, nullptr, false},
        {"FileSaveItem", "&Save", &TTextEditForm1::SaveClick, "Ctrl+S", nullptr, false},
        {"FileSaveAsItem", "Save &As...", &TTextEditForm1::SaveAsClick, nullptr, nullptr, false},
        {"FilePrintItem", "&Print", nullptr, "Ctrl+P", nullptr, false},
        {"FilePrintSetupItem", "Prin&t Setup...", nullptr, nullptr, nullptr, false},
        {"FileExitItem", "E&xit", &TTextEditForm1::ExitClick, nullptr, nullptr, false},
        {"ToolButton1", "Cu&t", nullptr, "Ctrl+X", "Cut", false},
        {"ToolButton2", "&Copy", nullptr, "Ctrl+C", "Copy", false},
        {"ToolButton3", "&Paste", nullptr, "Ctrl+V", "Paste", false},
        {"EditUndoItem", "&Undo", &TTextEditForm1::UndoClick, "Ctrl+Z", nullptr, false},
        {"EditRedoItem", "&Redo", &TTextEditForm1::RedoClick, "Ctrl+Y", nullptr, false},
        {"EditFindItem", "&Find...", &TTextEditForm1::FindClick, "Ctrl+F", nullptr, false},
        {"EditFindNextItem", "Find &next", &TTextEditForm1::FindNextClick, "F3", nullptr, false},
        {"EditReplaceItem", "R&eplace...", &TTextEditForm1::ReplaceClick, "Ctrl+H", nullptr, false},
        {"EditGoToLineItem", "&Go to line...", &TTextEditForm1::GoToLineClick, "Ctrl+G", nullptr,
         false},
        {"FontItem", "&Font...", &TTextEditForm1::FontClick, nullptr, nullptr, false},
        {"BackgroundItem", "&Background...", &TTextEditForm1::BackgroundClick, nullptr, nullptr,
         false},
        {"InsHeadingButton", "Insert Heading", &TTextEditForm1::InsHeadingButtonClick, nullptr,
         "Insert Heading", false},
        {"InsCommentButton", "Insert Comment", &TTextEditForm1::InsCommentButtonClick, nullptr,
         "Insert Comment", false},
        {"InstumentsButton", "Insert new Instruments", &TTextEditForm1::InstumentsButtonClick,
         nullptr, "Insert new Instruments", false},
        {"NewProfileButton", "Insert profile scan", &TTextEditForm1::NewProfileButtonClick, nullptr,
         "Insert profile scan", false},
        {"FinishProfileButton", "Finish Profile scan", &TTextEditForm1::FinishProfileButtonClick,
         nullptr, "Finish Profile scan", false},
        {"profileCADButton", "Profile CAD", nullptr, nullptr, "Profile CAD", false},
        {"TypoButton", "Check for comma typos", &TTextEditForm1::TypoButtonClick, nullptr,
         "Check for comma typos", false},
        {"AboutItem", "&About...", nullptr, nullptr, nullptr, false},
        {"ToolButton5", "Edit", &TTextEditForm1::ToolButton5Click, nullptr, "Bruk EditVindu", true},
        {"ToolButton6", "Auto", &TTextEditForm1::ToolButton6Click, nullptr,
         "Automatisk editor av/ p\xC3\xA5", true},
        {"ToolButton7", "P", &TTextEditForm1::ToolButton7Click, nullptr,
         "Automatisk prefiks p\xC3\xA5 stasjonsnavn", true},
        {"ToolButton8", "Prefiks", &TTextEditForm1::ToolButton8Click, nullptr,
         "Velg Prefiks til stasjonsnavnene (max 2 tegn!)", true},
    };
    for (const Item& item : items) {
        QAction* a = NewAction(item.Name, item.Text, item.Handler, item.Checkable);
        if (item.Shortcut != nullptr)
            a->setShortcut(QKeySequence(item.Shortcut));
        // The hints hold UTF-8 escape sequences, so they are converted with fromUtf8 and not taken
        // as Latin-1.
        if (item.Hint != nullptr)
            a->setToolTip(QString::fromUtf8(item.Hint));
    }
    // Short captions keep the tool bar within the window.
    const std::array<std::pair<const char*, const char*>, 7> captions = {
        {{"InsHeadingButton", "Heading"},
         {"InsCommentButton", "Comment"},
         {"InstumentsButton", "Instruments"},
         {"NewProfileButton", "Scan"},
         {"FinishProfileButton", "Finish scan"},
         {"profileCADButton", "CAD"},
         {"TypoButton", "Commas"}}};
    // The icon text is what the text-only tool buttons show; the menu entries keep the longer
    // Text.
    for (const auto& [name, caption] : captions)
        Command(name)->setIconText(caption);
    // This command has no handler, and UpdateCommandStates keeps it disabled as well.
    Command("profileCADButton")->setEnabled(false);
}

void TTextEditForm1::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu("&File");
    for (const char* name :
         {"FileNewItem", "FileOpenItem", "FileCloseItem", "FileSaveItem", "FileSaveAsItem"})
        file->addAction(Command(name));
    file->addSeparator();
    file->addAction(Command("FilePrintItem"));
    file->addAction(Command("FilePrintSetupItem"));
    file->addSeparator();
    file->addAction(Command("FileExitItem"));
    QMenu* edit = bar->addMenu("&Edit");
    edit->addAction(Command("EditUndoItem"));
    edit->addAction(Command("EditRedoItem"));
    edit->addSeparator();
    for (const char* name : {"ToolButton1", "ToolButton2", "ToolButton3"})
        edit->addAction(Command(name));
    edit->addSeparator();
    for (const char* name :
         {"EditFindItem", "EditFindNextItem", "EditReplaceItem", "EditGoToLineItem"})
        edit->addAction(Command(name));
    QMenu* options = bar->addMenu("&Options");
    options->addAction(Command("FontItem"));
    options->addAction(Command("BackgroundItem"));
    QMenu* tools = bar->addMenu("Tools");
    for (const char* name :
         {"InsHeadingButton", "InsCommentButton", "InstumentsButton", "NewProfileButton",
          "FinishProfileButton", "profileCADButton", "TypoButton"})
        tools->addAction(Command(name));
    QMenu* help = bar->addMenu("&Help");
    help->addAction(Command("AboutItem"));
    // Each menu refreshes the enabled and checked states just before it opens, because the
    // clipboard, the selection or the undo stack may have changed since the last refresh.
    for (QMenu* menu : {file, edit, options, tools, help})
        connect(menu, &QMenu::aboutToShow, this, &TTextEditForm1::UpdateCommandStates);
}

void TTextEditForm1::BuildToolBar() {
    auto* bar = new QToolBar("ToolBar1", this);
    bar->setObjectName("ToolBar1");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A null entry stands for a separator in the tool bar.
    const std::vector<const char*> buttons = {"ToolButton1",
                                              "ToolButton2",
                                              "ToolButton3",
                                              nullptr,
                                              "ToolButton5",
                                              "ToolButton6",
                                              "ToolButton7",
                                              "ToolButton8",
                                              nullptr,
                                              "InsHeadingButton",
                                              "InsCommentButton",
                                              "InstumentsButton",
                                              "NewProfileButton",
                                              "FinishProfileButton",
                                              "profileCADButton",
                                              "TypoButton"};
    for (const char* name : buttons) {
        if (name == nullptr) {
            bar->addSeparator();
            continue;
        }
        QAction* action = Command(name);
        bar->addAction(action);
        // The button takes its action's name so it can be found by name; Command skips it because
        // it is not a direct child of this window.
        bar->widgetForAction(action)->setObjectName(name);
    }
    addToolBar(Qt::TopToolBarArea, bar);
}

void TTextEditForm1::BuildClientArea() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);

    TabSet1 = new QTabBar(central);
    TabSet1->setObjectName("TabSet1");
    // Tab 0 belongs to the document created by NewDocument(0) below; slots are used in order, so a
    // tab's index is always its slot number.
    TabSet1->addTab(kUntitled);
    layout->addWidget(TabSet1);

    TextGMemo1 = new QPlainTextEdit(central);
    TextGMemo1->setObjectName("TextGMemo1");
    // Without wrapping each memo block is exactly one file line, so the line numbers in the
    // labels, GoToLine and the line-edit window all count file lines.
    TextGMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    TextGMemo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextGMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font("Lucida Console");
    font.setStyleHint(QFont::Monospace);
    TextGMemo1->setFont(font);
    // Key releases reach the memo itself and mouse releases reach its viewport, so both need the
    // filter for eventFilter to track the selected lines.
    TextGMemo1->installEventFilter(this);
    TextGMemo1->viewport()->installEventFilter(this);
    layout->addWidget(TextGMemo1, 1);

    auto* linePanel = new QHBoxLayout;
    Label1 = new QLabel(central);
    Label1->setObjectName("Label1");
    Label2 = new QLabel(central);
    Label2->setObjectName("Label2");
    Label3 = new QLabel(central);
    Label3->setObjectName("Label3");
    PrefixLabel = new QLabel(central);
    PrefixLabel->setObjectName("PrefixLabel");
    PreFixEdit = new QLineEdit(central);
    PreFixEdit->setObjectName("PreFixEdit");
    PreFixEdit->setMaximumWidth(60);
    // Hidden until ToolButton8 shows it for choosing a prefix.
    PreFixEdit->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Label3, PrefixLabel})
        linePanel->addWidget(w);
    linePanel->addWidget(PreFixEdit);
    linePanel->addStretch();
    layout->addLayout(linePanel);

    // The line-edit window works on the same Switches as the tool-bar toggles.
    DataLinje = new TDataLinje(Switches, central);
    DataLinje->hide();
    layout->addWidget(DataLinje);
    // This builds InstrumentGroupBox, so it has to run before the box is added to the layout on
    // the next line.
    BuildInstrumentDialog();
    layout->addWidget(InstrumentGroupBox);
    setCentralWidget(central);

    StatusPanels[0] = new QLabel(this);
    StatusPanels[0]->setObjectName("StatusPanel0");
    StatusPanels[0]->setMinimumWidth(200);
    StatusPanels[1] = new QLabel(this);
    StatusPanels[1]->setObjectName("StatusPanel1");
    statusBar()->addWidget(StatusPanels[0]);
    statusBar()->addWidget(StatusPanels[1], 1);

    connect(TabSet1, &QTabBar::currentChanged, this, &TTextEditForm1::TabSet1Change);
    // Slot 0 gets its document here; the memo shows one slot's document at a time, and
    // TabSet1Change swaps them.
    TextGMemo1->setDocument(NewDocument(0));
    connect(TextGMemo1, &QPlainTextEdit::selectionChanged, this,
            &TTextEditForm1::UpdateCommandStates);
    // A clipboard change can enable or disable Paste even while this window is idle.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &TTextEditForm1::UpdateCommandStates);
    connect(TextGMemo1, &QPlainTextEdit::undoAvailable, this, &TTextEditForm1::UpdateCommandStates);
    connect(TextGMemo1, &QPlainTextEdit::redoAvailable, this, &TTextEditForm1::UpdateCommandStates);
    connect(Command("ToolButton1"), &QAction::triggered, TextGMemo1, &QPlainTextEdit::cut);
    connect(Command("ToolButton2"), &QAction::triggered, TextGMemo1, &QPlainTextEdit::copy);
    connect(Command("ToolButton3"), &QAction::triggered, TextGMemo1, &QPlainTextEdit::paste);
    connect(PreFixEdit, &QLineEdit::returnPressed, this, &TTextEditForm1::PreFixEditEnter);
    // The Up button moves the line-edit window to the line above (Button2Click) and Down to the
    // line below (Button1Click).
    connect(DataLinje, &TDataLinje::OkClicked, this, &TTextEditForm1::DataOKButton1Click);
    connect(DataLinje, &TDataLinje::ByttClicked, this, &TTextEditForm1::InsertBtnClick);
    connect(DataLinje, &TDataLinje::UpClicked, this, &TTextEditForm1::Button2Click);
    connect(DataLinje, &TDataLinje::DownClicked, this, &TTextEditForm1::Button1Click);
}

void TTextEditForm1::BuildInstrumentDialog() {
    InstrumentGroupBox = new QGroupBox("Instruments", this);
    InstrumentGroupBox->setObjectName("InstrumentGroupBox");
    auto* grid = new QGridLayout(InstrumentGroupBox);
    const QStringList circles = {"360", "400", "3600"};
    const QStringList angles = {"0.00",  "0.50",  "1.00",  "1.50", "2.00",
                                "-0.50", "-1.00", "-1.50", "-2.00"};
    // Every combo starts on its first item; editable ones also accept typed values.
    auto combo = [this](const char* name, const QStringList& items, bool editable) {
        auto* c = new QComboBox(InstrumentGroupBox);
        c->setObjectName(name);
        c->addItems(items);
        c->setEditable(editable);
        c->setCurrentIndex(0);
        return c;
    };
    CompassCombo = combo("CompassCombo", circles, false);
    ClinoCombo = combo("ClinoCombo", circles, false);
    MisvisnCombo = combo("MisvisnCombo", angles, true); // any declination may be typed
    CompErrCombo = combo("CompErrCombo", angles, true);
    ClinoErrCombo = combo("ClinoErrCombo", angles, true);
    // OKButton3Click casts this combo's index to TTape, so the item order here has to follow the
    // order of TTape's values.
    TapeCombo = combo("TapeCombo", {"meter", "centimeter", "fot (feet)"}, false);
    const std::array<std::pair<const char*, QComboBox*>, 6> rows = {
        {{"Compass", CompassCombo},
         {"Clino", ClinoCombo},
         {"Declination", MisvisnCombo},
         {"Compass error", CompErrCombo},
         {"Clino error", ClinoErrCombo},
         {"Tape", TapeCombo}}};
    // Captions go in row 0 and the combos below them in row 1, one column each; the OK and Cancel
    // buttons take columns 6 and 7 of row 1.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        grid->addWidget(new QLabel(rows[i].first, InstrumentGroupBox), 0, static_cast<int>(i));
        grid->addWidget(rows[i].second, 1, static_cast<int>(i));
    }
    OKButton3 = new QPushButton("OK", InstrumentGroupBox);
    OKButton3->setObjectName("OKButton3");
    CancelButton4 = new QPushButton("Cancel", InstrumentGroupBox);
    CancelButton4->setObjectName("CancelButton4");
    grid->addWidget(OKButton3, 1, 6);
    grid->addWidget(CancelButton4, 1, 7);
    connect(OKButton3, &QPushButton::clicked, this, &TTextEditForm1::OKButton3Click);
    connect(CancelButton4, &QPushButton::clicked, this, &TTextEditForm1::CancelButton4Click);
    // Hidden until the Instruments command shows it; OK or Cancel hide it again.
    InstrumentGroupBox->hide();
}

// ---- memo access

std::int64_t TTextEditForm1::MemoLineCount() const {
    // A document always has at least one block, and text that ends with a line break leaves an
    // empty last block that is not counted: "a\nb\n" has three blocks and counts 2, an empty memo
    // counts 0.
    const QTextDocument* doc = TextGMemo1->document();
    std::int64_t count = doc->blockCount();
    if (doc->lastBlock().text().isEmpty())
        --count;
    return count;
}

QTextBlock TTextEditForm1::BlockAt(std::int64_t n) const {
    // Negative numbers and numbers beyond int range give an invalid block, as findBlockByNumber
    // does for numbers past the last block.
    if (n < 0 || n > INT32_MAX)
        return {};
    return TextGMemo1->document()->findBlockByNumber(static_cast<int>(n));
}

std::string TTextEditForm1::MemoLine(std::int64_t n) const {
    const QTextBlock block = BlockAt(n);
    // A line that does not exist comes back as an empty string, the same as an empty line.
    return block.isValid() ? EncodeWindows1252(block.text()) : std::string();
}

// Inserts the lines in front of line at; a negative at inserts in front of the first line and an
// at past the end appends. The whole insertion is one edit block, so one Undo removes it.
void TTextEditForm1::InsertLines(std::int64_t at, const std::vector<std::string>& lines) {
    QString joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += Shown(lines[i]);
    }
    QTextDocument* doc = TextGMemo1->document();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    const QTextBlock block = at < 0 ? doc->firstBlock() : BlockAt(at);
    if (block.isValid()) {
        cursor.setPosition(block.position());
        cursor.insertText(joined + '\n');
    } else {
        cursor.movePosition(QTextCursor::End);
        // An empty last block means the text ends with a line break: the new lines fill that block
        // and keep a break after them. Otherwise a break is put first so the new lines do not join
        // the last line.
        if (doc->lastBlock().text().isEmpty())
            cursor.insertText(joined + '\n');
        else
            cursor.insertText('\n' + joined);
    }
    cursor.endEditBlock();
}

void TTextEditForm1::ReplaceLine(std::int64_t n, const std::string& line) {
    const QTextBlock block = BlockAt(n);
    // A missing line or the empty block after the final line break is not overwritten; the line is
    // inserted there instead.
    if (!block.isValid() ||
        (block == TextGMemo1->document()->lastBlock() && block.text().isEmpty())) {
        InsertLines(n, {line});
        return;
    }
    QTextCursor cursor(block);
    // The block length counts its line separator, so ending one short keeps the break: for "abc"
    // at position p the selection runs from p to p+3.
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    cursor.insertText(Shown(line));
}

void TTextEditForm1::ShowText(const QString& text) {
    // loading_ keeps MemoEdited from marking the document modified or dropping its loaded bytes
    // while the whole text is replaced.
    loading_ = true;
    TextGMemo1->setPlainText(text);
    loading_ = false;
}

QTextDocument* TTextEditForm1::NewDocument(int slot) {
    auto* text = new QTextDocument(this);
    // QPlainTextEdit needs a plain-text layout on any document it is given.
    text->setDocumentLayout(new QPlainTextDocumentLayout(text));
    text->setDefaultFont(TextGMemo1->font());
    // The lambda keeps the slot number, so an edit is charged to the document it happened in and
    // not to whichever tab is current when the signal arrives.
    connect(text, &QTextDocument::contentsChange, this,
            [this, slot](int, int removed, int added) { MemoEdited(slot, removed, added); });
    Docs[static_cast<std::size_t>(slot)].DocLines = text;
    return text;
}

void TTextEditForm1::MemoEdited(int slot, int removed, int added) {
    // A change that reports nothing removed and nothing added does not count as an edit.
    if (loading_ || (removed == 0 && added == 0))
        return;
    TEditDocument& doc = Docs[static_cast<std::size_t>(slot)];
    // Loaded holds the bytes exactly as read or last written; once the text differs from them,
    // saving has to encode the memo text instead.
    doc.Loaded.reset();
    // The command states are refreshed only on the first edit; later edits just update the line
    // count.
    if (!doc.DocModified) {
        doc.DocModified = true;
        UpdateCommandStates();
    }
    UpdateStatusBar();
}

QString TTextEditForm1::SlotCaption(int slot) const {
    const TEditDocument& doc = Docs[static_cast<std::size_t>(slot)];
    // A slot with no file name or with the untitled name is captioned as untitled, whatever its
    // file name holds.
    return doc.DocName == kUntitled || doc.FileName.isEmpty() ? kUntitled
                                                              : TabCaption(doc.FileName);
}

void TTextEditForm1::ShowModifiedMarks() {
    for (int slot = 0; slot < TabSet1->count() && slot < kDocumentSlots; ++slot) {
        const QString caption =
            SlotCaption(slot) + (Docs[static_cast<std::size_t>(slot)].DocModified ? "*" : "");
        // Only captions that differ are set again, since this runs on every command-state refresh.
        if (TabSet1->tabText(slot) != caption)
            TabSet1->setTabText(slot, caption);
    }
    const TEditDocument& doc = Docs[static_cast<std::size_t>(current_)];
    // "[*]" is where Qt shows the mark of unsaved changes.
    const QString name = doc.FileName.isEmpty() ? kUntitled : QFileInfo(doc.FileName).fileName();
    // An untitled, unedited document shows just the program name; any other shows its file name
    // with the mark.
    setWindowTitle(doc.FileName.isEmpty() && !doc.DocModified
                       ? QStringLiteral("Kvistrel text editor")
                       : name + "[*] - Kvistrel text editor");
    setWindowModified(doc.DocModified);
}

QString TTextEditForm1::SlotText(int slot) const {
    return Docs[static_cast<std::size_t>(slot)].DocLines->toPlainText();
}

// ---- window state

void TTextEditForm1::UpdateSelectionLines() {
    const QTextCursor cursor = TextGMemo1->textCursor();
    const QTextDocument* doc = TextGMemo1->document();
    // FirstLine and LastLine are zero-based block numbers of the selection's start and end; with
    // no selection both are the cursor's line.
    FirstLine = doc->findBlock(cursor.selectionStart()).blockNumber();
    LastLine = doc->findBlock(cursor.selectionEnd()).blockNumber();
    ShowLineLabels();
    UpdateCommandStates();
}

void TTextEditForm1::ShowLineLabels() {
    Label1->setText(QStringLiteral("First: %1").arg(FirstLine + 1));
    Label2->setText(QStringLiteral("Last : %1").arg(LastLine + 1));
    Label3->setText(QStringLiteral("Selected:%1").arg(LastLine - FirstLine));
}

void TTextEditForm1::UpdateCommandStates() {
    ShowModifiedMarks();
    const TEditDocument& doc = Docs[static_cast<std::size_t>(current_)];
    // Save needs a file name; an untitled document is saved through Save As.
    Command("FileSaveItem")->setEnabled(doc.DocModified && doc.DocName != kUntitled);
    Command("EditUndoItem")->setEnabled(TextGMemo1->document()->isUndoAvailable());
    Command("EditRedoItem")->setEnabled(TextGMemo1->document()->isRedoAvailable());
    Command("EditFindNextItem")->setEnabled(!findText_.isEmpty());
    const bool selection = TextGMemo1->textCursor().hasSelection();
    Command("ToolButton1")->setEnabled(selection);
    Command("ToolButton2")->setEnabled(selection);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    Command("ToolButton3")->setEnabled(clip != nullptr && clip->hasText());
    // Both profile commands follow the selection: a scan starts with no multi-line selection and
    // is finished over one, the same tests their handlers make.
    Command("NewProfileButton")->setEnabled(FirstLine == LastLine);
    Command("FinishProfileButton")->setEnabled(FirstLine != LastLine);
    Command("profileCADButton")->setEnabled(false);
    Command("ToolButton5")->setChecked(Switches.EditWindowOn);
    Command("ToolButton6")->setChecked(Switches.AutoNext);
    Command("ToolButton7")->setChecked(Switches.AutoPrefix);
    Command("ToolButton8")->setChecked(!PreFixEdit->isHidden());
}

void TTextEditForm1::UpdateStatusBar() {
    StatusPanels[0]->setText(QFileInfo(CurrentEditFile).fileName());
    StatusPanels[1]->setText(QStringLiteral("Total %1 lines").arg(MemoLineCount()));
}

bool TTextEditForm1::eventFilter(QObject* watched, QEvent* event) {
    // The program ends with its main window: unsaved documents are asked about first.
    if (watched == parentWidget() && event->type() == QEvent::Close) {
        if (!QueryClose()) {
            event->ignore();
            return true;
        }
        // Returning false lets the parent's close go on normally.
        return false;
    }
    const bool memo = watched == TextGMemo1 || watched == TextGMemo1->viewport();
    // The release events come after the cursor has moved, so the selection read then is the new
    // one.
    if (memo &&
        (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease))
        UpdateSelectionLines();
    return QMainWindow::eventFilter(watched, event);
}

// ---- documents

void TTextEditForm1::SetSlotName(int slot, const QString& fileName) {
    TEditDocument& doc = Docs[static_cast<std::size_t>(slot)];
    doc.FileName = fileName;
    // DocName is the lower-cased path; SaveSlot and UpdateCommandStates compare it with kUntitled
    // to tell named documents from untitled ones.
    doc.DocName = fileName.toLower();
    TabSet1->setTabText(slot, TabCaption(fileName));
}

void TTextEditForm1::SetDocumentName(const QString& fileName) {
    SetSlotName(current_, fileName);
}

bool TTextEditForm1::LoadDocument(const QString& fileName) {
    BusyCursor busy; // a survey of many thousand shots takes a moment to lay out
    std::string bytes;
    std::string reason;
    // A read that fails leaves the current document and its text as they were.
    if (!ReadWholeFile(ToFileName(fileName), bytes, reason)) {
        Dialogs().Warning(FileOpenError(fileName, reason));
        return false;
    }
    // The file is loaded into the current slot whatever that slot holds; OpenClick and
    // LoadDocumentInFreeTab decide beforehand whether that is allowed.
    ShowText(Shown(ToMemoLines(bytes)));
    TEditDocument& doc = Docs[static_cast<std::size_t>(current_)];
    // Keeping the bytes lets an unedited save write the file back unchanged, and the stamp lets
    // MayOverwrite notice a change on disk later.
    doc.Loaded = std::move(bytes);
    doc.Stamp = TFileStamp::Of(fileName);
    doc.DocModified = false;
    CurrentEditFile = fileName;
    lastDir_ = QFileInfo(fileName).absolutePath();
    SetDocumentName(fileName);
    FirstLine = LastLine = 0;
    ShowLineLabels();
    UpdateStatusBar();
    UpdateCommandStates();
    if (Switches.EditWindowOn)
        LoadLineIntoEditor(FirstLine);
    return true;
}

bool TTextEditForm1::LoadDocumentInFreeTab(const QString& fileName) {
    int free = -1;
    // The last tab holding this file name wins if there are several.
    for (int slot = 0; slot < TabSet1->count() && slot < kDocumentSlots; ++slot) {
        const TEditDocument& doc = Docs[static_cast<std::size_t>(slot)];
        if (doc.DocLines != nullptr && doc.FileName == fileName)
            free = slot;
    }
    if (free >= 0 && Docs[static_cast<std::size_t>(free)].DocModified) {
        // The user's own edits of that file come first: show them, load nothing over them.
        TabSet1->setCurrentIndex(free);
        return true;
    }
    // With no tab for this file, an unedited current tab is reused before a new one is opened.
    if (free < 0 && !Docs[static_cast<std::size_t>(current_)].DocModified)
        free = current_;
    if (free < 0) {
        const int tabs = TabSet1->count();
        NewClick();
        // NewClick adds no tab when every slot already has a document, and the unchanged tab count
        // shows that.
        if (TabSet1->count() == tabs) {
            Dialogs().Warning("Every tab of the text editor holds unsaved text: " + fileName +
                              " is not opened.");
            return false;
        }
        // NewClick appends its tab at the end, so the new tab's index is the old count.
        free = tabs;
    }
    TabSet1->setCurrentIndex(free);
    // A tab that already holds this file unedited is loaded again from disk.
    return LoadDocument(fileName);
}

bool TTextEditForm1::MayEncode(int slot) {
    const TEditDocument& doc = Docs[static_cast<std::size_t>(slot)];
    // An unedited document saves its loaded bytes, so nothing needs to be encoded.
    if (doc.Loaded)
        return true;
    const QString text = SlotText(slot);
    // Text that survives encoding and decoding unchanged can be stored as it is.
    if (DecodeWindows1252(EncodeWindows1252(text)) == text)
        return true;
    QString lost;
    for (const QChar c : text) {
        // Up to 20 distinct characters that do not survive are collected for the question; a
        // surrogate half is listed as the replacement character.
        if (c.isSurrogate() || DecodeWindows1252(EncodeWindows1252(QString(c))) != QString(c)) {
            const QString shown = c.isSurrogate() ? QStringLiteral("\uFFFD") : QString(c);
            if (!lost.contains(shown))
                lost += shown;
            if (lost.size() >= 20)
                break;
        }
    }
    // true means the user agreed to save with those characters lost.
    return Dialogs().YesNo(QStringLiteral("%1 holds characters a survey file cannot store "
                                          "(Windows-1252): %2\nThey would be saved as \"?\". "
                                          "Save anyway?")
                               .arg(QFileInfo(doc.FileName).fileName(), lost),
                           true);
}

bool TTextEditForm1::MayOverwrite(int slot) {
    TEditDocument& doc = Docs[static_cast<std::size_t>(slot)];
    const TFileStamp now = TFileStamp::Of(doc.FileName);
    // A file that no longer exists, or one with the same stamp as when it was read or saved here,
    // is written without asking.
    if (!now.Exists || now == doc.Stamp)
        return true;
    const auto answer =
        Dialogs().YesNoCancel(ChangedOnDiskQuestion(QFileInfo(doc.FileName).fileName()));
    // Yes overwrites the changed file.
    if (answer == UserDialogs::Answer::Yes)
        return true;
    if (answer == UserDialogs::Answer::No) {
        // Reload: the file on disk replaces the text shown.
        if (slot != current_)
            TabSet1->setCurrentIndex(slot);
        if (slot == current_)
            LoadDocument(doc.FileName);
    }
    // Both No and Cancel return false, so the save stops; after No the tab shows the file as it is
    // on disk.
    return false;
}

bool TTextEditForm1::SaveDocument(int slot) {
    if (!MayEncode(slot) || !MayOverwrite(slot))
        return false;
    TEditDocument& doc = Docs[static_cast<std::size_t>(slot)];
    const std::string bytes =
        doc.Loaded ? *doc.Loaded : ToFileLines(EncodeWindows1252(SlotText(slot)));
    std::string reason;
    if (!WriteFileAtomically(ToFileName(doc.FileName), bytes, reason)) {
        Dialogs().Warning(QStringLiteral("Could not save \"%1\": %2 The text is kept unsaved.")
                              .arg(doc.FileName, QString::fromStdString(reason)));
        return false;
    }
    // The written bytes become the loaded ones and the stamp is renewed, so a save without edits
    // writes the same bytes again and this program's own write is not taken for a change made
    // elsewhere.
    doc.Loaded = bytes;
    doc.Stamp = TFileStamp::Of(doc.FileName);
    doc.DocModified = false;
    UpdateCommandStates();
    return true;
}

bool TTextEditForm1::SaveSlotAs(int slot) {
    // An empty name means the dialog was cancelled.
    QString name = Dialogs().SaveFileName("Save As", lastDir_, kFileFilter);
    if (name.isEmpty())
        return false;
    // A name typed without an extension is a survey file.
    if (QFileInfo(name).suffix().isEmpty())
        name += ".grt";
    lastDir_ = QFileInfo(name).absolutePath();
    // The slot takes its new name before the save is tried.
    SetSlotName(slot, name);
    UpdateCommandStates();
    // The save dialog asked before a file of that name is overwritten.
    Docs[static_cast<std::size_t>(slot)].Stamp = TFileStamp::Of(name);
    return SaveDocument(slot);
}

bool TTextEditForm1::SaveSlot(int slot) {
    // Untitled documents need a name first, so they go through Save As.
    if (Docs[static_cast<std::size_t>(slot)].DocName == kUntitled)
        return SaveSlotAs(slot);
    return SaveDocument(slot);
}

void TTextEditForm1::EmptySlot(int slot) {
    TEditDocument& doc = Docs[static_cast<std::size_t>(slot)];
    // loading_ keeps the clearing from being counted as an edit of the slot.
    loading_ = true;
    doc.DocLines->setPlainText({});
    loading_ = false;
    doc.Loaded.reset();
    doc.DocModified = false;
    doc.FileName.clear();
    doc.Stamp = {};
    doc.DocName = kUntitled;
    TabSet1->setTabText(slot, kUntitled);
    // Line labels and the status bar describe the document shown, so they are reset only when it
    // is the slot being emptied.
    if (slot == current_) {
        FirstLine = LastLine = 0;
        ShowLineLabels();
        UpdateStatusBar();
    }
    UpdateCommandStates();
}

bool TTextEditForm1::ResolveModified(int slot) {
    // Yes tries to save, leaving the slot modified when the save fails or is declined; No discards
    // the text by emptying the slot; Cancel returns false and stops the caller.
    const auto answer = Dialogs().YesNoCancel("Save changes to " + SlotCaption(slot) + "?");
    if (answer == UserDialogs::Answer::Cancel)
        return false;
    if (answer == UserDialogs::Answer::Yes)
        SaveSlot(slot);
    else
        EmptySlot(slot);
    return true;
}

void TTextEditForm1::NewClick() {
    // The first slot without a document is used; when all kDocumentSlots have one, nothing
    // happens. The new tab is added but not switched to.
    for (int slot = 0; slot < kDocumentSlots; ++slot) {
        TEditDocument& doc = Docs[static_cast<std::size_t>(slot)];
        if (doc.DocLines != nullptr)
            continue;
        NewDocument(slot);
        TabSet1->addTab(kUntitled); // slots are used in order, so the slot is the tab
        return;
    }
}

void TTextEditForm1::OpenClick() {
    if (Docs[static_cast<std::size_t>(current_)].DocModified) {
        const auto answer =
            Dialogs().SaveDiscardCancel("Save changes to " + SlotCaption(current_) + "?");
        if (answer == UserDialogs::Answer::Cancel)
            return;
        if (answer == UserDialogs::Answer::Yes) {
            SaveClick();
            // A save that failed or was declined leaves the document modified, and opening over it
            // would lose the text.
            if (Docs[static_cast<std::size_t>(current_)].DocModified)
                return;
        }
    }
    const QString name = Dialogs().OpenFileName("Open", lastDir_, kFileFilter);
    if (!name.isEmpty())
        LoadDocument(name);
}

void TTextEditForm1::CloseClick() {
    TEditDocument& doc = Docs[static_cast<std::size_t>(current_)];
    if (doc.DocModified) {
        const auto answer = Dialogs().YesNoCancel("Save changes to " + SlotCaption(current_) + "?");
        if (answer == UserDialogs::Answer::Cancel)
            return;
        if (answer == UserDialogs::Answer::Yes)
            SaveSlot(current_);
        else
            doc.DocModified = false;
    }
    if (!doc.DocModified)
        EmptySlot(current_);
}

void TTextEditForm1::SaveClick() {
    SaveSlot(current_);
}

void TTextEditForm1::SaveAsClick() {
    SaveSlotAs(current_);
}

void TTextEditForm1::ExitClick() {
    // Closing runs closeEvent, which asks about every unsaved document first.
    close();
}

bool TTextEditForm1::QueryClose() {
    // Each modified slot is asked about in slot order; a Cancel stops at once.
    for (int slot = 0; slot < kDocumentSlots; ++slot)
        if (Docs[static_cast<std::size_t>(slot)].DocModified && !ResolveModified(slot))
            return false;
    // A save that failed or was cancelled leaves its document modified.
    for (const TEditDocument& doc : Docs)
        if (doc.DocModified)
            return false;
    return true;
}

void TTextEditForm1::closeEvent(QCloseEvent* event) {
    if (QueryClose())
        event->accept();
    else
        event->ignore();
}

void TTextEditForm1::TabSet1Change(int index) {
    // Out-of-range indices and the tab already shown are ignored.
    if (index < 0 || index >= kDocumentSlots || index == current_)
        return;
    current_ = index;
    TextGMemo1->setDocument(Docs[static_cast<std::size_t>(index)].DocLines);
    FirstLine = LastLine = 0;
    ShowLineLabels();
    UpdateStatusBar();
    UpdateCommandStates();
    if (Switches.EditWindowOn) // the line-edit window follows the text shown
        LoadLineIntoEditor(FirstLine);
}

void TTextEditForm1::UndoClick() {
    TextGMemo1->undo();
    UpdateSelectionLines();
}

void TTextEditForm1::RedoClick() {
    TextGMemo1->redo();
    UpdateSelectionLines();
}

void TTextEditForm1::FindClick() {
    const auto text = Dialogs().TextInput("Find", "Find what:", findText_);
    // A cancelled or empty input keeps the previous search text.
    if (!text || text->isEmpty())
        return;
    findText_ = *text;
    FindNextClick();
}

void TTextEditForm1::FindNextClick() {
    if (findText_.isEmpty())
        return;
    // From the cursor on, then once round from the top.
    if (!TextGMemo1->find(findText_)) {
        const QTextCursor from = TextGMemo1->textCursor();
        TextGMemo1->moveCursor(QTextCursor::Start);
        if (!TextGMemo1->find(findText_)) {
            // When the text is nowhere, the cursor goes back where it was instead of staying at
            // the start.
            TextGMemo1->setTextCursor(from);
            Dialogs().Notice("\"" + findText_ + "\" was not found.");
        }
    }
    UpdateSelectionLines();
}

void TTextEditForm1::ReplaceClick() {
    const auto what = Dialogs().TextInput("Replace", "Replace what:", findText_);
    if (!what || what->isEmpty())
        return;
    findText_ = *what;
    const auto with = Dialogs().TextInput("Replace", "Replace with:", QString());
    if (!with)
        return;
    // One edit block: a single Undo takes every replacement back.
    QTextDocument* doc = TextGMemo1->document();
    QTextCursor edit(doc);
    edit.beginEditBlock();
    int count = 0;
    // Matching is case-sensitive. Each search starts where the last insertion ended, so text
    // brought in by the replacement is not matched again: replacing "a" with "aa" in "aaa" gives
    // "aaaaaa" and a count of 3.
    for (QTextCursor found = doc->find(findText_, 0, QTextDocument::FindCaseSensitively);
         !found.isNull(); found = doc->find(findText_, found, QTextDocument::FindCaseSensitively)) {
        found.insertText(*with);
        ++count;
    }
    edit.endEditBlock();
    Dialogs().Notice(QStringLiteral("%1 replaced.").arg(count));
    UpdateSelectionLines();
}

void TTextEditForm1::GoToLineClick() {
    const auto text = Dialogs().TextInput(
        "Go to line", QStringLiteral("Line number (1 to %1):").arg(MemoLineCount()), QString());
    if (!text)
        return;
    bool ok = false;
    const qint64 n = text->trimmed().toLongLong(&ok);
    if (!ok || n < 1 || n > std::max<std::int64_t>(1, MemoLineCount())) {
        Dialogs().Warning(QStringLiteral("\"%1\" is not a line number from 1 to %2.")
                              .arg(*text)
                              .arg(MemoLineCount()));
        return;
    }
    GoToLine(n);
}

void TTextEditForm1::GoToLine(std::int64_t n) {
    // n is one-based here, the blocks zero-based.
    const QTextBlock block = BlockAt(n - 1);
    if (!block.isValid())
        return;
    TextGMemo1->setTextCursor(QTextCursor(block));
    TextGMemo1->centerCursor();
    TextGMemo1->setFocus();
    UpdateSelectionLines();
    if (Switches.EditWindowOn)
        LoadLineIntoEditor(FirstLine);
}

void TTextEditForm1::FontClick() {
    if (const auto font = Dialogs().Font(TextGMemo1->font())) {
        TextGMemo1->setFont(*font);
        // Every existing document gets the font as its default; NewDocument copies the memo's font
        // for later ones.
        for (const TEditDocument& doc : Docs)
            if (doc.DocLines != nullptr)
                doc.DocLines->setDefaultFont(*font);
    }
}

void TTextEditForm1::BackgroundClick() {
    // The colour belongs to the memo, so every tab shows it.
    QPalette palette = TextGMemo1->palette();
    if (const auto colour = Dialogs().Colour(palette.color(QPalette::Base))) {
        palette.setColor(QPalette::Base, *colour);
        TextGMemo1->setPalette(palette);
    }
}

// ---- tools

void TTextEditForm1::InsHeadingButtonClick() {
    const auto& heading = HeadingTemplate();
    // The heading goes in front of the first selected line.
    InsertLines(FirstLine, std::vector<std::string>(heading.begin(), heading.end()));
}

void TTextEditForm1::InsCommentButtonClick() {
    QString station;
    // The station name comes from the line-edit window: the first field when AutoNext is on,
    // otherwise the second; with the window off the prompt names no station.
    if (Switches.EditWindowOn)
        station = (Switches.AutoNext ? DataLinje->Edits[0] : DataLinje->Edits[1])->text();
    const std::string current = MemoLine(FirstLine);
    // An existing comment is offered for change and replaced only by a new text, so
    // cancelling keeps it.
    const bool replace = !current.empty() && current.front() == ';';
    const QString initial = replace ? Shown(std::string_view(current).substr(1)) : QString();
    auto answer = Dialogs().TextInput("Comment", "Enter comment for station " + station, initial);
    if (!answer || answer->isEmpty())
        return;
    // A comment is kept on a single file line.
    answer->replace('\n', ' ');
    const std::string line = CommentLine(EncodeWindows1252(*answer));
    if (replace) {
        ReplaceLine(FirstLine, line);
    } else {
        // A new comment goes after the selected line, and the selection moves onto it.
        InsertLines(FirstLine + 1, {line});
        ++FirstLine;
        LastLine = std::max(LastLine, FirstLine);
    }
    ShowLineLabels();
    UpdateCommandStates();
}

void TTextEditForm1::InstumentsButtonClick() {
    InstrumentGroupBox->show();
}

void TTextEditForm1::OKButton3Click() {
    std::string line;
    std::string reason;
    // The max guards the index of -1 a combo has with no current item.
    if (!BuildInstrumentLine(EncodeWindows1252(CompassCombo->currentText()),
                             EncodeWindows1252(ClinoCombo->currentText()),
                             EncodeWindows1252(MisvisnCombo->currentText()),
                             static_cast<TTape>(std::max(0, TapeCombo->currentIndex())), line,
                             reason)) {
        // A refused line leaves the instrument box open for correction.
        Dialogs().Warning(Shown(reason));
        return;
    }
    // The instrument line goes in front of the first selected line.
    InsertLines(FirstLine, {line});
    InstrumentGroupBox->hide();
}

void TTextEditForm1::CancelButton4Click() {
    InstrumentGroupBox->hide();
}

void TTextEditForm1::NewProfileButtonClick() {
    // A scan starts only without a multi-line selection, matching the command's enabled state.
    if (FirstLine != LastLine)
        return;
    InsertLines(FirstLine, ProfileScanLines());
}

void TTextEditForm1::FinishProfileButtonClick() {
    if (FirstLine == LastLine)
        return;
    InsertLines(FirstLine, {ProfileScanHeader(LastLine - FirstLine)});
    LastLine = FirstLine;
    ShowLineLabels();
    UpdateCommandStates();
}

void TTextEditForm1::TypoButtonClick() {
    const std::string text = EncodeWindows1252(TextGMemo1->toPlainText());
    const std::vector<TCommaTypo> typos = FindCommaTypos(text);
    // "No" stops the boxes: a file typed with decimal commas would otherwise need one answer
    // per comma. The count still covers them all.
    for (const TCommaTypo& typo : typos) {
        const bool yes = Dialogs().YesNo(Shown(CommaTypoMessage(typo)), true);
        // LastAnswer keeps the answer to the last box shown.
        LastAnswer = yes ? kAnswerYes : kAnswerNo;
        if (!yes)
            break;
    }
    Dialogs().Notice(Shown(CommaTypoSummary(typos.size())));
}

// ---- line-edit window

void TTextEditForm1::ToolButton5Click() {
    Switches.EditWindowOn = !Switches.EditWindowOn;
    DataLinje->setVisible(Switches.EditWindowOn);
    // The current line is loaded only when the memo has more than six lines.
    if (Switches.EditWindowOn && MemoLineCount() > 6)
        LoadLineIntoEditor(FirstLine);
    UpdateCommandStates();
}

void TTextEditForm1::ToolButton6Click() {
    Switches.AutoNext = !Switches.AutoNext;
    UpdateCommandStates();
}

void TTextEditForm1::ToolButton7Click() {
    Switches.AutoPrefix = !Switches.AutoPrefix;
    UpdateCommandStates();
}

void TTextEditForm1::ToolButton8Click() {
    // The prefix editor toggles and takes the focus when shown.
    PreFixEdit->setVisible(PreFixEdit->isHidden());
    if (!PreFixEdit->isHidden())
        PreFixEdit->setFocus();
    UpdateCommandStates();
}

void TTextEditForm1::PreFixEditEnter() {
    const TPrefixChoice choice = ChoosePrefix(EncodeWindows1252(PreFixEdit->text()));
    // A refused prefix leaves the field showing the text ChoosePrefix returned, marked, with its
    // reason when there is one.
    if (!choice.Accepted) {
        PreFixEdit->setText(Shown(choice.Text));
        SetFieldColour(PreFixEdit, true);
        if (!choice.Reason.empty())
            Dialogs().Warning(Shown(choice.Reason));
        return;
    }
    // An accepted prefix goes into the Switches shared with the line-edit window.
    Switches.Prefix = choice.Text;
    SetFieldColour(PreFixEdit, false);
    PrefixLabel->setText("Prefix= " + Shown(choice.Text));
    PreFixEdit->hide();
    UpdateCommandStates();
}

void TTextEditForm1::LoadLineIntoEditor(std::int64_t n) {
    const std::string line = MemoLine(n);
    // A line that is not a data line is shown as a comment and has no instrument line to look up.
    if (!IsDataLine(line)) {
        DataLinje->ShowComment(Shown(line));
        return;
    }
    // The search walks upwards one block at a time; a lookup by number for each line would
    // cost a tree search per line.
    QTextBlock block;
    std::int64_t blockNo = -1;
    // The callback gives the first character of line i: '\0' for a missing or empty line (length 1
    // is just the separator), '?' for a character outside ASCII. When i is one above the last line
    // asked for, the previous block is reused instead of searched for.
    const std::int64_t instrumentLine = InstrumentLineFor(n, [&](std::int64_t i) {
        if (block.isValid() && i == blockNo - 1)
            block = block.previous();
        else
            block = BlockAt(i);
        blockNo = i;
        if (!block.isValid() || block.length() <= 1)
            return '\0';
        const char16_t c = TextGMemo1->document()->characterAt(block.position()).unicode();
        return c < 0x80 ? static_cast<char>(c) : '?';
    });
    // The data line is split into its fields and shown with the readings of the instrument line
    // that applies to it.
    DataLinje->ShowDataLine(SplitDataLine(line), InstrumentTexts(MemoLine(instrumentLine)));
}

void TTextEditForm1::MoveEditorTo(std::int64_t n) {
    // Moving the editor collapses the selection onto line n.
    FirstLine = LastLine = n;
    const QTextBlock block = BlockAt(n);
    if (block.isValid()) {
        QTextCursor cursor(block);
        TextGMemo1->setTextCursor(cursor);
        TextGMemo1->ensureCursorVisible();
    }
    ShowLineLabels();
    UpdateCommandStates();
    LoadLineIntoEditor(n);
}

void TTextEditForm1::Button2Click() {
    // The editor does not move up into the heading lines before kFirstBodyLine.
    if (FirstLine - 1 >= kFirstBodyLine)
        MoveEditorTo(FirstLine - 1);
}

void TTextEditForm1::Button1Click() {
    // The memo's last block is the empty one after the final line break of a file, so the
    // second-to-last block is the file's last line.
    if (FirstLine + 1 <= TextGMemo1->document()->blockCount() - 2)
        MoveEditorTo(FirstLine + 1);
}

std::optional<std::string> TTextEditForm1::LineToWrite(std::int64_t at) {
    // The five heading lines stay in front of every data line.
    if (at < kFirstBodyLine) {
        Dialogs().Warning(QStringLiteral("Line %1 would be in the heading (lines 1 to 5), where a "
                                         "data line cannot go.")
                              .arg(at + 1));
        return std::nullopt;
    }
    QString problem;
    // The readings typed into the line-edit window are checked and taken over into its EditLine; a
    // problem is reported and nothing is written.
    if (!DataLinje->CommitReadings(problem)) {
        Dialogs().Warning(problem);
        return std::nullopt;
    }
    // A line the model refuses is reported with its reason, and nothing is written.
    if (const std::string refusal = DataLineRefusal(DataLinje->EditLine); !refusal.empty()) {
        Dialogs().Warning(Shown(refusal));
        return std::nullopt;
    }
    return BuildDataLine(DataLinje->EditLine);
}

void TTextEditForm1::DataOKButton1Click() {
    // The new line is checked for the position just after the selected line.
    const auto line = LineToWrite(FirstLine + 1);
    if (!line)
        return;
    InsertLines(FirstLine + 1, {*line});
    // The selection moves onto the line just written, so the next OK adds after it.
    ++FirstLine;
    LastLine = FirstLine;
    // The line just written stays in view, also near the end of a long file.
    if (const QTextBlock block = BlockAt(FirstLine); block.isValid()) {
        TextGMemo1->setTextCursor(QTextCursor(block));
        TextGMemo1->ensureCursorVisible();
    }
    if (Switches.AutoNext)
        DataLinje->StartNextLine();
    ShowLineLabels();
    UpdateCommandStates();
}

void TTextEditForm1::InsertBtnClick() {
    // The selected line is overwritten with the edited one, or the line is appended when the
    // selection is past the last line.
    if (const auto line = LineToWrite(FirstLine))
        ReplaceLine(FirstLine, *line);
}
