#pragma once

#include "processing/ProcessingTypes.h"

// One complete parameter set: the record of one parameter slot. A plain value type, copied by
// value; the default member values are the application's defaults (what Reset restores).
// The parameter file stores the same values in another order: it is not a dump of this record.

namespace tavrel
{

struct ProcessingParameters
{
    CompressorMode compressorMode = CompressorOff;
    ParametricFilterMode highPassMode = FilterOff;
    double highPassFrequency = 20.0;                    // Hz, 20 to 125
    ParametricFilterMode parametricMode[2] = { FilterOff, FilterOff };
    double parametricGain[2] = { -2.5, 2.5 };           // dB, -12 to +12
    double parametricFrequency[2] = { 160.0, 8500.0 };  // Hz, 20 to half the sample rate
    double parametricQ[2] = { 1.2, 0.5 };               // 0.1 to 3.0
    CompressorAttack compressorAttack = AttackDefault;
    CompressorRelease compressorRelease = ReleaseDefault;

    // The ten knob values.
    double masterVolume = 0.0;                          // dB, -18 to +18
    double softThreshold = -4.0;                        // dBFS, -8 to 0
    double limiterRelease = 8.0;                        // knob position 1 to 15, not a time
    double hardCeiling = -1.0;                          // dBTP, -2 to 0
    double subBassGain = 0.0;                           // dB, -9 to +9
    double stereoWidth = 0.0;                           // knob value, -9 to +9
    double graphicEqualizerGain[4] = { 0.0, 0.0, 0.0, 0.0 }; // dB, Low, Mid, High, Air

    double crossoverFrequency[3] = { 120.0, 2500.0, 8500.0 }; // Hz
    double subBassFrequency = 50.0;                     // Hz, 20 to 100
    LimiterMode limiterMode = LimiterOff;

    bool operator== (const ProcessingParameters& other) const noexcept;
    bool operator!= (const ProcessingParameters& other) const noexcept { return ! (*this == other); }
};

} // namespace tavrel
