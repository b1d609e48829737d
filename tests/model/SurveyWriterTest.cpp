// Survey file writer: layout, back-conversion, stamp, comments, instruments, safe saving, round
// trips.
#include "model/SurveyWriter.h"
#include "SurveyGenerator.h"
#include "model/FileIO.h"
#include "model/SurveyReader.h"
#include "support/TestSupport.h"

#include <filesystem>

namespace {

// A fixed clock makes the written stamp the same on every save, so outputs can be compared as
// bytes.
const FixedClock kClock("01.02.2026 10:00:00");

// Parses text as a file named t.grt. h2 receives the header text that the writer needs back, and
// the read log is thrown away.
TKviste Read(const std::string& text, std::string& h2) {
    TKviste cave;
    std::string log;
    const TReadResult r = ReadSurveyText(text, "t.grt", cave, h2, kClock, log);
    EXPECT_TRUE(r.Ok) << r.Message << ": " << r.Reason;
    return cave;
}

// Each CRLF ends one entry, so a text that ends in CRLF gives exactly its lines, with no empty
// entry after the last.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

void ExpectSameModel(const TKviste& a, const TKviste& b) {
    ASSERT_EQ(a.LineCount, b.LineCount);
    EXPECT_EQ(a.CaveName, b.CaveName);
    EXPECT_EQ(a.StartPos, b.StartPos);
    for (std::int32_t i = 0; i <= a.LineCount; ++i) {
        const Tdatalinje& x = a.Lines[i];
        const Tdatalinje& y = b.Lines[i];
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(x.FromName, y.FromName);
        EXPECT_EQ(x.ToName, y.ToName);
        EXPECT_NEAR(x.Compass, y.Compass, 1e-9);
        EXPECT_NEAR(x.Clino, y.Clino, 1e-9);
        EXPECT_NEAR(x.Length, y.Length, 1e-9);
        EXPECT_NEAR(x.Right + x.Left + x.Up + x.Down, y.Right + y.Left + y.Up + y.Down, 1e-9);
        EXPECT_EQ(x.Comment, y.Comment);
        EXPECT_EQ(x.HasComment, y.HasComment);
        EXPECT_EQ(x.EarlierComments, y.EarlierComments);
        EXPECT_EQ(x.Photos, y.Photos);
        ASSERT_EQ(x.ScanPoints.size(), y.ScanPoints.size());
        for (std::size_t k = 0; k < x.ScanPoints.size(); ++k) {
            EXPECT_NEAR(x.ScanPoints[k].Angle, y.ScanPoints[k].Angle, 1e-9);
            EXPECT_NEAR(x.ScanPoints[k].Distance, y.ScanPoints[k].Distance, 1e-9);
        }
        EXPECT_EQ(a.Instruments[x.Instrument], b.Instruments[y.Instrument]);
    }
}

} // namespace

TEST(SurveyWriter, SmallCaveGolden) {
    std::string h2;
    TKviste cave = Read(ReadFileBytes(TestDataPath("model/small.grt")), h2);
    TempDir dir;
    const TWriteResult r = WriteSurveyFile(dir.File("out.grt"), cave, h2, kClock);
    ASSERT_TRUE(r.Ok) << r.Reason;
    // The message gives the line count and the path in exactly this form, including the trailing "
    // ! ".
    EXPECT_EQ(r.Message, "4 lines saved in: " + dir.File("out.grt") + " ! ");
    EXPECT_TRUE(MatchesGolden("model/small.written.grt", dir.File("out.grt")));
}

TEST(SurveyWriter, WidthsAndBackConversion) {
    std::string h2;
    TKviste cave =
        Read("C\r\n;\r\ni\r\n400 400 0 1\r\n0 0 0\r\nA1   A2   100 50 7 0 0 0 0\r\n", h2);
    // The instrument line "400 400 0 1" sets a 400-unit compass, so the reading 100 is held as 100
    // × 360 / 400 = 90 degrees and must be written back as 100.00. Numbers take width 6 with two
    // decimals and are separated by blanks; names take five columns each.
    EXPECT_DOUBLE_EQ(cave.Lines[1].Compass, 90);
    const auto lines = Lines(SurveyFileText(cave, h2, kClock));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], "400.00 400.00   0.00   1.00");
    EXPECT_EQ(lines[4], "  0.00   0.00   0.00 "); // the start line ends with a blank
    EXPECT_EQ(lines[5], "A1   A2   100.00  50.00   7.00   0.00   0.00   0.00   0.00");
}

// The writer appends its stamp after the survey info text. On reading, only that stamp is cut off,
// so a '#' in the user's own text survives and each save replaces the stamp instead of adding
// another.
TEST(SurveyWriter, StampReplacesOnlyTheOldStamp) {
    std::string h2;
    TKviste cave = Read("C\r\n;\r\nSurvey #3 by club\r\n360 360 0 1\r\n0 0 0\r\n", h2);
    std::string text = SurveyFileText(cave, h2, kClock);
    EXPECT_EQ(Lines(text)[2],
              "Survey #3 by club #(File written by Kvistrel4.023 win)01.02.2026 10:00:00");
    // Read and save again: the user's "#" text stays, the line does not grow.
    cave = Read(text, h2);
    const std::string again = SurveyFileText(cave, h2, FixedClock("02.02.2026 11:00:00"));
    EXPECT_EQ(Lines(again)[2],
              "Survey #3 by club #(File written by Kvistrel4.023 win)02.02.2026 11:00:00");
    EXPECT_EQ(cave.SurveyInfo, "Survey #3 by club");
}

TEST(SurveyWriter, CommentsKeepTheirTextAndLineZeroIsWrittenAfterTheHeader) {
    std::string h2;
    TKviste cave = Read("C\r\n;\r\ni\r\n360 360 0 1\r\n0 0 0\r\n;orphan\r\n"
                        "A1   A1   0 0 0 0 0 0 0\r\n;  indented note\r\n",
                        h2);
    const std::string once = SurveyFileText(cave, h2, kClock);
    const auto lines = Lines(once);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[5], ";orphan");
    EXPECT_EQ(lines[7], ";  indented note");
    TKviste again = Read(once, h2);
    EXPECT_EQ(again.Lines[1].Comment, cave.Lines[1].Comment);
    EXPECT_EQ(again.Lines[0].Comment, "    orphan");

    // A comment typed in a window with a line break must not become two file lines.
    cave.Lines[1].Comment = "    two\nlines";
    EXPECT_EQ(Lines(SurveyFileText(cave, h2, kClock))[7], ";two lines");
}

// Several comments of one block, and scans and photos before the first shot: every line is
// written, the last comment of a block stays the one the model shows, the counts read back.
TEST(SurveyWriter, EveryCommentLineAndWhatPrecedesTheFirstShotIsWritten) {
    std::string h2;
    const std::string text = "C\r\n;\r\ni\r\n360 360 0 1\r\n0 0 0\r\n"
                             ";cave entrance\r\n;second note\r\n"
                             "@ 400 400 0 1\r\n#    1 100\r\n#   0 2\r\n$    1\r\n$   door.jpg\r\n"
                             "A1   A2   100 0 5 0 0 0 0\r\n;first\r\n;second\r\n;third\r\n"
                             "A2   A3   0 0 5 0 0 0 0\r\n";
    TKviste cave = Read(text, h2);
    EXPECT_EQ(cave.Lines[1].Comment, "    third");
    const auto lines = Lines(SurveyFileText(cave, h2, kClock));
    // The block before the first shot, in file order: the instrument line, both comments, two scan
    // lines under their count, then a photo count and name. Each is expected directly after the
    // five header lines.
    const std::vector<std::string> expected = {"@     400.00 400.00   0.00   1.00",
                                               ";cave entrance",
                                               ";second note",
                                               "#    1 100.00",
                                               "#    0.00   2.00",
                                               "$    1",
                                               "$   door.jpg"};
    // Five header lines, the seven expected lines, then the first shot, its three comments and the
    // second shot.
    ASSERT_GE(lines.size(), 5 + expected.size() + 5);
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(lines[5 + k], expected[k]) << "line " << 6 + k;
    EXPECT_EQ(lines[13], ";first");
    EXPECT_EQ(lines[14], ";second");
    EXPECT_EQ(lines[15], ";third");

    TKviste again = Read(SurveyFileText(cave, h2, kClock), h2);
    ExpectSameModel(cave, again);
    EXPECT_EQ(again.CommentCount, cave.CommentCount);
    EXPECT_EQ(again.ScanPointCount, cave.ScanPointCount);
}

TEST(SurveyWriter, InstrumentLineOnEveryChangeAndPaddedNames) {
    std::string h2;
    TKviste cave = Read("C\r\n;\r\ni\r\n360 360 0 1\r\n0 0 0\r\nA1   A2   90 0 1 0 0 0 0\r\n"
                        "@ 400 400 0 1\r\nA2   A3   100 0 1 0 0 0 0\r\n",
                        h2);
    // A later line measured with the first instrument again, and a short to-name.
    cave.LineCount = 3;
    cave.Lines.resize(4);
    cave.Lines[3].FromName = str4("A3  ");
    cave.Lines[3].ToName = str4("B");
    cave.Lines[3].Compass = 45;
    cave.Lines[3].Instrument = 0;
    const std::string text = SurveyFileText(cave, h2, kClock);
    const auto lines = Lines(text);
    // Five header lines, the first shot, and for each later shot one "@" line plus the shot: ten
    // lines.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[6], "@     400.00 400.00   0.00   1.00");
    EXPECT_EQ(lines[7], "A2   A3   100.00   0.00   1.00   0.00   0.00   0.00   0.00");
    EXPECT_EQ(lines[8], "@     360.00 360.00   0.00   1.00");
    EXPECT_EQ(lines[9], "A3   B     45.00   0.00   0.00   0.00   0.00   0.00   0.00");
    TKviste back = Read(text, h2);
    EXPECT_DOUBLE_EQ(back.Lines[3].Compass, 45);
    EXPECT_EQ(back.Lines[3].ToName, str4("B   "));
}

// A length is held as the reading divided by the instrument's factor: 32.81 / 3.28084 ≈ 10.0 m and
// 12.5 / 0.001 = 12500 m. Writing gives the readings back, and the factors keep as many decimals
// as they need: 3.28084, -1.125 and 0.001.
TEST(SurveyWriter, InstrumentValuesKeepTheDecimalsTheyNeed) {
    std::string h2;
    TKviste cave = Read("C\r\n;\r\ni\r\n360 360 0 3.28084\r\n0 0 0\r\n"
                        "A1   A2   90 0 32.81 3.28 0 0 0\r\n"
                        "@ 400 400 -1.125 0.001\r\nA2   A3   100 0 12.5 0 0 0 0\r\n",
                        h2);
    const std::string text = SurveyFileText(cave, h2, kClock);
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3], "360.00 360.00   0.00 3.28084");
    EXPECT_EQ(lines[5], "A1   A2    90.00   0.00  32.81   3.28   0.00   0.00   0.00");
    EXPECT_EQ(lines[6], "@     400.00 400.00 -1.125  0.001");
    EXPECT_EQ(lines[7], "A2   A3   100.00   0.00  12.50   0.00   0.00   0.00   0.00");

    // Feet and thousandths read back as the very lengths and instruments that were saved.
    TKviste back = Read(text, h2);
    ASSERT_EQ(back.LineCount, 2);
    EXPECT_EQ(back.Instruments, cave.Instruments);
    for (std::int32_t i = 1; i <= 2; ++i) {
        EXPECT_EQ(back.Lines[i].Length, cave.Lines[i].Length) << i;
        EXPECT_EQ(back.Lines[i].Right, cave.Lines[i].Right) << i;
        EXPECT_EQ(back.Lines[i].Compass, cave.Lines[i].Compass) << i;
    }
    EXPECT_DOUBLE_EQ(back.Lines[1].Length, 32.81 / 3.28084);
    EXPECT_DOUBLE_EQ(back.Lines[2].Length, 12500);
}

TEST(SurveyWriter, ReadingsTwoDecimalsCannotHoldAreWrittenExactly) {
    // Where a double's last place is worth a hundredth or more, the conversion back and forth
    // can move a reading by that place, which two decimals show: the second save would differ
    // from the first. Such a reading is written so that it reads back as itself.
    std::string h2;
    TKviste cave = Read("C\r\n;\r\ni\r\n360 360 0 3.28084\r\n0 0 0\r\n"
                        "A1   A2   0 0 60752851539815.805 1 0 0 0\r\n",
                        h2);
    const std::string once = SurveyFileText(cave, h2, kClock);
    TKviste back = Read(once, h2);
    EXPECT_EQ(back.Lines[1].Length, cave.Lines[1].Length);
    // Saving the read-back model must reproduce the first save exactly, so the exact form must be
    // stable, not merely close.
    EXPECT_EQ(SurveyFileText(back, h2, kClock), once);
    // An ordinary reading in the same line keeps its two decimals.
    EXPECT_NE(once.find("   1.00   0.00   0.00   0.00\r\n"), std::string::npos);
}

// Three cases are tested: a folder that does not exist, a target that is itself a folder, and a
// file that already exists.
TEST(SurveyWriter, FailedSaveKeepsTheOldFile) {
    TempDir dir;
    std::string h2;
    TKviste cave = Read(ReadFileBytes(TestDataPath("model/small.grt")), h2);

    TWriteResult r = WriteSurveyFile(dir.File("no/such/dir/out.grt"), cave, h2, kClock);
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Reason.empty());

    // The target is a directory that cannot be replaced: the write fails, nothing is left behind.
    std::filesystem::create_directories(dir.File("taken.grt/inside"));
    r = WriteSurveyFile(dir.File("taken.grt"), cave, h2, kClock);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.grt/inside")));
    // After the failed write the test directory must hold only taken.grt, so any temporary file
    // made by the writer has been removed.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";

    // Overwriting an existing file replaces it whole.
    WriteFileBytes(dir.File("old.grt"), "old contents");
    // The whole file equals SurveyFileText with the same clock, so none of the old bytes remain.
    ASSERT_TRUE(WriteSurveyFile(dir.File("old.grt"), cave, h2, kClock).Ok);
    EXPECT_EQ(ReadFileBytes(dir.File("old.grt")), SurveyFileText(cave, h2, kClock));
}

// Read, write, read, write: equal models and byte-identical second and third files.
class SurveyRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(SurveyRoundTrip, IsStable) {
    std::string original;
    const std::string& which = GetParam();
    // Names starting with "gen" are generated surveys of 3000 shots with scans, comments and
    // photos; the others are files from the source tree. Both generated names have nine
    // characters, so both use seed 9 and differ only in Grads.
    if (which.rfind("gen", 0) == 0) {
        TGeneratorOptions o;
        o.Shots = 3000;
        o.Seed = which.size();
        o.Grads = which == "gen-grads";
        o.ScanShare = 0.2;
        o.CommentShare = 0.2;
        o.PhotoShare = 0.1;
        original = GenerateSurvey(o);
    } else {
        original = ReadFileBytes(SourcePath(which));
    }
    ASSERT_FALSE(original.empty());
    std::string h2a, h2b, h2c;
    TKviste a = Read(original, h2a);
    // The first file may be laid out differently, so byte identity is required only of the second
    // and third saves. The models read from them must match, and the header text must survive two
    // saves.
    const std::string second = SurveyFileText(a, h2a, kClock);
    TKviste b = Read(second, h2b);
    const std::string third = SurveyFileText(b, h2b, kClock);
    TKviste c = Read(third, h2c);
    EXPECT_TRUE(SameBytes(second, third));
    ExpectSameModel(b, c);
    EXPECT_EQ(h2a, h2c);
}

// The comment lines of a body, in order.
static std::vector<std::string> CommentLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Skips the five header lines and accepts lines ending in LF or CRLF, so original and written
    // files are read alike. Only lines beginning with ';' are kept.
    for (int line = 0; start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string l = text.substr(start, end - start);
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (line >= 5 && !l.empty() && l[0] == ';')
            out.push_back(l);
        start = end + 1;
    }
    return out;
}

class SurveySave : public ::testing::TestWithParam<std::string> {};

// Every comment line of the original must reappear in the first save in the same order, and the
// model and its comment count must read back unchanged.
TEST_P(SurveySave, KeepsEveryCommentLineAndTheModel) {
    const std::string original = ReadFileBytes(SourcePath(GetParam()));
    ASSERT_FALSE(original.empty());
    std::string h2a, h2b;
    TKviste a = Read(original, h2a);
    const std::string written = SurveyFileText(a, h2a, kClock);
    EXPECT_EQ(CommentLines(written), CommentLines(original));
    TKviste b = Read(written, h2b);
    ExpectSameModel(a, b);
    EXPECT_EQ(b.CommentCount, a.CommentCount);
}

// Survey files used by the SurveySave suite, with paths relative to the source tree.
const auto kSavedFiles = ::testing::Values(
    "examples/Kvitberghola.grt", "tests/data/model/small.grt", "tests/data/model/template.grt",
    "tests/data/model/small.written.grt", "tests/data/loops/one_station_250_shots.grt",
    "tests/data/reduction/scan_on_last_shot.grt", "tests/data/reduction/unlinked_no_scans.grt");

// gtest allows only letters, digits and underscores in parameter names, so every other character
// of the path becomes '_'.
INSTANTIATE_TEST_SUITE_P(Files, SurveySave, kSavedFiles, [](const auto& info) {
    std::string n = info.param;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

// The same naming is used for the round trip, so "gen-plain" and "gen-grads" become gen_plain and
// gen_grads.
INSTANTIATE_TEST_SUITE_P(Files, SurveyRoundTrip,
                         ::testing::Values("examples/Kvitberghola.grt",
                                           "tests/data/model/small.grt",
                                           "tests/data/model/template.grt", "gen-plain",
                                           "gen-grads"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });
