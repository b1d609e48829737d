// The adjustment against an independent adjuster, Survex's cavern, on generated networks and the
// example cave. Runs only where cavern and dump3d are installed.
#include "AdjustmentNetworks.h"
#include "SurveyGenerator.h"
#include "model/FileIO.h"
#include "model/SurveyReader.h"
#include "reduction/NetworkAdjustment.h"
#include "support/CavernRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

namespace {

// With sd, those weights; without, cavern's own defaults. A clino of +-90 is a plumb to both.
std::string SvxText(const TKviste& cave, const TAdjustmentSettings* sd) {
    std::ostringstream s;
    s.precision(10);
    s << "*case preserve\n";
    s << "*infer plumbs on\n";
    if (sd) {
        s << "*sd tape " << sd->SdTape << " metres\n";
        s << "*sd compass " << sd->SdCompass << " degrees\n";
        s << "*sd clino " << sd->SdClino << " degrees\n";
    }
    s << "*fix " << cave.Lines[1].FromName.str() << " " << cave.StartPos.X << " " << cave.StartPos.Y
      << " " << cave.StartPos.Z << "\n";
    s << "*data normal from to tape compass clino\n";
    for (int i = 2; i <= cave.LineCount; ++i) {
        const Tdatalinje& l = cave.Lines[i];
        if (l.FromName == l.ToName)
            continue; // cavern refuses a shot from a station to itself
        s << l.FromName.str() << " " << l.ToName.str() << " " << l.Length << " " << l.Compass << " "
          << l.Clino << "\n";
    }
    return s.str();
}

// Runs cavern on the cave and returns the largest distance between its stations and the
// adjustment's, with where it was.
double LargestDifference(const TKviste& cave, const TAdjustment& a, const TAdjustmentSettings* sd,
                         const std::string& options, const TempDir& dir, const std::string& name,
                         std::string& where) {
    const std::string svx = dir.File(name + ".svx");
    const std::string threeD = dir.File(name + ".3d");
    const std::string dumpFile = dir.File(name + ".txt");
    std::string reason;
    EXPECT_TRUE(WriteFileAtomically(svx, SvxText(cave, sd), reason, false));
    const std::string command = "cd '" + dir.Path() + "' && cavern --quiet " + options + " '" +
                                svx + "' >/dev/null 2>&1 && dump3d '" + threeD + "' > '" +
                                dumpFile + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string dump;
    EXPECT_TRUE(ReadWholeFile(dumpFile, dump, reason));
    const std::map<std::string, TVec3> nodes = ReadDumpNodes(dump);
    EXPECT_GT(nodes.size(), 10u);
    double largest = 0;
    for (const auto& [station, p] : nodes) {
        const TVec3* q = a.PositionOf(str4(station));
        EXPECT_NE(q, nullptr) << station;
        if (!q)
            continue;
        const double d = std::sqrt((p.X - q->X) * (p.X - q->X) + (p.Y - q->Y) * (p.Y - q->Y) +
                                   (p.Z - q->Z) * (p.Z - q->Z));
        if (d > largest) {
            largest = d;
            where = station + " in " + name;
        }
    }
    return largest;
}

// Readings with survey noise of the given size on top, and every 97th shot made a plumb.
void Roughen(TKviste& cave, double sdAngle, double tapeShare, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> unit(0, 1);
    for (int i = 2; i <= cave.LineCount; ++i) {
        Tdatalinje& l = cave.Lines[i];
        if (l.Length == 0)
            continue;
        l.Length *= 1 + tapeShare * unit(rng);
        l.Compass += sdAngle * unit(rng);
        l.Clino = std::clamp(l.Clino + sdAngle * unit(rng), -89.0, 89.0);
        if (i % 97 == 0)
            l.Clino = l.Clino < 0 ? -90 : 90;
    }
    Reduce(cave);
}

} // namespace

// Both programs on their own defaults: the field's standard weights, plumbs inferred.
TEST(CavernComparison, DefaultsAgreeWithin5CentimetresOnLargeNoisySurveys) {
    if (!HaveCavern())
        GTEST_SKIP() << "cavern is not installed";
    TempDir dir;
    struct Case {
        std::string Name;
        TKviste Cave;
    };
    std::vector<Case> cases;
    const FixedClock clock("01.02.2026 10:00:00");
    for (std::uint32_t seed : {1u, 2u}) {
        TGeneratorOptions g;
        g.Shots = 4000;
        g.LoopShare = 0.03;
        g.Seed = seed;
        Case c{"generated" + std::to_string(seed), {}};
        std::string header2, log;
        ASSERT_TRUE(ReadSurveyText(GenerateSurvey(g), "g.grt", c.Cave, header2, clock, log).Ok);
        // A degree and one per cent: loops of a kilometre close by metres.
        Roughen(c.Cave, 1.0, 0.01, seed);
        cases.push_back(std::move(c));
    }
    {
        Case c{"example", {}};
        std::string header2;
        TempDir readDir; // the reader writes its log beside the file
        const std::string copy = readDir.File("Kvitberghola.grt");
        WriteFileBytes(copy, ReadFileBytes(SourcePath("examples/Kvitberghola.grt")));
        ASSERT_TRUE(ReadSurveyFile(copy, c.Cave, header2, clock).Ok);
        Reduce(c.Cave);
        cases.push_back(std::move(c));
    }
    for (std::uint32_t seed = 1; seed <= 2; ++seed) {
        TNetworkOptions o;
        o.Columns = 8;
        o.Rows = 6;
        o.SdCompass = o.SdClino = 0.5;
        o.TapeShare = 0.003;
        o.Seed = seed;
        cases.push_back({"lattice" + std::to_string(seed), MakeNetwork(o).Cave});
    }
    double largest = 0, misclosure = 0;
    std::string where;
    for (const Case& c : cases) {
        const TAdjustment a = AdjustNetwork(c.Cave, {});
        ASSERT_TRUE(a.Ok) << c.Name << ": " << a.Message;
        for (const TTraverse& t : a.Traverses)
            misclosure = std::max(misclosure, t.Misclosure.norm());
        std::string at;
        const double d = LargestDifference(c.Cave, a, nullptr, "", dir, c.Name, at);
        std::cout << c.Name << ": " << c.Cave.LineCount << " shots, " << a.DegreesOfFreedom / 3
                  << " loops, largest difference from cavern " << d << " m at " << at << "\n";
        if (d > largest) {
            largest = d;
            where = at;
        }
    }
    std::cout << "largest traverse misclosure " << misclosure << " m\n";
    RecordProperty("largest_difference_m", std::to_string(largest));
    EXPECT_GT(misclosure, 1.0); // the surveys close by metres somewhere
    EXPECT_LT(largest, 0.05) << where;
}

TEST(CavernComparison, StationsAgreeWithin2Centimetres) {
    if (!HaveCavern())
        GTEST_SKIP() << "cavern is not installed";
    TempDir dir;
    double largest = 0;
    std::string where;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        TNetworkOptions o;
        o.Columns = 5;
        o.Rows = 4;
        o.SdTape = 0.10;
        o.SdCompass = o.SdClino = 2.5;
        o.Seed = seed;
        const TNetwork net = MakeNetwork(o);
        // The older weights: cavern's position term is its default, so it is ours too.
        TAdjustmentSettings settings;
        settings.SdTape = 0.10;
        settings.SdCompass = settings.SdClino = 2.5;
        const TAdjustment a = AdjustNetwork(net.Cave, settings);
        ASSERT_TRUE(a.Ok) << a.Message;

        const std::string svx = dir.File("net" + std::to_string(seed) + ".svx");
        const std::string threeD = dir.File("net" + std::to_string(seed) + ".3d");
        std::string reason;
        ASSERT_TRUE(WriteFileAtomically(svx, SvxText(net.Cave, &settings), reason, false));
        const std::string dumpFile = dir.File("dump" + std::to_string(seed) + ".txt");
        // -zlps: cavern's network simplifications without its delta-star step, which is not
        // exact for full 3 x 3 covariances (it moves these noisy networks by up to 13 cm).
        const std::string command = "cd '" + dir.Path() + "' && cavern --quiet -zlps '" + svx +
                                    "' >/dev/null 2>&1 && dump3d '" + threeD + "' > '" + dumpFile +
                                    "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string dump;
        ASSERT_TRUE(ReadWholeFile(dumpFile, dump, reason));
        const std::map<std::string, TVec3> nodes = ReadDumpNodes(dump);
        ASSERT_EQ(nodes.size(), net.Names.size());
        for (const auto& [name, p] : nodes) {
            const TVec3* q = a.PositionOf(str4(name));
            ASSERT_NE(q, nullptr) << name;
            const double d = std::sqrt((p.X - q->X) * (p.X - q->X) + (p.Y - q->Y) * (p.Y - q->Y) +
                                       (p.Z - q->Z) * (p.Z - q->Z));
            if (d > largest) {
                largest = d;
                where = name + " in network " + std::to_string(seed);
            }
        }
    }
    // cavern's file holds centimetres, so up to 0.9 cm of this is its rounding.
    std::cout << "largest difference from cavern: " << largest << " m at " << where << "\n";
    RecordProperty("largest_difference_m", std::to_string(largest));
    EXPECT_LT(largest, 0.02) << where;
}
