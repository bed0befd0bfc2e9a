/*
 * Implements the per-band upward compressor: fixed presets per mode, envelope times, and the
 * static gain curve applied sample by sample. prepareToPlay writes the fixed levels and the mode's
 * knee and boost into the atomics, stores the attack and release coefficients and restarts all
 * eight detectors from them. processBuffer then snapshots the atomics once into one BandCurve per
 * band and, for each band buffer the crossover filled, advances that band's detector and scales
 * the samples in place. prepareToPlay must have run before the first processBuffer.
 */
#include "processing/MultibandCompressor.h"

#include "processing/CrossoverFilter.h"

#include <cmath>

namespace tavrel
{

namespace
{
    // Knee level and boost in dB for the four bands, Low to Air.
    struct Preset
    {
        double kneeLevelDb[MultibandCompressor::numBands];
        double boostDb[MultibandCompressor::numBands];
    };

    // Indexed by CompressorMode - 1. The main window's mode buttons write the same values.
    constexpr Preset modePresets[] = {
        { { -40.0, -43.0, -46.0, -49.0 }, { 3.0, 1.5, 3.0, 3.5 } }, // CompressorLow
        { { -35.0, -38.0, -41.0, -44.0 }, { 6.0, 4.5, 6.0, 6.5 } }, // CompressorMedium
        { { -30.0, -33.0, -36.0, -39.0 }, { 9.0, 7.5, 9.0, 9.5 } }  // CompressorHigh
    };
}

// The curve of one band as read at the start of a block.
struct MultibandCompressor::BandCurve
{
    double upperLevelDb;
    double kneeLevelDb;
    double boostDb;
    double expansionLevelDb;
    double expansionRatio;
    float boostGain; // the flat segment's gain, the same for every sample of the block
};

// Until prepareToPlay or applyModePreset runs, knee and boost are 0 dB, the expansion level is -80
// dB and the ratio is 2.
MultibandCompressor::MultibandCompressor()
{
    for (int band = 0; band < numBands; ++band)
    {
        upperLevelDb[band] = 0.0;
        kneeLevelDb[band].store (0.0, std::memory_order_relaxed);
        boostDb[band].store (0.0, std::memory_order_relaxed);
        expansionLevelDb[band] = -80.0;
        expansionRatio[band] = 2.0;
    }
}

// Any value not listed falls through to the tight attack, 0.1 ms.
double MultibandCompressor::attackTime (CompressorAttack attack) noexcept
{
    switch (attack)
    {
        case AttackDefault:     return 0.005;
        case AttackTransparent: return 0.02;
        case AttackTight:
        default:                return 0.0001;
    }
}

// Any value not listed falls through to the fast release, 1 ms.
double MultibandCompressor::releaseTime (CompressorRelease release) noexcept
{
    switch (release)
    {
        case ReleaseDefault: return 0.04;
        case ReleaseSlow:    return 0.1;
        case ReleaseFast:
        default:             return 0.001;
    }
}

void MultibandCompressor::applyModePreset (CompressorMode mode) noexcept
{
    // The range check keeps the table index within 0 to 2, so Off and unknown values leave the
    // stored presets untouched.
    if (mode < CompressorLow || mode > CompressorHigh)
        return;

    // For example CompressorMedium (2) selects entry 1: knees -35, -38, -41, -44 dB and boosts 6,
    // 4.5, 6, 6.5 dB.
    const auto& preset = modePresets[mode - CompressorLow];

    for (int band = 0; band < numBands; ++band)
    {
        setKneeLevelDb (band, preset.kneeLevelDb[band]);
        setBoostDb (band, preset.boostDb[band]);
    }
}

void MultibandCompressor::prepareToPlay (CompressorMode mode, CompressorAttack attack, CompressorRelease release,
                                         double sampleRate) noexcept
{
    for (int band = 0; band < numBands; ++band)
    {
        upperLevelDb[band] = 0.0;
        expansionLevelDb[band] = -80.0;
        expansionRatio[band] = 2.0;
    }

    applyModePreset (mode);
    // The coefficients are stored before the detectors are rebuilt, which read them back through
    // the getters.
    setAttackCoeff (smoothingCoefficient (attackTime (attack), sampleRate));
    setReleaseCoeff (smoothingCoefficient (releaseTime (release), sampleRate));

    for (auto& channelEnvelopes : envelope)
        for (auto& detector : channelEnvelopes)
            detector = { 0.0, getAttackCoeff(), getReleaseCoeff(), 0.0, 0.0 };
}

MultibandCompressor::BandCurve MultibandCompressor::makeCurve (int band) const noexcept
{
    // The boost is loaded once, so the dB value and the precomputed flat gain always agree even if
    // a setter writes during the block.
    const double boost = getBoostDb (band);
    return { upperLevelDb[band], getKneeLevelDb (band), boost, expansionLevelDb[band], expansionRatio[band],
             decibelsToGain ((float) boost) };
}

void MultibandCompressor::processBuffer (CrossoverFilter& crossover) noexcept
{
    // Both coefficients are read once here so that every detector of the block uses the same pair.
    const double attack = getAttackCoeff();
    const double release = getReleaseCoeff();

    // The curves are fixed for the whole block; the initializer names exactly four bands, matching
    // numBands.
    BandCurve curves[numBands] = { makeCurve (0), makeCurve (1), makeCurve (2), makeCurve (3) };

    // Only the band channels the crossover reports are processed, which may be fewer than the two
    // detectors per band.
    for (int channel = 0; channel < crossover.getNumBandChannels(); ++channel)
    {
        auto& bands = crossover.getBands (channel);

        for (int band = 0; band < numBands; ++band)
        {
            auto& detector = envelope[channel][band];
            // Copying the coefficients into each detector every block is how a setter change
            // reaches all eight envelopes.
            detector.attackCoeff = attack;
            detector.releaseCoeff = release;
            processBand (bands.getWritePointer (band), bands.getNumSamples(), detector, curves[band]);
        }
    }
}

void MultibandCompressor::processBand (float* samples, int numSamples, Ballistics& detector,
                                       const BandCurve& curve) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        detector.update (std::abs ((double) samples[i]));
        // The level is taken in dB of the detector's value, converted through float.
        const double levelDb = gainToDecibels ((float) detector.value);

        if (levelDb >= curve.upperLevelDb)
            continue;

        double gain;

        // Below the expansion level the boost shrinks by (ratio - 1) dB per dB: with boost 3,
        // expansion -80 and ratio 2, a level of -90 gives 3 + 1 * (-10) = -7 dB.
        if (levelDb <= curve.expansionLevelDb)
            gain = decibelsToGain ((float) (curve.boostDb + (curve.expansionRatio - 1.0) * (levelDb - curve.expansionLevelDb)));
        else if (levelDb <= curve.kneeLevelDb)
            gain = curve.boostGain;
        else
            gain = decibelsToGain (curve.boostDb * (double) (float) ((levelDb - curve.upperLevelDb)
                                                                      / (curve.kneeLevelDb - curve.upperLevelDb)));

        // The gain is applied in double and the product rounded back to float.
        samples[i] = (float) (samples[i] * gain);
    }
}

} // namespace tavrel
