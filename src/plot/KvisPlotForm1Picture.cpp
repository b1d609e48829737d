// The plot window's pictures: the full one in slices into a second image, the quick one
// straight into the pixels, and what is drawn over both.
#include "plot/KvisPlotForm1.h"

#include "model/ProgramState.h"
#include "plot/DepthColours.h"
#include "plot/HPGLWriter.h"
#include "plot/QtCanvas.h"
#include "reduction/ReductionState.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

namespace {

// A slice of the full picture gives the events back after this long.
constexpr qint64 kSliceBudgetMs = 25;
// Lines drawn between two looks at the clock.
constexpr std::int32_t kSliceChunk = 2048;
// A picture that takes longer shows the busy cursor.
constexpr qint64 kBusyAfterMs = 300;

} // namespace

const std::vector<std::uint32_t>* TKvisPlotForm1::LegColours() {
    if (!DepthColouring)
        return nullptr;
    if (depthColours_.size() != Cave.Lines.size()) {
        if (fromLines_.size() != Cave.Lines.size())
            fromLines_ = FromLines(Cave, index_);
        depthColours_ = DepthLegColours(Cave, fromLines_);
    }
    return &depthColours_;
}

// The full picture goes into a second image slice by slice; the events run between slices,
// and a view that moves drops the half-drawn picture. A small cave is done in the first slice.
void TKvisPlotForm1::StartFullPicture(bool withGrid) {
    DropFullPicture();
    KeepProportions(View);
    const TViewLimits& v = View.Limits;
    SetToPCParams(View, v.West, v.South, v.East, v.North);
    pending_ = QImage(Surface->Image.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    PaintOn(pending_, [&](TQtCanvas& canvas) {
        // The viewport may leave a rim of the surface; old pictures must not stay there.
        canvas.SetPen({kColourBlack, kPenSolid, 1});
        canvas.SetBrush({kColourBlack, true});
        canvas.Rectangle(0, 0, pending_.width() + 1, pending_.height() + 1);
        ClearPlotScreen(canvas, View);
    });
    jobActive_ = true;
    screenPosStale_ = true; // until the last slice has set every station's point
    jobGrid_ = withGrid;
    nextLine_ = 1;
    labelCells_.clear();
    jobClock_.start();
    DrawSlice();
}

void TKvisPlotForm1::DrawSlice() {
    if (!jobActive_)
        return;
    if (indexLines_ != Cave.LineCount) { // the model changed under the picture: start again
        PlottKviste();
        return;
    }
    // A plotter file records the pass as it is drawn: it is drawn whole.
    const bool whole = PlotHPGL().HPGLActive;
    QElapsedTimer slice;
    slice.start();
    THPGLWriter& hpgl = PlotHPGL();
    PaintOn(pending_, [&](TQtCanvas& canvas) {
        canvas.SetPen({PlotColors[kColDefault], kPenSolid, 1});
        canvas.SetFont("Arial", LabelFontSize, kColourWhite);
        while (nextLine_ <= std::max(Cave.LineCount, 1)) {
            TPlotPass pass{canvas,
                           Cave,
                           View,
                           Switches,
                           PlotColors,
                           index_,
                           hpgl.HPGLActive ? &hpgl : nullptr};
            SetUpScreenPass(pass);
            pass.FirstLine = nextLine_;
            pass.LastLine = whole ? 0 : nextLine_ + kSliceChunk - 1;
            pass.LabelCells = &labelCells_;
            PlottPolygon(pass);
            nextLine_ = whole ? std::max(Cave.LineCount, 1) + 1 : nextLine_ + kSliceChunk;
            if (slice.elapsed() >= kSliceBudgetMs)
                break;
        }
    });
    if (nextLine_ > std::max(Cave.LineCount, 1)) {
        FinishFullPicture();
        return;
    }
    if (!busy_ && jobClock_.elapsed() >= kBusyAfterMs) {
        busy_ = true;
        Surface->setCursor(Qt::BusyCursor); // the window still answers: not the wait cursor
    }
    SliceTimer->start();
}

void TKvisPlotForm1::FinishFullPicture() {
    if (jobGrid_ && Switches.ShowGrid)
        PaintOn(pending_, [&](TQtCanvas& canvas) {
            const TViewLimits& v = View.Limits;
            TegnGrid(canvas, View, PlotColors, v.West, v.North, v.East, v.South);
        });
    DrawExtras(pending_);
    screenPosStale_ = false; // the whole pass set them
    centredMark_ = false;    // shown once, as the mark of a centring always was
    ClipHideAll();
    Surface->Image.swap(pending_);
    pending_ = QImage();
    DropFullPicture();
    PlottClipPolyGoner();
    Surface->update();
    // The quick picture's copies are made while the input rests, so that the first step of
    // the next move is as quick as the rest.
    if (Cave.LineCount >= kQuickFromLines && !quick_.BuiltFor(Cave))
        QTimer::singleShot(0, this, [this] {
            if (Processed && !jobActive_)
                ProjectQuick();
        });
}

void TKvisPlotForm1::DropFullPicture() {
    jobActive_ = false;
    SliceTimer->stop();
    if (busy_) {
        busy_ = false;
        Surface->unsetCursor();
    }
}

void TKvisPlotForm1::ProjectQuick() {
    if (indexLines_ != Cave.LineCount)
        RebuildIndex();
    if (fromLines_.size() != Cave.Lines.size())
        fromLines_ = FromLines(Cave, index_);
    if (!quick_.BuiltFor(Cave)) {
        quick_.Build(Cave, fromLines_, LegColours());
        projectedRot_ = projectedTilt_ = -1;
    }
    if (projectedRot_ != View.RotAngle || projectedTilt_ != View.TiltAngle) {
        quick_.Project(View);
        projectedRot_ = View.RotAngle;
        projectedTilt_ = View.TiltAngle;
    }
}

void TKvisPlotForm1::RefreshScreenPos() {
    if (!screenPosStale_ || !Processed)
        return;
    if (indexLines_ != Cave.LineCount)
        RebuildIndex();
    if (fromLines_.size() != Cave.Lines.size())
        fromLines_ = FromLines(Cave, index_);
    SetScreenPositions(Cave, fromLines_, View, Switches.ShowStations);
    screenPosStale_ = false;
}

// Over a picture: the finder's centring mark and search matches, the depth legend and the
// stations of a measurement.
void TKvisPlotForm1::DrawExtras(QImage& image) {
    PaintOn(image, [&](TQtCanvas& canvas) {
        if (centredMark_ && Processed) {
            std::int32_t sx, sy;
            ToScreen(View, centredAt_.X, centredAt_.Y, sx, sy);
            canvas.SetPenColour(kColourFuchsia);
            canvas.SetBrush({kColourBlack, false});
            canvas.SetFontColour(PlotColors[kColDefault]);
            canvas.Ellipse(sx - 4 * View.UnitX, sy - 2 * View.UnitY, sx + 4 * View.UnitX,
                           sy + 2 * View.UnitY);
            canvas.TextOut(sx + 4 * View.UnitX, sy - 2 * View.UnitY, centredName_);
        }
        // The misclosure colours cover the depth colours, and their key takes the corner.
        if (Processed && MisclosureLegs())
            DrawMisclosureLegend(canvas, 8, 8);
        else if (DepthColouring && Processed)
            DrawDepthLegend(canvas, View.VpLeft + 10, View.VpTop + 10, CaveDepthRange(Cave));
        if (!foundLines_.empty() && Processed) {
            const TViewRotation rot(View);
            TVec3 r;
            canvas.SetPen({kColourFuchsia, kPenSolid, 2});
            canvas.SetBrush({kColourBlack, false});
            for (std::int32_t line : foundLines_) {
                if (line < 1 || line > Cave.LineCount)
                    continue;
                rot.Apply(Cave.Lines[static_cast<std::size_t>(line)].Pos, r);
                std::int32_t x, y;
                ToScreen(View, r.X, r.Y, x, y);
                canvas.Ellipse(x - 7, y - 7, x + 7, y + 7);
            }
        }
        const std::int32_t a = Measuring.First, b = Measuring.Second;
        if (!Measuring.On || a < 1 || a > Cave.LineCount || b > Cave.LineCount)
            return;
        const TViewRotation rot(View);
        TVec3 r;
        std::int32_t ax, ay, bx, by;
        rot.Apply(Cave.Lines[static_cast<std::size_t>(a)].Pos, r);
        ToScreen(View, r.X, r.Y, ax, ay);
        canvas.SetPen({kColourFuchsia, kPenSolid, 2});
        canvas.SetBrush({kColourBlack, false});
        canvas.Ellipse(ax - 6, ay - 6, ax + 6, ay + 6);
        if (b < 1)
            return;
        rot.Apply(Cave.Lines[static_cast<std::size_t>(b)].Pos, r);
        ToScreen(View, r.X, r.Y, bx, by);
        canvas.Ellipse(bx - 6, by - 6, bx + 6, by + 6);
        canvas.SetPen({kColourFuchsia, kPenDash, 1});
        canvas.MoveTo(ax, ay);
        canvas.LineTo(bx, by);
    });
}

// Every leg as a thin line straight into the pixels, the grid, and no symbols or names.
void TKvisPlotForm1::DrawQuickPicture() {
    // The index of the last full picture serves while the names stay as they are.
    if (indexLines_ != Cave.LineCount)
        RebuildIndex();
    if (fromLines_.size() != Cave.Lines.size())
        fromLines_ = FromLines(Cave, index_);
    ClipHideAll();
    QImage& image = Surface->Image;
    if (image.isNull())
        return;
    image.fill(Qt::black);
    const TViewLimits& v = View.Limits;
    SetToPCParams(View, v.West, v.South, v.East, v.North);
    if (Switches.ShowCentreLines) {
        ProjectQuick();
        TRasterImage raster{reinterpret_cast<std::uint32_t*>(image.bits()), image.width(),
                            image.height(), image.bytesPerLine() / 4};
        quick_.Draw(raster, View);
    }
    screenPosStale_ = true;
    if (Switches.ShowGrid)
        PaintOn(image, [&](TQtCanvas& canvas) {
            TegnGrid(canvas, View, PlotColors, v.West, v.North, v.East, v.South);
        });
    DrawExtras(image);
    Surface->update();
}
