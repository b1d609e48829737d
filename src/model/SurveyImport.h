// Reading of other programs' survey data (Survex ".svx", Compass ".dat") into the model.
#pragma once

#include "model/CaveModel.h"
#include "model/StationNameMap.h"
#include "model/SurveyReader.h"
#include "model/TextClock.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct TImportResult {
    bool Ok = false;
    bool FileMissing = false;
    std::string File; // where reading stopped
    std::int64_t Line = 0;
    std::string Command;            // the refused command ("*fix"), empty for other errors
    std::string Message;            // "FILE:LINE: *command: reason", for the user
    std::vector<std::string> Notes; // what was read but not kept, and why
    std::int64_t Shots = 0;
};

// True for names ending in ".svx" or ".dat" (any case): files that ImportSurveyFile reads.
bool IsInterchangeFile(const std::string& fileName);

// Reads a Survex or Compass file into cave and map (the stations' original names). On failure
// cave and map are left as they were.
TImportResult ImportSurveyFile(const std::string& fileName, TKviste& cave, TStationNameMap& map);

// The import and, beside the file, the reading log "Kvistrel.log" and the name map
// "NAME.map.tsv", as the reading of a survey data file does.
TImportResult ImportSurveyFileWithLog(const std::string& fileName, TKviste& cave,
                                      TStationNameMap& map, const TextClock& clock);

// What the window's File > Open runs: a survey data file through ReadSurveyFile, Survex and
// Compass data through ImportSurveyFileWithLog (Message then names file, line and command).
TReadResult ReadAnySurveyFile(const std::string& fileName, TKviste& cave, std::string& headerLine2,
                              const TextClock& clock);

// The stations and shots of a file as read, turned into the model's lines.
class TImportBuilder {
public:
    // The id of a full station name, in order of first appearance.
    std::int32_t Station(const std::string& name);
    // A shot; readings in metres and degrees, declination applied.
    void Shot(std::int32_t from, std::int32_t to, double length, double bearing, double inclination,
              const std::string& file, std::int64_t line);
    // Passage dimensions at a station (metres, negative when not known), across bearing.
    void Dimensions(std::int32_t station, double left, double right, double up, double down,
                    double bearing);
    void Comment(std::string text); // belongs to the last shot
    void Fix(std::int32_t station, const TVec3& p);
    bool HasFix() const { return fixed_ >= 0; }
    std::int64_t ShotCount() const { return static_cast<std::int64_t>(shots_.size()); }

    // The model: the start station (the fixed one, else the first shot's from-station) at the
    // start point, then every shot in an order in which its from-station is already placed
    // (shots are turned round where needed). False with result's message when a shot is not
    // connected to the start.
    bool Build(TKviste& cave, TStationNameMap& map, bool dotted, const std::string& caveName,
               TImportResult& result);

private:
    struct TShot {
        std::int32_t From, To;
        double Length, Bearing, Inclination;
        std::string Comment;
        std::string File;
        std::int64_t Line;
    };
    struct TDims {
        double Left = -1, Right = -1, Up = -1, Down = -1, Bearing = 0;
        bool Known = false;
    };
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::int32_t> ids_;
    std::vector<TShot> shots_;
    std::vector<TDims> dims_;
    std::string leadComment_;
    std::int32_t fixed_ = -1;
    TVec3 fixPos_;
};

// Another program's number as from_chars takes it: a "+" dropped, a "0" put before a leading
// point (".5", "-.5"). The caller checks its own grammar.
std::string FromCharsNumber(std::string_view t);

// Sets result's location and message: "FILE:LINE: command: reason" (no command: "FILE:LINE:
// reason").
void SetImportError(TImportResult& result, const std::string& file, std::int64_t line,
                    const std::string& command, const std::string& reason);

// The two readers behind ImportSurveyFile; content is the file's text.
bool ReadSurvexFile(const std::string& fileName, TImportBuilder& builder, std::string& title,
                    TImportResult& result);
bool ReadCompassText(std::string_view content, const std::string& fileName, TImportBuilder& builder,
                     std::string& caveName, TImportResult& result);
