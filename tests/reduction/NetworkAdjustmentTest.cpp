#include "reduction/NetworkAdjustment.h"
#include "AdjustmentNetworks.h"
#include "CaveBuilder.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <random>

namespace {

double Distance(const TVec3& a, const TVec3& b) {
    return std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) +
                     (a.Z - b.Z) * (a.Z - b.Z));
}

const TVec3& At(const TAdjustment& a, const std::string& name) {
    const TVec3* p = a.PositionOf(str4(name));
    EXPECT_NE(p, nullptr) << name;
    static const TVec3 none;
    return p ? *p : none;
}

// Ordinary survey data: half a degree, 0.3 % of the tape, shots of five to fifteen metres.
TNetworkOptions Clean(std::uint32_t seed) {
    TNetworkOptions o;
    o.Columns = 6;
    o.Rows = 5;
    o.Spacing = 20;
    o.MaxLegs = 4;
    o.SdCompass = o.SdClino = 0.5;
    o.TapeShare = 0.003;
    o.Seed = seed;
    return o;
}

TNetworkOptions Noisy(std::uint32_t seed) {
    TNetworkOptions o;
    o.SdTape = 0.10;
    o.SdCompass = 2.5;
    o.SdClino = 2.5;
    o.Seed = seed;
    return o;
}

// The whole system, every station an unknown and every shot an observation, solved densely:
// the reference for the structural solver. Zero-length shots are ties, as in the adjuster.
std::map<std::string, Eigen::Vector3d> DenseSolve(const TKviste& cave,
                                                  const TAdjustmentSettings& settings) {
    std::map<std::string, std::string> tie;
    std::function<std::string(const std::string&)> root = [&](const std::string& n) {
        auto it = tie.find(n);
        return it == tie.end() || it->second == n ? n : root(it->second);
    };
    for (int i = 1; i <= cave.LineCount; ++i) {
        const Tdatalinje& l = cave.Lines[i];
        if (l.Delta == TVec3{}) {
            const std::string a = root(l.FromName.str()), b = root(l.ToName.str());
            if (a != b)
                tie[std::max(a, b)] = std::min(a, b);
        }
    }
    const std::string fixed = root(cave.Lines[1].FromName.str());
    std::map<std::string, int> index;
    for (int i = 1; i <= cave.LineCount; ++i)
        for (const str4& s : {cave.Lines[i].FromName, cave.Lines[i].ToName}) {
            const std::string r = root(s.str());
            if (r != fixed && !index.count(r))
                index.emplace(r, static_cast<int>(index.size()));
        }
    const int n = 3 * static_cast<int>(index.size());
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(n);
    const Eigen::Vector3d start(cave.StartPos.X, cave.StartPos.Y, cave.StartPos.Z);
    for (int i = 1; i <= cave.LineCount; ++i) {
        const Tdatalinje& l = cave.Lines[i];
        const std::string f = root(l.FromName.str()), t = root(l.ToName.str());
        if (l.Delta == TVec3{} || f == t)
            continue;
        const Eigen::Matrix3d w = ShotCovariance(l, settings).inverse();
        const Eigen::Vector3d d(l.Delta.X, l.Delta.Y, l.Delta.Z);
        // Rows of the design matrix: +I for the to-station, -I for the from-station.
        std::vector<std::pair<int, double>> terms;
        Eigen::Vector3d known = d;
        if (t != fixed)
            terms.push_back({index[t], 1});
        else
            known -= start;
        if (f != fixed)
            terms.push_back({index[f], -1});
        else
            known += start;
        for (auto [r, sr] : terms) {
            for (auto [c, sc] : terms)
                a.block<3, 3>(3 * r, 3 * c) += sr * sc * w;
            b.segment<3>(3 * r) += sr * w * known;
        }
    }
    const Eigen::VectorXd x = a.ldlt().solve(b);
    std::map<std::string, Eigen::Vector3d> out;
    out[fixed] = start;
    for (const auto& [name, k] : index)
        out[name] = x.segment<3>(3 * k);
    for (const auto& [name, to] : tie)
        out[name] = out[root(name)];
    return out;
}

} // namespace

TEST(NetworkAdjustment, ExactReadingsGiveTheTruePositions) {
    TNetworkOptions o;
    o.Columns = 5;
    o.Rows = 4;
    const TNetwork net = MakeNetwork(o);
    const TAdjustment a = AdjustNetwork(net.Cave, {});
    ASSERT_TRUE(a.Ok) << a.Message;
    for (std::size_t k = 0; k < net.Names.size(); ++k)
        EXPECT_LT(Distance(At(a, net.Names[k]), net.Truth[k]), 1e-9) << net.Names[k];
    EXPECT_LT(a.ChiSquare, 1e-12);
    EXPECT_TRUE(a.Suspects.empty());
    // A lattice of c x r junctions has (c - 1)(r - 1) independent loops.
    EXPECT_EQ(a.DegreesOfFreedom, 3 * (o.Columns - 1) * (o.Rows - 1));
    EXPECT_EQ(a.Unconnected, 0);
}

TEST(NetworkAdjustment, NoisySolutionSatisfiesTheNormalEquations) {
    const TNetwork net = MakeNetwork(Noisy(7));
    const TAdjustmentSettings settings;
    const TAdjustment a = AdjustNetwork(net.Cave, settings);
    ASSERT_TRUE(a.Ok) << a.Message;
    // Sum over the shots at each station of W v (v = adjusted minus observed vector) is zero.
    std::map<std::string, Eigen::Vector3d> sum, scale;
    const TKviste& cave = net.Cave;
    for (int i = 2; i <= cave.LineCount; ++i) {
        const Tdatalinje& l = cave.Lines[i];
        const TVec3& f = At(a, l.FromName.str());
        const TVec3& t = At(a, l.ToName.str());
        const Eigen::Matrix3d w = ShotCovariance(l, settings).inverse();
        const Eigen::Vector3d d(l.Delta.X, l.Delta.Y, l.Delta.Z);
        const Eigen::Vector3d v = Eigen::Vector3d(t.X - f.X, t.Y - f.Y, t.Z - f.Z) - d;
        const Eigen::Vector3d wv = w * v;
        const Eigen::Vector3d size = (w * d).cwiseAbs();
        sum.try_emplace(l.ToName.str(), Eigen::Vector3d::Zero()).first->second += wv;
        sum.try_emplace(l.FromName.str(), Eigen::Vector3d::Zero()).first->second -= wv;
        scale.try_emplace(l.ToName.str(), Eigen::Vector3d::Zero()).first->second += size;
        scale.try_emplace(l.FromName.str(), Eigen::Vector3d::Zero()).first->second += size;
    }
    for (const auto& [name, s] : sum) {
        if (name == net.Names[0])
            continue; // the fixed station takes up what the network leaves
        EXPECT_LT(s.norm(), 1e-9 * scale[name].norm()) << name;
    }
    EXPECT_GT(a.ChiSquare, 0);
}

TEST(NetworkAdjustment, ShotOrderDoesNotChangeTheResult) {
    TNetwork net = MakeNetwork(Noisy(11));
    const TAdjustment before = AdjustNetwork(net.Cave, {});
    ASSERT_TRUE(before.Ok);
    // Reverse every shot after the first and reduce again.
    std::reverse(net.Cave.Lines.begin() + 2, net.Cave.Lines.end());
    Reduce(net.Cave);
    const TAdjustment after = AdjustNetwork(net.Cave, {});
    ASSERT_TRUE(after.Ok);
    for (const std::string& name : net.Names)
        EXPECT_LT(Distance(At(before, name), At(after, name)), 1e-9) << name;
    EXPECT_NEAR(before.ChiSquare, after.ChiSquare, 1e-9 * before.ChiSquare);
}

TEST(NetworkAdjustment, EqualsADenseSolveOfTheFullSystem) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        TNetworkOptions o = Noisy(seed);
        o.MaxLegs = 4;
        TNetwork net = MakeNetwork(o);
        TKviste& cave = net.Cave;
        // Two names tied by a zero-length shot, a parallel shot and a shot closing on itself.
        const int n = cave.LineCount;
        cave.Lines.resize(n + 5);
        cave.LineCount = n + 4;
        cave.Lines[n + 1].FromName = str4(net.Names[3]);
        cave.Lines[n + 1].ToName = str4("TIE");
        cave.Lines[n + 2].FromName = str4("TIE");
        cave.Lines[n + 2].ToName = str4(net.Names[5]);
        SetReadings(cave.Lines[n + 2], net.Truth[3], net.Truth[5]);
        cave.Lines[n + 3] = cave.Lines[n + 2];
        cave.Lines[n + 3].Compass += 1;
        cave.Lines[n + 4].FromName = cave.Lines[n + 4].ToName = str4(net.Names[6]);
        cave.Lines[n + 4].Length = 0.3;
        Reduce(cave);
        const TAdjustmentSettings settings;
        const TAdjustment a = AdjustNetwork(cave, settings);
        ASSERT_TRUE(a.Ok) << a.Message;
        EXPECT_EQ(a.TiedNames, 1);
        for (const auto& [name, x] : DenseSolve(cave, settings)) {
            const TVec3& p = At(a, name);
            EXPECT_LT((Eigen::Vector3d(p.X, p.Y, p.Z) - x).norm(), 1e-9) << name << " " << seed;
        }
    }
}

TEST(NetworkAdjustment, PlantedBlundersAreTheTopSuspect) {
    struct Plant {
        TReading Reading;
        double Size;
    };
    // The size is estimated to about 0.4 degrees (one standard deviation) here, so one case in
    // sixty may miss the 10 % band; the shot and the reading must always be right.
    int sizeMisses = 0;
    for (const Plant plant :
         {Plant{TReading::Tape, 10}, Plant{TReading::Compass, 10}, Plant{TReading::Clino, 10}}) {
        for (std::uint32_t seed = 21; seed < 41; ++seed) {
            TNetworkOptions o;
            // A calibrated digital instrument: with 2.5 degrees a 10 degree misreading is a
            // mere four standard deviations of one shot and no test can single it out.
            o.SdTape = 0.02;
            o.SdCompass = o.SdClino = 0.25;
            o.MaxLegs = 2;
            o.Seed = seed;
            TNetwork net = MakeNetwork(o);
            // The first shot between two junctions that meet three or more traverses, so that
            // it is a traverse of its own: within a traverse of nearly parallel shots no
            // finder can tell which one was misread.
            TKviste& cave = net.Cave;
            const auto isJunction = [&](const str4& s) {
                for (int r = 0; r < o.Rows; ++r)
                    for (int c = 0; c < o.Columns; ++c) {
                        const bool corner =
                            (c == 0 || c == o.Columns - 1) && (r == 0 || r == o.Rows - 1);
                        if (!corner && str4(net.Names[r * o.Columns + c]) == s)
                            return true;
                    }
                return false;
            };
            int line = 0;
            for (int i = 2; i <= cave.LineCount && !line; ++i)
                if (isJunction(cave.Lines[i].FromName) && isJunction(cave.Lines[i].ToName) &&
                    std::fabs(cave.Lines[i].Clino) < 30)
                    line = i;
            ASSERT_NE(line, 0);
            Tdatalinje& l = cave.Lines[line];
            (plant.Reading == TReading::Tape      ? l.Length
             : plant.Reading == TReading::Compass ? l.Compass
                                                  : l.Clino) += plant.Size;
            Reduce(cave);
            TAdjustmentSettings settings;
            settings.SdTape = 0.02;
            settings.SdCompass = settings.SdClino = 0.25;
            const TAdjustment a = AdjustNetwork(cave, settings);
            ASSERT_TRUE(a.Ok) << a.Message;
            ASSERT_FALSE(a.Suspects.empty()) << ReadingName(plant.Reading) << " " << seed;
            const TSuspect& top = a.Suspects.front();
            EXPECT_EQ(top.Line, line) << ReadingName(plant.Reading) << " " << seed;
            EXPECT_EQ(top.Reading, plant.Reading) << seed;
            const bool sizeRight = std::fabs(top.Change - plant.Size) <= 0.1 * plant.Size;
            sizeMisses += sizeRight ? 0 : 1;
            if (plant.Reading == TReading::Tape) {
                EXPECT_TRUE(sizeRight) << top.Change << " " << seed;
            }
        }
    }
    EXPECT_LE(sizeMisses, 1);
}

// Ordinary survey data (half a degree, 0.3 % of the tape) on the default weights: the variance
// factor says they fit and a clean network is flagged in at most one run of a hundred.
TEST(NetworkAdjustment, NoBlundersFlagNothingInAlmostEveryRun) {
    int runsWithFlags = 0;
    for (std::uint32_t seed = 1000; seed < 1200; ++seed) {
        const TAdjustment a = AdjustNetwork(MakeNetwork(Clean(seed)).Cave, {});
        ASSERT_TRUE(a.Ok);
        runsWithFlags += std::any_of(a.Traverses.begin(), a.Traverses.end(),
                                     [](const TTraverse& t) { return t.Flagged; });
    }
    EXPECT_LE(runsWithFlags, 2);
    // A network large enough for its variance factor to mean something (some 150 loops).
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        TNetworkOptions o = Clean(seed);
        o.Columns = 15;
        o.Rows = 12;
        const TAdjustment a = AdjustNetwork(MakeNetwork(o).Cave, {});
        ASSERT_TRUE(a.Ok);
        std::cout << "variance factor " << a.VarianceFactor << "\n";
        EXPECT_GE(a.VarianceFactor, 0.5);
        EXPECT_LE(a.VarianceFactor, 2.0);
    }
}

TEST(NetworkAdjustment, SingularNetworksGiveAMessageAndNoPositions) {
    TKviste cave = MakeCave({{"A", "A", 0, 0, 0},
                             {"A", "B", 0, 90, 5}, // plumbed
                             {"B", "C", 90, 0, 5},
                             {"C", "A", 270, -45, 7.07}});
    Reduce(cave);
    // A standard deviation of zero would make shots rigid: refused, naming the reading.
    TAdjustmentSettings noClino;
    noClino.SdClino = 0;
    TAdjustment a = AdjustNetwork(cave, noClino);
    EXPECT_FALSE(a.Ok);
    EXPECT_NE(a.Message.find("clino"), std::string::npos) << a.Message;
    EXPECT_TRUE(a.Positions.empty());
    for (double TAdjustmentSettings::*sd :
         {&TAdjustmentSettings::SdPosition, &TAdjustmentSettings::SdPlumb}) {
        TAdjustmentSettings bad;
        bad.*sd = std::nan("");
        EXPECT_FALSE(AdjustNetwork(cave, bad).Ok);
    }

    // The plumb's lean holds the plumbed shot horizontally.
    a = AdjustNetwork(cave, {});
    ASSERT_TRUE(a.Ok) << a.Message;
    for (const TVec3& p : a.Positions)
        EXPECT_TRUE(std::isfinite(p.X + p.Y + p.Z));

    TAdjustmentSettings zero;
    zero.SdTape = zero.SdCompass = zero.SdClino = 0;
    EXPECT_FALSE(AdjustNetwork(cave, zero).Ok);
    TAdjustmentSettings negative;
    negative.SdTape = -1;
    EXPECT_NE(AdjustNetwork(cave, negative).Message.find("tape"), std::string::npos);
    EXPECT_FALSE(AdjustNetwork(TKviste{}, {}).Ok);
}

TEST(NetworkAdjustment, ZeroShotsTieAndLoosePartsKeepTheirPositions) {
    // Only zero-length shots: every name sits on the start.
    TKviste ties = MakeCave({{"A", "A"}, {"A", "B"}, {"B", "C"}}, {1, 2, 3});
    Reduce(ties);
    TAdjustment a = AdjustNetwork(ties, {});
    ASSERT_TRUE(a.Ok) << a.Message;
    EXPECT_EQ(At(a, "C"), (TVec3{1, 2, 3}));
    EXPECT_EQ(a.DegreesOfFreedom, 0);

    // X-Y-Z hangs from nothing the start reaches.
    TKviste cave = MakeCave({{"A", "A", 0, 0, 0},
                             {"A", "B", 0, 0, 10},
                             {"B", "C", 90, 0, 10},
                             {"C", "A", 225, 0, 14.2},
                             {"X", "Y", 0, 0, 4},
                             {"Y", "Z", 0, 0, 4}});
    Reduce(cave);
    const TVec3 reducedZ = cave.Lines[6].Pos;
    a = AdjustNetwork(cave, {});
    ASSERT_TRUE(a.Ok) << a.Message;
    EXPECT_EQ(a.Unconnected, 3);
    EXPECT_EQ(At(a, "Z"), reducedZ);
    EXPECT_EQ(a.DegreesOfFreedom, 3);

    ApplyAdjustment(cave, a);
    EXPECT_EQ(cave.Lines[6].Pos, reducedZ);
    EXPECT_EQ(cave.Lines[3].Pos, At(a, "C"));
    EXPECT_NE(cave.Lines[3].RawPos, cave.Lines[3].Pos); // the reduction is kept beside
}

TEST(NetworkAdjustment, BlunderAnalysisIsBoundedWhenEverythingIsFlagged) {
    TNetworkOptions o = Noisy(3);
    o.Columns = o.Rows = 34;
    o.MaxLegs = 1;
    const TNetwork net = MakeNetwork(o);
    TAdjustmentSettings tiny; // deviations far too small for the survey
    tiny.SdTape = 0.001;
    tiny.SdCompass = tiny.SdClino = 0.01;
    const TAdjustment a = AdjustNetwork(net.Cave, tiny);
    ASSERT_TRUE(a.Ok);
    const auto flagged = std::count_if(a.Traverses.begin(), a.Traverses.end(),
                                       [](const TTraverse& t) { return t.Flagged; });
    ASSERT_GT(flagged, 1000);
    ASSERT_GT(a.FlaggedLoops.size(), 1000u);
    EXPECT_EQ(a.FlaggedNotAnalysed, static_cast<std::int64_t>(a.FlaggedLoops.size()) - 1000);
    for (std::size_t k = 0; k < a.FlaggedLoops.size(); ++k) {
        const TFlaggedLoop& loop = a.FlaggedLoops[k];
        EXPECT_EQ(loop.Analysed, k < 1000);
        EXPECT_LE(loop.Suspects.size(), 3u);
        if (k > 0) {
            EXPECT_GE(a.FlaggedLoops[k - 1].Statistic, loop.Statistic);
        }
        for (std::size_t c = 1; c < loop.Suspects.size(); ++c)
            EXPECT_GE(loop.Suspects[c - 1].Statistic, loop.Suspects[c].Statistic);
    }
}

// The loop test of a traverse is the drop of the network's chi-square when it is left out:
// checked by leaving out each one-shot traverse in turn. Traverses in series share it.
TEST(NetworkAdjustment, LoopStatisticIsTheDropWhenTheTraverseIsLeftOut) {
    TNetworkOptions o = Noisy(5);
    o.MaxLegs = 1;
    o.Columns = 5;
    o.Rows = 4;
    TNetwork net = MakeNetwork(o);
    TKviste& cave = net.Cave;
    // A second ring hung from the lattice by one traverse: its two halves are in series.
    const int n = cave.LineCount;
    const std::vector<std::pair<std::string, std::string>> ring = {
        {net.Names[0], "R1"}, {"R1", "R2"}, {"R2", "R3"}, {"R3", "R1"}};
    cave.Lines.resize(n + ring.size() + 1);
    cave.LineCount = n + static_cast<int>(ring.size());
    const TVec3 p0 = net.Truth[0];
    const auto off = [&](double x, double y, double z) {
        return TVec3{p0.X + x, p0.Y + y, p0.Z + z};
    };
    const std::vector<TVec3> at = {p0, off(-20, 0, 0), off(-30, 5, 1), off(-28, -9, 2)};
    const std::map<std::string, int> place = {{net.Names[0], 0}, {"R1", 1}, {"R2", 2}, {"R3", 3}};
    for (std::size_t k = 0; k < ring.size(); ++k) {
        Tdatalinje& l = cave.Lines[n + 1 + k];
        l.FromName = str4(ring[k].first);
        l.ToName = str4(ring[k].second);
        SetReadings(l, at[place.at(ring[k].first)], at[place.at(ring[k].second)]);
    }
    cave.Lines[n + 2].Compass += 10; // the ring closes badly
    Reduce(cave);
    const TAdjustment all = AdjustNetwork(cave, {});
    ASSERT_TRUE(all.Ok) << all.Message;
    int checked = 0;
    for (const TTraverse& t : all.Traverses) {
        if (!t.OnLoop || t.Lines.size() != 1)
            continue;
        TAdjustmentSettings without;
        without.Excluded = t.Lines;
        const TAdjustment left = AdjustNetwork(cave, without);
        ASSERT_TRUE(left.Ok) << left.Message;
        EXPECT_NEAR(all.ChiSquare - left.ChiSquare, t.Statistic, 1e-6 * all.ChiSquare)
            << t.Lines[0];
        EXPECT_EQ(left.DegreesOfFreedom, all.DegreesOfFreedom - 3);
        ++checked;
    }
    EXPECT_GT(checked, 20);
    // R1 R2 R3 R1 closes on itself at R1, the junction the line to the lattice meets.
    const auto ringLoop = std::find_if(all.Traverses.begin(), all.Traverses.end(),
                                       [](const TTraverse& t) { return t.Lines.size() == 3; });
    ASSERT_NE(ringLoop, all.Traverses.end());
    EXPECT_TRUE(ringLoop->Flagged);
}

// A cut or a line that does not exist is refused with a message and nothing computed.
TEST(NetworkAdjustment, LeavingOutALineThatCutsTheNetworkOrDoesNotExistIsRefused) {
    TKviste cave = MakeCave({{"A", "A", 0, 0, 0},
                             {"A", "B", 0, 0, 10},
                             {"B", "C", 90, 0, 10},
                             {"C", "A", 225, 0, 14.2},
                             {"C", "D", 90, 0, 4}});
    Reduce(cave);
    TAdjustmentSettings s;
    s.Excluded = {5};
    TAdjustment a = AdjustNetwork(cave, s);
    EXPECT_FALSE(a.Ok);
    EXPECT_NE(a.Message.find("line 5 (C D) would cut the network in two"), std::string::npos)
        << a.Message;
    EXPECT_TRUE(a.Positions.empty());
    s.Excluded = {9};
    a = AdjustNetwork(cave, s);
    EXPECT_NE(a.Message.find("Line 9 cannot be left out: the survey has lines 1 to 5"),
              std::string::npos)
        << a.Message;
    s.Excluded = {3};
    a = AdjustNetwork(cave, s);
    ASSERT_TRUE(a.Ok) << a.Message;
    EXPECT_EQ(a.DegreesOfFreedom, 0);
    EXPECT_EQ(a.Unconnected, 0);
}

// On the default weights and ordinary data: a tape 7-10 m off or a compass 10-15 degrees off
// on a loop of short shots is named among the top three of its loop with its size within
// 10 %; leaving it out brings the chi-square back to the clean level; no size is ever outside
// its reading's range.
TEST(NetworkAdjustment, PlantedBlundersAreAmongTheTopThreeOfTheirLoop) {
    struct Plant {
        TReading Reading;
        double Size;
    };
    int runs = 0, found = 0, sized = 0;
    std::mt19937 pick(7);
    for (const Plant plant : {Plant{TReading::Tape, 7}, Plant{TReading::Tape, -10},
                              Plant{TReading::Compass, 10}, Plant{TReading::Compass, -15}}) {
        for (std::uint32_t seed = 300; seed < 315; ++seed) {
            TNetworkOptions o = Clean(seed);
            o.Spacing = 12;
            o.MaxLegs = 2;
            TNetwork net = MakeNetwork(o);
            TKviste& cave = net.Cave;
            const TAdjustment clean = AdjustNetwork(cave, {});
            ASSERT_TRUE(clean.Ok);
            // A shot of a traverse on a loop, long enough for its own tape blunder.
            std::vector<std::int32_t> lines;
            for (const TTraverse& t : clean.Traverses)
                if (t.OnLoop)
                    for (const std::int32_t l : t.Lines)
                        if (cave.Lines[l].Length > 7.5 && std::fabs(cave.Lines[l].Clino) < 60)
                            lines.push_back(l);
            ASSERT_FALSE(lines.empty());
            const std::int32_t line = lines[pick() % lines.size()];
            Tdatalinje& l = cave.Lines[line];
            (plant.Reading == TReading::Tape ? l.Length : l.Compass) += plant.Size;
            Reduce(cave);
            const TAdjustment a = AdjustNetwork(cave, {});
            ASSERT_TRUE(a.Ok);
            ++runs;
            for (const TSuspect& s : a.Suspects) {
                const Tdatalinje& sl = cave.Lines[s.Line];
                if (s.Reading == TReading::Tape) {
                    EXPECT_LE(s.Change, sl.Length + 1e-9); // never a negative length
                } else {
                    EXPECT_LE(std::fabs(s.Change), 180.0);
                }
                if (s.Reading == TReading::Clino) {
                    EXPECT_LE(std::fabs(sl.Clino - s.Change), 90.0 + 1e-9);
                }
            }
            const auto hit =
                std::find_if(a.Suspects.begin(), a.Suspects.end(), [&](const TSuspect& s) {
                    return s.Line == line && s.Reading == plant.Reading;
                });
            if (hit == a.Suspects.end())
                continue;
            ++found;
            sized += std::fabs(hit->Change - plant.Size) <= 0.1 * std::fabs(plant.Size) ? 1 : 0;
            if (runs % 10 == 1) {
                TAdjustmentSettings without;
                without.Excluded = {line};
                const TAdjustment left = AdjustNetwork(cave, without);
                ASSERT_TRUE(left.Ok) << left.Message;
                EXPECT_LT(left.ChiSquare, clean.ChiSquare + 15) << seed;
            }
        }
    }
    std::cout << found << " of " << runs << " planted blunders named, " << sized
              << " of them sized within 10 %\n";
    EXPECT_GE(found, runs * 95 / 100);
    EXPECT_GE(sized, found * 95 / 100);
}

TEST(NetworkAdjustment, VarianceFactorInWords) {
    EXPECT_EQ(VarianceFactorText(1.1), "the standard deviations fit this survey");
    EXPECT_EQ(VarianceFactorText(0.05),
              "the standard deviations are about 4.5 times too large for this survey");
    EXPECT_EQ(VarianceFactorText(9), "the standard deviations are about 3.0 times too small "
                                     "for this survey");
}

// Three equal shots in a straight line: a tape blunder on any one of them moves the loop alike,
// so the three are listed as not to be told apart, each with the full size.
TEST(NetworkAdjustment, EqualCandidatesCannotBeToldApart) {
    TKviste cave = MakeCave({{"A", "A", 0, 0, 0},
                             {"A", "B", 0, 0, 10},
                             {"B", "C", 0, 0, 18}, // 8 m too long
                             {"C", "D", 0, 0, 10},
                             {"D", "E", 90, 0, 10},
                             {"E", "F", 180, 0, 30},
                             {"F", "A", 270, 0, 10}});
    Reduce(cave);
    const TAdjustment a = AdjustNetwork(cave, {});
    ASSERT_TRUE(a.Ok) << a.Message;
    ASSERT_EQ(a.FlaggedLoops.size(), 1u);
    const TFlaggedLoop& loop = a.FlaggedLoops[0];
    ASSERT_EQ(loop.Suspects.size(), 3u);
    for (const TSuspect& s : loop.Suspects) {
        EXPECT_EQ(s.Reading, TReading::Tape);
        EXPECT_TRUE(s.CannotTellApart);
        EXPECT_NEAR(s.Change, 8, 0.2);
    }
}

// A ring between two junctions (each with a bridge to another part) is two traverses in
// series: one statistic, flagged together, and a tape blunder on either side is found.
TEST(NetworkAdjustment, TraversesInSeriesAreFlaggedAndSearchedTogether) {
    const std::map<std::string, TVec3> at = {
        {"A", {0, 0, 0}},    {"B", {0, 10, 0}},     {"C", {10, 10, 1}},    {"R1", {30, 10, 0}},
        {"R2", {30, 20, 0}}, {"R3", {40.4, 26, 1}}, {"R4", {40.4, 14, 0}}, {"Q1", {60, 26, 0}},
        {"Q2", {60, 36, 0}}, {"Q3", {70, 36, 1}}};
    const std::vector<std::pair<std::string, std::string>> shots = {
        {"A", "A"},   {"A", "B"},   {"B", "C"},   {"C", "A"},   {"C", "R1"},
        {"R1", "R2"}, {"R2", "R3"}, {"R3", "R4"}, {"R4", "R1"}, {"R3", "Q1"},
        {"Q1", "Q2"}, {"Q2", "Q3"}, {"Q3", "Q1"}};
    TKviste cave;
    cave.Lines.resize(shots.size() + 1);
    cave.LineCount = static_cast<int>(shots.size());
    for (std::size_t k = 0; k < shots.size(); ++k) {
        Tdatalinje& l = cave.Lines[k + 1];
        l.FromName = str4(shots[k].first);
        l.ToName = str4(shots[k].second);
        SetReadings(l, at.at(shots[k].first), at.at(shots[k].second));
    }
    for (const int blundered : {7, 9}) { // R2 R3 on one side, R4 R1 on the other
        TKviste c = cave;
        c.Lines[blundered].Length += 10;
        Reduce(c);
        const TAdjustment a = AdjustNetwork(c, {});
        ASSERT_TRUE(a.Ok) << a.Message;
        ASSERT_FALSE(a.FlaggedLoops.empty());
        const TFlaggedLoop& loop = a.FlaggedLoops.front();
        EXPECT_EQ(loop.Traverses.size(), 2u);
        ASSERT_FALSE(loop.Suspects.empty());
        EXPECT_EQ(loop.Suspects[0].Line, blundered);
        EXPECT_EQ(loop.Suspects[0].Reading, TReading::Tape);
        EXPECT_NEAR(loop.Suspects[0].Change, 10, 0.5);
        // A 60 degree turn of the 10 m shot before it closes the ring almost as well: in
        // a flat loop the two cannot be told apart, and the report says so.
        EXPECT_TRUE(loop.Suspects[0].CannotTellApart);
    }
}
