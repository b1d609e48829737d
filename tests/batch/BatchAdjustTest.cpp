// kvistrel-batch --adjust as a user runs it.
#include "Batch.h"
#include "SurveyGenerator.h"
#include "model/FileIO.h"
#include "support/TestSupport.h"

#include <sstream>
#include <vector>

namespace {

// Prepends the program name as argv[0] and passes pointers into the strings of args. args is taken
// by value and lives until return, so those pointers stay valid through RunBatch. Both streams are
// captured for the assertions.
int Batch(std::vector<std::string> args, std::string& out, std::string& err) {
    args.insert(args.begin(), "kvistrel-batch");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream o, e;
    const int status = RunBatch(static_cast<int>(argv.size()), argv.data(), o, e);
    out = o.str();
    err = e.str();
    return status;
}

} // namespace

TEST(BatchAdjust, WritesTheReportBesideTheFile) {
    TempDir dir;
    const std::string file = dir.File("gen.grt");
    TGeneratorOptions g;
    g.Shots = 2000;
    g.LoopShare = 0.05;
    WriteFileBytes(file, GenerateSurvey(g));
    std::string out, err;
    ASSERT_EQ(Batch({file, "--adjust", "--sd-tape", "0.05", "--sd-compass", "1", "--sd-clino",
                     "1.5", "--stamp", "X"},
                    out, err),
              0)
        << err;
    const std::string report = ReadFileBytes(dir.File("gen.lsq"));
    // The deviations come back formatted: 0.05 as 0.050 m, 1 as 1.00 and 1.5 as 1.50 degrees.
    EXPECT_NE(report.find("tape 0.050 m, compass 1.00 degrees, clino 1.50 degrees"),
              std::string::npos)
        << report.substr(0, 400);
    EXPECT_NE(out.find("report:         " + dir.File("gen.lsq")), std::string::npos) << out;
    EXPECT_TRUE(FileExists(dir.File("gen.krt")));
}

TEST(BatchAdjust, RefusesBadDeviationsAndReportsASingularNetwork) {
    TempDir dir;
    std::string out, err;
    // a.grt never exists, yet the option error is what is reported, with status 2. A negative
    // value, a word and a missing value are all refused this way.
    EXPECT_EQ(Batch({"a.grt", "--adjust", "--sd-tape", "-1"}, out, err), 2);
    EXPECT_NE(err.find("--sd-tape: The tape standard deviation"), std::string::npos) << err;
    EXPECT_EQ(Batch({"a.grt", "--sd-compass", "ten"}, out, err), 2);
    EXPECT_EQ(Batch({"a.grt", "--sd-clino"}, out, err), 2);

    const std::string file = dir.File("gen.grt");
    TGeneratorOptions g;
    g.Shots = 200;
    WriteFileBytes(file, GenerateSurvey(g));
    // Zero would make shots rigid; every deviation names its option when it is wrong.
    EXPECT_EQ(Batch({file, "--adjust", "--sd-tape", "0", "--sd-compass", "0", "--sd-clino", "0"},
                    out, err),
              2);
    EXPECT_NE(err.find("--sd-tape: The tape standard deviation must be above 0"), std::string::npos)
        << err;
    EXPECT_EQ(Batch({file, "--adjust", "--sd-position", "0"}, out, err), 2);
    EXPECT_NE(err.find("--sd-position: The position standard deviation must be above 0"),
              std::string::npos)
        << err;
    EXPECT_EQ(Batch({file, "--adjust", "--sd-plumb", "x"}, out, err), 2);
    EXPECT_NE(err.find("--sd-plumb needs a number"), std::string::npos) << err;
    // The compass deviation is checked even without --adjust.
    EXPECT_EQ(Batch({file, "--sd-compass", "-0.5"}, out, err), 2);
    EXPECT_NE(err.find("--sd-compass: The compass standard deviation"), std::string::npos) << err;
    // Every run here was refused, so no report was ever written.
    EXPECT_FALSE(FileExists(dir.File("gen.lsq")));
}

// A square with a diagonal, the shot C D misread by 20 degrees, and a dead end D E.
const char* const kBlunderedSquare =
    "Firkant\r\n;\r\n;\r\n360.00 360.00   0.00   1.00\r\n"
    "  0.00   0.00   0.00\r\n"
    "A001 A001   0.00   0.00   0.00   0.00   0.00   0.00   0.00\r\n"
    "A001 A002   0.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
    "A002 A003  90.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
    "A003 A004 200.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
    "A004 A001 270.00   0.00  10.00   0.00   0.00   0.00   0.00\r\n"
    "A001 A003  45.00   0.00  14.14   0.00   0.00   0.00   0.00\r\n"
    "A004 A005 300.00  -5.00   4.00   0.00   0.00   0.00   0.00\r\n";

TEST(BatchAdjust, ExcludeLeavesOutTheSuspectAndShowsTheNewChiSquare) {
    TempDir dir;
    const std::string file = dir.File("sq.grt");
    WriteFileBytes(file, kBlunderedSquare);
    std::string out, err;
    ASSERT_EQ(Batch({file, "--adjust", "--stamp", "X"}, out, err), 0) << err;
    std::string report = ReadFileBytes(dir.File("sq.lsq"));
    EXPECT_NE(report.find("A003 A004: compass about 20.0 degrees off"), std::string::npos)
        << report;
    EXPECT_NE(report.find("no single reading on this loop explains it"), std::string::npos)
        << report;

    ASSERT_EQ(Batch({file, "--exclude", "4", "--stamp", "X"}, out, err), 0) << err;
    EXPECT_NE(out.find("with every shot: chi-square"), std::string::npos) << out;
    EXPECT_NE(out.find("chi-square 0.00 with 3 degrees of freedom, 0 flagged loops"),
              std::string::npos)
        << out;
    report = ReadFileBytes(dir.File("sq.lsq"));
    EXPECT_NE(report.find("Shots left out: line 4 (A003 A004)"), std::string::npos) << report;
    EXPECT_NE(report.find("With every shot:"), std::string::npos) << report;

    // Bad lines change nothing: the report of the last good run stays.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{file, "--exclude", "99"},
          std::vector<std::string>{file, "--exclude", "7"}}) {
        EXPECT_EQ(Batch(args, out, err), 1) << args[2];
        EXPECT_NE(err.find(args[2] == "99" ? "Line 99 cannot be left out"
                                           : "would cut the network in two"),
                  std::string::npos)
            << err;
        EXPECT_EQ(ReadFileBytes(dir.File("sq.lsq")), report);
    }
    // A list entry that is not a number is an argument error, status 2, not a run failure.
    EXPECT_EQ(Batch({file, "--exclude", "4,x"}, out, err), 2);
    EXPECT_NE(err.find("--exclude takes shot line numbers"), std::string::npos) << err;
}
