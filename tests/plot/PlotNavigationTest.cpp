// Key table in and out of rotation mode, drags, wheel zoom, preset turns and measuring.
#include "plot/PlotNavigation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kTol = 1e-9;

// A 1000 x 800 viewport over a 100 m wide plan view.
TPlotView PlanView() {
    TPlotView v;
    InitPlotparameters(v);
    SetSurfaceArea(v, 1000, 800);
    v.Limits = {0, 100, 0, 80};
    SetToPCParams(v, 0, 0, 100, 80);
    return v;
}

// Stations A (start) - B - C in a line east, then a branch C - D north and a loop D - B.
TKviste SmallNetwork() {
    TKviste cave;
    cave.Lines.assign(5, Tdatalinje{});
    cave.LineCount = 4;
    const auto set = [&](int i, const char* from, const char* to, TVec3 pos) {
        Tdatalinje& l = cave.Lines[static_cast<std::size_t>(i)];
        l.FromName = str4(from);
        l.ToName = str4(to);
        l.Pos = pos;
    };
    set(1, "A", "B", {10, 0, 0});
    set(2, "B", "C", {20, 0, -5});
    set(3, "C", "D", {20, 30, -5});
    set(4, "D", "B", {10, 0, 0}); // closes a loop onto B
    return cave;
}

} // namespace

TEST(PlotKeyCommand, RotationModeTakesEveryKeyButArrowsAndF7) {
    using C = TPlotCommand;
    EXPECT_EQ(PlotKeyCommand(TPlotKey::Left, false, true), C::RotateLeft);
    EXPECT_EQ(PlotKeyCommand(TPlotKey::Down, false, true), C::TiltOutwards);
    EXPECT_EQ(PlotKeyCommand(TPlotKey::F7, true, true), C::ResetRotation);
    for (TPlotKey k : {TPlotKey::F2, TPlotKey::F3, TPlotKey::F4, TPlotKey::F6, TPlotKey::F10,
                       TPlotKey::P, TPlotKey::Other})
        EXPECT_EQ(PlotKeyCommand(k, false, true), C::Swallow);

    EXPECT_EQ(PlotKeyCommand(TPlotKey::Left, false, false), C::ShiftWest);
    EXPECT_EQ(PlotKeyCommand(TPlotKey::F2, false, false), C::Grid);
    EXPECT_EQ(PlotKeyCommand(TPlotKey::F4, true, false), C::ZoomOut);
    EXPECT_EQ(PlotKeyCommand(TPlotKey::F7, true, false), C::ToggleSimulRot);
    EXPECT_EQ(PlotKeyCommand(TPlotKey::L, false, false), C::Elevation);
    EXPECT_EQ(PlotKeyCommand(TPlotKey::Other, false, false), C::NotMine);
}

TEST(PresetAngles, ViewsFromTheCompassPointsSeeTheirSide) {
    TPlotView v = PlanView();
    // A point north of the origin lies towards the viewer when looking from the north.
    const TVec3 north{0, 10, 0}, east{10, 0, 0};
    TVec3 r;
    const auto depth = [&](TPlotCommand c, const TVec3& p) {
        const TViewAngles a = PresetAngles(c, v);
        TPlotView w = v;
        w.RotAngle = a.RotAngle;
        w.TiltAngle = a.TiltAngle;
        ViewPoint(w, p, r);
        return r.Z;
    };
    EXPECT_NEAR(depth(TPlotCommand::FromNorth, north), 10, kTol);
    EXPECT_NEAR(depth(TPlotCommand::FromSouth, north), -10, kTol);
    EXPECT_NEAR(depth(TPlotCommand::FromEast, east), 10, kTol);
    EXPECT_NEAR(depth(TPlotCommand::FromWest, east), -10, kTol);
    v.RotAngle = 40;
    EXPECT_EQ(PresetAngles(TPlotCommand::Elevation, v).RotAngle, 40);
    EXPECT_EQ(PresetAngles(TPlotCommand::Elevation, v).TiltAngle, 0);
    EXPECT_EQ(PresetAngles(TPlotCommand::Plan, v).TiltAngle, -90);
}

TEST(ViewTurn, TakesTheShorterWayAndEndsExactly) {
    TViewTurn turn({350, -90}, {20, 0}, 4);
    double last = 350;
    int frames = 0;
    TViewAngles a;
    while (turn.Active()) {
        a = turn.Next();
        ++frames;
        // Never passes through 180: the turn goes over north.
        EXPECT_TRUE(a.RotAngle >= 350 - kTol || a.RotAngle <= 20 + kTol) << a.RotAngle;
        last = a.RotAngle;
    }
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(last, 20);
    EXPECT_EQ(a.TiltAngle, 0);
}

TEST(PlotDrag, RotatesPansAndRestoresOnTheWayBack) {
    TPlotView v = PlanView();
    TPlotDrag drag;
    drag.Press(TDragKind::Rotate, 500, 400, v);
    EXPECT_FALSE(drag.Move(502, 401, v)); // under the threshold: still a click
    EXPECT_TRUE(drag.Move(540, 420, v));
    EXPECT_NEAR(v.RotAngle, 360 - 40 * kDragDegreesPerPixel, kTol);
    EXPECT_NEAR(v.TiltAngle, -90 + 20 * kDragDegreesPerPixel, kTol);
    EXPECT_TRUE(drag.Move(500, 0, v)); // tilt clamps
    EXPECT_EQ(v.TiltAngle, -90);
    EXPECT_TRUE(drag.Move(500, 400, v));
    EXPECT_NEAR(std::fmod(v.RotAngle, 360), 0, kTol);
    EXPECT_TRUE(drag.Release());

    const TViewLimits before = v.Limits;
    drag.Press(TDragKind::Pan, 500, 400, v);
    EXPECT_TRUE(drag.Move(600, 350, v)); // 100 pixels right and 50 up
    EXPECT_NEAR(v.Limits.West, before.West - 100 / v.ScaleX, kTol);
    EXPECT_NEAR(v.Limits.South, before.South - 50 / v.ScaleX, kTol);
    EXPECT_NEAR(v.Limits.East - v.Limits.West, before.East - before.West, kTol);
    drag.Press(TDragKind::Pan, 10, 10, v);
    EXPECT_FALSE(drag.Release()); // a press without movement is a click
}

TEST(WheelZoom, KeepsThePointUnderThePointer) {
    TPlotView v = PlanView();
    double x0, y0, x1, y1;
    ToWorld(v, 250, 600, x0, y0);
    ASSERT_TRUE(WheelZoom(v, 250, 600, WheelFactor(120)));
    ToWorld(v, 250, 600, x1, y1);
    EXPECT_NEAR(x0, x1, 1e-6);
    EXPECT_NEAR(y0, y1, 1e-6);
    EXPECT_NEAR(v.Limits.East - v.Limits.West, 85, 1e-9);
    ASSERT_TRUE(WheelZoom(v, 250, 600, WheelFactor(-120)));
    EXPECT_NEAR(v.Limits.East - v.Limits.West, 100, 1e-9);
    // Narrower than a metre is refused.
    v.Limits = {0, 1.1, 0, 1.1};
    SetToPCParams(v, 0, 0, 1.1, 1.1);
    EXPECT_FALSE(WheelZoom(v, 10, 10, 0.5));
    EXPECT_FALSE(WheelZoom(v, 10, 10, std::nan("")));
}

TEST(Measure, FiguresFromPositionsAndPathAlongTheLegs) {
    TKviste cave = SmallNetwork();
    const TStationIndex index(cave);
    // B (10, 0, 0) to D (20, 30, -5).
    const TMeasurement m = Measure(cave, index, 1, 3);
    EXPECT_NEAR(m.Horizontal, std::sqrt(100.0 + 900.0), kTol);
    EXPECT_NEAR(m.Straight, std::sqrt(100.0 + 900.0 + 25.0), kTol);
    EXPECT_NEAR(m.Bearing, std::atan2(10.0, 30.0) * 180 / M_PI, kTol);
    EXPECT_NEAR(m.Gradient, std::atan2(-5.0, std::sqrt(1000.0)) * 180 / M_PI, kTol);
    ASSERT_TRUE(m.Connected);
    // The loop's closing leg D - B is shorter than B - C - D.
    EXPECT_NEAR(m.PathLength, std::sqrt(100.0 + 900.0 + 25.0), kTol);
    // The closing shot stands for station B.
    EXPECT_NEAR(Measure(cave, index, 4, 2).PathLength, std::sqrt(125.0), kTol);
    EXPECT_EQ(Measure(cave, index, 2, 2).PathLength, 0);
    // Westwards is 270 degrees.
    EXPECT_NEAR(Measure(cave, index, 2, 1).Bearing, 270, kTol);

    // A shot from a station no shot reaches is not joined to the survey.
    cave.Lines.push_back(Tdatalinje{});
    cave.LineCount = 5;
    cave.Lines[5].FromName = str4("X");
    cave.Lines[5].ToName = str4("Y");
    cave.Lines[5].Pos = {0, 50, 0};
    const TStationIndex index2(cave);
    const TMeasurement lone = Measure(cave, index2, 1, 5);
    EXPECT_FALSE(lone.Connected);
    EXPECT_NE(MeasurementText(cave, 1, 5, lone).find("no path"), std::string::npos);
    EXPECT_FALSE(Measure(cave, index2, 0, 9).Connected); // lines out of range
}

TEST(Measure, NearestStationAndPicking) {
    TKviste cave = SmallNetwork();
    TPlotView v = PlanView(); // about 10 pixels per metre
    std::int32_t bx, by, cx, cy;
    ToScreen(v, 10, 0, bx, by);
    ToScreen(v, 20, 0, cx, cy);
    EXPECT_EQ(NearestStation(cave, v, cx, cy, 5), 2);
    EXPECT_EQ(NearestStation(cave, v, bx + 3, by - 4, 5), 4); // B twice: the later line wins
    EXPECT_EQ(NearestStation(cave, v, bx + 4, by - 4, 5), 0);
    TMeasureState s;
    EXPECT_FALSE(s.Pick(0));
    EXPECT_FALSE(s.Pick(2));
    EXPECT_TRUE(s.Pick(3));
    EXPECT_EQ(s.First, 2);
    EXPECT_EQ(s.Second, 3);
    EXPECT_FALSE(s.Pick(1)); // a third click starts again
    EXPECT_EQ(s.First, 1);
    EXPECT_EQ(s.Second, 0);
}

TEST(MatchStations, PrefixPatternCaseAndLimit) {
    TKviste cave = SmallNetwork(); // B, C, D, B
    cave.Lines[2].ToName = str4("c12");
    EXPECT_EQ(MatchStations(cave, "B", 10), (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(MatchStations(cave, "C1", 10), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(MatchStations(cave, "*2", 10), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(MatchStations(cave, "?", 10), (std::vector<std::int32_t>{1, 3, 4}));
    EXPECT_EQ(MatchStations(cave, "C", 10), (std::vector<std::int32_t>{2}));
    EXPECT_EQ(MatchStations(cave, "", 2), (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(MatchStations(cave, "C123", 10).empty());
}
