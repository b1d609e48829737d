// Survex import: the supported subset against cavern's positions, the order the model needs,
// notes, refusals that name file, line and command, and the names coming back on export.
#include "model/SurvexExport.h"
#include "model/SurveyImport.h"
#include "reduction/Reduction.h"
#include "support/CavernRun.h"
#include "support/TestSupport.h"

namespace {

// Every position comparison in this file, on import and again after export, passes when the
// distance is below this bound.
constexpr double kCavernTol = 0.01; // metres: cavern's file holds centimetres

// One import's outputs are kept together, so each test works on its own fresh model and name map.
struct TImported {
    TKviste Cave;
    TStationNameMap Map;
    TImportResult Result;
};

// ImportSurveyFile fills the cave and map held by t, and its result says whether they may be used.
TImported Import(const std::string& file) {
    TImported t;
    t.Result = ImportSurveyFile(file, t.Cave, t.Map);
    return t;
}

// The reduced position of every imported station by its original name.
std::map<std::string, TVec3> Positions(TKviste& cave, const TStationNameMap& map) {
    // Leg vectors must exist before LinkStations can place stations. LinkStations returns the
    // names it could not link, and gtest evaluates the streamed front() only on failure, so it is
    // never called on an empty vector.
    ComputeLegVectors(cave);
    const std::vector<std::string> unlinked = LinkStations(cave);
    EXPECT_TRUE(unlinked.empty()) << unlinked.front();
    const TStationIndex index(cave);
    std::map<std::string, TVec3> out;
    for (std::size_t k = 0; k < map.Size(); ++k) {
        // The map pairs each padded model name with the name written in the .svx file. Positions
        // are keyed by the original so they can be matched with cavern's node names, and a line
        // number of 0 means the station was not reached.
        const std::int32_t line = index.FirstLineTo(map.Names()[k]);
        EXPECT_NE(line, 0) << map.Originals()[k];
        if (line != 0)
            out[map.Originals()[k]] = cave.Lines[static_cast<std::size_t>(line)].Pos;
    }
    return out;
}

// Writes the text as the bytes of a new file in dir and returns its path; the tests pass CRLF line
// ends.
std::string WriteSvx(const TempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    WriteFileBytes(path, text);
    return path;
}

} // namespace

// The station count is checked against cavern's node count, and each cavern node must be found
// within tolerance, so the two sets of stations match one to one.
TEST(SurvexImport, NestedSubsetGivesCavernsPositions) {
    if (!HaveCavern())
        GTEST_SKIP() << "cavern is not installed";
    const std::string file = TestDataPath("interchange/nested.svx");
    TImported t = Import(file);
    ASSERT_TRUE(t.Result.Ok) << t.Result.Message;
    EXPECT_EQ(t.Cave.CaveName, "Nested test cave");
    EXPECT_EQ(t.Map.Size(), 15u);
    TempDir dir;
    const TCavernRun run = RunCavern(file, dir.Path());
    ASSERT_TRUE(run.Clean()) << run.Output;
    const std::map<std::string, TVec3> here = Positions(t.Cave, t.Map);
    ASSERT_EQ(here.size(), run.Nodes.size());
    for (const auto& [name, p] : run.Nodes) {
        const auto it = here.find(name);
        ASSERT_NE(it, here.end()) << name;
        EXPECT_LT(Distance(it->second, p), kCavernTol) << name << " " << it->second << " " << p;
    }

    // Exported again, the stations carry their original names and cavern places them the same.
    const std::string back = dir.File("back.svx");
    // Setting Map makes the writer use the original station names, which lets cavern's second run
    // be compared name by name with the first.
    TInterchangeOptions o;
    o.Map = &t.Map;
    ASSERT_TRUE(WriteSurvexFile(back, t.Cave, o).Ok);
    // A second directory keeps the second run's output apart from the first run's.
    TempDir dir2;
    const TCavernRun again = RunCavern(back, dir2.Path());
    ASSERT_TRUE(again.Clean()) << again.Output;
    ASSERT_EQ(again.Nodes.size(), run.Nodes.size());
    for (const auto& [name, p] : run.Nodes) {
        ASSERT_EQ(again.Nodes.count(name), 1u) << name;
        EXPECT_LT(Distance(again.Nodes.at(name), p), kCavernTol) << name;
    }
}

TEST(SurvexImport, ShotsAreOrderedFromTheFixAndTurnedRound) {
    TempDir dir;
    // The fix is in the middle, and the first shot leads towards it.
    const std::string file = WriteSvx(dir, "order.svx",
                                      "x y 10 90 0\r\n"
                                      "*fix y 5 5 5\r\n"
                                      "y z 10 0 -30 ; a comment\r\n"
                                      "*sd tape 0.1 metres\r\n"
                                      "*flags splay\r\n"
                                      "z w 3 0 0\r\n"
                                      "*flags not splay\r\n"
                                      "z . 2 0 0\r\n");
    TImported t = Import(file);
    ASSERT_TRUE(t.Result.Ok) << t.Result.Message;
    ASSERT_EQ(t.Cave.LineCount, 3);
    EXPECT_EQ(t.Cave.Lines[1].FromName, str4("y   "));
    EXPECT_EQ(t.Cave.Lines[1].ToName, str4("y   "));
    EXPECT_EQ(t.Cave.StartPos, (TVec3{5, 5, 5}));
    // x y read at 90 degrees becomes y x at 270.
    EXPECT_EQ(t.Cave.Lines[2].ToName, str4("x   "));
    EXPECT_DOUBLE_EQ(t.Cave.Lines[2].Compass, 270);
    EXPECT_EQ(t.Cave.Lines[3].ToName, str4("z   "));
    EXPECT_DOUBLE_EQ(t.Cave.Lines[3].Clino, -30);
    const std::map<std::string, TVec3> p = Positions(t.Cave, t.Map);
    EXPECT_NEAR(p.at("x").X, -5, 1e-9);
    // Notes for what the model does not keep: the weights and both splays.
    ASSERT_EQ(t.Result.Notes.size(), 2u);
    EXPECT_NE(t.Result.Notes[0].find("order.svx:4: *sd: ignored"), std::string::npos);
    EXPECT_NE(t.Result.Notes[1].find("2 splay shots"), std::string::npos);
}

// One refusal case: Case names the instance, File lies under the interchange test data, and Line
// and Command say where the import must report that it stopped.
struct TRefusal {
    const char* Case;
    const char* File;
    int Line;
    const char* Command;
};

class SurvexRefusal : public ::testing::TestWithParam<TRefusal> {};

// rfind(start, 0) == 0 checks that the message begins with "file:line: command: refused: ". The
// preset cave name and the empty map check that a refused import leaves both outputs untouched.
TEST_P(SurvexRefusal, NamesFileLineAndCommand) {
    const TRefusal& r = GetParam();
    const std::string file = TestDataPath(std::string("interchange/") + r.File);
    TKviste cave;
    cave.CaveName = "untouched";
    TStationNameMap map;
    const TImportResult result = ImportSurveyFile(file, cave, map);
    ASSERT_FALSE(result.Ok);
    EXPECT_EQ(result.File, file);
    EXPECT_EQ(result.Line, r.Line);
    EXPECT_EQ(result.Command, r.Command);
    const std::string start =
        file + ":" + std::to_string(r.Line) + ": " + r.Command + ": refused: ";
    EXPECT_EQ(result.Message.rfind(start, 0), 0u) << result.Message;
    EXPECT_EQ(cave.CaveName, "untouched");
    EXPECT_TRUE(map.Empty());
}

// The name generator uses Case, so a failing instance shows which kind of refusal broke.
INSTANTIATE_TEST_SUITE_P(
    Classes, SurvexRefusal,
    ::testing::Values(TRefusal{"SecondFix", "second_fix.svx", 3, "*fix"},
                      TRefusal{"OtherDataStyle", "diving_data.svx", 4, "*data"},
                      TRefusal{"CommandOutsideTheList", "set_command.svx", 3, "*set"},
                      TRefusal{"QuantityNotHeld", "units_dx.svx", 2, "*units"},
                      TRefusal{"AutomaticDeclination", "declination_auto.svx", 2, "*declination"}),
    [](const ::testing::TestParamInfo<TRefusal>& info) { return std::string(info.param.Case); });

// Each case is written to its own file, bad0.svx, bad1.svx and so on. Line is where the error must
// be reported, 0 for the file with no shots where no line is at fault, and Says is text the
// message must contain.
TEST(SurvexImport, BadFilesNameWhereTheyFail) {
    TempDir dir;
    const struct {
        const char* Text;
        int Line;
        const char* Says;
    } cases[] = {
        {"a b 10 0 0\r\n*include missing\r\n", 2, "*include: the file"},
        {"*begin s\r\na b 10 0 0\r\n", 2, "*begin: *begin s has no *end"},
        {"*end s\r\n", 1, "*end: there is no *begin"},
        {"a b 10 0\r\n", 1, "expected 5 fields"},
        {"a b 10 x 0\r\n", 1, "\"x\" is not a number"},
        {"a b 10 0 0\r\nc d 5 0 0\r\n", 2, "is not connected to the start station a"},
        {"a b 10 0 95\r\n", 1, "over 90 degrees"},
        {"a b -1 0 0\r\n", 1, "tape reading is negative"},
        {"a b! 1 0 0\r\n", 1, "\"b!\" is not a station name"},
        {"; nothing\r\n", 0, "no shots"},
    };
    int k = 0;
    for (const auto& c : cases) {
        const std::string file = WriteSvx(dir, "bad" + std::to_string(k++) + ".svx", c.Text);
        TImported t = Import(file);
        EXPECT_FALSE(t.Result.Ok) << c.Text;
        EXPECT_EQ(t.Result.Line, c.Line) << c.Text << t.Result.Message;
        EXPECT_NE(t.Result.Message.find(c.Says), std::string::npos) << t.Result.Message;
    }
    // A file that does not exist is told apart by FileMissing rather than by a line number.
    TImported missing = Import(dir.File("none.svx"));
    EXPECT_TRUE(missing.Result.FileMissing);
}

// FixedClock("stamp") makes the log's time line known, so both files beside the survey can be
// compared byte for byte. The map lists each padded model name, a tab and the original name, and
// the log walks the stations in order.
TEST(SurvexImport, LogAndMapBesideTheFile) {
    TempDir dir;
    const std::string file = WriteSvx(dir, "cave.svx", "*fix a 0 0 0\r\na b 10 0 0\r\n");
    TKviste cave;
    TStationNameMap map;
    const TImportResult r = ImportSurveyFileWithLog(file, cave, map, FixedClock("stamp"));
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_EQ(ReadFileBytes(dir.File("cave.map.tsv")), "a   \ta\r\nb   \tb\r\n");
    EXPECT_EQ(ReadFileBytes(dir.File("Kvistrel.log")),
              "File reading LogFile for : " + file +
                  "\r\n1  shots read; now logging for errors!\r\nstamp\r\n1 a   ...a     OK\r\n"
                  "2 a   ...b     OK\r\nAll is success!!!\r\n");
}
