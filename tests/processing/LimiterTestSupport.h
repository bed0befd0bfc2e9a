#pragma once

#include "processing/Limiter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Shared by the limiter's tests: preparation with the knob defaults, block-by-block runs and
// test signals.

namespace tavrel::test
{

struct LimiterKnobs
{
    double masterVolumeDb = 0.0;
    double releasePosition = 8.0;
    double softThresholdDb = -4.0;
    double hardCeilingDb = -1.0;
};

inline void prepareLimiter (Limiter& limiter, LimiterMode mode, double sampleRate, int maximumBlockSize,
                            const LimiterKnobs& knobs = {})
{
    limiter.prepareToPlay (knobs.masterVolumeDb, mode, knobs.releasePosition, knobs.softThresholdDb,
                           knobs.hardCeilingDb, sampleRate, (double) maximumBlockSize);
}

/** Passes samples [start, start + numSamples) of the buffer as one block that starts at sample
    0 of its own (referring) buffer, as the device layer and the jobs do. */
inline void processBlock (Limiter& limiter, juce::AudioBuffer<float>& audio, int start, int numSamples)
{
    juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, numSamples);
    limiter.processBuffer (juce::AudioSourceChannelInfo (&block, 0, numSamples));
}

inline void processInBlocks (Limiter& limiter, juce::AudioBuffer<float>& audio, int blockSize)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        processBlock (limiter, audio, start, std::min (blockSize, audio.getNumSamples() - start));
}

inline juce::AudioBuffer<float> sineWave (int numChannels, int numSamples, double sampleRate, double frequency,
                                          double amplitude, double phase = 0.0)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (c, i, (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate + phase)));

    return audio;
}

inline double decibelsOf (double gain)
{
    return 20.0 * std::log10 (gain);
}

/** True peak in dBTP of samples [start, end) of all channels, measured by libebur128 (an
    independent meter: four-times oversampling below 96 kHz, two-times up to 192 kHz). */
inline double independentTruePeakDb (const juce::AudioBuffer<float>& audio, double sampleRate, int start = 0)
{
    const auto numChannels = (unsigned) audio.getNumChannels();
    const auto numFrames = (size_t) (audio.getNumSamples() - start);
    auto* meter = ebur128_init (numChannels, (unsigned long) sampleRate, EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved (numFrames * numChannels);

    for (size_t i = 0; i < numFrames; ++i)
        for (unsigned c = 0; c < numChannels; ++c)
            interleaved[i * numChannels + c] = audio.getSample ((int) c, start + (int) i);

    ebur128_add_frames_float (meter, interleaved.data(), numFrames);
    double peak = 0.0;

    for (unsigned c = 0; c < numChannels; ++c)
    {
        double channelPeak = 0.0;
        ebur128_true_peak (meter, c, &channelPeak);
        peak = std::max (peak, channelPeak);
    }

    ebur128_destroy (&meter);
    return decibelsOf (peak);
}

} // namespace tavrel::test
