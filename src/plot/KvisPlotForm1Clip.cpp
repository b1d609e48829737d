// The plot window's clip polygon: its menus, name box, file commands and exclusive-or painting.
#include "plot/KvisPlotForm1.h"

#include "model/FileIO.h"
#include "model/ProgramState.h"
#include "plot/ClipPolygonFile.h"
#include "plot/QtCanvas.h"
#include "ui/EscapeLineEdit.h"
#include "ui/UserDialogs.h"
#include "ui/WindowSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

// The actions get object names because UpdateClipActions finds them again by name through
// ClipAction, so each name must be unique among the form's children. The three popups are parented
// to the form, so the form owns them. The name box is parented to Surface so that it can be placed
// at a point on the drawing.
void TKvisPlotForm1::BuildClipMenus(QMenu* clip) {
    ClippingPolygon1 = clip;
    // Builds the action through NewAction with its object name, handler and checkability, adds it
    // to the given menu and returns it; checkable defaults to false.
    auto add = [this](QMenu* menu, const char* name, const QString& text,
                      void (TKvisPlotForm1::*handler)(), bool checkable = false) {
        QAction* a = NewAction(name, text, handler, checkable);
        menu->addAction(a);
        return a;
    };
    add(clip, "DrawnewPolyGon1", "Draw (new) PolyGon", &TKvisPlotForm1::DrawnewPolyGon1Click, true);
    add(clip, "GetPolyGons1", "Get PolyGons", &TKvisPlotForm1::GetPolyGons1Click);
    add(clip, "SavePolygons1", "Save Polygons", &TKvisPlotForm1::SavePolygons1Click);
    add(clip, "HideshowPolyGons1", "Hide/show PolyGons", &TKvisPlotForm1::HideshowPolyGons1Click);
    add(clip, "DeletePolyGons1", "Delete PolyGon(s)", &TKvisPlotForm1::DeletePolyGons1Click);
    add(clip, "EditNode1", "Edit Node", &TKvisPlotForm1::EditNode1Click, true);
    // The clip menu's checks and enabled states are recomputed from Clip each time it is about to
    // open, so they never show stale state.
    connect(clip, &QMenu::aboutToShow, this, &TKvisPlotForm1::ClippingPolygon1Click);

    ClipPolyPopup1 = new QMenu(this);
    ClipPolyPopup1->setObjectName("ClipPolyPopup1");
    add(ClipPolyPopup1, "NewPolyGon1", "New PolyGon", &TKvisPlotForm1::NewPolyGon1Click);
    add(ClipPolyPopup1, "ClosepolyGon1", "Close polyGon", &TKvisPlotForm1::ClosepolyGon1Click);
    add(ClipPolyPopup1, "NameRenamePoly1", "Name/Rename Poly", &TKvisPlotForm1::NamePolyGon1Click);
    add(ClipPolyPopup1, "EditPolyGon1", "Edit PolyGon", &TKvisPlotForm1::EditPolyGon1Click);
    add(ClipPolyPopup1, "DeletePolyGon1", "Delete PolyGon", &TKvisPlotForm1::DeletePolyGon1Click);
    add(ClipPolyPopup1, "PolygonInfo1", "Polygon Info", &TKvisPlotForm1::PolygonInfo1Click);

    EditClipNodePopup1 = new QMenu(this);
    EditClipNodePopup1->setObjectName("EditClipNodePopup1");
    add(EditClipNodePopup1, "AddNode1", "Add Node", &TKvisPlotForm1::AddNode1Click);
    add(EditClipNodePopup1, "DeleteNode1", "Delete Node", &TKvisPlotForm1::DeleteNode1Click);
    add(EditClipNodePopup1, "DeletePolyGon2", "Delete PolyGon",
        &TKvisPlotForm1::DeletePolyGon2Click);
    add(EditClipNodePopup1, "NamePolyGon1", "Name PolyGon", &TKvisPlotForm1::NamePolyGon1Click);
    add(EditClipNodePopup1, "Printable1", "Printable", &TKvisPlotForm1::Printable1Click, true);
    add(EditClipNodePopup1, "EndEdit1", "End Edit", &TKvisPlotForm1::EndEdit1Click);

    ClipActionPopup1 = new QMenu(this);
    ClipActionPopup1->setObjectName("ClipActionPopup1");
    add(ClipActionPopup1, "ClipOutSide1", "Clip OutSide", &TKvisPlotForm1::ClipOutSide1Click);
    add(ClipActionPopup1, "ClipInside1", "Clip Inside", &TKvisPlotForm1::ClipInside1Click);
    add(ClipActionPopup1, "ResetClipping1", "Reset Clipping", &TKvisPlotForm1::ResetClipping1Click);

    // Escape runs PolyNameEdit1Escape, which drops the typed text; Enter runs PolyNameEdit1Enter,
    // which stores it.
    auto* name = new TEscapeLineEdit(Surface);
    name->OnEscape = [this] { PolyNameEdit1Escape(); };
    PolyNameEdit1 = name;
    PolyNameEdit1->setObjectName("PolyNameEdit1");
    PolyNameEdit1->setFixedWidth(200);
    connect(PolyNameEdit1, &QLineEdit::returnPressed, this, &TKvisPlotForm1::PolyNameEdit1Enter);
    PolyNameEdit1->hide();
    // This must come after every action has been created, because UpdateClipActions dereferences
    // each lookup without checking it.
    UpdateClipActions();
}

// findChild searches the form's children recursively and returns null when no object has that
// name.
QAction* TKvisPlotForm1::ClipAction(const char* name) const {
    return findChild<QAction*>(name);
}

// Mirrors Clip's state onto the menus. For example, a right-click on an edge (kHitEdge) enables
// Add Node and the edit popup's Delete PolyGon, while a click on a node (kHitNode) enables only
// Delete Node.
void TKvisPlotForm1::UpdateClipActions() {
    const TClipPolyInteraction& c = Clip;
    for (const char* name : {"SavePolygons1", "HideshowPolyGons1", "DeletePolyGons1", "EditNode1"})
        ClipAction(name)->setEnabled(c.ClipMenuEnabled);
    ClipAction("DrawnewPolyGon1")->setChecked(c.ClipActive);
    ClipAction("EditNode1")->setChecked(c.EditMode);
    // Close and Edit are enabled in opposite cases: Close only while the polygon is open, Edit
    // only once it is closed.
    ClipAction("ClosepolyGon1")->setEnabled(!c.ClipPoly.Closed);
    ClipAction("EditPolyGon1")->setEnabled(c.ClipPoly.Closed);
    ClipAction("AddNode1")->setEnabled(c.HitKind == kHitEdge);
    ClipAction("DeleteNode1")->setEnabled(c.HitKind == kHitNode);
    ClipAction("DeletePolyGon2")->setEnabled(c.HitKind == kHitEdge);
    ClipAction("Printable1")->setChecked(c.Printable);
}

// ---- painting ------------------------------------------------------------------------------

void TKvisPlotForm1::ClipPaint(const std::function<void(TPlotCanvas&)>& figures) {
    // On a null image the figures callback is never called, so a caller's reply keeps its default
    // value.
    QImage& image = Surface->Image;
    if (image.isNull())
        return;
    {
        // The painter lives in its own scope so it is finished with the image before update() asks
        // for a repaint.
        QPainter painter(&image);
        // In exclusive-or mode, painting a figure a second time restores the pixels beneath it.
        // This is how the polygon is shown and hidden without redrawing the cave.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        TQtCanvas canvas(painter);
        figures(canvas);
    }
    Surface->update();
}

void TKvisPlotForm1::ClipHideAll() {
    // Erases every shown polygon from the current image, so that one can be replaced without
    // leaving exclusive-or traces behind.
    ClipPaint([this](TPlotCanvas& c) { Clip.HideAll(c); });
}

void TKvisPlotForm1::PlottClipPolyGoner() {
    ClipPaint([this](TPlotCanvas& c) { Clip.PlottClipPolyGoner(c, View, false); });
}

// If both cursor flags are set, DefaultCursor is applied last and wins. The full redraw comes
// after the painter of ClipPaint has closed.
void TKvisPlotForm1::ApplyClipReply(const TClipReply& reply) {
    if (reply.DragCursor)
        Surface->setCursor(Qt::DragMoveCursor);
    if (reply.DefaultCursor)
        Surface->unsetCursor();
    if (reply.FullRedraw)
        PlottKviste();
}

// ---- mouse ---------------------------------------------------------------------------------

void TKvisPlotForm1::ClipLeftDown(QPoint pos) {
    // Presses on the drawing matter to the polygon only while a new one is being drawn or one is
    // being edited.
    if (!Clip.NewPolyMode && !Clip.EditMode)
        return;
    TClipReply reply;
    ClipPaint([&](TPlotCanvas& c) {
        // The reply is captured by reference and applied only after ClipPaint returns, so
        // PlottKviste never runs while the painter is open on the image.
        reply = Clip.LeftPress(c, View, {pos.x(), pos.y()}, ClipDoubleClick);
    });
    ApplyClipReply(reply);
}

void TKvisPlotForm1::ClipMouseMove(QPoint pos) {
    // Moves are followed only while a node is dragged, the polygon is moved, or a corner is
    // dragged in rectangle mode.
    const bool resizing = Clip.RectMode && Clip.CornerDrag;
    if (!Clip.NodeDrag && !Clip.PolyMove && !resizing)
        return;
    ClipPaint([&](TPlotCanvas& c) { Clip.PointerMove(c, View, {pos.x(), pos.y()}); });
}

void TKvisPlotForm1::ClipLeftUp() {
    if (!Clip.EditMode && !Clip.PolyMove)
        return;
    TClipReply reply;
    ClipPaint([&](TPlotCanvas& c) { reply = Clip.LeftRelease(c, View); });
    ApplyClipReply(reply);
}

void TKvisPlotForm1::ClipRightDown(bool stationMenuOpen) {
    QMenu* menu = nullptr;
    // Clip decides from the last press position which popup applies; None leaves the actions
    // untouched and shows nothing.
    switch (Clip.RightPress(Interaction.LastDown)) {
    case TClipPopup::Poly:
        menu = ClipPolyPopup1;
        break;
    case TClipPopup::EditNode:
        menu = EditClipNodePopup1;
        break;
    case TClipPopup::Action:
        menu = ClipActionPopup1;
        break;
    case TClipPopup::None:
        return;
    }
    // Runs after RightPress so that HitKind, just set by the hit test, decides which entries are
    // enabled.
    UpdateClipActions();
    // LastDown holds surface coordinates, and popup needs global ones.
    const QPoint at = Surface->mapToGlobal(QPoint(Interaction.LastDown.X, Interaction.LastDown.Y));
    // One menu at a time: the clip menu follows once the station menu has closed.
    if (stationMenuOpen)
        connect(
            StationPopupMenu1, &QMenu::aboutToHide, this, [menu, at] { menu->popup(at); },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    else
        menu->popup(at);
}

// ---- menu commands -------------------------------------------------------------------------

void TKvisPlotForm1::ClippingPolygon1Click() {
    UpdateClipActions();
}

void TKvisPlotForm1::DrawnewPolyGon1Click() {
    Clip.DrawNewPolyGon();
    UpdateClipActions();
}

// There are three outcomes. On a read fault nothing changes. A loaded file flips ClipActive rather
// than setting it. When there is no file, the polygon is named "New poly". In the last two cases
// the menus are enabled, printing is turned off, edit mode is turned on and the whole view is
// redrawn.
void TKvisPlotForm1::GetPolyGons1Click() {
    bool fault = false;
    const bool ok = GetClipPolyFile(&fault);
    if (fault)
        return; // the message is shown; the polygon and the modes stay as they were
    if (ok)
        Clip.ClipActive = !Clip.ClipActive;
    else
        Clip.ClipPoly.Name = "New poly";
    Clip.ClipMenuEnabled = true;
    Clip.Printable = false;
    Clip.EditMode = true;
    UpdateClipActions();
    PlottKviste();
}

// The result is not used, because SaveClipPolyFile shows its own warning on failure.
void TKvisPlotForm1::SavePolygons1Click() {
    SaveClipPolyFile();
}

void TKvisPlotForm1::HideshowPolyGons1Click() {
    ClipPaint([this](TPlotCanvas& c) { Clip.HideShow(c); });
}

void TKvisPlotForm1::DeletePolyGons1Click() {
    // The save is tried only after a yes. A declined overwrite also returns false, so it too shows
    // the warning. The deletion follows in every case.
    if (Dialogs().YesNo("Delete 1PolyGons!! Do you want to save first?", true) &&
        !SaveClipPolyFile())
        Dialogs().Warning("Saving failed- sorry");
    ClipPaint([this](TPlotCanvas& c) { Clip.DeletePolygon(c); });
    Clip.EditMode = false;
    Clip.HitKind = kHitNothing;
    Clip.ClipMenuEnabled = false;
    UpdateClipActions();
}

void TKvisPlotForm1::EditNode1Click() {
    // Edit Node and End Edit both flip the same EditMode flag.
    Clip.EditMode = !Clip.EditMode;
    UpdateClipActions();
}

void TKvisPlotForm1::NewPolyGon1Click() {
    ClipPaint([this](TPlotCanvas& c) { Clip.NewPolyGon(c); });
    UpdateClipActions();
}

void TKvisPlotForm1::ClosepolyGon1Click() {
    // Passes Cave.StartPos.Z to ClosePolyGon along with the view.
    ClipPaint([this](TPlotCanvas& c) { Clip.ClosePolyGon(c, View, Cave.StartPos.Z); });
    UpdateClipActions();
}

void TKvisPlotForm1::NamePolyGon1Click() {
    // The name is stored in Windows-1252 and decoded for editing. The box appears at the point of
    // the last press.
    PolyNameEdit1->setText(DecodeWindows1252(Clip.ClipPoly.Name));
    PolyNameEdit1->move(Interaction.LastDown.X, Interaction.LastDown.Y);
    PolyNameEdit1->show();
    PolyNameEdit1->raise();
    PolyNameEdit1->setFocus();
}

// Focus returns to the form so that its keys work again. The text is encoded back to Windows-1252
// only here; Escape discards it.
void TKvisPlotForm1::PolyNameEdit1Enter() {
    PolyNameEdit1->hide();
    setFocus();
    Clip.ClipPoly.Name = EncodeWindows1252(PolyNameEdit1->text());
}

void TKvisPlotForm1::PolyNameEdit1Escape() {
    PolyNameEdit1->hide();
    setFocus();
}

void TKvisPlotForm1::EditPolyGon1Click() {
    Clip.EditPolyGon();
    UpdateClipActions();
}

void TKvisPlotForm1::DeletePolyGon1Click() {
    // The user is asked about saving after the polygon is hidden; the save result is not used, and
    // the deletion proceeds in every case.
    ClipPaint([this](TPlotCanvas& c) { Clip.HidePolygon(c); });
    if (Dialogs().YesNo("Save Polygon First?", true))
        SaveClipPolyFile();
    ClipPaint([this](TPlotCanvas& c) { Clip.DeletePolygon(c); });
    UpdateClipActions();
}

void TKvisPlotForm1::PolygonInfo1Click() {
    // The hint appears at the last press. HintShown records that a hint is open.
    DisplayHint(Interaction.LastDown.X, Interaction.LastDown.Y, DecodeWindows1252(Clip.InfoText()));
    Interaction.HintShown = true;
}

void TKvisPlotForm1::AddNode1Click() {
    // The node is added at the point of the last press, which is the right-click that opened this
    // popup.
    ClipPaint([this](TPlotCanvas& c) { Clip.AddNode(c, View, Interaction.LastDown); });
}

void TKvisPlotForm1::DeleteNode1Click() {
    ClipPaint([this](TPlotCanvas& c) { Clip.DeleteNodeCmd(c, View); });
}

void TKvisPlotForm1::DeletePolyGon2Click() {
    // Unlike DeletePolyGons1Click, this asks nothing about saving. It also clears ClipActive, but
    // leaves HitKind and ClipMenuEnabled as they are.
    ClipPaint([this](TPlotCanvas& c) { Clip.DeletePolygon(c); });
    Clip.EditMode = false;
    Clip.ClipActive = false;
    UpdateClipActions();
}

void TKvisPlotForm1::Printable1Click() {
    Clip.Printable = !Clip.Printable;
    UpdateClipActions();
}

void TKvisPlotForm1::EndEdit1Click() {
    Clip.EditMode = !Clip.EditMode;
    UpdateClipActions();
}

void TKvisPlotForm1::ClipOutSide1Click() {
    SettPolyClppingToCave(kClipOutside);
}

void TKvisPlotForm1::ClipInside1Click() {
    SettPolyClppingToCave(kClipInside);
}

void TKvisPlotForm1::ResetClipping1Click() {
    // Clears the clipping from Cave, then redraws the whole view.
    ResetClipping(Cave);
    PlottKviste();
}

void TKvisPlotForm1::SettPolyClppingToCave(int mode) {
    RefreshScreenPos(); // the clip polygon is tested against the stations as now seen
    ::SettPolyClppingToCave(Cave, Clip.ClipPoly, mode);
    PlottKviste();
}

// ---- file ----------------------------------------------------------------------------------

bool TKvisPlotForm1::GetClipPolyFile(bool* fault) {
    // fault may be null. It is cleared first, so a missing file reads as "no polygon" rather than
    // as an error.
    if (fault)
        *fault = false;
    const std::string name = ClipPolyFileName(CurrentFile);
    // A missing file returns false with fault still false.
    if (!FileExists(name))
        return false;
    // The file is read straight into Clip.ClipPoly.
    const TClipFileResult r = ReadClipPolyFile(name, Clip.ClipPoly);
    if (!r.Ok) {
        Dialogs().Warning(FromFileName(name) + DecodeWindows1252(ClipFileMessage("", r)));
        if (fault)
            *fault = true;
        return false;
    }
    return true;
}

bool TKvisPlotForm1::SaveClipPolyFile() {
    const std::string name = ClipPolyFileName(CurrentFile);
    // An existing file is replaced only after a yes; a no returns false with nothing written.
    if (FileExists(name) &&
        !Dialogs().YesNo("File (" + FromFileName(name) + ") exists! OverWrite?", true))
        return false;
    // The cave's name is written into the file along with the polygon.
    const TClipFileResult r = WriteClipPolyFile(name, Clip.ClipPoly, Cave.CaveName);
    if (!r.Ok) {
        Dialogs().Warning(FromFileName(name) + DecodeWindows1252(ClipFileMessage("", r)));
        return false;
    }
    return true;
}
