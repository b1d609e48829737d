// The profile window's polygon editing, kept apart from painting and from the widgets.
#include "profile/CadInteraction.h"

#include <algorithm>
#include <cstdlib>

// The ordinary node mark is a filled square from x - 2 to x + 2 in the node pen and fill.
void TCadInteraction::DrawNode(TPlotCanvas& c, std::int32_t x, std::int32_t y) const {
    TKeepPen keep(c);
    c.SetPen({kCadNodePen, kPenSolid, 1});
    c.SetBrush({kCadNodeFill, true});
    c.Rectangle(x - 2, y - 2, x + 2, y + 2);
}

// The selected node mark is a larger square (±4) with the selection fill, so it covers an ordinary
// mark at the same place.
void TCadInteraction::DrawSelNode(TPlotCanvas& c, std::int32_t x, std::int32_t y) const {
    TKeepPen keep(c);
    c.SetPen({kCadNodePen, kPenSolid, 1});
    c.SetBrush({kCadSelFill, true});
    c.Rectangle(x - 4, y - 4, x + 4, y + 4);
}

void TCadInteraction::DrawLeg(TPlotCanvas& c, TScreenPoint a, TScreenPoint b) const {
    TKeepPen keep(c);
    c.SetPen({kCadLegPen, kPenSolid, 1});
    c.MoveTo(a.X, a.Y);
    c.LineTo(b.X, b.Y);
}

void TCadInteraction::DrawPolygon(TPlotCanvas& c) const {
    // Nodes beyond Pts are never read even if Count says there are more; fewer than two nodes draw
    // nothing.
    const std::int32_t n =
        std::min<std::int32_t>(CadPoly.Count, static_cast<std::int32_t>(CadPoly.Pts.size()));
    if (n <= 1)
        return;
    TKeepPen keep(c);
    // While the whole polygon is dragged, its legs are drawn kCadDragWidth wide.
    const TPlotPen pen{kCadLegPen, kPenSolid, PolyDrag ? kCadDragWidth : 1};
    c.SetPen(pen);
    c.MoveTo(CadPoly.Pts[0].X, CadPoly.Pts[0].Y);
    // Node 0 starts the path; its leg to itself would draw nothing.
    for (std::int32_t i = 0; i < n; ++i) {
        const TScreenPoint p = CadPoly.Pts[static_cast<std::size_t>(i)];
        if (i > 0) {
            // DrawNode sets its own pen, so the leg pen is set again before each leg, and MoveTo
            // puts the current point back on the node after the square.
            c.SetPen(pen);
            c.LineTo(p.X, p.Y);
        }
        DrawNode(c, p.X, p.Y);
        c.MoveTo(p.X, p.Y);
    }
    // A closed polygon gets its last leg back to node 0.
    if (CadPoly.Closed) {
        c.SetPen(pen);
        c.LineTo(CadPoly.Pts[0].X, CadPoly.Pts[0].Y);
    }
}

void TCadInteraction::PolygonToWorld() {
    const std::int32_t n =
        std::min<std::int32_t>(CadPoly.Count, static_cast<std::int32_t>(CadPoly.Pts.size()));
    if (n <= 0)
        return;
    // World nodes from index had onwards are new, so they are always converted from their screen
    // node; WPts is cut or grown to exactly n.
    const std::size_t had = CadPoly.WPts.size();
    CadPoly.WPts.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // A world node that still lands on its screen node is kept as it is: converting an
        // unchanged stored profile must not round it to whole pixels.
        if (k < had && WorldToScreen(Map, CadPoly.WPts[k].X, CadPoly.WPts[k].Y) == CadPoly.Pts[k])
            continue;
        TWPoint& w = CadPoly.WPts[k];
        ScreenToWorld(Map, CadPoly.Pts[k].X, CadPoly.Pts[k].Y, w.X, w.Y);
    }
}

// An index past the screen nodes gives a default TWPoint. Otherwise the stored world node is used
// when it still maps onto its screen node; if not, the screen node is converted with the current
// Map.
TWPoint TCadInteraction::WorldOf(std::size_t i) const {
    TWPoint w;
    if (i >= CadPoly.Pts.size())
        return w;
    if (i < CadPoly.WPts.size() &&
        WorldToScreen(Map, CadPoly.WPts[i].X, CadPoly.WPts[i].Y) == CadPoly.Pts[i])
        return CadPoly.WPts[i];
    ScreenToWorld(Map, CadPoly.Pts[i].X, CadPoly.Pts[i].Y, w.X, w.Y);
    return w;
}

// Unlike PolygonToWorld, this trusts Count: Pts is resized to exactly Count, while WPts is only
// grown, never shrunk, and any world node added here is a default TWPoint.
void TCadInteraction::PolyToScreen() {
    const std::int32_t n = CadPoly.Count;
    if (n <= 0)
        return;
    if (static_cast<std::int32_t>(CadPoly.WPts.size()) < n)
        CadPoly.WPts.resize(static_cast<std::size_t>(n));
    CadPoly.Pts.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        const TWPoint& w = CadPoly.WPts[static_cast<std::size_t>(i)];
        CadPoly.Pts[static_cast<std::size_t>(i)] = WorldToScreen(Map, w.X, w.Y);
    }
}

void TCadInteraction::WorldBeforeSave() {
    // Node edits change only the screen nodes: converting always keeps them from being lost.
    PolygonToWorld();
    UpdatePolyGon(CadPoly);
}

// With no nodes, nothing else is touched. The loop does not stop at the first hit, so where nodes
// overlap the one with the highest index is chosen. With no node hit, HitIndex falls back to 0 and
// DragPoint to node 0. A node hit takes precedence over a leg.
std::uint8_t TCadInteraction::HitTest(TScreenPoint p) {
    if (CadPoly.Count == 0)
        return kCadHitNone;
    bool hit = false;
    const std::int32_t n =
        std::min<std::int32_t>(CadPoly.Count, static_cast<std::int32_t>(CadPoly.Pts.size()));
    for (std::int32_t i = 0; i < n; ++i) {
        if (NearNode(p, CadPoly.Pts[static_cast<std::size_t>(i)])) {
            hit = true;
            HitIndex = i;
        }
    }
    if (!hit)
        HitIndex = 0;
    DragPoint = n > 0 ? CadPoly.Pts[static_cast<std::size_t>(HitIndex)] : TScreenPoint{};
    NodeDrag = hit;
    NodeHit = hit;
    if (hit)
        return kCadHitNode;
    return NearPolyGon(p.X, p.Y, CadPoly) ? kCadHitLeg : kCadHitNone;
}

TCadReply TCadInteraction::LeftPress(TPlotCanvas& c, TScreenPoint p) {
    TCadReply r;
    NodeHit = false;
    PolyDrag = false;
    LastClick = p;
    // The modes are tested one after another, not as alternatives, so one press can act in more
    // than one of them.
    if (EditNodeMode) {
        // This snapshot from before the press is what LeftRelease pushes for undo and what
        // CancelFigure restores when a drag is abandoned.
        dragStart_ = Snapshot();
        HitKind = HitTest(p);
        if (HitKind == kCadHitNode) {
            const TScreenPoint q = CadPoly.Pts[static_cast<std::size_t>(HitIndex)];
            DrawNode(c, q.X, q.Y);
            DrawSelNode(c, q.X, q.Y);
        } else if (HitKind == kCadHitLeg) {
            r.DragCursor = true;
            // The polygon is drawn once with the normal pen and once more after PolyDrag is set,
            // which draws it at the drag width.
            DrawPolygon(c);
            PolyDrag = true;
            DrawPolygon(c);
            LastMove = p;
        }
    }
    if (DrawMode) {
        // Remember comes first so the new node can be undone. Pts is trimmed to Count (a negative
        // Count counts as 0), so entries beyond the polygon are dropped before the new node is
        // appended at index Count.
        Remember();
        CadPoly.Pts.resize(static_cast<std::size_t>(std::max(CadPoly.Count, 0)));
        CadPoly.Pts.push_back(p);
        ++CadPoly.Count;
        DrawNode(c, p.X, p.Y);
        if (CadPoly.Count > 1)
            DrawLeg(c, CadPoly.Pts[static_cast<std::size_t>(CadPoly.Count - 2)], p);
    }
    if (ZoomMode == 1) {
        Zoom1 = p;
        Zoom2 = p;
        ZoomDragging = true;
        r.ZoomBoxChanged = true;
    }
    return r;
}

// The ends wrap round as if the polygon were closed: with 4 nodes, node 3 gets neighbours 0 and 2,
// and node 0 gets 3 and 1. The clamps keep both in 0 .. n - 1, so a one-node polygon gives 0 and
// 0.
void TCadInteraction::Neighbours(std::int32_t& a, std::int32_t& b) const {
    const std::int32_t n = CadPoly.Count;
    if (HitIndex == n - 1) {
        a = 0;
        b = n - 2;
    } else if (HitIndex == 0) {
        a = n - 1;
        b = 1;
    } else {
        a = HitIndex - 1;
        b = HitIndex + 1;
    }
    a = std::clamp(a, 0, std::max(n - 1, 0));
    b = std::clamp(b, 0, std::max(n - 1, 0));
}

TCadReply TCadInteraction::PointerMove(TPlotCanvas& c, TScreenPoint p, bool leftHeld) {
    TCadReply r;
    // The dragged node is drawn only at DragPoint and at p; its entry in Pts stays untouched until
    // LeftRelease.
    if (NodeDrag && HitIndex < static_cast<std::int32_t>(CadPoly.Pts.size())) {
        std::int32_t a = 0, b = 0;
        Neighbours(a, b);
        const TScreenPoint na = CadPoly.Pts[static_cast<std::size_t>(a)];
        const TScreenPoint nb = CadPoly.Pts[static_cast<std::size_t>(b)];
        DrawLeg(c, DragPoint, na);
        DrawLeg(c, DragPoint, nb);
        DrawSelNode(c, DragPoint.X, DragPoint.Y);
        DrawLeg(c, p, na);
        DrawLeg(c, p, nb);
        DrawSelNode(c, p.X, p.Y);
        DragPoint = p;
    }
    if (PolyDrag) {
        DrawPolygon(c);
        // The whole polygon moves by the pointer's travel since the last move, so a drag adds up
        // step by step.
        MovePolyGon(p.X - LastMove.X, p.Y - LastMove.Y, CadPoly);
        DrawPolygon(c);
        LastMove = p;
        Stale = false;
    }
    // The zoom box follows the pointer only while the left button is still held.
    if (ZoomMode == 1 && ZoomDragging && leftHeld) {
        Zoom2 = p;
        r.ZoomBoxChanged = true;
    }
    return r;
}

TCadReply TCadInteraction::LeftRelease(TPlotCanvas& c, TScreenPoint p) {
    TCadReply r;
    if (EditNodeMode && NodeDrag && HitIndex < static_cast<std::int32_t>(CadPoly.Pts.size())) {
        DrawSelNode(c, DragPoint.X, DragPoint.Y);
        DrawNode(c, DragPoint.X, DragPoint.Y);
        NodeDrag = false;
        // An undo entry is made only when the node actually moved, checked before Pts is
        // overwritten. The entry is the state at the press, not at release.
        if (!(CadPoly.Pts[static_cast<std::size_t>(HitIndex)] == DragPoint)) {
            UndoStack.push_back(dragStart_);
            RedoStack.clear();
            Dirty = true;
        }
        CadPoly.Pts[static_cast<std::size_t>(HitIndex)] = DragPoint;
    }
    if (PolyDrag) {
        DrawPolygon(c);
        PolyDrag = false;
        DrawPolygon(c);
        r.DefaultCursor = true;
        // For a polygon drag, only the screen nodes are compared with the state at the press.
        if (dragStart_.Pts != CadPoly.Pts) {
            UndoStack.push_back(dragStart_);
            RedoStack.clear();
            Dirty = true;
        }
    }
    if (ZoomMode == 1 && ZoomDragging) {
        Zoom2 = p;
        ZoomDragging = false;
        r.ZoomBoxChanged = true;
        // A box dragged up or to the left is ignored.
        r.ZoomDone = Zoom2.X > Zoom1.X && Zoom2.Y > Zoom1.Y;
        if (!r.ZoomDone)
            ZoomCollapse();
    }
    return r;
}

// Outside node editing, the drawing popup is always chosen; inside it, the edit popup is chosen
// only when a node or leg is under the press.
TCadPopup TCadInteraction::RightPress(TScreenPoint p) {
    LastClick = p;
    if (!EditNodeMode)
        return TCadPopup::Draw;
    HitKind = HitTest(p);
    return HitKind != kCadHitNone ? TCadPopup::Edit : TCadPopup::None;
}

std::vector<TAntPixel> TCadInteraction::ZoomBoxPixels() const {
    std::vector<TAntPixel> out;
    if (Zoom1 == Zoom2)
        return out;
    // Each step shifts a single bit left and restarts at 1 after bit 7, so the pattern runs 1, 2,
    // 4 .. 128. The five values below 32 mark pixels true and the three from 32 up mark them
    // false. Starting from AntsPhase 32, the first pixel gets 64.
    std::uint8_t pattern = AntsPhase;
    auto walk = [&](TScreenPoint a, TScreenPoint b) {
        const std::int32_t dx = b.X > a.X ? 1 : (b.X < a.X ? -1 : 0);
        const std::int32_t dy = b.Y > a.Y ? 1 : (b.Y < a.Y ? -1 : 0);
        TScreenPoint q = a;
        while (!(q == b)) {
            pattern = static_cast<std::uint8_t>(pattern << 1);
            if (pattern == 0)
                pattern = 1;
            // Each edge stops before its end point, which is the start of the next edge, so every
            // corner is listed once.
            out.push_back({q.X, q.Y, pattern < 32});
            q.X += dx;
            q.Y += dy;
        }
    };
    // The corners are walked in the order Zoom1, (Zoom2.X, Zoom1.Y), Zoom2, (Zoom1.X, Zoom2.Y),
    // then back to Zoom1.
    const TScreenPoint c2{Zoom2.X, Zoom1.Y}, c4{Zoom1.X, Zoom2.Y};
    walk(Zoom1, c2);
    walk(c2, Zoom2);
    walk(Zoom2, c4);
    walk(c4, Zoom1);
    return out;
}

void TCadInteraction::AntsTick() {
    // Shifting by two cycles the phase through 128, 32, 8 and 2 and back to 128, so each tick
    // moves the pattern along by two pixels.
    AntsPhase = static_cast<std::uint8_t>(AntsPhase >> 2);
    if (AntsPhase == 0)
        AntsPhase = 128;
}

void TCadInteraction::StartPolygon() {
    // figureStart_ is taken only when draw mode begins, so CancelFigure goes back to the state
    // before the whole figure, however many nodes were added.
    if (!DrawMode) {
        figureStart_ = Snapshot();
        drawing_ = true;
    }
    // Drawing again on a closed polygon reopens it, with its own undo entry.
    if (CadPoly.Closed) {
        Remember();
        CadPoly.Closed = false;
    }
    DrawMode = true;
}

void TCadInteraction::FinishPolygon(TPlotCanvas& c) {
    // Remember comes before closing, so Undo reopens the figure. The closing leg is drawn only
    // with at least two nodes, and then the screen nodes are converted to world before
    // UpdatePolyGon.
    Remember();
    drawing_ = false;
    if (CadPoly.Count > 1)
        DrawLeg(c, CadPoly.Pts[static_cast<std::size_t>(CadPoly.Count - 1)], CadPoly.Pts[0]);
    DrawMode = false;
    CadPoly.Closed = true;
    PolygonToWorld();
    UpdatePolyGon(CadPoly);
}

void TCadInteraction::DeletePolygon(TPlotCanvas& c) {
    // The undo entry and the last drawing are made only when there is a polygon to delete.
    if (CadPoly.Count > 0) {
        Remember();
        DrawPolygon(c);
    }
    ClearPolyGon(CadPoly);
    NodeDrag = false;
    PolyDrag = false;
}

void TCadInteraction::DeleteAll() {
    // Only the screen nodes and Count are cleared; WPts and Closed keep their values. With nothing
    // to delete, no undo entry is made.
    if (CadPoly.Count > 0) {
        Remember();
        CadPoly.Pts.clear();
        CadPoly.Count = 0;
    }
    NodeDrag = false;
    PolyDrag = false;
}

void TCadInteraction::DeleteNodeCmd(TPlotCanvas& c) {
    // Runs only after a node hit and with at least three nodes, so a deletion leaves two or more.
    if (HitKind != kCadHitNode || CadPoly.Pts.size() <= 2 ||
        HitIndex >= static_cast<std::int32_t>(CadPoly.Pts.size()))
        return;
    Remember();
    DrawPolygon(c);
    DeleteNode(HitIndex, CadPoly);
    NodeDrag = false;
    DrawPolygon(c);
}

// Insert and break act on the leg under the last press, never on a node hit there.
void TCadInteraction::AtLastClick(TPlotCanvas& c,
                                  void (*edit)(std::int32_t, std::int32_t, TPolyGon&)) {
    // Refused when the last press was on a node, or when there are fewer than two nodes and so no
    // leg.
    if (NodeHit || CadPoly.Pts.size() <= 1)
        return;
    Remember();
    DrawPolygon(c);
    edit(LastClick.X, LastClick.Y, CadPoly);
    DrawPolygon(c);
}

void TCadInteraction::InsertNodeCmd(TPlotCanvas& c) {
    AtLastClick(c, InsertNode);
}

void TCadInteraction::BreakLegCmd(TPlotCanvas& c) {
    AtLastClick(c, BreakLeg);
}

void TCadInteraction::FlipCmd(TPlotCanvas& c) {
    if (CadPoly.Count <= 0)
        return;
    Remember();
    DrawPolygon(c);
    // Node edits change only the screen nodes: converting first keeps them.
    PolygonToWorld();
    FlipPolyGon(CadPoly);
    // PolyToScreen rebuilds the screen nodes from the world nodes with the current Map.
    PolyToScreen();
    DrawPolygon(c);
}

void TCadInteraction::RedoPolygon(TPlotCanvas& c) {
    if (CadPoly.Count <= 0 || CadPoly.WPts.empty())
        return;
    // When Stale is set, the old drawing is not drawn again first.
    if (!Stale)
        DrawPolygon(c);
    // Screen nodes edited since the last conversion are the polygon: keep them.
    if (static_cast<std::int32_t>(CadPoly.Pts.size()) >= CadPoly.Count)
        PolygonToWorld();
    PolyToScreen();
    DrawPolygon(c);
    Stale = false;
}

void TCadInteraction::ResetPolygon() {
    // The undo history is left as it is; ForgetHistory is what clears it.
    ClearPolyGon(CadPoly);
    CadPoly.Closed = false;
    CadPoly.Loaded = false;
    EditNodeMode = false;
    NodeDrag = false;
    PolyDrag = false;
}

TPolySnapshot TCadInteraction::Snapshot() const {
    // The Map is kept with the nodes so that Restore can tell whether the view was zoomed or
    // panned since.
    return {CadPoly.Pts, CadPoly.WPts, CadPoly.Count, CadPoly.Closed, Map};
}

void TCadInteraction::Restore(const TPolySnapshot& s) {
    CadPoly.Pts = s.Pts;
    CadPoly.WPts = s.WPts;
    CadPoly.Count = s.Count;
    CadPoly.Closed = s.Closed;
    const bool sameMap = s.Map.ScaleX == Map.ScaleX && s.Map.ScaleY == Map.ScaleY &&
                         s.Map.OffsetX == Map.OffsetX && s.Map.OffsetY == Map.OffsetY;
    if (!sameMap && CadPoly.Count > 0) {
        // Zoomed or panned since: the nodes keep their world place.
        CadPoly.WPts.resize(CadPoly.Pts.size());
        // The snapshot's screen nodes are converted to world with the snapshot's own map, and
        // PolyToScreen then places them with the current one.
        for (std::size_t i = 0; i < CadPoly.Pts.size(); ++i)
            ScreenToWorld(s.Map, CadPoly.Pts[i].X, CadPoly.Pts[i].Y, CadPoly.WPts[i].X,
                          CadPoly.WPts[i].Y);
        PolyToScreen();
    }
    NodeDrag = false;
    PolyDrag = false;
    HitKind = kCadHitNone;
    UpdatePolyGon(CadPoly);
    // Any restore marks the polygon as changed.
    Dirty = true;
}

void TCadInteraction::Remember() {
    // Polygons are small (a few hundred nodes); a bounded history keeps memory small too.
    constexpr std::size_t kMaxUndo = 200;
    UndoStack.push_back(Snapshot());
    // At 201 entries the oldest is dropped, and any new edit also empties the redo stack.
    if (UndoStack.size() > kMaxUndo)
        UndoStack.erase(UndoStack.begin());
    RedoStack.clear();
    Dirty = true;
}

bool TCadInteraction::Undo() {
    if (UndoStack.empty())
        return false;
    // The current state goes onto the redo stack first, so Undo and Redo can alternate without
    // losing a state.
    RedoStack.push_back(Snapshot());
    const TPolySnapshot s = std::move(UndoStack.back());
    UndoStack.pop_back();
    Restore(s);
    // Undoing the last click of a figure leaves the figure open for the next.
    if (CadPoly.Closed) {
        DrawMode = false;
        drawing_ = false;
    }
    return true;
}

bool TCadInteraction::Redo() {
    if (RedoStack.empty())
        return false;
    // This mirrors Undo: the current state goes onto the undo stack first.
    UndoStack.push_back(Snapshot());
    const TPolySnapshot s = std::move(RedoStack.back());
    RedoStack.pop_back();
    Restore(s);
    // Undoing the last click of a figure leaves the figure open for the next.
    if (CadPoly.Closed) {
        DrawMode = false;
        drawing_ = false;
    }
    return true;
}

void TCadInteraction::ForgetHistory() {
    // With both stacks empty, Undo and Redo return false until the next edit, and Dirty false
    // marks the polygon as unchanged.
    UndoStack.clear();
    RedoStack.clear();
    drawing_ = false;
    Dirty = false;
}

bool TCadInteraction::CancelFigure() {
    // Cancels one thing, in this order: a drag, then a figure being drawn, then a zoom box; it
    // returns false when none is in progress. A drag goes back to its press state without an undo
    // entry.
    if (NodeDrag || PolyDrag) {
        Restore(dragStart_);
        return true;
    }
    if (DrawMode) {
        DrawMode = false;
        if (drawing_) {
            // Remember comes first so that cancelling a figure can itself be undone; draw mode
            // without a figure in progress is simply left.
            Remember();
            Restore(figureStart_);
        }
        drawing_ = false;
        return true;
    }
    if (ZoomDragging) {
        ZoomDragging = false;
        ZoomCollapse();
        return true;
    }
    return false;
}
