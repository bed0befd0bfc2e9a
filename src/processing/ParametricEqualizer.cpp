/*
 * Designs and runs the high-pass filter and the two peak bands for two channels. Each setter
 * designs coefficients only when the mode is FilterOn and hands the same section to both channels,
 * otherwise makes both channels' filters inactive. prepareToPlay sets all three filters and then
 * clears their states, and processChannel runs one channel's three filters in place, high-pass
 * first.
 */
#include "processing/ParametricEqualizer.h"

#include "processing/FilterDesign.h"

namespace tavrel
{

namespace
{
    // Any mode other than FilterOn, unknown values included, makes both filters inactive and
    // ignores the coefficients.
    void setOrMakeInactive (juce::IIRFilter (&filters)[2], ParametricFilterMode mode,
                            const juce::IIRCoefficients& coefficients) noexcept
    {
        if (mode == FilterOn)
        {
            setCoefficientsOfBoth (filters, coefficients);
        }
        else
        {
            filters[0].makeInactive();
            filters[1].makeInactive();
        }
    }
}

void ParametricEqualizer::prepareToPlay (ParametricFilterMode highPassMode, double highPassFrequency,
                                         const ParametricFilterMode* modes, const double* gains,
                                         const double* frequencies, const double* Qs, double sampleRate) noexcept
{
    // The filters are set up before reset() so the states are cleared last.
    setHighPass (highPassMode, highPassFrequency, sampleRate);

    for (int band = 0; band < numBands; ++band)
        setPeakBand (band, modes[band], gains[band], frequencies[band], Qs[band], sampleRate);

    reset();
}

void ParametricEqualizer::setHighPass (ParametricFilterMode mode, double frequency, double sampleRate) noexcept
{
    // An inactive filter keeps its coefficients, so nothing is designed for it.
    setOrMakeInactive (highPassFilter, mode,
                       mode == FilterOn ? makeHighPassSection (sampleRate, frequency) : juce::IIRCoefficients());
}

void ParametricEqualizer::setPeakBand (int band, ParametricFilterMode mode, double gainDb, double frequency,
                                       double Q, double sampleRate) noexcept
{
    // Any band number other than 0 selects band B.
    setOrMakeInactive (band == 0 ? peakFilterA : peakFilterB, mode,
                       mode == FilterOn ? makePeakSection (sampleRate, frequency, Q, gainDb) : juce::IIRCoefficients());
}

void ParametricEqualizer::reset() noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
    {
        highPassFilter[channel].reset();
        peakFilterA[channel].reset();
        peakFilterB[channel].reset();
    }
}

void ParametricEqualizer::processChannel (int channel, float* samples, int numSamples) noexcept
{
    // An inactive filter passes the samples through, so the three calls always run in the same
    // order whatever is switched on.
    highPassFilter[channel].processSamples (samples, numSamples);
    peakFilterA[channel].processSamples (samples, numSamples);
    peakFilterB[channel].processSamples (samples, numSamples);
}

} // namespace tavrel
