// Paper maps: round scales and bar lengths, the sheets of a large map, north on the page.
#include "plot/PaperLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

constexpr double kMmTol = 1e-9;

TEST(PaperLayout, RoundScalesAndBars) {
    EXPECT_EQ(RoundScaleUp(480), 500);
    EXPECT_EQ(RoundScaleUp(500), 500);
    EXPECT_EQ(RoundScaleUp(501), 1000);
    EXPECT_EQ(RoundScaleUp(1001), 2000);
    EXPECT_EQ(RoundScaleUp(2100), 2500);
    EXPECT_EQ(RoundScaleUp(0.3), 1);
    EXPECT_EQ(RoundBarLength(57), 50);
    EXPECT_EQ(RoundBarLength(49.9), 20);
    EXPECT_EQ(RoundBarLength(10), 10);
    EXPECT_EQ(RoundBarLength(0.7), 0.5);
    EXPECT_EQ(RoundBarLength(0), 1); // nothing to measure still gives a bar
}

TEST(PaperLayout, SheetsByNameAndChecks) {
    TPaperSheet s;
    ASSERT_TRUE(PaperSheetByName("a3", s));
    EXPECT_EQ(s.WidthMm, 297);
    EXPECT_EQ(s.HeightMm, 420);
    ASSERT_TRUE(PaperSheetByName("Letter", s));
    EXPECT_NEAR(s.WidthMm, 215.9, kMmTol);
    EXPECT_FALSE(PaperSheetByName("B5", s));
    TPaperSettings p;
    EXPECT_EQ(CheckPaperSettings(p), "");
    p.MarginMm = 60;
    EXPECT_NE(CheckPaperSettings(p), "");
    p.MarginMm = 10;
    p.Scale = 0.5;
    EXPECT_NE(CheckPaperSettings(p), "");
}

// A fit picks the round scale that holds the cave; the map area keeps its millimetres exactly.
TEST(PaperLayout, FitOnOneSheet) {
    TPaperSettings p; // A4 portrait, margins 10 mm
    p.Landscape = true;
    std::string reason;
    const TPaperPlan plan = PlanPaperMap(p, -100, 100, -20, 20, reason);
    ASSERT_EQ(reason, "");
    EXPECT_NEAR(plan.PageWidthMm, 297, kMmTol);
    EXPECT_NEAR(plan.PageHeightMm, 210, kMmTol);
    // 200 m across 277 mm less padding needs 1:745 or more: 1:1000.
    EXPECT_EQ(plan.Scale, 1000);
    ASSERT_EQ(plan.Tiles.size(), 1u);
    EXPECT_FALSE(plan.HasIndex);
    const TViewLimits& l = plan.Tiles[0].Limits;
    EXPECT_NEAR(l.East - l.West, plan.Map.Width * plan.Scale / 1000, 1e-9);
    EXPECT_NEAR(l.North - l.South, plan.Map.Height * plan.Scale / 1000, 1e-9);
    EXPECT_NEAR((l.East + l.West) / 2, 0, 1e-9);

    // The view of the sheet draws 1:1000: 10 m is 10 mm of paper.
    TPlotView view;
    SetPaperView(view, plan, l);
    EXPECT_NEAR(view.ScaleX * 10, PaperUnits(10), 1e-6);
}

// At a fixed scale a large map becomes overlapping sheets that together hold it all, and an
// index; a scale that would need a mountain of paper is refused.
TEST(PaperLayout, SheetsOverlapAndCoverTheMap) {
    TPaperSettings p;
    p.Scale = 500;
    std::string reason;
    // A4 portrait: the map is 190 mm wide (95 m at 1:500); 300 m by 100 m needs 4 by 2 sheets.
    const TPaperPlan plan = PlanPaperMap(p, 0, 300, 0, 100, reason);
    ASSERT_EQ(reason, "");
    EXPECT_EQ(plan.Columns, 4);
    EXPECT_EQ(plan.Rows, 1); // 253 mm of map height hold 126 m
    ASSERT_EQ(plan.Tiles.size(), std::size_t(plan.Columns * plan.Rows));
    EXPECT_TRUE(plan.HasIndex);
    const double overlap = p.OverlapMm * 0.5; // metres
    double west = 1e9, east = -1e9, south = 1e9, north = -1e9;
    for (std::size_t i = 0; i < plan.Tiles.size(); ++i) {
        const TPaperTile& t = plan.Tiles[i];
        west = std::min(west, t.Limits.West);
        east = std::max(east, t.Limits.East);
        south = std::min(south, t.Limits.South);
        north = std::max(north, t.Limits.North);
        if (t.Column > 0) { // the neighbour to the west shares the overlap
            EXPECT_NEAR(plan.Tiles[i - 1].Limits.East - t.Limits.West, overlap, 1e-9);
        }
    }
    EXPECT_LT(west, 0);
    EXPECT_GT(east, 300);
    EXPECT_LT(south, 0);
    EXPECT_GT(north, 100);
    // The index shows every sheet.
    EXPECT_LE(plan.IndexLimits.West, west);
    EXPECT_GE(plan.IndexLimits.East, east);

    // A point marks the sheets that show it: two in the overlap, one elsewhere.
    std::vector<char> used(plan.Tiles.size(), 0);
    const TViewLimits& first = plan.Tiles[0].Limits;
    MarkTiles(plan, first.East - 1, first.North - 1, first.East - 1, first.North - 1, used);
    EXPECT_EQ(used[0] + used[1], 2);
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), 2);
    used.assign(used.size(), 0);
    MarkTiles(plan, first.West + 1, first.North - 1, first.West + 1, first.North - 1, used);
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), 1);
    MarkTiles(plan, -1e6, -1e6, -1e6 + 1, -1e6 + 1, used); // far away: none
    EXPECT_EQ(std::count(used.begin(), used.end(), 1), 1);

    p.Scale = 1;
    PlanPaperMap(p, 0, 5000, 0, 5000, reason);
    EXPECT_NE(reason.find("choose a smaller scale"), std::string::npos) << reason;
}

// North follows the view's turn; looking along the north axis there is none to show.
TEST(PaperLayout, NorthFollowsTheTurn) {
    TPlotView view;
    InitPlotparameters(view);
    double dx = 0, dy = 0;
    ASSERT_TRUE(NorthOnPage(view, dx, dy));
    EXPECT_NEAR(dx, 0, 1e-9);
    EXPECT_NEAR(dy, -1, 1e-9); // up the page
    view.RotAngle = 90;
    ASSERT_TRUE(NorthOnPage(view, dx, dy));
    EXPECT_NEAR(std::fabs(dx), 1, 1e-9); // sideways
    EXPECT_NEAR(dy, 0, 1e-9);
    view.RotAngle = 0;
    view.TiltAngle = 0; // an elevation looking north
    EXPECT_FALSE(NorthOnPage(view, dx, dy));
}

// What a drawing must hold: the walls reach beyond the stations.
TEST(PaperLayout, DrawingExtentHoldsTheWalls) {
    TKviste cave;
    cave.Lines.assign(2, Tdatalinje{});
    cave.LineCount = 1;
    cave.Lines[1].Pos = {10, 0, 0};
    cave.Lines[1].RightWall = {10, -3};
    cave.Lines[1].LeftWall = {10, 3};
    TPlotView view;
    InitPlotparameters(view);
    const TViewLimits stations = DrawingExtent(cave, view, false);
    const TViewLimits walls = DrawingExtent(cave, view, true);
    EXPECT_NEAR(stations.North - stations.South, 0, 1e-9);
    EXPECT_NEAR(walls.North - walls.South, 6, 1e-9);
    EXPECT_NEAR(walls.East - walls.West, 10, 1e-9); // the start point at 0 counts
}

// The misclosure key: always inside the map area, never on the strip with the scale bar and
// title block, in the corner the drawn stations leave freest.
TEST(PaperLayout, KeyGoesToTheFreestCornerOfTheMap) {
    for (const bool landscape : {false, true}) {
        TPaperSettings s;
        s.Landscape = landscape;
        std::string reason;
        const TPaperPlan plan = PlanPaperMap(s, 0, 100, 0, 100, reason);
        ASSERT_EQ(reason, "");
        const TPaperRect& m = plan.Map;
        const double w = 50, h = 20;
        // Stations (canvas units) crowding the given corners of the map.
        auto crowd = [&](std::initializer_list<int> corners) {
            TKviste cave;
            cave.Lines.assign(1, Tdatalinje{});
            for (const int c : corners)
                for (int k = 0; k < 5 + c; ++k) {
                    const double x = c % 2 ? m.Left + m.Width - 10 - k : m.Left + 10 + k;
                    const double y = c / 2 ? m.Top + m.Height - 8 : m.Top + 8;
                    Tdatalinje l;
                    l.ScreenPos = {PaperUnits(x), PaperUnits(y)};
                    cave.Lines.push_back(l);
                }
            cave.LineCount = static_cast<std::int32_t>(cave.Lines.size()) - 1;
            return PlaceSheetKey(plan, w, h, cave);
        };
        auto corner = [&](const TPaperRect& r) {
            EXPECT_GE(r.Left, m.Left);
            EXPECT_GE(r.Top, m.Top);
            EXPECT_LE(r.Left + r.Width, m.Left + m.Width);
            EXPECT_LE(r.Top + r.Height, m.Top + m.Height); // above the strip
            EXPECT_LE(r.Top + r.Height, plan.Strip.Top);
            EXPECT_NEAR(r.Width, w, kMmTol);
            EXPECT_NEAR(r.Height, h, kMmTol);
            return (r.Left > m.Left + m.Width / 2 ? 1 : 0) + (r.Top > m.Top + m.Height / 2 ? 2 : 0);
        };
        EXPECT_EQ(corner(crowd({})), 0);           // a tie: the top left
        EXPECT_EQ(corner(crowd({0})), 1);          // the top right
        EXPECT_EQ(corner(crowd({0, 1})), 2);       // the bottom left
        EXPECT_EQ(corner(crowd({0, 1, 2})), 3);    // the bottom right
        EXPECT_EQ(corner(crowd({0, 1, 2, 3})), 0); // the fewest stations: 5 top left
        // A key larger than the map is cut to it and stays off the strip.
        TKviste empty;
        const TPaperRect big = PlaceSheetKey(plan, 1000, 1000, empty);
        EXPECT_LE(big.Top + big.Height, plan.Strip.Top);
        EXPECT_LE(big.Left + big.Width, m.Left + m.Width);
    }
}
