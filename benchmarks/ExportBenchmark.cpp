#include "BenchmarkSupport.h"
#include "jobs/ExportRender.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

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

// How long a cancel takes to end a run: from the request, made once 80 % of a 10-minute
// 24-bit stereo WAV has been written, to the end of the run (the temporary file closed and
// removed). Export right after Cancel waits for this on the message thread.
static void BM_ExportCancelAt80Percent (benchmark::State& state)
{
    const auto track = tavrel::bench::writeProgrammeFile (trackRate, 600, 24);
    const auto target = track.getSiblingFile ("tavrel-cancel-benchmark.wav");
    const auto parameters = tavrel::test::everyStageOn();
    tavrel::ProcessingChain chain;

    for (auto _ : state)
    {
        std::atomic<bool> cancel { false };
        std::atomic<double> progress { 0.0 };
        chain.prepare (parameters, trackRate, 1024);
        std::chrono::steady_clock::time_point requested;

        std::thread run ([&]
        {
            tavrel::renderExport ({ track, trackRate, tavrel::MemoryA, parameters.compressorMode },
                                  { target, tavrel::ExportWav, trackRate, 24 }, chain, cancel, progress);
        });

        while (progress.load() < 80.0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        requested = std::chrono::steady_clock::now();
        cancel = true;
        run.join();
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - requested).count());
    }

    track.deleteFile();
}
BENCHMARK (BM_ExportCancelAt80Percent)->Unit (benchmark::kMillisecond)->Iterations (5)->UseManualTime();
