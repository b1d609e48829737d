// Writer of the reduced cave as Survex data (".svx") for the other cave-survey programs.
#pragma once

#include "model/CaveModel.h"
#include "model/StationNameMap.h"

#include <functional>
#include <string>
#include <vector>

struct TInterchangeOptions {
    // Standard deviations written as "*sd" so that the other program weighs the shots as
    // this program's adjustment does: metres, degrees, degrees.
    double SdTape = 0.10;
    double SdCompass = 2.5;
    double SdClino = 2.5;
    // Original names of an imported survey; stations it does not name are escaped.
    const TStationNameMap* Map = nullptr;
    std::string ProgramLine = "Kvistrel"; // who wrote the file, for the header comment
};

struct TExportResult {
    bool Ok = false;
    std::string Reason;               // why the file could not be written
    std::vector<std::string> Notices; // what the reader of the file should know
};

// The station names an export writes, one per distinct model name (trailing blanks ignored).
// Uses the map's originals when they are valid in the syntax and keep the names distinct.
class TExportNames {
public:
    TExportNames(const TKviste& cave, const TStationNameMap* map, TNameSyntax syntax,
                 std::vector<std::string>& notices);
    // The station id of line i's from- or to-station.
    std::int32_t From(std::int32_t line) const { return from_[static_cast<std::size_t>(line)]; }
    std::int32_t To(std::int32_t line) const { return to_[static_cast<std::size_t>(line)]; }
    const std::string& Name(std::int32_t id) const { return names_[static_cast<std::size_t>(id)]; }
    std::int32_t Count() const { return static_cast<std::int32_t>(names_.size()); }
    // The first line that ends at station id, or 0.
    std::int32_t FirstLineTo(std::int32_t id) const {
        return firstTo_[static_cast<std::size_t>(id)];
    }

private:
    std::vector<std::int32_t> from_, to_, firstTo_;
    std::vector<std::string> names_;
};

// The file's text (CR LF line ends). The cave must have been reduced: a part of the survey
// that the start does not reach is fixed at its reduced position.
std::string SurvexText(const TKviste& cave, const TInterchangeOptions& options,
                       std::vector<std::string>& notices);
TExportResult WriteSurvexFile(const std::string& fileName, const TKviste& cave,
                              const TInterchangeOptions& options);

// A reading as the other programs take it: bearing 0 <= b < 360, inclination -90 .. 90,
// length >= 0, giving the same east-north-up vector as the model's readings.
void NormaliseReadings(double& bearing, double& inclination, double& length);

// Writing an export in pieces: the builder calls the flush with what it has so far.
using TFlush = std::function<void()>;
inline constexpr std::size_t kExportChunk = 1 << 20; // bytes
// Writes fileName atomically from what build puts into its string (emptied by each flush).
// False with result's reason; an old file is then untouched.
bool WriteExportFile(const std::string& fileName, TExportResult& result,
                     const std::function<void(std::string&, const TFlush&)>& build);

// The shortest fixed-point text that reads back as exactly x.
void AppendShortest(std::string& out, double x);
