#include "processing/LoudnessMeter.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <vector>

// Cost of measuring one second of stereo 48 kHz audio (momentary, short-term, integrated and
// true peak), in device-sized blocks; libebur128 measures the same buffer in the same blocks
// for comparison, in its histogram mode (as ours) and with the three loudness readings taken
// every 100 ms (when ours refreshes them). "realtime" is how many seconds of audio one second
// of CPU measures.

namespace
{
constexpr double rate = 48000.0;
constexpr int oneSecond = 48000;

juce::AudioBuffer<float> oneSecondOfNoise()
{
    juce::Random random (42);
    juce::AudioBuffer<float> signal (2, oneSecond);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < oneSecond; ++i)
            signal.setSample (c, i, 0.5f * random.nextFloat() - 0.25f);

    return signal;
}

void reportPerSecondOfAudio (benchmark::State& state)
{
    state.counters["realtime"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

static void BM_LoudnessMeterOneSecondStereo48k (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    auto signal = oneSecondOfNoise();
    tavrel::LoudnessMeter meter;
    meter.initialize (blockSize, rate);

    for (auto _ : state)
    {
        for (int start = 0; start < oneSecond; start += blockSize)
            meter.calculate (juce::AudioSourceChannelInfo (&signal, start, std::min (blockSize, oneSecond - start)));

        benchmark::DoNotOptimize (meter.integratedLoudness.load());
    }

    reportPerSecondOfAudio (state);
}
BENCHMARK (BM_LoudnessMeterOneSecondStereo48k)->Arg (64)->Arg (512)->Arg (1024)->Unit (benchmark::kMicrosecond);

static void BM_Libebur128OneSecondStereo48k (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const auto signal = oneSecondOfNoise();
    std::vector<float> interleaved (2 * oneSecond);

    for (int i = 0; i < oneSecond; ++i)
        for (int c = 0; c < 2; ++c)
            interleaved[(size_t) (2 * i + c)] = signal.getSample (c, i);

    ebur128_state* meter = ebur128_init (2, (unsigned long) rate,
                                         EBUR128_MODE_I | EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_HISTOGRAM);
    int framesSinceReading = 0;

    for (auto _ : state)
    {
        for (int start = 0; start < oneSecond; start += blockSize)
        {
            const int n = std::min (blockSize, oneSecond - start);
            ebur128_add_frames_float (meter, interleaved.data() + 2 * start, (size_t) n);
            framesSinceReading += n;

            if (framesSinceReading >= oneSecond / 10)
            {
                framesSinceReading -= oneSecond / 10;
                double momentary = 0.0, shortTerm = 0.0, integrated = 0.0;
                ebur128_loudness_momentary (meter, &momentary);
                ebur128_loudness_shortterm (meter, &shortTerm);
                ebur128_loudness_global (meter, &integrated);
                benchmark::DoNotOptimize (momentary + shortTerm + integrated);
            }
        }
    }

    ebur128_destroy (&meter);
    reportPerSecondOfAudio (state);
}
BENCHMARK (BM_Libebur128OneSecondStereo48k)->Arg (64)->Arg (512)->Arg (1024)->Unit (benchmark::kMicrosecond);
