// Run under ThreadSanitizer by CI (a build of its own): one thread renders blocks while this
// (message) thread re-prepares, holds the preparation guard, switches slots and modes and moves
// every control. Any data race is a TSan report; the test itself checks that nothing turns into
// NaN and that the block thread keeps going while the guard is held (it never waits).

#include "processing/FilterDesign.h"
#include "processing/RealtimeChainRunner.h"
#include "support/MessageLoop.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace tavrel
{
namespace
{

// The two settings the block thread passes to renderBlock on every block. They are atomics so that
// the message thread can change them mid-render without a data race.
struct SharedControls
{
    std::atomic<AudioProcessingMemory> activeMemory { MemoryA };
    std::atomic<CompressorMode> compressorMode { CompressorMedium };
};

// Renders blocks on its own thread from construction until destruction. The destructor sets stop
// and joins, so the runner and controls it refers to must outlive it.
class BlockThread
{
public:
    BlockThread (RealtimeChainRunner& r, SharedControls& c) : runner (r), controls (c), noise (test::makeNoise (1 << 16, 99u, 0.9f))
    {
        // The thread starts last, in the body, so the noise table and every member it reads are
        // already initialised.
        thread = std::thread ([this] { run(); });
    }

    ~BlockThread()
    {
        // The loop checks stop once per block, so the join waits for at most one block to finish.
        stop = true;
        thread.join();
    }

    // Both counters are read by the test body while this thread is still running, hence atomics.
    std::atomic<long> blocks { 0 };
    std::atomic<long> nonFiniteSamples { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        // This counts interleaved samples consumed so far. It grows by two per frame and is
        // wrapped only when indexing.
        size_t position = 0;

        while (! stop.load())
        {
            // This fills the block from the noise table as if it were interleaved stereo: channel
            // c of frame i reads index position + 2i + c. For example, with position 0, frame 3 of
            // channel 1 reads index 7, and after a 512-frame block position is 1024.
            const auto pull = [&] (const juce::AudioSourceChannelInfo& block)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block.numSamples; ++i)
                        block.buffer->setSample (c, i, noise[(position + (size_t) i * 2 + (size_t) c) % noise.size()]);

                position += (size_t) block.numSamples * 2;
            };

            // Relaxed loads are enough here: only the value itself is needed, with no ordering
            // against other data.
            runner.renderBlock (juce::AudioSourceChannelInfo (buffer), pull,
                                controls.activeMemory.load (std::memory_order_relaxed),
                                controls.compressorMode.load (std::memory_order_relaxed));

            // Every sample of the finished block is checked, and bad ones are counted rather than
            // asserted, because the test body reads the total.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        ++nonFiniteSamples;

            ++blocks;
        }
    }

    RealtimeChainRunner& runner;
    SharedControls& controls;
    const std::vector<float> noise;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// Builds settings by casting random() % n to each enum and drawing the rest uniformly. Some
// frequencies and Q values fall outside what a user could set.
ProcessingParameters randomParameters (std::mt19937& random)
{
    auto pick = [&] (double low, double high) { return std::uniform_real_distribution<double> (low, high) (random); };
    ProcessingParameters p;
    p.compressorMode = (CompressorMode) (random() % 4);
    p.compressorAttack = (CompressorAttack) (random() % 3);
    p.compressorRelease = (CompressorRelease) (random() % 3);
    p.highPassMode = (ParametricFilterMode) (random() % 2);
    p.highPassFrequency = pick (20, 125);
    for (int band = 0; band < 2; ++band)
    {
        p.parametricMode[band] = (ParametricFilterMode) (random() % 2);
        p.parametricGain[band] = pick (-12, 12);
        p.parametricFrequency[band] = pick (20, 30000); // above half the rate at times
        p.parametricQ[band] = pick (0, 3);               // 0 at times
    }
    p.masterVolume = pick (-18, 18);
    p.softThreshold = pick (-8, 0);
    // This is a whole number from 1 to 15, the same range moveAControl uses for the release index.
    p.limiterRelease = (double) (1 + random() % 15);
    p.hardCeiling = pick (-2, 0);
    p.subBassGain = pick (-9, 9);
    p.stereoWidth = pick (-9, 9);
    for (auto& gain : p.graphicEqualizerGain)
        gain = pick (-6, 6);
    // The three ranges are disjoint and rising, so the prepared crossover frequencies are always
    // in increasing order.
    p.crossoverFrequency[0] = pick (50, 500);
    p.crossoverFrequency[1] = pick (800, 3500);
    p.crossoverFrequency[2] = pick (6000, 16000);
    p.subBassFrequency = pick (20, 100);
    p.limiterMode = (LimiterMode) (random() % 4);
    return p;
}

// Changes one randomly chosen part of the live chain directly from the message thread while blocks
// render; these writes are what ThreadSanitizer watches. The rate must match the last preparation,
// because coefficients are computed with it.
void moveAControl (RealtimeChainRunner& runner, SharedControls& controls, std::mt19937& random, double rate)
{
    auto& chain = runner.getChain();
    auto pick = [&] (double low, double high) { return std::uniform_real_distribution<double> (low, high) (random); };

    switch (random() % 8)
    {
        // This can be any of the seven memory slots, 0 to 6.
        case 0: controls.activeMemory = (AudioProcessingMemory) (random() % 7); break;
        case 1:
        {
            const auto mode = (CompressorMode) (random() % 4);
            controls.compressorMode = mode;
            chain.multibandCompressor.applyModePreset (mode);
            // Attack and release coefficients come from times in seconds, converted at the current
            // rate.
            chain.multibandCompressor.setAttackCoeff (smoothingCoefficient (pick (0.0001, 0.02), rate));
            chain.multibandCompressor.setReleaseCoeff (smoothingCoefficient (pick (0.001, 0.1), rate));
            break;
        }
        case 2:
            chain.limiter.inputGain = decibelsToGain (pick (-18, 18));
            chain.limiter.softThresholdGain = decibelsToGain (pick (-8, 0));
            chain.limiter.kneeLow = pick (-11, -3);
            chain.limiter.kneeHigh = pick (-5, 3);
            chain.limiter.hardCeilingGain = decibelsToGain (pick (-2, 0));
            // The release time is looked up by an index from 1 to 15 and turned into a coefficient
            // at the current rate.
            chain.limiter.releaseCoeff = smoothingCoefficient (Limiter::releaseTimeSeconds (1 + (int) (random() % 15)), rate);
            chain.limiter.softStageOn = (random() % 2) == 0;
            chain.limiter.hardStageOn = (random() % 2) == 0;
            break;
        case 3:
            chain.graphicEqualizer.setGain ((int) (random() % 4), parameterToGain (pick (-6, 6)));
            chain.sideGain = sideGainForWidth (pick (-9, 9), chain.widthDivisor);
            break;
        case 4:
            setCoefficientsOfBoth (chain.subBassFilter, makeSubBassSection (rate, pick (20, 100), pick (-9, 9)));
            break;
        case 5:
            // One time in four the frequency is exactly half the rate, and one time in four Q is
            // 0, to push the filter design onto those edges.
            chain.parametricEqualizer.setPeakBand ((int) (random() % 2), (ParametricFilterMode) (random() % 2), pick (-12, 12),
                                                   (random() % 4) == 0 ? rate / 2 : pick (20, 20000),
                                                   (random() % 4) == 0 ? 0.0 : pick (0.1, 3.0), rate);
            chain.parametricEqualizer.setHighPass ((ParametricFilterMode) (random() % 2), pick (20, 125), rate);
            break;
        case 6:
            // Any of the three crossovers may get any frequency from 50 to 16000, so, unlike after
            // prepare, their order is not kept.
            chain.crossoverFilter.changeCrossoverFrequency ((int) (random() % 3), pick (50, 16000), rate);
            break;
        // Only case 7 reaches this branch.
        default:
            runner.restartMeasurements();
            break;
    }
}

// True only when every loudness value, and all five meters of both channels, are finite; it reads
// them while blocks are still writing them.
bool allMeterValuesFinite (RealtimeChainRunner& runner)
{
    auto& loudness = runner.getLoudnessMeter();
    bool finite = std::isfinite (loudness.integratedLoudness.load()) && std::isfinite (loudness.maxTruePeak.load())
               && std::isfinite (loudness.shortTermLoudness.load());

    for (int c = 0; c < 2; ++c)
        for (auto* value : { &runner.peakMeterValue[c], &runner.peakHoldMeterValue[c], &runner.rmsMeterValue[c],
                             &runner.softGainReductionMeterValue[c], &runner.hardGainReductionMeterValue[c] })
            finite = finite && std::isfinite (value->load());

    return finite;
}

TEST (RealtimeChainStress, ControlsAndPreparationsWhileBlocksRun)
{
    // A fixed seed makes the sequence of parameters and moves the same on every run.
    std::mt19937 random (20261214u);
    RealtimeChainRunner runner;
    SharedControls controls;
    double rate = 48000.0;
    // The chain is prepared before the block thread exists, so its first block already has a
    // prepared chain.
    runner.prepare (randomParameters (random), rate, 512);

    // This is declared after runner and controls, so it is destroyed first and its thread is
    // joined before they go away.
    BlockThread blockThread (runner, controls);

    for (int step = 0; step < 1500; ++step) // thirty preparations, each with 49 control moves after it
    {
        if (step % 50 == 0)
        {
            // A track load: the guard is held while the chain is prepared, and until the block
            // thread has rendered a few more blocks, which it does without waiting for the guard.
            const RealtimeChainRunner::PreparationGuard guard (runner);
            // Later control moves use this new rate, matching the preparation.
            rate = (random() % 2) == 0 ? 44100.0 : 96000.0;
            runner.prepare (guard, randomParameters (random), rate, (random() % 2) == 0 ? 512 : 256);
            // This is read after prepare but while the guard is still held, so the wait proves
            // four blocks rendered under the guard.
            const long before = blockThread.blocks.load();
            ASSERT_TRUE (test::waitUntil ([&] { return blockThread.blocks.load() >= before + 4; }))
                << "the block thread must keep rendering while a preparation holds the guard";
        }
        else
        {
            moveAControl (runner, controls, random, rate);
        }

        ASSERT_TRUE (allMeterValuesFinite (runner)) << "step " << step;
        // Yielding gives the block thread time to run between steps.
        std::this_thread::yield();
    }

    // This shows that rendering made progress across all 1500 steps, not just that it started.
    EXPECT_GT (blockThread.blocks.load(), 100);
    EXPECT_EQ (blockThread.nonFiniteSamples.load(), 0);
}

} // namespace
} // namespace tavrel
