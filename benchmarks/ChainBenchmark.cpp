#include "BenchmarkSupport.h"
#include "jobs/OfflineBlockLoop.h"
#include "processing/RealtimeChainRunner.h"

#include <benchmark/benchmark.h>

#include <cmath>

// The whole real-time chain with its meters and the loudness meter, and the offline block loop
// that both jobs use. Times are per second of stereo audio; "realTime" is how many seconds of
// audio one second of this (single) thread processes.

using tavrel::test::everyStageOn;
using tavrel::bench::fillProgramme;

static void BM_RealtimeChainOneSecondStereo (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    constexpr int blockSize = 512;
    const int numSamples = (int) rate;

    juce::AudioBuffer<float> source (2, numSamples);
    fillProgramme (source);
    tavrel::RealtimeChainRunner runner;
    runner.prepare (tavrel::test::everyStageOn(), rate, blockSize);
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        for (int start = 0; start + blockSize <= numSamples; start += blockSize)
        {
            runner.renderBlock (juce::AudioSourceChannelInfo (block), [&] (const juce::AudioSourceChannelInfo& b)
            {
                for (int c = 0; c < 2; ++c)
                    b.buffer->copyFrom (c, 0, source, c, start, blockSize);
            }, tavrel::MemoryA, tavrel::CompressorMedium);
        }

        benchmark::DoNotOptimize (block.getReadPointer (0));
    }

    state.counters["realTime"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_RealtimeChainOneSecondStereo)->ArgName ("rate")->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000)->Arg (384000)->Unit (benchmark::kMillisecond);

// The analysis job's work: read a 48 kHz WAV of 30 s, run the chain and the loudness meter.
static void BM_OfflineLoopWithLoudness48k (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    constexpr int seconds = 30;
    const auto file = tavrel::bench::writeProgrammeFile (rate, seconds, 24);

    tavrel::ProcessingChain chain;
    tavrel::LoudnessMeter meter;
    std::atomic<bool> cancel { false };
    std::atomic<double> progress { 0.0 };

    for (auto _ : state)
    {
        chain.prepare (tavrel::test::everyStageOn(), rate, tavrel::OfflineBlockLoop::blockSize);
        meter.initialize (tavrel::OfflineBlockLoop::blockSize, rate);
        auto reader = tavrel::OfflineBlockLoop::openSource (file);
        tavrel::OfflineBlockLoop::run (*reader, chain,
                                       { tavrel::MemoryA, tavrel::CompressorMedium, tavrel::OfflineBlockLoop::Remainder::processedAsBlock },
                                       cancel, progress, [&] (const juce::AudioSourceChannelInfo& block) { meter.calculate (block); });
        benchmark::DoNotOptimize (meter.integratedLoudness.load());
    }

    state.counters["realTime"] = benchmark::Counter ((double) seconds, benchmark::Counter::kIsIterationInvariantRate);
    file.deleteFile();
}
BENCHMARK (BM_OfflineLoopWithLoudness48k)->Unit (benchmark::kMillisecond)->Iterations (3);
