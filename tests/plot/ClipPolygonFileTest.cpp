// The clip polygon file: exact text, read-back, and every broken file named by its line.
#include "plot/ClipPolygonFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Three nodes whose stored area and perimeter deliberately disagree with the nodes, so the written
// header can only come from recomputing; the first X has a third decimal that the two-decimal
// fields drop, and the third X is wide enough to fill its field.
TPolyGon Lake() {
    TPolyGon g;
    g.Pts = {{10, 20}, {110, 20}, {60, 95}};
    g.WPts = {{1.005, -2.5, 7.5}, {11, -2.5, 7.5}, {-1234567.891, 5.25, 7.5}};
    g.Count = 3;
    g.Area = 412.25;
    g.Perimeter = 33.333;
    g.Name = "Lake";
    g.Closed = true;
    return g;
}

} // namespace

// Worked example for the header: the nodes as written give a base of 11.00 - 1.00 = 10 m at Y
// -2.50 and a height of 7.75 m to Y 5.25, so the area is 10 * 7.75 / 2 = 38.75, printed as 38.8.
TEST(ClipPolygonFile, WritesTheExactText) {
    EXPECT_EQ(ClipPolyText(Lake(), "Testhola"),
              "1  Clip Polygon File for Testhola\r\n"
              // Area and perimeter of the nodes as written, as the reader will compute them.
              "3   38.8 2469157.8 Lake\r\n"
              "10 20       1.00     -2.50      7.50\r\n"
              "110 20      11.00     -2.50      7.50\r\n"
              // A coordinate that fills its field keeps a blank before it.
              "60 95 -1234567.89      5.25      7.50\r\n");
    EXPECT_EQ(ClipPolyFileName("/data/Hola.grt"), "/data/Hola.pcl");
}

TEST(ClipPolygonFile, ReadBackKeepsNodesAndName) {
    TempDir dir;
    const std::string path = dir.File("hola.pcl");
    ASSERT_TRUE(WriteClipPolyFile(path, Lake(), "Testhola").Ok);
    // Each cycle reads what the previous write produced and writes it again, so any drift from
    // text to polygon and back would build up over the three rounds.
    for (int cycle = 0; cycle < 3; ++cycle) { // the name gains no blank
        TPolyGon g;
        const TClipFileResult r = ReadClipPolyFile(path, g);
        ASSERT_TRUE(r.Ok) << r.Reason;
        EXPECT_EQ(g.Name, "Lake");
        EXPECT_EQ(g.Pts, Lake().Pts);
        ASSERT_EQ(g.WPts.size(), 3u);
        // Only two decimals were written, so -1234567.891 comes back as -1234567.89.
        EXPECT_NEAR(g.WPts[2].X, -1234567.89, 1e-9);
        EXPECT_EQ(g.WPts[0].Z, 7.5);
        EXPECT_TRUE(g.Closed && g.Loaded);
        // The bounds come from the screen points: X from 10 to 110 and Y from 20 to 95.
        EXPECT_EQ(g.Bounds, (TPolyRect{10, 20, 110, 95}));
        ASSERT_TRUE(WriteClipPolyFile(path, g, "Testhola").Ok);
    }
}

TEST(ClipPolygonFile, SeveralPolygonsKeepTheLastAndNamesKeepTheirBlanks) {
    TPolyGon g;
    // The header says two polygons and the rest of its line is skipped, line endings are mixed,
    // and the last node uses signed, exponent and leading-dot numbers, which read as -30, 4.5 and
    // 0.5.
    const std::string text = "2 rest ignored\n"
                             "1 1.0 2.0 First\n"
                             "5 6 1.0 2.0 3.0\r\n"
                             "2 0 0   Two  blanks \n"
                             "1 2 3 4 5\n"
                             "3 4 -3e1 +4.5 .5\n";
    const TClipFileResult r = ReadClipPolyText(text, g);
    ASSERT_TRUE(r.Ok) << r.Reason;
    EXPECT_EQ(g.Count, 2);
    // One blank separates the perimeter from the name; the other two leading blanks and the
    // trailing one stay part of the name.
    EXPECT_EQ(g.Name, "  Two  blanks ");
    EXPECT_EQ(g.WPts[1], (TWPoint{-30, 4.5, 0.5}));
}

// Case names the instantiated test, Text is the whole file, and Line is the line the reader must
// report.
struct BadFile {
    const char* Case;
    const char* Text;
    std::int32_t Line;
    const char* Reason; // the start of it
};

class ClipPolygonBadFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(ClipPolygonBadFile, NamesTheLineAndLeavesThePolygon) {
    TPolyGon g = Lake();
    const TClipFileResult r = ReadClipPolyText(GetParam().Text, g);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Line, GetParam().Line);
    // rfind at position 0 succeeds only when Reason begins with the expected text.
    EXPECT_EQ(r.Reason.rfind(GetParam().Reason, 0), 0u) << r.Reason;
    // Every checked field must still hold Lake's values, so a failed read never half-fills the
    // polygon.
    EXPECT_EQ(g.Pts, Lake().Pts);
    EXPECT_EQ(g.WPts, Lake().WPts);
    EXPECT_EQ(g.Name, "Lake");
    EXPECT_EQ(g.Area, 412.25);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipPolygonBadFile,
    ::testing::Values(
        BadFile{"empty", "", 1, "the file is empty"},
        BadFile{"text_count", "one\r\n", 1, "the number of polygons \"one\""},
        BadFile{"negative_polygons", "-1\r\n", 1, "the number of polygons \"-1\""},
        BadFile{"too_many_polygons", "99999999999\r\n", 1, "the number of polygons"},
        BadFile{"missing_header", "1 x\r\n", 2, "the file ends where polygon 1 of 1"},
        BadFile{"huge_count", "1\r\n2147483647 1 2 Big\r\n1 2 3 4 5\r\n", 4,
                "the file ends after 1 of 2147483647 node lines"},
        BadFile{"negative_count", "1\r\n-3 1 2 N\r\n", 2, "the node count \"-3\""},
        BadFile{"text_area", "1\r\n3 big 2 N\r\n", 2, "the area \"big\""},
        BadFile{"inf_perimeter", "1\r\n3 1 inf N\r\n", 2, "the perimeter \"inf\""},
        BadFile{"truncated_node", "1\r\n2 1 2 N\r\n1 2 3 4 5\r\n1 2 3\r\n", 4, "the world Y \"\""},
        BadFile{"real_screen_x", "1\r\n1 1 2 N\r\n1.5 2 3 4 5\r\n", 3, "the screen X \"1.5\""},
        BadFile{"second_polygon_short", "2\r\n1 1 2 A\r\n1 2 3 4 5\r\n", 4,
                "the file ends where polygon 2 of 2"}),
    [](const auto& info) { return std::string(info.param.Case); });

TEST(ClipPolygonFile, MissingDirectoryAndFailedWrite) {
    TempDir dir;
    TPolyGon g = Lake();
    TClipFileResult r = ReadClipPolyFile(dir.File("none.pcl"), g);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Line, 0);
    std::filesystem::create_directory(dir.File("dir.pcl"));
    r = ReadClipPolyFile(dir.File("dir.pcl"), g);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(ClipFileMessage(dir.File("dir.pcl"), r), dir.File("dir.pcl") + ": is a directory");
    EXPECT_EQ(g.Name, "Lake");

    // Writing over a directory fails and says so; into a missing directory as well.
    EXPECT_FALSE(WriteClipPolyFile(dir.File("dir.pcl"), g, "x").Ok);
    EXPECT_FALSE(WriteClipPolyFile(dir.File("no/such.pcl"), g, "x").Ok);
    // A failed write leaves the old file as it was.
    const std::string path = dir.File("old.pcl");
    WriteFileBytes(path, "old");
    // Only the folder's own permissions change here; old.pcl keeps the ones it was created with.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    const bool denied = !WriteClipPolyFile(path, g, "x").Ok;
    // Write access is restored straight after the write and before any check, so the temporary
    // folder can still be removed.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_all);
    if (denied) { // root may write anywhere
        EXPECT_EQ(ReadFileBytes(path), "old");
    }
}
