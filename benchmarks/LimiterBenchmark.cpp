#include "processing/Limiter.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Cost of one second of stereo 48 kHz audio through the limiter, by mode and block size. The
// reported time per iteration is the cost per second of audio; "realTime" is how many seconds
// of audio one second of this thread processes.
static void BM_LimiterOneSecondStereo48k (benchmark::State& state)
{
    const auto mode = (tavrel::LimiterMode) state.range (0);
    const int blockSize = (int) state.range (1);
    constexpr double sampleRate = 48000.0;
    constexpr int numSamples = 48000;

    juce::AudioBuffer<float> source (2, numSamples);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < numSamples; ++i)
            source.setSample (c, i, (float) (1.5 * std::sin (0.0571 * i + c) * std::sin (0.00031 * i)));

    tavrel::Limiter limiter;
    limiter.prepareToPlay (3.0, mode, 8.0, -4.0, -1.0, sampleRate, (double) blockSize);
    juce::AudioBuffer<float> audio (2, numSamples);

    for (auto _ : state)
    {
        state.PauseTiming();
        audio.makeCopyOf (source, true);
        state.ResumeTiming();

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, n);
            limiter.processBuffer (juce::AudioSourceChannelInfo (&block, 0, n));
        }

        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    state.counters["realTime"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_LimiterOneSecondStereo48k)
    ->ArgNames ({ "mode", "block" })
    ->Args ({ tavrel::LimiterOff, 512 })
    ->Args ({ tavrel::LimiterSoft, 512 })
    ->Args ({ tavrel::LimiterHard, 512 })
    ->Args ({ tavrel::LimiterDual, 512 })
    ->Args ({ tavrel::LimiterDual, 64 })
    ->Args ({ tavrel::LimiterDual, 1024 })
    ->Unit (benchmark::kMillisecond);
