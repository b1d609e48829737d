// The plot window's navigation: turns that keep a fit, preset views, a new survey, depth
// colours, measuring and the label font.
#include "plot/KvisPlotForm1.h"

#include "model/ProgramState.h"
#include "plot/QtCanvas.h"
#include "reduction/ReductionState.h"
#include "ui/UserDialogs.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

// A fitted view fits the turned cave again at every step, so its scale may grow back; a view
// the user chose keeps its scale and the cave point at its centre.
void TKvisPlotForm1::AnglesChanged(const TPlotView& before) {
    if (fitted_ && Processed && Cave.LineCount >= kQuickFromLines) {
        // The quick picture's projection gives the turned cave's extent in the same pass.
        ProjectQuick();
        FitToExtent(View, quick_.MinX(), quick_.MaxX(), quick_.MinY(), quick_.MaxY());
    } else if (fitted_)
        FitToPage(View, Cave);
    else
        KeepCentreThroughRotation(View, before, Summary);
}

void TKvisPlotForm1::TurnTo(TPlotCommand preset) {
    const TViewAngles target = PresetAngles(preset, View);
    turn_ = TViewTurn({View.RotAngle, View.TiltAngle}, target, kTurnFrames);
    TurnTimer->start();
    TurnFrame();
}

void TKvisPlotForm1::TurnFrame() {
    if (!turn_.Active()) {
        TurnTimer->stop();
        return;
    }
    KeepProportions(View);
    const TPlotView before = View;
    const TViewAngles a = turn_.Next();
    View.RotAngle = a.RotAngle;
    View.TiltAngle = a.TiltAngle;
    AnglesChanged(before);
    if (turn_.Active())
        QuickRedraw();
    else {
        TurnTimer->stop();
        PlottKviste();
    }
}

void TKvisPlotForm1::ModelReplaced() {
    DropFullPicture();
    FullRedrawTimer->stop();
    TurnTimer->stop();
    turn_.Stop();
    Drag.Release();
    Measuring.Reset();
    MeasureText.clear();
    Interaction.SelectedLine = 0;
    foundLines_.clear();
    centredMark_ = false;
    StationPopupMenu1->hide();
    CommentEdit1->hide();
    CloseHint();
    CancelButtonClick();
    depthColours_.clear();
    RebuildIndex();
    if (!viewSetUp_)
        return;
    if (!Processed) { // unloaded: nothing to show
        Surface->Image.fill(Qt::black);
        Clip.PictureCleared();
        Surface->update();
        UpdateStatusPanel();
        return;
    }
    KeepProportions(View);
    FitToPage(View, Cave);
    fitted_ = true;
    keepIndex_ = true; // built above for the new survey
    PlottKviste();
    keepIndex_ = false;
}

void TKvisPlotForm1::ColourByDepth1Click() {
    DepthColouring = ColourByDepth1->isChecked();
    depthColours_.clear();
    quick_.Clear();
    RedrawSwitch(true, true);
}

void TKvisPlotForm1::Measure1Click() {
    Measuring.On = Measure1->isChecked();
    Measuring.Reset();
    MeasureText.clear();
    SetPanelText(2, QString());
    if (Measuring.On)
        DisplayHint(10, 10, "Click a station, then another");
    else
        CloseHint();
    PlottKviste();
}

void TKvisPlotForm1::LabelFontSize1Click() {
    const std::optional<QString> text = Dialogs().TextInput(
        "Label Font Size",
        "Height of the station names in pixels (6 to 72):", QString::number(LabelFontSize));
    if (!text)
        return;
    bool ok = false;
    const int size = text->trimmed().toInt(&ok);
    if (!ok || size < 6 || size > 72) {
        Dialogs().Warning("\"" + *text + "\" is not a font size from 6 to 72.");
        return;
    }
    LabelFontSize = size;
    RedrawSwitch(true, true);
}
