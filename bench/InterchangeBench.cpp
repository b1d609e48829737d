// Survex and Compass interchange: import of a 65,535-shot file, export of a million shots.
#include "BenchSupport.h"
#include "SurveyGenerator.h"
#include "model/CompassFile.h"
#include "model/SurvexExport.h"
#include "model/SurveyImport.h"
#include "model/SurveyReader.h"
#include "reduction/Reduction.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

// Generates a seed-2024 survey of the given size and reads it with a fixed clock. It then computes
// the leg vectors and links the stations, so the export writers get a reduced cave. If the
// generated text fails to read, it throws.
std::unique_ptr<TKviste> ReducedSurvey(std::int64_t shots) {
    TGeneratorOptions o;
    o.Shots = shots;
    o.Seed = 2024;
    auto cave = std::make_unique<TKviste>();
    std::string h2, log;
    const FixedClock clock("01.01.2027 00:00:00");
    if (!ReadSurveyText(GenerateSurvey(o), "gen.grt", *cave, h2, clock, log).Ok)
        throw std::runtime_error("the generated survey does not read");
    ComputeLegVectors(*cave);
    LinkStations(*cave);
    return cave;
}

// Files exported once from a generated survey, for the imports to read.
class ImportFiles {
public:
    // Both files are exported once with default options. Because || short-circuits, a failed
    // Survex write stops the Compass file from being written, and the constructor then throws.
    ImportFiles() {
        const std::unique_ptr<TKviste> cave = ReducedSurvey(65535);
        svx_ = dir_.File("gen65535.svx");
        dat_ = dir_.File("gen65535.dat");
        if (!WriteSurvexFile(svx_, *cave, TInterchangeOptions{}).Ok ||
            !WriteCompassFile(dat_, *cave, TInterchangeOptions{}, "01.01.2027").Ok)
            throw std::runtime_error("cannot write the files to import");
    }
    const std::string& Svx() const { return svx_; }
    const std::string& Dat() const { return dat_; }

private:
    BenchDir dir_;
    std::string svx_, dat_;
};

// Built on first use, which happens before the timed loop of whichever import runs first.
const ImportFiles& Files() {
    static const ImportFiles files;
    return files;
}

// Each iteration imports into a fresh cave and name map, so no state carries from one run to the
// next. Building those two objects is part of the timing.
void Import(benchmark::State& state, const std::string& file) {
    for (auto _ : state) {
        TKviste cave;
        TStationNameMap map;
        const TImportResult r = ImportSurveyFile(file, cave, map);
        if (!r.Ok) {
            state.SkipWithError(r.Message.c_str());
            break;
        }
        // Marks the imported line count as used, so the import cannot be optimised away.
        benchmark::DoNotOptimize(cave.LineCount);
    }
}

void SurvexImport65535(benchmark::State& state) {
    Import(state, Files().Svx());
}

void CompassImport65535(benchmark::State& state) {
    Import(state, Files().Dat());
}

// The million-shot survey is built once, on first use, and both export benchmarks share it
// read-only.
const TKviste& Million() {
    static const std::unique_ptr<TKviste> cave = ReducedSurvey(1'000'000);
    return *cave;
}

void SurvexExport1M(benchmark::State& state) {
    const TKviste& cave = Million();
    // Each iteration writes to the same file in this benchmark's own directory, replacing the
    // previous run's output.
    BenchDir dir;
    const std::string file = dir.File("million.svx");
    for (auto _ : state) {
        const TExportResult r = WriteSurvexFile(file, cave, TInterchangeOptions{});
        if (!r.Ok) {
            state.SkipWithError(r.Reason.c_str());
            break;
        }
    }
}

void CompassExport1M(benchmark::State& state) {
    const TKviste& cave = Million();
    BenchDir dir;
    const std::string file = dir.File("million.dat");
    for (auto _ : state) {
        const TExportResult r = WriteCompassFile(file, cave, TInterchangeOptions{}, "01.01.2027");
        if (!r.Ok) {
            state.SkipWithError(r.Reason.c_str());
            break;
        }
    }
}

} // namespace

BENCHMARK(SurvexImport65535)->Unit(benchmark::kMillisecond);
BENCHMARK(CompassImport65535)->Unit(benchmark::kMillisecond);
BENCHMARK(SurvexExport1M)->Unit(benchmark::kMillisecond);
BENCHMARK(CompassExport1M)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
