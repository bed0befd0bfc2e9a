/*
 * Unit tests of LoudnessMeter covering its K-weighting coefficients and frequency curves,
 * steady-tone readings, when readings first appear and how a reset behaves, gating and the edges
 * of its histogram, non-finite input, true peak, block shapes, channel handling and real-time
 * behaviour. Each test prepares a meter with initialize(block size, rate) and pushes audio through
 * calculate, either at exact sample positions via feedRange or in fixed blocks via feedMeter. It
 * then reads the meter's atomics directly or through readoutsOf. A reset is requested by setting
 * loudnessResetRequested, and the tests expect the next calculate to clear it. A readout with
 * nothing to show sits at floorReading.
 */
#include "processing/LoudnessMeter.h"
#include "support/AllocationCounter.h"
#include "support/LoudnessSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <limits>
#include <thread>

namespace tavrel
{
namespace
{

using test::feedMeter;
using test::readoutsOf;
using test::sineTone;

// The value every readout holds before its first reading, on silence, and for integrated loudness
// while nothing passes the gates.
constexpr double floorReading = -80.0;

void feedRange (LoudnessMeter& meter, juce::AudioBuffer<float>& signal, int start, int count)
{
    // Passes samples [start, start + count) as one calls worth of audio using the channel-info
    // offset. This lets a test stop exactly one sample before, or inside, a sub-block.
    meter.calculate (juce::AudioSourceChannelInfo (&signal, start, count));
}

juce::AudioBuffer<float> noise (int channels, int samples, int seed)
{
    // Seeded, so each run sees the same samples, uniform in [-0.3, 0.3).
    juce::Random random (seed);
    juce::AudioBuffer<float> signal (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            signal.setSample (c, i, random.nextFloat() * 0.6f - 0.3f);

    return signal;
}

// A buffer made of the given channels of another, in that order.
juce::AudioBuffer<float> channelsOf (const juce::AudioBuffer<float>& source, std::initializer_list<int> channels)
{
    juce::AudioBuffer<float> result ((int) channels.size(), source.getNumSamples());
    int destination = 0;

    // Channels may repeat: { 0, 0 } yields two identical copies of channel 0.
    for (int c : channels)
        result.copyFrom (destination++, 0, source, c, 0, source.getNumSamples());

    return result;
}

void measure (LoudnessMeter& meter, const juce::AudioBuffer<float>& signal, int blockSize)
{
    // Fixes the rate at 48 kHz and uses the same block size for both preparation and feeding.
    meter.initialize (blockSize, 48000.0);
    feedMeter (meter, signal, blockSize);
}

std::string rateName (double rate)
{
    return std::to_string ((int) rate);
}

//==============================================================================
// K-weighting coefficients

struct CoefficientTable
{
    double sampleRate;
    // Laid out b0 b1 b2 a1 a2 with a0 normalised to 1, as the denominator in responseDb assumes.
    float pre[5]; // b0 b1 b2 a1 a2
    float rlb[5];
};

void PrintTo (const CoefficientTable& c, std::ostream* os) { *os << c.sampleRate << " Hz"; }

class KWeightingTable : public testing::TestWithParam<CoefficientTable> {};

TEST_P (KWeightingTable, InstallsTheTabulatedCoefficients)
{
    const auto& table = GetParam();
    const auto k = LoudnessMeter::kWeightingCoefficients (table.sampleRate);

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        // EXPECT_FLOAT_EQ allows a difference of four units in the last place, so the designed
        // coefficients must match the table almost bit for bit.
        EXPECT_FLOAT_EQ (k.preFilter.coefficients[i], table.pre[i]);
        EXPECT_FLOAT_EQ (k.rlbFilter.coefficients[i], table.rlb[i]);
    }
}

INSTANTIATE_TEST_SUITE_P (
    LoudnessMeter, KWeightingTable,
    testing::Values (CoefficientTable { 48000.0,
                                        { 1.5351249f, -2.6916962f, 1.1983929f, -1.6906593f, 0.73248076f },
                                        { 1.0f, -2.0f, 1.0f, -1.9900475f, 0.99007225f } },
                     CoefficientTable { 44100.0,
                                        { 1.5308412f, -2.65098f, 1.1690791f, -1.6636552f, 0.7125954f },
                                        { 0.99956006f, -1.9991201f, 0.99956006f, -1.9891697f, 0.98919904f } }),
    [] (const auto& info) { return rateName (info.param.sampleRate); });

double responseDb (const juce::IIRCoefficients& k, double frequency, double sampleRate)
{
    // This z is e^(-jω), which is z⁻¹ on the unit circle. At 1 kHz and 48 kHz, ω is 2π/48.
    const auto z = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / sampleRate);
    const auto* c = k.coefficients;
    // H = (b0 + b1 z⁻¹ + b2 z⁻²) / (1 + a1 z⁻¹ + a2 z⁻²). The feedback coefficients therefore
    // enter with a plus sign.
    const auto h = ((double) c[0] + (double) c[1] * z + (double) c[2] * z * z) / (1.0 + (double) c[3] * z + (double) c[4] * z * z);
    return 20.0 * std::log10 (std::abs (h));
}

double kWeightingDb (double sampleRate, double frequency)
{
    const auto k = LoudnessMeter::kWeightingCoefficients (sampleRate);
    // Adding the two stages in dB gives the response of the two filters in cascade.
    return responseDb (k.preFilter, frequency, sampleRate) + responseDb (k.rlbFilter, frequency, sampleRate);
}

class KWeightingFormula : public testing::TestWithParam<double> {};

// Other rates design their own filters: they must trace the same curve as the 48 kHz table,
// within a few hundredths of a dB where programme energy lies.
TEST_P (KWeightingFormula, FollowsTheTabulatedCurve)
{
    const double rate = GetParam();
    const auto k = LoudnessMeter::kWeightingCoefficients (rate);
    // Guards against a rate that simply reuses the 48 kHz table: its first coefficient must
    // differ.
    EXPECT_NE (k.preFilter.coefficients[0], LoudnessMeter::kWeightingCoefficients (48000.0).preFilter.coefficients[0]);

    for (double f : { 20.0, 40.0, 100.0, 200.0, 500.0, 1000.0, 1500.0, 2000.0, 4000.0, 8000.0, 12000.0, 16000.0, 20000.0 })
    {
        SCOPED_TRACE (f);
        // The match is looser below 100 Hz (0.25 dB) than above it (0.06 dB).
        EXPECT_NEAR (kWeightingDb (rate, f), kWeightingDb (48000.0, f), f < 100.0 ? 0.25 : 0.06);
    }

    EXPECT_NEAR (kWeightingDb (rate, 20000.0), 4.0, 0.01);  // the shelf's +4 dB
    EXPECT_NEAR (kWeightingDb (rate, 37.5), -6.02, 0.05);   // Q 0.5: two coincident poles, -6 dB at the corner
}

INSTANTIATE_TEST_SUITE_P (LoudnessMeter, KWeightingFormula, testing::Values (96000.0, 88200.0, 192000.0),
                          [] (const auto& info) { return rateName (info.param); });

//==============================================================================
// Steady tones: the reading of a level, and one channel against two

struct SteadyToneCase
{
    double sampleRate;
    int channels;
    double expectedLufs;
};

void PrintTo (const SteadyToneCase& c, std::ostream* os) { *os << c.sampleRate << " Hz, " << c.channels << " channel(s)"; }

class LoudnessMeterSteadyTone : public testing::TestWithParam<SteadyToneCase> {};

TEST_P (LoudnessMeterSteadyTone, ReadsTheLevelOfA997HzSineAtMinus20dBFS)
{
    // The structured binding copies the three fields of the case.
    const auto [rate, channels, expected] = GetParam();
    LoudnessMeter meter;
    meter.initialize (512, rate);
    // A 3 s, 997 Hz tone at -20 dBFS in every channel.
    feedMeter (meter, sineTone (channels, rate, 997.0, { { 3.0, -20.0 } }), 512);

    const auto r = readoutsOf (meter);
    EXPECT_NEAR (r.shortTerm, expected, 0.05);
    EXPECT_NEAR (r.momentary, expected, 0.05);
    EXPECT_NEAR (r.maxShortTerm, expected, 0.05);
    EXPECT_NEAR (r.integrated, expected, 0.06); // quantised to its 0.1-LU bin
    EXPECT_NEAR (r.maxTruePeak, -20.0, 0.05);
    // Every fed sample counts since initialize: 144000 at 48 kHz.
    EXPECT_EQ (r.samplesSinceReset, 3.0 * rate);
}

INSTANTIATE_TEST_SUITE_P (LoudnessMeter, LoudnessMeterSteadyTone,
                          testing::Values (SteadyToneCase { 48000.0, 2, -20.0 }, SteadyToneCase { 48000.0, 1, -23.01 },
                                           SteadyToneCase { 44100.0, 2, -20.0 }, SteadyToneCase { 44100.0, 1, -23.01 },
                                           SteadyToneCase { 96000.0, 2, -20.0 }, SteadyToneCase { 96000.0, 1, -23.01 }),
                          [] (const auto& info)
                          { return rateName (info.param.sampleRate) + (info.param.channels == 1 ? "Mono" : "Stereo"); });

TEST (LoudnessMeter, TwoIdenticalChannelsRead3Point01dBAboveOne)
{
    // Four seconds of mono noise at 48 kHz, measured in 10 ms blocks of 480 samples.
    const auto mono = noise (1, 48000 * 4, 7);
    LoudnessMeter one, two;
    measure (one, mono, 480);
    measure (two, channelsOf (mono, { 0, 0 }), 480);

    // 3.0103 dB: twice the power in the channel sum.
    const double threeDb = 10.0 * std::log10 (2.0);
    EXPECT_NEAR (two.momentaryLoudness.load() - one.momentaryLoudness.load(), threeDb, 1e-9);
    EXPECT_NEAR (two.shortTermLoudness.load() - one.shortTermLoudness.load(), threeDb, 1e-9);
    EXPECT_NEAR (two.maxMomentaryLoudness.load() - one.maxMomentaryLoudness.load(), threeDb, 1e-9);
    // Looser than the other checks because integrated loudness is quantised to its 0.1-LU bins.
    EXPECT_NEAR (two.integratedLoudness.load() - one.integratedLoudness.load(), threeDb, 0.1);
    // Duplicating a channel adds no sample or intersample peak, so the maximum true peak is
    // identical.
    EXPECT_EQ (two.maxTruePeak.load(), one.maxTruePeak.load());
}

//==============================================================================
// Timing: sub-blocks, first readings, reset semantics

class LoudnessMeterTiming : public testing::TestWithParam<double> {};

TEST_P (LoudnessMeterTiming, ReadsNothingUntilTheFirstSubBlockAndGatesFromTheFifth)
{
    const double rate = GetParam();
    const int subBlock = (int) (0.1 * rate);
    auto tone = sineTone (2, rate, 1000.0, { { 1.0, -20.0 } });
    // The reading of a full window of this stereo tone. Each channel's -20 dBFS sine has a mean
    // square 3.01 dB lower, and the two channels add that back. What is left is the filter's gain
    // at 1 kHz and the -0.691 offset of BS.1770.
    const double steady = -20.0 + kWeightingDb (rate, 1000.0) - 0.691;

    LoudnessMeter meter;
    meter.initialize (512, rate);
    // A freshly initialised meter starts with a reset pending, and the first calculate consumes
    // it.
    EXPECT_TRUE (meter.loudnessResetRequested.load());

    // Stops one sample short of the first sub-block boundary.
    feedRange (meter, tone, 0, subBlock - 1);
    EXPECT_FALSE (meter.loudnessResetRequested.load());
    auto r = readoutsOf (meter);
    EXPECT_EQ (r.samplesSinceReset, subBlock - 1);

    for (double readout : { r.momentary, r.maxMomentary, r.shortTerm, r.maxShortTerm, r.integrated })
        EXPECT_EQ (readout, floorReading);

    EXPECT_NEAR (r.maxTruePeak, -20.0, 0.05); // the true peak follows every block

    // This single sample completes the first sub-block. The windows read as if the rest were zero:
    // momentary is 10·log10(1/4) = -6.02 dB low and short-term 10·log10(1/30) ≈ -14.77 dB low.
    feedRange (meter, tone, subBlock - 1, 1);
    r = readoutsOf (meter);
    EXPECT_NEAR (r.momentary, steady - 6.02, 0.03);                            // one of four sub-blocks
    EXPECT_NEAR (r.shortTerm, steady + 10.0 * std::log10 (1.0 / 30.0), 0.03); // one of thirty
    EXPECT_EQ (r.integrated, floorReading);

    // Brings the total to four sub-blocks, which fills the momentary window.
    feedRange (meter, tone, subBlock, 3 * subBlock);
    EXPECT_NEAR (meter.momentaryLoudness.load(), steady, 0.03);
    EXPECT_EQ (meter.integratedLoudness.load(), floorReading) << "four sub-blocks are not more than 400 ms";

    feedRange (meter, tone, 4 * subBlock, subBlock - 1);
    EXPECT_EQ (meter.integratedLoudness.load(), floorReading);
    // The end of the fifth sub-block gives the first integrated reading. The margin of 0.051
    // allows for the 0.1-LU bin.
    feedRange (meter, tone, 5 * subBlock - 1, 1);
    EXPECT_NEAR (meter.integratedLoudness.load(), steady, 0.051);
}

INSTANTIATE_TEST_SUITE_P (LoudnessMeter, LoudnessMeterTiming, testing::Values (44100.0, 48000.0),
                          [] (const auto& info) { return rateName (info.param); });

TEST (LoudnessMeter, ResetRestartsTheReadoutsButNotTheWindows)
{
    constexpr double rate = 48000.0;
    constexpr int subBlock = 4800;
    auto tone = sineTone (2, rate, 1000.0, { { 2.0, -10.0 }, { 4.0, -20.0 }, { 1.0, -20.0 } });
    // 289234 % 4800 is 1234, so the reset falls 1234 samples into a sub-block.
    const int resetAt = 6 * 48000 + 1234; // inside a sub-block

    LoudnessMeter meter;
    meter.initialize (1024, rate);
    feedRange (meter, tone, 0, resetAt);
    // Confirms that the first 2 s at -10 dBFS raised the maximum before the reset.
    ASSERT_NEAR (meter.maxMomentaryLoudness.load(), -10.0, 0.1);

    meter.loudnessResetRequested = true;
    feedRange (meter, tone, resetAt, 100);
    auto r = readoutsOf (meter);
    EXPECT_FALSE (meter.loudnessResetRequested.load());
    EXPECT_EQ (r.samplesSinceReset, 100.0);

    for (double readout : { r.momentary, r.maxMomentary, r.shortTerm, r.maxShortTerm, r.integrated })
        EXPECT_EQ (readout, floorReading);

    EXPECT_NEAR (r.maxTruePeak, -20.0, 0.05) << "the maximum restarts from the audio after the reset";

    // The next sub-block ends: momentary and short-term carry on over audio from before the
    // reset (the last 3 s are all at -20), and the maxima restart from there.
    int position = resetAt + 100;
    // 4800 - 1234 - 100 = 3466 samples reach the boundary at sample 292800 = 61 · 4800.
    const int toBoundary = subBlock - (resetAt % subBlock) - 100;
    feedRange (meter, tone, position, toBoundary);
    position += toBoundary;
    r = readoutsOf (meter);
    EXPECT_NEAR (r.momentary, -20.0, 0.05);
    EXPECT_NEAR (r.shortTerm, -20.0, 0.05);
    EXPECT_NEAR (r.maxMomentary, -20.0, 0.05);
    EXPECT_NEAR (r.maxShortTerm, -20.0, 0.05);
    EXPECT_EQ (r.integrated, floorReading);

    // Integrated loudness only from the fifth sub-block that ends after the reset.
    feedRange (meter, tone, position, 3 * subBlock);
    position += 3 * subBlock;
    EXPECT_EQ (meter.integratedLoudness.load(), floorReading);
    // The fifth sub-block after the reset gives the first integrated reading, from audio at -20
    // only.
    feedRange (meter, tone, position, subBlock);
    EXPECT_NEAR (meter.integratedLoudness.load(), -20.0, 0.06);
}

TEST (LoudnessMeter, SilenceKeepsEveryReadoutAtTheFloor)
{
    juce::AudioBuffer<float> silence (2, 48000 * 5);
    silence.clear(); // flagged silent as well as zero

    LoudnessMeter meter;
    measure (meter, silence, 480);

    const auto r = readoutsOf (meter);

    // Includes the true peak: silence must leave it at the floor rather than at the logarithm of
    // zero.
    for (double readout : { r.maxTruePeak, r.momentary, r.maxMomentary, r.shortTerm, r.maxShortTerm, r.integrated })
        EXPECT_EQ (readout, floorReading);

    // Silence still counts: 240000 samples.
    EXPECT_EQ (r.samplesSinceReset, 48000.0 * 5);
}

//==============================================================================
// Gating and the histogram's edges

// A steady 1 kHz stereo tone at 48 kHz (exactly 48 samples a cycle, so every sub-block holds the
// same energy) scaled to read a given momentary loudness.
juce::AudioBuffer<float> toneAtLoudness (double lufs, double seconds)
{
    constexpr double rate = 48000.0;
    const double referenceLufs = -20.0 + kWeightingDb (rate, 1000.0) - 0.691;
    // referenceLufs is what a -20 dBFS tone reads, so the level is shifted by the difference.
    // Asking for referenceLufs gives exactly -20 dBFS.
    return sineTone (2, rate, 1000.0, { { seconds, lufs - referenceLufs - 20.0 } });
}

struct GatingCase
{
    const char* name;
    double momentaryLufs;
    double expectedIntegrated;
};

void PrintTo (const GatingCase& c, std::ostream* os) { *os << c.name; }

class LoudnessMeterGating : public testing::TestWithParam<GatingCase> {};

TEST_P (LoudnessMeterGating, IntegratesTheBlocksAboveTheGates)
{
    const auto& param = GetParam();
    LoudnessMeter meter;
    measure (meter, toneAtLoudness (param.momentaryLufs, 3.0), 480);

    // Checks that the tone reads the momentary loudness asked for before the gating result is
    // judged.
    ASSERT_NEAR (meter.momentaryLoudness.load(), param.momentaryLufs, 0.002) << "calibration";
    // 1e-6 demands exactly a bin value. For example, -23.04 LUFS must read -23.0 and -0.04 must
    // read 0.0.
    EXPECT_NEAR (meter.integratedLoudness.load(), param.expectedIntegrated, 1e-6);
}

INSTANTIATE_TEST_SUITE_P (
    LoudnessMeter, LoudnessMeterGating,
    testing::Values (GatingCase { "JustBelowTheAbsoluteGateStaysOut", -70.02, -80.0 },
                     GatingCase { "Minus69Point96EntersBin700", -69.96, -70.0 },
                     GatingCase { "RelativeGateBelowTheHistogramReadsMinus70", -66.0, -70.0 },
                     GatingCase { "QuantisedToItsBin", -23.04, -23.0 },
                     GatingCase { "TopBin", -0.04, 0.0 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Loud float material (bypass) reaches loudness at and above 0 LUFS: it must read its own
// level, never a quiet bin found by its magnitude, never outside the histogram, never NaN.
class LoudnessMeterAboveTheHistogram : public testing::TestWithParam<double> {};

TEST_P (LoudnessMeterAboveTheHistogram, ReadsTheTrueIntegratedLoudness)
{
    const double lufs = GetParam();
    LoudnessMeter meter;
    measure (meter, toneAtLoudness (lufs, 3.0), 480);

    const auto r = readoutsOf (meter);
    // Each readout, integrated included, must match to 0.002, so a level above the histogram's
    // range is not quantised to a bin.
    EXPECT_NEAR (r.momentary, lufs, 0.002);
    EXPECT_NEAR (r.maxMomentary, lufs, 0.002);
    EXPECT_NEAR (r.shortTerm, lufs, 0.002);
    EXPECT_NEAR (r.integrated, lufs, 0.002);
}

// +3: above the top bin; +10: the gate falls in bin 0 (no bin above it); +30: the gate lies
// above 0 LUFS; +80: a magnitude beyond the 750 bins.
INSTANTIATE_TEST_SUITE_P (LoudnessMeter, LoudnessMeterAboveTheHistogram, testing::Values (0.0, 3.0, 10.0, 30.0, 80.0),
                          [] (const auto& info) { return "Plus" + std::to_string ((int) info.param) + "Lufs"; });

TEST (LoudnessMeter, LoudAndInRangeBlocksIntegrateTogether)
{
    // 10 s at -3 LUFS (bin 30), then 10 s at +6 LUFS (above the bins): all lie above the
    // relative gate. Gated: 96 quiet blocks (from the fifth sub-block on), three that straddle
    // the change (3:1, 2:2 and 1:3 sub-blocks) and 97 loud ones.
    LoudnessMeter meter;
    // measure initialises the meter and feeds the quiet part. feedMeter then carries on with no
    // new initialize, so both parts share one measurement.
    measure (meter, toneAtLoudness (-3.0, 10.0), 480);
    feedMeter (meter, toneAtLoudness (6.0, 10.0), 480);

    // The linear powers of -3 LUFS and +6 LUFS.
    const double quiet = std::pow (10.0, -0.3), loud = std::pow (10.0, 0.6);
    // The straddling blocks hold 0.75 + 0.5 + 0.25 = 1.5 blocks of each level. This gives 96 + 1.5
    // quiet, 97 + 1.5 loud and 196 gated blocks in all.
    const double expected = 10.0 * std::log10 ((97.5 * quiet + 98.5 * loud) / 196.0);
    EXPECT_NEAR (meter.integratedLoudness.load(), expected, 0.01);
}

TEST (LoudnessMeter, NonFiniteSamplesNeitherPoisonTheReadoutsNorLockUpTheFilters)
{
    constexpr double rate = 48000.0;
    auto tone = sineTone (2, rate, 1000.0, { { 8.0, -20.0 } });
    // Sample 96017, just after 2 s.
    const int at = 2 * 48000 + 17;
    tone.setSample (0, at, std::numeric_limits<float>::quiet_NaN());
    tone.setSample (1, at + 5, std::numeric_limits<float>::infinity());
    tone.setSample (0, at + 9, -std::numeric_limits<float>::infinity());
    // Finite, but its square overflows a float.
    tone.setSample (1, at + 11, 3.0e38f);

    LoudnessMeter meter;
    meter.initialize (512, rate);
    bool allFinite = true;

    feedMeter (meter, tone, 512, [&] (int fed)
    {
        const auto r = readoutsOf (meter);

        // Checked after every block, so even a readout that is non-finite only for a moment fails
        // the test.
        for (double readout : { r.maxTruePeak, r.momentary, r.maxMomentary, r.shortTerm, r.maxShortTerm, r.integrated })
            allFinite = allFinite && std::isfinite (readout);

        // Requests the reset in the block that crosses 5 s. The final readings then cover only
        // clean audio and show that the filters have recovered.
        if (fed >= 5 * 48000 && fed < 5 * 48000 + 512)
            meter.loudnessResetRequested = true; // 3 s after the disturbance
    });

    EXPECT_TRUE (allFinite);
    const auto r = readoutsOf (meter);
    EXPECT_NEAR (r.momentary, -20.0, 0.05);
    EXPECT_NEAR (r.shortTerm, -20.0, 0.05);
    EXPECT_NEAR (r.integrated, -20.0, 0.06);
    EXPECT_NEAR (r.maxTruePeak, -20.0, 0.05);
}

//==============================================================================
// True peak

juce::AudioBuffer<float> quarterRateSine (double rate, double amplitudeDb, double seconds)
{
    return sineTone (1, rate, rate / 4.0, { { seconds, amplitudeDb } }, 45.0); // samples at +-0.707 of the peak
}

TEST (LoudnessMeter, TruePeakOnlyInTheSecondChannelCounts)
{
    // A peak of -6 dBFS, with its samples near -9 dBFS.
    const auto peak = quarterRateSine (48000.0, -6.0, 0.5);
    juce::AudioBuffer<float> stereo (2, peak.getNumSamples());
    stereo.clear();
    // Only channel 1 carries the tone. Channel 0 stays silent.
    stereo.copyFrom (1, 0, peak, 0, 0, peak.getNumSamples());

    LoudnessMeter meter;
    measure (meter, stereo, 512);

    // The window from -6.4 to -5.8 matches the Tech 3341 tolerance around -6 dBTP.
    EXPECT_GE (meter.maxTruePeak.load(), -6.4);
    EXPECT_LE (meter.maxTruePeak.load(), -5.8);
}

TEST (LoudnessMeter, IntersamplePeaksAboveFullScaleReadAbove0dBTP)
{
    const auto tone = quarterRateSine (44100.0, 2.28, 0.5); // samples reach only 0.92
    ASSERT_LT (tone.getMagnitude (0, tone.getNumSamples()), 0.93f);

    LoudnessMeter meter;
    meter.initialize (441, 44100.0);
    feedMeter (meter, tone, 441);

    // The amplitude is 2.28 dB, and the reading must fall between 1.8 and 2.48 dBTP.
    EXPECT_GT (meter.maxTruePeak.load(), 1.8);
    EXPECT_LE (meter.maxTruePeak.load(), 2.48);
}

TEST (LoudnessMeter, AOneChannelBlockIgnoresTheOversamplersSecondChannel)
{
    // A loud second channel passes the oversampler first; after a reset only mono blocks at
    // -30 dBFS follow, and the stale second channel of the upsampled block must not count.
    juce::AudioBuffer<float> loud (2, 4096);
    loud.clear();
    // Channel 1 holds a -1 dB quarter-rate sine for one 4096-sample block. Channel 0 stays silent.
    loud.copyFrom (1, 0, quarterRateSine (48000.0, -1.0, 4096 / 48000.0), 0, 0, 4096);

    LoudnessMeter meter;
    measure (meter, loud, 4096);
    meter.loudnessResetRequested = true;
    // One second of -30 dB mono tone in 256-sample blocks, all after the reset.
    feedMeter (meter, quarterRateSine (48000.0, -30.0, 1.0), 256);

    // A stale -1 dB second channel would read about 29 dB high here.
    EXPECT_NEAR (meter.maxTruePeak.load(), -30.0, 0.3);
}

//==============================================================================
// Block shapes

void expectSameReadouts (const LoudnessMeter& a, const LoudnessMeter& b)
{
    const auto x = readoutsOf (a);
    const auto y = readoutsOf (b);
    // The filters snap tiny states to zero at block ends, so the last digits may differ.
    EXPECT_NEAR (x.maxTruePeak, y.maxTruePeak, 1e-6);
    EXPECT_NEAR (x.momentary, y.momentary, 1e-6);
    EXPECT_NEAR (x.maxMomentary, y.maxMomentary, 1e-6);
    EXPECT_NEAR (x.shortTerm, y.shortTerm, 1e-6);
    EXPECT_NEAR (x.maxShortTerm, y.maxShortTerm, 1e-6);
    EXPECT_NEAR (x.integrated, y.integrated, 1e-6);
    // The sample count must match exactly. Only the levels may differ in their last digits.
    EXPECT_EQ (x.samplesSinceReset, y.samplesSinceReset);
}

class LoudnessMeterBlockLength : public testing::TestWithParam<int> {};

// Blocks longer than the prepared size are measured in prepared-size pieces: the same
// readings as blocks of the prepared size, and no write past the oversampler's buffers.
TEST_P (LoudnessMeterBlockLength, ReadsTheSameWhateverTheBlockLength)
{
    // Three seconds plus 77 samples, so most of the block lengths end in a partial block.
    const auto signal = noise (2, 48000 * 3 + 77, 3);
    LoudnessMeter reference, meter;
    reference.initialize (256, 48000.0);
    meter.initialize (256, 48000.0);
    feedMeter (reference, signal, 256);
    feedMeter (meter, signal, GetParam());
    expectSameReadouts (meter, reference);
}

// Covers a single sample, 100 samples, one more than the prepared 256, one sub-block, and the
// whole signal in one call.
INSTANTIATE_TEST_SUITE_P (LoudnessMeter, LoudnessMeterBlockLength, testing::Values (1, 100, 257, 4800, 48000 * 3 + 77),
                          [] (const auto& info) { return std::to_string (info.param) + "Samples"; });

TEST (LoudnessMeter, MeasuresOnlyTheFirstTwoChannels)
{
    // The third channel holds independent noise that must leave no trace.
    const auto three = noise (3, 48000 * 2, 5);
    LoudnessMeter a, b;
    measure (a, three, 512);
    measure (b, channelsOf (three, { 0, 1 }), 512);
    expectSameReadouts (a, b);
}

TEST (LoudnessMeter, MeasuresNothingBeforeInitialize)
{
    auto signal = noise (2, 1000, 9);
    LoudnessMeter meter;
    // calculate runs on a meter that has never been initialised.
    meter.calculate (juce::AudioSourceChannelInfo (&signal, 0, 1000));
    // The true peak must stay at the floor and no sample may be counted.
    EXPECT_EQ (meter.maxTruePeak.load(), floorReading);
    EXPECT_EQ (meter.samplesSinceReset.load(), 0.0);
}

//==============================================================================
// Real-time behaviour

TEST (LoudnessMeter, CalculateNeverAllocates)
{
    auto stereo = noise (2, 48000, 11);
    auto mono = noise (1, 48000, 12);
    LoudnessMeter meter;
    meter.initialize (512, 48000.0);

    // The counter is made only after initialize. The test expects it to report zero after the
    // loop.
    test::AllocationCounter counter;

    // Three passes, each with a reset request, a 48000-sample block far longer than the prepared
    // 512, a mono block and a block at an offset.
    for (int i = 0; i < 3; ++i)
    {
        meter.loudnessResetRequested = true;
        feedRange (meter, stereo, 0, 48000); // longer than prepared, through gating
        feedRange (meter, mono, 0, 512);
        feedRange (meter, stereo, 100, 300);
    }

    EXPECT_EQ (counter.count(), 0);
}

// Built with TAVREL_THREAD_SANITIZER this shows that the reset request and the readouts are
// exchanged without a data race while another thread measures.
TEST (LoudnessMeter, ResetRequestsAndReadoutsCrossThreadsWhileMeasuring)
{
    auto signal = noise (2, 4800, 13);
    LoudnessMeter meter;
    meter.initialize (480, 48000.0);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        while (! stop.load())
        {
            // Ten 480-sample blocks cover the whole 4800-sample signal.
            for (int start = 0; start < 4800; start += 480)
                feedRange (meter, signal, start, 480);

            blocks += 10;
        }
    });

    double sum = 0.0;

    // Runs at least 200 times and until the audio thread has counted at least 200 blocks, so
    // requests and reads overlap with measuring.
    for (int i = 0; i < 200 || blocks.load() < 200; ++i)
    {
        meter.loudnessResetRequested = true;
        const auto r = readoutsOf (meter);
        // The sum only uses the readouts. Its one check is that every value stayed finite.
        sum += r.shortTerm + r.maxTruePeak + r.integrated + r.samplesSinceReset;
        std::this_thread::yield();
    }

    stop = true;
    audio.join();
    EXPECT_TRUE (std::isfinite (sum));

    // After the join, one more calculate must consume the last request the loop left.
    feedRange (meter, signal, 0, 480);
    EXPECT_FALSE (meter.loudnessResetRequested.load());
}

} // namespace
} // namespace tavrel
