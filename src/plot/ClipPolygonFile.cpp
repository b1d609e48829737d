// Reading and writing of the clip polygon file, line by line with the faults named.
#include "plot/ClipPolygonFile.h"

#include "model/FileIO.h"
#include "model/TextLines.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

// Accepts an optional leading '+', which from_chars would refuse, and requires the whole token to
// be used. "+12" gives 12, "12x" fails because the parse stops at 'x', and "+" alone fails as
// empty. A '-' is passed on to from_chars, and a value outside int32 fails on its error code.
bool ParseInt(std::string_view t, std::int32_t& v) {
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty())
        return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc{} && r.ptr == t.data() + t.size();
}

// Digits with an optional sign, point and exponent; from_chars alone would take "inf".
bool ParseReal(std::string_view t, double& v) {
    // Checks the text against the number grammar first and only then converts it. ".5" and "7."
    // pass because digits on either side of the point count. "e3" fails with no digits, and "1e"
    // or "1e+" fail with an empty exponent.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        std::size_t exp = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++exp;
        if (exp == 0)
            return false;
    }
    if (i != t.size())
        return false;
    const char* b = t.data();
    // t is not empty here, since at least one digit was counted, so reading its first character is
    // in bounds. The '+' is skipped because from_chars does not take it.
    if (*b == '+')
        ++b;
    const auto r = std::from_chars(b, t.data() + t.size(), v);
    // A token that passes the grammar can still fail here, for example "1e999" with
    // result_out_of_range.
    return r.ec == std::errc{} && r.ptr == t.data() + t.size();
}

// Ok is false. Line follows the header's convention: the line of the fault, or 0 for the whole
// file.
TClipFileResult Fault(std::int32_t line, std::string reason) {
    return {false, line, std::move(reason)};
}

// Built by appending: GCC 12 at -O3 sees a false overlap in '"' + std::string.
std::string Quoted(std::string_view t) {
    std::string q;
    q.reserve(t.size() + 2);
    q += '"';
    q.append(t);
    q += '"';
    return q;
}

// A world coordinate in its field of 10; one that fills the field gets a blank in front, or it
// would run into the number before it and not read back.
void AppendField(std::string& out, double v) {
    // A value shorter than the field already starts with blanks and gets nothing added. A full
    // 10-character field after a digit gets one blank first so the reader's tokens stay apart.
    const std::string f = FormatReal(v, 10, 2);
    if (f.front() != ' ' && !out.empty() && out.back() != ' ')
        out += ' ';
    out += f;
}

// A world coordinate as the reader takes it back from its written text.
double AsWritten(double v) {
    // Writes with two decimals and no field width, then parses the text back. For example, 1.234
    // becomes "1.23" and returns 1.23. If the parse fails, back keeps v unchanged.
    const std::string f = FormatReal(v, 0, 2);
    double back = v;
    std::from_chars(f.data(), f.data() + f.size(), back);
    return back;
}

// fabs of NaN compared with <= is false, so NaN counts as out of range along with the infinities.
bool WithinClipRange(double v) {
    return std::fabs(v) <= kMaxClipCoordinate;
}

} // namespace

std::string ClipPolyFileName(const std::string& dataFile) {
    return ChangeExtension(dataFile, kClipPolyExtension);
}

// Parses into the local polygon read, so a fault at any line leaves poly as it was. The first line
// holds the polygon count (only its first token is read). Each polygon then has a header line
// (node count, area, perimeter, name) followed by that many node lines. Every polygon replaces the
// previous one in read, so only the last one reaches poly.
TClipFileResult ReadClipPolyText(const std::string& text, TPolyGon& poly) {
    TLineCursor cursor(text);
    std::string_view line;
    if (!cursor.Next(line))
        return Fault(1, "the file is empty; the first line should hold the number of polygons");
    std::size_t pos = 0;
    std::string_view tok = NextToken(line, pos);
    std::int32_t polygons = 0;
    if (!ParseInt(tok, polygons) || polygons < 0)
        return Fault(1, "the number of polygons " + Quoted(tok) +
                            " is not a whole number of 0 or more");

    // Nothing is reserved from a count: the nodes grow with the lines actually there.
    TPolyGon read;
    bool any = false;
    for (std::int32_t p = 0; p < polygons; ++p) {
        // cursor.Number() + 1 names the line that should have come next, one past the last line
        // read.
        if (!cursor.Next(line))
            return Fault(cursor.Number() + 1, "the file ends where polygon " +
                                                  std::to_string(p + 1) + " of " +
                                                  std::to_string(polygons) + " should begin");
        // Kept because the header faults below are reported after further tokens have been taken
        // from the same line.
        const std::int32_t headerLine = cursor.Number();
        pos = 0;
        std::int32_t count = 0;
        double area = 0, perimeter = 0;
        tok = NextToken(line, pos);
        // A negative count fails here, so the node loop never runs a negative number of times.
        if (!ParseInt(tok, count) || count < 0)
            return Fault(headerLine,
                         "the node count " + Quoted(tok) + " is not a whole number of 0 or more");
        tok = NextToken(line, pos);
        if (!ParseReal(tok, area))
            return Fault(headerLine, "the area " + Quoted(tok) + " is not a number");
        tok = NextToken(line, pos);
        if (!ParseReal(tok, perimeter))
            return Fault(headerLine, "the perimeter " + Quoted(tok) + " is not a number");
        // The one blank after the perimeter separates; the name is the rest of the line.
        if (pos < line.size())
            ++pos;
        std::string name(line.substr(pos));

        TPoints pts;
        TWPoints wpts;
        for (std::int32_t k = 0; k < count; ++k) {
            if (!cursor.Next(line))
                return Fault(cursor.Number() + 1, "the file ends after " + std::to_string(k) +
                                                      " of " + std::to_string(count) +
                                                      " node lines");
            pos = 0;
            TScreenPoint s;
            TWPoint w;
            // Indexed by f, so each field's fault message names that field.
            const char* what[5] = {"screen X", "screen Y", "world X", "world Y", "world Z"};
            for (int f = 0; f < 5; ++f) {
                tok = NextToken(line, pos);
                // Fields 0 and 1 are integer screen coordinates, and fields 2 to 4 are real world
                // coordinates. The first field that fails stops the whole read.
                const bool ok = f == 0   ? ParseInt(tok, s.X)
                                : f == 1 ? ParseInt(tok, s.Y)
                                : f == 2 ? ParseReal(tok, w.X)
                                : f == 3 ? ParseReal(tok, w.Y)
                                         : ParseReal(tok, w.Z);
                if (!ok)
                    return Fault(cursor.Number(), std::string("the ") + what[f] + " " +
                                                      Quoted(tok) + " of a node is not " +
                                                      (f < 2 ? "a whole number" : "a number"));
                // Beyond this the area's products overflow and the polygon could not be saved.
                if (f >= 2 && !WithinClipRange(f == 2 ? w.X : f == 3 ? w.Y : w.Z))
                    return Fault(cursor.Number(), std::string("the ") + what[f] + " " +
                                                      Quoted(tok) + " of a node is beyond 1e100");
            }
            pts.push_back(s);
            wpts.push_back(w);
        }
        // Count comes from the header and equals the number of nodes pushed, because exactly count
        // node lines were read.
        read.Count = count;
        read.Area = area;
        read.Perimeter = perimeter;
        read.Name = std::move(name);
        read.Pts = std::move(pts);
        read.WPts = std::move(wpts);
        any = true;
    }
    // any stays false when the count is 0. In that case poly keeps all of its fields, including
    // Closed and Loaded, and only UpdatePolyGon runs on it.
    if (any) {
        poly.Count = read.Count;
        poly.Area = read.Area;
        poly.Perimeter = read.Perimeter;
        poly.Name = std::move(read.Name);
        poly.Pts = std::move(read.Pts);
        poly.WPts = std::move(read.WPts);
        poly.Closed = true;
        poly.Loaded = true;
    }
    UpdatePolyGon(poly);
    return {};
}

TClipFileResult ReadClipPolyFile(const std::string& path, TPolyGon& poly) {
    std::string text, reason;
    if (!ReadWholeFile(path, text, reason))
        return Fault(0, reason);
    return ReadClipPolyText(text, poly);
}

std::string ClipPolyText(const TPolyGon& poly, const std::string& caveName) {
    // Writes at most as many nodes as Pts holds. For example, Count 5 with 3 screen points writes
    // 3, and a negative Count writes none.
    const std::size_t n =
        std::min(static_cast<std::size_t>(std::max(poly.Count, 0)), poly.Pts.size());
    // Area and perimeter as the reader computes them from the nodes it reads, so a second save
    // repeats the first.
    TPolyGon written;
    written.Count = static_cast<std::int32_t>(n);
    written.Pts.assign(poly.Pts.begin(), poly.Pts.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // A node without a world point is written as a default TWPoint, both here and in the node
        // lines below.
        const TWPoint w = i < poly.WPts.size() ? poly.WPts[i] : TWPoint{};
        written.WPts.push_back({AsWritten(w.X), AsWritten(w.Y), AsWritten(w.Z)});
    }
    written.Perimeter = poly.Perimeter;
    UpdatePolyGon(written);
    // The leading "1" is the polygon count. The reader takes only that first token, so the title
    // after it is ignored on reading.
    std::string out = "1  Clip Polygon File for " + caveName + "\r\n";
    // The header fields are joined by single blanks, so the reader's one-blank rule gives back
    // poly.Name exactly, including any leading blanks.
    AppendInt(out, static_cast<long long>(n));
    out += ' ';
    AppendReal(out, written.Area, 6, 1);
    out += ' ';
    AppendReal(out, written.Perimeter, 6, 1);
    out += ' ';
    out += poly.Name;
    out += "\r\n";
    // Node lines use the original world values. AppendField writes them with the same two decimals
    // that AsWritten rounded to, so the stored area matches them.
    for (std::size_t i = 0; i < n; ++i) {
        const TWPoint w = i < poly.WPts.size() ? poly.WPts[i] : TWPoint{};
        AppendInt(out, poly.Pts[i].X);
        out += ' ';
        AppendInt(out, poly.Pts[i].Y);
        out += ' ';
        AppendField(out, w.X);
        AppendField(out, w.Y);
        AppendField(out, w.Z);
        out += "\r\n";
    }
    return out;
}

std::string ClipPolyRefusal(const TPolyGon& poly) {
    // Checks the same n nodes that ClipPolyText writes. A node with no world point is not checked
    // because it is written as zeros.
    const std::size_t n =
        std::min(static_cast<std::size_t>(std::max(poly.Count, 0)), poly.Pts.size());
    for (std::size_t i = 0; i < n && i < poly.WPts.size(); ++i) {
        const TWPoint& w = poly.WPts[i];
        if (!WithinClipRange(w.X) || !WithinClipRange(w.Y) || !WithinClipRange(w.Z))
            return "node " + std::to_string(i + 1) + " lies beyond 1e100 metres";
    }
    // The perimeter is copied into the file unchanged. The area is not checked because the writer
    // recomputes it from the nodes.
    if (!std::isfinite(poly.Perimeter))
        return "the perimeter is not a finite number";
    return {};
}

TClipFileResult WriteClipPolyFile(const std::string& path, const TPolyGon& poly,
                                  const std::string& caveName) {
    // The refusal is checked before anything touches the file, so a refused polygon leaves the old
    // file as it was.
    if (std::string refusal = ClipPolyRefusal(poly); !refusal.empty())
        return Fault(0, std::move(refusal));
    std::string reason;
    if (!WriteFileAtomically(path, ClipPolyText(poly, caveName), reason))
        return Fault(0, reason);
    return {};
}

std::string ClipFileMessage(const std::string& path, const TClipFileResult& result) {
    if (result.Line > 0)
        return path + ": line " + std::to_string(result.Line) + ": " + result.Reason;
    return path + ": " + result.Reason;
}
