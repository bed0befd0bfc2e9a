/*
 * Compares two parameter sets field by field, arrays element by element; every field of the record
 * takes part.
 */
#include "processing/ProcessingParameters.h"

#include <algorithm>
#include <iterator>

namespace tavrel
{

namespace
{
    // N comes from the array type, so both arrays have the same length and all N elements are
    // compared.
    template <typename T, std::size_t N>
    bool sameArray (const T (&a)[N], const T (&b)[N])
    {
        return std::equal (std::begin (a), std::end (a), std::begin (b));
    }
}

bool ProcessingParameters::operator== (const ProcessingParameters& o) const noexcept
{
    // Doubles are compared exactly: a set holding a NaN never equals itself, while 0.0 and -0.0
    // count as equal.
    return compressorMode == o.compressorMode
        && highPassMode == o.highPassMode
        && highPassFrequency == o.highPassFrequency
        && sameArray (parametricMode, o.parametricMode)
        && sameArray (parametricGain, o.parametricGain)
        && sameArray (parametricFrequency, o.parametricFrequency)
        && sameArray (parametricQ, o.parametricQ)
        && compressorAttack == o.compressorAttack
        && compressorRelease == o.compressorRelease
        && masterVolume == o.masterVolume
        && softThreshold == o.softThreshold
        && limiterRelease == o.limiterRelease
        && hardCeiling == o.hardCeiling
        && subBassGain == o.subBassGain
        && stereoWidth == o.stereoWidth
        && sameArray (graphicEqualizerGain, o.graphicEqualizerGain)
        && sameArray (crossoverFrequency, o.crossoverFrequency)
        && subBassFrequency == o.subBassFrequency
        && limiterMode == o.limiterMode;
}

} // namespace tavrel
