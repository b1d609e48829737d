// Writer of the reduced cave as Survex data.
#include "model/SurvexExport.h"

#include "model/FileIO.h"
#include "model/Geometry.h"
#include "reduction/Reduction.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <unordered_set>

namespace {

// Trailing blanks are dropped so a padded and an unpadded name give the same key and escaped text.
str4 Stripped(const str4& name) {
    std::string_view v = name.view();
    while (!v.empty() && v.back() == ' ')
        v.remove_suffix(1);
    return str4(v);
}

void EndLine(std::string& out) {
    out.append("\r\n");
}

// Disjoint sets of station ids with path halving.
class TComponents {
public:
    // Each id from 0 to n-1 starts as its own root.
    explicit TComponents(std::int32_t n) : parent_(static_cast<std::size_t>(n)) {
        std::iota(parent_.begin(), parent_.end(), 0);
    }
    // Path halving points each visited node at its grandparent, which shortens later walks; this
    // is why Root is not const.
    std::int32_t Root(std::int32_t a) {
        while (parent_[static_cast<std::size_t>(a)] != a) {
            auto& p = parent_[static_cast<std::size_t>(a)];
            p = parent_[static_cast<std::size_t>(p)];
            a = p;
        }
        return a;
    }
    // The root of b goes under the root of a, and no rank is kept.
    void Join(std::int32_t a, std::int32_t b) {
        a = Root(a);
        b = Root(b);
        if (a != b)
            parent_[static_cast<std::size_t>(b)] = a;
    }

private:
    std::vector<std::int32_t> parent_;
};

enum class TShotKind { Leg, Equate, Self };

// Self is tested first, so a zero-length shot with one export id at both ends is Self. Otherwise
// exactly zero length gives an equate, and any other length a leg.
TShotKind KindOf(const TExportNames& names, const Tdatalinje& l, std::int32_t i) {
    if (names.From(i) == names.To(i))
        return TShotKind::Self;
    return l.Length == 0 ? TShotKind::Equate : TShotKind::Leg;
}

// Readings are normalised (length ≥ 0, clino from -90 to 90) and written in the *data normal order
// tape, compass, clino.
void AppendReading(std::string& out, double bearing, double inclination, double length) {
    NormaliseReadings(bearing, inclination, length);
    AppendShortest(out, length);
    out.push_back(' ');
    // A plumbed shot takes no bearing: the other program warns about one.
    if (inclination == 90 || inclination == -90)
        out.push_back('-');
    else
        AppendShortest(out, bearing);
    out.push_back(' ');
    AppendShortest(out, inclination);
}

// NaN also fails the test, so NaN and infinite values are written as "-" too.
void AppendDimension(std::string& out, double v) {
    out.push_back(' ');
    if (v >= 0 && std::isfinite(v))
        AppendShortest(out, v);
    else
        out.push_back('-'); // a negative dimension means nothing: left out
}

// The order left, right, up, down matches the *data passage line in endChain, and a null line
// writes four "-".
void AppendDimensions(std::string& out, const Tdatalinje* l) {
    if (l == nullptr) {
        out.append(" - - - -");
        return;
    }
    AppendDimension(out, l->Left);
    AppendDimension(out, l->Right);
    AppendDimension(out, l->Up);
    AppendDimension(out, l->Down);
}

// Only CR and LF are replaced; any other control byte stays in the text after "; ".
void AppendComment(std::string& out, std::string_view text) {
    // The model keeps a comment's text after four blanks; control bytes would end the line.
    std::size_t start = text.find_first_not_of(' ');
    text = start == std::string_view::npos ? std::string_view{} : text.substr(start);
    out.append("; ");
    for (char c : text)
        out.push_back(c == '\r' || c == '\n' ? ' ' : c);
    EndLine(out);
}

// Writes instrument k's circles, declination and length unit as one comment line.
void AppendInstrumentComment(std::string& out, const TKviste& cave, std::int32_t k) {
    const TInstrument& ins = cave.Instruments[static_cast<std::size_t>(k)];
    std::string text = "instrument " + std::to_string(k) + ": compass circle ";
    AppendShortest(text, ins.CompassCircle);
    text += ", clino circle ";
    AppendShortest(text, ins.ClinoCircle);
    text += ", declination ";
    AppendShortest(text, ins.Declination);
    text += ", length unit ";
    AppendShortest(text, ins.LengthUnit);
    text += " per metre; its readings are written in degrees and metres";
    AppendComment(out, text);
}

} // namespace

void AppendShortest(std::string& out, double x) {
    if (x == 0)
        x = 0; // no "-0"
    // Most readings have two decimals: r / 100 is the double that the text of r with two
    // decimals reads back as, so when it is x that text is exact.
    if (std::fabs(x) < 1e12) {
        // Below 1e12, x*100 fits a long long, and at most 15 digits plus the point and sign fit
        // the 24-byte buffer.
        const double r = std::nearbyint(x * 100);
        if (r / 100 == x) {
            char text[24];
            char* end = text + sizeof text;
            char* p = end;
            auto hundredths = static_cast<long long>(std::fabs(r));
            const int cents = static_cast<int>(hundredths % 100);
            // Digits are filled from the end: a zero second decimal is left off (50 → ".5"), and
            // whole numbers get no point.
            if (cents != 0) {
                if (cents % 10 != 0)
                    *--p = static_cast<char>('0' + cents % 10);
                *--p = static_cast<char>('0' + cents / 10);
                *--p = '.';
            }
            hundredths /= 100;
            do {
                *--p = static_cast<char>('0' + hundredths % 10);
                hundredths /= 10;
            } while (hundredths > 0);
            if (r < 0)
                *--p = '-';
            out.append(p, static_cast<std::size_t>(end - p));
            return;
        }
    }
    // 512 bytes hold the fixed form of any finite double, and "0" is written if conversion fails.
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    if (r.ec != std::errc()) {
        out.push_back('0');
        return;
    }
    out.append(buf, r.ptr);
}

// Changes the form of a reading but not its direction. Length -5, clino 10, bearing 30 → 5, -10,
// 210; clino 100, bearing 30 → 80, 210.
void NormaliseReadings(double& bearing, double& inclination, double& length) {
    if (length < 0) {
        length = -length;
        inclination = -inclination;
        bearing += 180;
    }
    // Values already in range keep their exact bits.
    if (!(inclination >= -90 && inclination <= 90))
        inclination = std::remainder(inclination, 360.0); // -180 .. 180
    if (inclination > 90) {
        inclination = 180 - inclination;
        bearing += 180;
    } else if (inclination < -90) {
        inclination = -180 - inclination;
        bearing += 180;
    }
    if (!(bearing >= 0 && bearing < 360))
        bearing = std::fmod(bearing, 360.0);
    if (bearing < 0)
        bearing += 360;
    // A tiny negative bearing plus 360 can round to exactly 360, which becomes 0.
    if (bearing >= 360)
        bearing = 0;
}

// Gives each distinct stripped name an id in order of first appearance. For each line it records
// the from and to ids (index 0 unused), and for each id the first line ending there. Names then
// come from the map when they are valid for syntax, else from escaping.
TExportNames::TExportNames(const TKviste& cave, const TStationNameMap* map, TNameSyntax syntax,
                           std::vector<std::string>& notices) {
    const auto n = static_cast<std::size_t>(cave.LineCount) + 1;
    from_.assign(n, 0);
    to_.assign(n, 0);
    // Open addressing over the seeded name key: a million names without a node each.
    int bits = 4;
    // The table is a power of two, at least 16 and at least 2*(LineCount+1). That is more than the
    // 2*LineCount names possible, so a probe always finds a free slot, and the mask replaces a
    // modulo.
    while ((std::size_t{1} << bits) < 2 * n)
        ++bits;
    struct TSlot {
        std::uint64_t Key = 0;
        std::int32_t Id = -1;
    };
    std::vector<TSlot> slots(std::size_t{1} << bits);
    const std::size_t mask = slots.size() - 1;
    const std::uint64_t seed = RunSeed();
    std::vector<str4> models;
    models.reserve(n);
    firstTo_.reserve(n);
    // With linear probing, slots are compared by full key, and a new name takes the first empty
    // slot and the next id; models keeps the stripped name for each id.
    auto id = [&](const str4& name) {
        const str4 s = Stripped(name);
        const std::uint64_t key = s.Key();
        std::size_t h = static_cast<std::size_t>(MixNameKey(key, seed)) & mask;
        while (slots[h].Id >= 0 && slots[h].Key != key)
            h = (h + 1) & mask;
        if (slots[h].Id < 0) {
            slots[h] = {key, static_cast<std::int32_t>(models.size())};
            models.push_back(s);
            firstTo_.push_back(0);
        }
        return slots[h].Id;
    };
    // Prefetching changes timing only, never the ids.
    constexpr std::int32_t kAhead = 16; // lines ahead whose slots are fetched early
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        if (i + kAhead <= cave.LineCount) {
            const str4 ahead = Stripped(cave.Lines[static_cast<std::size_t>(i + kAhead)].ToName);
            __builtin_prefetch(
                &slots[static_cast<std::size_t>(MixNameKey(ahead.Key(), seed)) & mask]);
        }
        // A FromName equal byte for byte to the previous ToName reuses that id; otherwise the
        // lookup strips and hashes, which gives the same id.
        const Tdatalinje& l = cave.Lines[static_cast<std::size_t>(i)];
        // Most shots go on from the previous one's to-station.
        from_[static_cast<std::size_t>(i)] =
            i > 1 && l.FromName == cave.Lines[static_cast<std::size_t>(i - 1)].ToName
                ? to_[static_cast<std::size_t>(i - 1)]
                : id(l.FromName);
        const std::int32_t t = id(l.ToName);
        to_[static_cast<std::size_t>(i)] = t;
        // firstTo_ keeps the earliest line ending at t; 0 means no line does, since lines start at
        // 1.
        if (firstTo_[static_cast<std::size_t>(t)] == 0)
            firstTo_[static_cast<std::size_t>(t)] = i;
    }
    names_.resize(models.size());
    bool mapped = false;
    for (std::size_t k = 0; k < models.size(); ++k) {
        const std::string* original = map != nullptr ? map->OriginalOf(models[k]) : nullptr;
        if (original != nullptr && IsValidOriginalName(*original, syntax)) {
            names_[k] = *original;
            mapped = true;
        } else {
            names_[k] = EscapedStationName(models[k]);
        }
    }
    // Escaped names never collide, so the check is needed only when a map entry was used.
    if (!mapped)
        return;
    std::unordered_set<std::string_view> seen;
    seen.reserve(names_.size());
    for (const std::string& s : names_) {
        // A mapped name can equal another station's escaped name: station "AB" mapped to "X1"
        // while station "X1" has no entry and escapes to "X1". Every station then falls back to
        // its escaped name, with a single notice.
        if (!seen.insert(s).second) {
            notices.push_back("The station name map would give two stations the name " + s +
                              "; the four-character names are written instead");
            for (std::size_t k = 0; k < models.size(); ++k)
                names_[k] = EscapedStationName(models[k]);
            return;
        }
    }
}

namespace {

// The file's text into out; flush, when given, takes what out holds so far (out is then empty):
// a million-shot file is written in pieces instead of first filling 100 MB of memory.
void BuildSurvex(const TKviste& cave, const TInterchangeOptions& options,
                 std::vector<std::string>& notices, std::string& out, const TFlush& flush) {
    const TExportNames names(cave, options.Map, TNameSyntax::Survex, notices);
    const auto line = [&](std::int32_t i) -> const Tdatalinje& {
        return cave.Lines[static_cast<std::size_t>(i)];
    };

    // Stations that some written shot uses, and the parts of the survey they form.
    TComponents parts(names.Count());
    std::vector<bool> used(static_cast<std::size_t>(names.Count()), false);
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        if (KindOf(names, line(i), i) == TShotKind::Self)
            continue;
        parts.Join(names.From(i), names.To(i));
        used[static_cast<std::size_t>(names.From(i))] = true;
        used[static_cast<std::size_t>(names.To(i))] = true;
    }

    // With no shot between two stations the other program would find no survey data: the
    // start station is kept by a splay of length zero.
    const bool anchor =
        cave.LineCount >= 1 && std::find(used.begin(), used.end(), true) == used.end();
    // Marking the start as used lets it be fixed below and carry the splay.
    if (anchor)
        used[static_cast<std::size_t>(names.From(1))] = true;

    if (flush) {
        out.reserve(2 * kExportChunk);
    } else {
        // About 112 bytes per line plus header room when the whole file stays in memory.
        out.reserve(static_cast<std::size_t>(cave.LineCount) * 112 + 4096);
        AdviseHugePages(out.data(), out.capacity());
    }
    AppendComment(out, cave.CaveName);
    if (!cave.SurveyInfo.empty())
        AppendComment(out, cave.SurveyInfo);
    AppendComment(out, "Written by " + options.ProgramLine +
                           ": readings in metres and degrees with the declination applied");
    // *case preserve keeps station names as written; *infer plumbs on goes with the "-" bearing
    // that AppendReading writes for clinos of exactly ±90.
    out.append("*case preserve");
    EndLine(out);
    out.append("*infer plumbs on");
    EndLine(out);
    const auto sd = [&](const char* what, double v, const char* unit) {
        out.append("*sd ");
        out.append(what);
        out.push_back(' ');
        AppendShortest(out, v);
        out.push_back(' ');
        out.append(unit);
        EndLine(out);
    };
    sd("tape", options.SdTape, "metres");
    sd("compass", options.SdCompass, "degrees");
    sd("clino", options.SdClino, "degrees");
    // Only an instrument that differs from a default TInstrument gets a comment.
    for (std::int32_t k = 0; k < cave.InstrumentCount; ++k) {
        const TInstrument& ins = cave.Instruments[static_cast<std::size_t>(k)];
        if (!(ins == TInstrument{}))
            AppendInstrumentComment(out, cave, k);
    }

    const auto fix = [&](std::int32_t station, const TVec3& p) {
        out.append("*fix ");
        out.append(names.Name(station));
        out.push_back(' ');
        AppendShortest(out, p.X);
        out.push_back(' ');
        AppendShortest(out, p.Y);
        out.push_back(' ');
        AppendShortest(out, p.Z);
        EndLine(out);
    };
    std::vector<bool> fixedPart(static_cast<std::size_t>(names.Count()), false);
    // The start is fixed only when its station is used. Its part is then marked, so the loops
    // below give it no second fix.
    if (cave.LineCount >= 1 && used[static_cast<std::size_t>(names.From(1))]) {
        // A first shot from the start to itself places the start at its end (a zero-length
        // one, as usual, at the start point): the other shots hang from there.
        fix(names.From(1), names.From(1) == names.To(1) ? line(1).Pos : cave.StartPos);
        fixedPart[static_cast<std::size_t>(parts.Root(names.From(1)))] = true;
    }
    // Every other part gets one station fixed where the reduction put it: the to-station of its
    // first shot that the reduction placed, else of its first shot.
    std::vector<std::int32_t> partLine(static_cast<std::size_t>(names.Count()), 0);
    std::vector<bool> partPlaced(static_cast<std::size_t>(names.Count()), false);
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        if (KindOf(names, line(i), i) == TShotKind::Self)
            continue;
        // Both ends of a non-self line share a root, so the to-station finds the part.
        const auto root = static_cast<std::size_t>(parts.Root(names.To(i)));
        if (fixedPart[root])
            continue;
        const bool placed = line(i).Linked && names.FirstLineTo(names.To(i)) == i;
        if (partLine[root] == 0 || (placed && !partPlaced[root])) {
            partLine[root] = i;
            partPlaced[root] = placed;
        }
    }
    std::int32_t unreached = 0;
    // In line order, one fix is written per unfixed part, at the position of the first line ending
    // at the chosen station; that is line i itself when it was placed.
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        if (KindOf(names, line(i), i) == TShotKind::Self)
            continue;
        const auto root = static_cast<std::size_t>(parts.Root(names.To(i)));
        if (fixedPart[root] || partLine[root] != i)
            continue;
        fixedPart[root] = true;
        const std::int32_t station = names.To(i);
        AppendComment(out, "Not reached from the start: " + names.Name(station) +
                               " is fixed at its reduced position");
        fix(station, line(names.FirstLineTo(station)).Pos);
        ++unreached;
    }
    if (unreached > 0)
        notices.push_back(std::to_string(unreached) +
                          " part(s) of the survey not reached from the start were fixed at "
                          "their reduced positions");

    const char* const kNormal = "*data normal from to tape compass clino";
    out.append(kNormal);
    EndLine(out);
    // The entry at index 0 is not a shot; only its comment is written, after the first *data line.
    if (line(0).HasComment)
        AppendComment(out, line(0).Comment);
    if (anchor) {
        AppendComment(out, "No shot joins two stations: a splay of length zero keeps the start");
        // The splay runs from the start to the anonymous station "." with tape, compass and clino
        // all 0.
        out.append("*flags splay\r\n");
        out.append(names.Name(names.From(1)));
        out.append(" . 0 0 0\r\n*flags not splay\r\n");
    }

    // Passage dimensions belong to each shot's to-station, across the shot: a chain of shots
    // gives one passage block in walking order.
    std::int32_t chainStart = 0; // first line of the running chain, 0 when none runs
    // Writes the running chain as a *data passage block and returns to *data normal. The chain's
    // first station takes the dimensions of the first line ending there, or four "-"; each leg
    // then gives its to-station its own line's dimensions.
    const auto endChain = [&](std::int32_t last) {
        if (chainStart == 0)
            return;
        out.append("*data passage station left right up down");
        EndLine(out);
        const std::int32_t first = names.From(chainStart);
        const std::int32_t before = names.FirstLineTo(first);
        out.append(names.Name(first));
        AppendDimensions(out, before != 0 ? &line(before) : nullptr);
        EndLine(out);
        for (std::int32_t k = chainStart; k <= last; ++k) {
            if (KindOf(names, line(k), k) != TShotKind::Leg)
                continue;
            out.append(names.Name(names.To(k)));
            AppendDimensions(out, &line(k));
            EndLine(out);
        }
        out.append(kNormal);
        EndLine(out);
        chainStart = 0;
    };

    // Since instrument starts at 0, leading shots of instrument 0 get no comment, and only an
    // index below InstrumentCount is noted.
    std::int32_t instrument = 0;
    std::int32_t lastLeg = 0;
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        const Tdatalinje& l = line(i);
        const TShotKind kind = KindOf(names, l, i);
        // A chain is a run of consecutive legs, each starting where the last ended. An equate, a
        // self-shot or a jump closes its block before this line is written.
        if (chainStart != 0 && (kind != TShotKind::Leg || names.From(i) != names.To(lastLeg)))
            endChain(lastLeg);
        if (l.Instrument != instrument && l.Instrument >= 0 &&
            l.Instrument < cave.InstrumentCount) {
            instrument = l.Instrument;
            AppendComment(out, "from here on instrument " + std::to_string(instrument));
        }
        const std::string& from = names.Name(names.From(i));
        const std::string& to = names.Name(names.To(i));
        switch (kind) {
        case TShotKind::Self:
            // A zero-length self-shot is dropped; one with a length survives only as a comment.
            if (l.Length != 0)
                AppendComment(out, "left out, a shot from a station to itself: " + from + " " + to +
                                       " length " + FormatReal(l.Length, 0, 2));
            break;
        case TShotKind::Equate:
            out.append("*equate ");
            out.append(from);
            out.push_back(' ');
            out.append(to);
            EndLine(out);
            break;
        case TShotKind::Leg:
            if (chainStart == 0)
                chainStart = i;
            lastLeg = i;
            out.append(from);
            out.push_back(' ');
            out.append(to);
            out.push_back(' ');
            AppendReading(out, l.Compass, l.Clino, l.Length);
            EndLine(out);
            break;
        }
        // Splays are written only from a used to-station. Each point uses the scan plane as
        // bearing, its angle as clino and its distance as length, normalised, so an angle of 120
        // becomes 60 with the bearing turned by 180.
        if (!l.ScanPoints.empty() && used[static_cast<std::size_t>(names.To(i))]) {
            out.append("*flags splay");
            EndLine(out);
            for (const TProfil& p : l.ScanPoints) {
                out.append(to);
                out.append(" . ");
                AppendReading(out, l.ScanPlane, p.Angle, p.Distance);
                EndLine(out);
            }
            out.append("*flags not splay");
            EndLine(out);
        }
        if (l.HasComment)
            AppendComment(out, l.Comment);
        // Flushing only between lines keeps pieces whole, and the final endChain writes the open
        // passage block before the last flush.
        if (flush && out.size() >= kExportChunk)
            flush();
    }
    endChain(lastLeg);
    if (flush)
        flush();
}

} // namespace

std::string SurvexText(const TKviste& cave, const TInterchangeOptions& options,
                       std::vector<std::string>& notices) {
    std::string out;
    BuildSurvex(cave, options, notices, out, nullptr);
    return out;
}

// build gets a flush that writes out to the file and empties it. After a write error later flushes
// only clear out, and the file is not committed. Running out of memory returns false without
// committing, and text left in out after build is not written.
bool WriteExportFile(const std::string& fileName, TExportResult& result,
                     const std::function<void(std::string&, const TFlush&)>& build) {
    TAtomicFile file;
    if (!file.Open(fileName, result.Reason))
        return false;
    std::string out;
    bool failed = false;
    const TFlush flush = [&] {
        if (!failed && !file.Write(out.data(), out.size(), result.Reason))
            failed = true;
        out.clear();
    };
    try {
        build(out, flush);
    } catch (const std::bad_alloc&) {
        result.Reason = "there is not enough memory to build the file";
        return false;
    }
    return !failed && file.Commit(false, result.Reason);
}

TExportResult WriteSurvexFile(const std::string& fileName, const TKviste& cave,
                              const TInterchangeOptions& options) {
    TExportResult result;
    // Notices reach result even when writing fails.
    result.Ok = WriteExportFile(fileName, result, [&](std::string& out, const TFlush& flush) {
        BuildSurvex(cave, options, result.Notices, out, flush);
    });
    return result;
}
