#include "processing/FilterDesign.h"

#include "processing/Ballistics.h"

#include <algorithm>
#include <cmath>

namespace tavrel
{

namespace
{
    // Written so that NaN fails the first test and lands on the lower limit.
    double limitTo (double value, double lowest, double highest) noexcept
    {
        if (! (value > lowest))
            return lowest;

        return std::min (value, highest);
    }
}

double lowestFilterFrequency (double sampleRate) noexcept
{
    // The float pole of a section near 0 Hz sits about (f / fs)^2 inside z = 1; below
    // fs / 10000 that distance drops under the float resolution at some Q and gain.
    return std::max (2.0, sampleRate * 0.0001);
}

double highestFilterFrequency (double sampleRate) noexcept
{
    return sampleRate * 0.49;
}

double safeFilterFrequency (double frequency, double sampleRate) noexcept
{
    jassert (sampleRate > 0.0);
    return limitTo (frequency, lowestFilterFrequency (sampleRate), highestFilterFrequency (sampleRate));
}

double safeFilterQ (double Q) noexcept
{
    return limitTo (Q, minimumFilterQ, maximumFilterQ);
}

double safePeakGainDb (double gainDb) noexcept
{
    // A gain factor of 0 (-100 dB and below) would divide by zero in the peak formula.
    if (std::isnan (gainDb))
        return 0.0;

    return std::clamp (gainDb, -maximumPeakGainDb, maximumPeakGainDb);
}

juce::IIRCoefficients makeLowPassSection (double sampleRate, double frequency) noexcept
{
    return juce::IIRCoefficients::makeLowPass (sampleRate, safeFilterFrequency (frequency, sampleRate));
}

juce::IIRCoefficients makeHighPassSection (double sampleRate, double frequency) noexcept
{
    return juce::IIRCoefficients::makeHighPass (sampleRate, safeFilterFrequency (frequency, sampleRate));
}

juce::IIRCoefficients makeAllPassSection (double sampleRate, double frequency) noexcept
{
    return juce::IIRCoefficients::makeAllPass (sampleRate, safeFilterFrequency (frequency, sampleRate));
}

juce::IIRCoefficients makePeakSection (double sampleRate, double frequency, double Q, double gainDb) noexcept
{
    const float gainFactor = decibelsToGain ((float) safePeakGainDb (gainDb));
    return juce::IIRCoefficients::makePeakFilter (sampleRate, safeFilterFrequency (frequency, sampleRate),
                                                  safeFilterQ (Q), gainFactor);
}

juce::IIRCoefficients makeSubBassSection (double sampleRate, double subBassFrequency, double subBassGainDb) noexcept
{
    return makePeakSection (sampleRate, subBassFrequency, subBassQ, subBassGainDb);
}

void setCoefficientsOfBoth (juce::IIRFilter (&filters)[2], const juce::IIRCoefficients& coefficients) noexcept
{
    filters[0].setCoefficients (coefficients);
    filters[1].setCoefficients (coefficients);
}

void resetBoth (juce::IIRFilter (&filters)[2]) noexcept
{
    filters[0].reset();
    filters[1].reset();
}

} // namespace tavrel
