// The quick picture's raster lines and legs, and the depth colours.
#include "plot/QuickPicture.h"
#include "plot/DepthColours.h"
#include "plot/PlotRender.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TTestImage {
    std::vector<std::uint32_t> Pixels;
    TRasterImage Image;
    TTestImage(int w, int h) : Pixels(static_cast<std::size_t>(w * h), 0) {
        Image = {Pixels.data(), w, h, w};
    }
    std::uint32_t At(int x, int y) const {
        return Pixels[static_cast<std::size_t>(y * Image.Width + x)];
    }
    int Count(std::uint32_t p) const {
        int n = 0;
        for (std::uint32_t q : Pixels)
            n += q == p;
        return n;
    }
};

} // namespace

TEST(RasterLine, EndsInclusiveAndClippedToTheImage) {
    TTestImage t(20, 10);
    RasterLine(t.Image, 2, 3, 12, 3, 7);
    EXPECT_EQ(t.Count(7), 11);
    EXPECT_EQ(t.At(2, 3), 7u);
    EXPECT_EQ(t.At(12, 3), 7u);
    // A line far beyond the edges writes only inside, and the visible part lies on it.
    RasterLine(t.Image, -1000000, -1000000, 1000000, 1000000, 9);
    EXPECT_EQ(t.Count(9), 10);
    EXPECT_EQ(t.At(5, 5), 9u);
    RasterLine(t.Image, -5, -5, -1, 30, 4); // wholly outside
    EXPECT_EQ(t.Count(4), 0);
    RasterLine(t.Image, 0, 0, 0, 0, 5);
    EXPECT_EQ(t.At(0, 0), 5u);
}

TEST(QuickPicture, SameLegsAsTheDrawingPass) {
    TKviste cave;
    cave.Lines.assign(4, Tdatalinje{});
    cave.LineCount = 3;
    const auto set = [&](int i, const char* from, const char* to, TVec3 pos) {
        Tdatalinje& l = cave.Lines[static_cast<std::size_t>(i)];
        l.FromName = str4(from);
        l.ToName = str4(to);
        l.Pos = pos;
    };
    set(1, "A", "B", {10, 0, 0});
    set(2, "B", "C", {10, 5, 0});
    set(3, "Q", "D", {0, 5, 0});       // unlinked: no leg
    cave.Lines[2].Colour = 0x000000FF; // red as a pen colour
    cave.Lines[1].Visible = true;
    TPlotView v;
    InitPlotparameters(v);
    SetSurfaceArea(v, 100, 100);
    SetToPCParams(v, -1, -1, 19, 19); // 5 pixels per metre
    const TStationIndex index(cave);
    const std::vector<std::int32_t> from = FromLines(cave, index);
    TTestImage t(100, 100);
    TQuickPicture quick;
    quick.Build(cave, from, nullptr);
    ASSERT_TRUE(quick.BuiltFor(cave));
    quick.Project(v);
    EXPECT_NEAR(quick.MinX(), 0, 1e-9); // the start point
    EXPECT_NEAR(quick.MaxX(), 10, 1e-9);
    EXPECT_NEAR(quick.MaxY(), 5, 1e-9);
    quick.Draw(t.Image, v);
    std::int32_t sx, sy;
    ToScreen(v, 5, 0, sx, sy);
    EXPECT_EQ(t.At(sx, sy), PixelOf(kDefaultLegColour)); // start to B
    ToScreen(v, 10, 2, sx, sy);
    EXPECT_EQ(t.At(sx, sy), 0xFFFF0000u); // B to C in red
    ToScreen(v, 5, 5, sx, sy);
    EXPECT_EQ(t.At(sx, sy), 0u); // the unlinked shot draws nothing
    // Both ends land on the pixels the drawing pass gives them.
    ToScreen(v, 10, 5, sx, sy);
    EXPECT_NE(t.At(sx, sy), 0u);

    std::vector<std::uint32_t> colours(cave.Lines.size(), 0x00FF0000); // blue
    TTestImage u(100, 100);
    cave.Lines[2].Visible = false;
    quick.Build(cave, from, &colours);
    quick.Project(v);
    quick.Draw(u.Image, v);
    ToScreen(v, 5, 0, sx, sy);
    EXPECT_EQ(u.At(sx, sy), 0xFF0000FFu);
    ToScreen(v, 10, 2, sx, sy);
    EXPECT_EQ(u.At(sx, sy), 0u); // hidden line
    cave.LineCount = 2;
    EXPECT_FALSE(quick.BuiltFor(cave));
    cave.LineCount = 3;

    // Screen positions as the pass sets them: a hidden line keeps its from-station's point.
    SetScreenPositions(cave, from, v, true);
    ToScreen(v, 10, 0, sx, sy);
    EXPECT_EQ(cave.Lines[1].ScreenPos, (TScreenPoint{sx, sy}));
    EXPECT_EQ(cave.Lines[2].ScreenPos, (TScreenPoint{sx, sy}));
    ToScreen(v, 0, 5, sx, sy);
    EXPECT_EQ(cave.Lines[3].ScreenPos, (TScreenPoint{sx, sy}));
}

TEST(DepthColours, RampEndsLegsAndLegend) {
    EXPECT_EQ(DepthRampColour(0), 0x00FF0000u); // blue at the bottom
    EXPECT_EQ(DepthRampColour(1), 0x000000FFu); // red at the top
    EXPECT_EQ(DepthRampColour(-3), DepthRampColour(0));
    EXPECT_EQ(DepthRampColour(7), DepthRampColour(1));
    EXPECT_EQ(DepthRampColour(0.5), 0x0000FF00u); // green in the middle

    TKviste cave;
    cave.Lines.assign(3, Tdatalinje{});
    cave.LineCount = 2;
    cave.Lines[1].FromName = str4("A");
    cave.Lines[1].ToName = str4("B");
    cave.Lines[1].Pos = {0, 0, -100};
    cave.Lines[2].FromName = str4("B");
    cave.Lines[2].ToName = str4("C");
    cave.Lines[2].Pos = {0, 0, -200};
    const TDepthRange d = CaveDepthRange(cave);
    EXPECT_EQ(d.Low, -200);
    EXPECT_EQ(d.High, 0); // the start point
    const TStationIndex index(cave);
    const std::vector<std::uint32_t> c = DepthLegColours(cave, FromLines(cave, index));
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1], DepthRampColour(0.75)); // middle of the leg at -50
    EXPECT_EQ(c[2], DepthRampColour(0.25)); // at -150
}
