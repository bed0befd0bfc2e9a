/*
 * Checks the parametric equaliser, the sub-bass section and the stereo-width helpers. Tests drive
 * steady sines through them and compare the measured gain, or pass noise through and require
 * bit-exact output. EqualizerSettings holds one full set of prepareToPlay arguments, so each test
 * changes only the fields it exercises. steadyToneGainDb runs a tone through channel 0 and
 * measures its settled second half. Peak-band cases are parameterised; the other tests loop over
 * their cases inline.
 */
#include "processing/FilterDesign.h"
#include "processing/ParametricEqualizer.h"
#include "processing/StereoWidth.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel
{
namespace
{

// Defaults switch every filter off, so a default-prepared equaliser must pass audio through
// untouched; tests switch on only the stage under test.
struct EqualizerSettings
{
    ParametricFilterMode highPassMode = FilterOff;
    double highPassFrequency = 20.0;
    // Index 0 and 1 are the two peak bands. The four arrays are passed whole to prepareToPlay, so
    // each index must describe the same band in all of them.
    ParametricFilterMode modes[2] = { FilterOff, FilterOff };
    double gains[2] = { -2.5, 2.5 };
    double frequencies[2] = { 160.0, 8500.0 };
    double Qs[2] = { 1.2, 0.5 };

    void prepare (ParametricEqualizer& equalizer, double sampleRate) const
    {
        equalizer.prepareToPlay (highPassMode, highPassFrequency, modes, gains, frequencies, Qs, sampleRate);
    }
};

/** Gain in dB of a steady tone through one channel of the equaliser, measured after settling. */
double steadyToneGainDb (ParametricEqualizer& equalizer, double frequency, double sampleRate)
{
    // Two seconds of tone, with only the second half measured so the filter's start-up transient
    // is excluded. At 44100 Hz that is 88200 samples, measured from sample 44100 onward.
    const int length = (int) (2 * sampleRate);
    auto tone = test::makeSine (frequency, sampleRate, length);
    equalizer.processChannel (0, tone.data(), length);
    return test::toneGainDb (tone.data() + length / 2, length / 2, frequency, sampleRate, 0.5);
}

// With every filter off, both channels must return the input exactly, not just approximately.
TEST (ParametricEqualizer, DefaultsLeaveTheBlockUnchanged)
{
    ParametricEqualizer equalizer;
    EqualizerSettings().prepare (equalizer, 44100);

    const auto input = test::makeNoise (4096, 11);
    auto output = input;
    equalizer.processChannel (0, output.data(), 4096);
    equalizer.processChannel (1, output.data(), 4096);
    EXPECT_EQ (output, input);
}

struct PeakCase
{
    double sampleRate, frequency, Q, gainDb;
};

// Builds a unique, identifier-safe test name by writing Q and gain in tenths. For example, {44100,
// 160, 1.2, -2.5} becomes "fs44100_160Hz_Q12tenths_minus25tenthsDb".
std::string peakCaseName (const testing::TestParamInfo<PeakCase>& info)
{
    const auto& p = info.param;
    return "fs" + std::to_string ((int) p.sampleRate) + "_" + std::to_string ((int) p.frequency) + "Hz_Q"
         + std::to_string ((int) std::round (p.Q * 10)) + "tenths_" + (p.gainDb < 0 ? "minus" : "plus")
         + std::to_string ((int) std::round (std::abs (p.gainDb) * 10)) + "tenthsDb";
}

class PeakBands : public testing::TestWithParam<PeakCase> {};

TEST_P (PeakBands, ReachTheirGainAtTheCentre)
{
    const auto p = GetParam();

    // Each case is run once on band 0 and once on band 1, each time with a fresh equaliser, so
    // both bands are held to the same parameters.
    for (int band = 0; band < 2; ++band)
    {
        ParametricEqualizer equalizer;
        EqualizerSettings settings;
        settings.modes[band] = FilterOn;
        settings.gains[band] = p.gainDb;
        settings.frequencies[band] = p.frequency;
        settings.Qs[band] = p.Q;
        settings.prepare (equalizer, p.sampleRate);

        EXPECT_NEAR (steadyToneGainDb (equalizer, p.frequency, p.sampleRate), p.gainDb, 0.02) << "band " << band;
    }
}

// The cases span 20 Hz to 20 kHz, Q from 0.1 to 3, cuts and boosts up to 12 dB, and four sample
// rates. The first two repeat the default band settings.
INSTANTIATE_TEST_SUITE_P (ParametricEqualizer, PeakBands,
                          testing::Values (PeakCase { 44100, 160, 1.2, -2.5 }, PeakCase { 44100, 8500, 0.5, 2.5 },
                                           PeakCase { 48000, 1000, 3.0, 12 }, PeakCase { 96000, 20, 0.1, -12 },
                                           PeakCase { 192000, 20000, 1.7, 9 }, PeakCase { 44100, 20000, 0.1, 6 }),
                          peakCaseName);

TEST (ParametricEqualizer, HighPassIsThreeDecibelsDownAtItsFrequency)
{
    // Each pair is {sample rate, corner frequency}. -3.0103 dB is 20·log10(1/√2), the half-power
    // point.
    const double cases[][2] = { { 44100, 20 }, { 48000, 60 }, { 96000, 125 }, { 192000, 20 } };

    for (const auto& c : cases)
    {
        ParametricEqualizer equalizer;
        EqualizerSettings settings;
        settings.highPassMode = FilterOn;
        settings.highPassFrequency = c[1];
        settings.prepare (equalizer, c[0]);

        // Single-precision coefficients move a 20 Hz corner at 192 kHz by a few hundredths of a dB.
        EXPECT_NEAR (steadyToneGainDb (equalizer, c[1], c[0]), -3.0103, 0.05) << c[1] << " Hz at " << c[0];
    }
}

// A band at 0 dB must leave samples bit-identical even at the extreme frequencies and Qs. Both
// bands are checked together on channel 1.
TEST (ParametricEqualizer, ZeroDecibelBandIsBitExactWhateverItsFrequencyAndQ)
{
    for (double f : { 20.0, 1000.0, 21000.0 })
        for (double q : { 0.1, 3.0 })
        {
            ParametricEqualizer equalizer;
            EqualizerSettings settings;
            settings.modes[0] = settings.modes[1] = FilterOn;
            settings.gains[0] = settings.gains[1] = 0.0;
            settings.frequencies[0] = settings.frequencies[1] = f;
            settings.Qs[0] = settings.Qs[1] = q;
            settings.prepare (equalizer, 44100);

            const auto input = test::makeNoise (4096, 12);
            auto output = input;
            equalizer.processChannel (1, output.data(), 4096);
            EXPECT_EQ (output, input) << f << " Hz, Q " << q;
        }
}

// Band 0 is switched off for one block, and that block must pass unchanged. After switching back
// on, the output must equal a reference that was never switched. So the off block neither advanced
// nor reset the filter state.
TEST (ParametricEqualizer, BandSwitchedOffAndOnContinuesFromItsKeptState)
{
    ParametricEqualizer switched, reference;
    EqualizerSettings settings;
    settings.modes[0] = FilterOn;
    settings.prepare (switched, 44100);
    settings.prepare (reference, 44100);

    auto first = test::makeNoise (1000, 13), second = first;
    switched.processChannel (0, first.data(), 1000);
    reference.processChannel (0, second.data(), 1000);

    switched.setPeakBand (0, FilterOff, -2.5, 160, 1.2, 44100);
    const auto bypassed = test::makeNoise (1000, 14);
    auto passedThrough = bypassed;
    switched.processChannel (0, passedThrough.data(), 1000);
    EXPECT_EQ (passedThrough, bypassed);

    switched.setPeakBand (0, FilterOn, -2.5, 160, 1.2, 44100);
    auto third = test::makeNoise (1000, 15), thirdReference = third;
    switched.processChannel (0, third.data(), 1000);
    reference.processChannel (0, thirdReference.data(), 1000);
    EXPECT_EQ (third, thirdReference);
}

// The sub-bass section at subBassQ must reach its gain at the centre frequency within 0.02 dB for
// boosts and cuts. At 0 dB it must be bit-exact.
TEST (SubBassFilter, ReachesItsGainAtItsCentreAndPassesAtZeroDecibels)
{
    const PeakCase cases[] = { { 44100, 50, subBassQ, 9 }, { 48000, 100, subBassQ, -9 }, { 96000, 20, subBassQ, 4.5 } };

    for (const auto& c : cases)
    {
        juce::IIRFilter filter;
        filter.setCoefficients (makeSubBassSection (c.sampleRate, c.frequency, c.gainDb));
        const int length = (int) (2 * c.sampleRate);
        auto tone = test::makeSine (c.frequency, c.sampleRate, length);
        filter.processSamples (tone.data(), length);

        EXPECT_NEAR (test::toneGainDb (tone.data() + length / 2, length / 2, c.frequency, c.sampleRate, 0.5), c.gainDb, 0.02)
            << c.frequency << " Hz at " << c.sampleRate;
    }

    juce::IIRFilter unity;
    unity.setCoefficients (makeSubBassSection (44100, 50, 0));
    const auto input = test::makeNoise (4096, 16);
    auto output = input;
    unity.processSamples (output.data(), 4096);
    EXPECT_EQ (output, input);
}

// The expected values fit 0.5·10^(knob/2.25/20): ±9 gives ±4 dB on the side gain, about 0.7924 and
// 0.3155. -225 must give exactly 0 rather than a tiny positive gain.
TEST (StereoWidth, SideGainFollowsTheWidthKnob)
{
    EXPECT_EQ (sideGainForWidth (0.0, defaultWidthDivisor), 0.5);
    EXPECT_DOUBLE_EQ (sideGainForWidth (9.0, defaultWidthDivisor), 0.5 * std::pow (10.0, 0.2));
    EXPECT_DOUBLE_EQ (sideGainForWidth (-9.0, defaultWidthDivisor), 0.5 * std::pow (10.0, -0.2));
    EXPECT_NEAR (sideGainForWidth (-9.0, defaultWidthDivisor), 0.3155, 1e-4);
    EXPECT_NEAR (sideGainForWidth (9.0, defaultWidthDivisor), 0.7924, 1e-4);
    EXPECT_EQ (sideGainForWidth (-225.0, defaultWidthDivisor), 0.0);
}

// The output side difference l−r equals the input difference times twice the side gain. So its
// power ratio in dB is 20·log10(2g), which is +4 dB at knob 9, 0 dB at knob 0 and −4 dB at knob
// −9. The mid sum l+r must stay within 1e-6.
TEST (StereoWidth, ExtremesScaleTheSideSignalByFourDecibelsAndKeepTheMid)
{
    const auto left = test::makeNoise (2048, 17), right = test::makeNoise (2048, 18);

    for (double knob : { -9.0, 0.0, 9.0 })
    {
        juce::AudioBuffer<float> block (2, 2048);
        test::load (block, 0, left, 0, 2048);
        test::load (block, 1, right, 0, 2048);
        applyStereoWidth (juce::AudioSourceChannelInfo (&block, 0, 2048), sideGainForWidth (knob, defaultWidthDivisor));

        double sideIn = 0, sideOut = 0, midError = 0;
        for (int i = 0; i < 2048; ++i)
        {
            const double l = block.getSample (0, i), r = block.getSample (1, i);
            sideIn += std::pow (left[(size_t) i] - right[(size_t) i], 2.0);
            sideOut += std::pow (l - r, 2.0);
            midError = std::max (midError, std::abs ((l + r) - (left[(size_t) i] + right[(size_t) i])));
        }

        EXPECT_NEAR (10.0 * std::log10 (sideOut / sideIn), knob * 4.0 / 9.0, 1e-4) << "knob " << knob;
        EXPECT_LT (midError, 1e-6) << "knob " << knob;
    }
}

// At full width, a pair with identical channels must stay identical. One-channel and three-channel
// buffers must come back exactly as they went in.
TEST (StereoWidth, MonoPairStaysMonoAndOtherChannelCountsAreLeftAlone)
{
    const auto mono = test::makeNoise (1024, 19);
    juce::AudioBuffer<float> pair (2, 1024), single (1, 1024), three (3, 1024);
    for (int c = 0; c < 3; ++c)
        test::load (three, c, test::makeNoise (1024, 20 + (unsigned) c), 0, 1024);
    test::load (pair, 0, mono, 0, 1024);
    test::load (pair, 1, mono, 0, 1024);
    test::load (single, 0, mono, 0, 1024);
    juce::AudioBuffer<float> threeBefore (three);

    for (auto* block : { &pair, &single, &three })
        applyStereoWidth (juce::AudioSourceChannelInfo (block, 0, 1024), sideGainForWidth (9.0, defaultWidthDivisor));

    for (int i = 0; i < 1024; ++i)
    {
        ASSERT_EQ (pair.getSample (0, i), pair.getSample (1, i));
        ASSERT_EQ (single.getSample (0, i), mono[(size_t) i]);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ (three.getSample (c, i), threeBefore.getSample (c, i));
    }
}

} // namespace
} // namespace tavrel
