// The batch chain on a generated 65,535-shot survey, alone and with each drawing export, so
// the cost an export adds is the difference of two figures.
#include "Batch.h"
#include "BenchSupport.h"
#include "SurveyGenerator.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Generates a 65,535-shot survey with the fixed seed 2024 and writes it into its own bench
// directory. A failed write throws, so no chain ever runs against a missing file.
class Survey {
public:
    Survey() {
        TGeneratorOptions o;
        o.Shots = 65535;
        o.Seed = 2024;
        path_ = dir_.File("gen65535.grt");
        std::string reason;
        if (!WriteFileAtomically(path_, GenerateSurvey(o), reason, false))
            throw std::runtime_error("cannot write " + path_ + ": " + reason);
    }
    const std::string& Path() const { return path_; }
    // Names another file in the same directory as the survey, so each export's output lands beside
    // it.
    std::string File(const std::string& name) const { return dir_.File(name); }

private:
    BenchDir dir_;
    std::string path_;
};

// The function-local static generates and writes the survey only on the first call, and every
// benchmark then shares it. Each caller reaches it before its timed loop, so generation is never
// part of a measured figure.
const Survey& TheSurvey() {
    static const Survey survey;
    return survey;
}

// Builds a command line: the program name, the survey, --quiet and a fixed --stamp, followed by
// the extra options. The extra options are taken by value so they can be appended.
void RunChain(benchmark::State& state, std::vector<std::string> extra) {
    std::vector<std::string> args = {"kvistrel-batch", TheSurvey().Path(), "--quiet", "--stamp",
                                     "01.01.2027 00:00:00"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The pointers point into the strings held by args. args must therefore not grow or be rebuilt
    // while argv is in use.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // Each iteration runs the whole chain with fresh output streams. On the first nonzero status,
    // the run is skipped with the captured error text, and the loop stops instead of repeating a
    // failing chain.
    for (auto _ : state) {
        std::ostringstream out, err;
        if (RunBatch(static_cast<int>(argv.size()), argv.data(), out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
    }
}

// The baseline with no export: each other figure minus this one gives the cost that its export
// adds.
void Chain(benchmark::State& state) {
    RunChain(state, {});
}

// This is the only export measured without KV_BENCH_QT, and no file name follows --hpgl.
void ChainHpgl(benchmark::State& state) {
    RunChain(state, {"--hpgl", "--labels", "--stations", "--walls"});
}

#ifdef KV_BENCH_QT
void ChainSvg(benchmark::State& state) {
    RunChain(state, {"--svg", TheSurvey().File("view.svg")});
}

void ChainSvgAll(benchmark::State& state) {
    RunChain(state, {"--svg", TheSurvey().File("all.svg"), "--labels", "--stations", "--walls"});
}

void ChainPdf(benchmark::State& state) {
    RunChain(state, {"--pdf", TheSurvey().File("view.pdf")});
}

void ChainPdfLabelsWalls(benchmark::State& state) {
    RunChain(state, {"--pdf", TheSurvey().File("lw.pdf"), "--labels", "--walls"});
}

void ChainSvgLabelsWalls(benchmark::State& state) {
    RunChain(state, {"--svg", TheSurvey().File("lw.svg"), "--labels", "--walls"});
}

// format + 2 skips the leading two dashes. For example, "--pdf" gives the file paper.pdf, and
// "--svg" gives paper.svg.
void ChainPaper(benchmark::State& state, const char* format) {
    const std::string out = TheSurvey().File(std::string("paper.") + (format + 2));
    RunChain(state, {format, out, "--labels", "--walls", "--paper", "A0"});
}
#endif

} // namespace

// Name replaces the registered name with the options and the shot count. MinTime(2) keeps each
// benchmark running for at least two seconds.
BENCHMARK(Chain)->Name("BatchChain/65535")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ChainHpgl)
    ->Name("BatchChain+hpgl-labels-stations-walls/65535")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
#ifdef KV_BENCH_QT
BENCHMARK(ChainSvg)->Name("BatchChain+svg/65535")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ChainSvgAll)
    ->Name("BatchChain+svg-labels-stations-walls/65535")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(ChainPdf)->Name("BatchChain+pdf/65535")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(ChainPdfLabelsWalls)
    ->Name("BatchChain+pdf-labels-walls/65535")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(ChainSvgLabelsWalls)
    ->Name("BatchChain+svg-labels-walls/65535")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
// BENCHMARK_CAPTURE passes the format option through to ChainPaper as its extra argument.
BENCHMARK_CAPTURE(ChainPaper, pdf, "--pdf")
    ->Name("BatchChain+pdf-A0-labels-walls/65535")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK_CAPTURE(ChainPaper, svg, "--svg")
    ->Name("BatchChain+svg-A0-labels-walls/65535")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
#endif

BENCHMARK_MAIN();
