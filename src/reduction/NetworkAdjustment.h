// Weighted least-squares adjustment of the survey network, its traverses and blunder suspects.
// A second method beside the loop correction: it reads the reduced cave and never writes the
// correction's files.
#pragma once

#include "model/CaveModel.h"

#include <Eigen/Core>

#include <cstdint>
#include <string>
#include <vector>

// The defaults are the field's standard grade of survey, as the common reducers use them: with
// them a surveyor gets the same positions from this program as from those.
struct TAdjustmentSettings {
    double SdTape = 0.05;     // metres
    double SdCompass = 0.5;   // degrees
    double SdClino = 0.5;     // degrees
    double SdPosition = 0.05; // metres, added to every shot (spread over the three axes)
    double SdPlumb = 0.25;    // degrees, a plumbed shot's lean in any horizontal direction
    double FlagLimit = 3;     // normalised error above which a loop is flagged
    // Shot lines left out of the adjustment, to see whether a suspect explains a misclosure.
    std::vector<std::int32_t> Excluded;
};

// An empty text when the settings can be used, otherwise what is wrong with them.
std::string CheckAdjustmentSettings(const TAdjustmentSettings& settings);

enum class TReading { Tape, Compass, Clino };
const char* ReadingName(TReading reading);

// The covariance (m^2) of a shot's east-north-up vector: first-order propagation of the three
// readings' standard deviations plus the position term, so that no shot is rigid. On a plumbed
// shot (clino +-90) the bearing means nothing, so the plumb's lean holds in every horizontal
// direction and the tape alone sets the vertical.
Eigen::Matrix3d ShotCovariance(const Tdatalinje& shot, const TAdjustmentSettings& settings);
// The change of the shot's vector per unit change of one reading (metres, or radians).
Eigen::Vector3d ReadingDerivative(const Tdatalinje& shot, TReading reading);

// A chain of shots between two junctions (or a shot that begins and ends at one station).
struct TTraverse {
    std::vector<std::int32_t> Lines;                      // shot lines in walking order
    str4 FromName, ToName;                                // the names at the two ends as walked
    double Length = 0;                                    // sum of the shot lengths
    Eigen::Vector3d Misclosure = Eigen::Vector3d::Zero(); // adjusted minus observed vector
    double ChiSquare = 0; // its share of the network's chi-square (own covariance)
    // The loop test: the misclosure against the covariance of that misclosure, which is the
    // drop of the network's chi-square when the traverse is left out (3 d.f.). Traverses in
    // series on one loop have the same statistic.
    double Statistic = 0;
    double NormalisedError = 0; // sqrt(Statistic / 3)
    bool Flagged = false;
    bool OnLoop = true;     // false: no loop runs through it, so nothing can be checked
    std::int32_t Loop = -1; // its entry in FlaggedLoops, when flagged
};

struct TSuspect {
    std::int32_t Line = 0;
    TReading Reading = TReading::Tape;
    double Change = 0;            // reading minus its best fit: metres or degrees
    double Statistic = 0;         // exact drop of the network's chi-square when the reading is free
    double Score = 0;             // Statistic over the variance factor the search judges with
    std::int32_t Traverse = 0;    // index into Traverses
    std::int32_t Loop = 0;        // index into FlaggedLoops
    bool CannotTellApart = false; // within 5 % of the loop's best score
};

// Traverses flagged with one loop statistic, searched together.
struct TFlaggedLoop {
    std::vector<std::int32_t> Traverses;
    double Statistic = 0;
    std::vector<TSuspect> Suspects; // up to three, best first; none above the threshold: empty
    bool Analysed = true;           // false beyond the search's limit
};

struct TAdjustment {
    bool Ok = false;
    std::string Message; // why no positions could be computed
    // Every distinct station name, with its position: adjusted when Connected, else as reduced.
    std::vector<str4> Names;
    std::vector<TVec3> Positions;
    std::vector<bool> Connected;
    std::int64_t Stations = 0;  // connected to the start, tied names counted once
    std::int64_t Junctions = 0; // unknown junctions that went to the factorisation
    std::int64_t TiedNames = 0; // names joined to another by a zero-length shot
    std::int64_t Unconnected = 0;
    std::int64_t Shots = 0; // shots with a length that join the connected part
    double ChiSquare = 0;
    std::int64_t DegreesOfFreedom = 0;
    // Chi-square per degree of freedom: about 1 when the standard deviations fit the survey.
    double VarianceFactor = 0;
    // The same without the flagged loops: the scale the blunder search judges with (at least 1).
    double SearchFactor = 1;
    std::vector<TTraverse> Traverses;
    std::vector<TFlaggedLoop> FlaggedLoops; // worst first
    std::vector<TSuspect> Suspects;         // every loop's candidates, loop by loop
    std::int64_t FlaggedNotAnalysed = 0;    // flagged loops beyond the search's limit

    // The Names entry of a name, or -1 when the cave has no such station.
    std::int32_t NameIndex(const str4& name) const;
    // Adds name when it is new; returns its Names entry.
    std::int32_t AddName(const str4& name);
    // The position of a name, or nullptr when the cave has no such station.
    const TVec3* PositionOf(const str4& name) const;

private:
    // Open addressing over str4::Key with linear probing; -1 marks an empty slot.
    std::vector<std::int32_t> slots_;
    int shift_ = 64;
    std::size_t Home(const str4& name) const {
        return static_cast<std::size_t>((name.Key() * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void Grow();
};

// The station named by line 1's from-station is held at StartPos. Shots in settings.Excluded
// are left out; a line that does not exist or whose leaving out cuts the network gives a
// message and no positions.
TAdjustment AdjustNetwork(const TKviste& cave, const TAdjustmentSettings& settings);

// "the standard deviations fit this survey", "... are about 3 times too large for this survey".
std::string VarianceFactorText(double varianceFactor);

// Moves every shot's to-station (Pos, wall points, scan points) to its adjusted position;
// stations outside the connected part stay. RawPos keeps the reduction.
void ApplyAdjustment(TKviste& cave, const TAdjustment& adjustment);
