/*
 * Tests Limiter through the shared prepare and process helpers. It covers look-ahead per rate and
 * which modes delay the signal, the soft stage's static knee, and the hard stage's true-peak
 * ceiling including intersample peaks. It also checks the release table, the mode flags, public
 * fields written between or during blocks, the per-sample gain records with their per-block
 * minima, over-length blocks, allocation-free processing and concurrent writes. Each test builds a
 * fresh Limiter, and knob lists are given in the order input gain dB, release position, soft
 * threshold dB, ceiling dB.
 */
#include "processing/Limiter.h"
#include "processing/LimiterTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace tavrel
{
namespace
{

using test::LimiterKnobs;
using test::decibelsOf;
using test::prepareLimiter;
using test::processBlock;
using test::processInBlocks;

// Labels modes in traces; values outside the enum, such as the cast 7 below, print as "Other".
const char* modeName (LimiterMode mode)
{
    switch (mode)
    {
        case LimiterOff:  return "Off";
        case LimiterSoft: return "Soft";
        case LimiterHard: return "Hard";
        case LimiterDual: return "Dual";
    }

    return "Other";
}

// Goes through float, so the expected value matches juce::Decibels' single-precision result; -1 dB
// gives about 0.891.
double ceilingGain (double ceilingDb)
{
    return juce::Decibels::decibelsToGain ((float) ceilingDb);
}

//==============================================================================
// Look-ahead

struct RateCase
{
    double sampleRate;
    // Expected delay in samples that the limiter must report for this rate.
    int lookAheadSamples;
};

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.sampleRate << " Hz, look-ahead " << c.lookAheadSamples;
}

// Truncates the rate to an integer for the instance name, for example "At44100Hz".
std::string rateCaseName (const testing::TestParamInfo<RateCase>& info)
{
    return "At" + std::to_string ((int) info.param.sampleRate) + "Hz";
}

class LimiterLookAhead : public testing::TestWithParam<RateCase> {};

TEST_P (LimiterLookAhead, FollowsTheTableAndDelaysOnlyThroughTheHardStage)
{
    // The expected values follow the table's comment with the sum truncated. At 48 kHz, 0.2 ms is
    // 9.6 samples, rounded up to 10; adding 20.5 gives 30.5, which the table lists as 30.
    const auto [sampleRate, lookAhead] = GetParam();
    const struct { LimiterMode mode; int delay; } cases[] = {
        { LimiterOff, 0 }, { LimiterSoft, 0 }, { LimiterHard, lookAhead }, { LimiterDual, lookAhead }
    };

    for (const auto& [mode, delay] : cases)
    {
        SCOPED_TRACE (modeName (mode));
        Limiter limiter;
        // Blocks shorter than the look-ahead, so the delay spans several of them.
        prepareLimiter (limiter, mode, sampleRate, 16);
        ASSERT_EQ (limiter.getLookAheadSamples(), lookAhead);

        juce::AudioBuffer<float> audio (2, 160);
        audio.clear();
        // Impulses of opposite sign at different positions on each channel show that the channels
        // stay separate and are not swapped. At 0.25 they are quiet enough to come through at
        // exactly their own value.
        audio.setSample (0, 5, 0.25f);
        audio.setSample (1, 7, -0.25f);
        processInBlocks (limiter, audio, 16);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            ASSERT_EQ (audio.getSample (0, i), i == 5 + delay ? 0.25f : 0.0f) << "sample " << i;
            ASSERT_EQ (audio.getSample (1, i), i == 7 + delay ? -0.25f : 0.0f) << "sample " << i;
        }
    }
}

TEST_P (LimiterLookAhead, HoldsAnIsolatedFullScalePeakOnTheCeiling)
{
    const auto [sampleRate, lookAhead] = GetParam();

    for (const auto mode : { LimiterHard, LimiterDual })
    {
        SCOPED_TRACE (modeName (mode));
        Limiter limiter;
        // The ceiling of -1 dB is set explicitly, with a 0 dB soft threshold and the input gain at
        // 0 dB.
        prepareLimiter (limiter, mode, sampleRate, 64, { 0.0, 8.0, 0.0, -1.0 });

        juce::AudioBuffer<float> audio (1, 256);
        audio.clear();
        audio.setSample (0, 100, 1.0f);
        processInBlocks (limiter, audio, 64);

        // Within 0.05 dB: above 100 kHz the 1-microsecond attack takes more than one sample.
        EXPECT_NEAR (decibelsOf (audio.getSample (0, 100 + lookAhead)), -1.0, 0.05);
        // The held peak must be the loudest sample of the whole output, so nothing before or after
        // it overshoots.
        EXPECT_EQ (audio.getMagnitude (0, 0, audio.getNumSamples()), audio.getSample (0, 100 + lookAhead));
    }
}

// 44.1 to 192 kHz: 0.2 ms up to whole samples plus half the upsampler's 41-sample latency.
// Below about 20 kHz that formula gives less than the detector's own 24-sample delay and is
// lengthened to it.
INSTANTIATE_TEST_SUITE_P (Limiter, LimiterLookAhead,
                          testing::Values (RateCase { 8000.0, 24 }, RateCase { 11025.0, 24 },
                                           RateCase { 16000.0, 24 }, RateCase { 22050.0, 25 },
                                           RateCase { 44100.0, 29 }, RateCase { 48000.0, 30 },
                                           RateCase { 88200.0, 38 }, RateCase { 96000.0, 40 },
                                           RateCase { 176400.0, 56 }, RateCase { 192000.0, 59 }),
                          rateCaseName);

TEST (LimiterLookAhead, DetectorDelayIsWhereTheUpsamplerShowsAnImpulse)
{
    // JUCE's oversampler at order 3 (8x) with the half-band equiripple FIR; the same settings are
    // assumed to match the limiter's own upsampler.
    juce::dsp::Oversampling<float> upsampler (1, 3, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple,
                                              false, false);
    upsampler.initProcessing (64);
    juce::AudioBuffer<float> impulse (1, 64);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);

    const auto upsampled = upsampler.processSamplesUp (juce::dsp::AudioBlock<float> (impulse));
    const float* stream = upsampled.getChannelPointer (0);
    // The index is in upsampled samples; dividing it by 8 gives the base-rate delay that must
    // equal truePeakDetectorDelay.
    const auto peakIndex = std::max_element (stream, stream + upsampled.getNumSamples()) - stream;

    EXPECT_EQ (peakIndex / 8, Limiter::truePeakDetectorDelay);

    Limiter limiter;
    prepareLimiter (limiter, LimiterHard, 44100.0, 512);
    // The latency checked here is the 41 that the look-ahead formula halves.
    EXPECT_EQ (limiter.getUpsamplerLatency(), 41.0);
}

//==============================================================================
// Off mode, soft stage

TEST (LimiterOff, PassesSamplesWithoutDelayAndClampsThemToFullScale)
{
    // Cases cover values inside, at and beyond full scale, plus master gains that push a sample
    // over. For example, -18 dB on -9 gives about -1.13, which is clamped to -1, while -6 dB on
    // 1.8 gives about 0.90 and passes unchanged.
    const struct { double masterDb; float input; } cases[] = {
        { 0.0, 0.5f }, { 0.0, -0.999f }, { 0.0, 1.0f }, { 0.0, -1.0f }, { 0.0, 1.5f }, { 0.0, -2.0f },
        { 6.0, 0.25f }, { 6.0, 0.75f }, { -6.0, 1.8f }, { -18.0, -9.0f }
    };

    for (const auto& [masterDb, input] : cases)
    {
        SCOPED_TRACE ("master " + std::to_string (masterDb) + " dB, input " + std::to_string (input));
        Limiter limiter;
        prepareLimiter (limiter, LimiterOff, 48000.0, 8, { masterDb });

        juce::AudioBuffer<float> audio (1, 8);
        audio.clear();
        audio.setSample (0, 3, input);
        processBlock (limiter, audio, 0, 8);

        const double gain = juce::Decibels::decibelsToGain ((float) masterDb);
        EXPECT_FLOAT_EQ (audio.getSample (0, 3), (float) juce::jlimit (-1.0, 1.0, input * gain));
        // The neighbouring samples stay zero, which shows there is no delay and no smearing in Off
        // mode.
        EXPECT_EQ (audio.getMagnitude (0, 0, 3), 0.0f);
        EXPECT_EQ (audio.getMagnitude (0, 4, 4), 0.0f);
    }
}

struct SoftCase
{
    double levelDb;
    double expectedGainDb;
};

// Soft threshold -4 dB: knee from -7 to -1 dB, gain -(level + 7)^2 / 12 dB in it, and the level
// pulled down to -4 dB above it.
TEST (LimiterSoftStage, StaticGainAtSteadyLevels)
{
    // The pairs straddle both knee edges. At -7.01 dB the gain is still 0, and at -4 dB it is
    // -(3^2)/12 = -0.75. At -1.001 dB the knee gives about -2.999, and at -0.999 dB the line gives
    // -4 + 0.999 = -3.001, so the two curves meet near -3 dB.
    const SoftCase cases[] = {
        { -20.0, 0.0 }, { -7.01, 0.0 }, { -6.0, -1.0 / 12.0 }, { -4.0, -0.75 }, { -2.0, -25.0 / 12.0 },
        { -1.001, -(5.999 * 5.999) / 12.0 }, { -0.999, -3.001 }, { 0.0, -4.0 }, { 3.0, -7.0 }, { 6.0, -10.0 }
    };
    const double sampleRate = 48000.0;

    for (const auto& [levelDb, expectedGainDb] : cases)
    {
        SCOPED_TRACE ("level " + std::to_string (levelDb) + " dB");
        Limiter limiter;
        prepareLimiter (limiter, LimiterSoft, sampleRate, 480);

        const float level = (float) std::pow (10.0, levelDb / 20.0);
        // A quarter of a second of constant level lets the envelope settle before the last sample
        // is read.
        juce::AudioBuffer<float> audio (1, 12000);
        juce::FloatVectorOperations::fill (audio.getWritePointer (0), level, audio.getNumSamples());
        processInBlocks (limiter, audio, 480);

        // The gain record holds only the last block, and its final entry is the settled gain.
        const double gain = limiter.getSoftGain (0).back();
        EXPECT_NEAR (decibelsOf (gain), expectedGainDb, 1e-4);
        EXPECT_FLOAT_EQ (audio.getSample (0, audio.getNumSamples() - 1), (float) (level * gain));
        EXPECT_DOUBLE_EQ (limiter.softGainMin[0], gain); // the gain only falls while the level settles
        // Soft mode leaves the hard stage off, so its minimum stays at no reduction.
        EXPECT_EQ (limiter.hardGainMin[0], 1.0);
    }
}

TEST (LimiterSoftStage, KneeMeetsTheLineAboveItAtMinus3Decibels)
{
    for (const double offsetDb : { -0.0005, -0.00005, 0.0, 0.00005, 0.0005 })
    {
        SCOPED_TRACE (offsetDb);
        Limiter limiter;
        // With a -6 dB threshold the knee spans -9 to -3 dB. At -3 dB the knee gives -(6^2)/12 =
        // -3 and the line gives -6 + 3 = -3, so levels a hair either side must both give -3 dB
        // with no step.
        prepareLimiter (limiter, LimiterSoft, 44100.0, 441, { 0.0, 8.0, -6.0 });

        juce::AudioBuffer<float> audio (1, 8820);
        const float level = (float) std::pow (10.0, (-3.0 + offsetDb) / 20.0);
        juce::FloatVectorOperations::fill (audio.getWritePointer (0), level, audio.getNumSamples());
        processInBlocks (limiter, audio, 441);

        EXPECT_NEAR (decibelsOf (limiter.getSoftGain (0).back()), -3.0, 1e-3);
    }
}

TEST (LimiterSoftStage, PullsLoudTonesToTheThresholdAndLeavesQuietOnesAlone)
{
    const double sampleRate = 48000.0;
    Limiter limiter;
    prepareLimiter (limiter, LimiterSoft, sampleRate, 480);

    // A -8 dB peak lies below the -7 dB knee start, so the samples must pass bit for bit.
    auto quiet = test::sineWave (2, 24000, sampleRate, 1000.0, std::pow (10.0, -8.0 / 20.0));
    const juce::AudioBuffer<float> original (quiet);
    processInBlocks (limiter, quiet, 480);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < quiet.getNumSamples(); ++i)
            ASSERT_EQ (quiet.getSample (c, i), original.getSample (c, i));

    EXPECT_EQ (limiter.softGainMin[0], 1.0);

    // The same limiter then gets a +6 dB tone; only the second half is measured, after the
    // envelope has settled.
    auto loud = test::sineWave (2, 48000, sampleRate, 1000.0, 2.0);
    processInBlocks (limiter, loud, 480);

    // The envelope's 2-ms attack lets it sag between the tone's peaks, so they come out a little
    // above the threshold, at the deepest gain of the block.
    const double outputPeakDb = decibelsOf (loud.getMagnitude (0, 24000, 24000));
    EXPECT_NEAR (outputPeakDb, -4.0, 0.6);
    // The output peak must equal the input peak times the block's deepest soft gain.
    EXPECT_NEAR (outputPeakDb, decibelsOf (2.0 * limiter.softGainMin[0]), 0.01);
    EXPECT_EQ (limiter.hardGainMin[0], 1.0);
}

//==============================================================================
// Hard stage

struct ToneCase
{
    double sampleRate;
    double frequency;
    double amplitude;
    double phase;
};

TEST (LimiterHardStage, HoldsSteadyTonesOnTheCeiling)
{
    // Amplitudes reach +6 dB, and the last case puts every sample at -3 dB with its true peak at 0
    // dBTP.
    const ToneCase cases[] = {
        { 48000.0, 1000.0, 1.0, 0.0 },
        { 44100.0, 997.0, 1.4, 0.3 },
        { 96000.0, 5000.0, 2.0, 0.0 },
        { 48000.0, 12000.0, 1.0, juce::MathConstants<double>::pi / 4.0 }, // every sample at -3 dB
    };

    for (const auto& [sampleRate, frequency, amplitude, phase] : cases)
    {
        SCOPED_TRACE (std::to_string (frequency) + " Hz at " + std::to_string (sampleRate));
        Limiter limiter;
        prepareLimiter (limiter, LimiterHard, sampleRate, 512);

        // Faded in: an abrupt start would ring in any meter's interpolation filter.
        auto audio = test::sineWave (2, (int) sampleRate, sampleRate, frequency, amplitude, phase);
        audio.applyGainRamp (0, (int) sampleRate / 10, 0.0f, 1.0f);
        processInBlocks (limiter, audio, 512);

        // Measured by a true-peak meter separate from the limiter's own detector.
        EXPECT_NEAR (test::independentTruePeakDb (audio, sampleRate), -1.0, 0.05);
        // Checks the second channel. The gain needed is the ceiling over the amplitude; for 1.4
        // that is about 0.891 / 1.4, roughly 0.637.
        EXPECT_NEAR (limiter.hardGainMin[1], ceilingGain (-1.0) / amplitude, 1e-3);
    }
}

TEST (LimiterHardStage, ReducesAnIntersamplePeakThatNoSampleShows)
{
    // A quarter-rate tone at 45 degrees: every sample sits at 0.707 (-3 dBFS, below the -1 dB
    // ceiling), its true peak at 0 dBTP lies between the samples.
    const double sampleRate = 44100.0;
    auto audio = test::sineWave (1, 4410, sampleRate, sampleRate / 4.0, 1.0, juce::MathConstants<double>::pi / 4.0);
    audio.applyGainRamp (0, 441, 0.0f, 1.0f);
    // Precondition: no sample reaches the ceiling, so only the true-peak path can cause the
    // reduction checked below.
    ASSERT_LT (audio.getMagnitude (0, 0, audio.getNumSamples()), ceilingGain (-1.0));

    Limiter limiter;
    prepareLimiter (limiter, LimiterHard, sampleRate, 441);
    processInBlocks (limiter, audio, 441);

    EXPECT_LT (limiter.hardGainMin[0], 1.0);
    EXPECT_NEAR (limiter.hardGainMin[0], ceilingGain (-1.0), 1e-3);
    EXPECT_NEAR (test::independentTruePeakDb (audio, sampleRate), -1.0, 0.05);
}

//==============================================================================
// Parameters: release table, stage flags, fields written while running

TEST (LimiterRelease, PositionsFollowTheTableInAllFourEnvelopes)
{
    // Positions 1 to 8 step 10 ms at a time, and the 7.9 case shows that fractions round down.
    // Above 8 the table jumps unevenly, up to 2 s at 15.
    const struct { double position; double milliseconds; } cases[] = {
        { 1.0, 10.0 }, { 7.9, 70.0 }, { 8.0, 80.0 }, { 10.0, 100.0 }, { 11.0, 125.0 }, { 14.0, 1000.0 }, { 15.0, 2000.0 }
    };
    const double sampleRate = 48000.0;

    for (const auto& [position, milliseconds] : cases)
    {
        SCOPED_TRACE (position);
        Limiter limiter;
        prepareLimiter (limiter, LimiterDual, sampleRate, 64, { 0.0, position });
        juce::AudioBuffer<float> audio (2, 64);
        audio.clear();
        processBlock (limiter, audio, 0, 64);

        // One-pole release coefficient 1 - exp(-1 / (seconds * rate)). For example, 10 ms at 48
        // kHz is 480 samples, which gives about 0.00208. After one block it must reach the limiter
        // and all four envelopes, soft and hard on both channels.
        const double expected = 1.0 - std::exp (-1.0 / (milliseconds / 1000.0 * sampleRate));
        EXPECT_DOUBLE_EQ (limiter.releaseCoeff, expected);

        for (int c = 0; c < 2; ++c)
        {
            EXPECT_DOUBLE_EQ (limiter.getSoftEnvelope (c).releaseCoeff, expected);
            EXPECT_DOUBLE_EQ (limiter.getHardEnvelope (c).releaseCoeff, expected);
        }
    }

    EXPECT_EQ (Limiter::releaseTimeSeconds (8), 0.08);
    EXPECT_EQ (Limiter::releaseTimeSeconds (15), 2.0);
}

TEST (LimiterModes, SetTheStageFlagsAndAnUnknownModeLeavesThem)
{
    const struct { LimiterMode mode; bool soft; bool hard; } cases[] = {
        { LimiterOff, false, false }, { LimiterSoft, true, false }, { LimiterHard, false, true }, { LimiterDual, true, true }
    };

    for (const auto& [mode, soft, hard] : cases)
    {
        SCOPED_TRACE (modeName (mode));
        Limiter limiter;
        prepareLimiter (limiter, mode, 44100.0, 64);
        EXPECT_EQ (limiter.softStageOn, soft);
        EXPECT_EQ (limiter.hardStageOn, hard);

        // Preparing with a value outside the enum must leave both stage flags as the previous mode
        // set them.
        prepareLimiter (limiter, (LimiterMode) 7, 44100.0, 64);
        EXPECT_EQ (limiter.softStageOn, soft);
        EXPECT_EQ (limiter.hardStageOn, hard);
    }
}

TEST (LimiterModes, PreparationSetsGainsAndKneeFromTheKnobs)
{
    Limiter limiter;
    prepareLimiter (limiter, LimiterDual, 44100.0, 64, { 6.0, 8.0, -8.0, -2.0 });

    EXPECT_EQ (limiter.inputGain, (double) juce::Decibels::decibelsToGain (6.0f));
    EXPECT_EQ (limiter.softThresholdGain, (double) juce::Decibels::decibelsToGain (-8.0f));
    EXPECT_EQ (limiter.hardCeilingGain, (double) juce::Decibels::decibelsToGain (-2.0f));
    // The knee spans the soft threshold minus and plus 3 dB, so -8 dB gives -11 to -5.
    EXPECT_EQ (limiter.kneeLow, -11.0);
    EXPECT_EQ (limiter.kneeHigh, -5.0);
}

TEST (LimiterFields, ChangesMadeWhileRunningApplyFromTheNextBlock)
{
    const double sampleRate = 48000.0;
    Limiter limiter;
    // Starts in Off mode, so the delay line is filled while no delay is applied.
    prepareLimiter (limiter, LimiterOff, sampleRate, 64);
    const int lookAhead = limiter.getLookAheadSamples();

    auto audio = test::sineWave (1, 192, sampleRate, 440.0, 0.5);
    const juce::AudioBuffer<float> original (audio);

    processBlock (limiter, audio, 0, 64);
    // The 0.5 sine halved to 0.25 stays far below the ceiling, so the only changes are the gain
    // and the switch to the delayed path.
    limiter.inputGain = 0.5;
    processBlock (limiter, audio, 64, 64);
    limiter.hardStageOn = true; // the delay line already holds the last samples: output jumps back
    limiter.releaseCoeff = 0.25;
    processBlock (limiter, audio, 128, 64);

    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (audio.getSample (0, i), original.getSample (0, i));
        ASSERT_FLOAT_EQ (audio.getSample (0, 64 + i), original.getSample (0, 64 + i) * 0.5f);
        // The third block reads lookAhead samples back, from audio that went through the delay
        // line during the earlier Off blocks.
        ASSERT_FLOAT_EQ (audio.getSample (0, 128 + i), original.getSample (0, 128 + i - lookAhead) * 0.5f);
    }

    // The release coefficient written between blocks reaches the envelopes of both stages on the
    // next block.
    EXPECT_EQ (limiter.getSoftEnvelope (0).releaseCoeff, 0.25);
    EXPECT_EQ (limiter.getHardEnvelope (1).releaseCoeff, 0.25);
}

//==============================================================================
// Gain records and minima

TEST (LimiterMinima, ReportNoReductionBeforeTheFirstBlock)
{
    // A limiter that has never been prepared reports no reduction on either channel.
    Limiter limiter;

    for (int c = 0; c < 2; ++c)
    {
        EXPECT_EQ (limiter.softGainMin[(size_t) c], 1.0);
        EXPECT_EQ (limiter.hardGainMin[(size_t) c], 1.0);
    }

    prepareLimiter (limiter, LimiterDual, 48000.0, 512);
    EXPECT_EQ (limiter.softGainMin[0], 1.0);
    EXPECT_EQ (limiter.hardGainMin[1], 1.0);
}

TEST (LimiterMinima, AreTheDeepestGainOfTheBlockNotItsLast)
{
    // A loud burst at the start of a long block; with the shortest release the gain has come
    // back near 1.0 by the block's end.
    const double sampleRate = 48000.0;

    for (const auto mode : { LimiterSoft, LimiterHard })
    {
        SCOPED_TRACE (modeName (mode));
        Limiter limiter;
        // Release position 1 is the shortest, 10 ms. Only the first 480 samples (10 ms) keep the
        // +6 dB tone, because the clear call below silences every channel after that.
        prepareLimiter (limiter, mode, sampleRate, 4800, { 0.0, 1.0 });

        auto audio = test::sineWave (2, 4800, sampleRate, 1000.0, 2.0);
        audio.clear (480, 4320);
        processBlock (limiter, audio, 0, 4800);

        const auto& record = mode == LimiterSoft ? limiter.getSoftGain (0) : limiter.getHardGain (0);
        const double minimum = mode == LimiterSoft ? limiter.softGainMin[0] : limiter.hardGainMin[0];

        // The minimum must be the smallest entry of the block's record, while the final entry has
        // recovered above 0.99.
        EXPECT_EQ (minimum, *std::min_element (record.begin(), record.end()));
        EXPECT_LT (minimum, 0.6);
        EXPECT_GT (record.back(), 0.99);
    }
}

TEST (LimiterRecords, CombineSoftAndHardGainsAndLinkTheChannels)
{
    const double sampleRate = 44100.0;
    Limiter limiter;
    prepareLimiter (limiter, LimiterDual, sampleRate, 512);

    auto audio = test::sineWave (2, 512, sampleRate, 500.0, 1.5);
    // Halving the right channel makes the channels reduce by different amounts, so the linked
    // minimum really selects between them.
    audio.applyGain (1, 0, 512, 0.5f);
    processBlock (limiter, audio, 0, 512);

    const auto& linked = limiter.getLinkedGain();
    ASSERT_EQ (linked.size(), 512u);

    for (size_t i = 0; i < linked.size(); ++i)
    {
        for (int c = 0; c < 2; ++c)
            ASSERT_DOUBLE_EQ (limiter.getCombinedGain (c)[i], limiter.getSoftGain (c)[i] * limiter.getHardGain (c)[i]);

        ASSERT_EQ (linked[i], std::min (limiter.getCombinedGain (0)[i], limiter.getCombinedGain (1)[i]));
    }

    // The bypass fill sizes the linked record to the given length and sets every entry to 1.0.
    limiter.fillLinkedGainForBypass (300);
    EXPECT_EQ (limiter.getLinkedGain(), std::vector<double> (300, 1.0));
}

TEST (LimiterRecords, OneChannelBlockFormsTheLinkedGainFromThatChannel)
{
    const double sampleRate = 48000.0;
    Limiter mono, stereo;
    prepareLimiter (mono, LimiterDual, sampleRate, 480);
    prepareLimiter (stereo, LimiterDual, sampleRate, 480);

    auto monoAudio = test::sineWave (1, 4800, sampleRate, 300.0, 1.8);
    auto stereoAudio = test::sineWave (2, 4800, sampleRate, 300.0, 1.8);
    processInBlocks (stereo, stereoAudio, 480);
    processInBlocks (mono, monoAudio, 480);

    // Identical left channels must give identical output whether or not a second channel is
    // present, so the absent channel neither links nor reduces.
    for (int i = 0; i < monoAudio.getNumSamples(); ++i)
        ASSERT_EQ (monoAudio.getSample (0, i), stereoAudio.getSample (0, i));

    EXPECT_EQ (mono.getLinkedGain(), mono.getCombinedGain (0));
    EXPECT_TRUE (mono.getCombinedGain (1).empty());
    EXPECT_EQ (mono.softGainMin[0], stereo.softGainMin[0]);
    EXPECT_LT (mono.hardGainMin[0], 1.0);
    EXPECT_EQ (mono.softGainMin[1], 1.0); // the absent channel reduced nothing
    EXPECT_EQ (mono.hardGainMin[1], 1.0);
}

// Minima and records describe only the latest block, so an empty block clears the reduction seen
// before it.
TEST (LimiterRecords, EmptyBlockLeavesEmptyRecordsAndNoReduction)
{
    Limiter limiter;
    prepareLimiter (limiter, LimiterDual, 48000.0, 256);

    auto audio = test::sineWave (2, 256, 48000.0, 1000.0, 2.0);
    processBlock (limiter, audio, 0, 256);
    ASSERT_LT (limiter.softGainMin[0], 1.0);

    processBlock (limiter, audio, 0, 0);
    EXPECT_TRUE (limiter.getSoftGain (0).empty());
    EXPECT_TRUE (limiter.getLinkedGain().empty());
    EXPECT_EQ (limiter.softGainMin[0], 1.0);
    EXPECT_EQ (limiter.hardGainMin[1], 1.0);
}

//==============================================================================
// Block sizes, allocation, threads

TEST (LimiterBlocks, BlockLongerThanPreparedIsProcessedLikeSeparateBlocks)
{
    const double sampleRate = 48000.0;
    Limiter whole, separate;
    // Both limiters are prepared for 256 samples, so the 900-sample block must be split into
    // pieces internally.
    prepareLimiter (whole, LimiterDual, sampleRate, 256);
    prepareLimiter (separate, LimiterDual, sampleRate, 256);

    auto audio = test::sineWave (2, 900, sampleRate, 700.0, 1.6);
    audio.applyGainRamp (0, 900, 0.2f, 1.0f);
    auto reference = audio;
    processBlock (whole, audio, 0, 900);

    double deepestSoftGain = 1.0;

    for (int start = 0; start < 900; start += 256)
    {
        // Drives the second limiter by hand in pieces of 256, 256, 256 and 132, and tracks the
        // deepest soft gain across them.
        processBlock (separate, reference, start, std::min (256, 900 - start));
        deepestSoftGain = std::min (deepestSoftGain, separate.softGainMin[0].load());
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 900; ++i)
            ASSERT_EQ (audio.getSample (c, i), reference.getSample (c, i));

    // The minima cover all of the long block; the records hold its last piece.
    EXPECT_EQ (whole.softGainMin[0], deepestSoftGain);
    EXPECT_EQ (whole.getSoftGain (0), separate.getSoftGain (0));
    // 900 - 3 * 256 = 132 entries, the size of the last piece.
    EXPECT_EQ (whole.getSoftGain (0).size(), 900u - 3 * 256u);
}

TEST (LimiterBlocks, ProcessingNeverAllocates)
{
    Limiter limiter;
    prepareLimiter (limiter, LimiterDual, 48000.0, 512);
    auto stereo = test::sineWave (2, 2048, 48000.0, 1000.0, 2.0);
    auto mono = test::sineWave (1, 512, 48000.0, 1000.0, 2.0);

    // Covers partial, mono, empty and over-length blocks and the bypass fill, and requires the
    // counter to read zero at the end.
    test::AllocationCounter counter;
    processBlock (limiter, stereo, 0, 512);
    processBlock (limiter, stereo, 512, 300);
    processBlock (limiter, mono, 0, 512);
    processBlock (limiter, stereo, 0, 0);
    processBlock (limiter, stereo, 0, 2048); // longer than prepared: in pieces
    limiter.fillLinkedGainForBypass (512);
    EXPECT_EQ (counter.count(), 0);
}

TEST (LimiterThreads, MessageThreadWritesWhileBlocksRun)
{
    // Stores from another thread into every field the main window writes, while blocks run and
    // the minima are read; a data race here is what ThreadSanitizer builds report.
    Limiter limiter;
    prepareLimiter (limiter, LimiterDual, 48000.0, 256);
    std::atomic<bool> stop { false };

    std::thread messageThread ([&]
    {
        // Alternates between two sets of values on each step, so every field keeps changing while
        // blocks run.
        for (int step = 0; ! stop.load(); ++step)
        {
            const bool odd = (step & 1) != 0;
            limiter.inputGain = odd ? 2.0 : 1.0;
            limiter.softThresholdGain = odd ? 0.5 : 0.7;
            limiter.hardCeilingGain = odd ? 0.8 : 0.9;
            limiter.kneeLow = odd ? -9.0 : -7.0;
            limiter.kneeHigh = odd ? -3.0 : -1.0;
            limiter.softStageOn = odd;
            limiter.hardStageOn = ! odd;
            limiter.releaseCoeff = odd ? 0.01 : 0.001;
            std::this_thread::yield();
        }
    });

    auto audio = test::sineWave (2, 256, 48000.0, 1000.0, 1.5);
    double deepest = 1.0;

    for (int block = 0; block < 400; ++block)
    {
        processBlock (limiter, audio, 0, 256);
        // The minima are read as atomics on the audio thread between blocks, while the other
        // thread keeps writing.
        deepest = std::min ({ deepest, limiter.softGainMin[0].load(), limiter.hardGainMin[1].load() });
    }

    // Stops and joins the writer before asserting, so the checks below read no field that is still
    // changing.
    stop = true;
    messageThread.join();

    EXPECT_LT (deepest, 1.0);
    // Whatever the combination of flags and gains was at each moment, no output sample on either
    // channel exceeds full scale.
    EXPECT_LE (audio.getMagnitude (0, 256), 1.0f);
}

} // namespace
} // namespace tavrel
