// The profile drawing window: layout, display of a line, navigation, zoom, rotation, panels and
// the commands that store the drawn polygon in the cave model or as data-file text.
#include "profile/KvisCadForm1.h"

#include "model/ProgramState.h"
#include "model/TextClock.h"
#include "plot/HPGLWriter.h"
#include "plot/QtCanvas.h"
#include "profile/ProfileHPGL.h"
#include "ui/ModelNotices.h"
#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include <QAction>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// Q_INIT_RESOURCE may not stand inside a namespace.
static void InitKvprofileResource() {
    // Registers the kvprofile resource set, so the ":/profile/..." cursor pixmap that the
    // constructor loads right after this call can be found.
    Q_INIT_RESOURCE(kvprofile);
}

namespace {

// The one window that Get hands out. The first constructor sets it, and the destructor clears it
// only when it is that window, so Get makes a new window after the old one is gone.
TKvisCadForm1* instance = nullptr;

// Width of the right-hand panel. The scroll area around it adds the scroll bar's width and 2
// pixels. At start-up the drawing surface is given the window width less this.
constexpr int kPanelWidth = 190;
// Side of the square plan sketch. It sets both the widget's fixed size and its image, and DrawPlan
// uses half of it (60) as the length of its half-lines.
constexpr int kPlanSize = 120;
// Colours handed to DrawMark: the first for the four dimension marks, the next for the station
// mark at the origin.
constexpr std::uint32_t kMarkBlue = 0x00FF0000;
constexpr std::uint32_t kMarkRed = 0x000000FF;

// Hands width and decimals to FormatReal unchanged and only converts the result to a QString.
QString Fmt(double x, int width, int decimals) {
    return QString::fromStdString(FormatReal(x, width, decimals));
}

QColor Rgb(int r, int g, int b) {
    return QColor(r, g, b);
}

// Only trailing blanks are removed; tabs and other whitespace stay. Used on the line's ToName
// before it becomes StationName.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

// ---- the two picture widgets --------------------------------------------------------------

TCadSurface::TCadSurface(TKvisCadForm1* form) : QWidget(form), form_(form) {
    setObjectName("CADImage1");
    setToolTip("Area for drawing crossection");
    // Move events then arrive with no button held, which the coordinate read-out in the status bar
    // needs.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The widget is filled white first, in case Picture is smaller than the widget. Picture holds the
// grid, the marks and the exclusive-or polygon image, and it is drawn as it is.
void TCadSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, form_->Picture);
    // The dashed zoom box exists only in ZoomMode 1. It is painted over the picture, never into
    // it, so it leaves no trace when the mode ends.
    if (form_->S.ZoomMode != 1)
        return;
    // Each border pixel is either black or the window's background colour, as its Black flag says;
    // the colours alternate along the box as AntsPhase advances.
    const QColor back = palette().window().color();
    for (const TAntPixel& a : form_->S.ZoomBoxPixels())
        p.fillRect(a.X, a.Y, 1, 1, a.Black ? QColor(Qt::black) : back);
}

void TCadSurface::mousePressEvent(QMouseEvent* e) {
    // The position is rounded to whole pixels, the unit the polygon's screen nodes use.
    form_->CADImage1MouseDown(e->button(), e->position().toPoint());
}

void TCadSurface::mouseMoveEvent(QMouseEvent* e) {
    // The right-held flag lets the form notice, on the next move, that the right button was
    // released outside the surface.
    form_->CADImage1MouseMove(e->position().toPoint(), (e->buttons() & Qt::LeftButton) != 0,
                              (e->buttons() & Qt::RightButton) != 0);
}

void TCadSurface::mouseReleaseEvent(QMouseEvent* e) {
    form_->CADImage1MouseUp(e->button(), e->position().toPoint());
}

void TCadSurface::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The base class handles the event first; the form then rebuilds Picture at the new size.
    form_->SurfaceResized();
}

void TCadSurface::wheelEvent(QWheelEvent* e) {
    // A standard wheel notch gives 120. Horizontal-only scrolling gives 0 here and is ignored.
    const int steps = e->angleDelta().y();
    if (steps == 0)
        return;
    // One notch forward zooms by 1.2, two notches in one event (240) by 1.44, and one notch back
    // by 1/1.2. ZoomAbout keeps the world point under the pointer fixed.
    form_->ZoomAbout(e->position().toPoint(), std::pow(1.2, steps / 120.0));
    e->accept();
}

TPlanView::TPlanView(QWidget* parent) : QWidget(parent) {
    setObjectName("ViewImage1");
    setFixedSize(kPlanSize, kPlanSize);
    // The plan image matches the widget and stays black until DrawPlan first paints it.
    Image = QImage(kPlanSize, kPlanSize, QImage::Format_RGB32);
    Image.fill(Qt::black);
}

void TPlanView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Image);
}

// ---- construction ------------------------------------------------------------------------

TKvisCadForm1* TKvisCadForm1::Instance() {
    // Null until a window has been built.
    return instance;
}

// The constructor stores itself in instance, so the result of new is not assigned here. After the
// first call, parent is ignored.
TKvisCadForm1* TKvisCadForm1::Get(QWidget* parent) {
    if (!instance)
        new TKvisCadForm1(parent);
    return instance;
}

TKvisCadForm1::TKvisCadForm1(QWidget* parent) : QMainWindow(parent) {
    // A second window built directly does not replace the first one as the instance.
    if (!instance)
        instance = this;
    setObjectName("KvisCadForm1");
    setWindowTitle("Kvistrel Cross-Section CAD");
    setWindowFlag(Qt::Window, true);
    InitKvprofileResource();
    const QPixmap cursor(":/profile/KvistrelRes.png");
    // A missing pixmap falls back to the cross cursor. Otherwise the hot spot is placed at pixel
    // 15,15.
    CadCursor = cursor.isNull() ? QCursor(Qt::CrossCursor) : QCursor(cursor, 15, 15);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The surface takes the form as its owner (TCadSurface keeps form_ for its event calls) and is
    // then moved under central so the row layout can place it.
    CADImage1 = new TCadSurface(this);
    CADImage1->setParent(central);
    CADImage1->setCursor(CadCursor);
    row->addWidget(CADImage1, 1);
    setCentralWidget(central);

    // The actions must exist before the panel: BuildPanel puts ZoomAct, DrawAct, SavePolygon1 and
    // others on its tool bars, and it looks several up with findChild by object name. Built the
    // other way round, those lookups would find nothing.
    BuildActions();
    BuildPanel();
    // The panel keeps its full height and scrolls in a low window, so no tool button is ever
    // folded away or moved by a longer label.
    auto* panelScroll = new QScrollArea(central);
    panelScroll->setObjectName("RightPanelScroll");
    panelScroll->setFrameShape(QFrame::NoFrame);
    panelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel from BuildPanel, found by name. Its minimum height is its full natural height, so
    // a low window scrolls it instead of squeezing it.
    QWidget* panel = findChild<QWidget*>("RightPanel");
    panel->setMinimumHeight(panel->sizeHint().height());
    panelScroll->setWidget(panel);
    panelScroll->setWidgetResizable(true);
    // The scroll area is wider than the panel by the scroll bar's width plus 2, so a vertical
    // scroll bar never covers the panel's buttons.
    panelScroll->setFixedWidth(kPanelWidth +
                               panelScroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    row->addWidget(panelScroll);
    // The floating panels are children of CADImage1, so they are built only once the surface
    // exists.
    BuildFloatingPanels();

    // The first two panels show the pointer's X and Z. The third, with stretch 1, takes the rest
    // of the bar for ShowPolyStatus.
    const char* texts[3] = {"z-verdi", "x-verdi", "PolyGon Data"};
    const int widths[3] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(texts[i], this);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    statusBar()->setObjectName("StatusBar1");

    // Two thirds of the screen's width; the height keeps the screen's proportions. The window
    // opens inside the work area (less the title bar) and can be maximised.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen reported, a 1024 by 768 screen and a work area of the same size are assumed.
    const QSize sz = screen ? screen->geometry().size() : QSize(1024, 768);
    const QRect work = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), sz);
    // Floors of 400 by 300 keep the divisions below away from tiny or zero sizes.
    const int sw = std::max(sz.width(), 400), sh = std::max(sz.height(), 300);
    constexpr int kTitleBar = 40;
    // Example: a 1920 by 1080 screen with a 1920 by 1040 work area gives w = min(1280, 1920) =
    // 1280.
    const int w = std::min((sw / 3) * 2, std::max(work.width(), 200));
    // Same example: (1080/3)*2 = 720, times 1920/1080 gives 1280, capped at 1040 - 40 = 1000, so h
    // = 1000.
    const int h = std::min(static_cast<int>(RoundEven(((sh / 3) * 2) * double(sw) / sh)),
                           std::max(work.height() - kTitleBar, 150));
    // A quarter of the screen but never more than the chosen size: 480 by 270 in the example
    // above.
    setMinimumSize(std::min(sw / 4, w), std::min(sh / 4, h));
    resize(w, h);
    // Centred across the work area, and vertically within it less the title bar. The max with 0
    // keeps the top edge inside the work area when the window fills it.
    move(work.left() + (work.width() - w) / 2,
         work.top() + std::max(0, (work.height() - kTitleBar - h) / 2));

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Every 100 ms the zoom box's dashes advance. The timer runs only while a box is being
    // dragged: it starts when a press changes the box and stops on release, on Reset Zooming, or
    // when box zoom is switched off.
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TKvisCadForm1::Timer1Timer);

    // The guard keeps setRange and setValue from reaching SpinEdit1Change, which would display a
    // line before the surface has a picture.
    spinGuard_ = true;
    // The range is at least 1 to 1, even for a model with no lines.
    SpinEdit1->setRange(1, std::max(Cave.LineCount, 1));
    SpinEdit1->setValue(std::max(CurrentStation, 1));
    spinGuard_ = false;
    // A first size estimate (window less panel, less 60 for the menu and status bars, at least 50)
    // gives SurfaceResized a picture before the layout sends its own resize.
    CADImage1->resize(std::max(w - kPanelWidth, 50), std::max(h - 60, 50));
    SurfaceResized();
    UpdateCommands();
    // ModelReplaced runs when another survey is opened; ModelChanged runs when the current one is
    // edited in place.
    connect(&ModelNotices(), &TModelNotices::ModelReplaced, this, &TKvisCadForm1::ModelReplaced);
    connect(&ModelNotices(), &TModelNotices::ModelChanged, this, &TKvisCadForm1::ModelChanged);
}

TKvisCadForm1::~TKvisCadForm1() {
    // A second window built directly never clears the first one's slot.
    if (instance == this)
        instance = nullptr;
}

// A null handler makes a disabled placeholder command. Checkable actions toggle their own check
// mark before the handler runs.
QAction* TKvisCadForm1::NewAction(const char* name, const QString& text,
                                  void (TKvisCadForm1::*handler)(), bool checkable) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setCheckable(checkable);
    if (handler)
        connect(a, &QAction::triggered, this, handler);
    else
        a->setEnabled(false);
    return a;
}

void TKvisCadForm1::BuildActions() {
    QMenuBar* bar = menuBar();
    FileMenu = bar->addMenu("File");
    FileMenu->setObjectName("File1");
    SaveToHPGL1 = NewAction("SaveToHPGL1", "Save To HPGL", &TKvisCadForm1::SaveToHPGL1Click);
    FileMenu->addAction(SaveToHPGL1);
    QMenu* prefs = FileMenu->addMenu("Preferences");
    prefs->setObjectName("Preferences1");
    prefs->addAction(NewAction("WindowSize1", "Window Size", &TKvisCadForm1::WindowSize1Click));
    // QWidget::close returns bool, so it does not fit the handler type. The action is made with no
    // handler, then enabled and connected to close by hand.
    QAction* exit = NewAction("Exit1", "E&xit", nullptr);
    exit->setEnabled(true);
    connect(exit, &QAction::triggered, this, &QWidget::close);
    FileMenu->addAction(exit);

    EditMenu = bar->addMenu("Edit");
    EditMenu->setObjectName("Edit1");
    SavePolygon1 = NewAction("SavePolygon1", "Save Polygon", &TKvisCadForm1::SavePolygon1Click);
    ReloadPolygon1 =
        NewAction("ReloadPolygon1", "Reload Polygon", &TKvisCadForm1::ReloadPolygon1Click);
    NodeAct = NewAction("Node1", "Node", &TKvisCadForm1::Node1Click, true);
    Refresh1 = NewAction("Refresh1", "Refresh", &TKvisCadForm1::Refresh1Click);
    Resetall1 = NewAction("Resetall1", "Reset all", &TKvisCadForm1::Resetall1Click);
    ZoomAct = NewAction("Zoom1", "Zoom", &TKvisCadForm1::Zoom1Click, true);
    // No handler: a disabled entry, which UpdateCommands keeps disabled.
    ZoomOut1 = NewAction("ZoomOut1", "ZoomOut", nullptr);
    // Flip Polygon here and Flip Poly in the edit pop-up share one handler.
    FlipPolygon1 = NewAction("FlipPolygon1", "Flip Polygon", &TKvisCadForm1::FlipPoly1Click);
    UndoAct = NewAction("Undo1", "Undo", &TKvisCadForm1::UndoClick);
    UndoAct->setShortcut(QKeySequence("Ctrl+Z"));
    RedoAct = NewAction("Redo1", "Redo", &TKvisCadForm1::RedoClick);
    RedoAct->setShortcut(QKeySequence("Ctrl+Shift+Z"));
    SnapAct = NewAction("Snap1", "Snap", &TKvisCadForm1::SnapClick, true);
    // From here on the check mark follows Snapping, each time UpdateCommands runs.
    SnapAct->setChecked(true);
    EditMenu->addAction(UndoAct);
    EditMenu->addAction(RedoAct);
    EditMenu->addSeparator();
    for (QAction* a : {SavePolygon1, ReloadPolygon1, NodeAct, Refresh1, Resetall1, ZoomAct,
                       ZoomOut1, FlipPolygon1})
        EditMenu->addAction(a);
    EditMenu->addAction(SnapAct);

    QMenu* view = bar->addMenu("View");
    view->setObjectName("View1");
    QAction* data = NewAction("Data1", "Data", &TKvisCadForm1::Data1Click);
    view->addAction(data);

    ProcessMenu = bar->addMenu("Process");
    ProcessMenu->setObjectName("Process1");
    QAction* toData =
        NewAction("SaveToDataFile1", "Save To DataFile", &TKvisCadForm1::SaveToDataFile1Click);
    QAction* toWorld =
        NewAction("PolygontoWorld1", "Polygon to World", &TKvisCadForm1::PolygontoWorld1Click);
    QAction* redo = NewAction("RedoPolygon1", "Redo Polygon", &TKvisCadForm1::RedoPolygon1Click);
    Savetocave1 = NewAction("Savetocave1", "Save to cave", &TKvisCadForm1::Savetocave1Click);
    QAction* del =
        NewAction("DeleteProfile1", "Delete Profile", &TKvisCadForm1::DeleteProfile1Click);
    // Kept as a member so UpdateCommands can enable it only for a line that has a stored profile.
    DeleteProfile1 = del;
    UnDoSaveTocave1 = NewAction("UnDoSaveTocave1", "Recover Delete or Save",
                                &TKvisCadForm1::UnDoSaveTocave1Click);
    QAction* area =
        NewAction("CalculateArea1", "Calculate Area", &TKvisCadForm1::CalculateArea1Click);
    for (QAction* a : {toData, toWorld, redo, Savetocave1, del, UnDoSaveTocave1, area})
        ProcessMenu->addAction(a);

    // Each of these menus refreshes its enabled and checked states just before it opens.
    for (QMenu* m : {FileMenu, EditMenu, ProcessMenu})
        connect(m, &QMenu::aboutToShow, this, &TKvisCadForm1::UpdateCommands);

    // Checkable: its check mark follows DrawMode in UpdateCommands.
    DrawAct = NewAction("StartPolygon1", "Start Polygon", &TKvisCadForm1::StartPolygon1Click, true);
    QAction* finish =
        NewAction("FinishPolyGon1", "Finish PolyGon", &TKvisCadForm1::FinishPolyGon1Click);
    QAction* delPoly =
        NewAction("deletePolyGon1", "Delete PolyGon", &TKvisCadForm1::deletePolyGon1Click);
    // Shown on a right release without dragging, when RightPress asked for the drawing menu.
    DrawPopupMenu1 = new QMenu(this);
    DrawPopupMenu1->setObjectName("DrawPopupMenu1");
    DrawPopupMenu1->addAction(DrawAct);
    DrawPopupMenu1->addAction(finish);
    DrawPopupMenu1->addAction(delPoly);
    DrawPopupMenu1->addAction(
        NewAction("DeleteAll1", "Delete All", &TKvisCadForm1::DeleteAll1Click));

    EditPopupMenu2 = new QMenu(this);
    EditPopupMenu2->setObjectName("EditPopupMenu2");
    Insertnode1 = NewAction("Insertnode1", "Insert node", &TKvisCadForm1::Insertnode1Click);
    deletenode1 = NewAction("deletenode1", "delete node", &TKvisCadForm1::deletenode1Click);
    // mergenodes1 and RotatePolyXY1 have no handler. Before the edit pop-up opens, every action in
    // it is disabled and only the delete, insert, break and flip commands are enabled again, so
    // these two stay off.
    mergenodes1 = NewAction("mergenodes1", "merge nodes", nullptr);
    BreakPolyLeg1 = NewAction("BreakPolyLeg1", "Break PolyLeg", &TKvisCadForm1::BreakPolyLeg1Click);
    FlipPoly1 = NewAction("FlipPoly1", "Flip Poly", &TKvisCadForm1::FlipPoly1Click);
    RotatePolyXY1 = NewAction("RotatePolyXY1", "Rotate Poly XY", nullptr);
    for (QAction* a :
         {Insertnode1, deletenode1, mergenodes1, BreakPolyLeg1, FlipPoly1, RotatePolyXY1})
        EditPopupMenu2->addAction(a);

    // Opened under the Stations button next to the spin box.
    StationsPopupMenu1 = new QMenu(this);
    StationsPopupMenu1->setObjectName("StationsPopupMenu1");
    StationsPopupMenu1->addAction(NewAction("NextTO1", "Next TO", &TKvisCadForm1::NextTO1Click));
    StationsPopupMenu1->addAction(
        NewAction("PreviousFROM1", "Previous FROM", &TKvisCadForm1::PreviousFROM1Click));
    StationsPopupMenu1->addAction(NewAction("First1", "First", &TKvisCadForm1::First1Click));
    StationsPopupMenu1->addAction(NewAction("Last1", "Last", &TKvisCadForm1::Last1Click));
}

void TKvisCadForm1::BuildPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName("RightPanel");
    panel->setFixedWidth(kPanelWidth);
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(4, 4, 4, 4);
    StationLabel1 = new QLabel("Station", panel);
    StationLabel1->setObjectName("StationLabel1");
    col->addWidget(StationLabel1);
    auto* spinRow = new QHBoxLayout;
    SpinEdit1 = new QSpinBox(panel);
    SpinEdit1->setObjectName("SpinEdit1");
    // Every value change reaches SpinEdit1Change, which does nothing while spinGuard_ is set.
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TKvisCadForm1::SpinEdit1Change);
    auto* stations = new QPushButton("Stations", panel);
    stations->setObjectName("SpeedButton1");
    connect(stations, &QPushButton::clicked, this, [this, stations] {
        // The menu opens at the button's bottom-left corner, in screen coordinates.
        StationsPopupMenu1->popup(stations->mapToGlobal(QPoint(0, stations->height())));
    });
    spinRow->addWidget(SpinEdit1);
    spinRow->addWidget(stations);
    col->addLayout(spinRow);
    // Each label is word-wrapped and added to the column in call order, so the call order sets the
    // panel's top-to-bottom layout.
    auto label = [&](QLabel*& l, const char* name, const QString& text) {
        l = new QLabel(text, panel);
        l->setObjectName(name);
        l->setWordWrap(true);
        col->addWidget(l);
    };
    label(DeclinLabel1, "DeclinLabel1", "");
    label(PlaneLabel1, "PlaneLabel1", "");
    label(ProfileLabel1, "ProfileLabel1", "");
    label(CommentLabel1, "CommentLabel1", "Comment");
    // Fixed heights, so longer texts never move the tool buttons below.
    const int line = QFontMetrics(font()).lineSpacing();
    for (QLabel* l : {StationLabel1, DeclinLabel1, PlaneLabel1})
        l->setFixedHeight(line + 2);
    for (QLabel* l : {ProfileLabel1, CommentLabel1}) {
        l->setFixedHeight(2 * line + 2);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    // The box that frames the plan sketch; DrawPlan paints ViewImage1's image.
    auto* plan = new QGroupBox("Profile Plan", panel);
    plan->setObjectName("GroupBox1");
    auto* pl = new QVBoxLayout(plan);
    ViewImage1 = new TPlanView(plan);
    pl->addWidget(ViewImage1, 0, Qt::AlignHCenter);
    col->addWidget(plan);

    auto bar = [&](const char* name, const QString& title) {
        auto* t = new QToolBar(title, panel);
        t->setObjectName(name);
        t->setOrientation(Qt::Vertical);
        t->setToolButtonStyle(Qt::ToolButtonTextOnly);
        col->addWidget(t);
        return t;
    };
    // The tool bar makes its own button for each action. That button gets the object name and tool
    // tip; if widgetForAction returns null, the action is added without them.
    auto button = [](QToolBar* t, QAction* a, const char* name, const QString& hint) {
        t->addAction(a);
        if (QWidget* w = t->widgetForAction(a)) {
            w->setObjectName(name);
            w->setToolTip(hint);
        }
    };
    // Shorthand for actions that appear only on the panel; they belong to the form like the menu
    // actions.
    auto own = [this](const char* name, const QString& text, void (TKvisCadForm1::*h)(),
                      bool checkable = false) { return NewAction(name, text, h, checkable); };

    QToolBar* t1 = bar("ToolBar1", "Zooming and moving");
    button(t1, ZoomAct, "ToolButton1", "ZoomBox");
    button(t1, own("ZoomIn1", "Zoom In", &TKvisCadForm1::ToolButton2Click), "ToolButton2",
           "Zoom In");
    button(t1, own("ZoomOutBtn1", "Zoom Out", &TKvisCadForm1::ToolButton3Click), "ToolButton3",
           "Zoom Out");
    button(t1, own("ResetZooming1", "Reset Zooming", &TKvisCadForm1::ToolButton4Click),
           "ToolButton4", "Reset Zooming");

    QToolBar* t2 = bar("ToolBar2", "Draw and edit polygon");
    button(t2, DrawAct, "DrawPolyToolButton6", "Draw Polygon");
    // Actions built in BuildActions but not kept as members, found again by object name. A renamed
    // action would come back null here.
    button(t2, findChild<QAction*>("FinishPolyGon1"), "FinishPolyToolButton7",
           "Finish (close) PolyGon");
    button(t2, findChild<QAction*>("deletePolyGon1"), "DeletePolyToolButton8", "Delete PolyGon");
    button(t2, NodeAct, "EditNodeToolButton10", "Edit Nodes and Legs");
    button(t2, SavePolygon1, "SavePolyToolButton6", "Save polygon");
    button(t2, ReloadPolygon1, "ReLoadToolButton6", "Reload Polygon");
    button(t2,
           own("RotateProfile1", "Rotate profile", &TKvisCadForm1::RotateProfileToolButton6Click),
           "RotateProfileToolButton6", "Rotate profile in XY plane");

    QToolBar* t3 = bar("ToolBar3", "Process data to cave or data file");
    button(t3, Savetocave1, "SaveTocaveToolButton11", "Save polygon to cave profile");
    button(t3, findChild<QAction*>("SaveToDataFile1"), "SaveToDataFileToolButton12",
           "Save Polygon profile to Editor data file");
    button(t3, UnDoSaveTocave1, "RecoverDeleteToolButton15", "Undo delete profile from cave");
    button(t3, findChild<QAction*>("DeleteProfile1"), "DeleteFromCaveToolButton14",
           "Delete polygon from cave");
    button(t3, findChild<QAction*>("Data1"), "ViewdataToolButton6", "View polygon data");
    button(t3, SaveToHPGL1, "ExportToHPGLToolButton6", "Export polygon to HPGL file");
    // The stretch keeps the three tool bars packed at the top of a tall panel.
    col->addStretch(1);
}

// Shared drag behaviour for the three floating panels. Each panel starts hidden and calls these
// hooks from its own mouse events; index records which panel is being moved.
void TKvisCadForm1::MakeDraggable(TDragFrame* panel, int index) {
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(3);
    panel->setAutoFillBackground(true);
    panel->hide();
    // Only the left button starts a drag. The press point, in panel coordinates, is kept as the
    // grab offset, and the panel turns sunken and takes the highlight colour while it is held.
    panel->OnPress = [this, panel, index](QMouseEvent* e) {
        if (e->button() != Qt::LeftButton)
            return;
        panelDragging_ = true;
        panelIndex_ = index;
        grabOffset_ = e->position().toPoint();
        panel->setFrameShadow(QFrame::Sunken);
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, palette().highlight().color());
        panel->setPalette(p);
    };
    panel->OnMove = [this, panel](QMouseEvent* e) {
        // The panel moves so the grabbed point stays under the pointer. Grabbed at 10,5 with the
        // pointer at 110,105 in the parent, the panel goes to 100,100.
        if (panelDragging_)
            panel->move(panel->mapToParent(e->position().toPoint()) - grabOffset_);
    };
    // A release resets the look of all three panels, not only the one dragged, so none keeps the
    // highlight. GroupBox2 is not one of them.
    panel->OnRelease = [this](QMouseEvent*) {
        panelDragging_ = false;
        for (TDragFrame* f : {DatamemoPanel1, DataGridPanel1, RotateProfilePanel}) {
            f->setFrameShadow(QFrame::Raised);
            f->setPalette(palette());
        }
    };
}

void TKvisCadForm1::BuildFloatingPanels() {
    // A Close button only hides its panel; the content stays for the next show.
    auto closeButton = [](QWidget* parent, QWidget* panel) {
        auto* b = new QPushButton("Close", parent);
        QObject::connect(b, &QPushButton::clicked, panel, &QWidget::hide);
        return b;
    };
    // Floating panels are children of the drawing surface, so they lie over the picture and move
    // only within it.
    DatamemoPanel1 = new TDragFrame(CADImage1);
    DatamemoPanel1->setObjectName("DatamemoPanel1");
    auto* ml = new QVBoxLayout(DatamemoPanel1);
    DataMemo1 = new QPlainTextEdit(DatamemoPanel1);
    DataMemo1->setObjectName("DataMemo1");
    QFont mono("Courier New", 9);
    mono.setStyleHint(QFont::TypeWriter);
    DataMemo1->setFont(mono);
    // Data lines are copied into a survey file as they are: never wrapped.
    DataMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Wide enough for 62 digit widths of the typewriter font plus a 24-pixel margin, and never
    // less than 420.
    DataMemo1->setMinimumSize(
        std::max(420, QFontMetrics(mono).horizontalAdvance(QString(62, '0')) + 24), 160);
    ml->addWidget(DataMemo1);
    ml->addWidget(closeButton(DatamemoPanel1, DatamemoPanel1));
    MakeDraggable(DatamemoPanel1, 0);
    DatamemoPanel1->move(20, 20);

    DataGridPanel1 = new TDragFrame(CADImage1);
    DataGridPanel1->setObjectName("DataGridPanel1");
    auto* gl = new QVBoxLayout(DataGridPanel1);
    auto* gr = new QHBoxLayout;
    KompLabel1 = new QLabel("Kompass", DataGridPanel1);
    KompLabel1->setObjectName("KompLabel1");
    KlinoLabel2 = new QLabel("Klino", DataGridPanel1);
    KlinoLabel2->setObjectName("KlinoLabel2");
    gr->addWidget(KompLabel1);
    gr->addWidget(KlinoLabel2);
    gr->addWidget(closeButton(DataGridPanel1, DataGridPanel1));
    gl->addLayout(gr);
    StringGrid1 = new QTableWidget(DataGridPanel1);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setToolTip("No data visible unless saved to cave");
    // Five columns, with no row numbers at the side; FillDataGrid writes the header labels.
    StringGrid1->horizontalHeader()->setDefaultSectionSize(40);
    StringGrid1->verticalHeader()->setDefaultSectionSize(17);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setColumnCount(5);
    StringGrid1->setMinimumSize(260, 200);
    // FillDataGrid sets gridGuard_ while it fills, so only edits typed by the user reach
    // DataGridEdited.
    connect(StringGrid1, &QTableWidget::cellChanged, this, &TKvisCadForm1::DataGridEdited);
    gl->addWidget(StringGrid1);
    MakeDraggable(DataGridPanel1, 1);
    DataGridPanel1->move(40, 40);

    RotateProfilePanel = new TDragFrame(CADImage1);
    RotateProfilePanel->setObjectName("RotateProfilePanel");
    auto* rl = new QVBoxLayout(RotateProfilePanel);
    rl->addWidget(new QLabel("Rotate Round Z-axis", RotateProfilePanel));
    auto* sr = new QHBoxLayout;
    Spin10DegEdit4 = new QSpinBox(RotateProfilePanel);
    Spin10DegEdit4->setObjectName("Spin10DegEdit4");
    // Tens of degrees from -180 to 180. The units box starts at 0 to 9 here; it may go down to -9
    // only while the tens box is 0, so rotations between 0 and -9 degrees can be entered.
    Spin10DegEdit4->setRange(-18, 18);
    Spin01DegEdit3 = new QSpinBox(RotateProfilePanel);
    Spin01DegEdit3->setObjectName("Spin01DegEdit3");
    Spin01DegEdit3->setRange(0, 9);
    RotDegrLabel1 = new QLabel("Degrees", RotateProfilePanel);
    RotDegrLabel1->setObjectName("RotDegrLabel1");
    sr->addWidget(Spin10DegEdit4);
    sr->addWidget(Spin01DegEdit3);
    sr->addWidget(RotDegrLabel1);
    rl->addLayout(sr);
    auto* br = new QHBoxLayout;
    auto* ok = new QPushButton("OK", RotateProfilePanel);
    ok->setObjectName("RotateOKButton");
    auto* cancel = new QPushButton("Cancel", RotateProfilePanel);
    cancel->setObjectName("RotateCancelButton");
    br->addWidget(ok);
    br->addWidget(cancel);
    rl->addLayout(br);
    connect(Spin10DegEdit4, &QSpinBox::valueChanged, this, &TKvisCadForm1::Spin10DegEdit4Change);
    connect(Spin01DegEdit3, &QSpinBox::valueChanged, this, &TKvisCadForm1::Spin01DegEdit3Change);
    connect(ok, &QPushButton::clicked, this, &TKvisCadForm1::RotateOKClick);
    connect(cancel, &QPushButton::clicked, this, &TKvisCadForm1::RotateCancelClick);
    MakeDraggable(RotateProfilePanel, 2);
    RotateProfilePanel->move(60, 60);

    GroupBox2 = new QGroupBox("Workspace Size", CADImage1);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setAutoFillBackground(true);
    auto* wl = new QHBoxLayout(GroupBox2);
    auto* size = new QSpinBox(GroupBox2);
    size->setObjectName("SizeSpinEdit1");
    size->setRange(3, 8);
    PercentLabel = new QLabel("% of Screen", GroupBox2);
    connect(size, &QSpinBox::valueChanged, PercentLabel, &QLabel::clear);
    auto* wok = new QPushButton("OK", GroupBox2);
    auto* wcancel = new QPushButton("Cancel", GroupBox2);
    connect(wok, &QPushButton::clicked, GroupBox2, &QWidget::hide);
    connect(wcancel, &QPushButton::clicked, GroupBox2, &QWidget::hide);
    for (QWidget* w : std::initializer_list<QWidget*>{size, PercentLabel, wok, wcancel})
        wl->addWidget(w);
    GroupBox2->move(80, 80);
    GroupBox2->hide();
}

// ---- mapping and picture -----------------------------------------------------------------

void TKvisCadForm1::SetToPCParams(double a, double b, double c, double d) {
    ::SetToPCParams(S.Map, {0, 0, Picture.width(), Picture.height()}, a, b, c, d);
}

// The size is at least 1 by 1. An unchanged size returns at once, so repeated resize events do not
// rebuild the picture or the view.
void TKvisCadForm1::SurfaceResized() {
    const QSize size = CADImage1->size().expandedTo(QSize(1, 1));
    if (Picture.size() == size)
        return;
    // The polygon keeps its world place; the picture is drawn again for the new size.
    if (!Picture.isNull() && S.CadPoly.Count > 0)
        S.PolygonToWorld();
    Picture = QImage(size, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    // Once a line has been shown it is drawn again without reloading, so a polygon being drawn is
    // kept. Before that, a fixed view of 5 metres each way is fitted to the picture's aspect and a
    // grid is drawn for it.
    if (displayed_ && ValidStation(CurrentStation)) {
        ShowStation(CurrentStation, false);
        return;
    }
    double a = -5, b = -5, c = 5, d = 5;
    FitAspect({0, 0, Picture.width(), Picture.height()}, a, b, c, d);
    SetToPCParams(a, b, c, d);
    Rutenett(5);
}

// The painter lives in the inner block, so it has finished writing to Picture before the surface
// is asked to repaint. Exclusive-or drawing means drawing the same figure a second time removes
// it.
void TKvisCadForm1::WithXor(const std::function<void(TPlotCanvas&)>& draw) {
    {
        QPainter p(&Picture);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        TQtCanvas c(p);
        draw(c);
    }
    CADImage1->update();
}

// Clears Picture to white before drawing, which also wipes any polygon image; Stale is set at the
// end for that reason. Lines are drawn at multiples of Step out to N steps on both sides of zero.
// A line more than 2 pixels outside the picture is skipped.
void TKvisCadForm1::Rutenett(double R) {
    const TGridSteps g = GridSteps(R);
    QPainter p(&Picture);
    p.fillRect(Picture.rect(), Qt::white);
    const int w = Picture.width(), h = Picture.height();
    auto vertical = [&](double x) {
        const int X = WorldToScreen(S.Map, x, 0).X;
        if (X >= -2 && X <= w + 2)
            p.drawLine(X, 0, X, h);
    };
    auto horizontal = [&](double y) {
        const int Y = WorldToScreen(S.Map, 0, y).Y;
        if (Y >= -2 && Y <= h + 2)
            p.drawLine(0, Y, w, Y);
    };
    auto gridPen = [&](std::int32_t i) {
        const bool dark = i % g.Medium == 0 || i % g.Major == 0;
        p.setPen(QPen(dark ? Rgb(255, 224, 176) : Rgb(255, 244, 240), i % g.Major == 0 ? 2 : 1));
    };
    for (std::int32_t i = 0; i <= g.N; ++i) {
        gridPen(i);
        vertical(i * g.Step);
        vertical(-i * g.Step);
    }
    for (std::int32_t i = 0; i <= g.N; ++i) {
        gridPen(i);
        horizontal(i * g.Step);
        horizontal(-i * g.Step);
    }
    // The axes are drawn after the grid so they lie on top of it.
    p.setPen(QPen(Qt::red, 1));
    vertical(0);
    horizontal(0);

    const QFontMetrics fm(p.font());
    const int mw = fm.horizontalAdvance('M'), xh = fm.height();
    // A value label goes on every tenth line, for both +v and -v: once along the bottom edge under
    // the vertical line, and once at the right edge beside the horizontal line. When Major is
    // below 6, those lines are drawn again in a stronger colour.
    for (std::int32_t i = 0; i <= g.N; i += 10) {
        const double v = i * g.Step;
        const QString text = Fmt(v, 2, 1);
        for (const double s : {v, -v}) {
            p.setPen(QPen(Rgb(208, 176, 128), 1));
            if (g.Major < 6) {
                vertical(s);
                horizontal(s);
            }
            p.setPen(Qt::black);
            const TScreenPoint at = WorldToScreen(S.Map, s, s);
            // Labels stay whole inside the picture at either edge.
            const int tw = fm.horizontalAdvance(text);
            // The horizontal position is clamped, so a label near either edge is shown whole
            // instead of cut off.
            p.drawText(std::clamp(at.X - mw / 2, 1, std::max(1, w - tw - 2)), h - xh + fm.ascent(),
                       text);
            p.drawText(std::max(1, w - tw - 3), at.Y - xh / 2 + fm.ascent(), text);
        }
    }
    p.end();
    // The picture now shows no polygon image. PaintPicture clears Stale once it has drawn the
    // polygon again.
    S.Stale = true;
    CADImage1->update();
}

// Drawn normally, not by exclusive-or: a filled dot of radius 4 with its label to the right, on a
// white box so grid lines do not run through the text.
void TKvisCadForm1::DrawMark(double wx, double wy, std::uint32_t colour, const QString& label) {
    QPainter p(&Picture);
    const TScreenPoint at = WorldToScreen(S.Map, wx, wy);
    p.setPen(ToQColor(colour));
    p.setBrush(ToQColor(colour));
    p.drawEllipse(QPoint(at.X, at.Y), 4, 4);
    const QFontMetrics fm(p.font());
    const QRect r(at.X + 6, at.Y - fm.height(), fm.horizontalAdvance(label), fm.height());
    p.fillRect(r, Qt::white);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, label);
}

bool TKvisCadForm1::ValidStation(std::int32_t s) const {
    return s >= 0 && s <= Cave.LineCount && static_cast<std::size_t>(s) < Cave.Lines.size();
}

// ---- one line on screen ------------------------------------------------------------------

void TKvisCadForm1::DisplayStation(std::int32_t Station) {
    ShowStation(Station, true);
}

void TKvisCadForm1::ShowStation(std::int32_t Station, bool reload) {
    if (Cave.Lines.empty())
        Cave.Lines.resize(1); // the blank line 0 every model has
    // An invalid number is clamped into the lines that exist. With LineCount 12 but only 10
    // entries in Lines, 15 becomes 9; a negative number becomes 0.
    if (!ValidStation(Station))
        Station = std::clamp<std::int32_t>(
            Station, 0,
            std::max(0, std::min<std::int32_t>(Cave.LineCount,
                                               static_cast<std::int32_t>(Cave.Lines.size()) - 1)));
    CurrentStation = Station;
    displayed_ = true;
    const Tdatalinje& L = Cave.Lines[static_cast<std::size_t>(Station)];

    // The view's extent starts from the line's dimensions. A stored profile replaces it with 1.1
    // times its farthest node: a profile reaching 4 m gives R = 4.4.
    double R = DimensionExtent(L);
    if (L.HasScan) {
        TPolyGon stored;
        LoadPolyFromProfile(Cave, Station, stored);
        const double e = MaxExtent(stored);
        // A profile with every node at the station keeps the extent of the dimensions.
        if (e > 0)
            R = 1.1 * e;
        // Only a reload swaps the working polygon for the stored one; a redraw keeps whatever is
        // being drawn.
        if (reload)
            S.CadPoly = stored;
    } else if (reload) {
        ClearPolyGon(S.CadPoly);
    }
    // A reload drops any drag in progress, since the nodes being dragged may have been replaced.
    if (reload) {
        S.NodeDrag = false;
        S.PolyDrag = false;
    }

    const TCadRect client{0, 0, Picture.width(), Picture.height()};
    // With no zoom box, every call fits a square of ±R to the picture. This also replaces a view
    // set by the wheel or by panning. With a box in ZoomMode 1, the box's world corners become the
    // view, and R becomes the box's world width for the grid.
    if (S.ZoomRectEmpty()) {
        double a = -R, b = -R, c = R, d = R;
        FitAspect(client, a, b, c, d);
        SetToPCParams(a, b, c, d);
    } else if (S.ZoomMode == 1) {
        double wx1 = 0, wy1 = 0, wx2 = 0, wy2 = 0;
        ScreenToWorld(S.Map, S.Zoom1.X, S.Zoom1.Y, wx1, wy1);
        ScreenToWorld(S.Map, S.Zoom2.X, S.Zoom2.Y, wx2, wy2);
        R = wx2 - wx1;
        FitAspect(client, wx1, wy2, wx2, wy1);
        SetToPCParams(wx1, wy2, wx2, wy1);
    }
    gridR_ = R;
    // Rotating adds the pending RotDelta to the plane once. A reload instead takes the stored
    // plane, or the compass plus 90, kept within one turn: compass 300 gives 30.
    if (Rotating)
        PlaneAzimuth += RotDelta;
    else if (reload)
        // Without a stored plane the drawing is across the leg: +X is the right-hand wall.
        PlaneAzimuth = L.HasScan ? L.ScanPlane : std::fmod(L.Compass + 90 + 360, 360.0);
    // Set from the line each time a line is shown; GetGraphProfileFromCAD overwrites it afterwards
    // for its unnamed line.
    StationName = TrimRight(L.ToName.str());
    if (S.CadPoly.Count > 0) {
        // The polygon's metre coordinates are projected into the current mapping before the
        // picture is painted.
        S.PolyToScreen();
        UpdatePolyGon(S.CadPoly);
    }
    // Undo steps belong to the polygon that was replaced, so a reload drops them.
    if (reload)
        S.ForgetHistory();
    PaintPicture();
    ShowLineLabels();
    // The guard stops setValue from calling SpinEdit1Change, which would show the line a second
    // time.
    spinGuard_ = true;
    SpinEdit1->setMaximum(std::max(Cave.LineCount, 1));
    SpinEdit1->setValue(Station);
    spinGuard_ = false;
    ShowPolyStatus();
    DrawPlan(RotDelta);
    // Cleared after the plan sketch is drawn, so a later call does not add RotDelta to the plane
    // again.
    Rotating = false;
    if (DataGridPanel1->isVisible())
        FillDataGrid();
    UpdateCommands();
}

// Layers in order: the grid (which erases everything), the dimension marks, the station mark, the
// axis names, and last the exclusive-or polygon over the finished picture.
void TKvisCadForm1::PaintPicture() {
    Rutenett(gridR_);
    const Tdatalinje& L =
        Cave.Lines[static_cast<std::size_t>(ValidStation(CurrentStation) ? CurrentStation : 0)];
    // A zero dimension gets no mark. Left and Down are drawn on the negative side and labelled
    // with negative values: Left 1.5 shows "V = -1.50" at x = -1.5.
    auto mark = [&](double value, const char* name, double shown, double wx, double wy) {
        if (std::fabs(value) > 0)
            DrawMark(wx, wy, kMarkBlue, QString(name) + " = " + Fmt(shown, 5, 2));
    };
    mark(L.Right, "H", L.Right, L.Right, 0);
    mark(L.Left, "V", -L.Left, -L.Left, 0);
    mark(L.Up, "O", L.Up, 0, L.Up);
    mark(L.Down, "N", -L.Down, 0, -L.Down);
    DrawMark(0, 0, kMarkRed, DecodeWindows1252(L.ToName.str()));
    {
        // Axis units at the far ends of the axes.
        QPainter p(&Picture);
        const QFontMetrics fm(p.font());
        const TScreenPoint o = WorldToScreen(S.Map, 0, 0);
        const int w = Picture.width(), h = Picture.height();
        p.setPen(Qt::red);
        const QString xu = "x (m)", zu = "z (m)";
        const int xw = fm.horizontalAdvance(xu);
        // The x-axis name sits just above the horizontal axis, clamped so it stays inside the
        // picture when the axis is off screen.
        const int axisY = std::clamp(o.Y - 4, fm.ascent() + 2, h - fm.descent() - 2);
        p.drawText(std::max(2, w - xw - 4 - fm.horizontalAdvance("00.0") - 6), axisY, xu);
        const int axisX = std::clamp(o.X + 4, 2, std::max(2, w - fm.horizontalAdvance(zu) - 2));
        p.drawText(axisX, fm.ascent() + 2, zu);
    }
    if (S.CadPoly.Count > 0) {
        WithXor([this](TPlotCanvas& c) {
            // A single node has no legs to draw; its marker is shown as when it was clicked.
            if (S.CadPoly.Count == 1 && !S.CadPoly.Pts.empty())
                S.DrawNode(c, S.CadPoly.Pts[0].X, S.CadPoly.Pts[0].Y);
            else
                S.DrawPolygon(c);
        });
        // The picture now holds the current polygon's image.
        S.Stale = false;
    }
    CADImage1->update();
}

void TKvisCadForm1::ModelChanged() {
    // Changed in place (lines edited, positions moved): the labels follow; a line that is gone
    // is replaced by the nearest one still there.
    spinGuard_ = true;
    SpinEdit1->setMaximum(std::max(Cave.LineCount, 1));
    spinGuard_ = false;
    // When the current line no longer exists, DisplayStation clamps it to one that does and
    // reloads that line's profile.
    if (!ValidStation(CurrentStation)) {
        DisplayStation(CurrentStation);
        return;
    }
    ShowLineLabels();
    DrawPlan(RotDelta);
    UpdateCommands();
}

void TKvisCadForm1::ShowLineLabels() {
    const std::int32_t Station = ValidStation(CurrentStation) ? CurrentStation : 0;
    const Tdatalinje& L = Cave.Lines[static_cast<std::size_t>(Station)];
    const TInstrument I = InstrumentOf(Cave, L);
    // An instrument with no circle size counts as 360. Angles are shown scaled from degrees: with
    // a 400-unit circle, 90 degrees reads as 100.
    const double cc = I.CompassCircle > 0 ? I.CompassCircle : 360;
    StationLabel1->setText(Station < 1 ? QString("No station")
                                       : DecodeWindows1252(L.ToName.str()) + " (" +
                                             QString::number(Station) + ")");
    CommentLabel1->setText(L.Comment.empty() ? QString(" no comment")
                                             : DecodeWindows1252(L.Comment));
    const QString u = QString::fromStdString(CircleUnitText(cc));
    DeclinLabel1->setText("Decl= " + Fmt(L.Compass * cc / 360, 5, 2));
    // A direction, shown within one turn of the line's compass.
    double right = std::fmod((L.Compass + 90) * cc / 360, cc);
    // fmod keeps the sign of a negative compass, so one circle is added to bring the value into 0
    // to cc.
    if (right < 0)
        right += cc;
    PlaneLabel1->setText("H=" + Fmt(right, 5, 2) + u);
    if (L.HasScan)
        ProfileLabel1->setText("Profile: " + QString::number(L.ScanCount) +
                               " Plane = " + Fmt(PlaneAzimuth, 5, 2) + "deg" + "   " +
                               Fmt(PlaneAzimuth * cc / 360, 5, 2) + u);
    else
        ProfileLabel1->setText("No Profile");
}

// A call from outside always reloads the line's stored profile.
void TKvisCadForm1::RunKvisCAD(std::int32_t Station) {
    CurrentStation = Station;
    DisplayStation(Station);
}

std::int32_t TKvisCadForm1::GetFra(const std::string& Name) const {
    return ::GetFra(Cave, Name);
}

std::int32_t TKvisCadForm1::GetTil(const std::string& Name) const {
    return ::GetTil(Cave, Name);
}

// Opening from a plot allows storing to the cave again. The spin range is refreshed under the
// guard, so no line is shown twice.
void TKvisCadForm1::ShowFromPlot(std::int32_t station, bool choose) {
    FromEditor = false;
    show();
    raise();
    activateWindow();
    spinGuard_ = true;
    SpinEdit1->setRange(1, std::max(Cave.LineCount, 1));
    spinGuard_ = false;
    // At a station several shots end in (a loop), the one holding its profile.
    if (choose)
        RunKvisCAD(ProfileLineOf(Cave, station));
}

// Appends a new blank line carrying only the four dimensions, and shows it. FromEditor then blocks
// spin navigation and storing to the cave. Only the first 4 characters of Name are kept.
void TKvisCadForm1::GetGraphProfileFromCAD(const std::string& Name, double& H, double& V, double& N,
                                           double& O) {
    const std::string name = Name.substr(0, 4);
    FromEditor = true;
    ++Cave.LineCount;
    // Lines gets LineCount + 1 entries, so back() is the entry at the new LineCount, which is then
    // initialised and filled.
    Cave.Lines.resize(static_cast<std::size_t>(Cave.LineCount) + 1);
    Tdatalinje& l = Cave.Lines.back();
    InitLine(l);
    l.Right = H;
    l.Left = V;
    l.Down = N;
    l.Up = O;
    CurrentStation = Cave.LineCount;
    DisplayStation(CurrentStation);
    // Set after DisplayStation, because showing the line sets StationName from the line's own
    // empty name.
    StationName = name; // the new line has no name of its own
}

// The copy is cut to the nodes that really exist: a Count above the Pts size is lowered to it, and
// a negative Count becomes 0.
void TKvisCadForm1::ShowPolyStatus() {
    // Measured from the nodes on screen, so the figures are the polygon's as drawn now.
    TPolyGon now = S.CadPoly;
    const std::size_t n =
        std::min(static_cast<std::size_t>(std::max(now.Count, 0)), now.Pts.size());
    now.Count = static_cast<std::int32_t>(n);
    now.WPts.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        now.WPts[i] = S.WorldOf(i);
    now.Perimeter = 0;
    now.Centroid = {};
    UpdatePolyGon(now);
    StatusPanels[2]->setText(QString::fromStdString(PolyStatusText(now)));
}

// Repaints the sketch from black each time. With no lines at all, it stays black.
void TKvisCadForm1::DrawPlan(double rotation) {
    QImage& img = ViewImage1->Image;
    img.fill(Qt::black);
    if (Cave.Lines.empty())
        return;
    const Tdatalinje& L =
        Cave.Lines[static_cast<std::size_t>(ValidStation(CurrentStation) ? CurrentStation : 0)];
    QPainter p(&img);
    const int cx = img.width() / 2, cy = img.height() / 2;
    // Azimuth a runs clockwise from the top, because the screen's y grows downward. With the
    // 120-pixel image, a = 90 gives front 120,60 (right edge) and back 0,60.
    auto ends = [&](double a, QPoint& back, QPoint& front) {
        const int dx = static_cast<int>(RoundEven(cx * std::sin(DegToRad(a))));
        const int dy = static_cast<int>(RoundEven(cy * std::cos(DegToRad(a))));
        back = QPoint(cx - dx, cy + dy);
        front = QPoint(cx + dx, cy - dy);
    };
    QPoint b, f;
    // Yellow is the line's own direction, with a square at its forward end and a dot at the
    // station.
    double a = L.Compass;
    ends(a, b, f);
    p.setPen(Qt::yellow);
    p.drawLine(b, f);
    p.drawRect(f.x() - 3, f.y() - 3, 6, 6);
    p.drawEllipse(QPoint(cx, cy), 2, 2);
    // The red cross line is the compass less 90. For compass 0 its front end is at the left,
    // labelled "v", and its back end at the right, labelled "h", matching the V and H sides of the
    // dimension marks in the drawing.
    a -= 90;
    ends(a, b, f);
    p.setPen(Qt::red);
    p.drawLine(b, f);
    p.setPen(Qt::magenta);
    // Each letter is moved inward from the edge it is near, so it stays inside the image.
    const QPoint in(f.x() < cx ? 4 : -8, f.y() < cy ? 12 : -4);
    p.drawText(f + in, "v");
    const QPoint in2(b.x() < cx ? 4 : -8, b.y() < cy ? 12 : -4);
    p.drawText(b + in2, "h");
    if (L.HasScan) {
        // The stored profile's plane is cyan, shifted by the pending rotation while the rotation
        // panel is previewing one.
        ends(L.ScanPlane + (Rotating ? rotation : 0), b, f);
        p.setPen(Qt::cyan);
        p.drawLine(QPoint(cx, cy), f);
    }
    // The plane a polygon not yet stored would be saved in (dashed green), and the way the
    // drawing is seen: its +X runs along the plane, so the eye looks 90 degrees to the left.
    const double plane = PlaneAzimuth + (Rotating ? rotation : 0);
    // Dashed green appears only while there is a polygon, and it is either changed since storing
    // or the line has no stored profile.
    if (S.CadPoly.Count > 0 && (S.Dirty || !L.HasScan)) {
        ends(plane, b, f);
        p.setPen(QPen(Qt::green, 1, Qt::DashLine));
        p.drawLine(b, f);
    }
    {
        // An arrow along the viewing direction, 90 degrees left of the plane. It runs from 0.55 to
        // 0.2 of the radius on the opposite side of the centre, so it points toward the station.
        const double look = DegToRad(plane - 90);
        const QPointF dir(std::sin(look), -std::cos(look));
        const QPointF from(cx - dir.x() * cx * 0.55, cy - dir.y() * cy * 0.55);
        const QPointF to(cx - dir.x() * cx * 0.2, cy - dir.y() * cy * 0.2);
        const QPointF side(-dir.y(), dir.x());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(from, to);
        p.setBrush(Qt::white);
        const QPointF head[3] = {to, to - dir * 6 + side * 3, to - dir * 6 - side * 3};
        p.drawPolygon(head, 3);
    }
    p.end();
    ViewImage1->update();
}

// ---- navigation ---------------------------------------------------------------------------

void TKvisCadForm1::SpinEdit1Change(int value) {
    // Ignored while the value is set by code, and while the window shows a line appended by
    // GetGraphProfileFromCAD.
    if (spinGuard_ || FromEditor)
        return;
    // The value is clamped to at least 1, even when the model has no lines.
    CurrentStation = std::clamp(value, 1, std::max(Cave.LineCount, 1));
    S.Stale = true;
    Rotating = false;
    DisplayStation(CurrentStation);
}

void TKvisCadForm1::NextTO1Click() {
    if (!ValidStation(CurrentStation))
        CurrentStation = 0;
    CurrentStation = GetFra(Cave.Lines[static_cast<std::size_t>(CurrentStation)].ToName.str());
    DisplayStation(CurrentStation);
}

void TKvisCadForm1::PreviousFROM1Click() {
    if (!ValidStation(CurrentStation))
        CurrentStation = 0;
    // The same through GetTil, using the shown line's FromName.
    CurrentStation = GetTil(Cave.Lines[static_cast<std::size_t>(CurrentStation)].FromName.str());
    DisplayStation(CurrentStation);
}

void TKvisCadForm1::First1Click() {
    CurrentStation = 1;
    DisplayStation(CurrentStation);
}

void TKvisCadForm1::Last1Click() {
    CurrentStation = Cave.LineCount;
    DisplayStation(CurrentStation);
}

void TKvisCadForm1::Refresh1Click() {
    DisplayStation(CurrentStation);
}

void TKvisCadForm1::Resetall1Click() {
    // Reloads the line after the reset, so the picture shows the stored profile, if any.
    S.ResetPolygon();
    DisplayStation(CurrentStation);
}

// ---- zoom ---------------------------------------------------------------------------------

void TKvisCadForm1::Zoom1Click() {
    // Switches between box zoom and none. From ZoomMode 2 or 3 it goes to 0. Switching off stops
    // the dashes and any box drag in progress.
    S.ZoomMode = S.ZoomMode == 0 ? 1 : 0;
    if (S.ZoomMode == 0) {
        Timer1->stop();
        S.ZoomDragging = false;
    }
    CADImage1->setCursor(CadCursor);
    UpdateCommands();
    CADImage1->update();
}

// Only sets ZoomMode. UpdateCommands then shows Zoom as checked, since that check is ZoomMode !=
// 0.
void TKvisCadForm1::ToolButton2Click() {
    S.ZoomMode = 2;
    UpdateCommands();
}

void TKvisCadForm1::ToolButton3Click() {
    S.ZoomMode = 3;
    UpdateCommands();
}

// An empty box makes ShowStation refit the ±R view. The polygon is first saved in metres, so it is
// re-projected into that view instead of keeping its old pixels.
void TKvisCadForm1::ToolButton4Click() {
    S.ZoomCollapse();
    if (S.CadPoly.Count > 0)
        S.PolygonToWorld();
    ShowStation(CurrentStation, false);
    S.ZoomMode = 0;
    Timer1->stop();
    UpdateCommands();
}

// The dash phase always advances; the surface is repainted only in box zoom, where the dashes
// show.
void TKvisCadForm1::Timer1Timer() {
    S.AntsTick();
    if (S.ZoomMode == 1)
        CADImage1->update();
}

// ---- mouse --------------------------------------------------------------------------------

void TKvisCadForm1::CADImage1MouseDown(Qt::MouseButton button, QPoint p) {
    TScreenPoint at{p.x(), p.y()};
    if (button == Qt::LeftButton) {
        // In draw mode, outside box zoom, a press on the first node closes the polygon when
        // snapping is on and there are at least 3 nodes. Any other press is snapped before it
        // becomes a node.
        if (S.DrawMode && S.ZoomMode != 1) {
            // A press on the first node closes the figure.
            if (Snapping && S.CadPoly.Count >= 3 && !S.CadPoly.Pts.empty() &&
                NearNode(at, S.CadPoly.Pts[0])) {
                FinishPolyGon1Click();
                return;
            }
            at = Snap(at);
        }
        TCadReply r;
        // LeftPress draws inside the exclusive-or painter, so the figures it erases and draws are
        // applied together, followed by one repaint.
        WithXor([&](TPlotCanvas& c) { r = S.LeftPress(c, at); });
        if (r.DragCursor)
            CADImage1->setCursor(Qt::SizeAllCursor);
        if (r.ZoomBoxChanged) {
            Timer1->start();
            CADImage1->update();
        }
        if (S.DrawMode) {
            ShowPolyStatus();
            // Also refreshes the status panel with the new node count.
            UpdateCommands(); // the first node enables the commands that need one
        }
        return;
    }
    if (button != Qt::RightButton)
        return;
    // Which menu to show is decided at the press, from the hit test. It opens only if the button
    // comes up without a drag; a drag pans the view instead.
    const TCadPopup popup = S.RightPress(at);
    // The menu opens when the button is released without dragging; a drag pans the view.
    rightDown_ = true;
    panning_ = false;
    panStart_ = panLast_ = p;
    pendingPopup_ = 0;
    if (popup == TCadPopup::Draw) {
        pendingPopup_ = 1;
    } else if (popup == TCadPopup::Edit) {
        // Every edit command is switched off and then only those that fit the hit are switched on:
        // delete for a node, insert and break for a leg, flip always.
        for (QAction* a : EditPopupMenu2->actions())
            a->setEnabled(false);
        deletenode1->setEnabled(S.HitKind == kCadHitNode);
        Insertnode1->setEnabled(S.HitKind == kCadHitLeg);
        BreakPolyLeg1->setEnabled(S.HitKind == kCadHitLeg);
        FlipPoly1->setEnabled(true);
        pendingPopup_ = 2;
    }
}

void TKvisCadForm1::CADImage1MouseMove(QPoint p, bool leftHeld, bool rightHeld) {
    // The right button was released outside the surface, where no release event reached the form;
    // the pending pan or menu is dropped.
    if (rightDown_ && !rightHeld)
        rightDown_ = false; // released outside the surface
    if (rightDown_ && !leftHeld) {
        // Panning starts only after the pointer has moved more than 3 pixels by Manhattan
        // distance: a move of 2,2 (4) starts it, 1,1 (2) does not.
        if (!panning_ && (p - panStart_).manhattanLength() > 3)
            panning_ = true;
        if (panning_) {
            // The view shifts by the movement since the last event, so the picture follows the
            // pointer.
            PanBy(p - panLast_);
            panLast_ = p;
            return;
        }
    }
    TScreenPoint at{p.x(), p.y()};
    // A dragged node snaps like a drawn one.
    if (S.NodeDrag)
        at = Snap(at);
    TCadReply r;
    // Only node or polygon drags, or a box drag with the left button held, change the figures;
    // other moves only update the read-out.
    if (S.NodeDrag || S.PolyDrag || (S.ZoomDragging && leftHeld))
        WithXor([&](TPlotCanvas& c) { r = S.PointerMove(c, at, leftHeld); });
    if (r.ZoomBoxChanged)
        CADImage1->update();
    // The read-out shows the snapped point during a node drag, so it matches where the node will
    // go.
    double wx = 0, wy = 0;
    ScreenToWorld(S.Map, at.X, at.Y, wx, wy);
    StatusPanels[0]->setText("X  = " + Fmt(wx, 5, 2));
    StatusPanels[1]->setText("Z  = " + Fmt(wy, 5, 2));
}

void TKvisCadForm1::CADImage1MouseUp(Qt::MouseButton button, QPoint p) {
    if (button == Qt::RightButton) {
        rightDown_ = false;
        // A drag, or a press that asked for no menu, opens nothing.
        if (!panning_ && pendingPopup_ != 0)
            (pendingPopup_ == 1 ? DrawPopupMenu1 : EditPopupMenu2)
                ->popup(CADImage1->mapToGlobal(p));
        panning_ = false;
        pendingPopup_ = 0;
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // Taken before LeftRelease, which ends any drag.
    const bool dragging = S.NodeDrag || S.PolyDrag;
    TCadReply r;
    WithXor([&](TPlotCanvas& c) { r = S.LeftRelease(c, {p.x(), p.y()}); });
    if (r.DefaultCursor)
        CADImage1->setCursor(CadCursor);
    if (r.ZoomBoxChanged) {
        Timer1->stop();
        CADImage1->update();
    }
    // The box's world rectangle becomes the view through ShowStation (ZoomMode 1 with a box). The
    // box is then collapsed, so the next ShowStation without a box fits ±R again.
    if (r.ZoomDone) {
        // The working polygon keeps its world place in the zoomed window.
        if (S.CadPoly.Count > 0)
            S.PolygonToWorld();
        ShowStation(CurrentStation, false);
        S.ZoomCollapse();
    }
    ShowPolyStatus();
    if (dragging)
        AfterPolygonChange();
}

// ---- drawing and editing ------------------------------------------------------------------

void TKvisCadForm1::StartPolygon1Click() {
    S.StartPolygon();
    UpdateCommands();
}

void TKvisCadForm1::FinishPolyGon1Click() {
    // FinishPolygon erases and redraws inside one exclusive-or pass.
    WithXor([this](TPlotCanvas& c) { S.FinishPolygon(c); });
    AfterPolygonChange();
}

void TKvisCadForm1::deletePolyGon1Click() {
    WithXor([this](TPlotCanvas& c) { S.DeletePolygon(c); });
    AfterPolygonChange();
}

void TKvisCadForm1::DeleteAll1Click() {
    // With no nodes, nothing happens. Otherwise only the grid is redrawn, at extent 3; the marks
    // return at the next PaintPicture.
    if (S.CadPoly.Count <= 0)
        return;
    S.DeleteAll();
    Picture.fill(Qt::white);
    Rutenett(3);
    ShowPolyStatus();
    UpdateCommands();
}

void TKvisCadForm1::Node1Click() {
    S.EditNodeMode = !S.EditNodeMode;
    UpdateCommands();
}

void TKvisCadForm1::Insertnode1Click() {
    WithXor([this](TPlotCanvas& c) { S.InsertNodeCmd(c); });
    AfterPolygonChange();
}

void TKvisCadForm1::deletenode1Click() {
    WithXor([this](TPlotCanvas& c) { S.DeleteNodeCmd(c); });
    // The hit node is gone, so the Delete key and the edit menu must not act on it again.
    S.HitKind = kCadHitNone;
    AfterPolygonChange();
}

void TKvisCadForm1::BreakPolyLeg1Click() {
    WithXor([this](TPlotCanvas& c) { S.BreakLegCmd(c); });
    AfterPolygonChange();
}

void TKvisCadForm1::FlipPoly1Click() {
    WithXor([this](TPlotCanvas& c) { S.FlipCmd(c); });
    AfterPolygonChange();
}

// The common tail of every polygon change: status figures, the plan sketch (its dashed plane
// depends on Dirty), the node table if open, and command states.
void TKvisCadForm1::AfterPolygonChange() {
    ShowPolyStatus();
    DrawPlan(RotDelta);
    if (DataGridPanel1->isVisible())
        FillDataGrid();
    UpdateCommands();
}

void TKvisCadForm1::UndoClick() {
    // On success the whole picture is repainted, because the exclusive-or image on screen belongs
    // to the polygon that was replaced.
    if (!S.Undo())
        return;
    PaintPicture();
    AfterPolygonChange();
}

void TKvisCadForm1::RedoClick() {
    if (!S.Redo())
        return;
    PaintPicture();
    AfterPolygonChange();
}

void TKvisCadForm1::SnapClick() {
    Snapping = !Snapping;
    UpdateCommands();
}

void TKvisCadForm1::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
        // Nothing cancelled means no repaint. Otherwise the dashes stop and the picture is rebuilt
        // from the restored polygon.
        if (S.CancelFigure()) {
            Timer1->stop();
            PaintPicture();
            AfterPolygonChange();
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (S.DrawMode) {
            FinishPolyGon1Click();
            return;
        }
        break;
    case Qt::Key_Delete:
        // Delete removes a node only in node-edit mode with a node hit. Otherwise the key goes to
        // the main window like other keys.
        if (S.EditNodeMode && S.HitKind == kCadHitNode) {
            deletenode1Click();
            return;
        }
        break;
    default:
        break;
    }
    QMainWindow::keyPressEvent(e);
}

// Returns the nearest snap target within 8 pixels on each axis, else the point unchanged. The
// dimension marks and the station outrank the grid: the grid is tried only when none of them is in
// reach.
TScreenPoint TKvisCadForm1::Snap(TScreenPoint p) const {
    if (!Snapping || !ValidStation(CurrentStation))
        return p;
    constexpr std::int32_t kReach = 8; // pixels
    const Tdatalinje& L = Cave.Lines[static_cast<std::size_t>(CurrentStation)];
    // The dimension marks and the station first, then the grid's crossings.
    TScreenPoint best = p;
    std::int64_t bestD = -1;
    auto consider = [&](double wx, double wy) {
        const TScreenPoint q = WorldToScreen(S.Map, wx, wy);
        // Differences are taken in 64 bits, so squaring a far off-screen coordinate cannot
        // overflow.
        const std::int64_t dx = std::int64_t(q.X) - p.X, dy = std::int64_t(q.Y) - p.Y;
        if (std::llabs(dx) > kReach || std::llabs(dy) > kReach)
            return;
        const std::int64_t d = dx * dx + dy * dy;
        // Among candidates in reach, the smallest squared distance wins. A press at 100,100 with a
        // mark at 106,103 (dx 6, dy 3, distance 45) snaps to the mark.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = q;
        }
    };
    if (std::fabs(L.Right) > 0)
        consider(L.Right, 0);
    if (std::fabs(L.Left) > 0)
        consider(-L.Left, 0);
    if (std::fabs(L.Up) > 0)
        consider(0, L.Up);
    if (std::fabs(L.Down) > 0)
        consider(0, -L.Down);
    consider(0, 0);
    if (bestD >= 0)
        return best;
    // The nearest grid crossing in metres. With step 0.5, world 1.23,-0.71 goes to 1.0,-0.5, but
    // only if that crossing lies within 8 pixels on screen.
    const double step = GridSteps(gridR_).Step;
    double wx = 0, wy = 0;
    ScreenToWorld(S.Map, p.X, p.Y, wx, wy);
    // A non-finite position or a zero step skips the grid.
    if (std::isfinite(wx) && std::isfinite(wy) && step > 0)
        consider(std::round(wx / step) * step, std::round(wy / step) * step);
    return best;
}

// The caller must already have saved the polygon in metres; here it is projected into the new
// mapping. The grid extent is the farthest corner coordinate, at least 0.5: a view from x -3 to 7
// and y -2 to 4 gives 7.
void TKvisCadForm1::ApplyView(const TCadMapping& m) {
    S.Map = m;
    if (S.CadPoly.Count > 0)
        S.PolyToScreen();
    // The grid reaches every corner of the view.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ScreenToWorld(S.Map, 0, 0, x0, y0);
    ScreenToWorld(S.Map, Picture.width(), Picture.height(), x1, y1);
    gridR_ = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1), 0.5});
    PaintPicture();
    ShowPolyStatus();
}

// The factor is clamped so the view stays between 5 cm and 5 km wide. At 800 pixels and 100 pixels
// a metre (8 m wide), it may range from 0.0016 to 160.
void TKvisCadForm1::ZoomAbout(QPoint at, double factor) {
    if (Picture.isNull() || !(factor > 0))
        return;
    TCadMapping m = S.Map;
    // Between a view 5 cm and 5 km wide.
    const double width = Picture.width() / std::fabs(m.ScaleX);
    factor = std::clamp(factor, width / 5000, width / 0.05);
    if (S.CadPoly.Count > 0)
        S.PolygonToWorld();
    double wx = 0, wy = 0;
    ScreenToWorld(m, at.x(), at.y(), wx, wy);
    m.ScaleX *= factor;
    m.ScaleY *= factor;
    // The offsets are solved from screen = scale * world + offset, so the world point under the
    // pointer stays on the same pixel after scaling.
    m.OffsetX = at.x() - m.ScaleX * wx;
    m.OffsetY = at.y() - m.ScaleY * wy;
    ApplyView(m);
}

void TKvisCadForm1::PanBy(QPoint delta) {
    if (Picture.isNull() || delta.isNull())
        return;
    if (S.CadPoly.Count > 0)
        S.PolygonToWorld();
    TCadMapping m = S.Map;
    // The mapping moves by whole pixels; the polygon, saved in metres just before, follows through
    // ApplyView.
    m.OffsetX += delta.x();
    m.OffsetY += delta.y();
    ApplyView(m);
}

void TKvisCadForm1::ModelReplaced() {
    // Nothing may be stored into the new survey under the old line's number.
    if (S.Dirty && S.CadPoly.Count > 0) {
        // The station name goes into the question when there is one.
        const QString name = DecodeWindows1252(StationName).trimmed();
        const QString what =
            name.isEmpty() ? QString("The polygon drawn") : "The polygon drawn at station " + name;
        if (Dialogs().YesNo("Another survey was opened. " + what +
                            " was not saved to the cave. Keep it for Reload Polygon?")) {
            S.PolygonToWorld();
            // The kept copy is in metres, so Reload Polygon projects it into whatever view it
            // finds.
            CopyPolyGon(S.CadPoly, SavedPoly);
        }
    }
    // A profile kept from the old survey must not be recovered into the new one.
    UndoProfile = TTempProfil{};
    FromEditor = false;
    S.DrawMode = false;
    S.NodeDrag = S.PolyDrag = false;
    S.ZoomDragging = false;
    S.ZoomCollapse();
    Rotating = false;
    RotDelta = 0;
    DataGridPanel1->hide();
    RotateProfilePanel->hide();
    DatamemoPanel1->hide();
    spinGuard_ = true;
    SpinEdit1->setRange(1, std::max(Cave.LineCount, 1));
    spinGuard_ = false;
    CurrentStation = Cave.LineCount >= 1 ? 1 : 0;
    DisplayStation(CurrentStation);
}

// Recomputes the metre coordinates and figures without redrawing anything.
void TKvisCadForm1::PolygontoWorld1Click() {
    S.PolygonToWorld();
    UpdatePolyGon(S.CadPoly);
    ShowPolyStatus();
}

// Unlike the other commands, this does not refresh the status, the sketch or the commands
// afterwards.
void TKvisCadForm1::RedoPolygon1Click() {
    WithXor([this](TPlotCanvas& c) { S.RedoPolygon(c); });
}

// Brings the metre coordinates and figures up to date, then shows them in the status panel.
void TKvisCadForm1::CalculateArea1Click() {
    if (S.CadPoly.Count <= 0)
        return;
    S.PolygonToWorld();
    UpdatePolyGon(S.CadPoly);
    ShowPolyStatus();
}

// ---- storing ------------------------------------------------------------------------------

void TKvisCadForm1::SavePolyToCave(std::int32_t Station) {
    ::SavePolyToCave(Cave, Station, S.CadPoly, PlaneAzimuth, UndoProfile);
    // Marks the survey as modified and announces the profile change.
    ModelNotices().SetModified(true);
    emit ProfileChanged();
}

// Save copies the line's profile into UndoProfile. A restore needs a saved entry (LineIndex 0
// means none) and asks before restoring onto a different line or over an existing profile; it
// returns false when nothing was restored.
bool TKvisCadForm1::BackupProfile(std::int32_t Station, bool Save) {
    if (Save) {
        BackupProfileSave(Cave, Station, UndoProfile);
        return true;
    }
    if (UndoProfile.LineIndex == 0) {
        Dialogs().Notice("There is no saved or deleted profile to recover.");
        return false;
    }
    if (Station != UndoProfile.LineIndex &&
        !Dialogs().YesNo(QStringLiteral("you try to Save Station %1on Station %2 !!. ARE YOU SURE?")
                             .arg(UndoProfile.LineIndex)
                             .arg(Station),
                         true))
        return false;
    if (Cave.Lines[static_cast<std::size_t>(Station)].HasScan &&
        !Dialogs().YesNo(QStringLiteral("This Station %1 already have a profile: OVERWRITE?")
                             .arg(CurrentStation),
                         true))
        return false;
    RestoreProfile(Cave, Station, UndoProfile);
    ModelNotices().SetModified(true);
    emit ProfileChanged();
    return true;
}

void TKvisCadForm1::Savetocave1Click() {
    if (FromEditor)
        return;
    // Checked in order: a real line shown (1 or above), a closed polygon, at least 3 nodes, then
    // consent to overwrite a stored profile.
    if (CurrentStation < 1 || !ValidStation(CurrentStation)) {
        Dialogs().Warning("No data line is shown: choose a station first.");
        return;
    }
    if (!S.CadPoly.Closed) {
        Dialogs().Warning("Close PolyGon First!!!");
        return;
    }
    if (S.CadPoly.Count < 3) {
        Dialogs().Warning(QStringLiteral("A profile needs at least 3 nodes; this polygon has %1. "
                                         "Nothing was saved.")
                              .arg(S.CadPoly.Count));
        return;
    }
    if (Cave.Lines[static_cast<std::size_t>(CurrentStation)].HasScan &&
        !Dialogs().YesNo("The Cave already have a profile! Overwrite?", true))
        return;
    // The metre coordinates are brought up to date before storing, since storing works from them.
    S.WorldBeforeSave();
    SavePolyToCave(CurrentStation);
    // Cleared only here. A stored polygon drops the dashed plane from the sketch and no longer
    // triggers the keep question when another survey is opened.
    S.Dirty = false;
    // The label and the plan sketch show the stored profile at once.
    ShowLineLabels();
    ShowPolyStatus();
    DrawPlan(RotDelta);
    UpdateCommands();
}

void TKvisCadForm1::UnDoSaveTocave1Click() {
    if (FromEditor || !ValidStation(CurrentStation))
        return;
    // After a successful recovery the line is shown again, with the recovered profile loaded.
    if (BackupProfile(CurrentStation, false))
        DisplayStation(CurrentStation);
}

void TKvisCadForm1::DeleteProfile1Click() {
    // A line without a profile has nothing to delete; backing it up would empty the undo.
    if (CurrentStation < 1 || !ValidStation(CurrentStation) || FromEditor ||
        !Cave.Lines[static_cast<std::size_t>(CurrentStation)].HasScan)
        return;
    if (!Dialogs().YesNo("Delete this Profile permanently?", true))
        return;
    // The profile is copied first, so Recover Delete or Save can bring it back.
    BackupProfile(CurrentStation, true);
    ::DeleteProfile(Cave, CurrentStation);
    ModelNotices().SetModified(true);
    emit ProfileChanged();
    DisplayStation(CurrentStation);
}

// The metre coordinates are brought up to date first. A missing name is asked for and cut to 4
// characters; cancelling stores nothing. The name then stays for later saves.
void TKvisCadForm1::SaveToDataFile1Click() {
    S.WorldBeforeSave();
    if (StationName.empty()) {
        const std::optional<QString> name =
            Dialogs().TextInput("Station Name is Empty!!", "Enter Name (max 4 characters)", "");
        if (!name)
            return;
        StationName = EncodeWindows1252(name->left(4));
    }
    // Any non-empty text from DataFileBlockRefusal is shown as the reason, and no block is
    // written.
    if (const std::string refusal = DataFileBlockRefusal(StationName, PlaneAzimuth, S.CadPoly);
        !refusal.empty()) {
        Dialogs().Warning(DecodeWindows1252(refusal));
        return;
    }
    DataMemo1->clear();
    // Each line of the block is added unchanged; the memo does not wrap, so the lines can be
    // copied out as they are.
    for (const std::string& line : DataFileBlock(StationName, PlaneAzimuth, S.CadPoly))
        DataMemo1->appendPlainText(DecodeWindows1252(line));
    DatamemoPanel1->adjustSize();
    DatamemoPanel1->show();
    DatamemoPanel1->raise();
}

void TKvisCadForm1::SaveToHPGL1Click() {
    if (S.CadPoly.Count <= 0)
        return;
    S.PolygonToWorld();
    UpdatePolyGon(S.CadPoly);
    const SystemClock systemClock;
    // The form's own clock when one is set, else the system clock made just above, which lives
    // until the export ends.
    const TextClock& clock = Clock ? *Clock : systemClock;
    // The frame shows the angles of the plot that opened the window, else those of a plan.
    TProfileHPGLInput in{Cave,        CurrentFile, CurrentStation, S.CadPoly,
                         StationName, FrameView,   clock.Now()};
    std::string message;
    // A failed export shows its message as a warning.
    if (!ProfileHPGLExport(PlotHPGL(), in, message))
        Dialogs().Warning(FromFileName(message));
}

void TKvisCadForm1::SavePolygon1Click() {
    if (S.CadPoly.Count <= 0)
        return;
    S.PolygonToWorld();
    // The copy is taken in metres, so it can be brought back in any view.
    CopyPolyGon(S.CadPoly, SavedPoly);
    UpdateCommands();
}

void TKvisCadForm1::ReloadPolygon1Click() {
    if (SavedPoly.Count <= 0)
        return;
    // The replaced polygon goes onto the undo stack.
    S.Remember();
    WithXor([this](TPlotCanvas& c) {
        // The current image is erased by drawing it again, before the copy replaces the nodes.
        if (S.CadPoly.Count > 0)
            S.DrawPolygon(c);
        CopyPolyGon(SavedPoly, S.CadPoly);
        // The copy keeps its world place, whatever window it was saved in.
        S.PolyToScreen();
        UpdatePolyGon(S.CadPoly);
        S.DrawPolygon(c);
    });
    ShowPolyStatus();
    UpdateCommands();
}

void TKvisCadForm1::Data1Click() {
    FillDataGrid();
    DataGridPanel1->adjustSize();
    DataGridPanel1->show();
    DataGridPanel1->raise();
}

// The polygon as drawn now, one row a node (angle in the line's clinometer units, distance,
// x and z), and an empty last row where a node is typed as angle and distance.
void TKvisCadForm1::FillDataGrid() {
    const bool valid = ValidStation(CurrentStation);
    const Tdatalinje& L = Cave.Lines[static_cast<std::size_t>(valid ? CurrentStation : 0)];
    const TInstrument I = InstrumentOf(Cave, L);
    const double clino = I.ClinoCircle > 0 ? I.ClinoCircle : 360;
    gridGuard_ = true;
    StringGrid1->clearContents();
    // Only nodes that really exist get a row, plus one empty row, marked "new", for entering
    // another node.
    const std::int32_t n =
        std::min<std::int32_t>(S.CadPoly.Count, static_cast<std::int32_t>(S.CadPoly.Pts.size()));
    StringGrid1->setRowCount(n + 1);
    StringGrid1->setHorizontalHeaderLabels({"No", "Incl", "dist", "x(m)", "z(m)"});
    auto cell = [this](int row, int column, const QString& text) {
        auto* item = new QTableWidgetItem(text);
        if (column == 0)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        StringGrid1->setItem(row, column, item);
    };
    for (std::int32_t i = 0; i < n; ++i) {
        const TWPoint w = S.WorldOf(static_cast<std::size_t>(i));
        const double x = w.X, y = w.Y;
        double d = 0, a = 0;
        // Angle and distance are computed from the node's x and z, and the angle is shown in the
        // instrument's units: 90 degrees reads as 100.0 on a 400 circle.
        NodeToScan(x, y, d, a);
        cell(i, 0, QString::number(i + 1));
        cell(i, 1, Fmt(a * clino / 360, 4, 1));
        cell(i, 2, Fmt(d, 4, 2));
        cell(i, 3, Fmt(x, 5, 2));
        cell(i, 4, Fmt(y, 5, 2));
    }
    cell(n, 0, "new");
    for (int c = 1; c < 5; ++c)
        cell(n, c, QString());
    KompLabel1->setText("Komp: " + Fmt(I.CompassCircle, 3, 0));
    KlinoLabel2->setText("Klin: " + Fmt(I.ClinoCircle, 3, 0));
    // Wide enough for every figure (angles of 100 and more, long distances).
    StringGrid1->resizeColumnsToContents();
    // From here on, edits by the user reach DataGridEdited.
    gridGuard_ = false;
}

void TKvisCadForm1::DataGridEdited(int row, int column) {
    // Ignored while the table is being filled, and for the number column.
    if (gridGuard_ || column < 1 || column > 4)
        return;
    auto number = [this, row](int column, bool& ok) {
        const QTableWidgetItem* item = StringGrid1->item(row, column);
        QString text = item ? item->text().trimmed() : QString();
        // A comma is read as a decimal point, so "1,5" means 1.5.
        text.replace(',', '.');
        return text.toDouble(&ok);
    };
    const QTableWidgetItem* edited = StringGrid1->item(row, column);
    const QString typed = edited ? edited->text().trimmed() : QString();
    bool ok = false;
    number(column, ok);
    const std::int32_t n =
        std::min<std::int32_t>(S.CadPoly.Count, static_cast<std::int32_t>(S.CadPoly.Pts.size()));
    if (!ok) {
        // Bad text in a node's row is reported and the row refilled. An empty cell in the new row
        // is left quietly, since the user may still be typing it.
        if (!typed.isEmpty() || row < n) {
            Dialogs().Warning("\"" + typed + "\" is not a number.");
            FillDataGrid();
        }
        return;
    }
    // The angle and distance columns make a polar pair; x and z make a cartesian pair. Both
    // numbers of the edited pair are needed.
    const bool polar = column <= 2;
    bool okA = false, okB = false;
    const double a = number(polar ? 1 : 3, okA);
    const double b = number(polar ? 2 : 4, okB);
    if (!okA || !okB)
        return; // the new row waits for its second number
    const bool valid = ValidStation(CurrentStation);
    const Tdatalinje& L = Cave.Lines[static_cast<std::size_t>(valid ? CurrentStation : 0)];
    const double clino = InstrumentOf(Cave, L).ClinoCircle;
    TWPoint w;
    if (polar) {
        // The angle is converted from instrument units to radians and measured from +x toward +z:
        // angle 30 with distance 2 on a 360 circle gives x 1.73, z 1.00.
        const double g = DegToRad(a * 360 / (clino > 0 ? clino : 360));
        w.X = std::cos(g) * b;
        w.Y = std::sin(g) * b;
    } else {
        w.X = a;
        w.Y = b;
    }
    // The undo step is recorded before the nodes change, and the metre coordinates are brought up
    // to date, since the edit is made in metres.
    S.Remember();
    S.PolygonToWorld();
    if (row >= n) {
        // A node typed in the "new" row is added after the last existing node.
        S.CadPoly.WPts.resize(static_cast<std::size_t>(n));
        S.CadPoly.WPts.push_back(w);
        S.CadPoly.Count = n + 1;
    } else {
        S.CadPoly.WPts[static_cast<std::size_t>(row)].X = w.X;
        S.CadPoly.WPts[static_cast<std::size_t>(row)].Y = w.Y;
    }
    // The edited metre coordinates are projected to the screen, and the whole picture is repainted
    // from them.
    S.PolyToScreen();
    UpdatePolyGon(S.CadPoly);
    PaintPicture();
    AfterPolygonChange();
}

// ---- rotation panel -----------------------------------------------------------------------

void TKvisCadForm1::RotateProfileToolButton6Click() {
    // The panel opens at zero. The units box may go negative because the tens box is 0; the guard
    // keeps the change handlers from previewing while these values are set.
    spinGuard_ = true;
    Spin10DegEdit4->setValue(0);
    Spin01DegEdit3->setMinimum(-9);
    Spin01DegEdit3->setValue(0);
    spinGuard_ = false;
    RotDegrLabel1->setText("00 deg");
    RotDelta = 0;
    Rotating = false;
    RotateProfilePanel->adjustSize();
    RotateProfilePanel->show();
    RotateProfilePanel->raise();
}

static void ApplyRotationText(TKvisCadForm1& f, QSpinBox* tens, QSpinBox* units, QLabel* label) {
    const std::string t = RotationText(tens->value(), units->value());
    // The rotation comes from the text RotationText builds from the two boxes, so the preview and
    // the label always show the same value.
    f.RotDelta = std::stod(t);
    label->setText(QString::fromStdString(t) + " deg");
    // Rotating makes the plan sketch show the preview, and makes the next ShowStation add RotDelta
    // to the plane.
    f.Rotating = true;
    f.DrawPlan(f.RotDelta);
}

void TKvisCadForm1::Spin01DegEdit3Change(int) {
    if (spinGuard_)
        return;
    spinGuard_ = true;
    // Negative units are allowed only while the tens box is 0.
    Spin01DegEdit3->setMinimum(Spin10DegEdit4->value() != 0 ? 0 : -9);
    spinGuard_ = false;
    ApplyRotationText(*this, Spin10DegEdit4, Spin01DegEdit3, RotDegrLabel1);
}

void TKvisCadForm1::Spin10DegEdit4Change(int value) {
    if (spinGuard_)
        return;
    spinGuard_ = true;
    // Once the tens box leaves 0, the units box has minimum 0, so a negative units value is turned
    // positive first.
    if (Spin01DegEdit3->value() < 0 && value != 0)
        Spin01DegEdit3->setValue(-Spin01DegEdit3->value());
    Spin01DegEdit3->setMinimum(value != 0 ? 0 : -9);
    spinGuard_ = false;
    ApplyRotationText(*this, Spin10DegEdit4, Spin01DegEdit3, RotDegrLabel1);
}

void TKvisCadForm1::RotateOKClick() {
    RotateProfilePanel->hide();
    DrawPlan(RotDelta);
    // The polygon is saved in metres, so ShowStation, which adds the pending rotation to the
    // plane, re-projects it instead of keeping its old pixels.
    if (S.CadPoly.Count > 0)
        S.PolygonToWorld();
    ShowStation(CurrentStation, false);
}

void TKvisCadForm1::RotateCancelClick() {
    // Nothing reaches the plane; the sketch returns to the unrotated view.
    RotDelta = 0;
    Rotating = false;
    RotateProfilePanel->hide();
    DrawPlan(0);
}

void TKvisCadForm1::WindowSize1Click() {
    // Shows or hides the Workspace Size box over the drawing.
    GroupBox2->setVisible(!GroupBox2->isVisible());
    GroupBox2->adjustSize();
    GroupBox2->raise();
}

// ---- which commands are on ----------------------------------------------------------------

void TKvisCadForm1::UpdateCommands() {
    // Runs after most changes and just before the File, Edit and Process menus open, so these
    // states always match the current polygon and line.
    const bool nodes = S.CadPoly.Count > 0;
    SaveToHPGL1->setEnabled(nodes);
    SavePolygon1->setEnabled(nodes);
    // Always on; the command itself does nothing when no polygon was saved.
    ReloadPolygon1->setEnabled(true);
    NodeAct->setEnabled(true);
    NodeAct->setChecked(S.EditNodeMode);
    ZoomAct->setEnabled(true);
    ZoomAct->setChecked(S.ZoomMode != 0);
    Refresh1->setEnabled(!S.DrawMode);
    Resetall1->setEnabled(false);
    ZoomOut1->setEnabled(false);
    FlipPolygon1->setEnabled(true);
    DrawAct->setChecked(S.DrawMode);
    Savetocave1->setEnabled(!FromEditor);
    UnDoSaveTocave1->setEnabled(!FromEditor);
    // Deleting needs a real line (1 or above) with a stored profile, and the window must not be
    // showing a line appended by GetGraphProfileFromCAD.
    DeleteProfile1->setEnabled(!FromEditor && CurrentStation >= 1 && ValidStation(CurrentStation) &&
                               Cave.Lines[static_cast<std::size_t>(CurrentStation)].HasScan);
    UndoAct->setEnabled(!S.UndoStack.empty());
    RedoAct->setEnabled(!S.RedoStack.empty());
    SnapAct->setChecked(Snapping);
}
