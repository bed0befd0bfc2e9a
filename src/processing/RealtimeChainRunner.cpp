/*
 * Runs the audio thread's work on each device block once the transport has filled it. The block
 * either goes through the chain in pieces no longer than the chain's maximum block size, or, in
 * bypass, only has the limiter fill its linked gain. The level, gain-reduction and clip meters
 * then update per channel, and the loudness meter reads the same output. Raw per-block figures and
 * the Ballistics-smoothed meter values are copied into relaxed atomics for the message thread.
 * prepare() rebuilds the loudness meter, the chain and the meters under the guard, and sets
 * prepared last; renderBlock processes nothing while prepared is false.
 */
#include "processing/RealtimeChainRunner.h"

#include <cmath>

namespace tavrel
{

namespace
{
    // The resting readout for peak and RMS, used before any block and for silent blocks;
    // gain-reduction figures rest at 0 dB instead.
    constexpr double silentDb = -100.0;
    // Passed to resetMeters both as the release time and as the hold length, each scaled by the
    // device rate.
    constexpr double meterTimeSeconds = 0.002;

    // Relaxed order makes each value atomic but orders nothing between values, so a reader may
    // pair figures from two consecutive blocks.
    void relaxedStore (std::atomic<double>& target, double value) noexcept
    {
        target.store (value, std::memory_order_relaxed);
    }
}

// The ballistics stay all-zero until prepare() gives them rate-based constants, but the published
// levels start at the silent floor, so the UI reads -100 dB rather than 0 before the first
// preparation.
RealtimeChainRunner::RealtimeChainRunner()
{
    for (int c = 0; c < numMeterChannels; ++c)
    {
        // The braced list of pointers lets one assignment clear all five meters of the channel.
        for (auto* meter : { &peakHoldMeter[c], &peakMeter[c], &rmsMeter[c], &softGainReductionMeter[c], &hardGainReductionMeter[c] })
            *meter = Ballistics { 0.0, 0.0, 0.0, 0.0, 0.0 };

        // Only the level meters move to the floor; the two gain-reduction meters keep 0.0, meaning
        // no reduction.
        peakHoldMeter[c].value = peakMeter[c].value = rmsMeter[c].value = silentDb;
        restBlockFigures (c);
        clipIndicator[c].store (false, std::memory_order_relaxed);
        publishMeterValues (c);
    }
}

// The guard argument is never read; requiring it makes the caller hold the mutex, so renderBlock's
// try_lock fails and the audio thread outputs silence while these objects are rewritten.
void RealtimeChainRunner::prepare (const PreparationGuard&, const ProcessingParameters& parameters,
                                   double deviceSampleRate, int samplesPerBlockExpected)
{
    // A zero or negative expected size becomes 1, so the loudness meter and the chain are never
    // prepared for an empty block.
    const int blockSize = juce::jmax (1, samplesPerBlockExpected);

    loudnessMeter.initialize (blockSize, deviceSampleRate);
    chain.prepare (parameters, deviceSampleRate, blockSize);
    // Runs after chain.prepare because it seeds the gain-reduction minima from the limiter that
    // was just prepared.
    resetMeters (deviceSampleRate);

    for (auto& indicator : clipIndicator)
        indicator.store (false, std::memory_order_relaxed);

    // Set last with release order, so a thread that sees true through isPrepared()'s acquire load
    // also sees every write above.
    prepared.store (true, std::memory_order_release);
}

// The guard lives only for this call and is released after prepared has been set.
void RealtimeChainRunner::prepare (const ProcessingParameters& parameters, double deviceSampleRate,
                                   int samplesPerBlockExpected)
{
    const PreparationGuard guard (*this);
    prepare (guard, parameters, deviceSampleRate, samplesPerBlockExpected);
}

// Touches only atomics and takes no guard, so it may run while the audio thread is rendering.
void RealtimeChainRunner::restartMeasurements() noexcept
{
    loudnessMeter.loudnessResetRequested.store (true);

    for (auto& indicator : clipIndicator)
        indicator.store (false, std::memory_order_relaxed);
}

// Unlike restartMeasurements, this acts on the meter's state directly rather than through a
// request flag, so it demands the guard.
void RealtimeChainRunner::resetLoudnessNow (const PreparationGuard&) noexcept
{
    loudnessMeter.resetMeasurement();
}

// Resets only the raw per-block figures; the smoothed meter values and their Ballistics are left
// as they are.
void RealtimeChainRunner::restBlockFigures (int c) noexcept
{
    relaxedStore (peakDb[c], silentDb);
    relaxedStore (rmsDb[c], silentDb);
    relaxedStore (softGainReductionDb[c], 0.0);
    relaxedStore (hardGainReductionDb[c], 0.0);
}

// The float cast keeps the conversion in single precision, and abs turns the negative dB of a gain
// below 1 into a positive reduction: gain 0.5 gives about -6.02 dB, shown as 6.02.
double RealtimeChainRunner::gainReductionDb (double gain) noexcept
{
    return std::abs (gainToDecibels ((float) gain));
}

void RealtimeChainRunner::resetMeters (double deviceSampleRate) noexcept
{
    // The meters step once per block but take their times at the device rate, so the hold
    // lasts 0.002 * fs blocks and the fall has that many blocks as its time constant.
    const double release = smoothingCoefficient (meterTimeSeconds, deviceSampleRate);
    // Worked example: at 48000 Hz, hold = 0.002 * 48000 = 96 blocks.
    const double hold = meterTimeSeconds * deviceSampleRate;

    for (int c = 0; c < numMeterChannels; ++c)
    {
        // Only the peak-hold and the two gain-reduction meters get a hold in their last two
        // fields; the plain peak and RMS meters get zero there.
        peakHoldMeter[c] = { silentDb, 1.0, release, hold, hold };
        peakMeter[c] = { silentDb, 1.0, release, 0.0, 0.0 };
        rmsMeter[c] = { silentDb, 1.0, release, 0.0, 0.0 };
        softGainReductionMeter[c] = { 0.0, 1.0, release, hold, hold };
        hardGainReductionMeter[c] = { 0.0, 1.0, release, hold, hold };
        // Seeding from the limiter means a bypassed first block, which never refreshes these
        // minima, still shows the limiter's values rather than stale ones.
        blockSoftGainMin[c] = chain.limiter.softGainMin[(size_t) c].load (std::memory_order_relaxed);
        blockHardGainMin[c] = chain.limiter.hardGainMin[(size_t) c].load (std::memory_order_relaxed);
        restBlockFigures (c);
        publishMeterValues (c);
    }
}

// The Ballistics objects belong to the audio thread, or to prepare() under the guard; only these
// copies are read elsewhere.
void RealtimeChainRunner::publishMeterValues (int c) noexcept
{
    relaxedStore (peakHoldMeterValue[c], peakHoldMeter[c].value);
    relaxedStore (peakMeterValue[c], peakMeter[c].value);
    relaxedStore (rmsMeterValue[c], rmsMeter[c].value);
    relaxedStore (softGainReductionMeterValue[c], softGainReductionMeter[c].value);
    relaxedStore (hardGainReductionMeterValue[c], hardGainReductionMeter[c].value);
}

void RealtimeChainRunner::processPulledBlock (const juce::AudioSourceChannelInfo& block,
                                              AudioProcessingMemory activeMemory,
                                              CompressorMode compressorMode) noexcept
{
    // An empty block returns before the meters, so it neither updates them nor sets a clip
    // indicator.
    if (block.numSamples <= 0)
        return;

    // In bypass blockSoftGainMin and blockHardGainMin are not reset, so the reduction meters go on
    // showing the last processed block's minima.
    if (activeMemory == Bypass)
        chain.limiter.fillLinkedGainForBypass (block.numSamples);
    else
        processChainInPieces (block, compressorMode);

    // Meters and loudness run after processing, so they measure the output rather than the
    // transport's input.
    updateMeters (block);
    loudnessMeter.calculate (block);
}

void RealtimeChainRunner::processChainInPieces (const juce::AudioSourceChannelInfo& block,
                                                CompressorMode compressorMode) noexcept
{
    const int pieceSize = chain.getMaximumBlockSize();
    // Channels beyond the chain's maxChannels are not handed to the chain.
    const int numChannels = juce::jmin (ProcessingChain::maxChannels, block.buffer->getNumChannels());

    // Each minimum restarts at gain 1.0 (no reduction) so that the reading covers only this
    // block's pieces.
    for (int c = 0; c < numMeterChannels; ++c)
        blockSoftGainMin[c] = blockHardGainMin[c] = 1.0;

    // Example: a 1000-sample block with pieceSize 256 runs pieces of 256, 256, 256 and 232
    // samples.
    for (int done = 0; done < block.numSamples; done += pieceSize)
    {
        const int length = juce::jmin (pieceSize, block.numSamples - done);

        // A buffer that refers to the piece (no allocation below 32 channels) lets every
        // stage see a block that starts at sample 0 and fits its preparation.
        juce::AudioBuffer<float> piece (block.buffer->getArrayOfWritePointers(), numChannels,
                                        block.startSample + done, length);
        chain.process (juce::AudioSourceChannelInfo (piece), compressorMode);

        // The gain-reduction meters show the whole device block's deepest reduction.
        for (int c = 0; c < numMeterChannels; ++c)
        {
            // jmin folds each piece's limiter minimum into the block minimum, so the deepest
            // reduction of any piece wins.
            blockSoftGainMin[c] = juce::jmin (blockSoftGainMin[c], chain.limiter.softGainMin[(size_t) c].load (std::memory_order_relaxed));
            blockHardGainMin[c] = juce::jmin (blockHardGainMin[c], chain.limiter.hardGainMin[(size_t) c].load (std::memory_order_relaxed));
        }
    }
}

void RealtimeChainRunner::updateMeters (const juce::AudioSourceChannelInfo& block) noexcept
{
    for (int c = 0; c < numMeterChannels; ++c)
    {
        updateChannelMeters (block, c);
        publishMeterValues (c);
    }
}

void RealtimeChainRunner::updateChannelMeters (const juce::AudioSourceChannelInfo& block, int c) noexcept
{
    const auto& buffer = *block.buffer;
    // A channel the buffer lacks, such as the right channel of a mono buffer, is metered as
    // silence.
    const bool present = c < buffer.getNumChannels();
    // A cleared buffer skips the scan and the RMS pass entirely.
    const bool silent = ! present || buffer.hasBeenCleared();

    // One scan gives both the magnitude (as AudioBuffer::getMagnitude takes it) and the clip test.
    const auto range = silent ? juce::Range<float>()
                              : juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (c, block.startSample),
                                                                            block.numSamples);
    // The magnitude is the larger of |min| and max: a range of -0.8 to 0.5 gives 0.8; the empty
    // range of a silent channel gives 0.
    const float magnitude = juce::jmax (-range.getStart(), range.getEnd());
    const float rms = silent ? 0.0f : buffer.getRMSLevel (c, block.startSample, block.numSamples);
    const double peak = gainToDecibels (magnitude);
    const double rmsLevel = gainToDecibels (rms);
    relaxedStore (peakDb[c], peak);
    relaxedStore (rmsDb[c], rmsLevel);

    // Sets the indicator only when a sample equals full scale exactly; it is never cleared here,
    // only by the message thread.
    if (range.getStart() == -1.0f || range.getEnd() == 1.0f)
        clipIndicator[c].store (true, std::memory_order_relaxed);

    // The same peak feeds both meters, which differ only in the hold that resetMeters gave them.
    peakHoldMeter[c].update (peak);
    peakMeter[c].update (peak);
    rmsMeter[c].update (rmsLevel);

    // In bypass the limiter does not run: the meters keep being fed its last minima.
    const double softReduction = gainReductionDb (blockSoftGainMin[c]);
    const double hardReduction = gainReductionDb (blockHardGainMin[c]);
    relaxedStore (softGainReductionDb[c], softReduction);
    relaxedStore (hardGainReductionDb[c], hardReduction);
    softGainReductionMeter[c].update (softReduction);
    hardGainReductionMeter[c].update (hardReduction);
}

} // namespace tavrel
