/*
 * Checks RealtimeChainRunner, which pulls each block from a source callback, runs it through the
 * processing chain under a mode and compressor setting, and updates meters and clip indicators.
 * FixtureSource plays a fixed noise track and counts how often it is pulled. StagesByHand rebuilds
 * the chain from its individual stages so the runner's output can be compared bit for bit. The
 * tests cover unprepared and lock-held states, bypass metering, the peak-hold timing, clip
 * detection, splitting of long blocks, resets on re-preparation and allocation-free steady state.
 * A final test feeds NaN and infinity into ProcessingChain directly.
 */
#include "processing/FilterDesign.h"
#include "processing/RealtimeChainRunner.h"
#include "support/AllocationCounter.h"
#include "support/ParameterSets.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel
{
namespace
{

// Shared by the fixtures, StagesByHand and the runner, which must all be prepared for the same
// rate and block size for bit-exact comparisons.
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

/** A stereo fixture track that the "transport" hands out block by block. */
struct FixtureSource
{
    // Each channel gets its own seeded noise (seed 17 + channel), so left and right differ and the
    // stereo stages have a side signal to work on.
    explicit FixtureSource (int numChannels = 2, int length = 44100)
        : track (numChannels, length)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto noise = test::makeNoise (length, 17u + (unsigned) c, 0.7f);
            track.copyFrom (c, 0, noise.data(), length);
        }
    }

    // Copies the next numSamples of the track into every output channel. The channel index wraps
    // modulo the track's channel count, so a one-channel track feeds identical samples to both
    // outputs.
    void operator() (const juce::AudioSourceChannelInfo& block)
    {
        for (int c = 0; c < block.buffer->getNumChannels(); ++c)
            block.buffer->copyFrom (c, block.startSample, track, c % track.getNumChannels(), position, block.numSamples);

        // position only advances, so callers must keep total pulls within the track length;
        // SteadyStateBlocksDoNotAllocate rewinds it for that reason.
        position += block.numSamples;
        ++pulls;
    }

    juce::AudioBuffer<float> track;
    int position = 0;
    int pulls = 0;
};

// Without prepare, renderBlock must zero the buffer, never call the source and leave the meters at
// their starting values: -100 dB peak and 0 dB reduction.
TEST (RealtimeChainRunner, BeforeTheFirstPreparationBlocksAreSilentAndMetersUntouched)
{
    RealtimeChainRunner runner;
    FixtureSource source;
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.setSample (0, 0, 0.5f);

    runner.renderBlock (juce::AudioSourceChannelInfo (buffer), source, MemoryA, CompressorOff);

    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (source.pulls, 0);
    EXPECT_EQ (runner.peakMeterValue[0].load(), -100.0);
    EXPECT_EQ (runner.softGainReductionMeterValue[0].load(), 0.0);
}

TEST (RealtimeChainRunner, WhilePreparationIsHeldBlocksAreSilentAndNothingRuns)
{
    RealtimeChainRunner runner;
    runner.prepare (test::everyStageOn(), rate, blockSize);
    FixtureSource source;
    juce::AudioBuffer<float> buffer (2, blockSize);

    {
        // Holding the guard blocks preparation for its whole scope. The render on the other thread
        // must give a silent block, with no source pull and no meter update.
        const RealtimeChainRunner::PreparationGuard guard (runner);
        std::thread audio ([&] { runner.renderBlock (juce::AudioSourceChannelInfo (buffer), source, MemoryA, CompressorOff); });
        audio.join(); // returns although the guard is held: the audio side only tries the lock
    }

    EXPECT_EQ (buffer.getMagnitude (0, blockSize), 0.0f);
    EXPECT_EQ (source.pulls, 0);
    EXPECT_EQ (runner.peakMeterValue[0].load(), -100.0);
}

// In Bypass the source output reaches the device bit for bit, yet the peak and loudness meters
// still follow it. Twelve blocks of 512 samples are 6144 samples, beyond the 4410 samples in 100
// ms.
TEST (RealtimeChainRunner, BypassLeavesTheTransportOutputUntouchedButMeasuresIt)
{
    RealtimeChainRunner runner;
    runner.prepare (test::everyStageOn(), rate, blockSize);
    FixtureSource source, reference;
    juce::AudioBuffer<float> buffer (2, blockSize), expected (2, blockSize);

    for (int block = 0; block < 12; ++block) // past the first 100-ms loudness sub-block
    {
        runner.renderBlock (juce::AudioSourceChannelInfo (buffer), source, Bypass, CompressorMedium);
        reference (juce::AudioSourceChannelInfo (expected));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (c, i), expected.getSample (c, i)) << "block " << block;
    }

    // peakDb reflects only the latest block: it is compared against the last reference block's
    // magnitude on channel 0.
    EXPECT_NEAR (runner.peakDb[0].load(), juce::Decibels::gainToDecibels (expected.getMagnitude (0, 0, blockSize)), 1e-4);
    EXPECT_GT (runner.getLoudnessMeter().momentaryLoudness.load(), -80.0);
    EXPECT_EQ (runner.softGainReductionDb[0].load(), 0.0) << "the limiter never ran: its minima are still 1";
}

/** The same chain built from the individual stages, run one by one in the chain's order. */
struct StagesByHand
{
    // Prepares each stage from the same parameters the runner uses. The crossover takes three
    // frequencies and yields four bands. Each band gain is converted from dB to a linear factor,
    // and the sub-bass filter is a per-channel peak section with Q 1.7.
    explicit StagesByHand (const ProcessingParameters& p)
    {
        crossover.prepareToPlay (p.crossoverFrequency[0], p.crossoverFrequency[1], p.crossoverFrequency[2], rate, blockSize);
        compressor.prepareToPlay (p.compressorMode, p.compressorAttack, p.compressorRelease, rate);

        for (int band = 0; band < 4; ++band)
            bandGains.setGain (band, juce::Decibels::decibelsToGain ((float) p.graphicEqualizerGain[band]));

        parametric.prepareToPlay (p.highPassMode, p.highPassFrequency, p.parametricMode, p.parametricGain,
                                  p.parametricFrequency, p.parametricQ, rate);
        // The gain is rounded to float before decibelsToGain, so the coefficients come from
        // exactly the value the float conversion yields.
        const auto subBass = juce::IIRCoefficients::makePeakFilter (rate, p.subBassFrequency, 1.7,
                                                                   juce::Decibels::decibelsToGain ((float) p.subBassGain));
        // reset clears any state, so both channels start from zero like a freshly prepared chain.
        for (auto& f : subBassFilter)
        {
            f.setCoefficients (subBass);
            f.reset();
        }

        // The width is rounded to float first, then mapped as 0.5·10^(width/2.25/20). Width 9 is 4
        // dB, giving about 0.7924.
        sideGain = 0.5 * std::pow (10.0, ((double) (float) p.stereoWidth / 2.25) / 20.0);
        limiter.prepareToPlay (p.masterVolume, p.limiterMode, p.limiterRelease, p.softThreshold, p.hardCeiling, rate, blockSize);
        mode = p.compressorMode;
    }

    // The stage order is the point of the test: crossover split, compressor (skipped when off),
    // band gains, recombine, then per channel high-pass, peak A, peak B and sub-bass, then width
    // on stereo only, and the limiter last.
    void process (juce::AudioBuffer<float>& buffer)
    {
        const juce::AudioSourceChannelInfo block (buffer);
        crossover.processBuffer (block);
        if (mode != CompressorOff)
            compressor.processBuffer (crossover);
        bandGains.processBuffer (crossover);
        crossover.recombine (block);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            parametric.highPassFilter[c].processSamples (buffer.getWritePointer (c), buffer.getNumSamples());
            parametric.peakFilterA[c].processSamples (buffer.getWritePointer (c), buffer.getNumSamples());
            parametric.peakFilterB[c].processSamples (buffer.getWritePointer (c), buffer.getNumSamples());
        }

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            subBassFilter[c].processSamples (buffer.getWritePointer (c), buffer.getNumSamples());

        if (buffer.getNumChannels() == 2)
        {
            auto* left = buffer.getWritePointer (0);
            auto* right = buffer.getWritePointer (1);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                // Mid and side are formed in double. With sideGain 0.5, left becomes (l+r)/2 +
                // (l−r)/2, which is l again, so the default width is transparent up to rounding.
                const double m = (double) (left[i] + right[i]) * 0.5;
                const double s = (double) (left[i] - right[i]) * sideGain;
                left[i] = (float) (m + s);
                right[i] = (float) (m - s);
            }
        }

        limiter.processBuffer (block);
    }

    CrossoverFilter crossover;
    MultibandCompressor compressor;
    GraphicEqualizer bandGains;
    ParametricEqualizer parametric;
    juce::IIRFilter subBassFilter[2];
    double sideGain = 0.5;
    Limiter limiter;
    CompressorMode mode = CompressorOff;
};

TEST (RealtimeChainRunner, ChainEqualsTheStagesRunOneByOneInOrder)
{
    // Runs once with the compressor skipped and once at its strongest mode, so both branches of
    // the chain are compared.
    for (const auto mode : { CompressorOff, CompressorHigh })
    {
        auto parameters = test::everyStageOn();
        parameters.compressorMode = mode;
        // Four different band gains, none 0 dB: two bands swapped or one left out would show.
        parameters.graphicEqualizerGain[0] = 2.0;
        parameters.graphicEqualizerGain[1] = -1.5;
        parameters.graphicEqualizerGain[2] = 3.5;
        parameters.graphicEqualizerGain[3] = -4.0;
        SCOPED_TRACE (mode);

        RealtimeChainRunner runner;
        runner.prepare (parameters, rate, blockSize);
        StagesByHand byHand (parameters);
        FixtureSource source, reference;
        juce::AudioBuffer<float> buffer (2, blockSize), expected (2, blockSize);

        for (int block = 0; block < 20; ++block)
        {
            // The runner pulls from its own source. Its twin replays the same track into expected,
            // which StagesByHand then processes, so any order or stage difference shows as a
            // mismatch.
            runner.renderBlock (juce::AudioSourceChannelInfo (buffer), source, MemoryB, mode);
            reference (juce::AudioSourceChannelInfo (expected));
            byHand.process (expected);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (buffer.getSample (c, i), expected.getSample (c, i)) << "block " << block << " channel " << c << " sample " << i;
        }
    }
}

// Default parameters with only the Low band gain changed. A compressor-off render must still apply
// that gain to a 30 Hz tone.
TEST (RealtimeChainRunner, CompressorOffStillAppliesTheBandGains)
{
    ProcessingParameters parameters;
    parameters.graphicEqualizerGain[0] = -6.0; // Low band only
    RealtimeChainRunner runner;
    runner.prepare (parameters, rate, blockSize);

    const int length = 16 * blockSize;
    const auto tone = test::makeSine (30.0, rate, length, 0.5); // well inside the Low band
    juce::AudioBuffer<float> buffer (2, length);
    buffer.copyFrom (0, 0, tone.data(), length);
    buffer.copyFrom (1, 0, tone.data(), length);

    // The source does nothing, so the tone preloaded into the buffer is what the chain processes.
    // 8192 samples exceed the prepared 512, so the block is also split.
    runner.renderBlock (juce::AudioSourceChannelInfo (buffer), [] (const auto&) {}, MemoryA, CompressorOff);

    const int settled = length / 2;
    EXPECT_NEAR (test::toneGainDb (buffer.getReadPointer (0) + settled, length - settled, 30.0, rate, 0.5), -6.0, 0.1);
}

// A one-channel track copied to both outputs must stay mono through every stage, even at full
// width 9 with the compressor on.
TEST (RealtimeChainRunner, AMonoPairStaysMonoAtAnyWidth)
{
    auto parameters = test::everyStageOn();
    parameters.stereoWidth = 9.0;
    RealtimeChainRunner runner;
    runner.prepare (parameters, rate, blockSize);

    FixtureSource mono (1);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < 10; ++block)
    {
        runner.renderBlock (juce::AudioSourceChannelInfo (buffer), mono, MemoryA, CompressorMedium);

        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
    }
}

TEST (RealtimeChainRunner, PeakHoldHoldsForTheNextWholeNumberOfBlocksThenFalls)
{
    // 0.002 * 44100 = 88.2: the hold lasts 89 blocks; the plain peak meter falls at once.
    RealtimeChainRunner runner;
    runner.prepare ({}, rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto loud = [] (const juce::AudioSourceChannelInfo& b) { b.buffer->clear(); b.buffer->setSample (0, 10, 0.5f); };
    const auto quiet = [] (const juce::AudioSourceChannelInfo& b) { b.buffer->clear(); b.buffer->setSample (0, 10, 0.25f); };

    runner.renderBlock (juce::AudioSourceChannelInfo (buffer), loud, Bypass, CompressorOff);
    const double loudDb = (double) juce::Decibels::gainToDecibels (0.5f);
    const double quietDb = (double) juce::Decibels::gainToDecibels (0.25f);
    ASSERT_NEAR (runner.peakHoldMeterValue[0].load(), loudDb, 1e-9);

    // r is the fraction of the gap the smoothed meter closes in one block. With 1/88.2 ≈ 0.0113, r
    // ≈ 0.0113, so the first quiet block moves the peak meter from −6.02 dB about 0.068 dB toward
    // −12.04 dB.
    const double r = 1.0 - std::exp (-1.0 / 88.2);

    for (int block = 0; block < 89; ++block)
    {
        runner.renderBlock (juce::AudioSourceChannelInfo (buffer), quiet, Bypass, CompressorOff);
        ASSERT_NEAR (runner.peakHoldMeterValue[0].load(), loudDb, 1e-9) << "held block " << block;

        if (block == 0)
            EXPECT_NEAR (runner.peakMeterValue[0].load(), loudDb + (quietDb - loudDb) * r, 1e-9);
    }

    // The 90th quiet block releases the hold, which then takes the same one-block smoothed step
    // that the peak meter took.
    runner.renderBlock (juce::AudioSourceChannelInfo (buffer), quiet, Bypass, CompressorOff);
    EXPECT_NEAR (runner.peakHoldMeterValue[0].load(), loudDb + (quietDb - loudDb) * r, 1e-9);
    // Channel 1 never receives signal, so its raw and held peaks stay at the -100 dB floor.
    EXPECT_EQ (runner.peakDb[1].load(), -100.0);
    EXPECT_EQ (runner.peakHoldMeterValue[1].load(), -100.0);
}

TEST (RealtimeChainRunner, GainReductionIsShownInDecibels)
{
    // Reduction is reported as a positive dB value: a gain of 0.5 is 6.0206 dB. A gain of 0 is
    // capped at 100 dB instead of going to infinity.
    EXPECT_EQ (RealtimeChainRunner::gainReductionDb (1.0), 0.0);
    EXPECT_NEAR (RealtimeChainRunner::gainReductionDb (0.5), 6.0206, 1e-4);
    EXPECT_EQ (RealtimeChainRunner::gainReductionDb (0.0), 100.0);

    // The meters take the limiter's deepest reduction of the block.
    auto parameters = test::everyStageOn();
    // +18 dB of master volume on the noise fixture drives the soft limiter into reduction within
    // the first block.
    parameters.masterVolume = 18.0;
    RealtimeChainRunner runner;
    runner.prepare (parameters, rate, blockSize);
    FixtureSource source;
    juce::AudioBuffer<float> buffer (2, blockSize);
    runner.renderBlock (juce::AudioSourceChannelInfo (buffer), source, MemoryA, CompressorMedium);

    const double softMin = runner.getChain().limiter.softGainMin[0].load();
    ASSERT_LT (softMin, 1.0);
    EXPECT_EQ (runner.softGainReductionDb[0].load(), RealtimeChainRunner::gainReductionDb (softMin));
    // The smoothed meter takes a new, deeper reduction on the same block, with no attack
    // smoothing.
    EXPECT_EQ (runner.softGainReductionMeterValue[0].load(), runner.softGainReductionDb[0].load()) << "rises at once";
}

struct ClipCase
{
    const char* name;
    float minimum, maximum;
    bool lit;
};

class RealtimeChainClip : public testing::TestWithParam<ClipCase> {};

// The clip indicator lights only when a sample reaches exactly ±1.0. restartMeasurements must
// clear it and ask the loudness meter to reset.
TEST_P (RealtimeChainClip, LightsOnlyAtExactlyFullScale)
{
    const auto& c = GetParam();
    RealtimeChainRunner runner;
    runner.prepare ({}, rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    runner.renderBlock (juce::AudioSourceChannelInfo (buffer), [&] (const juce::AudioSourceChannelInfo& b)
    {
        b.buffer->clear();
        b.buffer->setSample (1, 3, c.minimum);
        b.buffer->setSample (1, 7, c.maximum);
    }, Bypass, CompressorOff);

    EXPECT_EQ (runner.clipIndicator[1].load(), c.lit);
    EXPECT_FALSE (runner.clipIndicator[0].load());

    runner.restartMeasurements();
    EXPECT_FALSE (runner.clipIndicator[1].load());
    EXPECT_TRUE (runner.getLoudnessMeter().loudnessResetRequested.load());
}

INSTANTIATE_TEST_SUITE_P (RealtimeChainRunner, RealtimeChainClip, testing::Values (
    ClipCase { "PlusOne", -0.5f, 1.0f, true },
    ClipCase { "MinusOne", -1.0f, 0.5f, true },
    ClipCase { "JustBelow", -0.99999994f, 0.99999994f, false },
    ClipCase { "BeyondWithoutTouching", -0.5f, 1.5f, false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (RealtimeChainRunner, TheLimiterClampLightsTheIndicator)
{
    auto parameters = test::everyStageOn();
    parameters.limiterMode = LimiterOff; // the clamp alone: +18 dB of noise hits exactly 1.0
    parameters.masterVolume = 18.0;
    RealtimeChainRunner runner;
    runner.prepare (parameters, rate, blockSize);
    FixtureSource source;
    juce::AudioBuffer<float> buffer (2, blockSize);
    runner.renderBlock (juce::AudioSourceChannelInfo (buffer), source, MemoryA, CompressorOff);
    EXPECT_TRUE (runner.clipIndicator[0].load());
    EXPECT_TRUE (runner.clipIndicator[1].load());
}

// With a one-channel buffer, only channel 0 is measured. Channel 1 meters stay at their floor and
// its clip stays off, while loudness still comes out finite.
TEST (RealtimeChainRunner, OneChannelBlocksProcessThatChannelOnly)
{
    RealtimeChainRunner runner;
    runner.prepare (test::everyStageOn(), rate, blockSize);
    FixtureSource source (1);
    juce::AudioBuffer<float> buffer (1, blockSize);

    for (int block = 0; block < 4; ++block)
        runner.renderBlock (juce::AudioSourceChannelInfo (buffer), source, MemoryA, CompressorMedium);

    EXPECT_GT (runner.peakDb[0].load(), -30.0);
    EXPECT_EQ (runner.peakDb[1].load(), -100.0);
    EXPECT_EQ (runner.rmsDb[1].load(), -100.0);
    EXPECT_FALSE (runner.clipIndicator[1].load());
    EXPECT_TRUE (std::isfinite (runner.getLoudnessMeter().momentaryLoudness.load()));
}

// A 1000-sample block on a chain prepared for 256 must equal four separate renders of 256, 256,
// 256 and 232 samples.
TEST (RealtimeChainRunner, LongBlocksAreProcessedInPreparedSizePieces)
{
    constexpr int prepared = 256;
    const auto parameters = test::everyStageOn();
    RealtimeChainRunner whole, pieces;
    whole.prepare (parameters, rate, prepared);
    pieces.prepare (parameters, rate, prepared);
    FixtureSource sourceA, sourceB;

    juce::AudioBuffer<float> longBlock (2, 1000);
    whole.renderBlock (juce::AudioSourceChannelInfo (longBlock), sourceA, MemoryA, CompressorLow);

    juce::AudioBuffer<float> expected (2, 1000);
    for (int start = 0; start < 1000; start += prepared)
    {
        const int n = juce::jmin (prepared, 1000 - start);
        // The piece buffer points into expected at offset start, so each render writes its part of
        // expected in place.
        juce::AudioBuffer<float> piece (expected.getArrayOfWritePointers(), 2, start, n);
        pieces.renderBlock (juce::AudioSourceChannelInfo (piece), sourceB, MemoryA, CompressorLow);
    }

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (longBlock.getSample (c, i), expected.getSample (c, i)) << c << "/" << i;

    // A device that announced a block size of 0: the chain is prepared for 1-sample pieces.
    RealtimeChainRunner zero;
    zero.prepare (parameters, rate, 0);
    juce::AudioBuffer<float> deviceBlock (2, 64);
    FixtureSource sourceC;
    zero.renderBlock (juce::AudioSourceChannelInfo (deviceBlock), sourceC, MemoryA, CompressorLow);
    EXPECT_EQ (zero.getChain().getMaximumBlockSize(), 1);
    EXPECT_TRUE (std::isfinite (deviceBlock.getMagnitude (0, 64)));
    EXPECT_GT (deviceBlock.getMagnitude (0, 64), 0.0f);

    // An empty block touches nothing.
    juce::AudioBuffer<float> empty (2, 0);
    const double before = whole.peakMeterValue[0].load();
    whole.renderBlock (juce::AudioSourceChannelInfo (empty), sourceA, MemoryA, CompressorLow);
    EXPECT_EQ (whole.peakMeterValue[0].load(), before);
}

TEST (RealtimeChainRunner, PreparationResetsMetersAndIndicators)
{
    auto loud = test::everyStageOn();
    loud.masterVolume = 18.0;
    RealtimeChainRunner runner;
    runner.prepare (loud, rate, blockSize);
    FixtureSource source;
    juce::AudioBuffer<float> buffer (2, blockSize);
    runner.renderBlock (juce::AudioSourceChannelInfo (buffer), source, MemoryA, CompressorOff);
    // The source sets exactly 1.0 in Bypass on top of the previous block, which lights the clip
    // indicator before re-preparation.
    runner.renderBlock (juce::AudioSourceChannelInfo (buffer), [] (const auto& b) { b.buffer->setSample (0, 0, 1.0f); },
                        Bypass, CompressorOff);
    ASSERT_TRUE (runner.clipIndicator[0].load());
    ASSERT_GT (runner.softGainReductionMeterValue[0].load(), 0.0);

    // Re-preparing, even at a new rate, must clear the clip indicators and return every meter to
    // its floor.
    runner.prepare (loud, 96000.0, blockSize);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_FALSE (runner.clipIndicator[c].load());
        EXPECT_EQ (runner.peakHoldMeterValue[c].load(), -100.0);
        EXPECT_EQ (runner.peakMeterValue[c].load(), -100.0);
        EXPECT_EQ (runner.rmsMeterValue[c].load(), -100.0);
        EXPECT_EQ (runner.softGainReductionMeterValue[c].load(), 0.0);
        EXPECT_EQ (runner.hardGainReductionMeterValue[c].load(), 0.0);
    }
    EXPECT_EQ (runner.getChain().getSampleRate(), 96000.0);
}

TEST (RealtimeChainRunner, SteadyStateBlocksDoNotAllocate)
{
    RealtimeChainRunner runner;
    runner.prepare (test::everyStageOn(), rate, blockSize);
    FixtureSource source;
    // 3·512 + 5 = 1541 samples forces three full pieces plus a 5-sample remainder inside the
    // counted loop.
    juce::AudioBuffer<float> buffer (2, blockSize), longBlock (2, 3 * blockSize + 5);

    // One render before counting, so any first-use allocation is excluded.
    runner.renderBlock (juce::AudioSourceChannelInfo (buffer), source, MemoryA, CompressorHigh);

    test::AllocationCounter counter;
    for (int block = 0; block < 20; ++block)
    {
        // Each pass pulls 512 + 512 + 1541 = 2565 samples. Without rewinding, 20 passes (51300
        // samples) would read past the 44100-sample track.
        source.position = 0;
        runner.renderBlock (juce::AudioSourceChannelInfo (buffer), source, MemoryA, CompressorHigh);
        runner.renderBlock (juce::AudioSourceChannelInfo (buffer), source, Bypass, CompressorHigh);
        runner.renderBlock (juce::AudioSourceChannelInfo (longBlock), source, MemoryA, CompressorHigh);
    }
    EXPECT_EQ (counter.count(), 0);
}

} // namespace
} // namespace tavrel

namespace tavrel
{
namespace
{

TEST (ProcessingChain, NonFiniteSamplesEnterAsSilenceAndLeaveNoTrace)
{
    // One NaN or infinity must not stick in the compressor's or limiter's level followers.
    auto parameters = test::everyStageOn();
    parameters.limiterMode = LimiterSoft;
    ProcessingChain clean, damaged;
    clean.prepare (parameters, rate, blockSize);
    damaged.prepare (parameters, rate, blockSize);

    const auto tone = test::makeSine (440.0, rate, 40 * blockSize, 0.5);

    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> a (2, blockSize), b (2, blockSize);
        for (int c = 0; c < 2; ++c)
        {
            a.copyFrom (c, 0, tone.data() + block * blockSize, blockSize);
            b.copyFrom (c, 0, tone.data() + block * blockSize, blockSize);
        }

        // The clean chain gets zeros exactly where the damaged chain gets NaN and infinity. The
        // outputs must match in every block, so non-finite input must be treated exactly as
        // silence.
        if (block == 10)
        {
            a.setSample (0, 100, 0.0f);
            a.setSample (1, 200, 0.0f);
            b.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
            b.setSample (1, 200, std::numeric_limits<float>::infinity());
        }

        clean.process (juce::AudioSourceChannelInfo (a), CompressorMedium);
        damaged.process (juce::AudioSourceChannelInfo (b), CompressorMedium);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "block " << block;
    }

    // The envelope followers must stay finite after the damaged block.
    EXPECT_TRUE (std::isfinite (damaged.limiter.getSoftEnvelope (0).value));
    EXPECT_TRUE (std::isfinite (damaged.multibandCompressor.getEnvelope (1, 0).value));
}

} // namespace
} // namespace tavrel
