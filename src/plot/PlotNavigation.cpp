// Key table, drags, wheel zoom, preset turns and measuring of the plot window.
#include "plot/PlotNavigation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <queue>
#include <utility>
#include <vector>

// In rotation mode, the arrows turn and tilt and F7 resets, and every other key is Swallow rather
// than NotMine. Outside it, only Other falls through to NotMine. Shift matters for F4 and F7 only.
TPlotCommand PlotKeyCommand(TPlotKey key, bool shift, bool rotationMode) {
    using C = TPlotCommand;
    if (rotationMode) {
        switch (key) {
        case TPlotKey::Left:
            return C::RotateLeft;
        case TPlotKey::Right:
            return C::RotateRight;
        case TPlotKey::Up:
            return C::TiltBack;
        case TPlotKey::Down:
            return C::TiltOutwards;
        case TPlotKey::F7:
            return C::ResetRotation;
        default:
            return C::Swallow;
        }
    }
    switch (key) {
    case TPlotKey::Left:
        return C::ShiftWest;
    case TPlotKey::Right:
        return C::ShiftEast;
    case TPlotKey::Up:
        return C::ShiftNorth;
    case TPlotKey::Down:
        return C::ShiftSouth;
    case TPlotKey::F2:
        return C::Grid;
    case TPlotKey::F3:
        return C::Walls;
    case TPlotKey::F4:
        return shift ? C::ZoomOut : C::ZoomIn;
    case TPlotKey::F5:
        return C::Labels;
    case TPlotKey::F6:
        return C::SetRotation;
    case TPlotKey::F7:
        return shift ? C::ToggleSimulRot : C::Initier;
    case TPlotKey::F10:
        return C::ExportHPGL;
    case TPlotKey::P:
        return C::Plan;
    case TPlotKey::L:
        return C::Elevation;
    case TPlotKey::N:
        return C::FromNorth;
    case TPlotKey::E:
        return C::FromEast;
    case TPlotKey::S:
        return C::FromSouth;
    case TPlotKey::W:
        return C::FromWest;
    case TPlotKey::Other:
        break;
    }
    return C::NotMine;
}

// Plan and Elevation keep the current turn and change only the tilt; the four compass views set
// both values. Any other command returns the view's angles unchanged.
TViewAngles PresetAngles(TPlotCommand preset, const TPlotView& view) {
    // With tilt 0 a turn of 0 looks north (the viewer stands south of the cave); a turn of 90
    // turns the drawing counter-clockwise, so the viewer stands west.
    switch (preset) {
    case TPlotCommand::Plan:
        return {view.RotAngle, -90};
    case TPlotCommand::Elevation:
        return {view.RotAngle, 0};
    case TPlotCommand::FromNorth:
        return {180, 0};
    case TPlotCommand::FromEast:
        return {270, 0};
    case TPlotCommand::FromSouth:
        return {0, 0};
    case TPlotCommand::FromWest:
        return {90, 0};
    default:
        return {view.RotAngle, view.TiltAngle};
    }
}

// remainder gives the shortest signed turn: going from 350 to 10 gives remainder(-340, 360) = 20,
// so the view turns +20 degrees instead of -340.
TViewTurn::TViewTurn(const TViewAngles& from, const TViewAngles& to, int frames)
    : from_(from), to_(to), frames_(std::max(frames, 1)) {
    turnDelta_ = std::remainder(to.RotAngle - from.RotAngle, 360.0);
}

// The last frame, and every call after it, returns to_ exactly, so easing rounding never leaves
// the view off target.
TViewAngles TViewTurn::Next() {
    if (frame_ >= frames_)
        return to_;
    ++frame_;
    if (frame_ == frames_)
        return to_;
    // Eased so that the turn starts and ends gently.
    const double t = static_cast<double>(frame_) / frames_;
    // At t = 0.5 this gives 0.5, and at t = 0.25 it gives 0.15625; the slope is 0 at both ends.
    const double e = t * t * (3 - 2 * t);
    TViewAngles a;
    // Adding 360 before fmod keeps the turn in 0..360 for a start turn in that range, since the
    // step is at least -180. Tilt is not wrapped.
    a.RotAngle = std::fmod(from_.RotAngle + e * turnDelta_ + 360.0, 360.0);
    a.TiltAngle = from_.TiltAngle + e * (to_.TiltAngle - from_.TiltAngle);
    return a;
}

void TPlotDrag::Press(TDragKind kind, std::int32_t x, std::int32_t y, const TPlotView& view) {
    kind_ = kind;
    dragging_ = false;
    x0_ = x;
    y0_ = y;
    // Every Move works from this starting view rather than step by step, so drag errors do not add
    // up.
    start_ = view;
}

bool TPlotDrag::Move(std::int32_t x, std::int32_t y, TPlotView& view) {
    if (kind_ == TDragKind::None)
        return false;
    const std::int32_t dx = x - x0_, dy = y - y0_;
    // Until the pointer leaves the threshold on some axis, the gesture counts as a click. Once it
    // has, dragging_ stays set until Release, even if the pointer comes back.
    if (!dragging_ && std::abs(dx) < kDragThreshold && std::abs(dy) < kDragThreshold)
        return false;
    dragging_ = true;
    if (kind_ == TDragKind::Rotate) {
        // Dragging right turns the drawing clockwise, as if the cave were grabbed.
        double rot = std::fmod(start_.RotAngle - dx * kDragDegreesPerPixel, 360.0);
        // fmod keeps the sign of its argument, so a negative result is brought back into 0..360.
        if (rot < 0)
            rot += 360.0;
        view.RotAngle = rot;
        view.TiltAngle = std::clamp(start_.TiltAngle + dy * kDragDegreesPerPixel, -90.0, 90.0);
        return true;
    }
    // Pan: the drawing follows the pointer.
    const double mx = dx / start_.ScaleX, my = dy / start_.ScaleX;
    view.Limits = start_.Limits;
    view.Limits.West -= mx;
    view.Limits.East -= mx;
    view.Limits.South += my;
    view.Limits.North += my;
    return true;
}

// The result tells the caller whether this was a drag or a click.
bool TPlotDrag::Release() {
    const bool dragged = dragging_;
    kind_ = TDragKind::None;
    dragging_ = false;
    return dragged;
}

bool WheelZoom(TPlotView& view, std::int32_t sx, std::int32_t sy, double factor) {
    if (!(factor > 0) || !std::isfinite(factor))
        return false;
    TViewLimits& v = view.Limits;
    // Zooming in is refused once the smaller side would fall below kMinViewExtent; zooming out has
    // no limit.
    if (factor < 1 && std::min(v.East - v.West, v.North - v.South) * factor < kMinViewExtent)
        return false;
    double px, py;
    ToWorld(view, sx, sy, px, py);
    // Every limit moves toward or away from the point under the cursor: West 0 and East 100 about
    // x = 40 with factor 0.5 become 20 and 70.
    v.West = px + (v.West - px) * factor;
    v.East = px + (v.East - px) * factor;
    v.South = py + (v.South - py) * factor;
    v.North = py + (v.North - py) * factor;
    // The mapping follows the limits at once, so that the next notch zooms about the same point.
    SetToPCParams(view, v.West, v.South, v.East, v.North);
    return true;
}

double WheelFactor(int angleDelta) {
    // One notch forward (120) gives 0.85, which zooms in; one notch back gives about 1.176, so the
    // two cancel.
    return std::pow(0.85, angleDelta / 120.0);
}

std::int32_t NearestStation(const TKviste& cave, const TPlotView& view, std::int32_t sx,
                            std::int32_t sy, std::int32_t radius) {
    const TViewRotation rot(view);
    std::int32_t best = 0;
    // The search starts at radius squared, so only stations within the radius count, boundary
    // included; 0 means none was found.
    long long bestD = static_cast<long long>(radius) * radius;
    TVec3 r;
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        const Tdatalinje& line = cave.Lines[static_cast<std::size_t>(i)];
        if (!line.Visible)
            continue;
        rot.Apply(line.Pos, r);
        std::int32_t x, y;
        ToScreen(view, r.X, r.Y, x, y);
        const long long dx = x - sx, dy = y - sy, d = dx * dx + dy * dy;
        if (d <= bestD) { // the later of two equally near wins, as in the station menu
            bestD = d;
            best = i;
        }
    }
    return best;
}

namespace {

double Dist(const TVec3& a, const TVec3& b) {
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) +
                     (a.Z - b.Z) * (a.Z - b.Z));
}

// Shortest distance along the legs between the stations (nodes: the first line ending at a
// station; node 0 the start station). Negative when no path joins them.
double PathAlongSurvey(const TKviste& cave, const TStationIndex& index, std::int32_t a,
                       std::int32_t b) {
    const std::int32_t n = cave.LineCount;
    // A station is identified by the first line ending at it. FirstLineTo gives 0 both for the
    // start station and for an unknown name, which the test below tells apart by the first line's
    // FromName.
    const auto node = [&](const str4& name) { return index.FirstLineTo(name); };
    const auto pos = [&](std::int32_t k) -> const TVec3& {
        return k == 0 ? cave.StartPos : cave.Lines[static_cast<std::size_t>(k)].Pos;
    };
    // Adjacency in compressed rows: one pass counts, one fills.
    std::vector<std::int32_t> from(static_cast<std::size_t>(n) + 1, -1);
    std::vector<std::int32_t> to(static_cast<std::size_t>(n) + 1, -1);
    // The counts are stored one slot ahead, so after the prefix sums start[k] is node k's first
    // edge slot and start[k + 1] is the end of its slots.
    std::vector<std::int32_t> start(static_cast<std::size_t>(n) + 2, 0);
    for (std::int32_t i = 1; i <= n; ++i) {
        const Tdatalinje& line = cave.Lines[static_cast<std::size_t>(i)];
        std::int32_t f = node(line.FromName);
        if (f == 0 && !(line.FromName == cave.Lines[1].FromName))
            continue; // an unlinked shot joins nothing
        const std::int32_t t = node(line.ToName);
        // A missing or start to-station, or a leg back to its own station, adds no edge.
        if (t <= 0 || t == f)
            continue;
        from[static_cast<std::size_t>(i)] = f;
        to[static_cast<std::size_t>(i)] = t;
        // Legs are walked both ways, so each edge is counted at both ends.
        ++start[static_cast<std::size_t>(f) + 1];
        ++start[static_cast<std::size_t>(t) + 1];
    }
    for (std::size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    std::vector<std::pair<std::int32_t, double>> adj(static_cast<std::size_t>(start.back()));
    // Each node's write cursor begins at its row start.
    std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
    for (std::int32_t i = 1; i <= n; ++i) {
        const std::int32_t f = from[static_cast<std::size_t>(i)];
        if (f < 0)
            continue;
        const std::int32_t t = to[static_cast<std::size_t>(i)];
        // The weight is the 3-D length of the leg, from the from-station to this line's station.
        const double w = Dist(cave.Lines[static_cast<std::size_t>(i)].Pos, pos(f));
        adj[static_cast<std::size_t>(fill[static_cast<std::size_t>(f)]++)] = {t, w};
        adj[static_cast<std::size_t>(fill[static_cast<std::size_t>(t)]++)] = {f, w};
    }
    // This is Dijkstra's algorithm with lazy deletion: stale queue entries are skipped by the d >
    // dist test. Weights are never negative, so b's first pop carries its final distance.
    std::vector<double> dist(static_cast<std::size_t>(n) + 1,
                             std::numeric_limits<double>::infinity());
    using TItem = std::pair<double, std::int32_t>;
    std::priority_queue<TItem, std::vector<TItem>, std::greater<>> queue;
    dist[static_cast<std::size_t>(a)] = 0;
    queue.push({0, a});
    while (!queue.empty()) {
        const auto [d, k] = queue.top();
        queue.pop();
        if (k == b)
            return d;
        if (d > dist[static_cast<std::size_t>(k)])
            continue;
        for (std::int32_t e = start[static_cast<std::size_t>(k)];
             e < start[static_cast<std::size_t>(k) + 1]; ++e) {
            const auto [m, w] = adj[static_cast<std::size_t>(e)];
            if (d + w < dist[static_cast<std::size_t>(m)]) {
                dist[static_cast<std::size_t>(m)] = d + w;
                queue.push({d + w, m});
            }
        }
    }
    return -1;
}

} // namespace

TMeasurement Measure(const TKviste& cave, const TStationIndex& index, std::int32_t lineA,
                     std::int32_t lineB) {
    TMeasurement m;
    // Out-of-range lines return the measurement unfilled.
    if (lineA < 1 || lineB < 1 || lineA > cave.LineCount || lineB > cave.LineCount)
        return m;
    const TVec3& a = cave.Lines[static_cast<std::size_t>(lineA)].Pos;
    const TVec3& b = cave.Lines[static_cast<std::size_t>(lineB)].Pos;
    const double dx = b.X - a.X, dy = b.Y - a.Y, dz = b.Z - a.Z;
    m.Horizontal = std::sqrt(dx * dx + dy * dy);
    m.Straight = std::sqrt(dx * dx + dy * dy + dz * dz);
    // atan2(dx, dy) measures from +Y toward +X: dx = 1, dy = 0 gives 90. Coincident stations give
    // 0.
    m.Bearing = std::atan2(dx, dy) * 180 / std::numbers::pi;
    if (m.Bearing < 0)
        m.Bearing += 360;
    // A purely vertical pair gives plus or minus 90, since the horizontal distance is 0.
    m.Gradient = std::atan2(dz, m.Horizontal) * 180 / std::numbers::pi;
    // The stations as the index names them, so that a loop's closing shot counts as its station.
    const std::int32_t na = index.FirstLineTo(cave.Lines[static_cast<std::size_t>(lineA)].ToName);
    const std::int32_t nb = index.FirstLineTo(cave.Lines[static_cast<std::size_t>(lineB)].ToName);
    // A station missing from the index means there is no path, so PathLength stays 0.
    const double path = na > 0 && nb > 0 ? PathAlongSurvey(cave, index, na, nb) : -1;
    m.Connected = path >= 0;
    m.PathLength = m.Connected ? path : 0;
    return m;
}

// This indexes Lines directly, so lineA and lineB must already be valid lines, as Measure checks.
std::string MeasurementText(const TKviste& cave, std::int32_t lineA, std::int32_t lineB,
                            const TMeasurement& m) {
    std::string s = cave.Lines[static_cast<std::size_t>(lineA)].ToName.str() + " - " +
                    cave.Lines[static_cast<std::size_t>(lineB)].ToName.str() + ": ";
    AppendReal(s, m.Straight, 1, 2);
    s += " m, horizontal ";
    AppendReal(s, m.Horizontal, 1, 2);
    s += " m, bearing ";
    AppendReal(s, m.Bearing, 1, 1);
    s += "\xB0, gradient ";
    AppendReal(s, m.Gradient, 1, 1);
    s += "\xB0, along the survey ";
    if (m.Connected) {
        AppendReal(s, m.PathLength, 1, 2);
        s += " m";
    } else
        s += "no path";
    return s;
}

// The picks work in pairs: 5, 8, 3 give (5, 0) false, (5, 8) true, then (3, 0) false. A third pick
// starts a new pair. Lines below 1 are ignored.
bool TMeasureState::Pick(std::int32_t line) {
    if (line < 1)
        return false;
    if (First == 0 || Second != 0) {
        First = line;
        Second = 0;
        return false;
    }
    Second = line;
    return true;
}

namespace {

char Fold(char c) {
    // Only ASCII letters are folded.
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Glob match with * and ?, iterative with one back-track point: linear in practice.
bool Glob(const std::string& p, const std::string& s) {
    std::size_t i = 0, j = 0, star = std::string::npos, mark = 0;
    while (j < s.size()) {
        if (i < p.size() && (p[i] == '?' || Fold(p[i]) == Fold(s[j]))) {
            ++i;
            ++j;
        } else if (i < p.size() && p[i] == '*') {
            // This remembers the star and the place in s where it began, so a later mismatch can
            // come back here.
            star = i++;
            mark = j;
        } else if (star != std::string::npos) {
            // On a mismatch after a star, the star takes one more character of s and matching
            // resumes. "A*C" against "ABBC" retries from each B until C matches.
            i = star + 1;
            j = ++mark;
        } else
            return false;
    }
    // Trailing stars match the empty rest of s.
    while (i < p.size() && p[i] == '*')
        ++i;
    return i == p.size();
}

} // namespace

std::vector<std::int32_t> MatchStations(const TKviste& cave, const std::string& text,
                                        std::size_t limit) {
    std::vector<std::int32_t> found;
    // Text without a wildcard is a case-insensitive prefix match; with * or ? it must match the
    // whole name. Empty text is a prefix of every name, so it returns the first limit lines.
    const bool pattern = text.find_first_of("*?") != std::string::npos;
    for (std::int32_t i = 1; i <= cave.LineCount && found.size() < limit; ++i) {
        std::string name = cave.Lines[static_cast<std::size_t>(i)].ToName.str();
        // Trailing spaces are dropped so that a pattern such as "A1" can match a name stored with
        // spaces after it.
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        bool hit;
        if (pattern)
            hit = Glob(text, name);
        else {
            hit = text.size() <= name.size();
            for (std::size_t k = 0; hit && k < text.size(); ++k)
                hit = Fold(text[k]) == Fold(name[k]);
        }
        if (hit)
            found.push_back(i);
    }
    return found;
}
