#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// libebur128, an independent BS.1770 implementation, as the reference for our loudness
// readings.

namespace tavrel::test
{

struct Readings
{
    double integrated, maxMomentary, maxShortTerm, maxTruePeak;
};

/** libebur128 fed in 100-ms pieces, its momentary and short-term loudness read after each
    piece: the same instants at which the loudness meter completes its sub-blocks. */
Readings measureWithLibebur128 (const juce::AudioBuffer<float>& signal, double rate);

} // namespace tavrel::test
