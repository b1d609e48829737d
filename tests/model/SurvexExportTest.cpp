// Survex export: readings, names, fixes and passage blocks, and the round trip through cavern on
// the example, every test file that reads and generated surveys. The cavern cases skip where it
// is not installed.
#include "model/SurvexExport.h"
#include "SurveyGenerator.h"
#include "model/SurveyReader.h"
#include "reduction/NetworkAdjustment.h"
#include "reduction/Reduction.h"
#include "support/CavernRun.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <numeric>
#include <random>

namespace {

const FixedClock kClock("01.02.2026 10:00:00");
constexpr double kReducedTol = 0.01;  // metres: cavern's file holds centimetres
constexpr double kAdjustedTol = 0.05; // metres: two least-squares solutions of one network

bool ReadText(const std::string& text, const std::string& name, TKviste& cave) {
    std::string h2, log;
    return ReadSurveyText(text, name, cave, h2, kClock, log).Ok;
}

void Reduce(TKviste& cave) {
    ComputeLegVectors(cave);
    LinkStations(cave);
}

// The reduced positions the export must reproduce, by written name: the start, and each station
// whose first shot was placed from a station reproduced before it. Data that refers forward
// (a from-station whose first shot comes later) is placed by the reduction from a position
// not yet computed, which no network program reproduces.
std::map<std::string, TVec3> ReducedPositions(const TKviste& cave) {
    std::vector<std::string> notices;
    const TExportNames names(cave, nullptr, TNameSyntax::Survex, notices);
    std::vector<bool> sound(static_cast<std::size_t>(names.Count()), false);
    std::map<std::string, TVec3> out;
    const std::int32_t start = names.From(1);
    const std::int32_t startFirst = names.FirstLineTo(start);
    if (startFirst == 0 || startFirst == 1) {
        sound[static_cast<std::size_t>(start)] = true;
        out[names.Name(start)] = startFirst == 0 ? cave.StartPos : cave.Lines[1].Pos;
    }
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        const Tdatalinje& l = cave.Lines[static_cast<std::size_t>(i)];
        const std::int32_t from = names.From(i), to = names.To(i);
        if (from == to || names.FirstLineTo(to) != i || !sound[static_cast<std::size_t>(from)])
            continue;
        const std::int32_t base = names.FirstLineTo(from);
        const bool placedBefore = from == start && base == 0 ? i == 1 : base < i && base != 0;
        if (!placedBefore || (!l.Linked && i != 1))
            continue;
        sound[static_cast<std::size_t>(to)] = true;
        out[names.Name(to)] = l.Pos;
    }
    return out;
}

bool HasLoops(const TKviste& cave) {
    std::vector<std::string> notices;
    const TExportNames names(cave, nullptr, TNameSyntax::Survex, notices);
    std::vector<std::int32_t> parent(static_cast<std::size_t>(names.Count()));
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](std::int32_t a) {
        while (parent[static_cast<std::size_t>(a)] != a)
            a = parent[static_cast<std::size_t>(a)];
        return a;
    };
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        if (names.From(i) == names.To(i))
            continue;
        const std::int32_t a = root(names.From(i)), b = root(names.To(i));
        if (a == b)
            return true;
        parent[static_cast<std::size_t>(b)] = a;
    }
    return false;
}

// Exports the reduced cave, runs cavern and compares: the reduced positions where the survey
// has no loop, the least-squares positions with the weights the file states where it has.
void ExpectCavernAgrees(TKviste& cave, const std::string& label) {
    SCOPED_TRACE(label);
    Reduce(cave);
    TempDir dir;
    const std::string svx = dir.File("out.svx");
    TInterchangeOptions options; // *sd as the adjustment below uses them
    const TExportResult w = WriteSurvexFile(svx, cave, options);
    ASSERT_TRUE(w.Ok) << w.Reason;
    const TCavernRun run = RunCavern(svx, dir.Path());
    ASSERT_TRUE(run.Clean()) << run.Output;

    double largest = 0;
    std::string where;
    const auto compare = [&](const std::string& name, const TVec3& p, double tol) {
        const auto it = run.Nodes.find(name);
        ASSERT_NE(it, run.Nodes.end()) << name;
        const double d = Distance(it->second, p);
        if (d > largest) {
            largest = d;
            where = name;
        }
        EXPECT_LT(d, tol) << name << " cavern " << it->second << " here " << p;
    };
    if (!HasLoops(cave)) {
        const std::map<std::string, TVec3> reduced = ReducedPositions(cave);
        for (const auto& [name, p] : reduced)
            compare(name, p, kReducedTol);
    } else {
        TAdjustmentSettings sd;
        sd.SdTape = options.SdTape;
        sd.SdCompass = options.SdCompass;
        sd.SdClino = options.SdClino;
        const TAdjustment a = AdjustNetwork(cave, sd);
        ASSERT_TRUE(a.Ok) << a.Message;
        // Where a loop misses by far more than its readings allow (a blunder), the two
        // programs' weighting models part: only a loose check is meaningful there.
        double misclosure = 0, normalised = 0;
        for (const TTraverse& t : a.Traverses) {
            misclosure = std::max(misclosure, t.Misclosure.norm());
            normalised = std::max(normalised, t.NormalisedError);
        }
        const double tol = normalised > 10 ? 0.5 * misclosure : kAdjustedTol;
        std::cout << label << ": largest misclosure " << misclosure << " m, normalised "
                  << normalised << "\n";
        for (std::size_t k = 0; k < a.Names.size(); ++k)
            if (a.Connected[k])
                compare(EscapedStationName(a.Names[k]), a.Positions[k], tol);
    }
    std::cout << label << ": largest difference from cavern " << largest << " m at " << where
              << (HasLoops(cave) ? " (least squares)" : " (reduced)") << "\n";
}

TKviste Generated(std::int64_t shots, double loops, std::uint64_t seed) {
    TGeneratorOptions g;
    g.Shots = shots;
    g.LoopShare = loops;
    g.Seed = seed;
    TKviste cave;
    EXPECT_TRUE(ReadText(GenerateSurvey(g), "gen.grt", cave));
    return cave;
}

const std::string kHeader = "T\r\n;\r\n;\r\n360 360 0 1\r\n10 20 30\r\n";

std::string Export(TKviste& cave, std::vector<std::string>& notices,
                   const TStationNameMap* map = nullptr) {
    Reduce(cave);
    TInterchangeOptions o;
    o.Map = map;
    return SurvexText(cave, o, notices);
}

} // namespace

TEST(SurvexExport, ReadingsKeepTheShotVector) {
    // Lengths below zero, clinos past the vertical and bearings out of range are turned into
    // the other program's ranges without moving the shot's end.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> any(-720, 720);
    for (int k = 0; k < 2000; ++k) {
        double b = any(random), c = any(random), l = any(random) / 10;
        TVec3 before, after;
        ShotVector(before, b, c, l);
        NormaliseReadings(b, c, l);
        ShotVector(after, b, c, l);
        ASSERT_GE(b, 0);
        ASSERT_LT(b, 360);
        ASSERT_LE(std::fabs(c), 90);
        ASSERT_GE(l, 0);
        ASSERT_LT(Distance(before, after), 1e-9) << b << " " << c << " " << l;
    }
}

TEST(SurvexExport, ShotsEquatesFixesAndPassages) {
    TKviste cave;
    ASSERT_TRUE(ReadText(kHeader + "A1   A1   0 0 0 1 2 3 4\r\n"
                                   "A1   A 2  370 -100 10 1 2 3 4\r\n"
                                   "A 2  B_3  0 0 0 0 0 0 0\r\n"
                                   "B_3  B_3  0 0 5 0 0 0 0\r\n"
                                   "B_3  C4   0 90 5 0 -1 0 0\r\n"
                                   ";    a comment\r\n"
                                   "X1   X2   90 0 5 0 0 0 0\r\n",
                         "t.grt", cave));
    std::vector<std::string> notices;
    const std::string text = Export(cave, notices);
    EXPECT_NE(text.find("*fix A1 10 20 30\r\n"), std::string::npos) << text;
    // Escaped names; clino past the vertical turned round; a plumb takes no bearing.
    EXPECT_NE(text.find("A1 A_202 10 190 -80\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("*equate A_202 B_5F3\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("; left out, a shot from a station to itself: B_5F3 B_5F3"),
              std::string::npos);
    EXPECT_NE(text.find("B_5F3 C4 5 - 90\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("; a comment\r\n"), std::string::npos);
    // The part the start does not reach is fixed where the reduction left it (unplaced).
    EXPECT_NE(text.find("*fix X2 0 0 0\r\n"), std::string::npos) << text;
    ASSERT_EQ(notices.size(), 1u);
    // Passage: the chain's first station takes the dimensions of its own shot; a negative one
    // is left out.
    EXPECT_NE(
        text.find("*data passage station left right up down\r\nB_5F3 0 0 0 0\r\nC4 - 0 0 0\r\n"),
        std::string::npos)
        << text;
}

TEST(SurvexExport, MapGivesBackOriginalNamesUnlessTheyCollide) {
    TKviste cave;
    ASSERT_TRUE(ReadText(kHeader + "0000 0000 0 0 0 0 0 0 0\r\n"
                                   "0000 0001 0 0 5 0 0 0 0\r\n"
                                   "0001 X    0 0 5 0 0 0 0\r\n"
                                   "X    0002 0 0 5 0 0 0 0\r\n",
                         "t.grt", cave));
    TStationNameMap map;
    ASSERT_TRUE(map.Add(str4("0000"), "cave.upper.1"));
    ASSERT_TRUE(map.Add(str4("0001"), "cave.lower.1"));
    std::vector<std::string> notices;
    std::string text = Export(cave, notices, &map);
    EXPECT_NE(text.find("cave.upper.1 cave.lower.1 5 0 0"), std::string::npos) << text;
    EXPECT_NE(text.find("cave.lower.1 X 5 0 0"), std::string::npos) << text;
    EXPECT_NE(text.find("X 0002 5 0 0"), std::string::npos) << text;
    EXPECT_TRUE(notices.empty());

    ASSERT_TRUE(map.Add(str4("0002"), "X")); // would merge it with the unmapped X
    text = Export(cave, notices, &map);
    EXPECT_NE(text.find("0000 0001 5 0 0"), std::string::npos) << text;
    EXPECT_EQ(notices.size(), 1u);
}

TEST(SurvexExportCavern, ExampleCave) {
    if (!HaveCavern())
        GTEST_SKIP() << "cavern is not installed";
    TKviste cave;
    ASSERT_TRUE(
        ReadText(ReadFileBytes(SourcePath("examples/Kvitberghola.grt")), "Kvitberghola.grt", cave));
    ExpectCavernAgrees(cave, "Kvitberghola");
}

TEST(SurvexExportCavern, EveryTestFileThatReads) {
    if (!HaveCavern())
        GTEST_SKIP() << "cavern is not installed";
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(TestDataPath(""))) {
        if (!e.is_regular_file())
            continue;
        TKviste cave;
        if (!ReadText(ReadFileBytes(e.path().string()), e.path().string(), cave) ||
            cave.LineCount == 0)
            continue;
        ++files;
        ExpectCavernAgrees(cave, e.path().string());
    }
    EXPECT_GE(files, 5);
}

struct TGenerated {
    std::int64_t Shots;
    double Loops;
};

class SurvexExportGenerated : public ::testing::TestWithParam<TGenerated> {};

TEST_P(SurvexExportGenerated, CavernAgrees) {
    if (!HaveCavern())
        GTEST_SKIP() << "cavern is not installed";
    const TGenerated& g = GetParam();
    TKviste cave = Generated(g.Shots, g.Loops, static_cast<std::uint64_t>(g.Shots));
    ExpectCavernAgrees(cave, std::to_string(g.Shots) +
                                 (g.Loops > 0 ? " shots with loops" : " shots without loops"));
}

INSTANTIATE_TEST_SUITE_P(Surveys, SurvexExportGenerated,
                         ::testing::Values(TGenerated{1000, 0}, TGenerated{1000, 0.02},
                                           TGenerated{10000, 0}, TGenerated{10000, 0.02},
                                           TGenerated{65535, 0}, TGenerated{65535, 0.02}),
                         [](const ::testing::TestParamInfo<TGenerated>& info) {
                             return std::to_string(info.param.Shots) +
                                    (info.param.Loops > 0 ? "WithLoops" : "WithoutLoops");
                         });
