// SVG and PDF written directly, group by group, so that a million shots make neither one huge
// element nor a copy of the drawing per layer; Qt gives only font metrics and compression.
#include "plot/PlotVectorFile.h"

#include "model/FileIO.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetrics>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Points of one path element: readers limit an attribute's length, not their count.
constexpr int kPiecePoints = 2000;
// Ellipses per path element before Ellipse starts a new one. Dots share kPiecePoints instead,
// counting one per dot.
constexpr int kPieceFigures = 500;

// Writes the integer in decimal through std::to_chars, which ignores the locale. 24 bytes hold any
// long long with its sign.
void AppendInt(std::string& out, long long v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// A number of half units, written as a whole or with ".5".
void AppendHalves(std::string& out, long long twice) {
    // Integer division truncates toward zero, so -1 half units gives 0 and would lose its sign.
    // Write the minus explicitly for that case only. Example: -1 gives "-0.5", -3 gives "-1" then
    // ".5", and 5 gives "2.5".
    if (twice < 0 && twice % 2 != 0 && twice / 2 == 0)
        out += '-';
    AppendInt(out, twice / 2);
    if (twice % 2 != 0)
        out += ".5";
}

// Fixed notation with a point as the decimal separator whatever the locale, two decimals unless
// asked otherwise.
void AppendFixed(std::string& out, double v, int decimals = 2) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr);
}

// The colour keeps red in its low byte, so the bytes go out from shift 0 upward as #rrggbb.
// Example: kColourRed 0x000000FF gives "#ff0000" and kColourBlue gives "#0000ff".
std::string SvgColour(std::uint32_t c) {
    static const char* const kHex = "0123456789abcdef";
    std::string s = "#";
    for (int shift : {0, 8, 16}) {
        const unsigned byte = (c >> shift) & 0xFF;
        s += kHex[byte >> 4];
        s += kHex[byte & 15];
    }
    return s;
}

// Same byte order as SvgColour, each channel scaled to 0..1 with two decimals, then the operator:
// "rg" for fill, "RG" for stroke. Example: 0x000000FF with "rg" gives "1.00 0.00 0.00 rg".
std::string PdfColour(std::uint32_t c, const char* op) {
    std::string s;
    for (int shift : {0, 8, 16}) {
        AppendFixed(s, ((c >> shift) & 0xFF) / 255.0);
        s += ' ';
    }
    return s + op + "\n";
}

// Windows-1252 bytes as UTF-8 text for XML; control characters XML cannot hold become "?".
void AppendXmlText(std::string& out, const std::string& bytes) {
    // Indexed by byte minus 0x80 for bytes 0x80..0x9F. A zero entry has no character and becomes
    // '?'. Other bytes keep their value as the code point.
    static const char16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        unsigned code = b;
        if (b >= 0x80 && b < 0xA0)
            code = kHigh[b - 0x80] ? kHigh[b - 0x80] : '?';
        // Tab and newline are below 0x20 too, so they also become '?'.
        if (code < 0x20)
            code = '?';
        // Text and attribute values are both double-quoted in this writer, so these four escapes
        // cover what can break the markup.
        switch (code) {
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '"':
            out += "&quot;";
            continue;
        default:
            break;
        }
        // Codes are at most 0xFFFF (the table is char16_t), so three UTF-8 bytes always suffice.
        // Example: 0xE9 becomes C3 A9.
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
}

// A PDF string of the bytes: the font's encoding is Windows-1252 already.
void AppendPdfString(std::string& out, const std::string& bytes) {
    // PDF literal string: parentheses and backslash get a backslash, and bytes outside 0x20..0x7E
    // become three octal digits. Example: 0xE9 becomes "\351". The top digit b >> 6 is at most 3,
    // so each digit stays 0..7.
    out += '(';
    for (const char ch : bytes) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (ch == '(' || ch == ')' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20 || b >= 0x7F) {
            const char oct[5] = {'\\', char('0' + (b >> 6)), char('0' + ((b >> 3) & 7)),
                                 char('0' + (b & 7)), 0};
            out += oct;
        } else
            out += ch;
    }
    out += ')';
}

// The pen patterns of the screen, in widths of the pen.
std::vector<int> DashPattern(std::uint8_t style) {
    // Header multiplies each entry by the stroke width. Example: kPenDash at width 2 gives "8 4".
    // Any other style draws solid.
    switch (style) {
    case kPenDash:
        return {4, 2};
    case kPenDot:
        return {1, 2};
    case kPenDashDot:
        return {4, 2, 1, 2};
    case kPenDashDotDot:
        return {4, 2, 1, 2, 1, 2};
    default:
        return {};
    }
}

// How one file maps the pass onto its canvas units. The window export uses 1, 1 and screen
// colours; paper uses millimetre-based units and dark ink.
struct TLook {
    TVectorFormat Format = TVectorFormat::Svg;
    int PenUnit = 1;       // canvas units of a pen of width 1
    int DotSize = 1;       // canvas units of a wall end's dot
    bool PaperInk = false; // the screen's light colours turned dark for white paper
};

// Collects the pass's figures by kind and pen, each group already in the file's own syntax,
// and hands them out at the end: rectangles, lines, symbols, dots, then labels on top.
class TVectorCanvas final : public TPlotCanvas {
public:
    // FontChanged sets metrics_ before any TextWidth or TextOut can use it. In this final class
    // the constructor call resolves to this override.
    explicit TVectorCanvas(const TLook& look) : look_(look) { FontChanged(); }

    // Set for paper maps, where ClearPlotScreen's black viewport fill would otherwise cover the
    // page.
    bool SkipRectangles = false; // paper stays white under the map

    // Only remembers the pen position. Nothing is written until a LineTo uses it as a start point.
    void MoveTo(int x, int y) override {
        curX_ = x;
        curY_ = y;
    }
    // A zero-length segment is dropped: it would only show as a dot under the round caps that
    // Header sets.
    void LineTo(int x, int y) override {
        if (x == curX_ && y == curY_)
            return; // nothing to see, and a round cap would make it a dot
        // Lines of each pen collect in one group. A piece holding kPiecePoints points is closed
        // and a new path element begun, so no single attribute grows without limit.
        TGroup& g = Group(kLines, StrokeKey());
        if (g.Open && g.Count >= kPiecePoints)
            ClosePiece(g);
        // A segment that continues the group's last point adds only an L. Otherwise it starts a
        // subpath with M. Example: MoveTo(0,0), LineTo(10,0), LineTo(10,5) gives "M0 0L10 0L10 5".
        if (!g.Open) {
            OpenPiece(g);
            Point(g, curX_, curY_, true);
        } else if (g.LastX != curX_ || g.LastY != curY_)
            Point(g, curX_, curY_, true);
        Point(g, x, y, false);
        curX_ = x;
        curY_ = y;
    }
    void Ellipse(int x1, int y1, int x2, int y2) override {
        TGroup& g = Group(kEllipses, FillKey());
        if (g.Open && g.Count >= kPieceFigures)
            ClosePiece(g);
        if (!g.Open)
            OpenPiece(g);
        ++g.Count;
        // The centre and size are kept doubled so odd sums stay exact as halves instead of
        // rounding.
        const long long cx2 = (long long)x1 + x2, cy2 = (long long)y1 + y2; // doubled centre
        const long long rx2 = std::abs((long long)x2 - x1), ry2 = std::abs((long long)y2 - y1);
        std::string& b = g.Body;
        // SVG: start at the leftmost point and draw two 180° arcs, each moving across the full
        // width. Example: Ellipse(0,0,10,6) gives "M0 3a5 3 0 1 0 10 0a5 3 0 1 0 -10 0z".
        if (look_.Format == TVectorFormat::Svg) {
            b += 'M';
            AppendHalves(b, cx2 - rx2);
            b += ' ';
            AppendHalves(b, cy2);
            for (long long dir : {1, -1}) {
                b += 'a';
                AppendHalves(b, rx2);
                b += ' ';
                AppendHalves(b, ry2);
                b += " 0 1 0 ";
                AppendInt(b, dir * rx2);
                b += " 0";
            }
            b += 'z';
        } else {
            // PDF has no arc operator: four cubic Béziers with the well-known 0.5523 control
            // factor approximate the quarter arcs, starting at the rightmost point. Each figure
            // closes with h. The paint operator comes once per piece in ClosePiece.
            const double cx = cx2 / 2.0, cy = cy2 / 2.0, rx = rx2 / 2.0, ry = ry2 / 2.0;
            const double k = 0.5523;
            auto pt = [&](double x, double y) {
                AppendFixed(b, x);
                b += ' ';
                AppendFixed(b, y);
                b += ' ';
            };
            pt(cx + rx, cy);
            b += "m\n";
            const double q[4][6] = {{cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry},
                                    {cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy},
                                    {cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry},
                                    {cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy}};
            for (const auto& c : q) {
                pt(c[0], c[1]);
                pt(c[2], c[3]);
                pt(c[4], c[5]);
                b += "c\n";
            }
            b += "h\n";
        }
    }
    // Rectangles are not gathered into pieces. Each becomes its own rect element in SVG, or its
    // own re with B (fill and stroke) or S (stroke only) in PDF.
    void Rectangle(int x1, int y1, int x2, int y2) override {
        if (SkipRectangles)
            return;
        TGroup& g = Group(kRects, FillKey());
        std::string& b = g.Body;
        const int x = std::min(x1, x2), y = std::min(y1, y2);
        const int w = std::abs(x2 - x1), h = std::abs(y2 - y1);
        if (look_.Format == TVectorFormat::Svg) {
            b += "<rect x=\"";
            AppendInt(b, x);
            b += "\" y=\"";
            AppendInt(b, y);
            b += "\" width=\"";
            AppendInt(b, w);
            b += "\" height=\"";
            AppendInt(b, h);
            b += "\"/>\n";
        } else {
            for (int v : {x, y, w, h}) {
                AppendInt(b, v);
                b += ' ';
            }
            b += Brush().Solid ? "re B\n" : "re S\n";
        }
    }
    void SetPixel(int x, int y, std::uint32_t colour) override {
        // Dots are grouped by their own colour only. The pen and brush play no part in a dot.
        TGroup& g = Group(kDots, {colour, 0, 0, 0, false, 0});
        if (g.Open && g.Count >= kPiecePoints)
            ClosePiece(g);
        if (!g.Open)
            OpenPiece(g);
        ++g.Count;
        const int d = look_.DotSize;
        // The screen's pixel is the unit square right of and below its point; a paper dot is
        // centred on it.
        const long long x2 = 2LL * x - (d > 1 ? d : 0), y2 = 2LL * y - (d > 1 ? d : 0);
        std::string& b = g.Body;
        if (look_.Format == TVectorFormat::Svg) {
            b += 'M';
            AppendHalves(b, x2);
            b += ' ';
            AppendHalves(b, y2);
            b += 'h';
            AppendInt(b, d);
            b += 'v';
            AppendInt(b, d);
            b += 'h';
            AppendInt(b, -d);
            b += 'z';
        } else {
            AppendHalves(b, x2);
            b += ' ';
            AppendHalves(b, y2);
            b += ' ';
            AppendInt(b, d);
            b += ' ';
            AppendInt(b, d);
            b += " re\n";
        }
    }
    void TextOut(int x, int y, const std::string& text) override {
        // Texts group by font colour and height. The family is fixed in Header: Arial in SVG, the
        // Helvetica F1 in PDF.
        TGroup& g = Group(kTexts, {FontColour(), 0, 0, 0, false, FontHeight()});
        std::string& b = g.Body;
        // The canvas gives the top of the text, but both formats place text at its baseline, so
        // add the ascent.
        const long long baseline = (long long)y + metrics_->ascent();
        if (look_.Format == TVectorFormat::Svg) {
            b += "<text x=\"";
            AppendInt(b, x);
            b += "\" y=\"";
            AppendInt(b, baseline);
            b += "\">";
            AppendXmlText(b, text);
            b += "</text>\n";
        } else {
            // The page matrix flips y (see PdfPage). The 1 0 0 -1 text matrix flips it again so
            // that glyphs stand upright.
            b += "1 0 0 -1 ";
            AppendInt(b, x);
            b += ' ';
            AppendInt(b, baseline);
            b += " Tm ";
            AppendPdfString(b, text);
            b += " Tj\n";
        }
    }
    int TextWidth(const std::string& text) override {
        // Measures the bytes as Latin-1, with the metrics FontChanged picked for the current
        // height.
        return metrics_->horizontalAdvance(
            QString::fromLatin1(text.data(), qsizetype(text.size())));
    }
    int TextHeight(const std::string&) override { return metrics_->height(); }

    // The groups in drawing order, each complete; the canvas is empty afterwards.
    std::vector<std::string> TakeGroups() {
        // Kinds go out in a fixed order so that labels lie on top of everything, and groups keep
        // their creation order within a kind. Each open piece is closed and its group's opening
        // (the g element, or PDF's q and BT) is ended. Bodies are moved out, so calling this twice
        // yields nothing new.
        std::vector<std::string> out;
        for (int kind : {kRects, kLines, kEllipses, kDots, kTexts})
            for (auto& g : groups_)
                if (g->Kind == kind) {
                    ClosePiece(*g);
                    g->Body += look_.Format == TVectorFormat::Svg ? "</g>\n"
                               : kind == kTexts                   ? "ET\nQ\n"
                                                                  : "Q\n";
                    out.push_back(std::move(g->Body));
                }
        groups_.clear();
        last_ = nullptr;
        return out;
    }

protected:
    void FontChanged() override {
        // Metrics are cached by height alone, so a change back to an earlier height costs no new
        // QFontMetrics. A non-positive height measures as 10 pixels.
        auto& m = fonts_[FontHeight()];
        if (!m) {
            QFont font(QString::fromStdString(FontName()));
            font.setPixelSize(FontHeight() > 0 ? FontHeight() : 10);
            m = std::make_unique<QFontMetrics>(font);
        }
        metrics_ = m.get();
    }

private:
    enum : int { kRects, kLines, kEllipses, kDots, kTexts };
    // The defaulted == compares every field. Fields a kind does not use stay zero, so a stroke key
    // and a fill key never match by accident.
    struct TKey {
        std::uint32_t Colour;
        std::uint8_t Style;
        std::int32_t Width;
        std::uint32_t Fill;
        bool Solid;
        std::int32_t FontHeight;
        friend bool operator==(const TKey&, const TKey&) = default;
    };
    // Open and Count describe the current piece (points for lines and dots, figures for ellipses).
    // LastX and LastY let LineTo tell whether a segment continues the path.
    struct TGroup {
        int Kind;
        TKey Key;
        std::string Body;
        bool Open = false;
        int Count = 0;
        int LastX = 0, LastY = 0;
    };

    TKey StrokeKey() const { return {Pen().Colour, Pen().Style, Pen().Width, 0, false, 0}; }
    TKey FillKey() const {
        return {Pen().Colour, Pen().Style, Pen().Width, Brush().Colour, Brush().Solid, 0};
    }

    // On white paper the screen's yellow and white would vanish, so they print black, and the pure
    // green axis colour prints a darker green. It is applied only in Header, so each group carries
    // one ink.
    std::uint32_t Ink(std::uint32_t c) const {
        if (!look_.PaperInk)
            return c;
        switch (c) {
        case kColourYellow:
        case kColourWhite:
            return kColourBlack;
        case 0x0000FF00:
            return 0x00008000; // the green axes
        default:
            return c;
        }
    }
    // A pen width below 1 counts as 1, scaled by PenUnit. Example: width 2 on paper gives 2 ×
    // PaperUnits(0.2).
    int StrokeWidth(std::int32_t w) const { return std::max(w, 1) * look_.PenUnit; }

    // The pass changes pens often but uses few: the last group answers most calls.
    TGroup& Group(int kind, const TKey& key) {
        // The last group is tried first, then a linear search. Only a new key creates a group and
        // writes its header. The unique_ptrs keep each TGroup at a fixed address, so last_ stays
        // valid while groups_ grows.
        if (last_ && last_->Kind == kind && last_->Key == key)
            return *last_;
        for (auto& g : groups_)
            if (g->Kind == kind && g->Key == key)
                return *(last_ = g.get());
        groups_.push_back(std::make_unique<TGroup>(TGroup{kind, key, {}}));
        last_ = groups_.back().get();
        Header(*last_);
        return *last_;
    }

    void Header(TGroup& g) {
        std::string& b = g.Body;
        const TKey& k = g.Key;
        const bool svg = look_.Format == TVectorFormat::Svg;
        const int width = StrokeWidth(k.Width);
        std::string dash;
        // In PDF the trailing space stays inside the brackets, where it is harmless. SVG's
        // dasharray gets it trimmed.
        for (int d : DashPattern(k.Style)) {
            AppendInt(dash, (long long)d * width);
            dash += ' ';
        }
        if (svg && !dash.empty())
            dash.pop_back();
        // SVG: dots and texts only fill. Other kinds stroke, and ellipses and rectangles also fill
        // when the brush is solid. Only lines get round joins and caps.
        if (svg) {
            switch (g.Kind) {
            case kDots:
                b = "<g fill=\"" + SvgColour(Ink(k.Colour)) + "\">\n";
                break;
            case kTexts:
                b = "<g fill=\"" + SvgColour(Ink(k.Colour)) +
                    "\" xml:space=\"preserve\" font-family=\"Arial, Helvetica, sans-serif\" "
                    "font-size=\"" +
                    std::to_string(k.FontHeight) + "\">\n";
                break;
            default:
                b = "<g fill=\"" +
                    (g.Kind != kLines && k.Solid ? SvgColour(Ink(k.Fill)) : std::string("none")) +
                    "\" stroke=\"" + SvgColour(Ink(k.Colour)) + "\" stroke-width=\"" +
                    std::to_string(width) + "\"" +
                    (dash.empty() ? "" : " stroke-dasharray=\"" + dash + "\"") +
                    (g.Kind == kLines ? " stroke-linejoin=\"round\" stroke-linecap=\"round\""
                                      : "") +
                    ">\n";
            }
        } else {
            // PDF: q saves the graphics state and TakeGroups restores it with Q. The fill colour
            // is always set. B or S decides later whether it is used. Round cap and join apply
            // here to every stroked kind.
            b = "q\n";
            switch (g.Kind) {
            case kDots:
                b += PdfColour(Ink(k.Colour), "rg");
                break;
            case kTexts:
                b += PdfColour(Ink(k.Colour), "rg") + "BT /F1 " + std::to_string(k.FontHeight) +
                     " Tf\n";
                break;
            default:
                b += PdfColour(Ink(k.Colour), "RG") + PdfColour(Ink(k.Fill), "rg") +
                     std::to_string(width) + " w 1 J 1 j [" + dash + "] 0 d\n";
            }
        }
    }

    // Only SVG has a container to open. PDF path operators go straight into the content, and the
    // paint operator in ClosePiece ends the piece.
    void OpenPiece(TGroup& g) {
        if (look_.Format == TVectorFormat::Svg)
            g.Body += "<path d=\"";
        g.Open = true;
        g.Count = 0;
    }
    void ClosePiece(TGroup& g) {
        // Rectangles and texts never open a piece, so closing them adds nothing.
        if (!g.Open)
            return;
        if (look_.Format == TVectorFormat::Svg)
            g.Body += "\"/>\n";
        else if (g.Kind == kLines)
            g.Body += "S\n";
        else if (g.Kind == kEllipses)
            g.Body += g.Key.Solid ? "B\n" : "S\n";
        else if (g.Kind == kDots)
            g.Body += "f\n";
        g.Open = false;
        g.Count = 0;
    }
    void Point(TGroup& g, int x, int y, bool move) {
        std::string& b = g.Body;
        if (look_.Format == TVectorFormat::Svg) {
            b += move ? 'M' : 'L';
            AppendInt(b, x);
            b += ' ';
            AppendInt(b, y);
        } else {
            AppendInt(b, x);
            b += ' ';
            AppendInt(b, y);
            b += move ? " m\n" : " l\n";
        }
        g.LastX = x;
        g.LastY = y;
        ++g.Count;
    }

    // look_ fixes format and units for the canvas's life. curX_ and curY_ are the pen position.
    // last_ points into groups_ and is cleared with it. fonts_ owns every metrics object metrics_
    // may point at.
    TLook look_;
    int curX_ = 0, curY_ = 0;
    std::vector<std::unique_ptr<TGroup>> groups_;
    TGroup* last_ = nullptr;
    std::map<int, std::unique_ptr<QFontMetrics>> fonts_;
    const QFontMetrics* metrics_ = nullptr;
};

// One page's content in the file's syntax: the map clipped to its area, then what sits on it.
struct TPageContent {
    // Page size in points, and how many canvas units make one point: 1 for a window picture.
    // UnitsW and UnitsH span the page in canvas units. Map is drawn inside the clip rectangle and
    // Over unclipped above it.
    double WidthPt = 0, HeightPt = 0; // the page
    double UnitsPerPt = 1;
    int UnitsW = 0, UnitsH = 0;
    std::uint32_t Background = kColourWhite;
    int ClipLeft = 0, ClipTop = 0, ClipW = 0, ClipH = 0; // canvas units
    std::vector<std::string> Map, Over;
};

// Writes the pages as they come and keeps only their offsets.
class TDocumentWriter {
public:
    TDocumentWriter(TVectorFormat format, std::string title)
        : format_(format), title_(std::move(title)) {}

    // For PDF, object numbers 1–4 are reserved for catalog, pages, font and information, which are
    // written last by PdfTrailer. Entry 0 is the free entry. Streams and pages are numbered from 5
    // on.
    bool Open(const std::string& path, std::string& reason) {
        if (!file_.Open(path, reason))
            return false;
        if (format_ == TVectorFormat::Pdf) {
            offsets_.assign(5, 0); // 1 catalog, 2 pages, 3 font, 4 information
            return Put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", reason);
        }
        return true;
    }

    bool Page(TPageContent& page, std::string& reason) {
        return format_ == TVectorFormat::Svg ? SvgPage(page, reason) : PdfPage(page, reason);
    }

    // PDF needs its trailer before the file is committed. If the trailer fails to write, nothing
    // is committed here.
    bool Finish(std::string& reason) {
        if (format_ == TVectorFormat::Pdf && !PdfTrailer(reason))
            return false;
        return file_.Commit(false, reason);
    }

private:
    // pos_ counts every byte handed to the file, so the PDF cross-reference can give each object's
    // offset.
    bool Put(const std::string& s, std::string& reason) {
        pos_ += s.size();
        return file_.Write(s.data(), s.size(), reason);
    }

    bool SvgPage(TPageContent& p, std::string& reason) {
        std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
        // A window picture has one unit per point and keeps unitless pixel sizes. Paper gives its
        // size in millimetres. Example: 595.28 pt becomes 210.00mm.
        auto dim = [&](double pt) {
            // Millimetres on paper; the window's picture keeps its pixels.
            if (p.UnitsPerPt == 1) {
                AppendFixed(head, pt);
            } else {
                AppendFixed(head, pt * 25.4 / 72);
                head += "mm";
            }
        };
        dim(p.WidthPt);
        head += "\" height=\"";
        dim(p.HeightPt);
        head += "\" viewBox=\"0 0 " + std::to_string(p.UnitsW) + " " + std::to_string(p.UnitsH) +
                "\">\n<title>";
        AppendXmlText(head, title_);
        // The map groups sit in a group clipped to the map area, on top of a full-page background
        // rectangle. Over groups follow outside the clip.
        head += "</title>\n<defs><clipPath id=\"map\"><rect x=\"" + std::to_string(p.ClipLeft) +
                "\" y=\"" + std::to_string(p.ClipTop) + "\" width=\"" + std::to_string(p.ClipW) +
                "\" height=\"" + std::to_string(p.ClipH) + "\"/></clipPath></defs>\n" +
                "<rect width=\"100%\" height=\"100%\" fill=\"" + SvgColour(p.Background) +
                "\"/>\n<g clip-path=\"url(#map)\">\n";
        if (!Put(head, reason))
            return false;
        for (std::string& g : p.Map) {
            if (!Put(g, reason))
                return false;
            // Each group's memory is freed once written, so a large map is not held twice.
            std::string().swap(g);
        }
        if (!Put("</g>\n", reason))
            return false;
        for (std::string& g : p.Over)
            if (!Put(g, reason))
                return false;
        return Put("</svg>\n", reason);
    }

    // A compressed stream object of the content; returns its number.
    bool PdfStream(std::string& content, std::vector<int>& numbers, std::string& reason) {
        // Fast compression: a map's content is repetitive and the time goes into the deflate.
        constexpr int kLevel = 1;
        // Level 1 trades file size for speed.
        QByteArray packed = qCompress(reinterpret_cast<const uchar*>(content.data()),
                                      qsizetype(content.size()), kLevel);
        std::string().swap(content);
        // The stream takes the next object number, and its offset is the current byte count.
        const int n = int(offsets_.size());
        offsets_.push_back(pos_);
        numbers.push_back(n);
        // qCompress puts the length in front of the zlib stream.
        const qsizetype length = packed.size() - 4;
        if (!Put(std::to_string(n) + " 0 obj\n<< /Length " + std::to_string(length) +
                     " /Filter /FlateDecode >>\nstream\n",
                 reason))
            return false;
        // This write bypasses Put, so the byte count is advanced by hand to keep later offsets
        // right.
        pos_ += std::size_t(length);
        if (!file_.Write(packed.constData() + 4, std::size_t(length), reason))
            return false;
        return Put("\nendstream\nendobj\n", reason);
    }

    bool PdfPage(TPageContent& p, std::string& reason) {
        std::vector<int> streams;
        // Canvas units with y down onto points with y up.
        std::string start = "q\n";
        // The matrix k 0 0 -k 0 H maps canvas unit (x, y) to point (x/UnitsPerPt, H −
        // y/UnitsPerPt). Example: with one unit per point and H 600, canvas y 0 lands at the page
        // top.
        const double k = 1 / p.UnitsPerPt;
        AppendFixed(start, k, 8);
        start += " 0 0 ";
        AppendFixed(start, -k, 8);
        start += " 0 ";
        AppendFixed(start, p.HeightPt, 4);
        start += " cm\n";
        // Paper is already white, so only another background (the window's black) is painted.
        if (p.Background != kColourWhite)
            start += PdfColour(p.Background, "rg") + "0 0 " + std::to_string(p.UnitsW) + " " +
                     std::to_string(p.UnitsH) + " re f\n";
        // The inner q, with "re W n", sets the clip without painting. The Q stream written after
        // the map groups lifts it before Over.
        start += "q\n" + std::to_string(p.ClipLeft) + " " + std::to_string(p.ClipTop) + " " +
                 std::to_string(p.ClipW) + " " + std::to_string(p.ClipH) + " re W n\n";
        if (!PdfStream(start, streams, reason))
            return false;
        // Each group goes to its own content stream. Readers join a page's streams in order, so
        // the q/Q pairs still nest across them.
        for (std::string& g : p.Map)
            if (!PdfStream(g, streams, reason))
                return false;
        std::string between = "Q\n";
        if (!PdfStream(between, streams, reason))
            return false;
        for (std::string& g : p.Over)
            if (!PdfStream(g, streams, reason))
                return false;
        std::string end = "Q\n";
        if (!PdfStream(end, streams, reason))
            return false;
        const int n = int(offsets_.size());
        offsets_.push_back(pos_);
        pages_.push_back(n);
        // Parent 2 and font 3 are the fixed objects PdfTrailer writes.
        std::string obj =
            std::to_string(n) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        AppendFixed(obj, p.WidthPt);
        obj += ' ';
        AppendFixed(obj, p.HeightPt);
        obj += "] /Resources << /Font << /F1 3 0 R >> >> /Contents [";
        for (int s : streams)
            obj += std::to_string(s) + " 0 R ";
        obj += "] >>\nendobj\n";
        return Put(obj, reason);
    }

    bool PdfTrailer(std::string& reason) {
        std::string s;
        // Each object's offset is pos_ plus the bytes already queued in s before it.
        offsets_[1] = pos_;
        s += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
        offsets_[2] = pos_ + s.size();
        s += "2 0 obj\n<< /Type /Pages /Kids [";
        for (int p : pages_)
            s += std::to_string(p) + " 0 R ";
        s += "] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n";
        offsets_[3] = pos_ + s.size();
        s += "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
             "/WinAnsiEncoding >>\nendobj\n";
        offsets_[4] = pos_ + s.size();
        s += "4 0 obj\n<< /Title ";
        AppendPdfString(s, title_);
        s += " /Creator (Kvistrel) >>\nendobj\n";
        const std::size_t xref = pos_ + s.size();
        // Cross-reference lines are exactly 20 bytes: a ten-digit zero-padded offset, generation
        // 00000 and n. Object 0 is the free head.
        s += "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
        for (std::size_t i = 1; i < offsets_.size(); ++i) {
            std::string off = std::to_string(offsets_[i]);
            s += std::string(off.size() < 10 ? 10 - off.size() : 0, '0') + off + " 00000 n \n";
        }
        s += "trailer\n<< /Size " + std::to_string(offsets_.size()) +
             " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return Put(s, reason);
    }

    TVectorFormat format_;
    std::string title_;
    TAtomicFile file_;
    // pos_ is the bytes written so far. offsets_ holds offsets indexed by object number. pages_
    // holds the page objects' numbers for the page tree.
    std::size_t pos_ = 0;
    std::vector<std::size_t> offsets_;
    std::vector<int> pages_;
};

// Passes the figures on and marks the sheets they fall on, in the index's own view.
class TOccupancyCanvas final : public TPlotCanvas {
public:
    // The font is copied at construction so that text measured through either canvas agrees. Later
    // pen, brush and font changes are forwarded by the overrides below.
    TOccupancyCanvas(TPlotCanvas& inner, const TPaperPlan& plan, const TPlotView& view,
                     std::vector<char>& used)
        : inner_(inner), plan_(plan), view_(view), used_(used) {
        SetFont(inner.FontName(), inner.FontHeight(), inner.FontColour());
    }
    void MoveTo(int x, int y) override {
        inner_.MoveTo(x, y);
        x_ = x;
        y_ = y;
    }
    void LineTo(int x, int y) override {
        inner_.LineTo(x, y);
        // Marks the segment from the previous pen point to the new one.
        Mark(x_, y_, x, y);
        x_ = x;
        y_ = y;
    }
    void Ellipse(int x1, int y1, int x2, int y2) override {
        inner_.Ellipse(x1, y1, x2, y2);
        Mark(x1, y1, x2, y2);
    }
    // Rectangles go on to the inner canvas but mark no sheet.
    void Rectangle(int x1, int y1, int x2, int y2) override { inner_.Rectangle(x1, y1, x2, y2); }
    void SetPixel(int x, int y, std::uint32_t colour) override {
        inner_.SetPixel(x, y, colour);
        Mark(x, y, x, y);
    }
    void TextOut(int x, int y, const std::string& text) override {
        inner_.TextOut(x, y, text);
        // A label marks its whole box, from its top-left corner across its measured width and
        // height.
        Mark(x, y, x + inner_.TextWidth(text), y + inner_.TextHeight(text));
    }
    int TextWidth(const std::string& text) override { return inner_.TextWidth(text); }
    int TextHeight(const std::string& text) override { return inner_.TextHeight(text); }

protected:
    void PenChanged() override { inner_.SetPen(Pen()); }
    void BrushChanged() override { inner_.SetBrush(Brush()); }
    void FontChanged() override { inner_.SetFont(FontName(), FontHeight(), FontColour()); }

private:
    // Converts both canvas corners back to world coordinates through the view and lets MarkTiles
    // flag the sheets between them in used_.
    void Mark(int x1, int y1, int x2, int y2) {
        double wx1, wy1, wx2, wy2;
        ToWorld(view_, x1, y1, wx1, wy1);
        ToWorld(view_, x2, y2, wx2, wy2);
        MarkTiles(plan_, wx1, wy1, wx2, wy2, used_);
    }
    TPlotCanvas& inner_;
    const TPaperPlan& plan_;
    const TPlotView& view_;
    std::vector<char>& used_;
    int x_ = 0, y_ = 0;
};

// The cave's pass onto a canvas; false when the progress callback cancelled it. A sheet of a
// large map leaves out what lies wholly beyond it, so the file does not repeat the whole cave
// on every sheet.
bool DrawCave(TPlotCanvas& canvas, TKviste& cave, TPlotView& view, const TPlotSwitches& sw,
              const TPlotColorTable& colors, const TStationIndex& index, bool hideOverlaps,
              const TExportProgress& progress, const TLegColouring* legs, bool cull = false) {
    // The view is mapped onto its own limits before clearing, so the pass and the grid share one
    // transform.
    const TViewLimits v = view.Limits;
    SetToPCParams(view, v.West, v.South, v.East, v.North);
    ClearPlotScreen(canvas, view);
    TPlotPass pass{canvas, cave, view, sw, colors, index};
    pass.HideOverlappingLabels = hideOverlaps;
    pass.CullToViewport = cull;
    pass.LegColouring = legs;
    bool cancelled = false;
    // PlottPolygon returns nothing, so the lambda records a refusal from the callback. That lets
    // DrawCave tell a cancelled pass from a finished one.
    if (progress)
        pass.Progress = [&](double done) { return !(cancelled = !progress(done)); };
    PlottPolygon(pass);
    if (cancelled)
        return false;
    // The grid is drawn after the cave, so it lies over the map.
    if (sw.ShowGrid)
        TegnGrid(canvas, view, colors, v.West, v.North, v.East, v.South);
    return true;
}

// The misclosure key on a white card with a thin frame, where it hides the least of the map.
void DrawPaperKey(TPlotCanvas& canvas, const TPaperPlan& plan, const TKviste& cave) {
    TKeepPen keep(canvas);
    // Text 2.5 mm high and a 0.25 mm legend unit, converted to canvas units. The size goes to
    // PlaceSheetKey in millimetres, padding included.
    canvas.SetFont("Arial", PaperUnits(2.5), kColourBlack);
    const int unit = PaperUnits(0.25), pad = PaperUnits(2);
    int w = 0, h = 0;
    MisclosureLegendSize(canvas, unit, w, h);
    const TPaperRect at = PlaceSheetKey(plan, double(w + 2 * pad) / kPaperUnitsPerMm,
                                        double(h + 2 * pad) / kPaperUnitsPerMm, cave);
    const int x = PaperUnits(at.Left), y = PaperUnits(at.Top);
    canvas.SetPen({kColourBlack, kPenSolid, 1});
    canvas.SetBrush({kColourWhite, true});
    // The card is drawn first and the legend on it, offset by the padding, in black ink for paper.
    canvas.Rectangle(x, y, x + w + 2 * pad, y + h + 2 * pad);
    DrawMisclosureLegend(canvas, x + pad, y + pad, kColourBlack, unit);
}

std::string Title(const TKviste& cave) {
    return cave.CaveName;
}

} // namespace

bool WriteVectorView(TVectorFormat format, const std::string& path, int width, int height,
                     TKviste& cave, TPlotView view, const TPlotSwitches& switches,
                     const TPlotColorTable& colors, const TStationIndex& index,
                     bool hideOverlappingLabels, std::string& reason,
                     const TExportProgress& progress, const TLegColouring* legColouring) {
    // A zero or negative size is refused before anything is drawn or any file opened.
    if (width < 1 || height < 1) {
        reason = "the drawing has no area";
        return false;
    }
    // One unit per pixel and the screen's own colours, since the page background is black like the
    // window.
    TVectorCanvas canvas({format, 1, 1, false});
    if (!DrawCave(canvas, cave, view, switches, colors, index, hideOverlappingLabels, progress,
                  legColouring)) {
        reason = kExportCancelled;
        return false;
    }
    // The key goes at the top-left with the default white ink, in the same groups as the map.
    if (legColouring)
        DrawMisclosureLegend(canvas, 8, 8);
    // One point a pixel, so the page has the proportions of the view.
    TPageContent page;
    // One point per pixel, and the clip covers the whole page.
    page.WidthPt = page.UnitsW = page.ClipW = width;
    page.HeightPt = page.UnitsH = page.ClipH = height;
    page.Background = kColourBlack; // the window's surface is black beyond the viewport too
    page.Map = canvas.TakeGroups();
    TDocumentWriter doc(format, Title(cave));
    // The && chain stops at the first failure, leaving its reason.
    return doc.Open(path, reason) && doc.Page(page, reason) && doc.Finish(reason);
}

bool WritePaperMap(TVectorFormat format, const std::string& path, const TPaperMapInput& in,
                   std::string& reason, int* sheetsOut) {
    TPlotView view = in.View;
    // A planning failure shows as a non-empty reason, not as a return value.
    const TViewLimits e = DrawingExtent(in.Cave, view, in.Switches.ShowWalls);
    const TPaperPlan plan = PlanPaperMap(in.Paper, e.West, e.East, e.South, e.North, reason);
    if (!reason.empty())
        return false;
    // An SVG file holds one drawing, so a map needing several sheets is refused before the file is
    // opened.
    if (format == TVectorFormat::Svg && plan.Tiles.size() > 1) {
        reason = "the map needs " + std::to_string(plan.Tiles.size()) +
                 " sheets at this scale and an SVG drawing holds one: choose PDF or a smaller "
                 "scale";
        return false;
    }
    // Symbols, labels and pens in millimetres of paper rather than pixels.
    TPlotSwitches sw = in.Switches;
    sw.StationSize = PaperUnits(0.7);
    const TLook look{format, PaperUnits(0.2), PaperUnits(0.45), true};
    const int labelHeight = PaperUnits(2.2);

    // The sheets' passes move the stations' screen points; the window's hit tests need its own.
    struct TKeepScreenPoints {
        TKviste& Cave;
        std::vector<TScreenPoint> Saved;
        ~TKeepScreenPoints() {
            for (std::size_t i = 0; i < Saved.size() && i < Cave.Lines.size(); ++i)
                Cave.Lines[i].ScreenPos = Saved[i];
        }
    } keep{in.Cave, {}};
    keep.Saved.reserve(in.Cave.Lines.size());
    for (const Tdatalinje& l : in.Cave.Lines)
        keep.Saved.push_back(l.ScreenPos);

    TDocumentWriter doc(format, Title(in.Cave));
    if (!doc.Open(path, reason))
        return false;
    // The index is drawn first and tells which sheets hold anything: empty ones are left out.
    std::vector<char> used(plan.Tiles.size(), plan.HasIndex ? 0 : 1);
    std::vector<std::size_t> sheets;
    const int passes = int(plan.Tiles.size()) + (plan.HasIndex ? 1 : 0);
    int pass = 0;
    // Page 0 is the index when there is one. The first sheet page gathers the used sheets once, in
    // tile order. Without an index, the loop stops after its first page.
    for (int page = 0;; ++page) {
        const bool index = plan.HasIndex && page == 0;
        if (!index && sheets.empty())
            for (std::size_t i = 0; i < used.size(); ++i)
                if (used[i])
                    sheets.push_back(i);
        const std::size_t sheet = page - (plan.HasIndex ? 1 : 0);
        if (!index && sheet >= sheets.size())
            break;
        const TPaperTile* tile = index ? nullptr : &plan.Tiles[sheets[sheet]];
        SetPaperView(view, plan, index ? plan.IndexLimits : tile->Limits);
        TExportProgress progress;
        if (in.Progress) {
            // Sheets left out shorten the run: the share counts the passes really made.
            const int total =
                index ? passes : std::max(passes - int(plan.Tiles.size()) + int(sheets.size()), 1);
            // pass is captured by value, so each sheet's callback keeps its own offset into the
            // run.
            progress = [&in, pass, total](double done) {
                return in.Progress(std::min((pass + done) / total, 1.0));
            };
        }
        ++pass;
        // Asking at 0 lets a cancel take effect between sheets, before the next pass starts.
        if (progress && !progress(0)) {
            reason = kExportCancelled;
            return false;
        }
        TVectorCanvas map(look);
        // White labels and paper ink: Ink prints them black.
        map.SetFont("Arial", labelHeight, kColourWhite);
        map.SkipRectangles = true;
        bool drawn;
        if (index) {
            // An overview: names at that scale would hide the passages.
            TPlotSwitches overview = sw;
            overview.ShowLabels = false;
            // The index pass draws through TOccupancyCanvas to learn which sheets hold anything.
            // It has no culling and no overlap hiding.
            TOccupancyCanvas seen(map, plan, view, used);
            drawn = DrawCave(seen, in.Cave, view, overview, in.Colors, in.Index, false, progress,
                             in.LegColouring);
        } else
            drawn = DrawCave(map, in.Cave, view, sw, in.Colors, in.Index, in.HideOverlappingLabels,
                             progress, in.LegColouring, plan.HasIndex);
        if (!drawn) {
            reason = kExportCancelled;
            return false;
        }
        if (index)
            DrawSheetIndex(map, plan, view, used);
        // The frame and key are drawn in their own colours, so this canvas does not swap screen
        // colours for paper ink.
        TVectorCanvas over({format, PaperUnits(0.2), 1, false});
        TSheetTexts texts{in.Cave.CaveName, in.Cave.SurveyInfo, in.Date, 0, 1};
        if (plan.HasIndex) {
            // Sheets are numbered from 1 among the used ones, and the index is sheet 0.
            texts.Sheet = index ? 0 : int(sheet) + 1;
            texts.Sheets = int(std::count(used.begin(), used.end(), 1));
        }
        DrawSheetFrame(over, plan, index ? plan.IndexScale : plan.Scale, view, texts);
        if (in.LegColouring)
            DrawPaperKey(over, plan, in.Cave);

        TPageContent content;
        // Millimetres to points. Example: 210 mm gives 595.28 pt.
        content.WidthPt = plan.PageWidthMm * 72 / 25.4;
        content.HeightPt = plan.PageHeightMm * 72 / 25.4;
        content.UnitsPerPt = kPaperUnitsPerMm * 25.4 / 72;
        content.UnitsW = PaperUnits(plan.PageWidthMm);
        content.UnitsH = PaperUnits(plan.PageHeightMm);
        // The clip is the viewport SetPaperView set for this page.
        content.ClipLeft = view.VpLeft;
        content.ClipTop = view.VpTop;
        content.ClipW = view.VpRight - view.VpLeft;
        content.ClipH = view.VpBottom - view.VpTop;
        content.Map = map.TakeGroups();
        content.Over = over.TakeGroups();
        if (!doc.Page(content, reason))
            return false;
        if (!plan.HasIndex)
            break;
    }
    // Reports the whole run as done, and a cancel here still discards the file.
    if (in.Progress && !in.Progress(1)) {
        reason = kExportCancelled;
        return false;
    }
    if (!doc.Finish(reason))
        return false;
    // Counts the used sheets plus the index page.
    if (sheetsOut)
        *sheetsOut = int(sheets.size()) + (plan.HasIndex ? 1 : 0);
    return true;
}
