// The plot window: controls, menus and events around the core view and drawing pass.
#include "plot/KvisPlotForm1.h"

#include "model/ProgramState.h"
#include "plot/DepthColours.h"
#include "plot/HPGLWriter.h"
#include "plot/QtCanvas.h"
#include "plot/QuickPicture.h"
#include "profile/ProfileCore.h"
#include "reduction/AdjustmentReport.h"
#include "reduction/ReductionState.h"
#include "ui/EscapeLineEdit.h"
#include "ui/ModelNotices.h"
#include "ui/UserDialogs.h"
#include "ui/WindowLinks.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The width of the right-hand control column. The gnomon box takes its size from it in SetGnomBox.
constexpr int kPanelWidth = 125;
// The first height of the gnomon panel; SetGnomBox then makes it square to the panel's width.
constexpr int kGnomonPanelHeight = 113;
// How long the input must rest before the full picture follows the quick one.
constexpr int kFullRedrawDelayMs = 150;
// The interval of the frames of a smooth turn to a preset view.
constexpr int kTurnFrameMs = 30;
// The station finder lists at most this many names; the search box narrows them.
constexpr int kFinderMaxNames = 10000;

// Each byte becomes one Latin-1 character. Text typed in this window goes back through toLatin1,
// so names and comments survive the round trip.
QString Latin(const std::string& s) {
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QFrame* NewPanel(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Raised);
    f->setAutoFillBackground(true);
    return f;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// ---- surface and gnomon box --------------------------------------------------------------

TPlotSurface::TPlotSurface(TKvisPlotForm1* form) : QWidget(form), form_(form) {
    // Mouse tracking sends moves without a button to FormMouseMove, which keeps the pointer's
    // coordinates in the status bar current.
    setObjectName("PlotSurface");
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(100, 100);
}

void TPlotSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A surface larger than its image shows black beyond it until SurfaceResized makes a new
    // image.
    p.fillRect(rect(), Qt::black);
    p.drawImage(0, 0, Image);
}

void TPlotSurface::resizeEvent(QResizeEvent*) {
    form_->SurfaceResized();
}
void TPlotSurface::mousePressEvent(QMouseEvent* e) {
    form_->FormMouseDown(e->button(), e->position().toPoint());
}
void TPlotSurface::mouseMoveEvent(QMouseEvent* e) {
    form_->FormMouseMove(e->buttons(), e->position().toPoint());
}
void TPlotSurface::mouseDoubleClickEvent(QMouseEvent* e) {
    // The flag is set only while FormMouseDown runs, so the clip handling there can tell a double
    // click from a press.
    form_->ClipDoubleClick = true;
    form_->FormMouseDown(e->button(), e->position().toPoint());
    form_->ClipDoubleClick = false;
}
void TPlotSurface::mouseReleaseEvent(QMouseEvent* e) {
    const bool dragged = form_->FormMouseUp(e->button(), e->position().toPoint());
    // A release counts as a click only if no drag happened, it was the left button, and it ended
    // over the surface.
    if (!dragged && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        form_->FormClick();
}
void TPlotSurface::wheelEvent(QWheelEvent* e) {
    form_->FormWheel(e->angleDelta().y(), e->position().toPoint());
}

TGnomonBox::TGnomonBox(TKvisPlotForm1* form) : QWidget(form), form_(form) {
    setObjectName("GnomonBox");
    setToolTip("Gnomon, for rotation. Click it!");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGnomonBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.drawImage(0, 0, Image);
}
void TGnomonBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        form_->GnomonClick();
}
void TGnomonBox::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        form_->GnomonDblClick();
}
void TGnomonBox::mouseMoveEvent(QMouseEvent* e) {
    // Every move event with the right button held calls GnomonRightMove, which flips rotation mode
    // each time.
    if (e->buttons() & Qt::RightButton)
        form_->GnomonRightMove();
}

// ---- construction ------------------------------------------------------------------------

TKvisPlotForm1::TKvisPlotForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName("KvisPlotForm1");
    setWindowTitle("Kvistrel 4  Viewer");
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    // The colours and view parameters are set before the widgets are built, since the rotation
    // panel's label reads View.RotStep.
    SetPlotColors(PlotColors);
    InitPlotparameters(View);
    View.SimulRot = true;
    Switches.StationSize = 5;

    Surface = new TPlotSurface(this);
    setCentralWidget(Surface);
    // BuildMenus runs first because BuildControlPanel finds the Zoom in, Zoom out and Refresh
    // actions by object name and reuses the View menu's checkable actions.
    BuildMenus();
    BuildControlPanel();
    BuildFloatingPanels();
    BuildStatusBar();
    SimultaneousRotation1->setChecked(true);
    UpdateActions();
    // Single shot: each QuickRedraw restarts it, so the full picture follows 150 ms after the last
    // quick one.
    FullRedrawTimer = new QTimer(this);
    FullRedrawTimer->setObjectName("FullRedrawTimer");
    FullRedrawTimer->setSingleShot(true);
    FullRedrawTimer->setInterval(kFullRedrawDelayMs);
    // Only the view moved since the last full picture: its station index still serves.
    connect(FullRedrawTimer, &QTimer::timeout, this, [this] {
        keepIndex_ = true;
        PlottKviste();
        keepIndex_ = false;
    });
    SliceTimer = new QTimer(this);
    SliceTimer->setObjectName("SliceTimer");
    SliceTimer->setSingleShot(true);
    // An interval of 0 runs DrawSlice on the next pass of the event loop, after pending input.
    SliceTimer->setInterval(0);
    connect(SliceTimer, &QTimer::timeout, this, &TKvisPlotForm1::DrawSlice);
    TurnTimer = new QTimer(this);
    TurnTimer->setObjectName("TurnTimer");
    // Repeats every 30 ms; each timeout draws one frame of a turn to a preset view.
    TurnTimer->setInterval(kTurnFrameMs);
    connect(TurnTimer, &QTimer::timeout, this, &TKvisPlotForm1::TurnFrame);
    connect(&ModelNotices(), &TModelNotices::ModelReplaced, this, &TKvisPlotForm1::ModelReplaced);
    // Names may have changed in place: the next picture builds the index afresh.
    connect(&ModelNotices(), &TModelNotices::ModelChanged, this, [this] { indexLines_ = -1; });
    // A window of its own takes 95 % of the work area, as a plot in the frame does.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Used when there is no primary screen.
    const QSize work = screen ? screen->availableGeometry().size() : QSize(1020, 757);
    resize(qRound(0.95 * work.width()), qRound(0.95 * work.height()));
}

QAction* TKvisPlotForm1::NewAction(const char* name, const QString& text,
                                   void (TKvisPlotForm1::*handler)(), bool checkable) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setCheckable(checkable);
    // A null handler gives an action that does nothing when triggered; several menu items are
    // built this way.
    if (handler)
        connect(a, &QAction::triggered, this, handler);
    return a;
}

QToolButton* TKvisPlotForm1::AddTool(QToolBar* bar, QAction* action, const char* buttonName) {
    bar->addAction(action);
    auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(action));
    if (b) {
        b->setObjectName(buttonName);
        // The button takes no focus, so arrows and letters keep reaching the form's key handling.
        // A null result is returned when the bar gives no tool button.
        b->setFocusPolicy(Qt::NoFocus);
    }
    return b;
}

void TKvisPlotForm1::BuildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu("&File");
    file->setObjectName("File1");
    file->addAction(NewAction("ExportSVG1", "Export SVG...", &TKvisPlotForm1::ExportSVG1Click));
    file->addAction(NewAction("ExportPDF1", "Export PDF...", &TKvisPlotForm1::ExportPDF1Click));
    bar->addAction(NewAction("Exit1", "E&xit", &TKvisPlotForm1::Exit1Click));

    QMenu* settings = bar->addMenu("Settings");
    settings->setObjectName("Settings1");
    settings->addAction(NewAction("SetPlotArea1", "Set Plot &Area", nullptr));
    settings->addAction(NewAction("Setstationsymbol1", "Set &station symbol",
                                  &TKvisPlotForm1::SetStationSymbol1Click));
    QMenu* scan = settings->addMenu("&Profile Scan settings");
    scan->setObjectName("ProfileScansettings1");
    scan->addAction(NewAction("Lines1", "Lines", &TKvisPlotForm1::Lines1Click));
    scan->addAction(NewAction("Points1", "Points", &TKvisPlotForm1::Points1Click));
    scan->addAction(
        NewAction("OnlyContinous1", "&Only Continous", &TKvisPlotForm1::OnlyContinous1Click));

    QMenu* plot = bar->addMenu("P&lot");
    plot->setObjectName("Plot1");
    plot->addAction(NewAction("Refresh1", "Re&fresh", &TKvisPlotForm1::Refresh1Click));
    // F10 is read in keyPressEvent, which ignores it in rotation mode.
    plot->addAction(NewAction("ExportHPGL1", "E&xport HPGL", &TKvisPlotForm1::HPGLExport));

    View1 = bar->addMenu("&View");
    View1->setObjectName("View1");
    QMenu* zoom = View1->addMenu("&Zoom");
    zoom->setObjectName("Zoom1");
    zoom->addAction(NewAction("Fittowindow1", "&Fit to window", &TKvisPlotForm1::FitToPageClick));
    zoom->addAction(NewAction("Zoomin1", "Zoom &in", &TKvisPlotForm1::ZoomInClick));
    zoom->addAction(NewAction("Zoomout1", "Zoom &out", &TKvisPlotForm1::ZoomOutClick));
    Labels1 = NewAction("Labels1", "&Labels", &TKvisPlotForm1::LabelsBtnClick, true);
    HVNO1 = NewAction("HVNO1", "&HVNO", &TKvisPlotForm1::HVNOBtnClick, true);
    CrossSections1 =
        NewAction("CrossSections1", "&Cross Sections", &TKvisPlotForm1::CrosSectBtnClick, true);
    Grid1 = NewAction("Grid1", "&Grid", &TKvisPlotForm1::ShowGridBtnClick, true);
    NoCenterLines1 =
        NewAction("NoCenterLines1", "No &CenterLines", &TKvisPlotForm1::NocenterLnBtnClick, true);
    Stations1 = NewAction("Stations1", "S&tations", &TKvisPlotForm1::StationsBtnClick, true);
    CommentedStations1 = NewAction("CommentedStations1", "C&ommented Stations",
                                   &TKvisPlotForm1::CommStationBtnClick, true);
    PhotoStations1 = NewAction("PhotoStations1", "&Photo Stations",
                               &TKvisPlotForm1::ShowPhotoStationBtnClick, true);
    FindStation1 = NewAction("FindStation1", "&Find Station", &TKvisPlotForm1::FindStationBtnClick);
    OverlappingNames1 = NewAction("OverlappingNames1", "&Overlapping Names",
                                  &TKvisPlotForm1::OverlappingNames1Click, true);
    OverlappingNames1->setChecked(true);
    MisclosureColours1 = NewAction("MisclosureColours1", "&Misclosure Colours",
                                   &TKvisPlotForm1::MisclosureColours1Click, true);
    ColourByDepth1 =
        NewAction("ColourByDepth1", "Colour by &Depth", &TKvisPlotForm1::ColourByDepth1Click, true);
    // These actions are also reused by the Display tool bar, so a button and its menu item share
    // one checked state.
    for (QAction* a :
         {Labels1, HVNO1, CrossSections1, Grid1, NoCenterLines1, Stations1, CommentedStations1,
          PhotoStations1, OverlappingNames1, MisclosureColours1, ColourByDepth1, FindStation1})
        View1->addAction(a);
    View1->addAction(
        NewAction("LabelFontSize1", "Label Font &Size...", &TKvisPlotForm1::LabelFontSize1Click));
    // The check marks are refreshed from the switches each time the menu opens.
    connect(View1, &QMenu::aboutToShow, this, &TKvisPlotForm1::View1Click);

    QMenu* rotation = bar->addMenu("&Rotation");
    rotation->setObjectName("Rotation1");
    SimultaneousRotation1 = NewAction("SimultaneousRotation1", "&Simultaneous Rotation",
                                      &TKvisPlotForm1::ToggleSimulRot, true);
    Setstep1 = NewAction("Setstep1", "&Set step", &TKvisPlotForm1::Setstep1Click, true);
    rotation->addAction(SimultaneousRotation1);
    rotation->addAction(Setstep1);
    rotation->addSeparator();
    // The keys are read in keyPressEvent, where rotation mode takes them.
    const struct {
        const char* Name;
        const char* Text;
        TPlotCommand Preset;
    } presets[] = {{"PlanView1", "&Plan\tP", TPlotCommand::Plan},
                   {"ElevationView1", "E&levation\tL", TPlotCommand::Elevation},
                   {"ViewFromNorth1", "From &North\tN", TPlotCommand::FromNorth},
                   {"ViewFromEast1", "From &East\tE", TPlotCommand::FromEast},
                   {"ViewFromSouth1", "From So&uth\tS", TPlotCommand::FromSouth},
                   {"ViewFromWest1", "From &West\tW", TPlotCommand::FromWest}};
    for (const auto& p : presets) {
        QAction* a = NewAction(p.Name, p.Text, nullptr);
        const TPlotCommand preset = p.Preset;
        // preset is captured by value, so each item keeps its own command after the loop.
        connect(a, &QAction::triggered, this, [this, preset] { TurnTo(preset); });
        rotation->addAction(a);
    }

    // The windows behind these items are not part of this window yet.
    QMenu* tools = bar->addMenu("&Tools");
    tools->setObjectName("Tools1");
    QMenu* attrs = tools->addMenu("Attributtes");
    attrs->setObjectName("Attributtes1");
    attrs->addAction(
        NewAction("SetAttributes1", "Set Attributes", &TKvisPlotForm1::SetAttributes1Click));
    attrs->addAction(NewAction("ApplyAttributes1", "Apply Attributes", nullptr));
    QMenu* clip = tools->addMenu("Clipping Polygon");
    clip->setObjectName("ClippingPolygon1");
    BuildClipMenus(clip);
    tools->addAction(NewAction("PassagePolyGon1", "Passage PolyGon", nullptr));
    QMenu* node = tools->addMenu("Edit Node CrossSection");
    node->setObjectName("EditNodeCrossSection1");
    node->addAction(NewAction("OpenKvisCAD1", "Open KvisCAD", &TKvisPlotForm1::OpenKvisCAD1Click));
    tools->addAction(NewAction("Statistics1", "Statistics", &TKvisPlotForm1::Statistics1Click));
    Measure1 = NewAction("Measure1", "&Measure", &TKvisPlotForm1::Measure1Click, true);
    Measure1->setToolTip("Click a station, then another");
    tools->addAction(Measure1);

    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("Help1");

    // The popup's title, comment items and the Add/Edit text are set per station in FormMouseDown
    // before it is shown.
    StationPopupMenu1 = new QMenu(this);
    StationPopupMenu1->setObjectName("StationPopupMenu1");
    PopupTitle1 = NewAction("PopupTitle1", "Station", nullptr);
    NodeCADEdit1 = NewAction("NodeCADEdit1", "Node CAD Edit", &TKvisPlotForm1::NodeCADEdit1Click);
    ShowComment1 = NewAction("ShowComment1", "Show Comment", &TKvisPlotForm1::ShowComment1Click);
    AddComment1 = NewAction("AddComment1", "Add Comment", &TKvisPlotForm1::AddComment1Click);
    ExcludeStation1 =
        NewAction("ExcludeStation1", "Exclude Station", &TKvisPlotForm1::ExcludeStation1Click);
    Photos1 = NewAction("Photos1", "&Photos", &TKvisPlotForm1::Photos1Click);
    for (QAction* a :
         {PopupTitle1, NodeCADEdit1, ShowComment1, AddComment1, ExcludeStation1, Photos1})
        StationPopupMenu1->addAction(a);
}

void TKvisPlotForm1::BuildControlPanel() {
    // The column is placed in a fixed tool bar docked on the right; see the end of this method.
    auto* panel = new QWidget(this);
    panel->setObjectName("ControlPanel");
    panel->setFixedWidth(kPanelWidth);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    auto* limits = new QFrame(panel);
    limits->setObjectName("LimitPanel");
    limits->setFixedHeight(72);
    limits->setAutoFillBackground(true);
    limits->setBackgroundRole(QPalette::ToolTipBase);
    auto* grid = new QGridLayout(limits);
    grid->setContentsMargins(2, 2, 2, 2);
    auto label = [limits](const char* name, const char* text) {
        auto* l = new QLabel(text, limits);
        l->setObjectName(name);
        l->setForegroundRole(QPalette::ToolTipText);
        return l;
    };
    NLabel = label("NLabel", "N:");
    WLabel = label("WLabel", "W:");
    ELabel = label("ELabel", "E:");
    SLabel = label("SLabel", "S:");
    // One row each: half the panel's width cuts a limit of 1000 m or more.
    grid->setVerticalSpacing(0);
    grid->addWidget(NLabel, 0, 0);
    grid->addWidget(WLabel, 1, 0);
    grid->addWidget(ELabel, 2, 0);
    grid->addWidget(SLabel, 3, 0);
    column->addWidget(limits);

    auto* bars = new QWidget(panel);
    auto* row = new QHBoxLayout(bars);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto newBar = [bars, row](const char* name, const char* title) {
        auto* b = new QToolBar(title, bars);
        b->setObjectName(name);
        b->setOrientation(Qt::Vertical);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->addWidget(b, 0, Qt::AlignTop);
        return b;
    };
    ToolBar1 = newBar("ToolBar1", "MoveAround");
    ToolBar3 = newBar("ToolBar3", "Display");
    ToolBar2 = newBar("ToolBar2", "Rotate");
    row->addStretch(1);

    // Given a shared action, the lambda only sets its short button text and hint, so the button
    // and the menu item stay one action. Otherwise it makes a new action for the button alone.
    auto tool = [this](QToolBar* bar, const char* btn, const QString& text, const QString& hint,
                       void (TKvisPlotForm1::*handler)(), QAction* shared = nullptr,
                       bool checkable = false) {
        QAction* a = shared ? shared : NewAction(btn, text, handler, checkable);
        if (shared)
            a->setIconText(text);
        a->setToolTip(hint);
        AddTool(bar, a, btn);
        return a;
    };
    tool(ToolBar1, "UpBtn", "Up", "Move view north", &TKvisPlotForm1::UpBtnClick);
    tool(ToolBar1, "DownBtn", "Dn", "Move view south", &TKvisPlotForm1::DownBtnClick);
    tool(ToolBar1, "RightBtn", "Rt", "Move view east", &TKvisPlotForm1::RightBtnClick);
    tool(ToolBar1, "Leftbtn", "Lt", "Move view west", &TKvisPlotForm1::LeftbtnClick);
    // findChild relies on the object names set in BuildMenus, which has already run.
    tool(ToolBar1, "ZoomInbtn", "Z+", "Zoom in", nullptr, findChild<QAction*>("Zoomin1"));
    tool(ToolBar1, "ZoomOutBtn", "Z-", "Zoom out", nullptr, findChild<QAction*>("Zoomout1"));
    tool(ToolBar1, "RefreshBtn", "Ref", "Refresh plot", nullptr, findChild<QAction*>("Refresh1"));

    tool(ToolBar3, "LabelsBtn", "Lab", "show station labels", nullptr, Labels1);
    tool(ToolBar3, "HVNOBtn", "HVNO", "show HVNO", nullptr, HVNO1);
    tool(ToolBar3, "CrosSectBtn", "XS", "Show cross-section scans", nullptr, CrossSections1);
    tool(ToolBar3, "ShowGridBtn", "Grid", "Show grid", nullptr, Grid1);
    tool(ToolBar3, "NocenterLnBtn", "NoCL", "toggle centerlines", nullptr, NoCenterLines1);
    tool(ToolBar3, "StationsBtn", "Stn", "Show stations", nullptr, Stations1);
    tool(ToolBar3, "CommStationBtn", "Com", "Show commented stations only", nullptr,
         CommentedStations1);
    tool(ToolBar3, "ShowPhotoStationBtn", "Pho", "Make stations with associated bitmaps visible",
         nullptr, PhotoStations1);
    tool(ToolBar3, "FindStationBtn", "Find", "search and locate station", nullptr, FindStation1);

    RotationAction = tool(ToolBar2, "RotationBtn", "Rot", "Rotation on/off",
                          &TKvisPlotForm1::RotationBtnClick, nullptr, true);
    // The entries of RotationBarActions are enabled only while rotationBarOn_ is set;
    // UpdateActions keeps that in step.
    RotationBarActions[0] =
        tool(ToolBar2, "TiltBackBtn", "TIn", "Tilt inwards", &TKvisPlotForm1::TiltBackBtnClick);
    RotationBarActions[1] = tool(ToolBar2, "TiltOutWardsBtn", "TOut", "Tilt outwards",
                                 &TKvisPlotForm1::TiltOutWardsBtnClick);
    RotationBarActions[2] = tool(ToolBar2, "RotateRightBtn", "RR", "Rotate right",
                                 &TKvisPlotForm1::RotateRightBtnClick);
    RotationBarActions[3] =
        tool(ToolBar2, "RotateLeftBtn", "RL", "Rotate left", &TKvisPlotForm1::RotateLeftBtnClick);
    RotationStepAction = tool(ToolBar2, "RotationStepBtn", "Step", "Set rotation steps",
                              &TKvisPlotForm1::RotationStepBtnClick, nullptr, true);
    RotationBarActions[4] = RotationStepAction;
    RotationBarActions[5] = tool(ToolBar2, "ResetRotationBtn", "Rst", "reset Rotation to normal",
                                 &TKvisPlotForm1::ResetRotationBtnClick);
    column->addWidget(bars);
    column->addStretch(1);

    // Statistics panel.
    StatistikkPanel = NewPanel(panel, "StatistikkPanel");
    auto* sg = new QGridLayout(StatistikkPanel);
    sg->setContentsMargins(3, 3, 3, 3);
    const char* captions[6] = {"Length:", "Depth:", "Legs:", "Area", "Vol:", "Surf:"};
    const char* names[6] = {"StatLengthLabel", "StatDepthLabel",  "StatLegsLabel",
                            "StatAreaLabel",   "StatVolumeLabel", "StatSurfaceLabel"};
    // The six value labels are filled by Statistics1Click in the same order as the captions.
    for (int i = 0; i < 6; ++i) {
        sg->addWidget(new QLabel(captions[i], StatistikkPanel), i, 0);
        StatValueLabels[static_cast<std::size_t>(i)] = new QLabel(StatistikkPanel);
        StatValueLabels[static_cast<std::size_t>(i)]->setObjectName(names[i]);
        sg->addWidget(StatValueLabels[static_cast<std::size_t>(i)], i, 1);
    }
    QPushButton* statOk = NewButton(StatistikkPanel, "StatOKButton", "OK");
    connect(statOk, &QPushButton::clicked, this, &TKvisPlotForm1::StatOKButtonClick);
    sg->addWidget(statOk, 6, 0, 1, 2);
    StatistikkPanel->hide();
    column->addWidget(StatistikkPanel);

    // Rotation-step panel.
    RotPanel1 = NewPanel(panel, "RotPanel1");
    auto* rg = new QVBoxLayout(RotPanel1);
    rg->setContentsMargins(3, 3, 3, 3);
    rg->addWidget(new QLabel("Rotation step", RotPanel1));
    RotateSpinEdit1 = new QSpinBox(RotPanel1);
    RotateSpinEdit1->setObjectName("RotateSpinEdit1");
    // The spin value 1 to 5 is turned into a step by RotStepFromSpin.
    RotateSpinEdit1->setRange(1, 5);
    RotateSpinEdit1->setValue(5);
    connect(RotateSpinEdit1, &QSpinBox::valueChanged, this, &TKvisPlotForm1::RotateSpinEdit1Change);
    rg->addWidget(RotateSpinEdit1);
    Incrementlabel = new QLabel(Latin(StepLabelText(View.RotStep)), RotPanel1);
    Incrementlabel->setObjectName("Incrementlabel");
    rg->addWidget(Incrementlabel);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = NewButton(RotPanel1, "IncrOKButton1", "OK");
    QPushButton* cancel = NewButton(RotPanel1, "IncrCancelButton1", "Cancel");
    connect(ok, &QPushButton::clicked, this, &TKvisPlotForm1::IncrOKButton1Click);
    connect(cancel, &QPushButton::clicked, this, &TKvisPlotForm1::IncrCancelButton1Click);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    rg->addLayout(buttons);
    RotPanel1->hide();
    column->addWidget(RotPanel1);

    // Gnomon panel: the box sits one pixel inside it.
    GnomonPanel = NewPanel(panel, "GnomonPanel");
    GnomonPanel->setFixedHeight(kGnomonPanelHeight);
    auto* gl = new QVBoxLayout(GnomonPanel);
    gl->setContentsMargins(1, 1, 1, 1);
    // The box is built with the form as parent because its constructor keeps the form for
    // callbacks, then it is moved into the panel's layout.
    GnomonBox = new TGnomonBox(this);
    GnomonBox->setParent(GnomonPanel);
    gl->addWidget(GnomonBox);
    column->addWidget(GnomonPanel);

    auto* dock = new QToolBar("Controls", this);
    dock->setObjectName("ControlDock");
    dock->setMovable(false);
    dock->setFloatable(false);
    dock->addWidget(panel);
    addToolBar(Qt::RightToolBarArea, dock);
}

void TKvisPlotForm1::BuildFloatingPanels() {
    // Station finder.
    StationGridPanel1 = new TDragFrame(Surface);
    StationGridPanel1->setObjectName("StationGridPanel1");
    StationGridPanel1->setFrameShape(QFrame::Panel);
    StationGridPanel1->setFrameShadow(QFrame::Raised);
    StationGridPanel1->setLineWidth(4);
    StationGridPanel1->setAutoFillBackground(true);
    StationGridPanel1->setToolTip("All station names");
    auto* fl = new QVBoxLayout(StationGridPanel1);
    fl->setContentsMargins(8, 8, 8, 8);
    StationSearchEdit1 = new QLineEdit(StationGridPanel1);
    StationSearchEdit1->setObjectName("StationSearchEdit1");
    StationSearchEdit1->setPlaceholderText("Name, its start, or a pattern with * and ?");
    connect(StationSearchEdit1, &QLineEdit::textChanged, this,
            &TKvisPlotForm1::StationSearchChanged);
    fl->addWidget(StationSearchEdit1);
    StationStringGrid = new QTableWidget(StationGridPanel1);
    StationStringGrid->setObjectName("StationStringGrid");
    StationStringGrid->setColumnCount(kFinderColumns);
    StationStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StationStringGrid->horizontalHeader()->hide();
    StationStringGrid->verticalHeader()->hide();
    StationStringGrid->horizontalHeader()->setDefaultSectionSize(40);
    StationStringGrid->verticalHeader()->setDefaultSectionSize(16);
    StationStringGrid->setFixedSize(kFinderColumns * 40 + 20, 200);
    connect(StationStringGrid, &QTableWidget::cellDoubleClicked, this,
            &TKvisPlotForm1::StationStringGridDblClick);
    fl->addWidget(StationStringGrid);
    StationLabel1 = new QLabel(StationGridPanel1);
    StationLabel1->setObjectName("StationLabel1");
    fl->addWidget(StationLabel1);
    auto* fb = new QHBoxLayout;
    QPushButton* find = NewButton(StationGridPanel1, "FindStationButton1", "Find station");
    QPushButton* edit = NewButton(StationGridPanel1, "EditNodeButton1", "Edit Node");
    connect(edit, &QPushButton::clicked, this, &TKvisPlotForm1::EditNodeButton1Click);
    QPushButton* cancel = NewButton(StationGridPanel1, "CancelButton1", "Cancel");
    connect(find, &QPushButton::clicked, this, &TKvisPlotForm1::FindStationButtonClick);
    connect(cancel, &QPushButton::clicked, this, &TKvisPlotForm1::CancelButtonClick);
    fb->addWidget(find);
    fb->addWidget(edit);
    fb->addWidget(cancel);
    fl->addLayout(fb);
    StationGridPanel1->adjustSize();
    StationGridPanel1->move(20, 20);
    StationGridPanel1->hide();
    // The press point inside the panel is kept as the drag offset. Moving the panel to the pointer
    // minus that offset keeps the same spot under the pointer. For example, a press at (10, 5)
    // with the pointer at (200, 100) on the surface puts the panel at (190, 95).
    StationGridPanel1->OnPress = [this](QMouseEvent* e) {
        if (e->button() != Qt::LeftButton)
            return;
        Interaction.PanelDrag = true;
        const QPoint p = e->position().toPoint();
        Interaction.DragOffset = {p.x(), p.y()};
        StationGridPanel1->setFrameShadow(QFrame::Sunken);
    };
    auto follow = [this](QMouseEvent* e) {
        const QPoint p = StationGridPanel1->mapToParent(e->position().toPoint());
        StationGridPanel1->move(p.x() - Interaction.DragOffset.X, p.y() - Interaction.DragOffset.Y);
    };
    StationGridPanel1->OnMove = [this, follow](QMouseEvent* e) {
        if (Interaction.PanelDrag)
            follow(e);
    };
    // Release takes one last follow, then ends the drag and raises the frame again.
    StationGridPanel1->OnRelease = [this, follow](QMouseEvent* e) {
        if (!Interaction.PanelDrag)
            return;
        follow(e);
        Interaction.PanelDrag = false;
        StationGridPanel1->setFrameShadow(QFrame::Raised);
    };

    // Station symbol size.
    StationSizePanel1 = NewPanel(Surface, "StationSizePanel1");
    auto* sl = new QGridLayout(StationSizePanel1);
    sl->addWidget(new QLabel("Circle Size", StationSizePanel1), 0, 0);
    StationSizeSpinEdit1 = new QSpinBox(StationSizePanel1);
    StationSizeSpinEdit1->setObjectName("StationSizeSpinEdit1");
    StationSizeSpinEdit1->setRange(0, 20);
    // A size change is stored at once but drawn only on Reset or Close.
    StationSizeSpinEdit1->setValue(5);
    connect(StationSizeSpinEdit1, &QSpinBox::valueChanged, this,
            &TKvisPlotForm1::StationSizeSpinEdit1Change);
    sl->addWidget(StationSizeSpinEdit1, 0, 1);
    sl->addWidget(new QLabel("Pixels", StationSizePanel1), 0, 2);
    QPushButton* reset = NewButton(StationSizePanel1, "StationSizeResetButton", "Reset");
    QPushButton* close = NewButton(StationSizePanel1, "StationSizeCloseButton", "Close");
    connect(reset, &QPushButton::clicked, this, &TKvisPlotForm1::StationSizeResetClick);
    connect(close, &QPushButton::clicked, this, &TKvisPlotForm1::StationSizeCloseClick);
    sl->addWidget(reset, 1, 0);
    sl->addWidget(close, 1, 2);
    StationSizePanel1->adjustSize();
    StationSizePanel1->move(40, 40);
    StationSizePanel1->hide();

    auto* comment = new TEscapeLineEdit(Surface);
    // Escape hides the edit without storing anything; Enter goes to CommentEdit1Enter.
    comment->OnEscape = [this] { CommentEdit1Escape(); };
    CommentEdit1 = comment;
    CommentEdit1->setObjectName("CommentEdit1");
    CommentEdit1->setFixedWidth(300);
    connect(CommentEdit1, &QLineEdit::returnPressed, this, &TKvisPlotForm1::CommentEdit1Enter);
    CommentEdit1->hide();

    HintWindow = new QLabel(Surface);
    HintWindow->setObjectName("HintWindow");
    HintWindow->setAutoFillBackground(true);
    HintWindow->setBackgroundRole(QPalette::ToolTipBase);
    HintWindow->setForegroundRole(QPalette::ToolTipText);
    HintWindow->setWordWrap(true);
    HintWindow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    HintWindow->hide();
}

void TKvisPlotForm1::BuildStatusBar() {
    static const char* const texts[6] = {"KvisteNavn", "Stations", "Length",
                                         "Profiles",   "(E)",      "(N)"};
    // These base widths must match those in SetPanelText, which never lets a panel shrink below
    // them.
    static const int widths[6] = {200, 100, 100, 100, 100, 100};
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(texts[i], statusBar());
        l->setObjectName(QString("StatusPanel%1").arg(i));
        l->setMinimumWidth(widths[i]); // a longer text widens its panel
        statusBar()->addWidget(l);
        StatusPanels[static_cast<std::size_t>(i)] = l;
    }
}

// ---- drawing -----------------------------------------------------------------------------

void TKvisPlotForm1::RebuildIndex() {
    // Clears every cache built from positions and records the line count the index was built for.
    // RedrawSwitch and measuring compare against that count.
    quick_.Clear();
    depthColours_.clear(); // positions may have moved
    index_.Build(Cave);
    indexLines_ = Cave.LineCount;
    fromLines_.clear(); // worked out when the first quick picture needs it
}

void TKvisPlotForm1::SurfaceResized() {
    const QSize s = Surface->size();
    // A new image matching the surface replaces the old one, which drops the old picture; the clip
    // figures are told it is gone.
    QImage image(s, QImage::Format_RGB32);
    image.fill(Qt::black);
    Surface->Image = image;
    Clip.PictureCleared();
    // Before the first show only the area is recorded; SetupView does the first fit and picture.
    if (!viewSetUp_) {
        SetSurfaceArea(View, s.width(), s.height());
        return;
    }
    // A fitted view is fitted again to the new size. A view that was zoomed or moved keeps its
    // scale.
    if (fitted_) {
        SetSurfaceArea(View, s.width(), s.height());
        FitToPage(View, Cave);
    } else
        ResizeKeepingScale(View, s.width(), s.height());
    PlottKviste();
}

void TKvisPlotForm1::ViewMoved() {
    // After any zoom, pan or wheel, later resizes keep the scale instead of refitting.
    fitted_ = false;
}

void TKvisPlotForm1::SetGnomBox() {
    // The box is square to the panel's width less its two frame pixels, at least 18. For example,
    // a panel 125 wide gives a 123 box and a panel 125 high.
    const int w = GnomonPanel->width() - 2;
    GnomonPanel->setFixedHeight(std::max(w + 2, 20));
    GnomonBox->setFixedSize(std::max(w, 18), std::max(w, 18));
    View.GnomLeft = 1;
    View.GnomTop = 1;
    View.GnomWidth = GnomonBox->width();
    View.GnomHeight = GnomonBox->height();
}

void TKvisPlotForm1::InitierPlot() {
    // Gnomon size, view parameters, the HPGL flag, walls off, step label and fit to page are all
    // reset here; the caller draws.
    SetGnomBox();
    InitPlotparameters(View);
    PlotHPGL().HPGLActive = false;
    Switches.ShowWalls = false;
    Incrementlabel->setText(Latin(StepLabelText(View.RotStep)));
    FitToPage(View, Cave);
    fitted_ = true;
}

void TKvisPlotForm1::SetupView() {
    // This runs once, on the first show, when the surface has its real size to fit.
    const QSize s = Surface->size();
    SetViewPort(View, 0, 0, s.width(), s.height(), Summary);
    SetSurfaceArea(View, s.width(), s.height()); // what is fitted is what is seen
    InitierPlot();
    viewSetUp_ = true;
    PlottKviste();
}

void TKvisPlotForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!viewSetUp_)
        SetupView();
}

void TKvisPlotForm1::DrawPass(const TPlotSwitches& switches, bool withGrid, bool clear,
                              const std::vector<std::int32_t>* fromLines) {
    // The clip figures are hidden first. With clear false they are drawn again after the pass, and
    // with clear true the full picture path takes care of them.
    ClipHideAll(); // the clear need not reach every figure, nor the cave leave them whole
    PaintOn(Surface->Image, [&](TQtCanvas& canvas) {
        if (clear) {
            KeepProportions(View);
            const TViewLimits& v = View.Limits;
            SetToPCParams(View, v.West, v.South, v.East, v.North);
            // The viewport may leave a rim of the surface; old pictures must not stay there.
            canvas.SetPen({kColourBlack, kPenSolid, 1});
            canvas.SetBrush({kColourBlack, true});
            canvas.Rectangle(0, 0, Surface->Image.width() + 1, Surface->Image.height() + 1);
            ClearPlotScreen(canvas, View);
        }
        THPGLWriter& hpgl = PlotHPGL();
        TPlotPass pass{
            canvas, Cave, View, switches, PlotColors, index_, hpgl.HPGLActive ? &hpgl : nullptr};
        SetUpScreenPass(pass);
        pass.FromLines = fromLines;
        // True when the form shows stations but the switches handed in do not, so the pass still
        // works out the stations' positions.
        pass.StationPositionsOnly = Switches.ShowStations && !switches.ShowStations;
        PlottPolygon(pass);
        if (pass.LegColouring)
            DrawMisclosureLegend(canvas, 8, 8);
        if (withGrid && switches.ShowGrid) {
            const TViewLimits& v = View.Limits;
            TegnGrid(canvas, View, PlotColors, v.West, v.North, v.East, v.South);
        }
    });
    if (!clear)
        PlottClipPolyGoner();
    Surface->update();
}

// What every pass drawn on the screen shares, whole or in slices.
void TKvisPlotForm1::SetUpScreenPass(TPlotPass& pass) {
    // Culling keeps work to what lies inside the viewport. The overlap setting and leg colours
    // come from the menu's current state.
    pass.CullToViewport = true;
    pass.HideOverlappingLabels = !OverlappingNames1->isChecked();
    pass.LegColours = LegColours();
    pass.LegColouring = MisclosureLegs();
}

const TLegColouring* TKvisPlotForm1::MisclosureLegs() {
    const TLegMisclosures& legs = LastLegMisclosures();
    // Null when the menu item is off or the last adjustment does not fit this cave and file, so
    // legs are drawn in their normal colours.
    if (!MisclosureColours1->isChecked() || !legs.Fits(Cave, CurrentFile))
        return nullptr;
    // The colouring is rebuilt only when a new adjustment exists. The returned pointer is to a
    // member, so it stays valid for the pass.
    if (legGeneration_ != legs.Generation)
        legColouring_ = MisclosureColouring(legs.NormalisedError, legs.Suspect);
    legGeneration_ = legs.Generation;
    return &legColouring_;
}

void TKvisPlotForm1::MisclosureColours1Click() {
    // Switching on without a fitting adjustment is undone, with a notice, and no redraw.
    if (MisclosureColours1->isChecked() && !LastLegMisclosures().Fits(Cave, CurrentFile)) {
        MisclosureColours1->setChecked(false);
        Dialogs().Notice("The misclosure colours come from a least squares adjustment of this "
                         "survey: run Loop Correction > Least Squares Adjustment first.");
        return;
    }
    PlottKviste();
}

void TKvisPlotForm1::RedrawSwitch(bool withGrid, bool clear) {
    // Nothing is drawn until the survey is processed.
    if (!Processed)
        return;
    // Any pending full picture from a quick redraw is cancelled; this call draws its own.
    FullRedrawTimer->stop();
    // A switch changes no name: the index of the last full picture serves.
    if (indexLines_ != Cave.LineCount)
        RebuildIndex();
    // A clear redraw starts a full picture. Without clear, any full picture in progress is dropped
    // and the pass is drawn over the current image.
    if (clear) {
        StartFullPicture(withGrid);
        return;
    }
    DropFullPicture();
    DrawPass(Switches, withGrid, clear);
}

void TKvisPlotForm1::PlottKviste() {
    FullRedrawTimer->stop();
    // The drawing needs a processed survey. The clip figures and gnomon are drawn either way.
    if (Processed) {
        // Called after changes to the model (names, excluded stations): the index follows.
        if (!keepIndex_)
            RebuildIndex();
        KeepProportions(View);
        UpdateStatusPanel();
        RedrawSwitch(true, true);
    }
    PlottClipPolyGoner();
    DrawGnomon();
}

void TKvisPlotForm1::QuickRedraw() {
    const TPlotSwitches& sw = Switches;
    // Labels, stations, walls and cross sections make a full picture slow.
    const bool heavy = sw.ShowLabels || sw.ShowStations || sw.ShowWalls || sw.ShowCrossSections;
    // A small survey without those is drawn in full at once. Otherwise a quick picture is drawn
    // now and the timer brings the full one.
    if (!Processed || (!heavy && Cave.LineCount < kQuickFromLines)) {
        PlottKviste();
        return;
    }
    DropFullPicture();
    KeepProportions(View);
    UpdateStatusPanel();
    DrawQuickPicture();
    PlottClipPolyGoner();
    DrawGnomon();
    FullRedrawTimer->start();
}

void TKvisPlotForm1::DrawGnomon() {
    QImage& image = GnomonBox->Image;
    // The image follows the box's size, at least 1 × 1, so a collapsed box still gives a valid
    // image.
    if (image.size() != GnomonBox->size())
        image = QImage(GnomonBox->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    PaintOn(image, [&](TQtCanvas& canvas) { PlottGnomon(canvas, View); });
    GnomonBox->update();
}

void TKvisPlotForm1::UpdateStatusPanel() {
    const TViewLimits& v = View.Limits;
    WLabel->setText(Latin(LimitLabelText("W: ", v.West)));
    SLabel->setText(Latin(LimitLabelText("S: ", v.South)));
    ELabel->setText(Latin(LimitLabelText("E: ", v.East)));
    NLabel->setText(Latin(LimitLabelText("N: ", v.North)));
    SetPanelText(0, Latin(Cave.CaveName));
    SetPanelText(1, QString::number(Cave.LineCount) + " stations");
    SetPanelText(2, MeasureText);
    SetPanelText(3, QString());
}

void TKvisPlotForm1::SetPanelText(std::size_t panel, const QString& text) {
    static const int widths[6] = {200, 100, 100, 100, 100, 100};
    QLabel* l = StatusPanels[panel];
    l->setText(text);
    // Widens the panel to its text plus margins, never below its base width. For example, text 150
    // px wide in panel 1 with no margin needs 158, above the base of 100.
    const int needed = l->fontMetrics().horizontalAdvance(text) + 2 * l->margin() + 8;
    l->setMinimumWidth(std::max(widths[panel], needed));
}

void TKvisPlotForm1::UpdateActions() {
    // The checks come from the state. Photo stations, overlapping names, misclosure colours and
    // colour by depth are set by their own handlers.
    RotationAction->setChecked(rotationBarOn_);
    for (QAction* a : RotationBarActions)
        a->setEnabled(rotationBarOn_);
    Labels1->setChecked(Switches.ShowLabels);
    HVNO1->setChecked(Switches.ShowWalls);
    CrossSections1->setChecked(Switches.ShowCrossSections);
    Grid1->setChecked(Switches.ShowGrid);
    NoCenterLines1->setChecked(!Switches.ShowCentreLines);
    Stations1->setChecked(Switches.ShowStations);
    CommentedStations1->setChecked(Switches.CommentedOnly);
    SimultaneousRotation1->setChecked(View.SimulRot);
}

// ---- view commands -----------------------------------------------------------------------

void TKvisPlotForm1::FitToPageClick() {
    // A fitted view is fitted again when the window is resized; see SurfaceResized.
    FitToPage(View, Cave);
    fitted_ = true;
    PlottKviste();
}

void TKvisPlotForm1::ZoomInClick() {
    // At the zoom limit the view stays, the user is told, and nothing is redrawn.
    if (!Zoom(View, true)) {
        Dialogs().Notice(kZoomLimitMessage);
        return;
    }
    ViewMoved();
    QuickRedraw();
}

void TKvisPlotForm1::ZoomOutClick() {
    // Zooming out has no limit check, so it always redraws.
    Zoom(View, false);
    ViewMoved();
    QuickRedraw();
}

void TKvisPlotForm1::UpBtnClick() {
    // In ShiftView, 2 moves north, 3 south, 1 east and 0 west, matching the buttons' hints.
    ShiftView(View, 2);
    ViewMoved();
    QuickRedraw();
}
void TKvisPlotForm1::DownBtnClick() {
    ShiftView(View, 3);
    ViewMoved();
    QuickRedraw();
}
void TKvisPlotForm1::RightBtnClick() {
    ShiftView(View, 1);
    ViewMoved();
    QuickRedraw();
}
void TKvisPlotForm1::LeftbtnClick() {
    ShiftView(View, 0);
    ViewMoved();
    QuickRedraw();
}
void TKvisPlotForm1::Refresh1Click() {
    PlottKviste();
}

void TKvisPlotForm1::CenterStation(const QString& name) {
    TVec3 r;
    // The proportions are fixed before centring, so the station lands at the centre of the window
    // as drawn.
    KeepProportions(View);
    if (!::CenterStation(View, Cave, name.toLatin1().toStdString(), r))
        return;
    ViewMoved();
    // Drawn over the picture when it is complete, which for a large cave is some slices later.
    centredMark_ = true;
    centredAt_ = r;
    centredName_ = name.toLatin1().toStdString();
    PlottKviste();
}

void TKvisPlotForm1::SetRotation() {
    // Only the mode flips. The rotation tool bar stays as it is, unlike with RotationBtnClick.
    View.RotationMode = !View.RotationMode;
    DrawGnomon();
}

void TKvisPlotForm1::ToggleSimulRot() {
    View.SimulRot = !View.SimulRot;
    SimultaneousRotation1->setChecked(View.SimulRot);
    DrawGnomon();
}

void TKvisPlotForm1::RotationBtnClick() {
    View.RotationMode = !View.RotationMode;
    // The button keeps the mode and the rotation tool bar's enabled state together.
    rotationBarOn_ = View.RotationMode;
    UpdateActions();
    DrawGnomon();
}

void TKvisPlotForm1::StepDone() {
    // With simultaneous rotation the cave is redrawn at once; otherwise only the gnomon turns
    // until the next redraw.
    if (View.SimulRot)
        QuickRedraw();
    else
        DrawGnomon();
}

// A rotation or tilt turns the view about the cave point at the centre of the window.
template <class Step> void TKvisPlotForm1::RotationStep(Step step) {
    KeepProportions(View);
    // A copy of the view before the step lets AnglesChanged see what turned. The notice for a
    // refused tilt comes after the redraw, so the picture is up to date when it shows.
    const TPlotView before = View;
    const bool ok = step(View);
    AnglesChanged(before);
    StepDone();
    if (!ok)
        Dialogs().Notice(kTiltLimitMessage);
}

void TKvisPlotForm1::RotateLeftBtnClick() {
    // The comma gives true, since a rotation always succeeds; only the tilts can refuse.
    RotationStep([](TPlotView& v) { return RotateLeft(v), true; });
}
void TKvisPlotForm1::RotateRightBtnClick() {
    RotationStep([](TPlotView& v) { return RotateRight(v), true; });
}
void TKvisPlotForm1::TiltBackBtnClick() {
    RotationStep([](TPlotView& v) { return TiltBack(v); });
}
void TKvisPlotForm1::TiltOutWardsBtnClick() {
    RotationStep([](TPlotView& v) { return TiltOutwards(v); });
}
void TKvisPlotForm1::ResetRotationBtnClick() {
    RotationStep([](TPlotView& v) { return ResetRotation(v), true; });
}

void TKvisPlotForm1::RotateSpinEdit1Change(int value) {
    // The label and gnomon follow the new step; the cave needs no redraw.
    View.RotStep = RotStepFromSpin(value);
    Incrementlabel->setText(Latin(StepLabelText(View.RotStep)));
    DrawGnomon();
}

void TKvisPlotForm1::IncrOKButton1Click() {
    RotPanel1->hide();
    Setstep1->setChecked(false);
    DrawGnomon();
    RotationStepAction->setChecked(false);
}

void TKvisPlotForm1::IncrCancelButton1Click() {
    // Cancel flips the panel and its check, and sets the step to 10 with its label; the spin box
    // keeps its value.
    RotPanel1->setVisible(!RotPanel1->isVisible());
    Setstep1->setChecked(!Setstep1->isChecked());
    View.RotStep = 10;
    Incrementlabel->setText(Latin(StepLabelText(View.RotStep)));
    DrawGnomon();
    RotationStepAction->setChecked(false);
}

void TKvisPlotForm1::Setstep1Click() {
    // The menu check mirrors whether the panel is shown.
    RotPanel1->setVisible(!RotPanel1->isVisible());
    Setstep1->setChecked(RotPanel1->isVisible());
}

void TKvisPlotForm1::RotationStepBtnClick() {
    RotPanel1->show();
    RotationStepAction->setChecked(true);
}

// ---- switches ----------------------------------------------------------------------------

void TKvisPlotForm1::LabelsBtnClick() {
    // Labels, walls and the grid redraw the grid. The other switches redraw without it.
    Switches.ShowLabels = !Switches.ShowLabels;
    UpdateActions();
    RedrawSwitch(true, true);
}
void TKvisPlotForm1::HVNOBtnClick() {
    Switches.ShowWalls = !Switches.ShowWalls;
    UpdateActions();
    RedrawSwitch(true, true);
}
void TKvisPlotForm1::ShowGridBtnClick() {
    Switches.ShowGrid = !Switches.ShowGrid;
    UpdateActions();
    RedrawSwitch(true, true);
}
void TKvisPlotForm1::CrosSectBtnClick() {
    Switches.ShowCrossSections = !Switches.ShowCrossSections;
    UpdateActions();
    RedrawSwitch(false, true);
}
void TKvisPlotForm1::NocenterLnBtnClick() {
    Switches.ShowCentreLines = !Switches.ShowCentreLines;
    UpdateActions();
    RedrawSwitch(false, true);
}
void TKvisPlotForm1::StationsBtnClick() {
    Switches.ShowStations = !Switches.ShowStations;
    UpdateActions();
    RedrawSwitch(false, true);
}
void TKvisPlotForm1::CommStationBtnClick() {
    Switches.CommentedOnly = !Switches.CommentedOnly;
    UpdateActions();
    RedrawSwitch(false, true);
}
void TKvisPlotForm1::ShowPhotoStationBtnClick() {
    Switches.ShowPhotoStations = !Switches.ShowPhotoStations;
    PhotoStations1->setChecked(Switches.ShowPhotoStations);
    RedrawSwitch(false, true);
}
void TKvisPlotForm1::Lines1Click() {
    // The scan display switches draw over the current picture without clearing it.
    Switches.ScanPointMode = false;
    RedrawSwitch(false, false);
}
void TKvisPlotForm1::Points1Click() {
    Switches.ScanPointMode = true;
    RedrawSwitch(false, false);
}
void TKvisPlotForm1::OnlyContinous1Click() {
    Switches.ScanPointMode = false;
    Switches.OnlyContinuous = true;
    RedrawSwitch(false, false);
}
void TKvisPlotForm1::View1Click() {
    UpdateActions();
}

void TKvisPlotForm1::SetStationSymbol1Click() {
    StationSizePanel1->show();
    StationSizePanel1->raise();
}
void TKvisPlotForm1::StationSizeSpinEdit1Change(int value) {
    // The size is only stored here; drawing follows on Reset or Close.
    Switches.StationSize = value;
}
void TKvisPlotForm1::StationSizeResetClick() {
    StationSizeSpinEdit1->setValue(5);
    Switches.StationSize = 5;
    PlottKviste();
}
void TKvisPlotForm1::StationSizeCloseClick() {
    StationSizePanel1->hide();
    PlottKviste();
}

void TKvisPlotForm1::Statistics1Click() {
    // The index is rebuilt first, so the figures reflect the current model.
    RebuildIndex();
    const TStatTexts t = StatTexts(GetStatData(Cave, index_));
    const std::string* values[6] = {&t.Length, &t.Depth, &t.Legs, &t.Area, &t.Volume, &t.Surface};
    for (std::size_t i = 0; i < 6; ++i)
        StatValueLabels[i]->setText(Latin(*values[i]));
    StatistikkPanel->show();
}
void TKvisPlotForm1::StatOKButtonClick() {
    StatistikkPanel->hide();
}

void TKvisPlotForm1::OverlappingNames1Click() {
    RedrawSwitch(true, true);
}

void TKvisPlotForm1::PlaceInFrame(QMdiSubWindow* sub) {
    // Only a plot inside an MDI area is placed.
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return;
    // A maximised plot would make the new one maximised and frameless over it, and keep Tile
    // from working: every plot goes back to a normal frame first.
    for (QMdiSubWindow* other : area->subWindowList())
        if (other->isMaximized())
            other->showNormal();
    const QRect visible = area->viewport()->rect();
    // 95 % of the area's visible part, clamped so the window stays inside it. For example, a 1000
    // × 800 view gives 950 × 760 with x in 0..50 and y in 0..40.
    const QSize size(qRound(0.95 * visible.width()), qRound(0.95 * visible.height()));
    sub->resize(size);
    const int x = std::clamp(sub->x(), 0, std::max(visible.width() - size.width(), 0));
    const int y = std::clamp(sub->y(), 0, std::max(visible.height() - size.height(), 0));
    sub->move(x, y);
}

void TKvisPlotForm1::Exit1Click() {
    // Inside a frame the sub-window closes, and with it the form.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// ---- keys and mouse ----------------------------------------------------------------------

namespace {

TPlotKey PlotKeyOf(const QKeyEvent* e) {
    // Ctrl or Alt with anything makes the key Other. Arrows and function keys may have Shift,
    // which PlotKeyCommand receives separately.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods & ~Qt::ShiftModifier)
        return TPlotKey::Other;
    switch (e->key()) {
    case Qt::Key_Left:
        return TPlotKey::Left;
    case Qt::Key_Right:
        return TPlotKey::Right;
    case Qt::Key_Up:
        return TPlotKey::Up;
    case Qt::Key_Down:
        return TPlotKey::Down;
    case Qt::Key_F2:
        return TPlotKey::F2;
    case Qt::Key_F3:
        return TPlotKey::F3;
    case Qt::Key_F4:
        return TPlotKey::F4;
    case Qt::Key_F5:
        return TPlotKey::F5;
    case Qt::Key_F6:
        return TPlotKey::F6;
    case Qt::Key_F7:
        return TPlotKey::F7;
    case Qt::Key_F10:
        return TPlotKey::F10;
    default:
        break;
    }
    if (mods != Qt::NoModifier) // the letters are plain keys
        return TPlotKey::Other;
    switch (e->key()) {
    case Qt::Key_P:
        return TPlotKey::P;
    case Qt::Key_L:
        return TPlotKey::L;
    case Qt::Key_N:
        return TPlotKey::N;
    case Qt::Key_E:
        return TPlotKey::E;
    case Qt::Key_S:
        return TPlotKey::S;
    case Qt::Key_W:
        return TPlotKey::W;
    default:
        return TPlotKey::Other;
    }
}

bool AltX(const QKeyEvent* e) {
    // True only when Alt is the sole modifier held, not Alt with Shift or Ctrl.
    return e->key() == Qt::Key_X && (e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                       Qt::AltModifier)) == Qt::AltModifier;
}

} // namespace

bool TKvisPlotForm1::event(QEvent* event) {
    // The keys of this window (in rotation mode every key) are delivered to it as key presses,
    // so that the frame's shortcuts (F2 Save, F3 Open) cannot take them while it is active.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt send the key as a key press to this window. In rotation
        // mode every key without Ctrl or Alt is taken.
        const auto* k = static_cast<QKeyEvent*>(event);
        const TPlotCommand c =
            PlotKeyCommand(PlotKeyOf(k), k->modifiers() & Qt::ShiftModifier, View.RotationMode);
        const bool plain = !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (AltX(k) || c != TPlotCommand::NotMine || (View.RotationMode && plain)) {
            event->accept();
            return true;
        }
    }
    return QMainWindow::event(event);
}

void TKvisPlotForm1::keyPressEvent(QKeyEvent* event) {
    // Alt+X closes the window before any command lookup.
    if (AltX(event)) {
        Exit1Click();
        return;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    using C = TPlotCommand;
    const C command = PlotKeyCommand(PlotKeyOf(event), shift, View.RotationMode);
    switch (command) {
    // Keys this window does not handle go to the base class, so the frame can still act on them.
    case C::NotMine:
        QMainWindow::keyPressEvent(event);
        return;
    // Taken but with no effect, so the key reaches nothing else.
    case C::Swallow:
        break;
    case C::RotateLeft:
        RotateLeftBtnClick();
        break;
    case C::RotateRight:
        RotateRightBtnClick();
        break;
    case C::TiltBack:
        TiltBackBtnClick();
        break;
    case C::TiltOutwards:
        TiltOutWardsBtnClick();
        break;
    case C::ResetRotation:
        ResetRotationBtnClick();
        break;
    case C::ShiftWest:
        LeftbtnClick();
        break;
    case C::ShiftEast:
        RightBtnClick();
        break;
    case C::ShiftNorth:
        UpBtnClick();
        break;
    case C::ShiftSouth:
        DownBtnClick();
        break;
    case C::Grid:
        ShowGridBtnClick();
        break;
    case C::Walls:
        HVNOBtnClick();
        break;
    case C::ZoomIn:
        ZoomInClick();
        break;
    case C::ZoomOut:
        ZoomOutClick();
        break;
    case C::Labels:
        LabelsBtnClick();
        break;
    case C::SetRotation:
        SetRotation();
        break;
    case C::Initier:
        // Resets the view to fitted defaults, then redraws.
        InitierPlot();
        PlottKviste();
        break;
    case C::ToggleSimulRot:
        ToggleSimulRot();
        break;
    case C::ExportHPGL:
        HPGLExport();
        break;
    case C::Plan:
    case C::Elevation:
    case C::FromNorth:
    case C::FromEast:
    case C::FromSouth:
    case C::FromWest:
        TurnTo(command);
        break;
    }
    // Every key handled here is accepted, so it does not travel on to the parent.
    event->accept();
}

void TKvisPlotForm1::FormMouseDown(Qt::MouseButton button, QPoint pos) {
    // Every press closes the hint and records where it happened. ShowComment1Click and
    // AddComment1Click place their widgets at that point.
    CloseHint();
    Interaction.LastDown = {pos.x(), pos.y()};
    StatistikkPanel->hide();
    const bool clipping = Clip.NewPolyMode || Clip.EditMode || Clip.PolyMove || Clip.RectMode;
    // In measuring mode a left press picks the nearest station within 8 pixels. Pick returns true
    // once the second station is chosen; a first station only names itself in panel 2.
    if (button == Qt::LeftButton && Measuring.On && Processed) {
        const std::int32_t line = NearestStation(Cave, View, pos.x(), pos.y(), 8);
        if (Measuring.Pick(line)) {
            // The path along the survey of a large cave takes a moment.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The index is rebuilt only if the line count changed since it was built, because
            // Measure walks the survey through it.
            if (indexLines_ != Cave.LineCount)
                RebuildIndex();
            const TMeasurement m = Measure(Cave, index_, Measuring.First, Measuring.Second);
            QApplication::restoreOverrideCursor();
            MeasureText = Latin(MeasurementText(Cave, Measuring.First, Measuring.Second, m));
            SetPanelText(2, MeasureText);
            DisplayHint(pos.x(), pos.y(), MeasureText);
            Interaction.HintShown = true;
        } else if (line > 0) {
            MeasureText.clear();
            SetPanelText(2, Latin(Cave.Lines[static_cast<std::size_t>(line)].ToName.str()) +
                                ": click another station");
        }
        QImage& image = Surface->Image;
        // The marks are redrawn over the current image without a new pass.
        DrawExtras(image);
        Surface->update();
        return;
    }
    if (button == Qt::LeftButton) {
        // The clip polygon sees the press first. A drag starts only when no clip mode is active:
        // Shift pans, a plain press rotates.
        ClipLeftDown(pos);
        if (!clipping && Processed)
            Drag.Press(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier ? TDragKind::Pan
                                                                                : TDragKind::Rotate,
                       pos.x(), pos.y(), View);
    }
    if (button != Qt::RightButton)
        return;
    // The stations' screen positions are refreshed before the hit test, so it matches the picture
    // as drawn.
    RefreshScreenPos();
    const std::int32_t hit = StationHitTest(Cave, Switches, pos.x(), pos.y());
    // A right press on empty space goes to the clip code and, with no clip mode or active clip,
    // starts a pan.
    if (hit == 0) {
        ClipRightDown(false);
        if (!clipping && !Clip.ClipActive && Processed)
            Drag.Press(TDragKind::Pan, pos.x(), pos.y(), View);
        return;
    }
    Interaction.SelectedLine = hit;
    const Tdatalinje& line = Cave.Lines[static_cast<std::size_t>(hit)];
    PopupTitle1->setText(Latin(PopupTitle(line)));
    // The comment item is shown and enabled only for a station that has a comment.
    ShowComment1->setEnabled(line.HasComment);
    ShowComment1->setVisible(line.HasComment);
    AddComment1->setText(line.HasComment ? "Edit Comment" : "Add Comment");
    StationPopupMenu1->popup(Surface->mapToGlobal(pos));
    ClipRightDown(true);
}

void TKvisPlotForm1::FormMouseMove(Qt::MouseButtons, QPoint pos) {
    // A drag redraws only when Move reports a change. A pan marks the view as moved, and a
    // rotation reports the changed angles.
    if (Drag.Kind() != TDragKind::None) {
        KeepProportions(View);
        const TPlotView before = View;
        if (Drag.Move(pos.x(), pos.y(), View)) {
            if (Drag.Kind() == TDragKind::Pan)
                ViewMoved();
            else
                AnglesChanged(before);
            QuickRedraw();
        }
    }
    double x, y;
    // The pointer's world position is shown in panels 4 and 5 on every move, dragging or not.
    ToWorld(View, pos.x(), pos.y(), x, y);
    SetPanelText(4, Latin(PointerText("East  = ", x)));
    SetPanelText(5, Latin(PointerText("North = ", y)));
    ClipMouseMove(pos);
}

bool TKvisPlotForm1::FormMouseUp(Qt::MouseButton button, QPoint) {
    Interaction.PanelDrag = false;
    // A measurement's hint stays open while measuring is on; any other hint closes on release.
    if (!Interaction.HintShown || !Measuring.On)
        CloseHint();
    if (button == Qt::LeftButton)
        ClipLeftUp();
    const bool dragged = Drag.Release();
    // The end of a drag cancels the pending timer and draws the full picture at once.
    if (dragged) {
        FullRedrawTimer->stop();
        PlottKviste();
    }
    return dragged;
}

void TKvisPlotForm1::FormWheel(int angleDelta, QPoint pos) {
    if (!Processed || angleDelta == 0)
        return;
    KeepProportions(View);
    // A false result means no zoom was made, so nothing is redrawn.
    if (!WheelZoom(View, pos.x(), pos.y(), WheelFactor(angleDelta)))
        return;
    ViewMoved();
    QuickRedraw();
}

void TKvisPlotForm1::FormClick() {
    // A click on the picture always leaves rotation mode.
    View.RotationMode = false;
    DrawGnomon();
}

void TKvisPlotForm1::GnomonClick() {
    SetRotation();
    setFocus();
    StatistikkPanel->hide();
}

void TKvisPlotForm1::GnomonDblClick() {
    // Qt sends a press before the double click, so GnomonClick has already flipped rotation mode.
    // This second flip leaves it as it was, and the step panel is toggled.
    RotPanel1->setVisible(!RotPanel1->isVisible());
    DrawGnomon();
    SetRotation();
}

void TKvisPlotForm1::GnomonRightMove() {
    SetRotation();
}

// SelectedLine is checked against 1..LineCount before use, since the model may have changed after
// the popup opened.
static bool ValidLine(std::int32_t i) {
    return i >= 1 && i <= Cave.LineCount;
}

void TKvisPlotForm1::ShowComment1Click() {
    if (!ValidLine(Interaction.SelectedLine))
        return;
    const Tdatalinje& line = Cave.Lines[static_cast<std::size_t>(Interaction.SelectedLine)];
    // The hint opens where the right press happened.
    DisplayHint(Interaction.LastDown.X, Interaction.LastDown.Y, Latin(ShowCommentText(line)));
    Interaction.HintShown = true;
}

void TKvisPlotForm1::AddComment1Click() {
    if (!ValidLine(Interaction.SelectedLine))
        return;
    const Tdatalinje& line = Cave.Lines[static_cast<std::size_t>(Interaction.SelectedLine)];
    // The edit starts with the present comment, or empty, at the press point.
    CommentEdit1->setText(line.HasComment ? Latin(line.Comment) : QString());
    CommentEdit1->move(Interaction.LastDown.X, Interaction.LastDown.Y);
    CommentEdit1->show();
    CommentEdit1->raise();
    CommentEdit1->setFocus();
}

void TKvisPlotForm1::CommentEdit1Enter() {
    CommentEdit1->hide();
    setFocus();
    if (!ValidLine(Interaction.SelectedLine))
        return;
    Tdatalinje& line = Cave.Lines[static_cast<std::size_t>(Interaction.SelectedLine)];
    const std::string typed = CommentEdit1->text().toLatin1().toStdString();
    // The file is marked modified only when the text changed. An empty text clears HasComment,
    // which removes the comment.
    if (typed != line.Comment)
        ModelNotices().SetModified(true); // a save writes the comment
    line.Comment = typed;
    line.HasComment = !line.Comment.empty();
    RedrawSwitch(true, true);
}

void TKvisPlotForm1::CommentEdit1Escape() {
    // The typed text is dropped and focus goes back to the form.
    CommentEdit1->hide();
    setFocus();
}

void TKvisPlotForm1::SetAttributes1Click() {
    WindowLinks().ShowAttributes();
}

void TKvisPlotForm1::ExcludeStation1Click() {
    if (!ValidLine(Interaction.SelectedLine))
        return;
    // The station is hidden, and the full redraw rebuilds the index without it.
    Cave.Lines[static_cast<std::size_t>(Interaction.SelectedLine)].Visible = false;
    PlottKviste();
}

void TKvisPlotForm1::Photos1Click() {
    if (!ValidLine(Interaction.SelectedLine))
        return;
    WindowLinks().ShowStationPhotos(Interaction.SelectedLine);
}

void TKvisPlotForm1::DisplayHint(int x, int y, const QString& text) {
    const QFontMetrics fm(HintWindow->font());
    // HintSize fits the hint to the text and the surface's width; the hint opens at (x, y) on the
    // surface.
    const THintSize s = HintSize(Surface->width(), fm.horizontalAdvance(text), fm.height());
    HintWindow->setText(text);
    HintWindow->setGeometry(x, y, s.Width, s.Height);
    HintWindow->show();
    HintWindow->raise();
}

void TKvisPlotForm1::CloseHint() {
    HintWindow->hide();
    Interaction.HintShown = false;
}

void TKvisPlotForm1::FindStationBtnClick() {
    // The earlier choice is cleared. The list is refilled from whatever is already in the search
    // box.
    Interaction.FoundName.clear();
    // The search box decides what is listed; a large survey lists its first names only.
    StationSearchChanged(StationSearchEdit1->text());
    StationGridPanel1->show();
    StationGridPanel1->raise();
    StationSearchEdit1->setFocus();
}

void TKvisPlotForm1::StationSearchChanged(const QString& pattern) {
    // At most 10000 matches are listed. An empty pattern marks nothing on the picture, and any
    // other pattern keeps its matches to be marked.
    const std::vector<std::int32_t> lines =
        MatchStations(Cave, pattern.toLatin1().toStdString(), kFinderMaxNames);
    // The matches of a search are marked on the picture once a station is chosen.
    if (pattern.isEmpty())
        foundLines_.clear();
    else
        foundLines_ = lines;
    const auto n = static_cast<std::int32_t>(lines.size());
    StationStringGrid->clearContents();
    StationStringGrid->setRowCount(FinderRowCount(n));
    // Matches fill the grid row by row, kFinderColumns per row.
    for (std::int32_t k = 0; k < n; ++k)
        StationStringGrid->setItem(
            k / kFinderColumns, k % kFinderColumns,
            new QTableWidgetItem(
                Latin(Cave.Lines[static_cast<std::size_t>(lines[static_cast<std::size_t>(k)])]
                          .ToName.str())));
    // One match is as good as a double click on it.
    if (n == 1)
        StationLabel1->setText(StationStringGrid->item(0, 0)->text());
}

void TKvisPlotForm1::StationStringGridDblClick(int row, int column) {
    const QTableWidgetItem* item = StationStringGrid->item(row, column);
    StationLabel1->setText(item ? item->text() : QString());
}

// The profile drawing window on the selected line, on the found station, or as it was.
void TKvisPlotForm1::ShowKvisCAD(std::int32_t station, bool choose) {
    // Station 0 with choose false opens the profile window on nothing chosen.
    WindowLinks().OpenProfile(station, choose, View);
}

void TKvisPlotForm1::NodeCADEdit1Click() {
    ShowKvisCAD(Interaction.SelectedLine, true);
}

void TKvisPlotForm1::OpenKvisCAD1Click() {
    ShowKvisCAD(0, false);
}

void TKvisPlotForm1::EditNodeButton1Click() {
    // Only the first four characters of the chosen label are looked up. The list is emptied and
    // the profile opens on the station GetTil finds.
    Interaction.FoundName = StationLabel1->text().left(4).toLatin1().toStdString();
    StationGridPanel1->hide();
    StationStringGrid->setRowCount(0);
    ShowKvisCAD(GetTil(Cave, Interaction.FoundName), true);
}

void TKvisPlotForm1::FindStationButtonClick() {
    // Same lookup as EditNodeButton1Click; the view is then centred on the station.
    Interaction.FoundName = StationLabel1->text().left(4).toLatin1().toStdString();
    StationGridPanel1->hide();
    StationStringGrid->setRowCount(0);
    CenterStation(Latin(Interaction.FoundName));
}

void TKvisPlotForm1::CancelButtonClick() {
    Interaction.FoundName.clear();
    // A redraw is needed only if found stations were marked, and only once the view is set up.
    if (!foundLines_.empty()) {
        foundLines_.clear();
        if (viewSetUp_)
            PlottKviste();
    }
    StationGridPanel1->hide();
    StationStringGrid->setRowCount(0);
}
