#include "BenchmarkSupport.h"
#include "jobs/ExportRender.h"

#include <benchmark/benchmark.h>

// The export job's whole work on a 3-minute stereo 44.1 kHz track with every stage on: read,
// chain, conversion, encoding, verification and the final rename. "realTime" is how many
// seconds of audio one second of this (single) thread exports.

namespace
{

constexpr double trackRate = 44100.0;
constexpr int trackSeconds = 180;

void exportThreeMinutes (benchmark::State& state, tavrel::ExportFormat format, double rate, const char* extension)
{
    const auto track = tavrel::bench::writeProgrammeFile (trackRate, trackSeconds, 24);
    const auto target = track.getSiblingFile ("tavrel-export-benchmark").withFileExtension (extension);
    const auto parameters = tavrel::test::everyStageOn();
    tavrel::ProcessingChain chain;
    std::atomic<bool> cancel { false };
    std::atomic<double> progress { 0.0 };

    for (auto _ : state)
    {
        chain.prepare (parameters, trackRate, 1024);
        const auto outcome = tavrel::renderExport ({ track, trackRate, tavrel::MemoryA, parameters.compressorMode },
                                                   { target, format, rate, 24 }, chain, cancel, progress);

        if (outcome.kind != tavrel::JobOutcome::Kind::completed)
            state.SkipWithError (outcome.reason.toRawUTF8());
    }

    state.counters["realTime"] = benchmark::Counter ((double) trackSeconds, benchmark::Counter::kIsIterationInvariantRate);
    track.deleteFile();
    target.deleteFile();
}

} // namespace

static void BM_ExportWav24SameRate (benchmark::State& state)
{
    exportThreeMinutes (state, tavrel::ExportWav, trackRate, ".wav");
}
BENCHMARK (BM_ExportWav24SameRate)->Unit (benchmark::kSecond)->Iterations (3)->UseRealTime();

static void BM_ExportFlac24To48k (benchmark::State& state)
{
    exportThreeMinutes (state, tavrel::ExportFlac, 48000.0, ".flac");
}
BENCHMARK (BM_ExportFlac24To48k)->Unit (benchmark::kSecond)->Iterations (3)->UseRealTime();
