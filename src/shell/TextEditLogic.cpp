// Text rules of the survey data text editor.
#include "shell/TextEditLogic.h"

#include "model/Geometry.h"
#include "model/SurveyReader.h"
#include "model/SurveyWriter.h"

#include <charconv>

namespace {

// Every byte up to and including the space counts as blank, so tabs, CR and other control bytes
// also separate tokens. The cast to unsigned char keeps bytes of 0x80 and above, such as
// Windows-1252 letters, from turning negative and counting as blank.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The next blank-separated token of s, which loses it.
std::string_view NextToken(std::string_view& s) {
    // Blanks before the token are skipped, then the run of non-blanks is taken. Only the token's
    // end is removed from s, so the separating blank is left for the next call. Example: "  12.5
    // 7" gives "12.5" and leaves " 7". When s has no token left, the result is empty and s becomes
    // empty.
    std::size_t i = 0;
    while (i < s.size() && IsBlank(s[i]))
        ++i;
    std::size_t j = i;
    while (j < s.size() && !IsBlank(s[j]))
        ++j;
    const std::string_view token = s.substr(i, j - i);
    s.remove_prefix(j);
    return token;
}

} // namespace

// For each CR LF, the bytes before the CR are copied. Setting start to p + 1 makes the LF the
// first byte of the next piece. Example: "a\r\nb" appends "a", then "\nb", giving "a\nb". A lone
// CR or LF is copied as it is.
std::string ToMemoLines(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t start = 0;
    for (std::size_t p = bytes.find("\r\n"); p != std::string_view::npos;
         start = p + 1, p = bytes.find("\r\n", start))
        text.append(bytes, start, p - start); // the LF is copied with the next piece
    text.append(bytes, start, std::string_view::npos);
    return text;
}

std::string ToFileLines(std::string_view text) {
    std::string bytes;
    // The reserve leaves room for one added CR per 16 characters before the string has to grow.
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

const std::array<std::string_view, 8>& HeadingTemplate() {
    // The array is a function-local static of views on string literals, so the reference returned
    // stays valid for the whole run.
    static const std::array<std::string_view, 8> lines = {
        "Kvistenavn",
        ";",
        "; comments: who did what and When??",
        "400.00 400.00 0.00 1.00",
        "0.00 0.00 0.00",
        "A001 A001 0.00   0.00  0.00  0.00  0.00  0.00  0.00",
        ";Fra Til  komp   klino Lengd H     V     N     O",
        ";siste datasett"};
    return lines;
}

std::vector<std::string> ProfileScanLines() {
    std::vector<std::string> lines;
    lines.reserve(kScanTemplateLines);
    // i runs from 0 to 42, so the angles go from -15 to 195 in steps of 5: (195 + 15) / 5 + 1 = 43
    // lines. Each line ends in a blank where the distance is typed.
    for (int i = 0; i < kScanTemplateLines; ++i)
        lines.push_back("# " + FormatReal(-15 + 5 * i, 5, 2) + " ");
    return lines;
}

std::string ProfileScanHeader(std::int64_t pointLines) {
    return "# " + std::to_string(pointLines) + "  000.00";
}

std::string CommentLine(std::string_view text) {
    return ";" + std::string(text);
}

std::vector<TCommaTypo> FindCommaTypos(std::string_view text) {
    std::vector<TCommaTypo> typos;
    // lineNo counts every line, skipped ones too, so Line matches the text's 0-based line number.
    std::int64_t lineNo = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without "\n" is still scanned. A final "\n" sets start to text.size(), so no
        // empty extra line follows it.
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.front() != ';') {
            // Each comma gives its own entry, so a line with two commas is reported twice.
            // Position is p + 1: in "12,5" the comma is at p = 2 and is reported at position 3.
            // Text views into text, so text must outlive the result.
            for (std::size_t p = line.find(','); p != std::string_view::npos;
                 p = line.find(',', p + 1))
                typos.push_back({lineNo, static_cast<std::int64_t>(p) + 1, line});
        }
        start = end + 1;
        ++lineNo;
    }
    return typos;
}

std::string CommaTypoMessage(const TCommaTypo& typo) {
    // "\xE5" is the Windows-1252 byte of the a with a ring.
    return "Komma funnet p\xE5 plass(" + std::to_string(typo.Position) +
           "):" + std::string(typo.Text);
}

std::string CommaTypoSummary(std::size_t count) {
    return std::to_string(count) + " desimalkomma funnet!!!";
}

bool IsDataLine(std::string_view line) {
    // An empty line is split as an empty data line rather than shown in the comment panel.
    if (line.empty())
        return true;
    const char c = line.front();
    // Photo lines are listed too: split as a shot they would be written back as one.
    return c != '#' && c != ';' && c != '@' && c != '$';
}

bool IsInstrumentLine(std::string_view line) {
    return !line.empty() && line.front() == '@';
}

TSplitDataLine SplitDataLine(std::string_view line) {
    TSplitDataLine split;
    split.FromName = std::string(line.substr(0, 4));
    // The prefix removal is clamped to the line's length, because string_view::remove_prefix past
    // the end is undefined. Byte 4, and byte 9 below, are the gaps after each name. Example: "A001
    // A002 12.5 -3" gives "A001", "A002", "12.5", "-3" and five empty fields. Tokens after the
    // seventh are ignored.
    line.remove_prefix(line.size() < 5 ? line.size() : 5);
    split.ToName = std::string(line.substr(0, 4));
    line.remove_prefix(line.size() < 5 ? line.size() : 5);
    for (std::string& field : split.Fields)
        field = std::string(NextToken(line));
    return split;
}

bool ReadEditorNumber(std::string_view text, double& value) {
    text = TrimBlanks(text);
    if (!IsNumberToken(text, false))
        return false;
    // The '+' is stripped because std::from_chars does not accept a leading plus sign. r.ptr must
    // reach the end, so trailing text fails the read, and value is left untouched on any failure.
    if (text.front() == '+')
        text.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    value = v;
    return true;
}

std::string FormatEditorNumber(double value) {
    // The two-decimal form is kept only when reading it back gives exactly the same double.
    // Example: 12.5 becomes "12.50" and reads back as 12.5. The blanks the read trims let padded
    // output compare.
    std::string s = FormatReal(value, 5, 2);
    double back = 0;
    if (ReadEditorNumber(s, back) && back == value)
        return s;
    // Rewriting a line must not round away what the surveyor typed.
    char buffer[400];
    // to_chars in fixed format writes the shortest digits that read back to the same value, so
    // 12.345 becomes "12.345". 400 bytes hold the roughly 309 integer digits of the largest
    // double. Any error falls back to the two-decimal text.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (r.ec != std::errc())
        return s;
    s.assign(buffer, r.ptr);
    if (s.size() < 5)
        s.insert(0, 5 - s.size(), ' ');
    return s;
}

double& ReadingField(Tdatalinje& line, int index) {
    // Any index other than 0 to 5, negative ones included, selects Up.
    switch (index) {
    case 0:
        return line.Compass;
    case 1:
        return line.Clino;
    case 2:
        return line.Length;
    case 3:
        return line.Right;
    case 4:
        return line.Left;
    case 5:
        return line.Down;
    default:
        return line.Up;
    }
}

double ReadingField(const Tdatalinje& line, int index) {
    // The const_cast only serves to reuse the switch; the field is read and returned by value.
    return ReadingField(const_cast<Tdatalinje&>(line), index);
}

std::string_view ReadingFieldName(int index) {
    // Windows-1252: "\xF8" is o with a stroke.
    static constexpr std::array<std::string_view, kReadingFields> names = {
        "Komp", "Klino", "Lengd", "H\xF8yre", "Venstre", "Ned", "Opp"};
    // An index out of range names field 0 instead of reading past the array.
    return names[static_cast<std::size_t>(index < 0 || index >= kReadingFields ? 0 : index)];
}

std::string BuildDataLine(const Tdatalinje& line) {
    // The blank after each name puts the to name where SplitDataLine reads it, provided Padded
    // yields four characters. Every reading, the last one included, is followed by a blank.
    std::string s = line.FromName.Padded() + " " + line.ToName.Padded() + " ";
    for (int i = 0; i < kReadingFields; ++i)
        s += FormatEditorNumber(ReadingField(line, i)) + " ";
    return s;
}

std::string DataLineRefusal(const Tdatalinje& line) {
    std::string reason;
    // The return value is dropped; the outcome is carried only by reason staying empty or being
    // filled.
    FromNameWritable(line.FromName.str(), reason);
    return reason;
}

TNameCheck CheckNameField(std::string_view text) {
    TNameCheck check;
    // Lengths are counted in bytes.
    check.Cut = text.size() > 4;
    check.Text = std::string(text.substr(0, 4));
    return check;
}

bool ReadingFieldSuspect(std::string_view text, bool clino) {
    // Blanks, digits and points may appear anywhere, so "1.2.3" is not suspect. Only one leading
    // minus is allowed, and only for a clino: "-5" passes as a clino but is suspect as a compass,
    // and "--5" is suspect either way.
    if (text.empty() || text == "0.00")
        return false;
    std::string_view rest = text;
    if (clino && rest.front() == '-')
        rest.remove_prefix(1);
    for (char c : rest)
        if (c != ' ' && c != '.' && (c < '0' || c > '9'))
            return true;
    return false;
}

TNameCommit CommitName(std::string_view typed, bool autoPrefix, std::string_view prefix,
                       bool fromStation) {
    std::string name(typed);
    // compare against a name shorter than the prefix never matches, so the prefix is inserted. An
    // empty prefix always matches and adds nothing.
    if (autoPrefix && name.compare(0, prefix.size(), prefix) != 0)
        name.insert(0, prefix);
    TNameCommit commit;
    // The check sees the whole name before it is cut. With fromStation false, which is used for to
    // names, no name is refused.
    if (fromStation && !FromNameWritable(name, commit.Reason)) {
        commit.Refused = true;
        return commit;
    }
    const auto lastShown = name.find_last_not_of(' ');
    // The beep marks a shown character at index 4 or later. Example: with prefix "K", typed "A12"
    // becomes "KA12" without a beep, while "A123" becomes "KA123", beeps and is cut to "KA12".
    // Trailing blanks are dropped silently, and resize pads short names with blanks.
    commit.Beep = lastShown != std::string::npos && lastShown >= 4;
    name.resize(4, ' ');
    commit.Name = str4(name);
    return commit;
}

TPrefixChoice ChoosePrefix(std::string_view text) {
    // Accepted starts true only when the whole text fits in 2 bytes: "ABC" gives Text "AB" and is
    // not accepted. A text that fits can still be refused by FromNameWritable.
    TPrefixChoice choice{std::string(text.substr(0, 2)), text.size() <= 2, {}};
    if (!FromNameWritable(choice.Text, choice.Reason))
        choice.Accepted = false;
    return choice;
}

std::string_view TapeScaleText(TTape tape) {
    switch (tape) {
    case TTape::Centimetre:
        return "100";
    case TTape::Feet:
        return "3.2808"; // feet per metre
    default:
        // Metre, and any other value, gives "1.00".
        return "1.00";
    }
}

bool BuildInstrumentLine(std::string_view compass, std::string_view clino,
                         std::string_view declination, TTape tape, std::string& line,
                         std::string& reason) {
    double value = 0;
    for (std::string_view circle : {compass, clino}) {
        // value is reused only to test each field. The circles must be above zero, while the
        // declination may be zero or negative.
        if (!ReadEditorNumber(circle, value) || value <= 0) {
            reason = "The circle \"" + std::string(circle) + "\" is not a positive number.";
            return false;
        }
    }
    if (!ReadEditorNumber(declination, value)) {
        reason = "The declination \"" + std::string(declination) + "\" is not a number.";
        return false;
    }
    // Each text is written trimmed, as typed, with ".00" after each circle. Example: "360", "400",
    // "2.5" and feet give "@ 360.00 400.00 2.5 3.2808".
    line = "@ " + std::string(TrimBlanks(compass)) + ".00 " + std::string(TrimBlanks(clino)) +
           ".00 " + std::string(TrimBlanks(declination)) + " " + std::string(TapeScaleText(tape));
    return true;
}

std::int64_t InstrumentLineFor(std::int64_t n,
                               const std::function<char(std::int64_t)>& firstCharAt) {
    for (std::int64_t i = n; i >= kFirstBodyLine; --i)
        if (firstCharAt(i) == '@')
            return i;
    return kHeadingInstrumentLine;
}

std::array<std::string, 3> InstrumentTexts(std::string_view line) {
    if (IsInstrumentLine(line))
        line.remove_prefix(1);
    std::array<std::string_view, 4> tokens;
    for (std::string_view& t : tokens)
        t = NextToken(line);
    std::array<std::string, 3> texts;
    // The third token, the declination, is skipped, so the circles and the scale match
    // BuildInstrumentLine's order. Accepted tokens are shown as written, not reformatted: "@
    // 360.00 400.00 2.5 1.00" gives "360.00", "400.00" and "1.00".
    const std::array<std::string_view, 3> shown = {tokens[0], tokens[1], tokens[3]};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        double v = 0;
        texts[i] = ReadEditorNumber(shown[i], v) ? std::string(shown[i]) : kInstrumentError;
    }
    return texts;
}
