#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Coefficient design for every biquad of the chain: the crossover's Butterworth and all-pass
// sections, the high-pass filter, the parametric peak bands and the sub-bass peak filter.
//
// All makers are the framework's juce::IIRCoefficients formulas (double precision, stored as
// floats, a0 = 1). They are fed only values for which the single-precision filter is stable:
// a biquad at or above half the sample rate has poles on or outside the unit circle, and one
// very close to 0 Hz gets float coefficients whose pole lands on z = 1 (at 96 kHz a 2 Hz peak
// filter already diverges). So every frequency is held between lowestFilterFrequency and
// highestFilterFrequency, every Q inside [minimumFilterQ, maximumFilterQ] and every peak gain
// inside +/- maximumPeakGainDb; zero, negative and non-finite inputs never reach a formula.
// The callers keep and show the values the user set; only the designed filter is limited.
// At rates up to 192 kHz the limits touch no value the main window produces, except a
// parametric band frequency between 0.49 and 0.5 of the rate, which is designed at 0.49.
// A device running above 200 kHz raises the floor above 20 Hz (38.4 Hz at 384 kHz): there a
// 20 Hz high-pass or sub-bass filter is designed at the floor, since lower would not be stable.
//
// Message thread only: the makers compute, the filters take the result under their own lock.

namespace tavrel
{

constexpr double minimumFilterQ = 0.01;
constexpr double maximumFilterQ = 100.0;
constexpr double maximumPeakGainDb = 60.0;
constexpr double subBassQ = 1.7;

/** The larger of 2 Hz and sampleRate / 10000. */
double lowestFilterFrequency (double sampleRate) noexcept;

/** 0.49 of the sample rate: close enough to Nyquist to be inaudible, far enough to be stable. */
double highestFilterFrequency (double sampleRate) noexcept;

/** The frequency held inside the safe range; NaN and anything <= the floor give the floor. */
double safeFilterFrequency (double frequency, double sampleRate) noexcept;

/** Q held inside [minimumFilterQ, maximumFilterQ]; NaN and Q <= 0 give minimumFilterQ. */
double safeFilterQ (double Q) noexcept;

/** Gain in dB held inside +/- maximumPeakGainDb; NaN gives 0 dB (a unity filter). */
double safePeakGainDb (double gainDb) noexcept;

/** Second-order Butterworth sections and the matching second-order all-pass (Q = 1/sqrt 2). */
juce::IIRCoefficients makeLowPassSection (double sampleRate, double frequency) noexcept;
juce::IIRCoefficients makeHighPassSection (double sampleRate, double frequency) noexcept;
juce::IIRCoefficients makeAllPassSection (double sampleRate, double frequency) noexcept;

/** Peak filter; the gain in dB becomes a gain factor in single precision (0 at -100 dB). */
juce::IIRCoefficients makePeakSection (double sampleRate, double frequency, double Q, double gainDb) noexcept;

/** The sub-bass peak filter: Q 1.7 at subBassFrequency with the sub-bass knob's gain. */
juce::IIRCoefficients makeSubBassSection (double sampleRate, double subBassFrequency, double subBassGainDb) noexcept;

/** Hands the same coefficients to a filter pair, channel 0 first; the states are kept. */
void setCoefficientsOfBoth (juce::IIRFilter (&filters)[2], const juce::IIRCoefficients& coefficients) noexcept;

/** Clears the states of a filter pair, channel 0 first; coefficients and active flags are kept. */
void resetBoth (juce::IIRFilter (&filters)[2]) noexcept;

} // namespace tavrel
