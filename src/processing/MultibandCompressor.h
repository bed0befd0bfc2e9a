#pragma once

#include "processing/Ballistics.h"
#include "processing/ProcessingTypes.h"

#include <atomic>

// Upward compressor working in place in the band buffers of a CrossoverFilter, between its
// processBuffer and recombine. One static curve per band, on a per-sample envelope of the
// band's magnitude:
//
//   level >= upper level (0 dBFS)    gain 0 dB, sample untouched
//   level <= expansion level (-80)   boost + (ratio - 1) * (level - expansion level)
//   level <= knee                    boost
//   otherwise                        boost fading linearly in dB to 0 at the upper level
//
// Threads: prepareToPlay on the message thread, never while processBuffer runs. While the
// audio thread processes, the message thread may change the presets (knee and boost) and the
// envelope coefficients through the setters: they are atomics that processBuffer reads once
// at the start of each block, so one block may see some old and some new values.
// processBuffer does not allocate and only touches the band buffers the crossover wrote.

namespace tavrel
{

class CrossoverFilter;

class MultibandCompressor
{
public:
    static constexpr int numBands = 4;     // Low, Mid, High, Air
    static constexpr int numChannels = 2;

    MultibandCompressor();
    MultibandCompressor (const MultibandCompressor&) = delete;
    MultibandCompressor& operator= (const MultibandCompressor&) = delete;

    /** Sets the fixed levels, the mode's presets (Off or any other value keeps the previous
        ones) and all eight envelopes: value 0, coefficients from the attack and release times. */
    void prepareToPlay (CompressorMode mode, CompressorAttack attack, CompressorRelease release, double sampleRate) noexcept;

    /** Applies the curve to every band buffer the crossover wrote for the current block. */
    void processBuffer (CrossoverFilter& crossover) noexcept;

    /** Writes a mode's knee and boost presets; CompressorOff and other values write nothing. */
    void applyModePreset (CompressorMode mode) noexcept;

    void setKneeLevelDb (int band, double levelDb) noexcept   { kneeLevelDb[band].store (levelDb, std::memory_order_relaxed); }
    void setBoostDb (int band, double gainDb) noexcept        { boostDb[band].store (gainDb, std::memory_order_relaxed); }
    double getKneeLevelDb (int band) const noexcept           { return kneeLevelDb[band].load (std::memory_order_relaxed); }
    double getBoostDb (int band) const noexcept               { return boostDb[band].load (std::memory_order_relaxed); }

    /** Attack coefficient of all eight envelopes, taken over at the next block. */
    void setAttackCoeff (double coefficient) noexcept         { attackCoeff.store (coefficient, std::memory_order_relaxed); }

    /** Release coefficient of all eight envelopes, taken over at the next block. The envelopes
        never hold (their hold is 0 from preparation on), so there is no hold to clear. */
    void setReleaseCoeff (double coefficient) noexcept        { releaseCoeff.store (coefficient, std::memory_order_relaxed); }

    double getAttackCoeff() const noexcept                    { return attackCoeff.load (std::memory_order_relaxed); }
    double getReleaseCoeff() const noexcept                   { return releaseCoeff.load (std::memory_order_relaxed); }

    /** Envelope times in seconds; values outside the enumerations take the first entry. */
    static double attackTime (CompressorAttack attack) noexcept;
    static double releaseTime (CompressorRelease release) noexcept;

    /** The level detector of one band buffer and band; for the processing thread and tests. */
    const Ballistics& getEnvelope (int channel, int band) const noexcept { return envelope[channel][band]; }

private:
    struct BandCurve;

    BandCurve makeCurve (int band) const noexcept;
    void processBand (float* samples, int numSamples, Ballistics& detector, const BandCurve& curve) noexcept;

    double upperLevelDb[numBands];
    std::atomic<double> kneeLevelDb[numBands];
    std::atomic<double> boostDb[numBands];
    double expansionLevelDb[numBands];
    double expansionRatio[numBands];
    std::atomic<double> attackCoeff { 1.0 };
    std::atomic<double> releaseCoeff { 1.0 };
    Ballistics envelope[numChannels][numBands];
};

} // namespace tavrel
