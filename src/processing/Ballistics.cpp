#include "processing/Ballistics.h"

#include <cmath>

namespace tavrel
{

double smoothingCoefficient (double timeSeconds, double stepsPerSecond) noexcept
{
    // With t = 0 the quotient is -inf and exp gives exactly 0 (IEEE), so the result is 1.
    return 1.0 - std::exp (-1.0 / (timeSeconds * stepsPerSecond));
}

// These follow juce::Decibels with its default -100 dB floor, written out so that the
// processors need no JUCE header for them and the single-precision path stays explicit.
float gainToDecibels (float gain) noexcept
{
    constexpr float floorDb = -100.0f;
    return gain > 0.0f ? std::fmax (floorDb, std::log10 (gain) * 20.0f) : floorDb;
}

double gainToDecibels (double gain) noexcept
{
    constexpr double floorDb = -100.0;
    return gain > 0.0 ? std::fmax (floorDb, std::log10 (gain) * 20.0) : floorDb;
}

float decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

double decibelsToGain (double decibels) noexcept
{
    return decibels > -100.0 ? std::pow (10.0, decibels * 0.05) : 0.0;
}

double parameterToGain (double decibels) noexcept
{
    return (double) decibelsToGain ((float) decibels);
}

} // namespace tavrel
