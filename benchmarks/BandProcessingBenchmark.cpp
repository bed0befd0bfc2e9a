#include "processing/CrossoverFilter.h"
#include "processing/FilterDesign.h"
#include "processing/GraphicEqualizer.h"
#include "processing/MultibandCompressor.h"
#include "processing/ParametricEqualizer.h"
#include "processing/StereoWidth.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

// Cost of each stage from the crossover to the stereo width for one second of stereo audio at
// 48 kHz in blocks of 512 samples (93 blocks and one of 384): one iteration is one second,
// so the time per iteration is the cost per second of audio (10,000 us is 1 % of one core).
// Every iteration starts each block from the same source material (noise at about -20 dBFS
// with a 100 Hz tone), so gains never accumulate; BM_SourceCopyOnly is that copy alone.

namespace
{

using namespace tavrel;

constexpr double sampleRate = 48000;
constexpr int blockSize = 512;
constexpr int secondLength = 48000;

juce::AudioBuffer<float> makeSource()
{
    juce::AudioBuffer<float> source (2, secondLength);
    std::mt19937 generator (1);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < secondLength; ++i)
            source.setSample (c, i, noise (generator) + 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 100 * i / sampleRate));

    return source;
}

struct Stages
{
    Stages()
    {
        const ParametricFilterMode modes[] = { FilterOn, FilterOn };
        const double gains[] = { -2.5, 2.5 }, frequencies[] = { 160, 8500 }, Qs[] = { 1.2, 0.5 };

        crossover.prepareToPlay (120, 2500, 8500, sampleRate, blockSize);
        compressor.prepareToPlay (CompressorMedium, AttackDefault, ReleaseDefault, sampleRate);
        for (int b = 0; b < GraphicEqualizer::numBands; ++b)
            equalizer.setGain (b, 0.8 + 0.1 * b);
        parametric.prepareToPlay (FilterOn, 40, modes, gains, frequencies, Qs, sampleRate);
        setCoefficientsOfBoth (subBassFilter, makeSubBassSection (sampleRate, 50, 3));
        sideGain = sideGainForWidth (4.5, defaultWidthDivisor);
    }

    CrossoverFilter crossover;
    MultibandCompressor compressor;
    GraphicEqualizer equalizer;
    ParametricEqualizer parametric;
    juce::IIRFilter subBassFilter[2];
    double sideGain = 0.5;
};

/** Runs one second block by block: copies the source block in, then calls stage (block). */
template <typename Stage>
void runSeconds (benchmark::State& state, Stage&& stage)
{
    const auto source = makeSource();
    juce::AudioBuffer<float> block (2, blockSize);

    for (auto _ : state)
    {
        for (int start = 0; start < secondLength; start += blockSize)
        {
            const int n = std::min (blockSize, secondLength - start);

            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, source, c, start, n);

            stage (juce::AudioSourceChannelInfo (&block, 0, n));
        }

        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
}

void BM_SourceCopyOnly (benchmark::State& state)
{
    runSeconds (state, [] (const juce::AudioSourceChannelInfo&) {});
}

void BM_CrossoverSplitAndRecombine (benchmark::State& state)
{
    Stages s;
    runSeconds (state, [&] (const juce::AudioSourceChannelInfo& block) {
        s.crossover.processBuffer (block);
        s.crossover.recombine (block);
    });
}

// The band processors need fresh bands per block; the split is timed in the line above.
void BM_CrossoverSplitOnly (benchmark::State& state)
{
    Stages s;
    runSeconds (state, [&] (const juce::AudioSourceChannelInfo& block) { s.crossover.processBuffer (block); });
}

void BM_MultibandCompressorWithSplit (benchmark::State& state)
{
    Stages s;
    runSeconds (state, [&] (const juce::AudioSourceChannelInfo& block) {
        s.crossover.processBuffer (block);
        s.compressor.processBuffer (s.crossover);
    });
}

void BM_GraphicEqualizerWithSplit (benchmark::State& state)
{
    Stages s;
    runSeconds (state, [&] (const juce::AudioSourceChannelInfo& block) {
        s.crossover.processBuffer (block);
        s.equalizer.processBuffer (s.crossover);
    });
}

void BM_ParametricEqualizer (benchmark::State& state)
{
    Stages s;
    runSeconds (state, [&] (const juce::AudioSourceChannelInfo& block) {
        for (int c = 0; c < 2; ++c)
            s.parametric.processChannel (c, block.buffer->getWritePointer (c), block.numSamples);
    });
}

void BM_SubBassFilter (benchmark::State& state)
{
    Stages s;
    runSeconds (state, [&] (const juce::AudioSourceChannelInfo& block) {
        for (int c = 0; c < 2; ++c)
            s.subBassFilter[c].processSamples (block.buffer->getWritePointer (c), block.numSamples);
    });
}

void BM_StereoWidth (benchmark::State& state)
{
    Stages s;
    runSeconds (state, [&] (const juce::AudioSourceChannelInfo& block) { applyStereoWidth (block, s.sideGain); });
}

void BM_AllBandStages (benchmark::State& state)
{
    Stages s;
    runSeconds (state, [&] (const juce::AudioSourceChannelInfo& block) {
        s.crossover.processBuffer (block);
        s.compressor.processBuffer (s.crossover);
        s.equalizer.processBuffer (s.crossover);
        s.crossover.recombine (block);

        for (int c = 0; c < 2; ++c)
        {
            s.parametric.processChannel (c, block.buffer->getWritePointer (c), block.numSamples);
            s.subBassFilter[c].processSamples (block.buffer->getWritePointer (c), block.numSamples);
        }

        applyStereoWidth (block, s.sideGain);
    });
}

} // namespace

BENCHMARK (BM_SourceCopyOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CrossoverSplitAndRecombine)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_CrossoverSplitOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_MultibandCompressorWithSplit)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_GraphicEqualizerWithSplit)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ParametricEqualizer)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SubBassFilter)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StereoWidth)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_AllBandStages)->Unit (benchmark::kMicrosecond);
