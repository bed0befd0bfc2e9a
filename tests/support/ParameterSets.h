#pragma once

#include "processing/ProcessingParameters.h"

// Whole parameter sets for tests that run the chain end to end.

namespace tavrel::test
{

/** Every optional stage on with moderate settings, so a stage left out or reordered shows. */
inline ProcessingParameters everyStageOn()
{
    ProcessingParameters p;
    p.compressorMode = CompressorMedium;
    p.compressorAttack = AttackTight;
    p.highPassMode = FilterOn;
    p.highPassFrequency = 40.0;
    p.parametricMode[0] = p.parametricMode[1] = FilterOn;
    p.parametricGain[0] = 4.0;
    p.parametricGain[1] = -3.0;
    p.masterVolume = 6.0;
    p.subBassGain = 3.0;
    p.stereoWidth = 5.0;
    p.graphicEqualizerGain[0] = 2.0;
    p.graphicEqualizerGain[3] = -4.0;
    p.limiterMode = LimiterDual;
    p.limiterRelease = 3.0;
    return p;
}

/** Every stage on and every frequency, gain and Q at the top of what the main window allows
    (band frequencies up to half a 48 kHz device's rate). */
inline ProcessingParameters everyBandAtItsTop()
{
    ProcessingParameters p;
    p.compressorMode = CompressorHigh;
    p.compressorAttack = AttackTight;
    p.compressorRelease = ReleaseFast;
    p.highPassMode = FilterOn;
    p.highPassFrequency = 125.0;

    for (int band = 0; band < 2; ++band)
    {
        p.parametricMode[band] = FilterOn;
        p.parametricGain[band] = 12.0;
        p.parametricFrequency[band] = 24000.0;
        p.parametricQ[band] = 3.0;
    }

    p.masterVolume = 18.0;
    p.softThreshold = 0.0;
    p.limiterRelease = 15.0;
    p.hardCeiling = 0.0;
    p.subBassGain = 9.0;
    p.stereoWidth = 9.0;

    for (auto& gain : p.graphicEqualizerGain)
        gain = 6.0;

    p.crossoverFrequency[0] = 500.0;
    p.crossoverFrequency[1] = 3500.0;
    p.crossoverFrequency[2] = 16000.0;
    p.subBassFrequency = 100.0;
    p.limiterMode = LimiterDual;
    return p;
}

} // namespace tavrel::test
