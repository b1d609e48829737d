// kvistrel-batch with Survex and Compass data: files beside the survey, names kept through a saved
// survey, refusals, a broken name map.
#include "BatchRun.h"
#include "model/FileIO.h"
#include "support/CavernRun.h"
#include "support/TestSupport.h"

#include <filesystem>

namespace {

void CopyInterchangeData(const TempDir& dir) {
    std::filesystem::copy(TestDataPath("interchange"), dir.Path(),
                          std::filesystem::copy_options::recursive);
}

} // namespace

TEST(BatchInterchange, SurvexInSavedAndOutWithItsNames) {
    TempDir dir;
    CopyInterchangeData(dir);
    const std::string svx = dir.File("nested.svx");
    const BatchRun r = Batch({svx, "--stamp", "01.02.2026 10:00:00", "--write",
                              dir.File("saved.grt"), "--dat", dir.File("out.dat")});
    EXPECT_EQ(r.Status, 0) << r.Err;
    for (const char* name : {"Kvistrel.log", "nested.krt", "nested.kom", "nested.sta", "nested.scn",
                             "nested.map.tsv", "saved.grt", "saved.map.tsv", "out.dat"})
        EXPECT_TRUE(FileExists(dir.File(name))) << name;
    EXPECT_NE(r.Err.find("nested.svx:6: *sd: ignored"), std::string::npos) << r.Err;
    EXPECT_NE(r.Out.find("Nested test cave"), std::string::npos) << r.Out;
    const std::string dat = ReadFileBytes(dir.File("out.dat"));
    EXPECT_NE(dat.find("cave.SIDE.S1"), std::string::npos);

    // The saved survey is an ordinary survey file; its export finds the map beside it.
    const BatchRun again = Batch({dir.File("saved.grt"), "--quiet", "--svx", dir.File("back.svx")});
    EXPECT_EQ(again.Status, 0) << again.Err;
    const std::string back = ReadFileBytes(dir.File("back.svx"));
    EXPECT_NE(back.find("*fix cave.entrance.1 1000 2000 300\r\n"), std::string::npos) << back;
    EXPECT_NE(back.find("*equate cave.lower.4 cave.SIDE.S1\r\n"), std::string::npos) << back;
    if (!HaveCavern())
        GTEST_SKIP() << "cavern is not installed";
    TempDir out1, out2;
    const TCavernRun original = RunCavern(svx, out1.Path());
    const TCavernRun exported = RunCavern(dir.File("back.svx"), out2.Path());
    ASSERT_TRUE(exported.Clean()) << exported.Output;
    ASSERT_EQ(original.Nodes.size(), exported.Nodes.size());
    // The survey file keeps readings in hundredths: a few millimetres per shot.
    for (const auto& [name, p] : original.Nodes)
        EXPECT_LT(Distance(exported.Nodes.at(name), p), 0.03) << name;
}

TEST(BatchInterchange, RefusalsAndBrokenMaps) {
    TempDir dir;
    CopyInterchangeData(dir);
    const BatchRun refused = Batch({dir.File("second_fix.svx"), "--quiet"});
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find(dir.File("second_fix.svx") + ":3: *fix: refused: "),
              std::string::npos)
        << refused.Err;
    EXPECT_FALSE(FileExists(dir.File("second_fix.krt")));
    EXPECT_FALSE(FileExists(dir.File("second_fix.map.tsv")));

    // A map that cannot be used is reported; the export still goes out, with the model's names.
    WriteFileBytes(dir.File("small.grt"), ReadFileBytes(TestDataPath("model/small.grt")));
    WriteFileBytes(dir.File("small.map.tsv"), "A1  \tx\r\nbroken line\r\n");
    const BatchRun broken = Batch({dir.File("small.grt"), "--quiet", "--svx", dir.File("s.svx")});
    EXPECT_EQ(broken.Status, 1);
    EXPECT_NE(broken.Err.find("small.map.tsv line 2 was not used"), std::string::npos)
        << broken.Err;
    EXPECT_TRUE(FileExists(dir.File("s.svx")));
    EXPECT_EQ(Batch({"a.grt", "--svx"}).Status, 2);

    const BatchRun unwritable =
        Batch({dir.File("nested.svx"), "--quiet", "--svx", dir.File("no/such/dir/x.svx")});
    EXPECT_EQ(unwritable.Status, 1);
    EXPECT_NE(unwritable.Err.find("Could NOT write"), std::string::npos);
}
