/*
 * Builds test signals for the loudness meter and drives the meter with them. sineTone lays level
 * segments end to end under one running phase, fadedIn softens the start, feedMeter cuts a signal
 * into device-sized blocks and hands each to LoudnessMeter::calculate, and readoutsOf copies the
 * meter's atomic readouts at one moment.
 */
#include "support/LoudnessSignals.h"

#include <cmath>

namespace tavrel::test
{

double amplitudeOf (double levelDb)
{
    // 0 dBFS gives 1.0, -20 gives 0.1, -6 about 0.501.
    return std::pow (10.0, levelDb / 20.0);
}

juce::AudioBuffer<float> sineTone (int numChannels, double sampleRate, double frequency,
                                   const std::vector<ToneSegment>& segments, double phaseDegrees)
{
    int total = 0;

    for (const auto& segment : segments)
        total += (int) std::lround (segment.seconds * sampleRate);

    juce::AudioBuffer<float> signal (numChannels, total);
    const double step = juce::MathConstants<double>::twoPi * frequency / sampleRate;
    const double phase = juce::degreesToRadians (phaseDegrees);
    int n = 0;

    for (const auto& segment : segments)
    {
        const double amplitude = amplitudeOf (segment.levelDb);
        const int end = n + (int) std::lround (segment.seconds * sampleRate);

        for (; n < end; ++n)
            for (int c = 0; c < numChannels; ++c)
                signal.setSample (c, n, (float) (amplitude * std::sin (phase + step * n)));
    }

    return signal;
}

juce::AudioBuffer<float> fadedIn (juce::AudioBuffer<float> signal, double sampleRate)
{
    const int length = (int) (0.02 * sampleRate);

    // The gain rises along half a cosine from 0 at the first sample towards 1 at sample length,
    // where the untouched signal takes over; halfway it is 0.5.
    for (int c = 0; c < signal.getNumChannels(); ++c)
        for (int i = 0; i < length; ++i)
            signal.setSample (c, i, signal.getSample (c, i) * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / length)));

    return signal;
}

void feedMeter (LoudnessMeter& meter, const juce::AudioBuffer<float>& signal, int blockSize,
                const std::function<void (int)>& afterBlock)
{
    // One block is reused; for a shorter last block only its first n samples are filled and passed
    // on.
    juce::AudioBuffer<float> block (signal.getNumChannels(), blockSize);

    for (int done = 0; done < signal.getNumSamples(); done += blockSize)
    {
        const int n = std::min (blockSize, signal.getNumSamples() - done);

        for (int c = 0; c < signal.getNumChannels(); ++c)
            block.copyFrom (c, 0, signal, c, done, n);

        meter.calculate (juce::AudioSourceChannelInfo (&block, 0, n));

        // afterBlock gets the running total: 1000 samples in blocks of 256 call it with 256, 512,
        // 768, 1000.
        if (afterBlock)
            afterBlock (done + n);
    }
}

LoudnessReadouts readoutsOf (const LoudnessMeter& meter)
{
    return { meter.maxTruePeak.load(), meter.momentaryLoudness.load(), meter.maxMomentaryLoudness.load(),
             meter.shortTermLoudness.load(), meter.maxShortTermLoudness.load(), meter.integratedLoudness.load(),
             meter.samplesSinceReset.load() };
}

} // namespace tavrel::test
