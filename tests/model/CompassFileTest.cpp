// Compass data: a hand-written file against cavern, the written file read by cavern and read back.
#include "model/CompassFile.h"
#include "SurveyGenerator.h"
#include "model/SurveyImport.h"
#include "model/SurveyReader.h"
#include "reduction/Reduction.h"
#include "support/CavernRun.h"
#include "support/TestSupport.h"

namespace {

// One clock for every read and write in these tests, so round trips do not depend on the time they
// run.
const FixedClock kClock("01.02.2026 10:00:00");
constexpr double kCavernTol = 0.01; // metres

void Reduce(TKviste& cave) {
    // Leg vectors come first and stations are linked after; the positions compared below come from
    // these two steps.
    ComputeLegVectors(cave);
    LinkStations(cave);
}

TKviste ReadGrt(const std::string& text) {
    TKviste cave;
    std::string h2, log;
    // A failed read only marks the test failed; the survey read so far is still reduced and
    // returned.
    EXPECT_TRUE(ReadSurveyText(text, "t.grt", cave, h2, kClock, log).Ok);
    Reduce(cave);
    return cave;
}

// Position of each station by name, from the first shot that ends there.
std::map<std::string, TVec3> ByName(const TKviste& cave) {
    std::map<std::string, TVec3> out;
    // Walking from the last shot back to shot 1 lets each earlier shot overwrite a later one, so
    // the first shot ending at a station gives its position.
    for (std::int32_t i = cave.LineCount; i >= 1; --i) {
        const Tdatalinje& l = cave.Lines[static_cast<std::size_t>(i)];
        out[EscapedStationName(l.ToName)] = l.Pos;
    }
    return out;
}

} // namespace

TEST(CompassFile, HandWrittenSurveysGiveCavernsPositions) {
    const std::string file = TestDataPath("interchange/two_surveys.dat");
    TKviste cave;
    TStationNameMap map;
    const TImportResult r = ImportSurveyFile(file, cave, map);
    ASSERT_TRUE(r.Ok) << r.Message;
    EXPECT_EQ(cave.CaveName, "Test Cave");
    ASSERT_EQ(r.Notes.size(), 1u);
    EXPECT_NE(r.Notes[0].find("1 shot(s) flagged X"), std::string::npos);
    ASSERT_NE(map.OriginalOf(str4("B2.x")), nullptr);
    // Passage dimensions of the first survey belong to the from-station, of the second to the to.
    Reduce(cave);
    const TStationIndex index(cave);
    // 5 feet is 1.524 m and 2 feet 0.6096 m at 0.3048 m per foot.
    EXPECT_NEAR(cave.Lines[static_cast<std::size_t>(index.FirstLineTo(str4("A1  ")))].Up,
                5 * 0.3048, 1e-9);
    EXPECT_NEAR(cave.Lines[static_cast<std::size_t>(index.FirstLineTo(str4("B1  ")))].Up,
                2 * 0.3048, 1e-9);
    if (!HaveCavern())
        GTEST_SKIP() << "cavern is not installed";
    TempDir dir;
    const TCavernRun run = RunCavern(file, dir.Path());
    ASSERT_TRUE(run.Ok) << run.Output;
    EXPECT_EQ(run.Nodes.size(), map.Size());
    for (const auto& [name, p] : run.Nodes) {
        // Names and Originals are read as parallel lists: the index of cavern's node name among
        // the originals picks the model name.
        const std::int32_t line = index.FirstLineTo(map.Names()[static_cast<std::size_t>(
            std::find(map.Originals().begin(), map.Originals().end(), name) -
            map.Originals().begin())]);
        ASSERT_NE(line, 0) << name;
        EXPECT_LT(Distance(cave.Lines[static_cast<std::size_t>(line)].Pos, p), kCavernTol) << name;
    }
}

TEST(CompassFile, WrittenFileReadsBackAndCavernAgrees) {
    TGeneratorOptions g;
    g.Shots = 2000;
    g.LoopShare = 0;
    TKviste cave = ReadGrt(GenerateSurvey(g));
    TempDir dir;
    const std::string dat = dir.File("gen.dat");
    const TExportResult w = WriteCompassFile(dat, cave, TInterchangeOptions{}, kClock.Now());
    ASSERT_TRUE(w.Ok) << w.Reason;
    const std::string text = ReadFileBytes(dat);
    // rfind from position 0 finds the text only as a prefix, so this checks how the file starts.
    EXPECT_EQ(
        text.rfind(
            "Generated cave 1\r\nSURVEY NAME: Generatedcav\r\nSURVEY DATE: 2 1 2026  COMMENT:", 0),
        0u)
        << text.substr(0, 200);
    EXPECT_NE(text.find("FORMAT: DDDDLUDRLADNT"), std::string::npos);

    // Read back by this program: the same stations at the same places (the file keeps
    // thousandths of feet and degrees).
    TKviste back;
    TStationNameMap map;
    const TImportResult r = ImportSurveyFile(dat, back, map);
    ASSERT_TRUE(r.Ok) << r.Message;
    Reduce(back);
    back.StartPos = cave.StartPos;
    const std::map<std::string, TVec3> before = ByName(cave), after = ByName(back);
    EXPECT_EQ(before.size(), after.size());
    // The imported survey is placed relative to its first station, so the original position of
    // shot 1's from-station is added to every read-back position before comparing.
    const TVec3 shift = before.at(EscapedStationName(cave.Lines[1].FromName));
    for (const auto& [name, p] : before) {
        ASSERT_EQ(after.count(name), 1u) << name;
        const TVec3& q = after.at(name);
        EXPECT_LT(Distance(p, {q.X + shift.X, q.Y + shift.Y, q.Z + shift.Z}), 0.005) << name;
    }

    if (!HaveCavern())
        GTEST_SKIP() << "cavern is not installed";
    const TCavernRun run = RunCavern(dat, dir.Path());
    ASSERT_TRUE(run.Ok) << run.Output;
    EXPECT_EQ(run.Output.find("warning"), std::string::npos) << run.Output;
    // Cavern's positions are shifted by the same vector, and each of its nodes must be a station
    // of the written survey.
    for (const auto& [name, p] : run.Nodes) {
        ASSERT_EQ(before.count(name), 1u) << name;
        const TVec3& q = before.at(name);
        EXPECT_LT(Distance({p.X + shift.X, p.Y + shift.Y, p.Z + shift.Z}, q), kCavernTol) << name;
    }
}
