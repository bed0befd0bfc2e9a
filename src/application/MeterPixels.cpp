/*
 * Turns the runner's published meter values into pixel offsets on the shared scale, and gives the
 * screen rectangles the gain-reduction and clip drawing can reach. fromMeters reads each atomic
 * once per tick, relaxed, and passes it through levelPixels or gainReductionPixels, which clamp to
 * 0..300.
 */
#include "application/MeterPixels.h"

#include "processing/RealtimeChainRunner.h"

#include <cmath>

namespace tavrel
{

juce::Rectangle<int> meters::gainReductionArea (int channel)
{
    const int left = juce::jmin (innerGainReductionX[channel], outerGainReductionX[channel]);
    const int right = juce::jmax (innerGainReductionX[channel], outerGainReductionX[channel]) + gainReductionWidth;
    // The height reaches from the 0 dB line past the deepest threshold, a full bar and its hold
    // line: 48 + 300 + 2 = 350 pixels.
    return { left, zeroDbY, right - left, deepestThresholdPixels + scalePixels + markerHeight };
}

juce::Rectangle<int> meters::clipArea (int channel)
{
    return { levelColumnX[channel], clipY, levelColumnWidth, clipHeight };
}

int MeterPixels::levelPixels (double levelDb) noexcept
{
    // NaN is handled first because jlimit would not bring it into range.
    if (std::isnan (levelDb))
        return meters::scalePixels;

    // Truncated toward zero, like every pixel value of the meters.
    return (int) (juce::jlimit (0.0, meters::floorDb, -levelDb) * meters::pixelsPerDb);
}

int MeterPixels::gainReductionPixels (double reductionDb) noexcept
{
    if (std::isnan (reductionDb))
        return meters::scalePixels;

    return (int) (juce::jlimit (0.0, meters::floorDb, reductionDb) * meters::pixelsPerDb);
}

MeterPixels MeterPixels::fromMeters (const RealtimeChainRunner& runner, double softThresholdDb, double hardCeilingDb)
{
    const auto read = [] (const std::atomic<double>& value) { return value.load (std::memory_order_relaxed); };

    MeterPixels p;

    for (int c = 0; c < 2; ++c)
    {
        p.peakHold[c] = levelPixels (read (runner.peakHoldMeterValue[c]));
        p.peak[c] = levelPixels (read (runner.peakMeterValue[c]));
        p.rms[c] = levelPixels (read (runner.rmsMeterValue[c]));
        p.softGainReductionHold[c] = gainReductionPixels (read (runner.softGainReductionMeterValue[c]));
        // Kept at least markerHeight so a channel with no reduction still shows its rest marker.
        p.softGainReduction[c] = juce::jmax (gainReductionPixels (read (runner.softGainReductionDb[c])), meters::markerHeight);
        p.hardGainReductionHold[c] = gainReductionPixels (read (runner.hardGainReductionMeterValue[c]));
        p.hardGainReduction[c] = juce::jmax (gainReductionPixels (read (runner.hardGainReductionDb[c])), meters::markerHeight);
    }

    // For example, a -8 dB threshold gives 48 pixels below the 0 dB line.
    p.softThreshold = (int) (softThresholdDb * -meters::pixelsPerDb);
    p.hardCeiling = (int) (hardCeilingDb * -meters::pixelsPerDb);
    return p;
}

} // namespace tavrel
