// HPGL commands, one a line, with coordinates in plotter units rounded halves to even.
#include "plot/HPGLWriter.h"

#include "model/Geometry.h"

#include <cmath>
#include <numbers>

std::string HPGLFileName(std::uint8_t kind, const std::string& dataFile) {
    // Only '/' counts as a separator, so the directory part ends at the last slash.
    const std::size_t slash = dataFile.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::string dir = dataFile.substr(0, nameStart);
    const std::string file = dataFile.substr(nameStart);
    switch (kind) {
    case kHPGLFrame:
        // The frame file takes the name without its last four characters plus "RM.plt". For
        // example, "/a/cave.dat" becomes "/a/caveRM.plt", and a name of four characters or fewer
        // becomes "RM.plt".
        return dir + (file.size() > 4 ? file.substr(0, file.size() - 4) : "") + "RM.plt";
    case kHPGLGrid:
        return dir + "Rutenett.plt";
    default: {
        // Other kinds replace the extension after the last dot. "/a/cave.dat" becomes
        // "/a/cave.plt", and a name with no dot keeps its whole name.
        const std::size_t dot = file.find_last_of('.');
        return dir + (dot == std::string::npos ? file : file.substr(0, dot)) + ".plt";
    }
    }
}

TPlotExtents RotatedExtents(const TKviste& cave, const TPlotView& view) {
    // The start values are inverted, so any projected station replaces them. With no lines they
    // stay as they are.
    TPlotExtents e{99999, -99999, 99999, -99999};
    TVec3 r;
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        ViewPoint(view, cave.Lines[static_cast<std::size_t>(i)].Pos, r);
        if (r.X > e.MaxX)
            e.MaxX = r.X;
        if (r.X < e.MinX)
            e.MinX = r.X;
        if (r.Y > e.MaxY)
            e.MaxY = r.Y;
        if (r.Y < e.MinY)
            e.MinY = r.Y;
    }
    return e;
}

// Maps the drawing's width to a step. For example, 320 is over 300 and gives 10, and 50 or less
// gives 1.
double ScaleForWidth(double w) {
    if (w > 500)
        return 20;
    if (w > 300)
        return 10;
    if (w > 100)
        return 5;
    if (w > 50)
        return 2;
    return 1;
}

TPlotExtents EnlargedExtents(const TPlotExtents& e) {
    // Each limit is multiplied by its factor and rounded, so for example MinX -100 becomes -115
    // and MinY -100 becomes -130. The larger factor on MinY leaves room for the scale bar and
    // north arrow that WritePlotFrame places above it.
    return {static_cast<double>(RoundEven(1.15 * e.MinX)),
            static_cast<double>(RoundEven(1.15 * e.MaxX)),
            static_cast<double>(RoundEven(1.3 * e.MinY)),
            static_cast<double>(RoundEven(1.15 * e.MaxY))};
}

THPGLWriter::~THPGLWriter() {
    // A writer destroyed with a file still open discards it rather than committing a partial plot.
    AbandonHPGL();
}

bool THPGLWriter::OpenHPGL(std::uint8_t kind, const std::string& dataFile, std::string& reason) {
    return OpenHPGLFile(HPGLFileName(kind, dataFile), reason);
}

bool THPGLWriter::OpenHPGLFile(const std::string& path, std::string& reason) {
    // Any earlier file is discarded and the failure state cleared, so each file starts clean even
    // after a failed one.
    AbandonHPGL();
    name_ = path;
    failed_ = false;
    failure_.clear();
    buffer_.clear();
    if (!file_.Open(path, reason))
        return false;
    // The header initialises the plotter, sets P1/P2 to the paper corners, selects pen 1 and
    // scales user units from minus half to plus half the paper. This puts the origin at the
    // paper's centre.
    std::string line = "IP0 0 ";
    AppendInt(line, PaperX);
    line += ' ';
    AppendInt(line, PaperY);
    line += ';';
    Command("IN;");
    Command(line);
    Command("SP1;");
    line = "SC";
    AppendInt(line, -(PaperX / 2));
    line += ' ';
    AppendInt(line, PaperX / 2);
    line += ' ';
    AppendInt(line, -(PaperY / 2));
    line += ' ';
    AppendInt(line, PaperY / 2);
    line += ';';
    Command(line);
    // Writes an empty line; Command always adds CR LF.
    Command("");
    Command("SP1;");
    // Line type 0 would draw only a dot at each vector end; the plain command draws solid lines.
    Command("LT;");
    return true;
}

bool THPGLWriter::CloseHPGL(std::string& reason) {
    // Close fails only when nothing was opened and no failure is pending. A file whose open failed
    // leaves failed_ false and is reported here.
    if (!file_.IsOpen() && !failed_) {
        reason = "no plotter file is open";
        return false;
    }
    // Lifts the pen to the origin and puts it away before the last flush.
    Command("PU0 0;");
    Command("SP0;");
    Flush();
    buffer_.clear();
    // A write failure from any earlier flush wins over the commit, so a broken file is never
    // committed.
    if (failed_) {
        reason = failure_;
        return false;
    }
    return file_.Commit(false, reason);
}

void THPGLWriter::AbandonHPGL() {
    file_.Discard();
    buffer_.clear();
}

void THPGLWriter::Flush() {
    // Once a write fails, failed_ stops all further output and failure_ keeps the first reason for
    // CloseHPGL. The buffer is dropped whether the write succeeded or not.
    if (!failed_ && file_.IsOpen() && !buffer_.empty() &&
        !file_.Write(buffer_.data(), buffer_.size(), failure_))
        failed_ = true;
    buffer_.clear();
}

void THPGLWriter::Command(std::string_view text) {
    if (failed_ || !file_.IsOpen())
        return;
    buffer_.append(text);
    buffer_ += "\r\n";
    // Output goes to the file in blocks of about 1 MiB, so large plots are not held whole in
    // memory.
    if (buffer_.size() >= (1u << 20))
        Flush();
}

long long THPGLWriter::PlotterUnits(double v) const {
    // There are 400 plotter units per scale step, rounded half to even. For example, 12.5 at
    // HPGLScale 5 gives 1000.
    return RoundEven(400 * v / HPGLScale);
}

void THPGLWriter::Point(const char* command, double x, double y) {
    if (failed_ || !file_.IsOpen())
        return;
    // point_ is a member, so repeated points reuse its storage. Only the first two characters of
    // command are taken.
    point_.assign(command, 2);
    AppendInt(point_, PlotterUnits(x));
    point_ += ' ';
    AppendInt(point_, PlotterUnits(y));
    point_ += ';';
    Command(point_);
}

void THPGLWriter::PenUp(double x, double y) {
    Point("PU", x, y);
}

void THPGLWriter::PenDown(double x, double y) {
    Point("PD", x, y);
}

void THPGLWriter::HPGLLabel(int size, std::string_view text, double x, double y) {
    PenUp(x, y);
    Command("DI3173.000 0.000;");
    Command("SL0.000;");
    std::string line = "SI";
    // The character size grows with size: at 20 the width is about 0.28 and the height about 0.71.
    AppendReal(line, size * 0.014083, 5, 4);
    line += ' ';
    AppendReal(line, size * 0.035333, 5, 4);
    line += ';';
    Command(line);
    line = "LB";
    // The label ends at the first 0x03, and a line break would split the command: no control
    // character of the text reaches the plotter.
    for (const char c : text)
        line += static_cast<unsigned char>(c) < ' ' || c == '\x7f' ? ' ' : c;
    line += '\x03';
    line += ";;";
    Command(line);
    // SP1 reselects pen 1 after the label.
    Command("SP1;");
}

void THPGLWriter::HPGLCircle(int sides, double cx, double cy, double r, double startAngle) {
    if (sides < 1)
        return;
    // There are sides + 1 pen-down points, so the last one lands on the first and closes the
    // figure. With 3 sides this draws a triangle.
    const double step = 2 * std::numbers::pi / sides;
    const double a0 = DegToRad(startAngle);
    PenUp(cx + r * std::cos(a0), cy + r * std::sin(a0));
    for (int i = 0; i <= sides; ++i)
        PenDown(cx + r * std::cos(i * step + a0), cy + r * std::sin(i * step + a0));
}

void THPGLWriter::HPGLRect(double x1, double y1, double x2, double y2) {
    PenUp(x1, y1);
    PenDown(x2, y1);
    PenDown(x2, y2);
    PenDown(x1, y2);
    PenDown(x1, y1);
}

void THPGLWriter::HPGLArrow(double x, double y, double length, double bearing) {
    const double b = DegToRad(bearing);
    // The bearing is measured clockwise from north: sine gives the east offset and cosine the
    // north offset. For example, bearing 90 points along +x.
    const double tx = x + length * std::sin(b), ty = y + length * std::cos(b);
    PenUp(x, y);
    PenDown(tx, ty);
    // A triangle of radius half a scale step is centred on the tip.
    HPGLCircle(3, tx, ty, 0.5 * HPGLScale, -(bearing + 30));
}

void THPGLWriter::HPGLNorthArrow(double x, double y, double length, double bearing) {
    HPGLArrow(x, y, length, bearing);
    const double b = DegToRad(bearing);
    // The N is set one unit beyond the tip and shifted by a quarter step west and half a step
    // north.
    HPGLLabel(20, "N", x + (length + 1) * std::sin(b) - 0.25 * HPGLScale,
              y + (length + 1) * std::cos(b) + 0.5 * HPGLScale);
}

void THPGLWriter::HPGLScaleBar(int n, double x0, double y0, double length) {
    // h is the height of the full ticks and q the height of the minor ticks and of the long line
    // along the bar.
    const double s = HPGLScale, h = 0.5 * s, q = 0.25 * s;
    PenUp(x0, y0);
    PenDown(x0, y0 + h);
    HPGLLabel(12, "0", x0 - 0.2, y0 + h + 0.2);
    PenUp(x0, y0);
    PenDown(x0 + length, y0);
    PenDown(x0 + length, y0 + h);
    HPGLLabel(18, FormatReal(length, 3, 0) + " m", x0 + length - 0.5, y0 + h + 0.2);
    if (n > 0) {
        const double d = length / n;
        const bool middleFigure = n == 10 || n == 50 || n == 100;
        // Inner ticks at i × length / n are short, except that for n of 10, 50 or 100 the fifth is
        // full height and labelled with half the length, rounded.
        for (int i = 1; i <= n - 1; ++i) {
            PenUp(x0 + i * d, y0);
            if (middleFigure && i == 5) {
                PenDown(x0 + i * d, y0 + h);
                std::string half;
                AppendInt(half, RoundEven(length / 2));
                HPGLLabel(16, half, x0 + i * d - 0.2, y0 + h + 0.2);
            } else {
                PenDown(x0 + i * d, y0 + q);
            }
        }
    }
    PenUp(x0, y0 + q);
    PenDown(x0 + length, y0 + q);
    HPGLLabel(16, "\"KVISTREL\"  4.023; cave survey plot", x0, y0 - 0.7 * s);
}

void THPGLWriter::WritePlotFrame(const TKviste& cave, const TPlotView& view,
                                 const std::string& stamp) {
    // HPGLScale is chosen from the unenlarged width, and the layout uses the enlarged frame.
    // WriteGridFile reads the HPGLScale set here, so the frame must be written first.
    TPlotExtents e = UseGivenExtents ? GivenExtents : RotatedExtents(cave, view);
    HPGLScale = ScaleForWidth(e.MaxX - e.MinX);
    const double s = HPGLScale;
    e = EnlargedExtents(e);
    HPGLRect(e.MinX, e.MinY, e.MaxX, e.MaxY);
    HPGLScaleBar(10, e.MinX + 0.5 * s, e.MinY + s, 10 * s);
    // The north arrow turns against the view rotation, so it keeps pointing at north on the
    // rotated plot.
    HPGLNorthArrow(e.MinX + 4 * s, e.MinY + 5 * s, 2.5 * s, 360 - view.RotAngle);
    HPGLLabel(18, cave.CaveName, e.MinX + s, e.MaxY - s);
    HPGLLabel(12,
              "ViewAspect:  " + FormatReal(view.RotAngle, 5, 0) + "/" +
                  FormatReal(view.TiltAngle, 3, 0),
              e.MinX + s, e.MaxY - 2 * s);
    HPGLLabel(12, "Laget :  " + stamp, e.MinX + s, e.MaxY - 2.5 * s);
}

bool THPGLWriter::WriteGridFile(const TKviste& cave, const TPlotView& view, std::string& reason) {
    // Uses the same enlarged extents as the frame, with HPGLScale as the spacing. For example, a
    // width of 230 at spacing 5 gives 46 steps and 47 vertical lines.
    const TPlotExtents e = EnlargedExtents(RotatedExtents(cave, view));
    const double g = HPGLScale;
    const long long n = RoundEven(std::fabs(e.MaxX - e.MinX) / g);
    const long long m = RoundEven(std::fabs(e.MinY - e.MaxY) / g);
    // A grid of millions of lines would be no drawing at all, only a full disk.
    constexpr long long kMaxGridLines = 1000000;
    if (n > kMaxGridLines || m > kMaxGridLines) {
        reason = "the grid would need more than 1000000 lines";
        return false;
    }
    for (long long i = 0; i <= n; ++i) {
        PenUp(e.MinX + i * g, e.MaxY);
        PenDown(e.MinX + i * g, e.MinY);
    }
    for (long long j = 0; j <= m; ++j) {
        PenUp(e.MinX, e.MinY + j * g);
        PenDown(e.MaxX, e.MinY + j * g);
    }
    return true;
}

bool FailHPGLExport(THPGLWriter& w, const std::string& reason, std::string& message) {
    // The message names the file that failed. It is abandoned, and files committed earlier in the
    // same export stay on disk.
    message = "Could NOT write " + w.FileName() + " (" + reason + ")";
    w.AbandonHPGL();
    w.HPGLActive = false;
    return false;
}

bool HPGLExport(THPGLWriter& w, THPGLExportInput& in, std::string& message) {
    // Without a shot the extents stay at their start values and would frame and grid a
    // square of 200 km.
    if (in.Cave.LineCount < 1) {
        message = kNothingToPlot;
        w.HPGLActive = false;
        return false;
    }
    std::string reason;
    // HPGLActive marks an export in progress; the writer is handed to the drawing pass directly
    // below.
    w.HPGLActive = true;

    // The files are written in order: frame, cave, then grid only when the grid switch is on. Each
    // is opened and closed before the next.
    if (!w.OpenHPGL(kHPGLFrame, in.DataFile, reason))
        return FailHPGLExport(w, reason, message);
    w.WritePlotFrame(in.Cave, in.View, in.Stamp);
    if (!w.CloseHPGL(reason))
        return FailHPGLExport(w, reason, message);

    if (!w.OpenHPGL(kHPGLCave, in.DataFile, reason))
        return FailHPGLExport(w, reason, message);
    const TViewLimits& v = in.View.Limits;
    SetToPCParams(in.View, v.West, v.South, v.East, v.North);
    ClearPlotScreen(in.Canvas, in.View);
    // The pass gets the writer, so the cave drawing also goes to the plotter file.
    TPlotPass pass{in.Canvas, in.Cave, in.View, in.Switches, in.Colors, in.Index, &w};
    PlottPolygon(pass);
    // The clip callback is optional and writes into the open cave file before it is closed.
    if (in.PrintableClip)
        in.PrintableClip(w);
    if (!w.CloseHPGL(reason))
        return FailHPGLExport(w, reason, message);

    if (in.Switches.ShowGrid) {
        if (!w.OpenHPGL(kHPGLGrid, in.DataFile, reason))
            return FailHPGLExport(w, reason, message);
        if (!w.WriteGridFile(in.Cave, in.View, reason) || !w.CloseHPGL(reason))
            return FailHPGLExport(w, reason, message);
    }
    w.HPGLActive = false;
    return true;
}

THPGLWriter& PlotHPGL() {
    // A single writer is shared by this function's callers and built on first use.
    static THPGLWriter writer;
    return writer;
}
