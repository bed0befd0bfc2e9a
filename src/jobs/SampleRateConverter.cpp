#include "jobs/SampleRateConverter.h"

#include <cmath>
#include <cstring>

namespace tavrel
{

namespace
{
    constexpr double stopBandAttenuationDb = 100.0;
    constexpr double transitionStart = 0.45; // of the new rate
    constexpr double transitionEnd = 0.55;

    // Kaiser's estimate of the order for the attenuation and the transition width (as a share
    // of the rate the filter runs at), taken up to an even number so the delay is whole.
    int kaiserOrder (double normalisedTransitionWidth)
    {
        const double order = (stopBandAttenuationDb - 7.95)
                           / (2.285 * juce::MathConstants<double>::twoPi * normalisedTransitionWidth);
        const int whole = (int) std::ceil (order);
        return whole + (whole % 2);
    }

    juce::dsp::FIR::Coefficients<float>::Ptr designAntiAliasing (double inputRate, double outputRate, int order)
    {
        const float beta = (float) (0.1102 * (stopBandAttenuationDb - 8.7));
        const float cutOff = (float) (0.5 * (transitionStart + transitionEnd) * outputRate);
        auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassWindowMethod (
            cutOff, inputRate, (size_t) order, juce::dsp::WindowingFunction<float>::kaiser, beta);

        // Exactly unity at DC, so a level passes unchanged.
        auto* c = coefficients->getRawCoefficients();
        double sum = 0.0;

        for (int i = 0; i <= order; ++i)
            sum += c[i];

        for (int i = 0; i <= order; ++i)
            c[i] = (float) (c[i] / sum);

        return coefficients;
    }
}

juce::int64 SampleRateConverter::outputLengthFor (juce::int64 inputLength, double inputRate, double outputRate) noexcept
{
    return (juce::int64) std::llround ((double) inputLength * outputRate / inputRate);
}

void SampleRateConverter::prepare (int channels, double inputRate, double outputRate, juce::int64 inputLength,
                                   int maximumBlock)
{
    numChannels = juce::jlimit (1, maxChannels, channels);
    ratio = inputRate / outputRate;
    maximumBlockSize = juce::jmax (1, maximumBlock);
    outputLength = outputLengthFor (inputLength, inputRate, outputRate);
    produced = 0;

    antiAliasingOrder = outputRate < inputRate ? kaiserOrder ((transitionEnd - transitionStart) * outputRate / inputRate) : 0;
    antiAliasingDelayToSkip = antiAliasingDelayToFlush = antiAliasingOrder / 2;

    if (antiAliasingOrder > 0)
    {
        auto coefficients = designAntiAliasing (inputRate, outputRate, antiAliasingOrder);

        for (auto& filter : antiAliasing)
        {
            filter.coefficients = coefficients;
            filter.prepare ({ inputRate, (juce::uint32) maximumBlockSize, 1 });
        }
    }

    for (auto& interpolator : interpolators)
        interpolator.reset();

    interpolatorPrimed = false;
    interpolatorPosition = 0.0;

    // What a call leaves unconsumed is less than ratio + 2 samples, so a block always fits
    // after it; the output holds everything one call can produce from a full pending buffer.
    const int pendingCapacity = maximumBlockSize + (int) std::ceil (ratio) + 8;
    pending.setSize (numChannels, pendingCapacity);
    pendingCount = 0;
    output.setSize (numChannels, (int) std::ceil (pendingCapacity / ratio) + 8);
}

void SampleRateConverter::appendToPending (const juce::AudioBuffer<float>* source, int startSample, int numSamples)
{
    jassert (pendingCount + numSamples <= pending.getNumSamples());

    // The low-pass's first outputs belong to the time before the track: they are dropped.
    const int skipped = juce::jmin (antiAliasingDelayToSkip, numSamples);
    antiAliasingDelayToSkip -= skipped;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* region = pending.getWritePointer (c, pendingCount);

        if (source != nullptr)
            std::memcpy (region, source->getReadPointer (c, startSample), sizeof (float) * (size_t) numSamples);
        else
            std::memset (region, 0, sizeof (float) * (size_t) numSamples);

        if (antiAliasingOrder > 0)
        {
            float* channel[] = { region };
            juce::dsp::AudioBlock<float> filtered (channel, 1, (size_t) numSamples);
            antiAliasing[c].process (juce::dsp::ProcessContextReplacing<float> (filtered));
        }

        if (skipped > 0)
            std::memmove (region, region + skipped, sizeof (float) * (size_t) (numSamples - skipped));
    }

    pendingCount += numSamples - skipped;
}

void SampleRateConverter::consumePending (int numSamples) noexcept
{
    pendingCount -= numSamples;

    for (int c = 0; c < numChannels; ++c)
        std::memmove (pending.getWritePointer (c), pending.getReadPointer (c, numSamples), sizeof (float) * (size_t) pendingCount);
}

int SampleRateConverter::interpolate()
{
    if (pendingCount == 0)
        return 0;

    if (! interpolatorPrimed)
    {
        // At speed 2 the interpolator takes one sample for its first output and then stands
        // at 2.0, so its next call takes two more before answering: that answer is the first
        // sample itself, which takes up the interpolator's two-sample delay.
        for (int c = 0; c < numChannels; ++c)
            interpolators[c].process (2.0, pending.getReadPointer (c), &primingScratch, 1);

        consumePending (1);
        interpolatorPosition = 2.0;
        interpolatorPrimed = true;
    }

    // k outputs consume floor (position + (k - 1) ratio) samples; keep that below what is
    // pending, with a sample to spare for the rounding of the two positions.
    const double room = (double) pendingCount - 1.0 - interpolatorPosition;

    if (room < 0.0)
        return 0;

    const auto wanted = juce::jmin ((juce::int64) std::floor (room / ratio) + 1, outputLength - produced,
                                    (juce::int64) output.getNumSamples());
    const int numOutputs = (int) wanted;
    int used = 0;

    for (int c = 0; c < numChannels; ++c)
        used = interpolators[c].process (ratio, pending.getReadPointer (c), output.getWritePointer (c), numOutputs);

    interpolatorPosition += numOutputs * ratio - used;
    consumePending (used);
    produced += numOutputs;
    return numOutputs;
}

int SampleRateConverter::process (const juce::AudioSourceChannelInfo& block)
{
    if (isComplete())
        return 0; // the last outputs never need the track's very last samples

    appendToPending (block.buffer, block.startSample, block.numSamples);
    return interpolate();
}

int SampleRateConverter::flush()
{
    if (isComplete())
        return 0;

    // First the low-pass's delay line, then silence after the track for the interpolator.
    const int room = pending.getNumSamples() - pendingCount;
    const int numSamples = antiAliasingDelayToFlush > 0 ? juce::jmin (antiAliasingDelayToFlush, maximumBlockSize, room)
                                                        : juce::jmin (maximumBlockSize, room);
    antiAliasingDelayToFlush -= juce::jmin (antiAliasingDelayToFlush, numSamples);
    appendToPending (nullptr, 0, numSamples);
    return interpolate();
}

} // namespace tavrel
