// Reading of other programs' survey data into the model: the shared builder and the log.
#include "model/SurveyImport.h"

#include "model/FileIO.h"
#include "model/Geometry.h"
#include "model/SurveyReader.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// end is compared with only s folded to lower case, so end must be given in lower case.
bool EndsWithNoCase(const std::string& s, std::string_view end) {
    if (s.size() < end.size())
        return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = s[s.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i])
            return false;
    }
    return true;
}

double TurnedBearing(double b) {
    // fmod keeps the sign of its argument, so a negative result is moved up by a circle: -200
    // gives -20, then 340; 270 gives 90.
    b = std::fmod(b + 180, 360.0);
    return b < 0 ? b + 360 : b;
}

// Smallest angle between two bearings, degrees.
double BearingGap(double a, double b) {
    // remainder gives the difference in [-180, 180], so the result lies in [0, 180]: 350 and 10
    // give 20.
    const double d = std::fabs(std::remainder(a - b, 360.0));
    return d;
}

} // namespace

bool IsInterchangeFile(const std::string& fileName) {
    return EndsWithNoCase(fileName, ".svx") || EndsWithNoCase(fileName, ".dat");
}

void SetImportError(TImportResult& result, const std::string& file, std::int64_t line,
                    const std::string& command, const std::string& reason) {
    result.Ok = false;
    result.File = file;
    result.Line = line;
    result.Command = command;
    // For example "cave.svx:12: *fix: reason"; with no command the command part is left out.
    result.Message = file + ":" + std::to_string(line) + ": ";
    if (!command.empty())
        result.Message += command + ": ";
    result.Message += reason;
}

std::int32_t TImportBuilder::Station(const std::string& name) {
    // A name already known keeps its id; a new one gets the next index, and names_ and dims_ grow
    // together so that both can be indexed by that id.
    const auto [it, added] = ids_.emplace(name, static_cast<std::int32_t>(names_.size()));
    if (added) {
        names_.push_back(name);
        dims_.emplace_back();
    }
    return it->second;
}

void TImportBuilder::Shot(std::int32_t from, std::int32_t to, double length, double bearing,
                          double inclination, const std::string& file, std::int64_t line) {
    shots_.push_back({from, to, length, bearing, inclination, {}, file, line});
}

void TImportBuilder::Dimensions(std::int32_t station, double left, double right, double up,
                                double down, double bearing) {
    // station must be an id from Station, which sized dims_; a later call for the same station
    // replaces the earlier dimensions.
    dims_[static_cast<std::size_t>(station)] = {left, right, up, down, bearing, true};
}

void TImportBuilder::Comment(std::string text) {
    // A comment before any shot goes to the lead comment, and a later one before the first shot
    // replaces it; after that each comment replaces the last shot's.
    if (shots_.empty())
        leadComment_ = std::move(text);
    else
        shots_.back().Comment = std::move(text);
}

void TImportBuilder::Fix(std::int32_t station, const TVec3& p) {
    fixed_ = station;
    fixPos_ = p;
}

// Shots are gathered in read order, then walked depth first from the start so every shot leaves a
// station already placed, then written as model lines. Nothing reaches cave or map until every
// check has passed, so any false return leaves the caller's model as it was.
bool TImportBuilder::Build(TKviste& cave, TStationNameMap& map, bool dotted,
                           const std::string& caveName, TImportResult& result) {
    if (shots_.empty()) {
        SetImportError(result, result.File, 0, "", "the file holds no shots");
        return false;
    }
    // Shot indices are stored as int32 in edges and order, and LineCount is the shot count plus
    // one, so both must fit in int32.
    if (shots_.size() >= static_cast<std::size_t>(INT32_MAX - 1)) {
        SetImportError(result, result.File, 0, "", "too many shots");
        return false;
    }
    const auto n = names_.size();
    // A Fix call wins over the first shot's from-station; when Fix was called more than once, the
    // last call's station is used.
    const std::int32_t start = fixed_ >= 0 ? fixed_ : shots_[0].From;

    // Shots at each station, in the order read, so that a walk keeps the file's chains.
    std::vector<std::size_t> first(n + 1, 0);
    // Counting sort into a compressed adjacency list: each shot adds one incidence to both ends,
    // so after the prefix sum first[k] is where station k's shots begin. Shots 0:(0→1) and 1:(1→2)
    // give counts [0,1,2,1], then first [0,1,3,4].
    for (const TShot& s : shots_) {
        ++first[static_cast<std::size_t>(s.From) + 1];
        ++first[static_cast<std::size_t>(s.To) + 1];
    }
    for (std::size_t k = 0; k < n; ++k)
        first[k + 1] += first[k];
    std::vector<std::int32_t> edges(first[n]);
    {
        std::vector<std::size_t> fill(first.begin(), first.end() - 1);
        // fill starts at each station's offset and advances as slots are taken; for the example
        // above edges becomes [0,0,1,1]. A shot from a station to itself takes two slots of that
        // one station.
        for (std::size_t k = 0; k < shots_.size(); ++k) {
            edges[fill[static_cast<std::size_t>(shots_[k].From)]++] = static_cast<std::int32_t>(k);
            edges[fill[static_cast<std::size_t>(shots_[k].To)]++] = static_cast<std::int32_t>(k);
        }
    }

    // Depth first from the start: each shot goes out from a station already placed.
    std::vector<bool> placed(n, false), done(shots_.size(), false);
    std::vector<std::size_t> cursor(first.begin(), first.end() - 1);
    std::vector<std::pair<std::int32_t, bool>> order; // shot, turned round
    order.reserve(shots_.size());
    std::vector<std::int32_t> stack{start};
    placed[static_cast<std::size_t>(start)] = true;
    // cursor keeps each station's position in its list, so a station popped back to resumes where
    // it left off rather than rescanning.
    while (!stack.empty()) {
        const std::int32_t u = stack.back();
        auto& c = cursor[static_cast<std::size_t>(u)];
        if (c == first[static_cast<std::size_t>(u) + 1]) {
            stack.pop_back();
            continue;
        }
        const std::int32_t e = edges[c++];
        // Each shot is seen from both ends; done keeps it to one line, and also drops the second
        // slot of a shot that ends where it starts.
        if (done[static_cast<std::size_t>(e)])
            continue;
        done[static_cast<std::size_t>(e)] = true;
        const TShot& s = shots_[static_cast<std::size_t>(e)];
        // A shot reached from its to-station is turned round so that it goes out from u. A shot
        // whose far station is already placed, as in a loop, is still kept in order; it only
        // pushes no station.
        const bool turned = s.From != u;
        order.emplace_back(e, turned);
        const std::int32_t v = turned ? s.From : s.To;
        if (!placed[static_cast<std::size_t>(v)]) {
            placed[static_cast<std::size_t>(v)] = true;
            stack.push_back(v);
        }
    }
    // Shots are checked in read order, so the error names the first unconnected shot in the file.
    for (std::size_t k = 0; k < shots_.size(); ++k) {
        if (!done[k]) {
            const TShot& s = shots_[k];
            SetImportError(result, s.File, s.Line, "",
                           "the shot from " + names_[static_cast<std::size_t>(s.From)] + " to " +
                               names_[static_cast<std::size_t>(s.To)] +
                               " is not connected to the start station " +
                               names_[static_cast<std::size_t>(start)]);
            return false;
        }
    }

    std::vector<str4> modelNames;
    TStationNameMap newMap;
    if (!AssignModelNames(names_, dotted, modelNames, newMap)) {
        SetImportError(result, result.File, 0, "", "too many stations for four-character names");
        return false;
    }

    TKviste c;
    c.Lines.clear();
    c.Lines.reserve(shots_.size() + 2);
    c.Lines.emplace_back();
    ResetCave(c, 0);
    c.CaveName = caveName;
    c.SurveyInfo = "Imported from " + result.File;
    c.StartPos = fixed_ >= 0 ? fixPos_ : TVec3{};
    c.CommentCount = 1;
    if (!leadComment_.empty()) {
        c.Lines[0].Comment = "    " + leadComment_;
        c.Lines[0].HasComment = true;
        ++c.CommentCount;
    }
    // Dimensions go on the line that ends at their station. When the bearing they were taken
    // across is more than 90 degrees from the line's compass, left and right are swapped; unknown
    // values, stored as -1, become 0.
    const auto setDims = [&](Tdatalinje& l, std::int32_t station) {
        const TDims& d = dims_[static_cast<std::size_t>(station)];
        if (!d.Known)
            return;
        const bool swap = BearingGap(d.Bearing, l.Compass) > 90;
        l.Left = std::max(0.0, swap ? d.Right : d.Left);
        l.Right = std::max(0.0, swap ? d.Left : d.Right);
        l.Up = std::max(0.0, d.Up);
        l.Down = std::max(0.0, d.Down);
    };
    {
        // The start station's line runs from the start to itself, so that its dimensions have a
        // line to sit on.
        Tdatalinje& l = c.Lines.emplace_back();
        l.FromName = l.ToName = modelNames[static_cast<std::size_t>(start)];
        setDims(l, start);
    }
    for (const auto& [e, turned] : order) {
        const TShot& s = shots_[static_cast<std::size_t>(e)];
        Tdatalinje& l = c.Lines.emplace_back();
        const std::int32_t from = turned ? s.To : s.From;
        const std::int32_t to = turned ? s.From : s.To;
        l.FromName = modelNames[static_cast<std::size_t>(from)];
        l.ToName = modelNames[static_cast<std::size_t>(to)];
        l.Length = s.Length;
        // A turned shot keeps its length but gets the reverse bearing and the inclination's sign
        // flipped: bearing 270 and inclination 10 become 90 and -10.
        l.Compass = turned ? TurnedBearing(s.Bearing) : s.Bearing;
        l.Clino = turned ? -s.Inclination : s.Inclination;
        setDims(l, to);
        if (!s.Comment.empty()) {
            l.Comment = "    " + s.Comment;
            l.HasComment = true;
            ++c.CommentCount;
        }
    }
    // Entry 0 is not counted: with n shots LineCount is n + 1.
    c.LineCount = static_cast<std::int32_t>(c.Lines.size() - 1);
    cave = std::move(c);
    map = std::move(newMap);
    result.Shots = static_cast<std::int64_t>(shots_.size());
    return true;
}

TImportResult ImportSurveyFile(const std::string& fileName, TKviste& cave, TStationNameMap& map) {
    TImportResult result;
    result.File = fileName;
    // A missing file sets FileMissing, which makes ImportSurveyFileWithLog return before writing
    // any log.
    if (!FileExists(fileName)) {
        result.FileMissing = true;
        SetImportError(result, fileName, 0, "", "the file does not exist");
        return result;
    }
    try {
        TImportBuilder builder;
        std::string caveName;
        bool read = false;
        const bool survex = EndsWithNoCase(fileName, ".svx");
        if (survex) {
            read = ReadSurvexFile(fileName, builder, caveName, result);
        } else {
            std::string content, reason;
            if (!ReadWholeFile(fileName, content, reason)) {
                result.FileMissing = true;
                SetImportError(result, fileName, 0, "", reason);
                return result;
            }
            read = ReadCompassText(content, fileName, builder, caveName, result);
        }
        if (!read)
            return result;
        // With no name from the file, the name is the file name after the last '/' and before its
        // last dot: "/caves/Big.Hole.svx" gives "Big.Hole", and a name with no dot stays whole.
        if (caveName.empty()) {
            const std::size_t slash = fileName.find_last_of('/');
            caveName = fileName.substr(slash == std::string::npos ? 0 : slash + 1);
            caveName = caveName.substr(0, caveName.rfind('.'));
        }
        // The readers may leave result.File at the file where reading stopped; Build's own errors
        // name the file that was opened.
        result.File = fileName;
        result.Ok = builder.Build(cave, map, survex, caveName, result);
    } catch (const std::bad_alloc&) {
        SetImportError(result, fileName, 0, "", "there is not enough memory to read the file");
    }
    return result;
}

TImportResult ImportSurveyFileWithLog(const std::string& fileName, TKviste& cave,
                                      TStationNameMap& map, const TextClock& clock) {
    // The import goes into locals so that a failed one leaves cave and map untouched even though
    // the log is written.
    TKviste imported;
    TStationNameMap importedMap;
    TImportResult result = ImportSurveyFile(fileName, imported, importedMap);
    if (result.FileMissing)
        return result;

    std::string log;
    const auto line = [&](std::string_view text) {
        log.append(text);
        log.append("\r\n");
    };
    line("File reading LogFile for : " + fileName);
    AppendInt(log, result.Shots);
    line("  shots read; now logging for errors!");
    line(clock.Now());
    for (const std::string& note : result.Notes)
        line("Note: " + note);
    if (result.Ok) {
        // Lines run from 1, so the start station's line to itself is logged first.
        for (std::int32_t i = 1; i <= imported.LineCount; ++i) {
            const Tdatalinje& l = imported.Lines[static_cast<std::size_t>(i)];
            AppendInt(log, i);
            log.push_back(' ');
            log.append(l.FromName.view());
            log.append("...");
            log.append(l.ToName.view());
            line("  OK");
        }
        line("All is success!!!");
    } else {
        line(result.Message);
    }
    std::string reason;
    const std::string logName = JoinPath(DirectoryOf(fileName), kReadingLogName);
    if (!WriteFileAtomically(logName, log, reason, false))
        result.Notes.push_back("Could not write the reading log " + logName + ": " + reason);
    // The name map is written only for a successful import; the reading log is written either way
    // and holds the error message on failure.
    if (!result.Ok)
        return result;
    const std::string mapName = NameMapPath(fileName);
    if (!WriteFileAtomically(mapName, importedMap.FileText(), reason, true))
        result.Notes.push_back("Could not write the station name map " + mapName + ": " + reason);
    cave = std::move(imported);
    map = std::move(importedMap);
    return result;
}

TReadResult ReadAnySurveyFile(const std::string& fileName, TKviste& cave, std::string& headerLine2,
                              const TextClock& clock) {
    // Any other name is read as the program's own survey data file.
    if (!IsInterchangeFile(fileName))
        return ReadSurveyFile(fileName, cave, headerLine2, clock);
    TStationNameMap map;
    const TImportResult imported = ImportSurveyFileWithLog(fileName, cave, map, clock);
    TReadResult read;
    read.Ok = imported.Ok;
    read.FileMissing = imported.FileMissing;
    read.ErrorLine = imported.Line;
    read.Notices = imported.Notes;
    read.CountedLines = imported.Shots;
    // A missing file's message goes to Reason, any other failure's to Message.
    if (imported.FileMissing)
        read.Reason = imported.Message;
    else if (!imported.Ok)
        read.Message = imported.Message;
    // On success headerLine2 is set to ";"; the name map from the import is not passed on.
    if (imported.Ok)
        headerLine2.assign(1, ';');
    return read;
}

std::string FromCharsNumber(std::string_view t) {
    std::string s;
    s.reserve(t.size() + 2);
    std::size_t k = 0;
    // "+3" becomes "3", "+.5" becomes "0.5" and "-.5" becomes "-0.5"; an empty text stays empty.
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        if (t[0] == '-')
            s.push_back('-');
        k = 1;
    }
    if (k < t.size() && t[k] == '.')
        s.push_back('0');
    s.append(t.substr(k));
    return s;
}
