/*
 * Builds the processing stages into one chain and runs it on noise. It checks that the output
 * stays bounded under extreme parameter values and at low sample rates. It checks that
 * steady-state blocks of any size or channel count do not allocate. It also checks that parameter
 * writes from another thread can run while blocks are processed. BandChain::prepare must run
 * first, and runNoise then drives process block by block and returns the peak that the tests
 * compare with 8.0.
 */
#include "processing/CrossoverFilter.h"
#include "processing/FilterDesign.h"
#include "processing/GraphicEqualizer.h"
#include "processing/MultibandCompressor.h"
#include "processing/ParametricEqualizer.h"
#include "processing/StereoWidth.h"
#include "support/AllocationCounter.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

// The stages of this library in chain order, from the crossover to the width stage, as the
// block callback and the jobs run them; the owner's sub-bass filters and side gain included.

namespace tavrel
{
namespace
{

constexpr int blockSize = 512;

struct BandChain
{
    // Gives every stage fixed settings. The splits are at 120 Hz, 2500 Hz and f3, and the graphic
    // gains are 1.5 on band 0 and 0.7 on band 2. The parametric stage gets a high-pass at 40 Hz
    // plus peaks of +6 dB at 160 Hz and -3 dB at 8500 Hz. The sub-bass section sits at 50 Hz.
    void prepare (double rate, double f3 = 8500.0)
    {
        sampleRate = rate;
        const ParametricFilterMode modes[] = { FilterOn, FilterOn };
        const double gains[] = { 6.0, -3.0 }, frequencies[] = { 160.0, 8500.0 }, Qs[] = { 1.2, 0.5 };

        crossover.prepareToPlay (120, 2500, f3, rate, blockSize);
        compressor.prepareToPlay (CompressorMedium, AttackDefault, ReleaseDefault, rate);
        equalizer.setGain (0, 1.5);
        equalizer.setGain (2, 0.7);
        parametric.prepareToPlay (FilterOn, 40, modes, gains, frequencies, Qs, rate);
        setCoefficientsOfBoth (subBassFilter, makeSubBassSection (rate, 50, 6));
        // Both sub-bass filters are reset after their new coefficients are set.
        resetBoth (subBassFilter);
        sideGain = sideGainForWidth (4.0, defaultWidthDivisor);
    }

    void process (const juce::AudioSourceChannelInfo& block)
    {
        // The order matters: the compressor and the equalizer work in place on the crossover's
        // band buffers, so they must run between the split and recombine, which writes the bands'
        // sum back into the block.
        crossover.processBuffer (block);
        compressor.processBuffer (crossover);
        equalizer.processBuffer (crossover);
        crossover.recombine (block);

        for (int c = 0; c < block.buffer->getNumChannels(); ++c)
        {
            float* samples = block.buffer->getWritePointer (c, block.startSample);
            parametric.processChannel (c, samples, block.numSamples);
            subBassFilter[c].processSamples (samples, block.numSamples);
        }

        applyStereoWidth (block, sideGain.load (std::memory_order_relaxed));
    }

    /** Runs noise with a strong component at half the rate; returns the output's peak. */
    double runNoise (double seconds, unsigned seed)
    {
        const auto noise = test::makeNoise (blockSize, seed, 0.25f);
        juce::AudioBuffer<float> block (2, blockSize);
        double peak = 0;

        // The block count truncates: 0.5 s at 48 kHz is 24000 / 512 = 46 whole blocks.
        for (int i = 0; i < (int) (seconds * sampleRate / blockSize); ++i)
        {
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < blockSize; ++s)
                    block.setSample (c, s, noise[(size_t) ((s * 7 + i + c) % blockSize)] + ((s & 1) ? 0.25f : -0.25f));

            process (juce::AudioSourceChannelInfo (&block, 0, blockSize));
            // The peak over both channels of this block is folded into the running maximum.
            peak = std::max ({ peak, test::peakOrInfinity (block.getReadPointer (0), blockSize),
                               test::peakOrInfinity (block.getReadPointer (1), blockSize) });
        }

        return peak;
    }

    double sampleRate = 48000;
    CrossoverFilter crossover;
    MultibandCompressor compressor;
    GraphicEqualizer equalizer;
    ParametricEqualizer parametric;
    // One section per channel, applied directly to that channel's samples in process.
    juce::IIRFilter subBassFilter[2];
    // Atomic because the thread test stores a new side gain while the audio thread loads it in
    // process.
    std::atomic<double> sideGain { 0.5 };
};

struct UnsafeChange
{
    const char* name;
    std::function<void (BandChain&)> apply;
};

// Names each instance after its case instead of its index.
std::string unsafeChangeName (const testing::TestParamInfo<UnsafeChange>& info) { return info.param.name; }

class BandChainUnsafeValues : public testing::TestWithParam<UnsafeChange> {};

TEST_P (BandChainUnsafeValues, LeaveTheOutputBoundedAndFiniteWhileAudioRuns)
{
    BandChain chain;
    chain.prepare (48000);
    // The first run confirms the chain is bounded with the prepared values, so a failure
    // afterwards belongs to the change.
    ASSERT_LT (chain.runNoise (0.5, 1), 8.0);

    GetParam().apply (chain);
    // A second seed feeds different noise through the changed chain for 5 s.
    EXPECT_LT (chain.runNoise (5.0, 2), 8.0);
}

// fs matches the rate that prepare is called with in these tests.
constexpr double fs = 48000, inf = std::numeric_limits<double>::infinity();

// Each case puts a parameter at or beyond a design edge. The cases cover half the rate, above it,
// zero or infinite frequency, zero, negative or NaN Q, and a -100 dB peak.
INSTANTIATE_TEST_SUITE_P (
    BandChain, BandChainUnsafeValues,
    testing::Values (
        UnsafeChange { "PeakAtHalfTheRate", [] (BandChain& c) { c.parametric.setPeakBand (0, FilterOn, 6, fs / 2, 1.2, fs); } },
        UnsafeChange { "PeakAboveTheRate", [] (BandChain& c) { c.parametric.setPeakBand (1, FilterOn, -3, fs * 1.5, 0.5, fs); } },
        UnsafeChange { "PeakAtInfinity", [] (BandChain& c) { c.parametric.setPeakBand (0, FilterOn, 6, inf, 1.2, fs); } },
        UnsafeChange { "PeakAtZeroHertz", [] (BandChain& c) { c.parametric.setPeakBand (0, FilterOn, 6, 0, 1.2, fs); } },
        UnsafeChange { "PeakWithQZero", [] (BandChain& c) { c.parametric.setPeakBand (0, FilterOn, 6, 1000, 0, fs); } },
        UnsafeChange { "PeakWithNegativeQ", [] (BandChain& c) { c.parametric.setPeakBand (1, FilterOn, 6, 1000, -1, fs); } },
        UnsafeChange { "PeakWithNanQ", [] (BandChain& c) { c.parametric.setPeakBand (1, FilterOn, 6, 1000, std::nan (""), fs); } },
        UnsafeChange { "PeakWithSilentGain", [] (BandChain& c) { c.parametric.setPeakBand (0, FilterOn, -100, 1000, 1, fs); } },
        UnsafeChange { "HighPassAtHalfTheRate", [] (BandChain& c) { c.parametric.setHighPass (FilterOn, fs / 2, fs); } },
        UnsafeChange { "SubBassAtHalfTheRate", [] (BandChain& c) { setCoefficientsOfBoth (c.subBassFilter, makeSubBassSection (fs, fs / 2, 9)); } },
        UnsafeChange { "TopSplitAtHalfTheRate", [] (BandChain& c) { c.crossover.changeCrossoverFrequency (2, fs / 2, fs); } },
        UnsafeChange { "LowSplitAboveTheRate", [] (BandChain& c) { c.crossover.changeCrossoverFrequency (0, fs * 2, fs); } },
        UnsafeChange { "MidSplitAtZeroHertz", [] (BandChain& c) { c.crossover.changeCrossoverFrequency (1, 0, fs); } },
        UnsafeChange { "MidSplitNan", [] (BandChain& c) { c.crossover.changeCrossoverFrequency (1, std::nan (""), fs); } }),
    unsafeChangeName);

TEST (BandChain, DefaultTopSplitStaysStableAtLowTrackRates)
{
    // The default 8500 Hz top split lies above half of each of these rates: 4000, 5512.5 and 8000
    // Hz.
    for (double rate : { 8000.0, 11025.0, 16000.0 })
    {
        BandChain chain;
        chain.prepare (rate, 8500);
        EXPECT_LT (chain.runNoise (5.0, 3), 8.0) << rate;
    }
}

TEST (BandChain, AllocationCounterSeesBufferAllocationsOnce)
{
   #if defined (__SANITIZE_THREAD__) || defined (__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "sanitizer builds count operator new only";
   #endif

    // A zero count below means something only if the counter sees what JUCE buffers allocate.
    test::AllocationCounter counter;
    juce::AudioBuffer<float> buffer (2, 64);
    auto owned = std::make_unique<int> (1);
    // One allocation is for the buffer's sample storage and one is for the int.
    EXPECT_EQ (counter.count(), 2);
}

TEST (BandChain, SteadyStateBlocksDoNotAllocate)
{
    BandChain chain;
    chain.prepare (48000);
    juce::AudioBuffer<float> stereo (2, 1024), mono (1, blockSize);
    stereo.clear();
    mono.clear();
    // This first block runs before the counter exists, so only the blocks after it are counted.
    chain.process (juce::AudioSourceChannelInfo (&stereo, 0, blockSize));

    test::AllocationCounter counter;
    // None of these blocks may allocate, whether its size is the prepared one, smaller or larger,
    // or its channel count drops to one. The stereo buffer holds 1024 samples, so the long block
    // fits.
    chain.process (juce::AudioSourceChannelInfo (&stereo, 0, blockSize));
    chain.process (juce::AudioSourceChannelInfo (&stereo, 0, 100));   // shorter than prepared
    chain.process (juce::AudioSourceChannelInfo (&mono, 0, blockSize));
    chain.process (juce::AudioSourceChannelInfo (&stereo, 0, 1024));  // longer than prepared
    chain.process (juce::AudioSourceChannelInfo (&stereo, 0, blockSize));
    EXPECT_EQ (counter.count(), 0);
}

// The message thread's writes while the audio thread processes. Under ThreadSanitizer
// (-DTAVREL_THREAD_SANITIZER=ON) this shows they are free of data races.
TEST (BandChain, ParameterWritesFromAnotherThreadDuringProcessingAreSafe)
{
    BandChain chain;
    chain.prepare (48000);
    std::atomic<bool> audioDone { false };
    double peak = 0;

    // The audio thread runs one second of noise; peak is read only after join, which orders its
    // write before the read.
    std::thread audio ([&] {
        peak = chain.runNoise (1.0, 4);
        audioDone = true;
    });

    // Writes go on until the audio thread finishes, with x cycling through 0.00 to 0.99 so that
    // every parameter keeps changing. The split point, the mode and the band indices change too.
    for (int i = 0; ! audioDone; ++i)
    {
        const double x = (i % 100) / 100.0;
        chain.crossover.changeCrossoverFrequency (i % 3, 100 + 10000 * x, fs);
        chain.compressor.applyModePreset ((CompressorMode) (i % 4));
        chain.compressor.setKneeLevelDb (i % 4, -40 + 10 * x);
        chain.compressor.setAttackCoeff (smoothingCoefficient (0.02 * x, fs));
        chain.compressor.setReleaseCoeff (smoothingCoefficient (0.1 * x, fs));
        chain.equalizer.setGain (i % 4, 0.5 + x);
        // The mode alternates between the values 1 and 0 cast to ParametricFilterMode.
        chain.parametric.setPeakBand (i % 2, (ParametricFilterMode) (i % 3 == 0), 12 * x - 6, 30 + 20000 * x, 0.1 + 3 * x, fs);
        chain.parametric.setHighPass ((ParametricFilterMode) (i % 2), 20 + 100 * x, fs);
        setCoefficientsOfBoth (chain.subBassFilter, makeSubBassSection (fs, 20 + 80 * x, 18 * x - 9));
        chain.sideGain.store (sideGainForWidth (18 * x - 9, defaultWidthDivisor), std::memory_order_relaxed);
    }

    audio.join();
    EXPECT_TRUE (std::isfinite (peak));
}

} // namespace
} // namespace tavrel
