#pragma once

#include "processing/ProcessingTypes.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The high-pass filter (12 dB/octave Butterworth) and the two parametric peak bands A and B
// of the chain, one single-precision biquad per channel each. The class holds and designs the
// six filters; the chains run them (processChannel runs one channel's three in chain order).
//
// A filter that is off is inactive: it passes samples unchanged but keeps its coefficients
// and state, so switching it on again continues from where it stopped. The setters may run on
// the message thread while the audio thread processes: they only hand coefficients to the
// filters under each filter's own lock and never clear a state. prepareToPlay clears the
// states and must not overlap processing. Frequencies, Q values and gains are limited to a
// stable design range (FilterDesign.h).

namespace tavrel
{

class ParametricEqualizer
{
public:
    static constexpr int numBands = 2;  // A, B
    static constexpr int numChannels = 2;

    ParametricEqualizer() = default;
    ParametricEqualizer (const ParametricEqualizer&) = delete;
    ParametricEqualizer& operator= (const ParametricEqualizer&) = delete;

    /** Each array holds two values, band A first; gains in dB. Clears all six states. */
    void prepareToPlay (ParametricFilterMode highPassMode, double highPassFrequency, const ParametricFilterMode* modes,
                        const double* gains, const double* frequencies, const double* Qs, double sampleRate) noexcept;

    /** Designs the high-pass filter of both channels (FilterOn) or makes it inactive. */
    void setHighPass (ParametricFilterMode mode, double frequency, double sampleRate) noexcept;

    /** Designs peak band 0 (A) or 1 (B) of both channels (FilterOn) or makes it inactive. */
    void setPeakBand (int band, ParametricFilterMode mode, double gainDb, double frequency, double Q,
                      double sampleRate) noexcept;

    /** Clears the states of all six filters, channel 0's three first. */
    void reset() noexcept;

    /** Runs the high-pass filter, band A and band B of one channel (0 or 1) in place. */
    void processChannel (int channel, float* samples, int numSamples) noexcept;

    juce::IIRFilter highPassFilter[numChannels];
    juce::IIRFilter peakFilterA[numChannels];
    juce::IIRFilter peakFilterB[numChannels];
};

} // namespace tavrel
