// The bundled example cave: it reads, it shows every feature of the file format, its photos
// exist, its loops close within decimetres, and it is laid out exactly as the writer lays it out.
#include "model/SurveyReader.h"
#include "model/SurveyWriter.h"
#include "reduction/Loops.h"
#include "reduction/Reduction.h"
#include "support/TestSupport.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <vector>

namespace {

class ExampleCave : public ::testing::Test {
protected:
    // Parses with a fixed clock so that whatever the reader stamps is the same in every run; a
    // failed read aborts the test before it touches cave.
    void SetUp() override {
        text = ReadFileBytes(SourcePath("examples/Kvitberghola.grt"));
        ASSERT_FALSE(text.empty());
        std::string log;
        const TReadResult r = ReadSurveyText(text, "Kvitberghola.grt", cave, line2,
                                             FixedClock("01.02.2026 10:00:00"), log);
        ASSERT_TRUE(r.Ok) << r.Message << ": " << r.Reason;
    }
    // Indexes Lines directly: the tests treat index 0 as what comes before the first shot and 1 to
    // LineCount as the shots.
    const Tdatalinje& Line(std::int32_t i) const { return cave.Lines[static_cast<std::size_t>(i)]; }

    std::string text;
    TKviste cave;
    // Receives the file's second header line from the reader and is handed back to the writer
    // unchanged.
    std::string line2;
};

TEST_F(ExampleCave, UsesEveryFeatureOfTheFormat) {
    EXPECT_GE(cave.LineCount, 60);
    EXPECT_LE(cave.LineCount, 150);
    EXPECT_GE(cave.InstrumentCount, 2);
    EXPECT_EQ(cave.Instruments.back().CompassCircle, 400);
    EXPECT_TRUE(Line(0).HasComment) << "a comment before the first data line";
    EXPECT_EQ(cave.SurveyInfo.find('#'), std::string::npos);

    EXPECT_EQ(Line(1).FromName, str4("A001"));
    EXPECT_EQ(Line(1).ToName, str4("A001"));
    EXPECT_EQ(Line(1).Length, 0);

    int scans = 0, photos = 0, comments = 0, dims = 0, repeated = 0, gentle = 0;
    std::set<std::string> reached, prefixes;
    // Shots are taken in file order: reached grows by each ToName, so a FromName not yet reached
    // is a shot hanging from nowhere, and a ToName already present counts as a closed loop.
    for (std::int32_t i = 1; i <= cave.LineCount; ++i) {
        const Tdatalinje& l = Line(i);
        scans += l.HasScan;
        photos += l.HasPhotos;
        comments += l.HasComment;
        // Each bool adds 0 or 1, so dims counts shots with all three dimensions positive.
        dims += l.Right > 0 && l.Left > 0 && l.Up > 0;
        gentle += std::fabs(l.Clino) <= 40;
        prefixes.insert(l.ToName.str().substr(0, 1));
        if (l.HasScan) {
            EXPECT_GE(l.ScanCount, 8) << "line " << i;
        }
        if (i > 1) {
            EXPECT_TRUE(reached.count(l.FromName.str())) << "line " << i << " starts nowhere";
            EXPECT_GE(l.Length, 2) << "line " << i;
            EXPECT_LE(l.Length, 25) << "line " << i;
        }
        repeated += !reached.insert(l.ToName.str()).second;
    }
    EXPECT_GE(scans, 3);
    EXPECT_GE(photos, 3);
    EXPECT_GE(comments, 5);
    EXPECT_GE(repeated, 2) << "closed loops";
    EXPECT_GE(prefixes.size(), 3u) << "side branches with their own series";
    // Integer division: with 80 lines, 80 * 9 / 10 = 72 shots must pass.
    EXPECT_GE(dims, cave.LineCount * 9 / 10);
    EXPECT_GE(gentle, cave.LineCount * 9 / 10);
}

TEST_F(ExampleCave, EveryPhotoNamedIsASmallJpegBesideIt) {
    int count = 0;
    // Starts at 0 so photos on the line before the first shot are checked too.
    for (std::int32_t i = 0; i <= cave.LineCount; ++i) {
        for (const std::string& name : Line(i).Photos) {
            ++count;
            const std::string path = SourcePath("examples/" + name);
            ASSERT_TRUE(std::filesystem::is_regular_file(path)) << name;
            const std::string bytes = ReadFileBytes(path);
            // Every JPEG begins with the start-of-image marker FF D8 followed by a marker byte FF.
            EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF") << name << " is not a JPEG";
            EXPECT_LT(bytes.size(), 30u * 1024) << name;
        }
    }
    EXPECT_GE(count, 3);
}

TEST_F(ExampleCave, LoopsCloseWithinDecimetres) {
    // Leg vectors are computed and every station must link (an empty list) before the loop search
    // runs.
    ComputeLegVectors(cave);
    EXPECT_TRUE(LinkStations(cave).empty());
    TLoopTable loops;
    std::string log;
    FindLoops(cave, loops, log);
    ASSERT_GE(loops.LoopCount(), 2);
    // Loops are numbered from 1, so index 0 of Loops is not checked.
    for (std::int64_t k = 1; k <= loops.LoopCount(); ++k) {
        const TVec3& m = loops.Loops[static_cast<std::size_t>(k)].Misclosure;
        const double d = std::sqrt(m.X * m.X + m.Y * m.Y + m.Z * m.Z);
        // Both bounds apply: the misclosure must exceed 5 cm so the loops look like real readings,
        // yet stay under 1 m.
        EXPECT_GT(d, 0.05) << "loop " << k << " is suspiciously exact";
        EXPECT_LT(d, 1.0) << "loop " << k;
    }
}

TEST_F(ExampleCave, IsLaidOutAsTheWriterLaysItOut) {
    // Writing it back changes only the stamp on line 3: the comment before the first shot
    // stays where it is.
    const std::string written = SurveyFileText(cave, line2, FixedClock("01.02.2026 10:00:00"));
    // lineStart[k] is the byte offset where line k, counted from 0, begins; each line ends in
    // CRLF.
    std::vector<std::size_t> lineStart{0};
    for (std::size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2))
        lineStart.push_back(p + 2);
    ASSERT_GT(lineStart.size(), 6u);
    // The +2 skips the CRLF so firstShot is the start of the A001 A001 line; if it is missing,
    // npos + 2 wraps to 1 and the assertion below fails.
    const std::size_t firstShot = text.find("\r\nA001 A001") + 2;
    // Everything up to the end of the third line's text, then the writer's stamp with the fixed
    // clock's time, then the rest of the file byte for byte.
    const std::string expected = text.substr(0, lineStart[3] - 2) +
                                 " #(File written by Kvistrel4.023 win)01.02.2026 10:00:00\r\n" +
                                 text.substr(lineStart[3]);
    ASSERT_GT(firstShot, lineStart[5]) << "a comment stands before the first shot";
    EXPECT_TRUE(SameBytes(expected, written));
}

} // namespace
