// Speed and peak memory of the least-squares adjustment on generated surveys with one shot in
// fifty closing a loop (65,535 shots give about 1,311 loops, 1,000,000 about 20,000), clean,
// with planted blunders, and with weights so tight that over a thousand loops are searched.
#include "SurveyGenerator.h"
#include "model/SurveyReader.h"
#include "reduction/NetworkAdjustment.h"
#include "reduction/Reduction.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>

namespace {

const FixedClock kClock("01.02.2026 10:00:00");

double PeakMegabytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

TKviste GeneratedCave(std::int64_t shots) {
    TGeneratorOptions options;
    options.Shots = shots;
    options.LoopShare = 0.02;
    TKviste cave;
    const std::string text = GenerateSurvey(options);
    std::string header2, log;
    if (!ReadSurveyText(text, "bench.grt", cave, header2, kClock, log).Ok)
        std::abort();
    ComputeLegVectors(cave);
    LinkStations(cave);
    return cave;
}

void Measure(benchmark::State& state, const TKviste& cave, const TAdjustmentSettings& settings) {
    const double before = PeakMegabytes();
    TAdjustment last;
    for (auto _ : state) {
        TAdjustment a = AdjustNetwork(cave, settings);
        if (!a.Ok)
            state.SkipWithError(a.Message.c_str());
        benchmark::DoNotOptimize(a.Positions.data());
        state.PauseTiming();
        last = std::move(a);
        state.ResumeTiming();
    }
    state.counters["loops"] = static_cast<double>(last.DegreesOfFreedom / 3);
    state.counters["junctions"] = static_cast<double>(last.Junctions);
    state.counters["flagged_loops"] = static_cast<double>(last.FlaggedLoops.size());
    state.counters["searched_loops"] = static_cast<double>(last.FlaggedLoops.size()) -
                                       static_cast<double>(last.FlaggedNotAnalysed);
    state.counters["suspects"] = static_cast<double>(last.Suspects.size());
    state.counters["peak_MB"] = PeakMegabytes();
    state.counters["adjust_peak_MB"] = PeakMegabytes() - before;
}

void BM_AdjustNetwork(benchmark::State& state) {
    Measure(state, GeneratedCave(state.range(0)), {});
}
BENCHMARK(BM_AdjustNetwork)->Arg(65535)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Every 500th shot misread by 20 degrees: the flagged loops are searched.
void BM_AdjustWithBlunders(benchmark::State& state) {
    TKviste cave = GeneratedCave(state.range(0));
    for (std::int32_t i = 500; i <= cave.LineCount; i += 500)
        cave.Lines[static_cast<std::size_t>(i)].Compass += 20;
    ComputeLegVectors(cave);
    Measure(state, cave, {});
}
BENCHMARK(BM_AdjustWithBlunders)->Arg(65535)->Unit(benchmark::kMillisecond);

// Weights ten times too tight: every loop is flagged and the search stops at its limit of a
// thousand loops. The difference from BM_AdjustNetwork/65535 is the search.
void BM_SearchThousandLoops(benchmark::State& state) {
    TAdjustmentSettings tight;
    tight.SdTape = tight.SdPosition = 0.005;
    tight.SdCompass = tight.SdClino = 0.05;
    Measure(state, GeneratedCave(65535), tight);
}
BENCHMARK(BM_SearchThousandLoops)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
