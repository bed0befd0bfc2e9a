/*
 * Prepares and runs one copy of the mastering chain. prepare configures every stage from one
 * parameter set at a rate and block size. process works in place: the crossover splits the block
 * into band buffers, the compressor and graphic equalizer change those buffers, recombine writes
 * the sum back into the block, and the full-band filters, stereo width and limiter follow on the
 * block itself.
 */
#include "processing/ProcessingChain.h"

#include "processing/Ballistics.h"
#include "processing/FilterDesign.h"

#include <cmath>

namespace tavrel
{

void ProcessingChain::prepare (const ProcessingParameters& p, double rate, int maximumBlockSize)
{
    // A block size of zero or less becomes 1, so isPrepared() is true after any prepare and the
    // stages always get a positive size.
    maximumBlockSize = juce::jmax (1, maximumBlockSize);
    sampleRate = rate;

    crossoverFilter.prepareToPlay (p.crossoverFrequency[0], p.crossoverFrequency[1], p.crossoverFrequency[2],
                                   rate, maximumBlockSize);
    multibandCompressor.prepareToPlay (p.compressorMode, p.compressorAttack, p.compressorRelease, rate);

    for (int band = 0; band < GraphicEqualizer::numBands; ++band)
        graphicEqualizer.setGain (band, parameterToGain (p.graphicEqualizerGain[band]));

    parametricEqualizer.prepareToPlay (p.highPassMode, p.highPassFrequency, p.parametricMode, p.parametricGain,
                                       p.parametricFrequency, p.parametricQ, rate);

    // The sub-bass filter is designed for both channels and its state then cleared.
    setCoefficientsOfBoth (subBassFilter, makeSubBassSection (rate, p.subBassFrequency, p.subBassGain));
    resetBoth (subBassFilter);

    sideGain.store (sideGainForWidth (p.stereoWidth, widthDivisor), std::memory_order_relaxed);

    limiter.prepareToPlay (p.masterVolume, p.limiterMode, p.limiterRelease, p.softThreshold, p.hardCeiling,
                           rate, (double) maximumBlockSize);

    preparedBlockSize = maximumBlockSize;
}

int ProcessingChain::getLatencySamples() const noexcept
{
    // The hard stage flag is read relaxed, so the latency follows the current limiter mode rather
    // than the prepared one.
    return limiter.hardStageOn.load (std::memory_order_relaxed) ? limiter.getLookAheadSamples() : 0;
}

void ProcessingChain::replaceNonFiniteSamples (const juce::AudioSourceChannelInfo& block) noexcept
{
    // One NaN or infinity (a damaged float file) would otherwise stick in the compressor's and
    // the limiter's level followers until the next preparation, and NaN passes the final clamp.
    // Such a sample carries no level, so it becomes silence.
    const int numChannels = juce::jmin (maxChannels, block.buffer->getNumChannels());

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = block.buffer->getWritePointer (c, block.startSample);

        for (int i = 0; i < block.numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}

void ProcessingChain::process (const juce::AudioSourceChannelInfo& block, CompressorMode compressorMode) noexcept
{
    jassert (block.numSamples <= preparedBlockSize);

    replaceNonFiniteSamples (block);
    crossoverFilter.processBuffer (block);

    // While Off, the compressor's envelopes are not advanced and keep their last values.
    if (compressorMode != CompressorOff)
        multibandCompressor.processBuffer (crossoverFilter);

    // The band gains still apply with the compressor off, and must run before recombine while the
    // band buffers hold the block.
    graphicEqualizer.processBuffer (crossoverFilter);
    crossoverFilter.recombine (block);

    const int numChannels = juce::jmin (maxChannels, block.buffer->getNumChannels());

    for (int c = 0; c < numChannels; ++c)
        parametricEqualizer.processChannel (c, block.buffer->getWritePointer (c, block.startSample), block.numSamples);

    for (int c = 0; c < numChannels; ++c)
        subBassFilter[c].processSamples (block.buffer->getWritePointer (c, block.startSample), block.numSamples);

    // Width is applied before the limiter so the limiter acts on the final stereo signal.
    applyStereoWidth (block, sideGain.load (std::memory_order_relaxed));
    limiter.processBuffer (block);
}

} // namespace tavrel
