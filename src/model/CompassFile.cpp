// Compass survey data: writer and reader.
#include "model/CompassFile.h"

#include "model/FileIO.h"
#include "model/Geometry.h"
#include "model/SurveyImport.h"
#include "model/SurveyReader.h"
#include "model/TextLines.h"

#include <charconv>
#include <cmath>
#include <new>

namespace {

constexpr double kFoot = 0.3048;  // metres
constexpr double kMissing = -9.9; // feet: a passage dimension not known
// A form feed ends each survey. The writer puts one after the last row, and the reader treats the
// text that follows it on the same line as the start of a new survey.
constexpr char kFormFeed = '\x0C';

// Every line of the file ends with CR LF, blank lines included.
void EndLine(std::string& out) {
    out.append("\r\n");
}

// A comment or header text on one line of printable bytes.
std::string OneLine(std::string_view text) {
    // Leading blanks are dropped and every byte below 0x20 (tab, CR, LF and the other control
    // bytes) becomes a blank, so the text cannot break the line it is written into. Bytes of 0x80
    // and up are kept as they are, and an all-blank text gives an empty string.
    const std::size_t start = text.find_first_not_of(' ');
    std::string s(start == std::string_view::npos ? std::string_view{} : text.substr(start));
    for (char& c : s)
        if (static_cast<unsigned char>(c) < ' ')
            c = ' ';
    return s;
}

// Each numeric column is a blank and then the value from AppendReal, so adjacent fields stay
// separated.
void AppendField(std::string& out, double v, int width, int decimals) {
    out.push_back(' ');
    AppendReal(out, v, width, decimals);
}

} // namespace

namespace {

// Builds the file in out: the header block, one row per shot, then a form feed. With flush given,
// out is handed over whenever it reaches kExportChunk bytes and once at the end; without it the
// whole text stays in out. Notices about what the format cannot hold are appended after the rows.
void BuildCompass(const TKviste& cave, const TInterchangeOptions& options, const std::string& stamp,
                  std::vector<std::string>& notices, std::string& out, const TFlush& flush) {
    // A mapped original name is used only when it is a valid Compass name (1 to 12 printable
    // bytes, no blanks); any other station gets its escaped model name.
    const TExportNames names(cave, options.Map, TNameSyntax::Compass, notices);
    if (flush) {
        out.reserve(2 * kExportChunk);
    } else {
        // About 110 bytes per row plus room for the header, so the single string rarely has to
        // grow.
        out.reserve(static_cast<std::size_t>(cave.LineCount) * 110 + 1024);
        AdviseHugePages(out.data(), out.capacity());
    }

    std::string caveName = OneLine(cave.CaveName);
    if (caveName.size() > 80)
        caveName.resize(80);
    out.append(caveName);
    EndLine(out);
    // A survey name is a short word: the cave name's first letters and digits.
    std::string survey;
    for (char c : cave.CaveName)
        if (((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) &&
            survey.size() < 12)
            survey.push_back(c);
    out.append("SURVEY NAME: ");
    out.append(survey.empty() ? "S1" : survey);
    EndLine(out);
    int day = 1, month = 1, year = 2000;
    // stamp is read only when it is long enough and has dots at its third and sixth bytes.
    // Otherwise the defaults set above stand, and so does any field that from_chars cannot parse,
    // since it leaves the value untouched on failure.
    if (stamp.size() >= 10 && stamp[2] == '.' && stamp[5] == '.') {
        std::from_chars(stamp.data(), stamp.data() + 2, day);
        std::from_chars(stamp.data() + 3, stamp.data() + 5, month);
        std::from_chars(stamp.data() + 6, stamp.data() + 10, year);
    }
    // The date goes out month first, so a stamp beginning "05.11." writes 11 before 5.
    out.append("SURVEY DATE: " + std::to_string(month) + " " + std::to_string(day) + " " +
               std::to_string(year) + "  COMMENT:");
    std::string comment = OneLine(cave.SurveyInfo);
    if (cave.LineCount >= 1) {
        std::string start = " start " + names.Name(names.From(1)) + " at";
        for (double v : {cave.StartPos.X, cave.StartPos.Y, cave.StartPos.Z}) {
            start.push_back(' ');
            AppendReal(start, v, 0, 2);
        }
        comment += start + " m";
    }
    out.append(comment);
    EndLine(out);
    out.append("SURVEY TEAM:");
    EndLine(out);
    out.append(OneLine(options.ProgramLine));
    EndLine(out);
    // Dimensions in the order L U D R, shots L A D, no backsights, dimensions at the to-station.
    out.append("DECLINATION:    0.00  FORMAT: DDDDLUDRLADNT  CORRECTIONS:  0.00 0.00 0.00");
    EndLine(out);
    EndLine(out);
    out.append("        FROM           TO   LENGTH  BEARING      INC     LEFT       UP     DOWN    "
               "RIGHT   FLAGS  COMMENTS");
    EndLine(out);
    EndLine(out);

    // A line with scan points is counted even when it is a self-shot that is then skipped.
    std::int64_t selfShots = 0, scans = 0;
    // Names are right-aligned in 12 columns; a longer name is written whole.
    const auto name = [&](std::int32_t id) {
        std::string n = names.Name(id);
        if (n.size() < 12)
            n.insert(0, 12 - n.size(), ' ');
        return n;
    };
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        const Tdatalinje& l = cave.Lines[static_cast<std::size_t>(i)];
        if (!l.ScanPoints.empty())
            ++scans;
        // A shot whose two ends get the same export name cannot be a Compass row, so it is only
        // counted.
        if (names.From(i) == names.To(i)) {
            ++selfShots;
            continue;
        }
        double bearing = l.Compass, inclination = l.Clino, length = l.Length;
        NormaliseReadings(bearing, inclination, length);
        if (inclination == 90 || inclination == -90)
            bearing = 0; // a plumb's bearing means nothing, and readers warn about one
        out.append(name(names.From(i)));
        out.push_back(' ');
        out.append(name(names.To(i)));
        // Lengths go out in feet, so 3.048 m gives 10.000. A negative dimension, or a NaN (which
        // fails the test), becomes the -9.9 marker.
        AppendField(out, length / kFoot, 8, 3);
        AppendField(out, bearing, 8, 3);
        AppendField(out, inclination, 8, 3);
        for (double d : {l.Left, l.Up, l.Down, l.Right})
            AppendField(out, d >= 0 ? d / kFoot : kMissing, 8, 2);
        // The comment follows the right dimension after two blanks; the reader takes whatever
        // follows the readings and any flags as the comment.
        if (l.HasComment) {
            out.append("  ");
            out.append(OneLine(l.Comment));
        }
        EndLine(out);
        // Flushing only after whole rows keeps each handed-over piece made of complete lines.
        if (flush && out.size() >= kExportChunk)
            flush();
    }
    out.push_back(kFormFeed);
    EndLine(out);
    if (flush)
        flush();
    if (selfShots > 0)
        notices.push_back(std::to_string(selfShots) +
                          " shot(s) from a station to itself are not written to Compass data");
    if (scans > 0)
        notices.push_back(std::to_string(scans) +
                          " cross-section scan(s) are not written to Compass data");
}

} // namespace

// No flush is given, so the whole file is returned as one string.
std::string CompassText(const TKviste& cave, const TInterchangeOptions& options,
                        const std::string& stamp, std::vector<std::string>& notices) {
    std::string out;
    BuildCompass(cave, options, stamp, notices, out, nullptr);
    return out;
}

TExportResult WriteCompassFile(const std::string& fileName, const TKviste& cave,
                               const TInterchangeOptions& options, const std::string& stamp) {
    TExportResult result;
    // WriteExportFile owns the buffer and the file; notices still reach result.Notices when
    // writing fails.
    result.Ok = WriteExportFile(fileName, result, [&](std::string& out, const TFlush& flush) {
        BuildCompass(cave, options, stamp, result.Notices, out, flush);
    });
    return result;
}

namespace {

// substr keeps this valid when s is shorter than p.
bool StartsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// True only for a non-empty token that passes the number grammar and converts to a finite double;
// v is meaningful only on true.
bool CompassNumber(std::string_view t, double& v) {
    if (t.empty())
        return false;
    // Compass writes ".5" and "-.5"; the number grammar wants a digit before the point.
    const std::string s = FromCharsNumber(t);
    if (!IsNumberToken(s, false))
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && std::isfinite(v);
}

// The number after "KEY:" on a header line, when there is one.
bool HeaderValue(std::string_view line, std::string_view key, double& v) {
    // The key may stand anywhere on the line, and the value is the next token after it, so
    // "DECLINATION:    1.50" gives 1.5.
    const std::size_t at = line.find(key);
    if (at == std::string_view::npos)
        return false;
    std::size_t pos = at + key.size();
    return CompassNumber(NextToken(line, pos), v);
}

} // namespace

// Reads every survey into builder with a small state machine: the cave name line, header lines up
// to the column titles, then shot rows until a form feed starts the next survey. caveName is set
// only while it is empty. The first bad line ends the read with false, and result then holds the
// reason and the line number.
bool ReadCompassText(std::string_view content, const std::string& fileName, TImportBuilder& builder,
                     std::string& caveName, TImportResult& result) {
    TLineCursor cursor(content);
    std::string_view line;
    enum class TPart { CaveName, Header, Columns, Shots } part = TPart::CaveName;
    // Corrections are added to the readings (feet and degrees, as every value of the file);
    // the second pair applies to backsights.
    double declination = 0, compassFix = 0, clinoFix = 0, lengthFix = 0;
    double backCompassFix = 0, backClinoFix = 0;
    bool backsights = false, lrudAtTo = false;
    std::int64_t excluded = 0;
    // Records the error at the current line and returns false, so a caller can end the read with
    // return fail(...).
    const auto fail = [&](const std::string& reason) {
        SetImportError(result, fileName, cursor.Number(), "", reason);
        return false;
    };
    while (cursor.Next(line)) {
        // A form feed ends a survey; the next line names the cave again.
        const std::size_t feed = line.find(kFormFeed);
        // When the rest of the line after the feed is blank, the next non-blank line names the
        // cave.
        if (feed != std::string_view::npos) {
            line = line.substr(feed + 1);
            part = TPart::CaveName;
        }
        std::size_t pos = 0;
        const std::string_view first = NextToken(line, pos);
        if (part == TPart::CaveName) {
            if (first.empty())
                continue;
            if (caveName.empty())
                caveName = OneLine(line);
            part = TPart::Header;
            // Declination, corrections and format flags hold for one survey only, so they are
            // reset rather than carried over.
            declination = compassFix = clinoFix = lengthFix = 0;
            backCompassFix = backClinoFix = 0;
            backsights = lrudAtTo = false;
            continue;
        }
        if (part == TPart::Header) {
            // Only DECLINATION and the FROM titles matter; the survey name, date, team and other
            // header lines are skipped.
            if (StartsWith(first, "DECLINATION:")) {
                if (!HeaderValue(line, "DECLINATION:", declination))
                    return fail("the declination is not a number");
                const std::size_t f = line.find("FORMAT:");
                if (f != std::string_view::npos) {
                    std::size_t p = f + 7;
                    const std::string_view format = NextToken(line, p);
                    // In the format code, a B as the twelfth character adds backsight bearing and
                    // inclination to each row. A T as the thirteenth puts the dimensions at the
                    // to-station.
                    backsights = format.size() >= 12 && format[11] == 'B';
                    lrudAtTo = format.size() >= 13 && format[12] == 'T';
                }
                // Because of the 2 before its colon, this key is not matched by the search for
                // CORRECTIONS: below.
                if (line.find("CORRECTIONS2:") != std::string_view::npos) {
                    std::size_t p = line.find("CORRECTIONS2:") + 13;
                    if (!CompassNumber(NextToken(line, p), backCompassFix) ||
                        !CompassNumber(NextToken(line, p), backClinoFix))
                        return fail("the backsight corrections must be two numbers");
                }
                if (line.find("CORRECTIONS:") != std::string_view::npos) {
                    std::size_t p = line.find("CORRECTIONS:") + 12;
                    double* fixes[3] = {&compassFix, &clinoFix, &lengthFix};
                    for (double* f : fixes)
                        if (!CompassNumber(NextToken(line, p), *f))
                            return fail("the corrections must be three numbers");
                }
            } else if (first == "FROM") {
                part = TPart::Columns;
            }
            continue;
        }
        // The first line after the titles switches to shots. If it is blank it is skipped;
        // otherwise it is read as a shot, and later blank lines are skipped as well.
        if (part == TPart::Columns || first.empty()) {
            part = TPart::Shots;
            if (first.empty())
                continue;
        }
        // FROM TO LENGTH BEARING INC LEFT UP DOWN RIGHT [AZM2 INC2] [#|FLAGS#] [COMMENT]
        const std::string_view to = NextToken(line, pos);
        // Values are read in file order: length, bearing, inclination, left, up, down, right, and
        // then backsight bearing and inclination when the format has them.
        double v[11] = {};
        const int count = backsights ? 9 : 7;
        for (int k = 0; k < count; ++k) {
            const std::string_view t = NextToken(line, pos);
            if (!CompassNumber(t, v[k])) {
                std::string reason(t.empty() ? "the shot has too few readings" : "\"");
                if (!t.empty())
                    reason.append(t).append("\" is not a number");
                return fail(reason);
            }
        }
        while (pos < line.size() && IsBlankChar(line[pos]))
            ++pos;
        std::string_view rest = line.substr(pos);
        bool exclude = false;
        // Flags stand as #|...# before the comment, and an X among them excludes the shot. An
        // unclosed #| takes the rest of the line as flags and leaves no comment.
        if (StartsWith(rest, "#|")) {
            const std::size_t end = rest.find('#', 2);
            const std::string_view flags =
                rest.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
            exclude = flags.find('X') != std::string_view::npos;
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
        if (to.empty())
            return fail("the shot has no to-station");
        // An excluded shot is only checked for a to-station and counted.
        if (exclude) {
            ++excluded;
            continue;
        }
        // Values at or below -900 count as missing, and corrections are added only to values that
        // are present. A missing bearing with a backsight of 190 and no corrections becomes 10.
        double length = v[0] + lengthFix, bearing = v[1], inclination = v[2];
        // A missing foresight is taken from the backsight, turned round.
        if (bearing > -900)
            bearing += compassFix;
        else if (backsights && v[7] > -900)
            bearing = v[7] + backCompassFix - 180;
        // A backsight inclination of -5 with no correction gives a foresight of 5.
        if (inclination > -900)
            inclination += clinoFix;
        else if (backsights && v[8] > -900)
            inclination = -(v[8] + backClinoFix);
        if (bearing < -900 || inclination < -900)
            return fail("the shot has no usable bearing or inclination");
        // The declination is added after the choice between foresight and backsight, so it applies
        // to either.
        bearing += declination;
        // This check comes after the length correction, so a negative correction can make a short
        // shot fail here.
        if (length < 0)
            return fail("the length is negative");
        if (inclination > 90 || inclination < -90)
            return fail("the inclination is over 90 degrees");
        const std::int32_t a = builder.Station(std::string(first));
        const std::int32_t b = builder.Station(std::string(to));
        // Lengths go to the builder in metres, with this line's number.
        builder.Shot(a, b, length * kFoot, bearing, inclination, fileName, cursor.Number());
        // A missing dimension (any negative, such as -9.9) becomes -1, and the others become
        // metres. They are passed as left, right, up, down with the corrected bearing, at the
        // to-station when the format says T and at the from-station otherwise.
        const auto dim = [&](double feet) { return feet < 0 ? -1.0 : feet * kFoot; };
        builder.Dimensions(lrudAtTo ? b : a, dim(v[3]), dim(v[6]), dim(v[4]), dim(v[5]), bearing);
        const std::string comment = OneLine(rest);
        if (!comment.empty())
            builder.Comment(comment);
    }
    // Excluded shots leave no error, only this note.
    if (excluded > 0)
        result.Notes.push_back(std::to_string(excluded) +
                               " shot(s) flagged X (excluded from processing) were left out");
    // Empty or header-only content still succeeds, with no shots.
    return true;
}
