// The vector writer: bounded path pieces, names that XML and PDF must escape, cancelling.
#include "plot/PlotVectorFile.h"

#include "model/FileIO.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// n stations zigzagging eastwards, 1 m east and 50 m north or south apart, with walls; names
// from the caller.
TKviste LineCave(int n, const std::function<std::string(int)>& name) {
    TKviste cave;
    cave.CaveName = "Pr\xF8ve";
    cave.Lines.assign(std::size_t(n) + 1, Tdatalinje{});
    cave.LineCount = n;
    for (int i = 1; i <= n; ++i) {
        Tdatalinje& l = cave.Lines[std::size_t(i)];
        l.FromName = str4(name(i == 1 ? 1 : i - 1));
        l.ToName = str4(name(i));
        const double y = (i % 2) * 50;
        l.Pos = {double(i - 1), y, 0};
        l.RightWall = {double(i - 1), y - 1};
        l.LeftWall = {double(i - 1), y + 1};
        l.FloorZ = -1;
        l.CeilingZ = 1;
    }
    return cave;
}

std::string Name(int i) {
    return "S" + std::to_string(i);
}

struct Drawing {
    TKviste Cave;
    TStationIndex Index;
    TPlotView View;
    TPlotSwitches Switches;
    TPlotColorTable Colors;
    explicit Drawing(TKviste cave) : Cave(std::move(cave)), Index(Cave) {
        InitPlotparameters(View);
        SetSurfaceArea(View, 800, 600);
        FitToPage(View, Cave);
        Switches.ShowLabels = Switches.ShowWalls = Switches.ShowStations = true;
        SetPlotColors(Colors);
    }
    bool Write(TVectorFormat f, const std::string& path, std::string& reason,
               const TExportProgress& progress = {}) {
        return WriteVectorView(f, path, 800, 600, Cave, View, Switches, Colors, Index, false,
                               reason, progress);
    }
};

} // namespace

class PlotVectorFileTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::string File(const char* name) const { return dir.filePath(name).toStdString(); }

private slots:
    // 5000 legs of one pen: several path pieces of at most 2000 points, none lost.
    void pathsComeInBoundedPieces() {
        Drawing d(LineCave(5000, Name));
        d.Switches.ShowLabels = d.Switches.ShowWalls = d.Switches.ShowStations = false;
        std::string reason;
        QVERIFY2(d.Write(TVectorFormat::Svg, File("line.svg"), reason), reason.c_str());
        QFile f(QString::fromStdString(File("line.svg")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        int pieces = 0, points = 0, largest = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"path") {
                const int n = int(xml.attributes().value("d").count('L'));
                ++pieces;
                points += n;
                largest = std::max(largest, n);
            }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(points, 5000); // the first from the start point at the origin
        QVERIFY(largest <= 2000);
        QVERIFY(pieces >= 3);
    }

    // Station names are bytes of the survey file: markup characters, a euro sign and a
    // control character reach the SVG as text and the PDF as a string, both still readable.
    void namesAreEscaped() {
        const char* names[] = {"", "<&>", "\x80\"'", "a\x01z", "(\\)"};
        Drawing d(LineCave(4, [&](int i) { return std::string(names[i]); }));
        std::string reason;
        QVERIFY2(d.Write(TVectorFormat::Svg, File("names.svg"), reason), reason.c_str());
        QFile f(QString::fromStdString(File("names.svg")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        QStringList texts;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
                texts << xml.readElementText();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(texts.contains("<&>"), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QString::fromUtf8("\u20AC\"'")));
        QVERIFY(texts.contains("a?z"));

        QVERIFY2(d.Write(TVectorFormat::Pdf, File("names.pdf"), reason), reason.c_str());
        const std::string pdf = ReadFileBytesOrEmpty(File("names.pdf"));
        QVERIFY(pdf.rfind("%%EOF") != std::string::npos);
        QVERIFY(pdf.find("/Title (Pr\\370ve)") != std::string::npos);
    }

    // Cancelled from the progress callback: false, the reason says so, and no file appears.
    void cancelLeavesNoFile() {
        Drawing d(LineCave(40000, Name));
        std::string reason;
        int asked = 0;
        const TExportProgress stop = [&](double) { return ++asked < 2; };
        QVERIFY(!d.Write(TVectorFormat::Pdf, File("stop.pdf"), reason, stop));
        QCOMPARE(reason, std::string(kExportCancelled));
        QVERIFY(!FileExists(File("stop.pdf")));

        asked = 0;
        TPaperMapInput in{d.Cave, d.View, d.Switches, d.Colors, d.Index};
        in.Progress = stop;
        reason.clear();
        QVERIFY(!WritePaperMap(TVectorFormat::Svg, File("stop.svg"), in, reason));
        QCOMPARE(reason, std::string(kExportCancelled));
        QVERIFY(!FileExists(File("stop.svg")));
        in.Progress = {};
        // The window's hit tests keep the screen points of its own picture.
        d.Cave.Lines[7].ScreenPos = {12, 34};
        QVERIFY2(WritePaperMap(TVectorFormat::Svg, File("go.svg"), in, reason), reason.c_str());
        QCOMPARE(d.Cave.Lines[7].ScreenPos.X, 12);
        QCOMPARE(d.Cave.Lines[7].ScreenPos.Y, 34);
    }

private:
    static std::string ReadFileBytesOrEmpty(const std::string& path) {
        std::string content, reason;
        ReadWholeFile(path, content, reason);
        return content;
    }
};

QTEST_MAIN(PlotVectorFileTest)
#include "PlotVectorFileTest.moc"
