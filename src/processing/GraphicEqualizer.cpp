#include "processing/GraphicEqualizer.h"

#include "processing/CrossoverFilter.h"

namespace tavrel
{

void GraphicEqualizer::processBuffer (CrossoverFilter& crossover) noexcept
{
    float bandGain[numBands];

    for (int band = 0; band < numBands; ++band)
        bandGain[band] = (float) getGain (band);

    for (int channel = 0; channel < crossover.getNumBandChannels(); ++channel)
    {
        auto& bands = crossover.getBands (channel);

        // applyGain skips a gain of 1 and a band flagged silent, and clears for a gain of 0.
        for (int band = 0; band < numBands; ++band)
            bands.applyGain (band, 0, bands.getNumSamples(), bandGain[band]);
    }
}

} // namespace tavrel
