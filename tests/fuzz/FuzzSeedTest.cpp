// Every seed of the fuzz targets, the inputs of the faults they once found among them, passes
// its check in the regular tests; the surveys of the project are seeds of the survey targets.
#include "FuzzChecks.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Files(const std::string& dir, const std::string& extension = {}) {
    std::vector<std::string> files;
    const fs::path root = SourcePath(dir);
    if (fs::exists(root))
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && (extension.empty() || e.path().extension() == extension))
                files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

using TCheck = std::string (*)(std::string_view, const std::string&);

void ReplaySeeds(const std::string& name, TCheck check, bool surveys) {
    TempDir dir;
    std::vector<std::string> files = Files("tests/fuzz/seeds/" + name);
    ASSERT_FALSE(files.empty()) << name;
    if (surveys)
        for (const char* root : {"tests/data", "examples"})
            for (const std::string& f : Files(root, ".grt"))
                files.push_back(f);
    for (const std::string& file : files)
        EXPECT_EQ(check(ReadFileBytes(file), dir.Path()), "") << file;
}

} // namespace

TEST(FuzzSeeds, AttributeFile) {
    ReplaySeeds("AttributeFile", CheckAttributeFile, false);
}

TEST(FuzzSeeds, ClipPolygon) {
    ReplaySeeds("ClipPolygon", CheckClipPolygon, false);
}

TEST(FuzzSeeds, PlotterChain) {
    ReplaySeeds("PlotterChain", CheckPlotterChain, true);
}

TEST(FuzzSeeds, Adjustment) {
    ReplaySeeds("Adjustment", CheckAdjustment, true);
}

TEST(FuzzSeeds, Profile) {
    ReplaySeeds("Profile", CheckProfile, true);
}

TEST(FuzzSeeds, Editors) {
    ReplaySeeds("Editors", CheckEditors, false);
}
