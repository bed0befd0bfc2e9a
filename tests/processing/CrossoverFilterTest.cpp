/*
 * Tests the four-band crossover by running stereo noise and tones through it block by block. It
 * checks both the band buffers and the sum that recombine writes back. The central check compares
 * that sum with a double-precision cascade of three second-order all-passes, one per split,
 * designed with the same frequency clamping. Other tests check that each band passes its own range
 * and rejects the rest. They also check when a split change keeps or replaces filter state, and
 * how one-channel, over-long and silent blocks are handled. runCrossover is the shared driver, and
 * it calls processBuffer before recombine on each block.
 */
#include "processing/CrossoverFilter.h"
#include "processing/FilterDesign.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tavrel
{
namespace
{

using test::makeNoise;

constexpr int blockSize = 512;

struct Splits
{
    double sampleRate, f1, f2, f3;
};

std::string splitsName (const testing::TestParamInfo<Splits>& info)
{
    const auto& s = info.param;
    // For example, 44.1 kHz with splits 120, 2500 and 8500 gives fs44100_120_2500_8500.
    return "fs" + std::to_string ((int) s.sampleRate) + "_" + std::to_string ((int) s.f1) + "_"
         + std::to_string ((int) s.f2) + "_" + std::to_string ((int) s.f3);
}

/** Everything one run of a stereo signal through a crossover produced, block after block. */
struct CrossoverRun
{
    std::vector<float> output[2];
    std::vector<float> bands[2][CrossoverFilter::numBands];
};

CrossoverRun runCrossover (CrossoverFilter& crossover, const std::vector<float> (&input)[2], int samplesPerBlock = blockSize)
{
    CrossoverRun run;
    juce::AudioBuffer<float> block (2, samplesPerBlock);
    const size_t length = input[0].size();

    // Only whole blocks are run, so a tail shorter than samplesPerBlock is dropped and the output
    // can be shorter than the input.
    for (size_t start = 0; start + (size_t) samplesPerBlock <= length; start += (size_t) samplesPerBlock)
    {
        for (int c = 0; c < 2; ++c)
            test::load (block, c, input[c], start, samplesPerBlock);

        const juce::AudioSourceChannelInfo info (&block, 0, samplesPerBlock);
        crossover.processBuffer (info);

        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < CrossoverFilter::numBands; ++b)
            {
                // The bands are copied after processBuffer and before recombine writes into the
                // block.
                const float* band = crossover.getBands (c).getReadPointer (b);
                run.bands[c][b].insert (run.bands[c][b].end(), band, band + samplesPerBlock);
            }

        crossover.recombine (info);

        for (int c = 0; c < 2; ++c)
            run.output[c].insert (run.output[c].end(), block.getReadPointer (c), block.getReadPointer (c) + samplesPerBlock);
    }

    return run;
}

/** A double-precision second-order all-pass (Butterworth denominator), the exact reference. */
std::vector<double> allPass (const std::vector<double>& x, double frequency, double sampleRate)
{
    // n = cot(pi f / fs) comes from the bilinear transform. At f = fs / 4, n = 1, so a1 = 0 and a2
    // = (2 - sqrt 2) / (2 + sqrt 2), about 0.1716.
    const double n = 1.0 / std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
    // c1 scales the denominator so its leading coefficient is 1.
    const double c1 = 1.0 / (1.0 + std::sqrt (2.0) * n + n * n);
    const double a1 = 2.0 * c1 * (1.0 - n * n);
    const double a2 = c1 * (1.0 - std::sqrt (2.0) * n + n * n);
    std::vector<double> y (x.size());
    double v1 = 0, v2 = 0;

    // Transposed direct form II. The numerator a2, a1, 1 is the reverse of the denominator 1, a1,
    // a2, which gives unit magnitude at every frequency.
    for (size_t i = 0; i < x.size(); ++i)
    {
        y[i] = a2 * x[i] + v1;
        v1 = a1 * x[i] - a1 * y[i] + v2;
        v2 = x[i] - a2 * y[i];
    }

    return y;
}

class CrossoverSplits : public testing::TestWithParam<Splits> {};

TEST_P (CrossoverSplits, RecombinedBandsEqualTheAllPassCascade)
{
    const auto s = GetParam();
    CrossoverFilter crossover;
    crossover.prepareToPlay (s.f1, s.f2, s.f3, s.sampleRate, blockSize);

    // At least one second of whole blocks: at 44.1 kHz, ceil(86.13) = 87 blocks of 512, which is
    // 44544 samples.
    const int length = blockSize * (int) std::ceil (s.sampleRate / blockSize);
    // Each channel gets a different seed, so a mix-up between channels would show.
    const std::vector<float> input[2] = { makeNoise (length, 1), makeNoise (length, 2) };
    const auto run = runCrossover (crossover, input);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c));
        std::vector<double> expected (input[c].begin(), input[c].end());

        // Split frequencies beyond the safe range are designed at its edge, in every filter alike.
        for (double f : { s.f1, s.f2, s.f3 })
            expected = allPass (expected, safeFilterFrequency (f, s.sampleRate), s.sampleRate);

        EXPECT_LT (test::differenceDb (run.output[c], expected), -70.0);
    }
}

// The 16 kHz and 8 kHz cases put the 8500 Hz split above half the rate, so both the filter and the
// reference go through the safe-frequency clamp.
INSTANTIATE_TEST_SUITE_P (Crossover, CrossoverSplits,
                          testing::Values (Splits { 44100, 120, 2500, 8500 }, Splits { 48000, 50, 800, 6000 },
                                           Splits { 48000, 500, 3500, 16000 }, Splits { 96000, 120, 2500, 8500 },
                                           Splits { 192000, 120, 3500, 16000 }, Splits { 22050, 300, 1000, 9000 },
                                           Splits { 16000, 120, 2500, 8500 }, Splits { 8000, 120, 2500, 8500 }),
                          splitsName);

TEST (Crossover, EachBandIsolatesItsRange)
{
    // Probes an octave outside the outer splits and at the geometric centre of the inner bands.
    // An inner band an octave or two wide loses up to about 1.2 dB at its centre to the two
    // Linkwitz-Riley slopes; every other band is at least 20 dB below.
    const Splits cases[] = { { 44100, 120, 2500, 8500 }, { 48000, 50, 800, 6000 }, { 96000, 500, 3500, 16000 } };

    for (const auto& s : cases)
    {
        // For 44.1 kHz with splits 120, 2500 and 8500, the probes are 60 Hz, about 548 Hz, about
        // 4610 Hz and 17000 Hz.
        const double probes[] = { s.f1 / 2, std::sqrt (s.f1 * s.f2), std::sqrt (s.f2 * s.f3), 2 * s.f3 };

        for (int probeBand = 0; probeBand < CrossoverFilter::numBands; ++probeBand)
        {
            SCOPED_TRACE (std::to_string (s.sampleRate) + " Hz, tone " + std::to_string (probes[probeBand]));
            CrossoverFilter crossover;
            crossover.prepareToPlay (s.f1, s.f2, s.f3, s.sampleRate, blockSize);

            // About one second of whole blocks; only the second half is measured, which leaves out
            // the filters' start-up transient.
            const int length = blockSize * (int) (s.sampleRate / blockSize);
            const auto tone = test::makeSine (probes[probeBand], s.sampleRate, length);
            // Both channels carry the same tone, and only channel 0's bands are measured.
            const auto run = runCrossover (crossover, { tone, tone });
            const int tail = length / 2;

            for (int b = 0; b < CrossoverFilter::numBands; ++b)
            {
                const double gainDb = test::toneGainDb (run.bands[0][b].data() + tail, tail, probes[probeBand],
                                                        s.sampleRate, 0.5);

                if (b == probeBand)
                    EXPECT_NEAR (gainDb, 0.0, 1.5) << "band " << b;
                else
                    EXPECT_LT (gainDb, -20.0) << "band " << b;
            }
        }
    }
}

TEST (Crossover, ChangingASplitToItsCurrentFrequencyKeepsTheFilterStates)
{
    const std::vector<float> input[2] = { makeNoise (blockSize * 8, 3), makeNoise (blockSize * 8, 4) };
    const std::vector<float> firstHalf[2] = { { input[0].begin(), input[0].begin() + blockSize * 4 },
                                              { input[1].begin(), input[1].begin() + blockSize * 4 } };
    const std::vector<float> secondHalf[2] = { { input[0].begin() + blockSize * 4, input[0].end() },
                                               { input[1].begin() + blockSize * 4, input[1].end() } };
    const double frequencies[] = { 120.0, 2500.0, 8500.0 };

    for (int point = 0; point < 3; ++point)
    {
        SCOPED_TRACE ("point " + std::to_string (point));
        CrossoverFilter changed, untouched;
        changed.prepareToPlay (120, 2500, 8500, 44100, blockSize);
        untouched.prepareToPlay (120, 2500, 8500, 44100, blockSize);
        // Both crossovers see the same first half, so their states match when the change is made.
        runCrossover (changed, firstHalf);
        runCrossover (untouched, firstHalf);

        // A reset at the change would restart the filters from zero and change what follows.
        changed.changeCrossoverFrequency (point, frequencies[point], 44100);

        const auto a = runCrossover (changed, secondHalf);
        const auto b = runCrossover (untouched, secondHalf);

        // Identical outputs show that setting a split to its own frequency changed nothing.
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (a.output[c], b.output[c]);
    }
}

struct SplitChange
{
    int point;
    Splits expected;
};

TEST (Crossover, ChangeActsOnTheSplitOfItsPoint)
{
    // Points other than 0 and 1 all move the top split.
    const SplitChange cases[] = { { 0, { 44100, 300, 2500, 8500 } },   { 1, { 44100, 120, 1200, 8500 } },
                                  { 2, { 44100, 120, 2500, 12000 } },  { 5, { 44100, 120, 2500, 12000 } },
                                  { -1, { 44100, 120, 2500, 12000 } } };
    const double newFrequency[] = { 300, 1200, 12000 };
    const std::vector<float> input[2] = { makeNoise (blockSize * 6, 5), makeNoise (blockSize * 6, 6) };

    for (const auto& change : cases)
    {
        SCOPED_TRACE ("point " + std::to_string (change.point));
        // Maps the point to the split it should move, which also picks the new frequency the case
        // applies.
        const int split = change.point == 0 || change.point == 1 ? change.point : 2;

        CrossoverFilter changed, expected;
        changed.prepareToPlay (120, 2500, 8500, 44100, blockSize);
        changed.changeCrossoverFrequency (change.point, newFrequency[split], 44100);
        // The reset clears the state the change kept, so both crossovers start from zero and can
        // differ only in their coefficients.
        changed.reset();
        expected.prepareToPlay (change.expected.f1, change.expected.f2, change.expected.f3, 44100, blockSize);

        const auto a = runCrossover (changed, input);
        const auto b = runCrossover (expected, input);

        // Bit-exact channel 0 bands show that the change built the same filters as preparing with
        // the expected splits.
        for (int band = 0; band < CrossoverFilter::numBands; ++band)
            EXPECT_EQ (a.bands[0][band], b.bands[0][band]) << "band " << band;
    }
}

TEST (Crossover, OneChannelBlockWritesOnlyTheFirstBandBuffer)
{
    CrossoverFilter crossover;
    crossover.prepareToPlay (120, 2500, 8500, 48000, blockSize);

    juce::AudioBuffer<float> stereo (2, blockSize);
    stereo.clear();
    // A stereo block comes first, so two band channels exist before the mono block.
    crossover.processBuffer (juce::AudioSourceChannelInfo (&stereo, 0, blockSize));
    ASSERT_EQ (crossover.getNumBandChannels(), 2);

    auto& second = crossover.getBands (1);
    for (int b = 0; b < CrossoverFilter::numBands; ++b)
        juce::FloatVectorOperations::fill (second.getWritePointer (b), 7.0f, blockSize);

    juce::AudioBuffer<float> mono (1, blockSize);
    test::load (mono, 0, makeNoise (blockSize, 7), 0, blockSize);
    crossover.processBuffer (juce::AudioSourceChannelInfo (&mono, 0, blockSize));

    // The band channel count follows the last block, while the second buffer keeps its marker.
    EXPECT_EQ (crossover.getNumBandChannels(), 1);
    for (int b = 0; b < CrossoverFilter::numBands; ++b)
        EXPECT_EQ (second.getSample (b, blockSize - 1), 7.0f);
}

TEST (Crossover, BlockLongerThanPreparedIsSplitUpToThePreparedSizeAndSilentAfter)
{
    // The delivered block is 444 samples longer than the prepared size.
    constexpr int prepared = 256, delivered = 700;
    CrossoverFilter clamped, reference;
    clamped.prepareToPlay (120, 2500, 8500, 48000, prepared);
    reference.prepareToPlay (120, 2500, 8500, 48000, prepared);

    const auto noise = makeNoise (delivered, 8);
    juce::AudioBuffer<float> longBlock (2, delivered), shortBlock (2, prepared);

    for (int c = 0; c < 2; ++c)
    {
        test::load (longBlock, c, noise, 0, delivered);
        test::load (shortBlock, c, noise, 0, prepared);
    }

    const juce::AudioSourceChannelInfo longInfo (&longBlock, 0, delivered), shortInfo (&shortBlock, 0, prepared);
    clamped.processBuffer (longInfo);
    clamped.recombine (longInfo);
    reference.processBuffer (shortInfo);
    reference.recombine (shortInfo);

    for (int c = 0; c < 2; ++c)
    {
        // The first 256 output samples must match a block of exactly the prepared size.
        for (int i = 0; i < prepared; ++i)
            ASSERT_EQ (longBlock.getSample (c, i), shortBlock.getSample (c, i)) << "sample " << i;

        // The 444 samples past the prepared size must come out silent.
        EXPECT_EQ (longBlock.findMinMax (c, prepared, delivered - prepared), juce::Range<float> (0.0f, 0.0f));
    }
}

TEST (Crossover, SilentBlockGivesSilentBandsAndAllChannelsRecombine)
{
    CrossoverFilter crossover;
    crossover.prepareToPlay (120, 2500, 8500, 48000, blockSize);

    juce::AudioBuffer<float> block (3, blockSize);
    block.clear();
    const juce::AudioSourceChannelInfo info (&block, 0, blockSize);
    // A three-channel block; only the first two channels have band buffers to check.
    crossover.processBuffer (info);

    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < CrossoverFilter::numBands; ++b)
            EXPECT_EQ (crossover.getBands (c).getMagnitude (b, 0, blockSize), 0.0f);

    // Only two channels are split; a third comes out silent rather than as stale data.
    block.setSample (2, 10, 0.5f);
    crossover.recombine (info);
    // getMagnitude covers every channel, so the 0.5 placed in the third channel after the split
    // must have been overwritten by recombine.
    EXPECT_EQ (block.getMagnitude (0, blockSize), 0.0f);
}

} // namespace
} // namespace tavrel
