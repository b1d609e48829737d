// The main window: menus, toolbars, status bar and the processing chain on a survey data file.
#include "shell/MainForm.h"

#include "attributes/AttributeForm1.h"
#include "attributes/LineStyleForm.h"
#include "model/CompassFile.h"
#include "model/FileIO.h"
#include "model/ProgramState.h"
#include "model/SurveyImport.h"
#include "model/SurveyReader.h"
#include "model/SurveyWriter.h"
#include "model/TextClock.h"
#include "photos/KvPicViewForm.h"
#include "plot/KvisPlotForm1.h"
#include "profile/KvisCadForm1.h"
#include "reduction/AdjustmentReport.h"
#include "reduction/Loops.h"
#include "reduction/Processing.h"
#include "reduction/ReductionState.h"
#include "shell/AboutForm.h"
#include "shell/AdjustmentDialog.h"
#include "shell/ChildFirstShortcuts.h"
#include "shell/ChildForm.h"
#include "shell/FormEditor.h"
#include "shell/TextEditForm1.h"
#include "ui/FileStamp.h"
#include "ui/ModelNotices.h"
#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The base caption of the main window. ShowTitle puts the model's name and the unsaved-changes
// mark in front of it only while data is loaded, and shows it alone otherwise.
const char* const kCaption =
    "Kvistrel 4  for Windows . Program for processing and plotting cave survey data";
// Looked up by InitKvistrel through FindProgramFile. When the file is not found, or does not load
// as an icon, the user is warned and the application keeps its default window icon.
const char* const kIconFileName = "Kvistrel4.ICO";
// Both spellings of each extension: names on this file system keep their letter case.
const char* const kOpenFilter = "Kvistrel Files   (*.grt *.GRT);;Text Files       (*.txt *.TXT);;"
                                "BackUp Files (*.bac *.BAC);;"
                                "Survex and Compass Files (*.svx *.SVX *.dat *.DAT);;"
                                "All Files          (*)";
// Used only by SaveModel. Whatever filter the user picks, SaveModel turns the chosen name's
// extension into ".grt" before writing, so the filter only changes which files the dialog lists.
const char* const kSaveFilter =
    "Kvistrel Files    (*.grt *.GRT);;Text     Files    (*.txt *.TXT);;All         Files   (*)";

// A small toolbar picture: a coloured tile with a few letters.
QIcon Glyph(const QString& letters, const QColor& colour) {
    // Draws on a transparent 32 by 32 pixmap: a rounded tile inset by 2 pixels with a darker
    // 2-pixel border, then white bold letters centred on the whole square. The toolbars show it
    // scaled to 20 by 20.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(QPen(colour.darker(170), 2));
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    QFont font = painter.font();
    font.setBold(true);
    // Two or more letters ("XY", "<>", "3D") get 13-pixel text so they fit inside the 28-pixel
    // tile; a single letter gets the larger 18 pixels.
    font.setPixelSize(letters.size() > 1 ? 13 : 18);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, letters);
    return QIcon(pixmap);
}

// A tool button whose picture is its own, for a command that shows only its caption elsewhere.
class IconToolButton : public QToolButton {
public:
    // The picture is kept here so it can be put back each time the base class replaces it with the
    // action's icon.
    IconToolButton(const QIcon& icon, QWidget* parent) : QToolButton(parent), icon_(icon) {}
    // QToolButton::setDefaultAction gives the button the action's icon, so the own picture is set
    // again right after. This member hides the base one rather than overriding it, so it only
    // takes effect when called through an IconToolButton pointer, as BuildToolBars does.
    void setDefaultAction(QAction* action) {
        QToolButton::setDefaultAction(action);
        setIcon(icon_);
    }

protected:
    // When the action changes (its text, enabled state or tool tip), the base class copies the
    // action's properties onto the button again, icon included. Setting the own icon after that
    // keeps the picture through every such change.
    void actionEvent(QActionEvent* event) override {
        QToolButton::actionEvent(event);
        setIcon(icon_);
    }

private:
    QIcon icon_;
};

// Each message is decoded from the model's single-byte text into a QString, in the same order,
// ready for the report and warning dialogs.
QStringList ToDisplay(const std::vector<std::string>& messages) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(messages.size()));
    for (const std::string& m : messages)
        lines << DecodeWindows1252(m);
    return lines;
}

// A window inside the work area of its screen (the screen less its task bars), made smaller
// when it would not fit.
void KeepOnScreen(QWidget* window) {
    // A window that is not on any screen yet is left as it is.
    const QScreen* screen = window->screen();
    if (screen == nullptr)
        return;
    // availableGeometry is the screen less its task bars. The frame geometry includes the title
    // bar and borders, while size() is only the client part, so their difference is what the frame
    // adds.
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QSize extra = frame.size() - window->size(); // title bar and borders
    // The client size is capped so that client plus frame fits the area. The window is resized
    // only when the cap actually changes its size.
    const QSize size = window->size().boundedTo(area.size() - extra);
    if (size != window->size())
        window->resize(size);
    // Worked example: area 0,0 to 1919,1039, client 1000 wide, frame adding 16. The right limit is
    // 1919 + 1 - 1000 - 16 = 904, so a frame at x 1200 moves to 904. std::max keeps the upper
    // bound at least area.left(), so std::clamp never gets an upper bound below its lower one.
    const int x =
        std::clamp(frame.x(), area.left(),
                   std::max(area.left(), area.right() + 1 - size.width() - extra.width()));
    const int y =
        std::clamp(frame.y(), area.top(),
                   std::max(area.top(), area.bottom() + 1 - size.height() - extra.height()));
    // The window is moved only when its position changed, so a window already in place gets no
    // move.
    if (QPoint(x, y) != frame.topLeft())
        window->move(x, y);
}

// A child view inside the visible part of the frame.
void KeepInFrame(QMdiSubWindow* sub) {
    // Positions are in viewport coordinates, so the limits start at 0. Example: a viewport 800 by
    // 500 and a 435 by 300 child at (600, 50). x is clamped to [0, 365] and y to [0, 200], so the
    // child moves to (365, 50).
    const QRect visible = sub->mdiArea()->viewport()->rect();
    const QSize size = sub->size().boundedTo(visible.size());
    sub->resize(size);
    sub->move(std::clamp(sub->x(), 0, std::max(visible.width() - size.width(), 0)),
              std::clamp(sub->y(), 0, std::max(visible.height() - size.height(), 0)));
}

// A recent-file caption shows the name literally, ampersands included.
QString RecentCaption(int number, const QString& fileName) {
    // The leading "&1" makes the number the menu accelerator, and each ampersand in the name is
    // doubled so it shows as written. Example: 2 and "A&B.grt" give "&2 A&&B.grt", shown as "2
    // A&B.grt" with 2 underlined.
    return QStringLiteral("&%1 ").arg(number) + QString(fileName).replace('&', "&&");
}

} // namespace

// The build steps depend on their order. BuildActions makes the recent-file actions that
// BuildMenus adds to the File menu. BuildToolBars finds its commands by object name among the
// actions BuildMenus made. UpdateCommandStates and the shortcuts need MdiArea from
// BuildClientArea.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    InitShellResources();
    setObjectName("MainForm");
    resize(1000, 720);
    // The folder the Open dialog starts in. OpenNamedFile moves it to each opened file's folder,
    // and Export and Save fall back to it while no file has been read.
    lastOpenDir_ = QDir::currentPath();

    BuildActions();
    BuildMenus();
    BuildToolBars();
    BuildClientArea();
    BuildStatusBar();
    // Clears DataLoaded and Processed, which ShowTitle and UpdateCommandStates read just below.
    InitKvistrel();
    // Undone by SetWindowLinks(nullptr) in the destructor.
    SetWindowLinks(this);
    CreateStartupWindows();
    // Whenever the model's modified flag changes, the title's unsaved-changes mark follows it.
    connect(&ModelNotices(), &TModelNotices::ModifiedChanged, this, &TMainForm::ShowTitle);
    ShowTitle();
    // F2, F3, Alt+X and the rest go to the active child window first.
    new TChildFirstShortcuts(this, MdiArea);
    // With DataLoaded false, every data command and data submenu starts disabled, and the window
    // commands start disabled because there are no child windows yet.
    UpdateCommandStates();
    ShowNameAndversionlabel();
}

// The frame reports its children going away while the window's own members are already gone.
TMainForm::~TMainForm() {
    // Undoes the SetWindowLinks(this) call made in the constructor.
    SetWindowLinks(nullptr);
    disconnect(MdiArea, nullptr, this, nullptr);
}

// Every action is parented to the main window and named, which lets BuildToolBars find it with
// findChild. When the handler is null, no connection is made, so triggering the action runs
// nothing of this class.
QAction* TMainForm::NewAction(const QString& name, const QString& text,
                              void (TMainForm::*handler)()) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    if (handler != nullptr)
        connect(action, &QAction::triggered, this, handler);
    return action;
}

void TMainForm::BuildActions() {
    // The recent-file items exist from the start, hidden until Open fills them.
    const std::array<const char*, 6> names = {"FileName1", "FileName2", "FileName3",
                                              "FileName4", "FileName5", "Filename6"};
    // Six entries, with captions "&1 " to "&6 " and no name yet. All of them go to FileName1Click,
    // which tells them apart by sender() and the file name kept in the action's data.
    for (std::size_t i = 0; i < names.size(); ++i) {
        RecentFiles[i] = NewAction(names[i], RecentCaption(static_cast<int>(i) + 1, {}),
                                   &TMainForm::FileName1Click);
        RecentFiles[i]->setVisible(false);
    }
}

void TMainForm::BuildMenus() {
    QStyle* st = style();
    QMenuBar* bar = menuBar();
    // Collects a command that needs a loaded file. UpdateCommandStates enables every collected
    // action only while DataLoaded is true. The lambda returns the action, so calls can be
    // chained.
    auto dataAction = [this](QAction* a) {
        dataActions_ << a;
        return a;
    };

    QMenu* file = bar->addMenu("&File");
    QAction* open = NewAction("OpenFileBtn", "&Open", &TMainForm::OpenFileBtnClick);
    // F3 is the Open shortcut and F2 the Save shortcut. TChildFirstShortcuts offers such keys to
    // the active child window first.
    open->setShortcut(Qt::Key_F3);
    open->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    open->setToolTip("Open / New File");
    file->addAction(open);
    QAction* save = dataAction(NewAction("SaveBtn", "&Save", &TMainForm::SaveBtnClick));
    save->setShortcut(Qt::Key_F2);
    save->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    save->setToolTip("Save File");
    file->addAction(save);
    // Save already asks for the name every time, so Save As is the same command.
    file->addAction(dataAction(NewAction("SaveAsItem", "Save &As", &TMainForm::SaveBtnClick)));
    file->addSeparator();
    QMenu* exportMenu = file->addMenu("&Export Data");
    exportMenu->menuAction()->setObjectName("ExportDataItem");
    exportMenu->addAction(NewAction("ExportSmapsItem", "S&MAPS4"));
    exportMenu->addAction(NewAction("ExportSigmaItem", "Si&gma123"));
    exportMenu->addAction(
        NewAction("ExportSurvexItem", "S&urvex", &TMainForm::ExportSurvexItemClick));
    exportMenu->addAction(
        NewAction("ExportCompassItem", "&Compass", &TMainForm::ExportCompassItemClick));
    // The whole Export submenu is disabled, not just its items, while no data is loaded.
    dataMenus_ << exportMenu;
    QMenu* importMenu = file->addMenu("&Import Data");
    importMenu->addAction(NewAction("ImportKvistrel3Item", "&Kvistrel3.x files"));
    importMenu->addAction(NewAction("ImportSmapsItem", "S&MAPS4 Files"));
    importMenu->addAction(NewAction("ImportXyzItem", "&XYZ File"));
    QAction* print = dataAction(NewAction("PrintBtn", "&Print", &TMainForm::PrintBtnClick));
    print->setShortcut(QKeySequence("Ctrl+P"));
    print->setIcon(Glyph("P", QColor(90, 90, 110)));
    print->setToolTip("PrintFile");
    file->addAction(print);
    QMenu* preferences = file->addMenu("Pre&ferences");
    preferences->addAction(NewAction("SetDirectoryItem", "Set &Directory"));
    file->addSeparator();
    QAction* exitAction = NewAction("ExitBtn", "E&xit", &TMainForm::ExitBtnClick);
    exitAction->setShortcut(QKeySequence("Alt+X"));
    exitAction->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    exitAction->setToolTip("Exit");
    file->addAction(exitAction);
    // The separator above the recent-file entries stays hidden until AddRecentFile shows it for
    // the first entry.
    FileSep2 = file->addSeparator();
    FileSep2->setObjectName("FileSep2");
    FileSep2->setVisible(false);
    // The recent-file entries come last in the File menu, below Exit.
    for (QAction* recent : RecentFiles)
        file->addAction(recent);

    QMenu* edit = bar->addMenu("&Edit");
    QAction* gridEditor =
        NewAction("KvisEditBtn", "Kvistrel E&ditor", &TMainForm::KvisEditBtnClick);
    gridEditor->setIcon(Glyph("G", QColor(40, 120, 60)));
    gridEditor->setToolTip("Kvistrel Editor");
    edit->addAction(gridEditor);
    QAction* textEditor =
        NewAction("TextEditBtn", "Simple &Text Editor", &TMainForm::TextEditBtnClick);
    textEditor->setIcon(Glyph("T", QColor(40, 120, 60)));
    textEditor->setToolTip("Text Editor");
    edit->addAction(textEditor);

    QMenu* properties = bar->addMenu("P&roperties");
    // Every view command is a data command with a blue glyph. Callers that want another colour set
    // the icon again afterwards, as for Distances and Statistics.
    auto view = [&](const char* name, const char* text, void (TMainForm::*handler)(),
                    const char* letters, const char* hint) {
        QAction* a = dataAction(NewAction(name, text, handler));
        a->setIcon(Glyph(letters, QColor(30, 90, 170)));
        a->setToolTip(hint);
        return a;
    };
    QAction* cartesian = view("CartesianBtn", "Show C&artesian Data", &TMainForm::CartesianBtnClick,
                              "XY", "View cartesian Data");
    QAction* comments = view("ViewCommentsBtn", "View Co&mments", &TMainForm::ViewCommentsBtnClick,
                             ";", "View Comments");
    QAction* distances = view("DistancesBtn", "&Calculate Distances", &TMainForm::DistancesBtnClick,
                              "<>", "Distances between points");
    distances->setIcon(Glyph("<>", QColor(150, 60, 150)));
    QAction* dataFile = view("ViewDataFileBtn", "View &Data File", &TMainForm::ViewDataFileBtnClick,
                             "D", "View data file");
    QAction* logFile = view("ViewLogFileBtn", "View &Log File", &TMainForm::ViewLogFileBtnClick,
                            "L", "View LogFile");
    QAction* scans = view("ViewProfileScansBtn", "List Profile &Scans",
                          &TMainForm::ViewProfileScansBtnClick, "#", "Profile Scans");
    QAction* openAll = view("OpenAllPropBtn", "Open &all", &TMainForm::OpenAllPropBtnClick, "*",
                            "See all properties");
    // Open all is also a data command, so it is disabled until a file has been loaded.
    properties->addActions({cartesian, comments, distances, dataFile, logFile, scans, openAll});

    QMenu* loops = bar->addMenu("&Loop Correction");
    QAction* correct = dataAction(
        NewAction("CorrectLoopsBtn", "&Correct Loops", &TMainForm::CorrectLoopsBtnClick));
    correct->setIcon(Glyph("O", QColor(190, 110, 20)));
    correct->setToolTip("Correct loops");
    loops->addAction(correct);
    loops->addAction(dataAction(NewAction("LeastSquaresBtn", "Least &Squares Adjustment",
                                          &TMainForm::LeastSquaresBtnClick)));
    QMenu* results = loops->addMenu("&View Results");
    results->menuAction()->setObjectName("ViewResultsItem");
    results->addAction(
        NewAction("CorrectionFitItem", "Correction fit", &TMainForm::CorrectionFitClick));
    results->addAction(NewAction("LoopFileItem", "Loop File", &TMainForm::LoopFileClick));
    results->addAction(NewAction("LoopLogFileItem", "LogFile", &TMainForm::LoopLogFileClick));
    dataMenus_ << results;
    // Set Cycles is not a data command, so the number of correction cycles can be chosen before
    // any file is loaded.
    QAction* cycles = NewAction("SetCyclesBtn", "Set C&ycles", &TMainForm::SetCyclesBtnClick);
    cycles->setIcon(Glyph("n", QColor(190, 110, 20)));
    cycles->setToolTip("Set correction cycles");
    loops->addAction(cycles);
    loops->addAction(NewAction("SetMethodItem", "Set &method"));

    QMenu* window = bar->addMenu("&Window");
    // These five commands are enabled only while the frame has at least one child window
    // (UpdateCommandStates).
    windowActions_ << NewAction("CascadeItem", "&Cascade", &TMainForm::CascadeClick)
                   << NewAction("TileItem", "&Tile", &TMainForm::TileClick)
                   << NewAction("ArrangeIconsItem", "&Arrange icons", &TMainForm::ArrangeIconsClick)
                   << NewAction("MinimizeAllItem", "&Minimize all", &TMainForm::MinimizeAllClick)
                   << NewAction("CloseAllItem", "Close all", &TMainForm::CloseAllClick);
    window->addActions(windowActions_);

    QAction* plot =
        dataAction(NewAction("PlotCaveBtn", "P&lot Cave", &TMainForm::PlotCaveBtnClick));
    // No icon on the action: the menu bar would show it instead of the caption. The tool
    // button carries the picture itself (BuildToolBars).
    plot->setToolTip("Plot Cave on Screen");
    // Plot Cave sits directly on the menu bar as a command, with no menu under it.
    bar->addAction(plot);

    QMenu* analysis = bar->addMenu("&Analysis");
    QAction* statistics = view("StatisticsBtn", "Show S&tatistics", &TMainForm::StatisticsBtnClick,
                               "S", "general survey statistics");
    statistics->setIcon(Glyph("S", QColor(150, 60, 150)));
    analysis->addAction(statistics);

    QMenu* tools = bar->addMenu("&Tools");
    const std::array<const char*, 4> toggleTexts = {"File / Edit Toolbar", "Properties Toolbar",
                                                    "Loop Correction Toolbar",
                                                    "Plotting/ Analysis toolbar"};
    for (std::size_t i = 0; i < toggleTexts.size(); ++i) {
        // The toggles are named ToolbarToggle1 to ToolbarToggle4. Toggle i belongs to ToolBars[i],
        // an index pairing that ToolbarToggleClick and UpdateCommandStates both rely on.
        toolbarToggles_[i] = NewAction(QStringLiteral("ToolbarToggle%1").arg(i + 1), toggleTexts[i],
                                       &TMainForm::ToolbarToggleClick);
        toolbarToggles_[i]->setCheckable(true);
        tools->addAction(toolbarToggles_[i]);
    }
    tools->addSeparator();
    tools->addAction(NewAction("HideAllItem", "&Hide  All", &TMainForm::HideAllToolbarsClick));
    tools->addAction(NewAction("ShowAllItem", "Show All", &TMainForm::ShowAllToolbarsClick));

    QMenu* help = bar->addMenu("&Help");
    for (const char* text : {"&Contents", "&Index", "Co&mmands", "&Procedures", "&Keyboard",
                             "&Search for Help On...", "&Tutorial", "&How to Use Help"}) {
        QAction* a = help->addAction(text);
        a->setEnabled(false);
    }
    help->addSeparator();
    // The only Help entry connected to a handler.
    help->addAction(NewAction("AboutItem", "&About...", &TMainForm::AboutClick));

    // Items that need data are tested each time their menu opens.
    for (QMenu* menu : {file, edit, properties, loops, window, analysis, tools, help})
        connect(menu, &QMenu::aboutToShow, this, &TMainForm::UpdateCommandStates);
}

void TMainForm::BuildToolBars() {
    // One toolbar per list, holding names of actions made in BuildMenus, so BuildMenus must have
    // run first. List i becomes ToolBars[i], the toolbar toggled by toolbarToggles_[i].
    const std::array<QStringList, 4> buttons = {
        QStringList{"OpenFileBtn", "SaveBtn", "PrintBtn", "ExitBtn", "KvisEditBtn", "TextEditBtn"},
        QStringList{"CartesianBtn", "ViewCommentsBtn", "ViewProfileScansBtn", "ViewLogFileBtn",
                    "ViewDataFileBtn", "OpenAllPropBtn"},
        QStringList{"CorrectLoopsBtn", "SetCyclesBtn"},
        QStringList{"PlotCaveBtn", "DistancesBtn", "StatisticsBtn"}};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* bar = new QToolBar(QStringLiteral("ToolBar%1").arg(i + 1), this);
        bar->setObjectName(QStringLiteral("ToolBar%1").arg(i + 1));
        bar->setIconSize(QSize(20, 20));
        for (const QString& name : buttons[i]) {
            // The actions are direct children of the window (NewAction), while the buttons named
            // below are children of their toolbars. Because of that, this lookup finds the action
            // and never a button of the same name.
            auto* action = findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
            Q_ASSERT_X(action != nullptr, "BuildToolBars", "every button has a command");
            QWidget* button = nullptr;
            // An action without an icon, such as Plot Cave, gets a button with its own "3D"
            // picture, so the menu bar item keeps showing its caption.
            if (action->icon().isNull()) {
                auto* own = new IconToolButton(Glyph("3D", QColor(170, 30, 30)), bar);
                own->setDefaultAction(action);
                own->setIconSize(bar->iconSize());
                own->setAutoRaise(true);
                bar->addWidget(own);
                button = own;
            } else {
                bar->addAction(action);
                // widgetForAction returns the tool button the toolbar made for the action.
                button = bar->widgetForAction(action);
            }
            // The button carries the program's name for it, as the menu item's action does.
            button->setObjectName(name);
        }
        addToolBar(Qt::TopToolBarArea, bar);
        // ToolBars[i] is what the toggles, Hide All and Show All act on.
        ToolBars[i] = bar;
    }
}

void TMainForm::BuildClientArea() {
    // The central widget holds the heading labels, the frame for child windows and the bottom line
    // of text. It is painted black behind them.
    auto* client = new QWidget(this);
    client->setObjectName("ClientArea");
    client->setAutoFillBackground(true);
    QPalette black = client->palette();
    black.setColor(QPalette::Window, Qt::black);
    client->setPalette(black);

    // A label on the black client with a coloured text role; emphasised labels get bold italic.
    auto label = [client](const char* name, const QColor& colour, bool emphasised) {
        auto* l = new QLabel(client);
        l->setObjectName(name);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, colour);
        l->setPalette(p);
        if (emphasised) {
            QFont f = l->font();
            f.setBold(true);
            f.setItalic(true);
            l->setFont(f);
        }
        return l;
    };
    NameVersionLabel = label("NameVersionLabel", Qt::red, true);
    QFont big = NameVersionLabel->font();
    big.setPixelSize(26);
    NameVersionLabel->setFont(big);
    NameVersionLabel->setFixedHeight(44);
    DateLabel = label("DateLabel", Qt::red, false);
    UnderTextLabel = label("UnderTextLabel", Qt::yellow, true);
    UnderTextLabel->setText(
        "Reduction, loop correction, plotting and profiles of cave survey data");

    MdiArea = new QMdiArea(client);
    MdiArea->setObjectName("MdiArea");
    // The children keep the ordinary colours; only the frame's own background is black.
    QPalette ordinary = QApplication::palette();
    // Every role is marked as set, so the frame and its child windows inherit nothing from the
    // black client palette. setBackground then paints only the empty frame area black.
    ordinary.setResolveMask(~QPalette::ResolveMask(0));
    MdiArea->setPalette(ordinary);
    MdiArea->setBackground(Qt::black);
    MdiArea->setFrameShape(QFrame::NoFrame);
    // Resizes of the viewport (the visible part of the frame) reach eventFilter, which places the
    // picture and the cycles panel again.
    MdiArea->viewport()->installEventFilter(this);
    // Activating a child window refreshes the enabled and checked states of the commands.
    connect(MdiArea, &QMdiArea::subWindowActivated, this, &TMainForm::UpdateCommandStates);

    // The picture lies on the frame's background, under every child window.
    Image1 = new QLabel(MdiArea->viewport());
    Image1->setObjectName("Image1");
    // The label is a child of the viewport and is lowered below the child windows, so it lies
    // under them as a background picture. If the resource cannot be loaded, the label shows
    // nothing.
    Image1->setPixmap(QPixmap(":/kvshell/passage.png"));
    Image1->adjustSize();
    Image1->lower();

    // Heading labels on top, the frame taking all spare height (stretch 1), and the bottom text
    // last.
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(6, 0, 6, 2);
    layout->setSpacing(0);
    layout->addWidget(NameVersionLabel);
    layout->addWidget(DateLabel);
    layout->addWidget(MdiArea, 1);
    layout->addWidget(UnderTextLabel);
    setCentralWidget(client);

    // The panel is a child of the client but not part of its layout, so it floats over the frame.
    // PlaceOverlays sets its position and SetCyclesBtnClick shows it.
    CorrCyclePanel = new QFrame(client);
    CorrCyclePanel->setObjectName("CorrCyclePanel");
    CorrCyclePanel->setFrameShape(QFrame::Panel);
    CorrCyclePanel->setFrameShadow(QFrame::Raised);
    CorrCyclePanel->setAutoFillBackground(true);
    // Every role set, so nothing of the black frame reaches the panel and its label.
    QPalette panelColours = QApplication::palette();
    panelColours.setResolveMask(~QPalette::ResolveMask(0));
    CorrCyclePanel->setPalette(panelColours);
    auto* panelLayout = new QHBoxLayout(CorrCyclePanel);
    panelLayout->addWidget(new QLabel("Set  correction cycles", CorrCyclePanel));
    CorrCycleSpinEdit1 = new QSpinBox(CorrCyclePanel);
    CorrCycleSpinEdit1->setObjectName("CorrCycleSpinEdit1");
    // Correction cycles can be chosen from 1 to 20; CorrCycleOKBtnClick copies the value into
    // CorrectionCycles.
    CorrCycleSpinEdit1->setRange(1, 20);
    CorrCycleSpinEdit1->setValue(1);
    panelLayout->addWidget(CorrCycleSpinEdit1);
    CorrCycleOKBtn = new QPushButton("OK", CorrCyclePanel);
    CorrCycleOKBtn->setObjectName("CorrCycleOKBtn");
    connect(CorrCycleOKBtn, &QPushButton::clicked, this, &TMainForm::CorrCycleOKBtnClick);
    panelLayout->addWidget(CorrCycleOKBtn);
    CorrCyclePanel->adjustSize();
    CorrCyclePanel->hide();
}

void TMainForm::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    // Seven panels with placeholder texts and minimum widths. By index: 0 file name, 1 cave name,
    // 2 lines, 3 comments, 4 instruments, 5 profile shots, 6 clock. UpdateStatusPanel and the
    // timer write to these indices.
    const std::array<std::pair<const char*, int>, 7> initial = {{{"File", 150},
                                                                 {"NOCAVEXX", 150},
                                                                 {"DataLines", 100},
                                                                 {"Comments", 100},
                                                                 {"Instruments", 100},
                                                                 {"Profiles", 100},
                                                                 {"DD:MM:YY hh:mm:ss", 70}}};
    for (std::size_t i = 0; i < initial.size(); ++i) {
        auto* panel = new QLabel(initial[i].first, bar);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setMinimumWidth(initial[i].second);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panel);
        panels_[i] = panel;
    }
    // Every 1000 ms the clock panel (index 6) gets the current time text, whether or not a file is
    // loaded.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this,
            [this] { panels_[6]->setText(QString::fromStdString(SystemClock().Now())); });
    Timer1->start();
}

void TMainForm::InitKvistrel() {
    // FindProgramFile returns an empty name when no file is found. That case, a file that does not
    // load as an icon, and success each take their own branch below.
    const QString iconFile = FindProgramFile(kIconFileName);
    const QIcon icon(iconFile);
    if (iconFile.isEmpty())
        Dialogs().Warning(FileOpenError(
            kIconFileName,
            "No such file in the current directory, beside the program or in share/kvistrel."));
    else if (icon.isNull())
        Dialogs().Warning(FileOpenError(iconFile, "It is not an icon."));
    else
        QApplication::setWindowIcon(icon); // the text views and dialogs share it
    // Resets the state flags to no file loaded and no file processed, with the default number of
    // correction cycles.
    DataLoaded = false;
    Processed = false;
    CorrectionCycles = kDefaultCorrectionCycles;
}

void TMainForm::CreateStartupWindows() {
    // The windows the main window shows on command, created hidden in this order. Each later
    // window is added here, between its neighbours, when it exists:
    FormEditor = new TFormEditor(this);
    // Each form is parented to the main window, which owns it, and each starts hidden until its
    // command shows it.
    TextEditForm1 = new TTextEditForm1(this);
    AboutForm = new TAboutForm(this);
    AttributeForm1 = new TAttributeForm1(this);
    KvisCadForm1 = new TKvisCadForm1(this);
    LineStyleForm = new TLineStyleForm(this);
    // The photo viewer is not kept in a member; the main window owns it as its parent.
    new TKvPicViewForm(this); // the photo viewer, found through KvPicViewForm()
}

void TMainForm::ShowNameAndversionlabel() {
    // Called again on every resize of the main window, so the heading labels are set anew each
    // time.
    NameVersionLabel->setText(" K V I S T R E L   4.023   for Windows");
    DateLabel->setText(" januar 2006");
}

// The base class handles the resize first, then the heading is set and the overlays are placed for
// the new size.
void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ShowNameAndversionlabel();
    PlaceOverlays();
}

// Only resizes of the frame's viewport are acted on. The base result is returned, so the viewport
// still receives the event.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (MdiArea != nullptr && watched == MdiArea->viewport() && event->type() == QEvent::Resize)
        PlaceOverlays();
    return QMainWindow::eventFilter(watched, event);
}

// Image1 and CorrCyclePanel are both made in BuildClientArea. This guard keeps the method from
// running before they exist.
void TMainForm::PlaceOverlays() {
    if (Image1 == nullptr)
        return;
    const QRect area = MdiArea->viewport()->rect();
    // Centres the picture in the viewport. Example: viewport 800 by 500 has centre (399, 249) and
    // a 200 by 100 picture has centre (99, 49), so the picture moves to (300, 200).
    Image1->move(area.center() - Image1->rect().center());
    // The panel's parent is the client, and MdiArea->geometry() is in client coordinates, so the
    // panel sits 12 pixels in from the frame's top-left corner.
    CorrCyclePanel->move(MdiArea->geometry().topLeft() + QPoint(12, 12));
}

// The text of status panel 0 to 6, in the index order set by BuildStatusBar.
QString TMainForm::PanelText(int panel) const {
    return panels_.at(panel)->text();
}

// Shows the data file's name without its folder, the cave's name and its counts, and refreshes the
// clock without waiting for the timer.
void TMainForm::UpdateStatusPanel() {
    panels_[0]->setText(QFileInfo(FromFileName(CurrentFile)).fileName());
    panels_[1]->setText(DecodeWindows1252(Cave.CaveName));
    panels_[2]->setText(QStringLiteral("%1 lines").arg(Cave.LineCount));
    panels_[3]->setText(QStringLiteral("%1 comments").arg(Cave.CommentCount));
    panels_[4]->setText(QStringLiteral("%1 Instruments").arg(Cave.InstrumentCount));
    panels_[5]->setText(QStringLiteral("%1 Profile shots").arg(Cave.ScanPointCount));
    panels_[6]->setText(QString::fromStdString(SystemClock().Now()));
}

// Called at startup, whenever a menu opens, and after anything that changes the data state or the
// child windows. The toggles' check marks follow the toolbars. isHidden is used rather than
// isVisible, so a toolbar counts as shown even while the main window itself is hidden.
void TMainForm::UpdateCommandStates() {
    for (QAction* a : dataActions_)
        a->setEnabled(DataLoaded);
    for (QMenu* m : dataMenus_)
        m->menuAction()->setEnabled(DataLoaded);
    const bool children = MdiArea != nullptr && !MdiArea->subWindowList().isEmpty();
    for (QAction* a : windowActions_)
        a->setEnabled(children);
    for (std::size_t i = 0; i < ToolBars.size(); ++i)
        if (ToolBars[i] != nullptr)
            toolbarToggles_[i]->setChecked(!ToolBars[i]->isHidden());
}

// The busy cursor lasts for the whole call, reading and processing included. The clock made here
// is given to both the reader and the processing step.
void TMainForm::ProcessFile(const QString& fileName) {
    BusyCursor busy;
    const std::string name = ToFileName(fileName);
    const SystemClock clock;
    // On success the reader fills Cave and HeaderLine2.
    const TReadResult read = ReadAnySurveyFile(name, Cave, HeaderLine2, clock);
    if (!read.Ok) {
        // The reader leaves the model alone: a cave loaded (and perhaps edited) before stays
        // loaded and can still be saved.
        UpdateCommandStates();
        // A message from the reader is shown, with its reason on a second line when there is one.
        if (!read.Message.empty()) {
            QString text = DecodeWindows1252(read.Message);
            if (!read.Reason.empty())
                text += '\n' + DecodeWindows1252(read.Reason);
            Dialogs().Warning(text);
        }
        // When the file could not be opened at all, the reader gives no message, only a reason.
        // That reason is shown as a file name text under the "Could NOT read" line.
        QString couldNot = "Could NOT read " + fileName;
        // A file that could not be opened at all gets the reason (missing, a folder, ...).
        if (read.Message.empty() && !read.Reason.empty())
            couldNot += '\n' + FromFileName(read.Reason);
        Dialogs().Warning(couldNot);
        // The place of the error, ready to be mended.
        if (read.ErrorLine > 0 && TextEditForm1 != nullptr &&
            Dialogs().YesNo(QStringLiteral("Open %1 in the text editor at line %2?")
                                .arg(QFileInfo(fileName).fileName())
                                .arg(read.ErrorLine))) {
            // The text editor is shown before the file is loaded into a free tab. The cursor goes
            // to the error line only if loading succeeded.
            auto* editor = static_cast<TTextEditForm1*>(TextEditForm1);
            TextEditBtnClick();
            if (editor->LoadDocumentInFreeTab(fileName))
                editor->GoToLine(read.ErrorLine);
        }
        return;
    }
    // From here on, the survey read is the current one. Its disk stamp is kept so that SaveModel
    // can tell whether the file was saved by someone else since.
    CurrentFile = name;
    readStamp_ = TFileStamp::Of(fileName);
    UpdateStatusPanel();
    // What the last loop correction said was about the cave before.
    if (auto* done = statusBar()->findChild<QLabel*>("CorrectionStatus"))
        done->clear();
    // DataLoaded is set before the grid editor is refilled, and before the title and command
    // states are updated below.
    DataLoaded = true;
    // An open grid editor shows the new cave; cells typed for the old one are dropped.
    if (FormEditor != nullptr && FormEditor->isVisible())
        FormEditor->FillGrid();
    if (!read.Notices.empty())
        Dialogs().Report("Notes from reading " + fileName + ":", ToDisplay(read.Notices));

    // Processing runs only after the reading notes have been shown. Processed is set whatever the
    // result reports. A freshly read model counts as unmodified.
    const TProcessResult processed = ProcessCave(Cave, Summary, CurrentFile, clock);
    Processed = true;
    ModelNotices().SetModified(false);
    ShowTitle();
    UpdateCommandStates();
    // Every open window follows the new survey before any report box is shown.
    ModelNotices().NotifyModelReplaced();
    // One list for all unlinked shots: a survey may have hundreds of them.
    if (!processed.Connectivity.empty())
        Dialogs().Report(QStringLiteral("%1 shots of %2 could not be linked:")
                             .arg(processed.Connectivity.size())
                             .arg(QFileInfo(fileName).fileName()),
                         ToDisplay(processed.Connectivity));
    // Listing errors are joined into one warning, one per line.
    if (!processed.ListingErrors.empty())
        Dialogs().Warning(ToDisplay(processed.ListingErrors).join('\n'));
}

void TMainForm::AddRecentFile(const QString& fileName) {
    FileSep2->setVisible(true);
    // Moves every entry down one place, from the last slot to the first, copying name, caption and
    // visibility. Example: with entries a, b, c in slots 0 to 2, adding d gives d, a, b, c. The
    // entry in slot 5 drops off.
    for (std::size_t i = RecentFiles.size() - 1; i >= 1; --i) {
        const QAction* previous = RecentFiles[i - 1];
        RecentFiles[i]->setData(previous->data());
        RecentFiles[i]->setText(
            RecentCaption(static_cast<int>(i) + 1, previous->data().toString()));
        RecentFiles[i]->setVisible(previous->isVisible());
    }
    RecentFiles[0]->setData(fileName);
    RecentFiles[0]->setText(RecentCaption(1, fileName));
    RecentFiles[0]->setVisible(true);
}

// The file goes into the recent list before it is read, so it is listed even when reading fails.
void TMainForm::OpenNamedFile(const QString& fileName) {
    lastOpenDir_ = QFileInfo(fileName).absolutePath();
    AddRecentFile(fileName);
    ProcessFile(fileName);
}

void TMainForm::OpenFileBtnClick() {
    const QString fileName = Dialogs().OpenFileName("Open", lastOpenDir_, kOpenFilter);
    // The save question comes only after a name has been chosen. Cancelling the file dialog asks
    // nothing, and refusing the save question leaves the current cave loaded.
    if (fileName.isEmpty() || !MaySaveChanges())
        return;
    OpenNamedFile(fileName);
}

// Survex or Compass data of the processed cave, with the original names of an imported one.
void TMainForm::ExportInterchange(bool survex) {
    // Needs a file that has been both read and processed; otherwise nothing happens.
    if (!DataLoaded || !Processed)
        return;
    // The save dialog opens in the current data file's folder, or in the last Open folder when no
    // file name is known.
    const QString dir = CurrentFile.empty() ? lastOpenDir_ : FromFileName(DirectoryOf(CurrentFile));
    const QString chosen =
        Dialogs().SaveFileName(survex ? "Export Survex" : "Export Compass", dir,
                               survex ? "Survex Files (*.svx *.SVX);;All Files (*)"
                                      : "Compass Files (*.dat *.DAT);;All Files (*)");
    if (chosen.isEmpty())
        return;
    const std::string target = ToFileName(chosen);
    TStationNameMap map;
    std::string problem;
    std::vector<std::string> notes;
    // A name map beside the data file that cannot be read only adds a note; the export still goes
    // ahead.
    if (!LoadNameMapBeside(CurrentFile, map, problem))
        notes.push_back(problem);
    TInterchangeOptions options;
    // An empty map is passed as null.
    options.Map = map.Empty() ? nullptr : &map;
    options.ProgramLine = std::string("Kvistrel ") + kProgramVersion;
    // Only the Compass writer gets the current time text.
    const TExportResult written =
        survex ? WriteSurvexFile(target, Cave, options)
               : WriteCompassFile(target, Cave, options, SystemClock().Now());
    if (!written.Ok) {
        Dialogs().Warning("Could NOT write " + chosen + "\n" + DecodeWindows1252(written.Reason));
        return;
    }
    notes.insert(notes.end(), written.Notices.begin(), written.Notices.end());
    if (!notes.empty())
        Dialogs().Report("Notes from writing " + chosen + ":", ToDisplay(notes));
    // The count shown is the cave's line count, not a count returned by the writer.
    Dialogs().Notice(QStringLiteral("%1 lines exported to: %2").arg(Cave.LineCount).arg(chosen));
}

void TMainForm::ExportSurvexItemClick() {
    ExportInterchange(true);
}

void TMainForm::ExportCompassItemClick() {
    ExportInterchange(false);
}

void TMainForm::FileName1Click() {
    const auto* item = qobject_cast<QAction*>(sender());
    // Nothing happens for an entry without a file name, or when the user cancels the save
    // question.
    if (item == nullptr || item->data().toString().isEmpty() || !MaySaveChanges())
        return;
    // Goes straight to ProcessFile, so the recent list keeps its order and the Open folder stays
    // as it was.
    ProcessFile(item->data().toString());
}

// The name shown in the title and in the save question: the data file's name without its folder,
// or the cave's own name while no file name is known.
QString TMainForm::ModelName() const {
    if (CurrentFile.empty())
        return DecodeWindows1252(Cave.CaveName);
    return QFileInfo(FromFileName(CurrentFile)).fileName();
}

void TMainForm::ShowTitle() {
    // "[*]" is where Qt shows the mark of unsaved changes.
    QString title = kCaption;
    if (DataLoaded)
        title = ModelName() + "[*] - " + title;
    setWindowTitle(title);
    setWindowModified(DataLoaded && ModelNotices().Modified());
}

// Returns whether the caller may go on and drop the current model. There is nothing to ask when no
// file is loaded or nothing has changed. "No" discards the changes. "Yes" saves them, and a save
// that fails or is cancelled in its file dialog stops the caller too.
bool TMainForm::MaySaveChanges() {
    if (!DataLoaded || !ModelNotices().Modified())
        return true;
    const auto answer = Dialogs().SaveDiscardCancel("Save changes to " + ModelName() + "?");
    if (answer == UserDialogs::Answer::Cancel)
        return false;
    if (answer == UserDialogs::Answer::No)
        return true;
    return SaveModel();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Cells typed in the grid editor and not yet stored are asked about first.
    if ((FormEditor != nullptr && FormEditor->isVisible() && !FormEditor->close()) ||
        !MaySaveChanges()) {
        // A refusal from the grid editor or from the save question keeps the main window open.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// The return value is needed only by MaySaveChanges.
void TMainForm::SaveBtnClick() {
    SaveModel();
}

// Returns true only when the file was written. Example of the name change: "cave.txt" chosen in
// the dialog is written as "cave.grt".
bool TMainForm::SaveModel() {
    if (!DataLoaded)
        return false;
    const QString dir = CurrentFile.empty() ? lastOpenDir_ : FromFileName(DirectoryOf(CurrentFile));
    const QString chosen = Dialogs().SaveFileName("Save As", dir, kSaveFilter);
    if (chosen.isEmpty())
        return false;
    // The file that will be overwritten is the ".grt" one, so that is the one backed up, in its
    // own folder: two caves of one name in different folders keep their own backups.
    const std::string target = ChangeExtension(ToFileName(chosen), ".grt");
    // The stamp on disk is compared only when saving over the file that was read. "No" reloads
    // that file, dropping the changes here, and returns false, so a caller such as MaySaveChanges
    // stops.
    const QString targetName = FromFileName(target);
    // Someone else (the text editor, another program) may have saved the file since it was
    // read here: overwriting it would drop that save without a word.
    const TFileStamp onDisk = TFileStamp::Of(targetName);
    if (target == CurrentFile && onDisk.Exists && !(onDisk == readStamp_)) {
        const auto answer =
            Dialogs().YesNoCancel(ChangedOnDiskQuestion(QFileInfo(targetName).fileName()));
        if (answer == UserDialogs::Answer::Cancel)
            return false;
        if (answer == UserDialogs::Answer::No) {
            ProcessFile(targetName);
            return false;
        }
    }
    if (FileExists(target)) {
        // The backup takes the target's name with ".BAC", e.g. cave.grt becomes cave.BAC. An old
        // backup is removed first because QFile::copy does not overwrite an existing file.
        const QString backup = FromFileName(ChangeExtension(target, ".BAC"));
        // A copy, not a rename: the old file stays in place until the new one is complete.
        if ((QFile::exists(backup) && !QFile::remove(backup)) || !QFile::copy(targetName, backup)) {
            Dialogs().Warning("Unable to create backup file.");
            return false;
        }
    }
    // A failed write returns before the modified flag is cleared, so the changes still count as
    // unsaved.
    const TWriteResult written = WriteSurveyFile(target, Cave, HeaderLine2, SystemClock());
    if (!written.Ok) {
        Dialogs().Warning("Could NOT write " + targetName + "\n" +
                          DecodeWindows1252(written.Reason));
        return false;
    }
    // The original names of an imported survey go along, for a later export of the saved file.
    const std::string mapFrom = NameMapPath(CurrentFile), mapTo = NameMapPath(target);
    std::string mapText, mapReason;
    // The map is copied only when it exists and the target's map path differs from the source's. A
    // failure here only warns; the save itself still counts as done.
    if (mapFrom != mapTo && FileExists(mapFrom) &&
        (!ReadWholeFile(mapFrom, mapText, mapReason) ||
         !WriteFileAtomically(mapTo, mapText, mapReason)))
        Dialogs().Warning("Could NOT write " + FromFileName(mapTo) + "\n" +
                          DecodeWindows1252(mapReason));
    // CurrentFile stays the name the survey was read from. For that reason the stamp is refreshed
    // only when the saved file is that same file.
    if (target == CurrentFile)
        readStamp_ = TFileStamp::Of(targetName);
    ModelNotices().SetModified(false);
    Dialogs().Notice(DecodeWindows1252(written.Message));
    return true;
}

void TMainForm::PrintBtnClick() {}

// Goes through closeEvent, so the grid editor and the save question can still stop the exit.
void TMainForm::ExitBtnClick() {
    close();
}

void TMainForm::KvisEditBtnClick() {
    if (FormEditor != nullptr) {
        // The first call, before showing, keeps the window's size and place within the screen so
        // it does not appear partly off screen.
        KeepOnScreen(FormEditor);
        FormEditor->show();
        KeepOnScreen(FormEditor); // the frame's borders are known once it is shown
        FormEditor->raise();
    }
}

// Same steps as for the grid editor, and the window is also given keyboard focus.
void TMainForm::TextEditBtnClick() {
    if (TextEditForm1 != nullptr) {
        KeepOnScreen(TextEditForm1);
        TextEditForm1->show();
        KeepOnScreen(TextEditForm1);
        TextEditForm1->raise();
        TextEditForm1->activateWindow();
    }
}

// The child is made without a parent; addSubWindow puts it into the frame. It is deleted when
// closed, gets a 435 by 300 start size trimmed to the visible frame, and its arrival enables the
// window commands.
TChildForm* TMainForm::CreateChild(const QString& caption) {
    auto* child = new TChildForm;
    child->setWindowTitle(caption);
    QMdiSubWindow* sub = MdiArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->resize(435, 300);
    sub->show();
    KeepInFrame(sub);
    UpdateCommandStates();
    return child;
}

TChildForm* TMainForm::OpenOneFile(const QString& fileName, const QString& title) {
    // The window caption is the file name in lower case, without its folder. The title passed on
    // is given to the view separately.
    TChildForm* child = CreateChild(QFileInfo(fileName).fileName().toLower());
    child->LoadTextTitled(fileName, title);
    return child;
}

// The views open each file under the name its writer gave it.
void TMainForm::ViewDerivedFile(const char* extension, const QString& title) {
    // Needs a processed survey. Example: current file "cave.grt" with ".krt" opens "cave.krt"; the
    // extension's letter case is kept as given, e.g. ".Fix" and ".Log".
    if (!Processed)
        return;
    OpenOneFile(FromFileName(ChangeExtension(CurrentFile, extension)), title);
}

void TMainForm::ViewDataFile() {
    if (!Processed)
        return;
    const QString name = FromFileName(CurrentFile);
    OpenOneFile(name, QFileInfo(name).fileName());
}

void TMainForm::ViewReadingLog() {
    if (!Processed)
        return;
    // The reading log is looked for under one fixed name, in the folder of the current data file.
    OpenOneFile(FromFileName(JoinPath(DirectoryOf(CurrentFile), kReadingLogName)), "LogFile");
}

void TMainForm::CartesianBtnClick() {
    ViewDerivedFile(".krt", "Cartesian data");
}
void TMainForm::ViewCommentsBtnClick() {
    ViewDerivedFile(".kom", "Comments");
}
void TMainForm::ViewProfileScansBtnClick() {
    ViewDerivedFile(".scn", "Profile Scans");
}
void TMainForm::StatisticsBtnClick() {
    ViewDerivedFile(".sta", "Statistics");
}
void TMainForm::CorrectionFitClick() {
    ViewDerivedFile(".Fix", "Loop Correction Fit");
}
void TMainForm::LoopFileClick() {
    ViewDerivedFile(".lop", "Loop File");
}
void TMainForm::LoopLogFileClick() {
    ViewDerivedFile(".Log", "Loop Correction log");
}
void TMainForm::ViewLogFileBtnClick() {
    ViewReadingLog();
}
void TMainForm::ViewDataFileBtnClick() {
    ViewDataFile();
}

// Closes every child window first, so the six views open fresh, in order from the data file to the
// reading log.
void TMainForm::OpenAllPropBtnClick() {
    if (!Processed)
        return;
    CloseAllClick();
    ViewDataFile();
    ViewDerivedFile(".krt", "Cartesian data");
    ViewDerivedFile(".kom", "Comments");
    ViewDerivedFile(".scn", "Profile Scans");
    ViewDerivedFile(".sta", "Statistics");
    ViewReadingLog();
}

void TMainForm::DistancesBtnClick() {}

void TMainForm::CorrectLoopsBtnClick() {
    if (!DataLoaded || !Processed)
        return;
    BusyCursor busy;
    // Uses the cycle count last confirmed with the cycles panel.
    const TCorrectionResult result =
        CorrectLoops(Cave, LoopTable, CorrectionCycles, CurrentFile, SystemClock());
    if (!result.Ok) {
        Dialogs().Warning(DecodeWindows1252(result.Reason));
    } else {
        // A panel of its own: a status message would hide the file panels while it shows.
        auto* done = statusBar()->findChild<QLabel*>("CorrectionStatus");
        // The label is made once and reused. ProcessFile clears it when a new file is read.
        if (!done) {
            done = new QLabel(statusBar());
            done->setObjectName("CorrectionStatus");
            statusBar()->addPermanentWidget(done);
        }
        done->setText(QString::fromStdString(CorrectionSummary(result, CorrectionCycles)));
        done->setMinimumWidth(done->sizeHint().width()); // never cut by the panels beside it
    }
    // The plot windows show the corrected positions.
    RedrawPlots();
}

// Only the frame's plot windows are redrawn; the other child windows are left alone.
void TMainForm::RedrawPlots() {
    for (QMdiSubWindow* sub : MdiArea->subWindowList())
        if (auto* plot = qobject_cast<TKvisPlotForm1*>(sub->widget()))
            plot->PlottKviste();
}

void TMainForm::OpenProfile(std::int32_t line, bool choose, const TPlotView& frameView) {
    // The profile window is set up and connected before it is shown from the plot.
    TKvisCadForm1* cad = TKvisCadForm1::Get(this);
    // A stored profile shows in every plot.
    connect(cad, &TKvisCadForm1::ProfileChanged, this, &TMainForm::RedrawPlots,
            Qt::UniqueConnection);
    // The view of the plot frame is handed over before ShowFromPlot uses it.
    cad->FrameView = frameView;
    cad->ShowFromPlot(line, choose);
}

void TMainForm::ShowStationPhotos(std::int32_t line) {
    // The leading :: calls the free function of the same name, not this member.
    TKvPicViewForm* viewer = ::ShowStationPhotos(this, line);
    // A stored list changes which stations are marked as photographed.
    connect(viewer, &TKvPicViewForm::PhotosStored, this, &TMainForm::RedrawPlots,
            Qt::UniqueConnection);
}

void TMainForm::ShowAttributes() {
    TAttributeForm1* form = TAttributeForm1::Instance();
    // The form is reused when one exists, so the connection below is made once per form.
    if (!form)
        form = new TAttributeForm1(this);
    connect(form, &TAttributeForm1::AttributesApplied, this, &TMainForm::RedrawPlots,
            Qt::UniqueConnection);
    form->GetLetters();
}

void TMainForm::LeastSquaresBtnClick() {
    // When the adjustment did not run through, nothing is redrawn and no report is opened.
    if (!RunLeastSquaresAdjustment(this))
        return;
    RedrawPlots();
    ViewDerivedFile(kAdjustmentReportExt, "Least Squares Adjustment");
}

// The spin box starts at the count in use, and the panel is placed over the frame before it is
// shown above the child windows.
void TMainForm::SetCyclesBtnClick() {
    CorrCycleSpinEdit1->setValue(CorrectionCycles);
    PlaceOverlays();
    CorrCyclePanel->show();
    CorrCyclePanel->raise();
}

void TMainForm::CorrCycleOKBtnClick() {
    // Takes in a number typed but not yet confirmed, so the OK click uses what the box shows.
    CorrCycleSpinEdit1->interpretText();
    CorrectionCycles = CorrCycleSpinEdit1->value();
    CorrCyclePanel->hide();
}

void TMainForm::PlotCaveBtnClick() {
    if (!DataLoaded || !Processed)
        return;
    // Several plot windows may be open at once, each with its own view.
    QMdiSubWindow* sub = MdiArea->addSubWindow(new TKvisPlotForm1);
    // Placed both before and after showing, because the frame may move the new window when it
    // shows it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    TKvisPlotForm1::PlaceInFrame(sub);
    sub->show();
    TKvisPlotForm1::PlaceInFrame(sub); // the frame may have cascaded it on showing
    UpdateCommandStates();
}

void TMainForm::CascadeClick() {
    MdiArea->cascadeSubWindows();
}

void TMainForm::TileClick() {
    // Tiling never grows the frame: the children share the room there is, and the main window
    // stays within its screen.
    const QRect before = geometry();
    // If tiling changed the main window's size, the old geometry is restored, and the window is
    // then kept within its screen.
    MdiArea->tileSubWindows();
    if (geometry().size() != before.size())
        setGeometry(before);
    KeepOnScreen(this);
}

// Minimised children in a row along the bottom of the frame.
void TMainForm::ArrangeIconsClick() {
    // Example: two minimised children 160 wide and 30 high, in a viewport 500 high. area.bottom()
    // is 499, so both go to y 470, at x 0 and x 160. Children that are not minimised keep their
    // places.
    const QRect area = MdiArea->viewport()->rect();
    int x = 0;
    for (QMdiSubWindow* sub : MdiArea->subWindowList()) {
        if (!sub->isMinimized())
            continue;
        sub->move(x, area.bottom() - sub->height() + 1);
        x += sub->width();
    }
}

void TMainForm::MinimizeAllClick() {
    const QList<QMdiSubWindow*> children = MdiArea->subWindowList();
    // Children are minimised from the last one in the frame's list back to the first.
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->showMinimized();
}

void TMainForm::CloseAllClick() {
    // The list is copied before closing, because closing children changes the frame's own list.
    // Children are closed from last to first, and the window commands are then refreshed.
    const QList<QMdiSubWindow*> children = MdiArea->subWindowList();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->close();
    UpdateCommandStates();
}

void TMainForm::ToolbarToggleClick() {
    // Only the toolbar paired with the toggle that sent the signal changes: a hidden toolbar is
    // shown and a shown one is hidden.
    for (std::size_t i = 0; i < toolbarToggles_.size(); ++i)
        if (sender() == toolbarToggles_[i])
            ToolBars[i]->setVisible(ToolBars[i]->isHidden());
    UpdateCommandStates();
}

// After hiding or showing, the toggles' check marks are refreshed to match.
void TMainForm::HideAllToolbarsClick() {
    for (QToolBar* bar : ToolBars)
        bar->hide();
    UpdateCommandStates();
}

void TMainForm::ShowAllToolbarsClick() {
    for (QToolBar* bar : ToolBars)
        bar->show();
    UpdateCommandStates();
}

void TMainForm::AboutClick() {
    // The About window is shown modally; the main window waits until it closes.
    AboutForm->exec();
}
