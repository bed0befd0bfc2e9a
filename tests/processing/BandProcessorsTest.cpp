/*
 * Tests the multiband compressor and the graphic equalizer on crossover band buffers that the
 * tests fill by hand, so each processor sees known per-band values without going through the
 * filters. BandBuffers prepares a crossover and runs one silent block of the requested length
 * through it. A test can then overwrite bands and read their last sample after a processor has
 * worked on them in place. The compressor tests cover its static gain curve, silence, attack and
 * release timing, mode presets and when its envelopes restart. The last tests cover one-channel
 * blocks and the equalizer's per-band gains.
 */
#include "processing/CrossoverFilter.h"
#include "processing/GraphicEqualizer.h"
#include "processing/MultibandCompressor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel
{
namespace
{

constexpr int numBands = CrossoverFilter::numBands;

/** A crossover whose band buffers the test fills by hand, as a band processor sees them. */
class BandBuffers
{
public:
    BandBuffers (int numSamples, int numChannels = 2) : block (numChannels, numSamples)
    {
        // Prepared for blocks of up to 20000 samples, the largest any test here builds; the
        // cleared block is split once so the band buffers exist before any fill.
        crossover.prepareToPlay (120, 2500, 8500, 48000, 20000);
        block.clear();
        crossover.processBuffer (juce::AudioSourceChannelInfo (&block, 0, numSamples));
    }

    void fill (int channel, int band, float value)
    {
        auto& bands = crossover.getBands (channel);
        juce::FloatVectorOperations::fill (bands.getWritePointer (band), value, bands.getNumSamples());
    }

    void fillAll (float value)
    {
        for (int c = 0; c < crossover.getNumBandChannels(); ++c)
            for (int b = 0; b < numBands; ++b)
                fill (c, b, value);
    }

    float last (int channel, int band)
    {
        auto& bands = crossover.getBands (channel);
        // After a block of constant input, the last sample is the most settled one.
        return bands.getSample (band, bands.getNumSamples() - 1);
    }

    CrossoverFilter crossover;

private:
    juce::AudioBuffer<float> block;
};

struct CurvePoint
{
    CompressorMode mode;
    int band;
    double levelDb;
    double expectedGainDb;
};

std::string curvePointName (const testing::TestParamInfo<CurvePoint>& info)
{
    const auto& p = info.param;
    // The names follow the modes' numeric order Off, Low, Medium, High. For example, Medium, band
    // 0 at -60 dB gives Medium_band0_atMinus60dB.
    const char* modes[] = { "Off", "Low", "Medium", "High" };
    return std::string (modes[p.mode]) + "_band" + std::to_string (p.band) + "_at"
         + (p.levelDb < 0 ? "Minus" : "Plus") + std::to_string ((int) std::abs (p.levelDb)) + "dB";
}

class CompressorStaticCurve : public testing::TestWithParam<CurvePoint> {};

// Worked points: Medium band 0 at -20 dB is 15 of the 35 dB between its -35 knee and 0 dBFS, so it
// keeps 20/35 of its 6 dB boost. At -90 dB it is 10 dB below -80 and gets 6 - 10 = -4 dB. At +3 dB
// it stays at 0 instead of cutting. Low band 0 at -100 dB gets 3 - 20 = -17 dB.
TEST_P (CompressorStaticCurve, SettledDcLevelGetsTheCurvesGain)
{
    const auto p = GetParam();
    BandBuffers buffers (512);
    // Converts the dB level to a linear sample value; for example, -20 dB gives 0.1.
    const float level = (float) std::pow (10.0, p.levelDb / 20.0);
    buffers.fillAll (level);

    MultibandCompressor compressor;
    // A tight 0.1 ms attack is 4.8 samples at 48 kHz, so the 512-sample block spans about 100 time
    // constants and its last sample shows the static curve.
    compressor.prepareToPlay (p.mode, AttackTight, ReleaseFast, 48000);
    compressor.processBuffer (buffers.crossover);

    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR (20.0 * std::log10 (buffers.last (c, p.band) / level), p.expectedGainDb, 0.002) << "channel " << c;
}

// Knee and boost per band: Low -40/3, -43/1.5, -46/3, -49/3.5; Medium -35/6, -38/4.5, -41/6,
// -44/6.5; High -30/9, -33/7.5, -36/9, -39/9.5. Above the knee the boost fades linearly in dB
// to 0 at 0 dBFS; below -80 dBFS it falls by 1 dB per dB.
INSTANTIATE_TEST_SUITE_P (
    Compressor, CompressorStaticCurve,
    testing::Values (CurvePoint { CompressorMedium, 0, -60.0, 6.0 }, CurvePoint { CompressorMedium, 0, -35.0, 6.0 },
                     CurvePoint { CompressorMedium, 0, -80.0, 6.0 }, CurvePoint { CompressorMedium, 0, -90.0, -4.0 },
                     CurvePoint { CompressorMedium, 0, -20.0, 6.0 * 20.0 / 35.0 },
                     CurvePoint { CompressorMedium, 0, 0.0, 0.0 }, CurvePoint { CompressorMedium, 0, 3.0, 0.0 },
                     CurvePoint { CompressorMedium, 1, -19.0, 2.25 }, CurvePoint { CompressorLow, 0, -20.0, 1.5 },
                     CurvePoint { CompressorLow, 0, -83.0, 0.0 }, CurvePoint { CompressorLow, 0, -100.0, -17.0 },
                     CurvePoint { CompressorLow, 1, -60.0, 1.5 }, CurvePoint { CompressorLow, 3, -49.0, 3.5 },
                     CurvePoint { CompressorHigh, 2, -36.0, 9.0 }, CurvePoint { CompressorHigh, 2, -18.0, 4.5 },
                     CurvePoint { CompressorHigh, 3, -10.0, 9.5 * 10.0 / 39.0 },
                     CurvePoint { CompressorHigh, 3, -85.0, 4.5 }),
    curvePointName);

// A zero input must stay exactly zero on every channel and band, even in the mode with the largest
// boost.
TEST (Compressor, DigitalSilenceStaysSilent)
{
    BandBuffers buffers (512);
    MultibandCompressor compressor;
    compressor.prepareToPlay (CompressorHigh, AttackDefault, ReleaseDefault, 48000);
    compressor.processBuffer (buffers.crossover);

    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < numBands; ++b)
            EXPECT_EQ (buffers.crossover.getBands (c).getMagnitude (b, 0, 512), 0.0f);
}

struct Timing
{
    CompressorAttack attack;
    CompressorRelease release;
    int attackSamples;   // the time constant at 100 kHz
    int releaseSamples;
    bool viaSetters;     // prepared Tight/Fast, then set by the main window's setters
};

class CompressorTiming : public testing::TestWithParam<Timing> {};

// With a per-step coefficient of 1 - exp(-1/N), N steps from 0 toward 1 leave 1 - exp(-1), and N
// steps from 1 toward 0 leave exp(-1). Each band buffer here is exactly one time constant long.
TEST_P (CompressorTiming, EnvelopeReachesOneTimeConstantOfAStep)
{
    const auto t = GetParam();
    // At 100 kHz each millisecond is 100 samples, so every time maps to a whole sample count; for
    // example, 0.1 ms is 10 samples and 40 ms is 4000.
    constexpr double rate = 100000;
    MultibandCompressor compressor;

    if (t.viaSetters)
    {
        compressor.prepareToPlay (CompressorLow, AttackTight, ReleaseFast, rate);
        compressor.setAttackCoeff (smoothingCoefficient (MultibandCompressor::attackTime (t.attack), rate));
        compressor.setReleaseCoeff (smoothingCoefficient (MultibandCompressor::releaseTime (t.release), rate));
    }
    else
    {
        compressor.prepareToPlay (CompressorLow, t.attack, t.release, rate);
    }

    // The rise block is exactly attackSamples long and holds 1.0 in every band.
    BandBuffers rise (t.attackSamples);
    rise.fillAll (1.0f);
    compressor.processBuffer (rise.crossover);

    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < numBands; ++b)
            ASSERT_NEAR (compressor.getEnvelope (c, b).value, 1.0 - std::exp (-1.0), 1e-9) << c << " " << b;

    // Refilled every time: the compressor works in place and boosts just below 0 dBFS.
    BandBuffers settle (20000);
    // Ten blocks of 20000 samples make 2 s, which is 100 time constants of the slowest 20 ms
    // attack. This brings the envelope to 1 within the 1e-9 tolerance before the release is
    // measured.
    for (int i = 0; i < 10; ++i)
    {
        settle.fillAll (1.0f);
        compressor.processBuffer (settle.crossover);
    }

    // A fresh BandBuffers is silent, so this block drives the envelope from 1 toward 0 for one
    // release time constant.
    BandBuffers fall (t.releaseSamples);
    compressor.processBuffer (fall.crossover);

    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < numBands; ++b)
            ASSERT_NEAR (compressor.getEnvelope (c, b).value, std::exp (-1.0), 1e-9) << c << " " << b;
}

std::string timingName (const testing::TestParamInfo<Timing>& info)
{
    // The index keeps names unique where two cases share sample counts, such as the out-of-range
    // case and the Tight/Fast one.
    return "attack" + std::to_string (info.param.attackSamples) + "_release" + std::to_string (info.param.releaseSamples)
         + (info.param.viaSetters ? "_viaSetters" : "_prepared") + "_" + std::to_string (info.index);
}

// Attack 0.1, 5, 20 ms and release 1, 40, 100 ms; values outside the enumerations take the first.
INSTANTIATE_TEST_SUITE_P (Compressor, CompressorTiming,
                          testing::Values (Timing { AttackTight, ReleaseFast, 10, 100, false },
                                           Timing { AttackDefault, ReleaseDefault, 500, 4000, false },
                                           Timing { AttackTransparent, ReleaseSlow, 2000, 10000, false },
                                           Timing { (CompressorAttack) 7, (CompressorRelease) 7, 10, 100, false },
                                           Timing { AttackDefault, ReleaseSlow, 500, 10000, true },
                                           Timing { AttackTransparent, ReleaseDefault, 2000, 4000, true }),
                          timingName);

void expectPreset (const MultibandCompressor& compressor, const double (&knees)[4], const double (&boosts)[4])
{
    // Compares every band's knee and boost exactly against the expected preset.
    for (int b = 0; b < numBands; ++b)
    {
        EXPECT_EQ (compressor.getKneeLevelDb (b), knees[b]) << "band " << b;
        EXPECT_EQ (compressor.getBoostDb (b), boosts[b]) << "band " << b;
    }
}

TEST (Compressor, PresetsSurviveOffAndOutOfRangeModes)
{
    const double mediumKnees[] = { -35, -38, -41, -44 }, mediumBoosts[] = { 6.0, 4.5, 6.0, 6.5 };
    const double lowKnees[] = { -40, -43, -46, -49 }, lowBoosts[] = { 3.0, 1.5, 3.0, 3.5 };
    const double highKnees[] = { -30, -33, -36, -39 }, highBoosts[] = { 9.0, 7.5, 9.0, 9.5 };
    MultibandCompressor compressor;

    compressor.prepareToPlay (CompressorMedium, AttackDefault, ReleaseDefault, 44100);
    expectPreset (compressor, mediumKnees, mediumBoosts);

    // Off, an out-of-range mode and applying Off all leave Medium's knees and boosts in place.
    compressor.prepareToPlay (CompressorOff, AttackDefault, ReleaseDefault, 44100);
    compressor.prepareToPlay ((CompressorMode) 7, AttackDefault, ReleaseDefault, 44100);
    compressor.applyModePreset (CompressorOff);
    expectPreset (compressor, mediumKnees, mediumBoosts);

    compressor.applyModePreset (CompressorLow);
    expectPreset (compressor, lowKnees, lowBoosts);
    compressor.applyModePreset (CompressorHigh);
    expectPreset (compressor, highKnees, highBoosts);
}

TEST (Compressor, ModeChangesKeepTheEnvelopesAndPreparationRestartsThem)
{
    BandBuffers buffers (256);
    buffers.fillAll (0.1f);
    MultibandCompressor compressor;
    compressor.prepareToPlay (CompressorLow, AttackDefault, ReleaseDefault, 48000);
    compressor.processBuffer (buffers.crossover);
    // Channel 1, band 2 serves as the sample envelope; 256 samples of 0.1 leave it above zero.
    const double running = compressor.getEnvelope (1, 2).value;
    ASSERT_GT (running, 0.0);

    compressor.applyModePreset (CompressorHigh);
    // Neither a new preset nor a new attack coefficient may touch the running envelope.
    compressor.setAttackCoeff (1.0);
    EXPECT_EQ (compressor.getEnvelope (1, 2).value, running);

    compressor.prepareToPlay (CompressorOff, AttackDefault, ReleaseDefault, 48000);
    // Preparing again restarts the envelope at zero, even when the new mode is Off.
    EXPECT_EQ (compressor.getEnvelope (1, 2).value, 0.0);
}

TEST (BandProcessors, OneChannelBlockLeavesTheSecondBandBufferAndItsEnvelopesAlone)
{
    CrossoverFilter crossover;
    crossover.prepareToPlay (120, 2500, 8500, 48000, 512);
    juce::AudioBuffer<float> stereo (2, 512), mono (1, 512);
    stereo.clear();
    mono.clear();
    // The stereo block gives the crossover two band channels before the mono block.
    crossover.processBuffer (juce::AudioSourceChannelInfo (&stereo, 0, 512));

    MultibandCompressor compressor;
    compressor.prepareToPlay (CompressorHigh, AttackDefault, ReleaseDefault, 48000);
    GraphicEqualizer equalizer;
    for (int b = 0; b < numBands; ++b)
        equalizer.setGain (b, 0.5);

    crossover.processBuffer (juce::AudioSourceChannelInfo (&mono, 0, 512));
    auto& unused = crossover.getBands (1);
    // The second band buffer is filled after the mono split, so any processing of it would show in
    // these values.
    for (int b = 0; b < numBands; ++b)
        juce::FloatVectorOperations::fill (unused.getWritePointer (b), 0.25f, 512);

    compressor.processBuffer (crossover);
    equalizer.processBuffer (crossover);

    for (int b = 0; b < numBands; ++b)
    {
        // The 0.25 fill must be unchanged everywhere, and the second channel's envelopes must
        // never have left zero.
        EXPECT_EQ (unused.findMinMax (b, 0, 512), juce::Range<float> (0.25f, 0.25f)) << "band " << b;
        EXPECT_EQ (compressor.getEnvelope (1, b).value, 0.0) << "band " << b;
    }
}

TEST (GraphicEqualizer, MultipliesEachBandByItsGainAndLeavesUnityBandsBitExact)
{
    BandBuffers buffers (512);
    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < numBands; ++b)
            buffers.fill (c, b, 0.3f + 0.1f * (float) b - 0.05f * (float) c);

    GraphicEqualizer equalizer;
    // The gains are unity, zero, half and -6 dB. The last is computed in float and then widened,
    // so it converts back to float exactly.
    const double gains[] = { 1.0, 0.0, 0.5, std::pow (10.0f, -6.0f / 20.0f) };
    for (int b = 0; b < numBands; ++b)
        equalizer.setGain (b, gains[b]);

    equalizer.processBuffer (buffers.crossover);

    for (int c = 0; c < 2; ++c)
        for (int b = 0; b < numBands; ++b)
        {
            const float input = 0.3f + 0.1f * (float) b - 0.05f * (float) c;
            // Exact equality: a unity band must come out bit for bit, and each other band must
            // equal the float product of its input and gain.
            EXPECT_EQ (buffers.last (c, b), input * (float) gains[b]) << "channel " << c << " band " << b;
        }
}

} // namespace
} // namespace tavrel
