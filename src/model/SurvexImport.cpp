// Reader of the Survex data subset that the model can hold; everything else is refused by name.
#include "model/FileIO.h"
#include "model/SurveyImport.h"
#include "model/SurveyReader.h"
#include "model/TextLines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Turns the arctangent of a percent gradient from radians into degrees in Reading.
constexpr double kPi = 3.14159265358979323846;

// Indexes the seven-slot per-quantity arrays of TSettings; QuantityCount is their size.
enum TQuantity { Tape, Compass, Clino, Left, Right, Up, Down, QuantityCount };
// The columns a *data order can name. Each enumerator's value is also the slot for its token in
// DataLine's twelve-entry field array, one slot per enumerator. IgnoreAll is accepted only as the
// last word of an order.
enum class TField {
    From,
    To,
    Tape,
    Compass,
    Clino,
    Station,
    Left,
    Right,
    Up,
    Down,
    Ignore,
    IgnoreAll
};
// How FullName changes the letters of a name as it is read; prefixes are converted once, by their
// *begin.
enum class TCase { Preserve, Upper, Lower };

// The settings that *begin saves and *end restores. The defaults are plain *data normal in metres
// and degrees, with no calibration, no declination, lower-case names and no splay flag.
struct TSettings {
    // Multiplies a raw reading: "*units tape feet" sets the tape entry to 0.3048.
    std::array<double, QuantityCount> Unit{1, 1, 1, 1, 1, 1, 1}; // metres or degrees per unit
    std::array<double, QuantityCount> Zero{};
    std::array<double, QuantityCount> Scale{1, 1, 1, 1, 1, 1, 1};
    // When true, the zero error is already in metres or degrees and is subtracted after the unit
    // and scale are applied, not from the raw reading.
    std::array<bool, QuantityCount> ZeroInMetres{}; // zero error measured outside the instrument
    bool Percent = false;                           // clino readings as gradients in percent
    double Declination = 0;                         // degrees
    bool Passage = false;                           // *data passage, else *data normal
    std::vector<TField> Order{TField::From, TField::To, TField::Tape, TField::Compass,
                              TField::Clino};
    // Survex folds names to lower case unless told otherwise, so the default is Lower.
    TCase Case = TCase::Lower;
    // While set, DataLine counts normal legs as splays and drops them.
    bool Splay = false;
};

// One open *begin. Saved is the settings in force before it. PrefixParts is the prefix length to
// cut back to when *end closes the block.
struct TLevel {
    TSettings Saved;
    std::string Name; // as given to *begin, empty for an unnamed one
    std::size_t PrefixParts = 0;
};

// ASCII-only upper-casing, used to compare command words, quantities and units without regard to
// case.
std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return u;
}

// The dot is left out: FullName accepts it separately, as the separator between survey and station
// parts.
bool IsNameChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           c == '-';
}

// Survex numbers: sign, digits with an optional point anywhere (".5", "5."), no exponent.
bool ParseSurvexNumber(std::string_view t, double& v) {
    // At most one leading sign is skipped before the digit scan.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t digits = 0;
    bool point = false;
    // Only digits and a single point may follow, so "1e3", "+-1" and "1.2.3" are refused here.
    for (std::size_t k = i; k < t.size(); ++k) {
        if (t[k] >= '0' && t[k] <= '9')
            ++digits;
        else if (t[k] == '.' && !point)
            point = true;
        else
            return false;
    }
    // A lone sign or point, such as "-" or ".", has no digits and is refused.
    if (digits == 0)
        return false;
    // from_chars takes a point without digits after it neither.
    std::string s = FromCharsNumber(t);
    // "5." becomes "5" so that from_chars reads it whole.
    if (s.back() == '.')
        s.pop_back();
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be consumed, and the value must be finite; a value out of range sets ec
    // and is refused.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

// Reads one file, and the files it includes, into the builder. It keeps the settings, the stack of
// open *begin blocks, the survey prefix and the current file and line for messages. Every error
// goes through Fail, which records the message in result_ and throws TStop. ReadFile catches it
// and returns false, and the whole read ends.
class TSurvexReader {
public:
    TSurvexReader(TImportBuilder& builder, TImportResult& result)
        : builder_(builder), result_(result) {}

    // depth is 0 for the top file. from and fromLine name the *include line, so that a file that
    // cannot be read is reported there.
    bool ReadFile(const std::string& path, int depth, const std::string& from,
                  std::int64_t fromLine);
    // The argument of the first *title that has one.
    std::string Title;

private:
    struct TStop {}; // thrown after the result holds the message

    // Callers rely on this never returning, so the code after a check can assume the check passed.
    [[noreturn]] void Fail(const std::string& command, const std::string& reason) {
        SetImportError(result_, file_, line_, command, reason);
        throw TStop{};
    }
    // Used for input the model cannot hold, as distinct from malformed input, which goes to Fail.
    [[noreturn]] void Refuse(const std::string& command, const std::string& reason) {
        Fail(command, "refused: " + reason);
    }
    // A warning that lets reading go on, formatted as "file:line: command: text".
    void Note(const std::string& command, const std::string& text) {
        result_.Notes.push_back(file_ + ":" + std::to_string(line_) + ": " + command + ": " + text);
    }

    void Command(std::string_view rest);
    void DataLine(const std::vector<std::string_view>& tokens);
    std::string FullName(std::string_view token, const std::string& command);
    double Number(std::string_view t, const std::string& command);
    double Reading(TQuantity q, std::string_view t);
    std::optional<double> LengthUnit(std::string_view u);
    std::optional<double> AngleUnit(std::string_view u, bool& percent);
    std::vector<TQuantity> Quantities(const std::vector<std::string_view>& args, std::size_t& k,
                                      const std::string& command);

    TImportBuilder& builder_;
    TImportResult& result_;
    TSettings s_;
    // Open blocks across all nested files. fileLevel_ marks how many were open when the current
    // file began, so a file cannot *end a block its includer opened.
    std::vector<TLevel> levels_;
    // Survey name parts, already case-converted; FullName joins them with dots before each station
    // name.
    std::vector<std::string> prefix_;
    std::string file_;
    std::int64_t line_ = 0;
    // Legs dropped as splays or anonymous, reported once by ReadSurvexFile.
    std::int64_t splays_ = 0;
    // Keeps the *sd note to one per read.
    bool sdNoted_ = false;
    // Include nesting; *include refuses to go past 30.
    int depth_ = 0;
    std::size_t fileLevel_ = 0; // levels open when the current file began

public:
    std::int64_t Splays() const { return splays_; }
};

// Splits on blanks. A double-quoted token yields its contents without the quotes and may hold
// blanks; an unclosed quote runs to the end of the line. For example, `a "b c" d` gives a, b c and
// d. A quote inside a word stays part of that word.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t pos = 0;
    for (;;) {
        while (pos < line.size() && IsBlankChar(line[pos]))
            ++pos;
        if (pos >= line.size())
            break;
        if (line[pos] == '"') {
            const std::size_t end = line.find('"', pos + 1);
            const std::size_t stop = end == std::string_view::npos ? line.size() : end;
            tokens.push_back(line.substr(pos + 1, stop - pos - 1));
            // pos may pass the end here; the loop's own check stops it.
            pos = stop + 1;
            continue;
        }
        const std::size_t start = pos;
        while (pos < line.size() && !IsBlankChar(line[pos]))
            ++pos;
        tokens.push_back(line.substr(start, pos - start));
    }
    return tokens;
}

// The line without its comment (";" outside quotes).
std::string_view StripComment(std::string_view line) {
    // Each quote toggles the state, so a ";" inside quotes is kept: `*title "a;b" ; x` keeps
    // `*title "a;b" `.
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ';' && !quoted)
            return line.substr(0, i);
    }
    return line;
}

bool TSurvexReader::ReadFile(const std::string& path, int depth, const std::string& from,
                             std::int64_t fromLine) {
    std::string content, reason;
    // A missing top file sets FileMissing. An included one is reported at the *include line of the
    // file that named it.
    if (!ReadWholeFile(path, content, reason)) {
        if (depth == 0) {
            result_.FileMissing = true;
            SetImportError(result_, path, 0, "", reason);
        } else {
            SetImportError(result_, from, fromLine, "*include", path + ": " + reason);
        }
        return false;
    }
    // The includer's position and prefix are saved and put back after the included file. s_ is not
    // among them, so settings changed outside a *begin block in an included file stay in force for
    // the includer.
    const std::string savedFile = file_;
    const std::int64_t savedLine = line_;
    const std::vector<std::string> savedPrefix = prefix_;
    const std::size_t savedLevels = levels_.size();
    const std::size_t savedFileLevel = fileLevel_;
    file_ = path;
    line_ = 0;
    // From here, *end in this file can close only blocks this file opens.
    fileLevel_ = levels_.size();
    try {
        TLineCursor cursor(content);
        std::string_view text;
        while (cursor.Next(text)) {
            // Kept in line_ so that Fail and Note can name the line.
            line_ = cursor.Number();
            const std::string_view body = StripComment(text);
            std::size_t pos = 0;
            while (pos < body.size() && IsBlankChar(body[pos]))
                ++pos;
            if (pos >= body.size())
                continue;
            // A star after leading blanks starts a command; Command gets the text after the star.
            if (body[pos] == '*') {
                Command(body.substr(pos + 1));
                continue;
            }
            DataLine(Tokens(body));
        }
        // A block opened in this file must be closed in it.
        if (levels_.size() > savedLevels) {
            const std::string name = levels_.back().Name;
            Fail("*begin", "*begin " + name + " has no *end in this file");
        }
    } catch (const TStop&) {
        return false;
    }
    file_ = savedFile;
    line_ = savedLine;
    prefix_ = savedPrefix;
    fileLevel_ = savedFileLevel;
    return true;
}

// First checks the token: it must not be empty, start or end with a dot, or contain "..", and it
// may use only name characters and dots. Then it applies the case rule and puts the prefix in
// front. For example, with prefix {cave, upper} and the Lower rule, "A1" gives "cave.upper.a1".
std::string TSurvexReader::FullName(std::string_view token, const std::string& command) {
    if (token.empty() || token.front() == '.' || token.back() == '.' ||
        token.find("..") != std::string_view::npos)
        Fail(command, "\"" + std::string(token) + "\" is not a station name");
    for (char c : token)
        if (!IsNameChar(c) && c != '.')
            Fail(command, "\"" + std::string(token) + "\" is not a station name");
    // The case rule applies to the name as read; the prefix was converted by its *begin.
    std::string name(token);
    for (char& c : name) {
        if (s_.Case == TCase::Upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (s_.Case == TCase::Lower && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    std::string full;
    for (const std::string& p : prefix_) {
        full += p;
        full.push_back('.');
    }
    return full + name;
}

// Fails on text ParseSurvexNumber refuses, quoting the token in the message.
double TSurvexReader::Number(std::string_view t, const std::string& command) {
    double v = 0;
    if (!ParseSurvexNumber(t, v))
        Fail(command, "\"" + std::string(t) + "\" is not a number");
    return v;
}

// A reading in metres or degrees after the units and calibration in force.
double TSurvexReader::Reading(TQuantity q, std::string_view t) {
    // The empty command name lets the message refer to the data line itself.
    const double r = Number(t, "");
    const auto k = static_cast<std::size_t>(q);
    double v = s_.ZeroInMetres[k] ? r * s_.Scale[k] * s_.Unit[k] - s_.Zero[k]
                                  : (r - s_.Zero[k]) * s_.Scale[k] * s_.Unit[k];
    if (q == Clino && s_.Percent)
        v = std::atan(v / 100) * 180 / kPi;
    return v;
}

// Metres per unit. Anything else yields nullopt, and the callers refuse it.
std::optional<double> TSurvexReader::LengthUnit(std::string_view u) {
    const std::string n = Upper(u);
    if (n == "METRES" || n == "METERS" || n == "METRIC")
        return 1.0;
    if (n == "FEET")
        return 0.3048;
    if (n == "YARDS")
        return 0.9144;
    return std::nullopt;
}

// Degrees per unit; a grad is 0.9 degrees. Percent sets the flag with a factor of 1, and Reading
// turns the gradient into degrees later. The flag is cleared on every call.
std::optional<double> TSurvexReader::AngleUnit(std::string_view u, bool& percent) {
    const std::string n = Upper(u);
    percent = false;
    if (n == "DEGREES" || n == "DEGS")
        return 1.0;
    if (n == "GRADS")
        return 0.9;
    if (n == "MINUTES")
        return 1.0 / 60;
    if (n == "PERCENT" || n == "PERCENTAGE") {
        percent = true;
        return 1.0;
    }
    return std::nullopt;
}

// Reads quantity names from args[k] onward. It stops at the first word that is not one, leaving k
// there so the caller can read the values that follow. For "left right 2 feet" it returns {Left,
// Right} with k = 2. Back readings, counters, depths, coordinates and declination are refused by
// name.
std::vector<TQuantity> TSurvexReader::Quantities(const std::vector<std::string_view>& args,
                                                 std::size_t& k, const std::string& command) {
    std::vector<TQuantity> list;
    for (; k < args.size(); ++k) {
        const std::string q = Upper(args[k]);
        if (q == "TAPE" || q == "LENGTH")
            list.push_back(Tape);
        else if (q == "COMPASS" || q == "BEARING")
            list.push_back(Compass);
        else if (q == "CLINO" || q == "GRADIENT")
            list.push_back(Clino);
        else if (q == "LEFT")
            list.push_back(Left);
        else if (q == "RIGHT")
            list.push_back(Right);
        else if (q == "UP" || q == "CEILING")
            list.push_back(Up);
        else if (q == "DOWN" || q == "FLOOR")
            list.push_back(Down);
        else if (q == "BACKTAPE" || q == "BACKLENGTH" || q == "BACKCOMPASS" || q == "BACKBEARING" ||
                 q == "BACKCLINO" || q == "BACKGRADIENT" || q == "COUNTER" || q == "COUNT" ||
                 q == "DEPTH" || q == "DX" || q == "DY" || q == "DZ" || q == "EASTING" ||
                 q == "NORTHING" || q == "ALTITUDE" || q == "DECLINATION")
            Refuse(command, "the quantity " + std::string(args[k]) +
                                " is not held by the model (only tape, compass, clino and "
                                "passage dimensions)");
        else
            break;
    }
    if (list.empty())
        Fail(command, "no quantity is named");
    return list;
}

void TSurvexReader::Command(std::string_view rest) {
    // The command word keeps its spelling in messages. name is upper-cased only for matching.
    std::vector<std::string_view> args = Tokens(rest);
    if (args.empty())
        Fail("*", "a command name is missing");
    const std::string name = Upper(args[0]);
    std::string command(1, '*');
    command.append(args[0]);
    args.erase(args.begin());

    // An unnamed *begin adds no prefix part, but it still saves the settings for its *end.
    if (name == "BEGIN") {
        TLevel level{s_, args.empty() ? std::string{} : std::string(args[0]), prefix_.size()};
        levels_.push_back(level);
        if (!args.empty()) {
            // FullName applies the case rule and the checks to the new name. The existing prefix
            // parts, each with its dot, are then cut off, and the relative rest is split at its
            // dots. For example, prefix {cave} and "*begin upper.pit" give {cave, upper, pit};
            // *end cuts back to {cave}.
            const std::string full = FullName(args[0], command);
            // The prefix holds the name's parts after the case rule, relative parts included.
            std::string_view rel(full);
            for (const std::string& p : prefix_)
                rel.remove_prefix(p.size() + 1);
            for (std::size_t dot; (dot = rel.find('.')) != std::string_view::npos;
                 rel.remove_prefix(dot + 1))
                prefix_.emplace_back(rel.substr(0, dot));
            prefix_.emplace_back(rel);
        }
    } else if (name == "END") {
        // Only blocks opened in this file may be closed.
        if (levels_.size() <= fileLevel_)
            Fail(command, "there is no *begin in this file to end");
        const TLevel level = levels_.back();
        // Both names must be absent, or both present and equal ignoring case.
        if (args.empty() != level.Name.empty() ||
            (!args.empty() && Upper(args[0]) != Upper(level.Name)))
            Fail(command, "does not match *begin " + level.Name);
        levels_.pop_back();
        s_ = level.Saved;
        prefix_.resize(level.PrefixParts);
    } else if (name == "INCLUDE") {
        if (args.empty())
            Fail(command, "a file name is missing");
        std::string target(args[0]);
        // Backslash separators are accepted and turned into slashes.
        for (char& c : target)
            if (c == '\\')
                c = '/';
        // A relative name is taken from the including file's directory.
        if (target.front() != '/')
            target = JoinPath(DirectoryOf(file_), target);
        // ".svx" is added only when the name as given does not exist.
        if (!FileExists(target) && FileExists(target + ".svx"))
            target += ".svx";
        if (!FileExists(target))
            Fail(command, "the file " + target + " does not exist");
        // The depth limit also ends a file that includes itself.
        if (depth_ >= 30)
            Fail(command, "the files include each other too deeply");
        ++depth_;
        const std::string here = file_;
        const std::int64_t hereLine = line_;
        // ReadFile has already recorded any error, so only TStop is thrown here, to unwind this
        // file without a second message.
        const bool ok = ReadFile(target, depth_, here, hereLine);
        --depth_;
        if (!ok)
            throw TStop{};
    } else if (name == "DATA") {
        const std::string style = args.empty() ? "NORMAL" : Upper(args[0]);
        // "*data", "*data default" and "*data normal" with no order all restore the default normal
        // order. "*data passage" alone falls through and fails below as incomplete.
        if (style == "DEFAULT" || (style == "NORMAL" && args.size() == 1) || args.empty()) {
            s_.Passage = false;
            s_.Order = TSettings{}.Order;
            return;
        }
        if (style != "NORMAL" && style != "PASSAGE")
            Refuse(command, "the data style " + std::string(args[0]) +
                                " is not held by the model (only normal and passage)");
        std::vector<TField> order;
        // Each reading word is allowed only in its own style. Ignore may appear anywhere;
        // ignoreall is allowed only last.
        for (std::size_t k = 1; k < args.size(); ++k) {
            const std::string f = Upper(args[k]);
            if (style == "NORMAL" && f == "FROM")
                order.push_back(TField::From);
            else if (style == "NORMAL" && f == "TO")
                order.push_back(TField::To);
            else if (style == "NORMAL" && (f == "TAPE" || f == "LENGTH"))
                order.push_back(TField::Tape);
            else if (style == "NORMAL" && (f == "COMPASS" || f == "BEARING"))
                order.push_back(TField::Compass);
            else if (style == "NORMAL" && (f == "CLINO" || f == "GRADIENT"))
                order.push_back(TField::Clino);
            else if (style == "PASSAGE" && f == "STATION")
                order.push_back(TField::Station);
            else if (style == "PASSAGE" && f == "LEFT")
                order.push_back(TField::Left);
            else if (style == "PASSAGE" && f == "RIGHT")
                order.push_back(TField::Right);
            else if (style == "PASSAGE" && (f == "UP" || f == "CEILING"))
                order.push_back(TField::Up);
            else if (style == "PASSAGE" && (f == "DOWN" || f == "FLOOR"))
                order.push_back(TField::Down);
            else if (f == "IGNORE")
                order.push_back(TField::Ignore);
            else if (f == "IGNOREALL" && k + 1 == args.size())
                order.push_back(TField::IgnoreAll);
            else
                Refuse(command,
                       "the reading " + std::string(args[k]) + " is not held by the model");
        }
        const auto has = [&](TField f) {
            return std::find(order.begin(), order.end(), f) != order.end();
        };
        // Every reading the style needs must appear in the order.
        const bool complete = style == "NORMAL"
                                  ? has(TField::From) && has(TField::To) && has(TField::Tape) &&
                                        has(TField::Compass) && has(TField::Clino)
                                  : has(TField::Station) && has(TField::Left) &&
                                        has(TField::Right) && has(TField::Up) && has(TField::Down);
        if (!complete)
            Fail(command, "a reading of the style is missing from the order");
        s_.Passage = style == "PASSAGE";
        s_.Order = order;
    } else if (name == "UNITS") {
        // "*units default" resets units and percent clino, but not calibration.
        if (args.size() == 1 && Upper(args[0]) == "DEFAULT") {
            s_.Unit = TSettings{}.Unit;
            s_.Percent = false;
            return;
        }
        std::size_t k = 0;
        const std::vector<TQuantity> list = Quantities(args, k, command);
        double factor = 1;
        // A number before the last word is a factor: "*units tape 2 feet" sets the tape unit to
        // 0.6096.
        if (k + 1 < args.size())
            factor = Number(args[k++], command);
        // Exactly one unit word must remain.
        if (k >= args.size() || k + 1 != args.size())
            Fail(command, "expects quantities, an optional factor and one unit");
        if (factor == 0)
            Fail(command, "the factor must not be zero");
        for (TQuantity q : list) {
            bool percent = false;
            // Compass and clino take angle units, and the rest take lengths. Percent is allowed
            // only for the clino.
            const std::optional<double> u =
                q == Compass || q == Clino ? AngleUnit(args[k], percent) : LengthUnit(args[k]);
            if (!u || (percent && q != Clino))
                Refuse(command, "the unit " + std::string(args[k]) + " is not supported here");
            s_.Unit[static_cast<std::size_t>(q)] = *u * factor;
            if (q == Clino)
                s_.Percent = percent;
        }
    } else if (name == "CALIBRATE") {
        if (args.size() == 1 && Upper(args[0]) == "DEFAULT") {
            s_.Zero = TSettings{}.Zero;
            s_.Scale = TSettings{}.Scale;
            s_.ZeroInMetres = TSettings{}.ZeroInMetres;
            return;
        }
        std::size_t k = 0;
        const std::vector<TQuantity> list = Quantities(args, k, command);
        // The zero error is required; the unit and scale are optional.
        if (k >= args.size())
            Fail(command, "the zero error is missing");
        const double zero = Number(args[k++], command);
        std::optional<double> unit;
        bool percent = false;
        // A non-number after the zero is its unit. The zero is converted to metres or degrees and
        // marked ZeroInMetres. The unit's kind is judged from the first quantity listed.
        if (k < args.size()) {
            double probe = 0;
            if (!ParseSurvexNumber(args[k], probe)) {
                unit = list.front() == Compass || list.front() == Clino
                           ? AngleUnit(args[k], percent)
                           : LengthUnit(args[k]);
                if (!unit || percent)
                    Refuse(command, "the unit " + std::string(args[k]) + " is not supported here");
                ++k;
            }
        }
        double scale = 1;
        if (k < args.size())
            scale = Number(args[k++], command);
        if (k != args.size())
            Fail(command, "too many values");
        // Every quantity listed gets the same zero, unit flag and scale.
        for (TQuantity q : list) {
            const auto i = static_cast<std::size_t>(q);
            s_.Zero[i] = unit ? zero * *unit : zero;
            s_.ZeroInMetres[i] = unit.has_value();
            s_.Scale[i] = scale;
        }
    } else if (name == "DECLINATION") {
        bool percent = false;
        if (args.size() != 2 || Upper(args[0]) == "AUTO")
            Refuse(command, "only a declination given as a value and its unit is supported");
        const double v = Number(args[0], command);
        const std::optional<double> u = AngleUnit(args[1], percent);
        if (!u || percent)
            Refuse(command, "the unit " + std::string(args[1]) + " is not supported here");
        // Stored in degrees, for example 2 grads becomes 1.8. DataLine adds it to each compass
        // reading.
        s_.Declination = v * *u;
    } else if (name == "EQUATE") {
        if (args.size() < 2)
            Fail(command, "needs at least two stations");
        // Each further station is joined to the first by a zero-length shot, carrying the file and
        // line.
        const std::int32_t first = builder_.Station(FullName(args[0], command));
        for (std::size_t k = 1; k < args.size(); ++k)
            builder_.Shot(first, builder_.Station(FullName(args[k], command)), 0, 0, 0, file_,
                          line_);
    } else if (name == "FIX") {
        if (builder_.HasFix())
            Refuse(command, "a second fixed station cannot be held: the model has one start "
                            "point");
        if (args.empty())
            Fail(command, "the station is missing");
        const std::int32_t station = builder_.Station(FullName(args[0], command));
        std::size_t k = 1;
        // An optional "reference" word before the coordinates is skipped.
        if (k < args.size() && Upper(args[k]) == "REFERENCE")
            ++k;
        // Without coordinates, p stays as TVec3's default.
        TVec3 p;
        if (k < args.size()) {
            if (k + 3 > args.size())
                Fail(command, "expects three coordinates");
            p.X = Number(args[k], command);
            p.Y = Number(args[k + 1], command);
            p.Z = Number(args[k + 2], command);
            // Anything past the three coordinates is taken as standard deviations and dropped with
            // a note.
            if (k + 3 < args.size())
                Note(command, "the standard deviations of the fixed point are ignored");
        }
        builder_.Fix(station, p);
    } else if (name == "CASE") {
        const std::string c = args.empty() ? "" : Upper(args[0]);
        if (c == "PRESERVE")
            s_.Case = TCase::Preserve;
        else if (c == "TOUPPER")
            s_.Case = TCase::Upper;
        else if (c == "TOLOWER")
            s_.Case = TCase::Lower;
        else
            Fail(command, "expects preserve, toupper or tolower");
    } else if (name == "FLAGS") {
        bool negate = false;
        for (std::string_view a : args) {
            const std::string f = Upper(a);
            if (f == "NOT") {
                negate = true;
                continue;
            }
            if (f == "SPLAY")
                s_.Splay = !negate;
            else if (f != "DUPLICATE" && f != "SURFACE")
                Refuse(command, "the flag " + std::string(a) + " is not supported");
            negate = false;
        }
    } else if (name == "SD") {
        // Noted only at the first *sd.
        if (!sdNoted_)
            Note(command, "ignored: the model keeps no standard deviations");
        sdNoted_ = true;
    } else if (name == "TITLE") {
        // Only the first title is kept.
        if (Title.empty() && !args.empty())
            Title = std::string(args[0]);
    } else if (name == "INFER") {
        const std::string what = args.empty() ? "" : Upper(args[0]);
        if (what != "PLUMBS" && what != "EQUATES" && what != "EXPORTS")
            Refuse(command, "only plumbs, equates and exports can be inferred");
    } else if (name == "DATE" || name == "TEAM" || name == "INSTRUMENT" || name == "REF" ||
               name == "COPYRIGHT" || name == "REQUIRE" || name == "EXPORT" || name == "ENTRANCE") {
        // Bookkeeping that does not change the positions and that the model has no place for.
    } else {
        Refuse(command, "the command is not supported (the model holds one start point, "
                        "normal and passage data, units, calibrations, declination, equates, "
                        "case and flags)");
    }
}

// need counts the fields the order requires. With ignoreall, extra tokens are allowed: for the
// order from to tape compass clino ignoreall, 5 to any number of tokens pass.
void TSurvexReader::DataLine(const std::vector<std::string_view>& tokens) {
    const std::string data = s_.Passage ? "*data passage" : "*data normal";
    std::size_t need = 0;
    bool rest = false;
    for (TField f : s_.Order) {
        if (f == TField::IgnoreAll)
            rest = true;
        else
            ++need;
    }
    if (tokens.size() < need || (!rest && tokens.size() > need))
        Fail("", "expected " + std::to_string(need) + " fields for " + data + ", found " +
                     std::to_string(tokens.size()));
    // Twelve slots, one per TField value. Tokens for ignore columns land in the Ignore slot and
    // are never read.
    std::string_view field[12];
    for (std::size_t k = 0; k < s_.Order.size() && k < tokens.size(); ++k)
        field[static_cast<int>(s_.Order[k])] = tokens[k];
    const auto at = [&](TField f) { return field[static_cast<int>(f)]; };

    // A "-" dimension becomes -1, meaning not measured.
    if (s_.Passage) {
        const std::int32_t station = builder_.Station(FullName(at(TField::Station), data));
        const auto dim = [&](TField f, TQuantity q) {
            return at(f) == "-" ? -1.0 : Reading(q, at(f));
        };
        builder_.Dimensions(station, dim(TField::Left, Left), dim(TField::Right, Right),
                            dim(TField::Up, Up), dim(TField::Down, Down), std::nan(""));
        return;
    }
    const std::string_view from = at(TField::From), to = at(TField::To);
    // A name made only of dots is an anonymous station. Such legs, like flagged splays, are
    // counted and never reach the builder, so they create no stations.
    const bool anonymous = from.find_first_not_of('.') == std::string_view::npos ||
                           to.find_first_not_of('.') == std::string_view::npos;
    if (s_.Splay || anonymous) {
        ++splays_; // the model keeps scans in one plane, not splays in every direction
        return;
    }
    const double length = Reading(Tape, at(TField::Tape));
    // A large zero error can make a short tape reading negative; such a reading is refused.
    if (length < 0)
        Fail("", "the tape reading is negative after calibration");
    const std::string clino = Upper(at(TField::Clino));
    double inclination = 0;
    bool plumb = true;
    // A plumbed leg takes ±90 degrees, and its bearing stays 0 whatever the compass says. LEVEL
    // gives 0 degrees but still needs a compass reading.
    if (clino == "UP" || clino == "U" || clino == "+V")
        inclination = 90;
    else if (clino == "DOWN" || clino == "D" || clino == "-V")
        inclination = -90;
    else if (clino == "LEVEL")
        plumb = false;
    else {
        inclination = Reading(Clino, at(TField::Clino));
        plumb = false;
    }
    double bearing = 0;
    if (at(TField::Compass) == "-") {
        if (!plumb)
            Fail("", "a compass reading is needed on a leg that is not plumbed");
    } else if (!plumb) {
        // Declination is added without wrapping: 359 plus a declination of 2 gives 361.
        bearing = Reading(Compass, at(TField::Compass)) + s_.Declination;
    }
    // Percent readings stay inside this range after atan. Degree readings such as 95 are refused
    // here.
    if (inclination > 90 || inclination < -90)
        Fail("", "the clino reading is over 90 degrees");
    // Names are numbered in the order read: from before to.
    const std::int32_t a = builder_.Station(FullName(from, data));
    // Station ids depend on this call order.
    const std::int32_t b = builder_.Station(FullName(to, data));
    builder_.Shot(a, b, length, bearing, inclination, file_, line_);
}

} // namespace

// Reads fileName and everything it includes into builder. It returns false with the error in
// result. The splay note and the title are set only after a read that succeeds.
bool ReadSurvexFile(const std::string& fileName, TImportBuilder& builder, std::string& title,
                    TImportResult& result) {
    TSurvexReader reader(builder, result);
    if (!reader.ReadFile(fileName, 0, fileName, 0))
        return false;
    if (reader.Splays() > 0)
        result.Notes.push_back(std::to_string(reader.Splays()) +
                               " splay shots were not kept: the model holds no splays");
    title = reader.Title;
    return true;
}
