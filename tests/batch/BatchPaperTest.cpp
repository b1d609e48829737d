// Maps on paper and large drawings read back by other programs: libxml2 without its huge-input
// switch, librsvg and poppler, and the scale measured on the rendered page.
#include "BatchRun.h"
#include "SurveyGenerator.h"
#include "model/FileIO.h"
#include "support/TestSupport.h"

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <regex>

namespace {

bool HaveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

#define NEED_PROGRAM(name)                                                                         \
    if (!HaveProgram(name))                                                                        \
    GTEST_SKIP() << name << " is missing; scripts/setup.sh installs it"

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// Renders page `page` of a PDF at the resolution into a picture.
QImage RenderPdf(const TempDir& dir, const std::string& pdf, int dpi, int page = 1) {
    const std::string prefix = dir.File("page" + std::to_string(page));
    const std::string p = std::to_string(page);
    if (Shell("pdftoppm -r " + std::to_string(dpi) + " -f " + p + " -l " + p +
              " -png -singlefile '" + pdf + "' '" + prefix + "'") != 0)
        return {};
    QImage image;
    image.load(QString::fromStdString(prefix + ".png"));
    return image;
}

// Centroid of the pixels for which pred holds within columns [x1, x2).
template <class P> bool Centroid(const QImage& im, int x1, int x2, P pred, double& cx, double& cy) {
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = x1; x < x2; ++x)
            if (pred(im.pixelColor(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n == 0)
        return false;
    cx = sx / n;
    cy = sy / n;
    return true;
}

const char* const kTwoStations = "Skalahola\r\n"
                                 ";\r\n"
                                 "; M\xE5lt for skalapr\xF8ven\r\n"
                                 "360.00 360.00   0.00   1.00\r\n"
                                 "  0.00   0.00   0.00 \r\n"
                                 "S001 S001   0.00   0.00   0.00   1.00   1.00   1.00   1.00\r\n"
                                 "S001 S002  90.00   0.00  50.00   1.00   1.00   1.00   1.00\r\n";

} // namespace

// Two stations 50 m apart in plan are 100 mm apart on an A4 sheet at 1:500, measured between
// the centres of their symbols on the page as poppler renders it.
TEST(BatchPaper, A4At500DrawsFiftyMetresAsOneHundredMillimetres) {
    NEED_PROGRAM("pdftoppm");
    TempDir dir;
    const std::string grt = dir.File("skala.grt");
    WriteFileBytes(grt, kTwoStations);
    const std::string pdf = dir.File("skala.pdf");
    const BatchRun r = Batch({grt, "--quiet", "--stations", "--paper", "A4", "--scale", "500",
                              "--pdf", pdf, "--stamp", "13.12.2026 10:00"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    constexpr int kDpi = 254; // ten pixels to the millimetre
    const QImage page = RenderPdf(dir, pdf, kDpi);
    ASSERT_FALSE(page.isNull());
    EXPECT_NEAR(page.width(), 2100, 1); // A4 portrait
    EXPECT_NEAR(page.height(), 2970, 1);
    // Station symbols are blue; the page holds nothing else of that colour.
    auto blue = [](const QColor& c) { return c.blue() > 150 && c.red() < 90 && c.green() < 90; };
    const int mid = page.width() / 2;
    double x1, y1, x2, y2;
    ASSERT_TRUE(Centroid(page, 0, mid, blue, x1, y1));
    ASSERT_TRUE(Centroid(page, mid, page.width(), blue, x2, y2));
    const double mm = std::hypot(x2 - x1, y2 - y1) / 10;
    EXPECT_NEAR(mm, 100.0, 0.5);
    EXPECT_NEAR(y1, y2, 2); // due east lies level on a plan turned 0 degrees

    // The frame's texts: the scale and the title block come through as text.
    const std::string bytes = ReadFileBytes(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    if (HaveProgram("pdftotext")) {
        const std::string txt = dir.File("skala.txt");
        ASSERT_EQ(Shell("pdftotext '" + pdf + "' '" + txt + "'"), 0);
        const std::string text = ReadFileBytes(txt);
        EXPECT_NE(text.find("Scale 1:500"), std::string::npos) << text;
        EXPECT_NE(text.find("Skalahola"), std::string::npos) << text;
        EXPECT_NE(text.find("13.12.2026 10:00"), std::string::npos) << text;
        EXPECT_NE(text.find("N"), std::string::npos);
    }
}

// A map larger than the sheet at its scale: an index page, then overlapping numbered sheets;
// an SVG, which holds one sheet, is refused with a reason and no file is left behind.
TEST(BatchPaper, LargeMapBecomesIndexAndSheets) {
    NEED_PROGRAM("pdftoppm");
    TempDir dir;
    const std::string grt = dir.File("skala.grt");
    WriteFileBytes(grt, kTwoStations);
    const std::string pdf = dir.File("sheets.pdf");
    // 50 m at 1:200 is 250 mm: wider than A4 portrait's 190 mm map, narrower than two.
    BatchRun r =
        Batch({grt, "--quiet", "--stations", "--paper", "a4", "--scale", "200", "--pdf", pdf});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_FALSE(RenderPdf(dir, pdf, 30, 3).isNull());
    EXPECT_TRUE(RenderPdf(dir, pdf, 30, 4).isNull()); // index and two sheets
    if (HaveProgram("pdftotext")) {
        ASSERT_EQ(Shell("pdftotext '" + pdf + "' '" + dir.File("s.txt") + "'"), 0);
        const std::string text = ReadFileBytes(dir.File("s.txt"));
        EXPECT_NE(text.find("Index of 2 sheets"), std::string::npos) << text;
        EXPECT_NE(text.find("Sheet 2 of 2"), std::string::npos) << text;
    }
    const std::string svg = dir.File("sheets.svg");
    r = Batch({grt, "--quiet", "--paper", "A4", "--scale", "200", "--svg", svg});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("2 sheets"), std::string::npos) << r.Err;
    EXPECT_FALSE(FileExists(svg));

    // A scale that would need thousands of sheets, and wrong options.
    r = Batch({grt, "--quiet", "--paper", "A4", "--scale", "1", "--pdf", pdf});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("choose a smaller scale"), std::string::npos) << r.Err;
    EXPECT_EQ(Batch({grt, "--paper", "B5", "--pdf", pdf}).Status, 2);
    EXPECT_EQ(Batch({grt, "--scale", "0", "--pdf", pdf}).Status, 2);
    EXPECT_EQ(Batch({grt, "--margin", "-1", "--pdf", pdf}).Status, 2);
}

// The survey that broke readers: 65,535 shots with walls, labels and stations. No attribute
// may reach libxml2's limit, and librsvg and poppler draw the files.
TEST(BatchPaper, LargeSurveyDrawingsOpenInOtherPrograms) {
    NEED_PROGRAM("xmllint");
    NEED_PROGRAM("rsvg-convert");
    NEED_PROGRAM("pdftoppm");
    TempDir dir;
    TGeneratorOptions o;
    o.Shots = 65535;
    o.Seed = 2024;
    const std::string grt = dir.File("big.grt");
    WriteFileBytes(grt, GenerateSurvey(o));
    const std::string svg = dir.File("big.svg"), pdf = dir.File("big.pdf");
    const std::string paperSvg = dir.File("paper.svg");
    const BatchRun r =
        Batch({grt, "--quiet", "--labels", "--walls", "--stations", "--svg", svg, "--pdf", pdf});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const BatchRun p = Batch({grt, "--quiet", "--labels", "--walls", "--stations", "--paper", "A3",
                              "--svg", paperSvg, "--progress"});
    ASSERT_EQ(p.Status, 0) << p.Err;
    EXPECT_NE(p.Err.find(" 100 %"), std::string::npos) << p.Err; // asked for: progress

    for (const std::string& file : {svg, paperSvg}) {
        EXPECT_EQ(Shell("xmllint --noout '" + file + "'"), 0) << file;
        // No element holds more than a few thousand points.
        const std::string bytes = ReadFileBytes(file);
        std::size_t longest = 0, start = 0;
        while ((start = bytes.find("d=\"", start)) != std::string::npos) {
            const std::size_t end = bytes.find('"', start + 3);
            longest = std::max(longest, end - start);
            start = end;
        }
        EXPECT_LT(longest, 100000u) << file;
        EXPECT_NE(bytes.find("</text>"), std::string::npos);
    }
    // librsvg takes its time over so many dotted walls: the picture is enough.
    const std::string png = svg + ".png";
    EXPECT_EQ(Shell("rsvg-convert -w 400 '" + svg + "' -o '" + png + "'"), 0);
    QImage image;
    EXPECT_TRUE(image.load(QString::fromStdString(png))) << png;
    const QImage page = RenderPdf(dir, pdf, 36);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.width(), 800); // the 1600-pixel picture in points, at half the resolution
}

// Batch pictures sit in the middle of the page: equal margins left and right, above and below.
TEST(BatchPaper, PicturesAreCentred) {
    NEED_PROGRAM("pdftoppm");
    TempDir dir;
    const std::string grt = dir.File("skala.grt");
    WriteFileBytes(grt, kTwoStations);
    const std::string pdf = dir.File("c.pdf");
    ASSERT_EQ(Batch({grt, "--quiet", "--stations", "--size", "400x300", "--pdf", pdf}).Status, 0);
    const QImage page = RenderPdf(dir, pdf, 72);
    ASSERT_EQ(page.width(), 400);
    int left = page.width(), right = -1, top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixelColor(x, y).blue() > 150 && page.pixelColor(x, y).red() < 90) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    EXPECT_NEAR(left, page.width() - 1 - right, 2);
    EXPECT_NEAR(top, page.height() - 1 - bottom, 2);
}

// --misclosure-colours: a square with a compass blunder on A003 A004, a dead end, and a clean
// square. The drawings colour the bad loop red (the suspect wide), the clean one blue and the
// dead end grey, with the key; on paper the key sits inside the map, clear of the strip with
// the scale bar and title block.
TEST(BatchPaper, MisclosureColoursShowTheBlunderAndTheKey) {
    TempDir dir;
    const std::string grt = dir.File("sq.grt");
    WriteFileBytes(grt, "Firkant\r\n;\r\n;\r\n360.00 360.00   0.00   1.00\r\n"
                        "  0.00   0.00   0.00\r\n"
                        "A001 A001   0.00   0.00   0.00   0.00   0.00   0.00   0.00\r\n"
                        "A001 A002   0.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
                        "A002 A003  90.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
                        "A003 A004 200.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
                        "A004 A001 270.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
                        "A001 A003  45.00   0.00  14.14   0.00   0.00   0.00   0.00\r\n"
                        "A004 A005 180.00  -5.00  20.00   0.00   0.00   0.00   0.00\r\n"
                        "A005 B001 180.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
                        "B001 B002 180.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
                        "B002 B003  90.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
                        "B003 B004   0.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
                        "B004 B001 270.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n");
    const std::string svg = dir.File("sq.svg"), png = dir.File("sq.png");
    BatchRun r = Batch({grt, "--misclosure-colours", "--svg", svg, "--png", png, "--stamp", "X"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("1 suspects"), std::string::npos) << r.Out;
    EXPECT_TRUE(FileExists(dir.File("sq.lsq"))); // it is an adjustment like --adjust
    const std::string drawing = ReadFileBytes(svg);
    for (const char* text :
         {">Normalised error of the traverse<", ">3 flagged<", ">on no loop<",
          ">suspect<", // the key
          "fill=\"none\" stroke=\"#ff0000\" stroke-width=\"1\"",
          "fill=\"none\" stroke=\"#ff0000\" stroke-width=\"3\"", // suspect
          "fill=\"none\" stroke=\"#285aff\"", "fill=\"none\" stroke=\"#808080\""})
        EXPECT_NE(drawing.find(text), std::string::npos) << text;
    QImage picture;
    ASSERT_TRUE(picture.load(QString::fromStdString(png)));
    EXPECT_EQ(picture.pixel(10, 8 + 20), qRgb(40, 90, 255)); // the key's bar, top left

    // Without the option the survey's own colours and no key; the adjustment alone changes
    // nothing in the drawing.
    r = Batch({grt, "--adjust", "--quiet", "--svg", svg});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileBytes(svg).find("Normalised error"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(svg).find("#ff0000"), std::string::npos);

    // A failed adjustment cannot colour anything: the drawing is left out, not drawn plain.
    const std::string bad = dir.File("bad.svg");
    r = Batch({grt, "--misclosure-colours", "--exclude", "99", "--quiet", "--svg", bad});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Could NOT write " + bad + " (no misclosure colours"), std::string::npos)
        << r.Err;
    EXPECT_FALSE(FileExists(bad));

    NEED_PROGRAM("pdftoppm");
    const std::string pdf = dir.File("sq.pdf");
    r = Batch({grt, "--misclosure-colours", "--quiet", "--paper", "A4", "--pdf", pdf});
    ASSERT_EQ(r.Status, 0) << r.Err;
    constexpr int kDpi = 127; // five pixels to the millimetre
    const QImage page = RenderPdf(dir, pdf, kDpi);
    ASSERT_FALSE(page.isNull());
    auto red = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    auto blue = [](const QColor& c) {
        return c.blue() > 200 && c.red() < 80 && c.green() > 60 && c.green() < 120;
    };
    // Green is only in the key's bar, which runs from blue at its left to red at its right.
    auto green = [](const QColor& c) { return c.green() > 150 && c.red() < 60 && c.blue() < 60; };
    double x, y, gx, gy;
    ASSERT_TRUE(Centroid(page, 0, page.width(), red, x, y));
    ASSERT_TRUE(Centroid(page, 0, page.width(), blue, x, y));
    ASSERT_TRUE(Centroid(page, 0, page.width(), green, gx, gy));
    // A4 portrait with margins of 10 mm: the map above the 24 mm strip, the key inside it.
    EXPECT_GT(gy, 10 * 5);
    EXPECT_LT(gy, (297 - 10 - 24) * 5);
    EXPECT_GT(gx, 10 * 5);
    EXPECT_LT(gx, (210 - 10) * 5);
    // No key pixel lies in the strip: scale bar and title block are clear.
    int inStrip = 0;
    for (int py = (297 - 10 - 24) * 5 + 2; py < page.height(); ++py)
        for (int px = 0; px < page.width(); ++px)
            inStrip += green(page.pixelColor(px, py)) || red(page.pixelColor(px, py)) ? 1 : 0;
    EXPECT_EQ(inStrip, 0);
    if (HaveProgram("pdftotext")) {
        ASSERT_EQ(Shell("pdftotext '" + pdf + "' '" + dir.File("sq.txt") + "'"), 0);
        const std::string text = ReadFileBytes(dir.File("sq.txt"));
        EXPECT_NE(text.find("Normalised error of the traverse"), std::string::npos) << text;
        EXPECT_NE(text.find("Firkant"), std::string::npos) << text;
    }
}
