// Faults the fuzz targets found, each from its smallest input: a name, value or label that
// would make a written file read back as something else, or not at all.
#include "attributes/AttributeFile.h"
#include "model/FileIO.h"
#include "model/SurveyReader.h"
#include "model/SurveyWriter.h"
#include "plot/ClipPolygonFile.h"
#include "plot/HPGLWriter.h"
#include "plot/PlotRender.h"
#include "plot/RecordingCanvas.h"
#include "profile/Polygon2D.h"
#include "profile/ProfileCore.h"
#include "reduction/AdjustmentReport.h"
#include "reduction/Reduction.h"
#include "shell/GridCells.h"
#include "shell/TextEditLogic.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// One clock is handed to every read and write in these tests, so both sides of a round trip are
// given the same time.
const FixedClock kClock("01.02.2026 10:00:00");

// One shot A1-A2 with instrument 360 360 0 1.
TKviste OneShot() {
    // Shots are used from index 1, so two entries hold the one shot and entry 0 stays default.
    TKviste cave;
    cave.CaveName = "Hule";
    cave.Lines.assign(2, Tdatalinje{});
    cave.LineCount = 1;
    cave.Lines[1].FromName = str4("A1");
    cave.Lines[1].ToName = str4("A2");
    cave.Lines[1].Length = 5;
    return cave;
}

TPolyGon Box(double x0, double y0, double x1, double y1) {
    TPolyGon p;
    p.WPts = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    // The pixel corners stay one 10 by 10 square whatever world corners are passed; the tests vary
    // only the world coordinates.
    p.Pts = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    p.Count = 4;
    p.Name = "Box";
    UpdatePolyGon(p);
    return p;
}

// Text between the first and second CRLF: for "a\r\nbc\r\n", a is 3 and the result is "bc".
std::string SecondLine(const std::string& text) {
    const std::size_t a = text.find("\r\n") + 2;
    return text.substr(a, text.find("\r\n", a) - a);
}

} // namespace

TEST(HostileInput, TextEditorRefusesFromNamesThatStartAnotherLine) {
    // Each name begins with a character that, at the start of a data line, makes the line read as
    // something other than a shot; a from name opens the line and is refused, while the same text
    // as a to name is taken.
    for (const char* name : {"$3", ";A", "#1", "@"}) {
        const TNameCommit c = CommitName(name, false, "");
        EXPECT_TRUE(c.Refused) << name;
        EXPECT_NE(c.Reason.find("may not begin with"), std::string::npos) << c.Reason;
        EXPECT_FALSE(CommitName(name, false, "", false).Refused) << "a to name may: " << name;
    }
    // Only the first character counts: "A$" passes.
    EXPECT_FALSE(CommitName("A$", false, "").Refused);
    // With the prefix put in front the name is harmless.
    EXPECT_FALSE(CommitName(";A", true, "KV").Refused);

    // A prefix goes in front of names, so a prefix that itself starts with such a character is
    // refused, and with a reason; "K#" starts with a letter.
    EXPECT_FALSE(ChoosePrefix("#").Accepted);
    EXPECT_FALSE(ChoosePrefix("#").Reason.empty());
    EXPECT_TRUE(ChoosePrefix("K#").Accepted);

    // A to name ";A" carried into the next line's from field.
    Tdatalinje line;
    line.FromName = str4(";A");
    line.ToName = str4("A003");
    // The whole-line check catches a name that passed as a to name once it stands in the from
    // field.
    EXPECT_FALSE(DataLineRefusal(line).empty());
    line.FromName = str4("A002");
    EXPECT_TRUE(DataLineRefusal(line).empty());
}

TEST(HostileInput, ProfileBlockRefusesSuchStationNamesAndFarNodes) {
    const TPolyGon box = Box(-1, -1, 1, 1);
    for (const char* name : {";X", "#1", "$2", "@A"}) {
        // Where the refusal is not empty, the block builder gives no lines at all.
        EXPECT_FALSE(DataFileBlockRefusal(name, 0, box).empty()) << name;
        EXPECT_TRUE(DataFileBlock(name, 0, box).empty()) << name;
    }
    EXPECT_TRUE(DataFileBlockRefusal("A1", 0, box).empty());

    // Squares of such nodes overflow; the distance does not.
    const TPolyGon far = Box(0, 0, 2e154, 2e154);
    double d = 0, a = 0;
    NodeToScan(2e154, 2e154, d, a);
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_DOUBLE_EQ(a, 45);
    const std::vector<std::string> block = DataFileBlock("A1", 0, far);
    ASSERT_EQ(block.size(), 8u);
    for (const std::string& l : block)
        EXPECT_EQ(l.find("inf"), std::string::npos) << l;
    // Here even the distance, about 2.12e308, cannot be held, so the polygon is refused.
    const TPolyGon beyond = Box(0, 0, 1.5e308, 1.5e308);
    EXPECT_FALSE(DataFileBlockRefusal("A1", 0, beyond).empty());
}

TEST(HostileInput, GridRefusesValuesTheFileCannotHoldAndTheWriterNeverWritesThem) {
    TKviste cave = OneShot();
    TGridEdits edits;
    edits.Set(1, kColCompass, "5e305");
    edits.Set(1, kColLength, "5e305"); // a length of unit 1 can be held
    // Only the compass cell fails, so exactly one error names its column and row; the length cell
    // is still applied.
    const TGridUpdateResult r = UpdateCaveFromGrid(cave, 10, edits);
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0], "Conversion error at col theta & row 1");
    EXPECT_EQ(cave.Lines[1].Compass, 0);
    EXPECT_EQ(cave.Lines[1].Length, 5e305);
    EXPECT_NE(edits.Find(1, kColCompass), nullptr); // still held, as a non-number is

    std::string header2 = "";
    const std::string text = SurveyFileText(cave, header2, kClock);
    TKviste back;
    std::string h2, log;
    // The accepted length of 5e305 is written in a form the reader takes back.
    EXPECT_TRUE(ReadSurveyText(text, "x.grt", back, h2, kClock, log).Ok);

    // The value the grid refused is put in directly, past the grid.
    cave.Lines[1].Compass = 5e305;
    EXPECT_THROW(SurveyFileText(cave, header2, kClock), TUnwritableShot);
    TempDir dir;
    // The file writer refuses the same shot with a reason naming the shot, its stations and the
    // reading, and no file is left at the path.
    const TWriteResult w = WriteSurveyFile(dir.File("x.grt"), cave, header2, kClock);
    EXPECT_FALSE(w.Ok);
    EXPECT_NE(w.Reason.find("shot 1 (A1 A2): the compass reading 5e+305"), std::string::npos)
        << w.Reason;
    EXPECT_FALSE(FileExists(dir.File("x.grt")));

    cave.Lines[1].Compass = 0;
    // A from name the text editor refuses is refused by the writer too.
    cave.Lines[1].FromName = str4("$3");
    EXPECT_THROW(SurveyFileText(cave, header2, kClock), TUnwritableShot);
}

TEST(HostileInput, ClipPolygonSavesTwiceTheSameAndRefusesHugeCoordinates) {
    const TPolyGon box = Box(0, 0, 1000.004, 1000.004);
    // The saved text must read back and save again to the same bytes.
    const std::string first = ClipPolyText(box, "Hule");
    EXPECT_EQ(SecondLine(first), "4 1000000.0 4000.0 Box");
    TPolyGon back;
    ASSERT_TRUE(ReadClipPolyText(first, back).Ok);
    EXPECT_EQ(ClipPolyText(back, "Hule"), first);

    const std::string huge = "1  Clip\r\n1 0 0 Box\r\n0 0 2e154 0 0\r\n";
    // Reading stops at the third line, whose world X is too large, and the reason quotes the value
    // as written.
    const TClipFileResult r = ReadClipPolyText(huge, back);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Line, 3);
    EXPECT_NE(r.Reason.find("world X \"2e154\""), std::string::npos) << r.Reason;

    const TPolyGon far = Box(0, 0, 2e154, 2e154);
    // A polygon that reads back cannot be built from such coordinates either, so it is refused
    // before a file is opened.
    EXPECT_FALSE(ClipPolyRefusal(far).empty());
    TempDir dir;
    EXPECT_FALSE(WriteClipPolyFile(dir.File("x.pcl"), far, "Hule").Ok);
    EXPECT_FALSE(FileExists(dir.File("x.pcl")));
}

TEST(HostileInput, PlotterLabelsHoldNoControlCharacters) {
    TempDir dir;
    THPGLWriter w;
    std::string reason;
    ASSERT_TRUE(w.OpenHPGLFile(dir.File("x.plt"), reason)) << reason;
    // In HP-GL a label runs until character 3, so an embedded 3 or a line break would end it early
    // and let the rest be read as commands; each control character comes out as a space, and only
    // the writer's own terminator closes the label.
    w.HPGLLabel(12,
                "A\x03"
                "B \x03;;\r\nPD",
                0, 0);
    ASSERT_TRUE(w.CloseHPGL(reason)) << reason;
    const std::string text = ReadFileBytes(dir.File("x.plt"));
    EXPECT_NE(text.find("\r\nLBA B  ;;  PD\x03;;\r\n"), std::string::npos) << text;
}

TEST(HostileInput, ScreenGridFarFromTheOriginDrawsNoUnplaceableLines) {
    TPlotView v;
    InitPlotparameters(v);
    v.VpRight = 1000;
    v.VpBottom = 1000;
    // Near 3e17 adjacent doubles are 64 apart, so 3e17 - 0.5 and 3e17 + 0.5 are one value and the
    // window has no height in y; the grid must still finish in a bounded number of drawing calls.
    SetToPCParams(v, -0.5, 3e17 - 0.5, 0.5, 3e17 + 0.5);
    TRecordingCanvas c;
    TPlotColorTable colors;
    SetPlotColors(colors);
    TegnGrid(c, v, colors, -0.5, 3e17 + 0.5, 0.5, 3e17 - 0.5);
    EXPECT_LT(c.Calls.size(), 1000u);
}

TEST(HostileInput, PolygonMovesStopAtThePixelRange) {
    TPolyGon p;
    p.Pts = {{std::numeric_limits<std::int32_t>::max() - 5, 0}, {0, 0}};
    p.Count = 2;
    // Ten more would pass the largest int32, so the whole move is left undone; a move of 5 then
    // reaches the largest value exactly and applies to every point.
    MovePolyGon(10, 0, p);
    EXPECT_EQ(p.Pts[0].X, std::numeric_limits<std::int32_t>::max() - 5);
    MovePolyGon(5, -3, p);
    EXPECT_EQ(p.Pts[0].X, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(p.Pts[1].Y, -3);
}

TEST(HostileInput, AttributeLinesAfterTheSetsAreReported) {
    TAttriButList sets;
    // Lines after the blank line that ends the sets are not read but are named in a warning from
    // their line on; blanks and spaces there draw none.
    TAttributeFileResult r = ParseAttributeText("0\r\n\r\nSet 2\r\n", "x.atr", sets);
    EXPECT_TRUE(r.Ok);
    EXPECT_NE(r.Warning.find("from line 3 on"), std::string::npos) << r.Warning;
    r = ParseAttributeText("0\r\n  \r\n", "x.atr", sets);
    EXPECT_TRUE(r.Ok);
    EXPECT_TRUE(r.Warning.empty());
}

TEST(HostileInput, AdjustmentReportShowsTheNormOfHugeMisclosures) {
    const TKviste cave = OneShot();
    TAdjustment a;
    a.Ok = true;
    TTraverse t;
    t.Lines = {1};
    t.FromName = str4("A1");
    t.ToName = str4("A2");
    // The norm is 5e300, but the sum of squares, 2.5e601, overflows a double, so the report must
    // not compute it directly.
    t.Misclosure = Eigen::Vector3d(3e300, 4e300, 0);
    a.Traverses.push_back(t);
    const std::string text = AdjustmentReportText(cave, a, TAdjustmentSettings{}, "x.grt", kClock);
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
}

TEST(HostileInput, AdjustmentRefusesALoopOfShotsNear1e300) {
    TKviste cave;
    std::string header2, log;
    ASSERT_TRUE(
        ReadSurveyText(ReadFileBytes(SourcePath("tests/fuzz/seeds/Adjustment/huge_loop.grt")),
                       "x.grt", cave, header2, kClock, log)
            .Ok);
    ComputeLegVectors(cave);
    LinkStations(cave);
    // The file reads without complaint; it is the adjustment that reports not Ok and gives a
    // message.
    const TAdjustment a = AdjustNetwork(cave, TAdjustmentSettings{});
    EXPECT_FALSE(a.Ok);
    EXPECT_NE(a.Message.find("too large"), std::string::npos) << a.Message;
}
