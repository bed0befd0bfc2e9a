#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the meter panel draws: the fixed geometry of the level, gain-reduction and clip
// columns, and the pixel offsets the main timer turns the meter values into.
//
// Levels are drawn on one scale for both channels: the 0 dB line at y = 239 and 6 pixels per
// dB down to the -50 dB floor 300 pixels below it. A gain-reduction bar hangs from the
// threshold (or ceiling) position on that scale and grows downward with the reduction.

namespace tavrel
{

class RealtimeChainRunner;

namespace meters
{
    constexpr int zeroDbY = 239;
    constexpr int pixelsPerDb = 6;
    constexpr double floorDb = 50.0;                          // shown as a positive distance
    constexpr int scalePixels = 300;                          // floorDb * pixelsPerDb
    constexpr int markerHeight = 2;                           // hold lines and the rest marker
    constexpr int levelColumnX[2] = { 894, 916 };             // left, right
    constexpr int levelColumnWidth = 18;
    constexpr int clipY = 235;
    constexpr int clipHeight = 2;
    constexpr int innerGainReductionX[2] = { 884, 936 };
    constexpr int outerGainReductionX[2] = { 874, 946 };      // the soft pair in the dual mode
    constexpr int gainReductionWidth = 8;

    // The deepest threshold the knobs allow (soft threshold -8 dB) puts a bar's top this far
    // below the 0 dB line; a full bar and its hold line then end 302 pixels further down.
    constexpr int deepestThresholdPixels = 8 * pixelsPerDb;

    /** The part of one channel's gain-reduction columns (inner and outer) that any drawing can reach. */
    juce::Rectangle<int> gainReductionArea (int channel);

    /** The clip strip above a level column. */
    juce::Rectangle<int> clipArea (int channel);
}

/** The meter values of one timer tick as pixel offsets below the 0 dB line (levels) or below
    the threshold position (gain reduction). Index 0 left, 1 right. */
struct MeterPixels
{
    int peakHold[2] {};
    int peak[2] {};
    int rms[2] {};
    int softGainReduction[2] {};      // the last block's reduction, at least markerHeight
    int softGainReductionHold[2] {};  // the held reduction
    int hardGainReduction[2] {};
    int hardGainReductionHold[2] {};
    int softThreshold = 0;
    int hardCeiling = 0;

    /** Reads the runner's published meter values and the two knob values (dB). */
    static MeterPixels fromMeters (const RealtimeChainRunner& runner, double softThresholdDb, double hardCeilingDb);

    /** A level in dB (0 at full scale, negative below) as a distance below the 0 dB line:
        0 to 300. Levels above full scale (a hot file in bypass) sit on the 0 dB line; NaN and
        -inf sit on the floor. */
    static int levelPixels (double levelDb) noexcept;

    /** A gain reduction in dB (0 or positive) as a bar length: 0 to 300; NaN counts as full. */
    static int gainReductionPixels (double reductionDb) noexcept;
};

} // namespace tavrel
