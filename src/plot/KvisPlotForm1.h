// The plot window: the cave as a rotatable wire drawing with its controls and read-outs.
#pragma once

#include "plot/ClipPolyInteraction.h"
#include "plot/PlotInteraction.h"
#include "plot/PlotNavigation.h"
#include "plot/PlotRender.h"
#include "plot/QuickPicture.h"
#include "plot/ViewTransform.h"
#include "ui/DragFrame.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QMainWindow>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QToolBar;
class QToolButton;
class QMdiSubWindow;
class QTimer;

class TKvisPlotForm1;
class TextClock;

// The drawing surface: shows the off-screen image and hands mouse events to the window.
class TPlotSurface : public QWidget {
public:
    explicit TPlotSurface(TKvisPlotForm1* form);
    QImage Image;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TKvisPlotForm1* form_;
};

// The gnomon's paint box.
class TGnomonBox : public QWidget {
public:
    explicit TGnomonBox(TKvisPlotForm1* form);
    QImage Image;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    TKvisPlotForm1* form_;
};

class TKvisPlotForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Draws the global Cave with the global Summary.
    explicit TKvisPlotForm1(QWidget* parent = nullptr);

    // This window's own view, switches and pointer state.
    TPlotView View;
    TPlotSwitches Switches;
    TPlotColorTable PlotColors{};
    TPlotInteraction Interaction;
    TPlotDrag Drag;          // the mouse drag that turns or pans the view
    TMeasureState Measuring; // the two stations of a measurement
    QString MeasureText;     // the last measurement as shown
    bool DepthColouring = false;
    int LabelFontSize = 10; // pixels; kept for the session by the window

    // Redraws.
    void PlottKviste();
    void RedrawSwitch(bool withGrid, bool clear);
    void DrawGnomon();
    void UpdateStatusPanel();
    void InitierPlot();
    void SetGnomBox();
    void UpdateActions();
    void SetupView(); // SetViewPort, InitierPlot and a redraw, as on showing
    // While the view moves: the legs at once, the full picture once the input has rested.
    void QuickRedraw();
    // Quick pictures instead of full ones while the view moves, from this many shots on.
    static constexpr std::int32_t kQuickFromLines = 20000;
    // Frames of a smooth turn to a preset view.
    static constexpr int kTurnFrames = 8;
    // A full picture is being drawn in slices between events.
    bool FullPictureRunning() const { return jobActive_; }
    // Another survey was read: the picture, fitted, and the status bar follow it.
    void ModelReplaced();
    // Sizes and places a new plot window inside what its frame shows.
    static void PlaceInFrame(QMdiSubWindow* sub);

    // View commands.
    void FitToPageClick();
    void ZoomInClick();
    void ZoomOutClick();
    void UpBtnClick();
    void DownBtnClick();
    void RightBtnClick();
    void LeftbtnClick();
    void Refresh1Click();
    void CenterStation(const QString& name);
    void SetRotation();
    void ToggleSimulRot();
    void RotationBtnClick();
    void RotateLeftBtnClick();
    void RotateRightBtnClick();
    void TiltBackBtnClick();
    void TiltOutWardsBtnClick();
    void ResetRotationBtnClick();
    void RotateSpinEdit1Change(int value);
    void IncrOKButton1Click();
    void IncrCancelButton1Click();
    void Setstep1Click();
    void RotationStepBtnClick();

    // Display switches.
    void LabelsBtnClick();
    void HVNOBtnClick();
    void CrosSectBtnClick();
    void ShowGridBtnClick();
    void NocenterLnBtnClick();
    void StationsBtnClick();
    void CommStationBtnClick();
    void ShowPhotoStationBtnClick();
    void Lines1Click();
    void Points1Click();
    void OnlyContinous1Click();
    void View1Click(); // the View menu opens: check marks from the switches
    void SetStationSymbol1Click();
    void StationSizeSpinEdit1Change(int value);
    void StationSizeResetClick();
    void StationSizeCloseClick();
    void Statistics1Click();
    void StatOKButtonClick();
    void Exit1Click();
    void OverlappingNames1Click();
    void MisclosureColours1Click();
    // Preset views (keys P, L, N, E, S, W) reached by a smooth turn.
    void TurnTo(TPlotCommand preset);
    void ColourByDepth1Click();
    void Measure1Click();
    void LabelFontSize1Click();
    void StationSearchChanged(const QString& pattern);

    // Exports of the view (KvisPlotForm1Export.cpp): the plotter files, SVG and PDF.
    void HPGLExport();
    void ExportSVG1Click();
    void ExportPDF1Click();
    const TextClock* Clock = nullptr; // the frame's date and time; null: the system clock

    // Station pop-up menu, comment box, hint and finder.
    void FormMouseDown(Qt::MouseButton button, QPoint pos);
    void FormMouseMove(Qt::MouseButtons buttons, QPoint pos);
    // True when the release ended a drag (it is then no click).
    bool FormMouseUp(Qt::MouseButton button, QPoint pos);
    void FormWheel(int angleDelta, QPoint pos);
    void FormClick();
    void GnomonClick();
    void GnomonDblClick();
    void GnomonRightMove();
    void ShowComment1Click();
    void AddComment1Click();
    void CommentEdit1Enter();
    void CommentEdit1Escape();
    void ExcludeStation1Click();
    void SetAttributes1Click(); // the attribute dialog on this survey
    void Photos1Click();
    void DisplayHint(int x, int y, const QString& text);
    void CloseHint();
    void FindStationBtnClick();
    void StationStringGridDblClick(int row, int column);
    void FindStationButtonClick();
    void EditNodeButton1Click();
    void NodeCADEdit1Click();
    void OpenKvisCAD1Click();
    void ShowKvisCAD(std::int32_t station, bool choose);
    void CancelButtonClick();

    TPlotSurface* Surface = nullptr;
    TGnomonBox* GnomonBox = nullptr;
    QFrame* GnomonPanel = nullptr;
    QLabel *NLabel = nullptr, *ELabel = nullptr, *WLabel = nullptr, *SLabel = nullptr;
    QToolBar *ToolBar1 = nullptr, *ToolBar2 = nullptr, *ToolBar3 = nullptr;
    QFrame* RotPanel1 = nullptr;
    QSpinBox* RotateSpinEdit1 = nullptr;
    QLabel* Incrementlabel = nullptr;
    QFrame* StatistikkPanel = nullptr;
    std::array<QLabel*, 6> StatValueLabels{};
    QFrame* StationSizePanel1 = nullptr;
    QSpinBox* StationSizeSpinEdit1 = nullptr;
    TDragFrame* StationGridPanel1 = nullptr;
    QTableWidget* StationStringGrid = nullptr;
    QLineEdit* StationSearchEdit1 = nullptr;
    QLabel* StationLabel1 = nullptr;
    QLineEdit* CommentEdit1 = nullptr;
    QLabel* HintWindow = nullptr;
    QMenu* StationPopupMenu1 = nullptr;
    QMenu* View1 = nullptr;
    std::array<QLabel*, 6> StatusPanels{};

    QAction *Labels1 = nullptr, *HVNO1 = nullptr, *CrossSections1 = nullptr, *Grid1 = nullptr,
            *NoCenterLines1 = nullptr, *Stations1 = nullptr, *CommentedStations1 = nullptr,
            *PhotoStations1 = nullptr, *FindStation1 = nullptr, *OverlappingNames1 = nullptr,
            *MisclosureColours1 = nullptr, *ColourByDepth1 = nullptr, *Measure1 = nullptr;
    QAction *SimultaneousRotation1 = nullptr, *Setstep1 = nullptr;
    QAction *RotationAction = nullptr, *RotationStepAction = nullptr;
    std::array<QAction*, 6> RotationBarActions{}; // enabled only while rotation is on
    QAction *PopupTitle1 = nullptr, *NodeCADEdit1 = nullptr, *ShowComment1 = nullptr,
            *AddComment1 = nullptr, *ExcludeStation1 = nullptr, *Photos1 = nullptr;

    QTimer* FullRedrawTimer = nullptr; // single shot: the full picture after the input rests
    QTimer* SliceTimer = nullptr;      // the next slice of a full picture
    QTimer* TurnTimer = nullptr;       // the frames of a smooth turn

    // Clip polygon: menus, pop-ups and file (KvisPlotForm1Clip.cpp).
    TClipPolyInteraction Clip;
    bool ClipDoubleClick = false; // the press being handled is the second of a double click
    void ClippingPolygon1Click(); // the menu opens: enabling and check marks
    void DrawnewPolyGon1Click();
    void GetPolyGons1Click();
    void SavePolygons1Click();
    void HideshowPolyGons1Click();
    void DeletePolyGons1Click();
    void EditNode1Click();
    void NewPolyGon1Click();
    void ClosepolyGon1Click();
    void NamePolyGon1Click(); // "Name/Rename Poly" and "Name PolyGon"
    void PolyNameEdit1Enter();
    void PolyNameEdit1Escape();
    void EditPolyGon1Click();
    void DeletePolyGon1Click(); // of ClipPolyPopup1
    void PolygonInfo1Click();
    void AddNode1Click();
    void DeleteNode1Click();
    void DeletePolyGon2Click(); // of EditClipNodePopup1
    void Printable1Click();
    void EndEdit1Click();
    void ClipOutSide1Click();
    void ClipInside1Click();
    void ResetClipping1Click();
    void SettPolyClppingToCave(int mode);
    void PlottClipPolyGoner();
    // False when the file is missing or unreadable; *fault tells the second (message shown).
    bool GetClipPolyFile(bool* fault = nullptr);
    bool SaveClipPolyFile();
    void UpdateClipActions();
    QMenu *ClippingPolygon1 = nullptr, *ClipPolyPopup1 = nullptr, *EditClipNodePopup1 = nullptr,
          *ClipActionPopup1 = nullptr;
    QLineEdit* PolyNameEdit1 = nullptr;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TPlotSurface;
    void BuildMenus();
    void BuildControlPanel();
    void BuildFloatingPanels();
    void BuildStatusBar();
    QAction* NewAction(const char* name, const QString& text, void (TKvisPlotForm1::*handler)(),
                       bool checkable = false);
    QToolButton* AddTool(QToolBar* bar, QAction* action, const char* buttonName);
    void SurfaceResized();
    void StepDone(); // after a rotation step: gnomon, and the cave when SimulRot
    void RebuildIndex();
    void ExportVector(bool pdf);
    void DrawPass(const TPlotSwitches& switches, bool withGrid, bool clear,
                  const std::vector<std::int32_t>* fromLines = nullptr);
    void ViewMoved(); // the view left the fit: a resize keeps scale and centre from now on
    void AnglesChanged(const TPlotView& before); // keep the centre, or fit again while fitted
    void StartFullPicture(bool withGrid);
    void DrawSlice();
    void FinishFullPicture();
    void DropFullPicture();
    void DrawQuickPicture();
    void TurnFrame();
    void DrawExtras(QImage& image); // depth legend and the measured stations
    const std::vector<std::uint32_t>* LegColours();
    void SetPanelText(std::size_t panel, const QString& text);
    void ProjectQuick();     // quick_ built and projected for the present angles
    void RefreshScreenPos(); // before hit tests and clipping read ScreenPos
    template <class Step> void RotationStep(Step step);
    void BuildClipMenus(QMenu* clip);
    QAction* ClipAction(const char* name) const;
    void ClipPaint(const std::function<void(TPlotCanvas&)>& figures); // in exclusive-or
    void ClipHideAll();
    void ApplyClipReply(const TClipReply& reply);
    void ClipLeftDown(QPoint pos);
    void ClipMouseMove(QPoint pos);
    void ClipLeftUp();
    void ClipRightDown(bool stationMenuOpen);

    TStationIndex index_;
    bool rotationBarOn_ = false; // set only by RotationBtn
    // The misclosure view's colours, of LastLegMisclosures; null while the view is off.
    const TLegColouring* MisclosureLegs();
    void SetUpScreenPass(TPlotPass& pass);
    TLegColouring legColouring_;
    std::uint64_t legGeneration_ = 0;
    bool viewSetUp_ = false;
    bool fitted_ = false;                 // the view is a fit: a resize fits again
    std::int32_t indexLines_ = -1;        // LineCount when index_ was built
    std::vector<std::int32_t> fromLines_; // of index_, for the quick pictures
    // The full picture drawn in slices into a second image, shown when complete.
    QImage pending_;
    bool jobActive_ = false, jobGrid_ = false, busy_ = false;
    std::int32_t nextLine_ = 1;
    std::vector<std::uint8_t> labelCells_;
    QElapsedTimer jobClock_;
    TQuickPicture quick_;
    double projectedRot_ = -1, projectedTilt_ = -1; // angles of quick_'s last projection
    bool screenPosStale_ = false; // a quick picture moved the view since the last full one
    std::vector<std::uint32_t> depthColours_;
    TViewTurn turn_;
    std::vector<std::int32_t> foundLines_; // stations the finder's search matched, marked
    bool keepIndex_ = false;               // the full picture after a rest: names unchanged
    // The station the finder centred on, marked on the next complete picture.
    bool centredMark_ = false;
    TVec3 centredAt_;
    std::string centredName_;
};
