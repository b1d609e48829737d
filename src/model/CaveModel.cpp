// Model life cycle and the per-line computations.
#include "model/CaveModel.h"

#include <algorithm>

void InitLine(Tdatalinje& line) {
    // Value-initialising resets every field, vectors and strings included, to its declared
    // default.
    line = Tdatalinje{};
}

void ResetCave(TKviste& cave, std::int64_t n) {
    // Lines only grows here. Entries past n keep whatever they held.
    if (cave.Lines.size() < static_cast<std::size_t>(n + 1))
        cave.Lines.resize(static_cast<std::size_t>(n + 1));
    for (std::int64_t i = 0; i <= n; ++i)
        InitLine(cave.Lines[static_cast<std::size_t>(i)]);
    cave.CaveName = "NOCAVE";
    cave.SurveyInfo.clear();
    cave.StartPos = {};
    cave.LineCount = 0;
    cave.ZeroLegCount = 0;
    cave.CommentCount = 0;
    cave.ScanPointCount = 0;
    cave.InstrumentCount = 1;
    // Drops every instrument but the first, which keeps its current values.
    cave.Instruments.resize(1);
}

void ComputeLegVectors(TKviste& cave) {
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        Tdatalinje& l = cave.Lines[i];
        // Delta follows from compass, clino and length.
        ShotVector(l.Delta, l.Compass, l.Clino, l.Length);
        if (!l.ScanPoints.empty())
            ScanOffsets(cave, i);
    }
}

void ScanOffsets(TKviste& cave, std::int32_t i) {
    Tdatalinje& l = cave.Lines[i];
    // The scan plane is used as the compass and each point's angle as the clino.
    for (TProfil& p : l.ScanPoints)
        ShotVector(p.Offset, l.ScanPlane, p.Angle, p.Distance);
}

void ScanWorld(TKviste& cave, std::int32_t i) {
    Tdatalinje& l = cave.Lines[i];
    // World is Pos plus Offset, so Pos and the offsets must be computed first.
    for (TProfil& p : l.ScanPoints)
        AddVec(l.Pos, p.Offset, p.World);
}

void WallPoints(TKviste& cave, std::int32_t i) {
    Tdatalinje& l = cave.Lines[i];
    TVec3 r, left;
    // The walls lie horizontally at right angles to the shot; only their X and Y are kept.
    ShotVector(r, l.Compass + 90, 0, l.Right);
    l.RightWall = {l.Pos.X + r.X, l.Pos.Y + r.Y};
    ShotVector(left, l.Compass - 90, 0, l.Left);
    l.LeftWall = {l.Pos.X + left.X, l.Pos.Y + left.Y};
    l.CeilingZ = l.Pos.Z + l.Up;
    l.FloorZ = l.Pos.Z - l.Down;
}

void FindToStation(const TKviste& cave, const str4& name, TVec3& p, bool& found) {
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        if (cave.Lines[i].ToName == name) {
            p = cave.Lines[i].Pos;
            found = true;
            return;
        }
    }
    found = false;
}

std::int32_t StationLineHolding(const TKviste& cave, std::int32_t line,
                                bool (*holds)(const Tdatalinje&)) {
    // Bounded by both LineCount and the size of Lines, so a count larger than the vector is never
    // indexed.
    const auto last = static_cast<std::int32_t>(
        std::min<std::int64_t>(cave.LineCount, std::int64_t(cave.Lines.size()) - 1));
    if (line < 1 || line > last)
        return line;
    const str4& name = cave.Lines[static_cast<std::size_t>(line)].ToName;
    std::int32_t first = 0;
    for (std::int32_t i = 1; i <= last; ++i) {
        const Tdatalinje& l = cave.Lines[static_cast<std::size_t>(i)];
        if (l.ToName != name)
            continue;
        if (holds(l))
            return i;
        if (first == 0)
            first = i;
    }
    return first;
}
