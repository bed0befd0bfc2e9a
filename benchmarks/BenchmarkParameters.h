#pragma once

#include "processing/ProcessingParameters.h"

namespace tavrel::benchmarks
{

/** Every stage of the chain on, with the compressor, both limiter stages and the filters busy. */
inline ProcessingParameters everyStageOn()
{
    ProcessingParameters p;
    p.compressorMode = CompressorMedium;
    p.highPassMode = FilterOn;
    p.parametricMode[0] = p.parametricMode[1] = FilterOn;
    p.masterVolume = 6.0;
    p.subBassGain = 3.0;
    p.stereoWidth = 4.0;
    p.limiterMode = LimiterDual;
    return p;
}

} // namespace tavrel::benchmarks
