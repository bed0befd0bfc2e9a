#pragma once

#include "processing/LoudnessMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

// Test signals for the loudness meter and a block-by-block driver for it.

namespace tavrel::test
{

/** One stretch of a tone: its duration and its peak level in dBFS. */
struct ToneSegment
{
    double seconds;
    double levelDb;
};

/** A sine of continuous phase through level segments, the same in every channel.
    Phase in degrees at sample 0. */
juce::AudioBuffer<float> sineTone (int numChannels, double sampleRate, double frequency,
                                   const std::vector<ToneSegment>& segments, double phaseDegrees = 0.0);

/** The signal with a raised-cosine fade-in over its first 20 ms: a tone switched on abruptly
    overshoots its amplitude when reconstructed, a faded one does not. */
juce::AudioBuffer<float> fadedIn (juce::AudioBuffer<float> signal, double sampleRate);

/** Linear amplitude of a level in dBFS (no floor: the tests reach below -100). */
double amplitudeOf (double levelDb);

/** Feeds a signal to the meter in blocks of blockSize samples (the last may be shorter) and
    calls afterBlock with the number of samples fed so far. */
void feedMeter (LoudnessMeter& meter, const juce::AudioBuffer<float>& signal, int blockSize,
                const std::function<void (int samplesFed)>& afterBlock = {});

/** The six readouts and the sample count, read once. */
struct LoudnessReadouts
{
    double maxTruePeak, momentary, maxMomentary, shortTerm, maxShortTerm, integrated, samplesSinceReset;
};

LoudnessReadouts readoutsOf (const LoudnessMeter& meter);

} // namespace tavrel::test
