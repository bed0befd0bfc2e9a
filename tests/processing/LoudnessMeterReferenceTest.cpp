// The loudness meter against external references: the synthesisable test signals of
// EBU Tech 3341 (minimum requirements of an EBU-mode meter) with that document's tolerances,
// and libebur128, an independent BS.1770 implementation, on noise and varied material.

#include "processing/LoudnessMeter.h"
#include "support/Libebur128Reference.h"
#include "support/LoudnessSignals.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace tavrel
{
namespace
{

using test::fadedIn;
using test::feedMeter;
using test::measureWithLibebur128;
using test::Readings;
using test::sineTone;
using test::ToneSegment;

// Every Tech 3341 case runs at each of these rates. The suites below are the cross product of a
// case table and this list, so each case yields one test per rate, named for example
// Case1SteadyMinus23At44100.
const std::vector<double> ebuRates { 44100.0, 48000.0 };

//==============================================================================
// EBU Tech 3341 loudness cases: 1 kHz stereo sines; level in dBFS per channel.

struct LoudnessCase
{
    // Used as the stem of the generated test name and by PrintTo. Because gtest builds the test
    // name from it, it may hold only letters, digits and underscores.
    const char* name;
    // Played back to back by sineTone. Each entry is a duration in seconds and a level in dBFS per
    // channel, so { 20.0, -23.0 } is twenty seconds at -23 dBFS.
    std::vector<ToneSegment> segments;
    double expected;       // LUFS
    // False only for the two burst cases, which check nothing but momentary or short-term
    // readings.
    bool checkIntegrated;
    // Readings before this time are skipped because the 400 ms window is still filling. Case 1
    // checks from 0.5 s, so the first 400 ms of the tone are never compared.
    double momentaryFrom;  // seconds after which every momentary reading must match; < 0: unchecked
    double shortTermFrom;  // the same for short-term readings
};

// The steady cases show that, for this stereo 1 kHz tone, the level in dBFS reads the same in
// LUFS. Case 9 repeats 1.34 s at -20 and 1.66 s at -30, so any 3 s window averages (1.34·0.01 +
// 1.66·0.001) / 3 ≈ 0.00502, which is -22.99 LUFS. Case 12 does the same with 0.18 s and 0.22 s
// over one 400 ms window. In cases 3 and 4 the -36 stretches lie 13 LU under the rest and the -72
// stretches lie under -70, so the gates must drop both.
const std::vector<LoudnessCase> loudnessCases {
    { "Case1SteadyMinus23", { { 20.0, -23.0 } }, -23.0, true, 0.5, 3.0 },
    { "Case2SteadyMinus33", { { 20.0, -33.0 } }, -33.0, true, 0.5, 3.0 },
    { "Case3RelativeGate", { { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 } }, -23.0, true, -1.0, -1.0 },
    { "Case4BothGates", { { 10.0, -72.0 }, { 10.0, -36.0 }, { 60.0, -23.0 }, { 10.0, -36.0 }, { 10.0, -72.0 } }, -23.0, true, -1.0, -1.0 },
    { "Case5LevelSteps", { { 20.0, -26.0 }, { 20.1, -20.0 }, { 20.0, -26.0 } }, -23.0, true, -1.0, -1.0 },
    { "Case9ShortTermOfBursts", { { 1.34, -20.0 }, { 1.66, -30.0 }, { 1.34, -20.0 }, { 1.66, -30.0 }, { 1.34, -20.0 },
                                  { 1.66, -30.0 }, { 1.34, -20.0 }, { 1.66, -30.0 }, { 1.34, -20.0 }, { 1.66, -30.0 } },
      -23.0, false, -1.0, 3.0 },
    { "Case12MomentaryOfBursts", { { 0.18, -20.0 }, { 0.22, -30.0 }, { 0.18, -20.0 }, { 0.22, -30.0 }, { 0.18, -20.0 },
                                   { 0.22, -30.0 }, { 0.18, -20.0 }, { 0.22, -30.0 }, { 0.18, -20.0 }, { 0.22, -30.0 },
                                   { 0.18, -20.0 }, { 0.22, -30.0 }, { 0.18, -20.0 }, { 0.22, -30.0 }, { 0.18, -20.0 },
                                   { 0.22, -30.0 }, { 0.18, -20.0 }, { 0.22, -30.0 }, { 0.18, -20.0 }, { 0.22, -30.0 } },
      -23.0, false, 1.0, -1.0 },
};

// Lets gtest print the case's name in failure messages instead of the raw bytes of the struct.
// Argument-dependent lookup finds it because it shares the struct's namespace.
void PrintTo (const LoudnessCase& c, std::ostream* os) { *os << c.name; }

// The parameter is a (case, sample rate) pair built by testing::Combine below.
class Tech3341Loudness : public testing::TestWithParam<std::tuple<LoudnessCase, double>> {};

TEST_P (Tech3341Loudness, ReadsWithinTheTolerance)
{
    // The tolerance of ±0.1 LU in Tech 3341.
    constexpr double tolerance = 0.1;
    const auto& [testCase, rate] = GetParam();
    const double expected = testCase.expected;
    // One sub-block lasts 100 ms: 4410 samples at 44.1 kHz and 4800 at 48 kHz.
    const int subBlock = (int) (0.1 * rate);

    LoudnessMeter meter;
    meter.initialize (subBlock, rate);
    // Both errors start at zero, so a reading the case never checks passes its EXPECT_LE below by
    // itself.
    double worstMomentary = 0.0, worstShortTerm = 0.0;

    // Blocks of one sub-block: every block ends with a fresh momentary and short-term reading.
    feedMeter (meter, sineTone (2, rate, 1000.0, testCase.segments), subBlock, [&] (int fed)
    {
        // Treats fed as the number of samples passed so far. For example, 22050 samples at 44.1
        // kHz is 0.5 s, the first point at which cases 1 and 2 check momentary readings.
        const double seconds = fed / rate;

        if (testCase.momentaryFrom >= 0.0 && seconds >= testCase.momentaryFrom)
            worstMomentary = std::max (worstMomentary, std::abs (meter.momentaryLoudness.load() - expected));

        if (testCase.shortTermFrom >= 0.0 && seconds >= testCase.shortTermFrom)
            worstShortTerm = std::max (worstShortTerm, std::abs (meter.shortTermLoudness.load() - expected));
    });

    // Only cases 1 to 5 specify an integrated result.
    if (testCase.checkIntegrated)
        EXPECT_NEAR (meter.integratedLoudness.load(), expected, tolerance);

    EXPECT_LE (worstMomentary, tolerance);
    EXPECT_LE (worstShortTerm, tolerance);
    // Writes the measured values into the test report, so the margin to the tolerance can be seen
    // even when a test passes.
    RecordProperty ("integrated", juce::String (meter.integratedLoudness.load(), 4).toStdString());
    RecordProperty ("worstMomentaryError", juce::String (worstMomentary, 4).toStdString());
    RecordProperty ("worstShortTermError", juce::String (worstShortTerm, 4).toStdString());
}

// The name generator joins the case name and the integer rate with "At", for example
// Case9ShortTermOfBurstsAt48000.
INSTANTIATE_TEST_SUITE_P (LoudnessMeter, Tech3341Loudness,
                          testing::Combine (testing::ValuesIn (loudnessCases), testing::ValuesIn (ebuRates)),
                          [] (const auto& info)
                          { return std::string (std::get<0> (info.param).name) + "At" + std::to_string ((int) std::get<1> (info.param)); });

//==============================================================================
// EBU Tech 3341 true-peak cases: stereo sines whose phase keeps the samples off the peaks.
// A sine switched on abruptly really does overshoot its amplitude when reconstructed (by up
// to 0.7 dB here), so the tones fade in over 20 ms, as steady test tones do.

struct TruePeakCase
{
    const char* name;
    // The tone's frequency as a share of the sample rate: 0.25 is 11025 Hz at 44.1 kHz and 12000
    // Hz at 48 kHz.
    double fractionOfRate;
    // The starting phase passed to sineTone. At a quarter of the rate with 45 degrees, every
    // sample lands at ±0.707 of the peak, 3 dB under it. With 0 degrees the samples hit the peaks
    // themselves.
    double phaseDegrees;
    // Serves both as the sine's amplitude in dBFS and as the expected reading. In case 19 the
    // samples sit near 0 dBFS while the true peak lies about 3 dB above full scale.
    double truePeakDb;
};

const std::vector<TruePeakCase> truePeakCases {
    { "Case15QuarterRate", 0.25, 0.0, -6.0 },
    { "Case16QuarterRate45Degrees", 0.25, 45.0, -6.0 },
    { "Case17SixthRate60Degrees", 1.0 / 6.0, 60.0, -6.0 },
    { "Case18EighthRate67Point5Degrees", 0.125, 67.5, -6.0 },
    { "Case19QuarterRate45DegreesPlus3", 0.25, 45.0, 3.0 },
};

void PrintTo (const TruePeakCase& c, std::ostream* os) { *os << c.name; }

class Tech3341TruePeak : public testing::TestWithParam<std::tuple<TruePeakCase, double>> {};

// The asymmetric window of Tech 3341: at most 0.4 dB low and 0.2 dB high.
TEST_P (Tech3341TruePeak, ReadsWithinPlus0Point2Minus0Point4dB)
{
    const auto& [testCase, rate] = GetParam();
    LoudnessMeter meter;
    meter.initialize (512, rate);
    // A one-second tone. The fade-in below keeps any onset overshoot out of the maximum.
    const auto tone = sineTone (2, rate, testCase.fractionOfRate * rate, { { 1.0, testCase.truePeakDb } }, testCase.phaseDegrees);
    feedMeter (meter, fadedIn (tone, rate), 512);

    const double reading = meter.maxTruePeak.load();
    EXPECT_GE (reading, testCase.truePeakDb - 0.4);
    EXPECT_LE (reading, testCase.truePeakDb + 0.2);
    RecordProperty ("error", juce::String (reading - testCase.truePeakDb, 4).toStdString());
}

INSTANTIATE_TEST_SUITE_P (LoudnessMeter, Tech3341TruePeak,
                          testing::Combine (testing::ValuesIn (truePeakCases), testing::ValuesIn (ebuRates)),
                          [] (const auto& info)
                          { return std::string (std::get<0> (info.param).name) + "At" + std::to_string ((int) std::get<1> (info.param)); });

//==============================================================================
// Side by side with libebur128

Readings measureWithLoudnessMeter (const juce::AudioBuffer<float>& signal, double rate)
{
    LoudnessMeter meter;
    meter.initialize (1024, rate);
    feedMeter (meter, signal, 1024);
    return { meter.integratedLoudness.load(), meter.maxMomentaryLoudness.load(), meter.maxShortTermLoudness.load(),
             meter.maxTruePeak.load() };
}

// Seeded material, the same for every run.
class Material
{
public:
    // Every generator draws from this one seeded Random, so the material depends both on the seed
    // and on the order of the calls made on the object.
    Material (double sampleRate, int seed) : rate (sampleRate), random (seed) {}

    juce::AudioBuffer<float> whiteNoise (double seconds, float amplitude)
    {
        // The two channels hold independent noise, because each sample takes a fresh draw.
        juce::AudioBuffer<float> signal (2, samplesIn (seconds));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < signal.getNumSamples(); ++i)
                signal.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

        return signal;
    }

    // White noise through an eighth-order low-pass, as a converter delivers it.
    juce::AudioBuffer<float> bandLimitedNoise (double seconds, float amplitude, double bandwidth)
    {
        // The bandwidth is the corner frequency handed on to lowPassed.
        return lowPassed (whiteNoise (seconds, amplitude), bandwidth);
    }

    // Noise falling at about 3 dB an octave.
    juce::AudioBuffer<float> pinkNoise (double seconds, float amplitude)
    {
        auto signal = whiteNoise (seconds, amplitude);
        // Filters the buffer in place.
        test::pinkFilter (signal);
        return signal;
    }

    // A programme of stretches 0.3 to 3 s long: tones, sweeps, tremolo tones, noise bursts and
    // silences at -50 to -6 dBFS, with different levels left and right.
    juce::AudioBuffer<float> programme (double seconds, double gainDb)
    {
        juce::AudioBuffer<float> signal (2, samplesIn (seconds));
        signal.clear();
        int position = 0;

        while (position < signal.getNumSamples())
        {
            // Each stretch lasts 0.3 + 2.7u seconds for u in [0, 1). The length is clamped to what
            // remains, so the last stretch may be shorter and the loop ends exactly at the
            // buffer's end.
            const int length = std::min (samplesIn (0.3 + 2.7 * random.nextDouble()), signal.getNumSamples() - position);
            addStretch (signal, position, length, gainDb);
            position += length;
        }

        // A final 20 kHz low-pass keeps the material's energy away from half the rate, where the
        // existing comment on the cases notes that libebur128 reads true peaks low.
        return lowPassed (std::move (signal), 20000.0);
    }

    juce::AudioBuffer<float> lowPassed (juce::AudioBuffer<float> signal, double frequency) const
    {
        return test::lowPassed (std::move (signal), rate, frequency);
    }

private:
    // Truncates toward zero: 0.3 s at 44.1 kHz gives 13230 samples.
    int samplesIn (double seconds) const { return (int) (seconds * rate); }

    void addStretch (juce::AudioBuffer<float>& signal, int start, int length, double gainDb)
    {
        // Selects the kind of stretch. 0 is a steady sine, 1 a rising sweep, 2 a sine with 4 Hz
        // tremolo and 3 uniform noise. 4 matches no branch, so x stays 0 and the stretch is
        // silence.
        const int kind = random.nextInt (5);
        // 50 · 160^u for u in [0, 1): 50 Hz at u = 0, approaching 8 kHz as u nears 1.
        const double frequency = 50.0 * std::pow (160.0, random.nextDouble()); // 50 Hz to 8 kHz
        const double twoPi = juce::MathConstants<double>::twoPi;

        for (int c = 0; c < 2; ++c)
        {
            // Drawn separately for each channel, between 6 and 50 dB under gainDb. With gainDb 24
            // the levels run from +18 down to -26 dBFS, so float samples above full scale occur.
            const double amplitude = test::amplitudeOf (gainDb - 6.0 - 44.0 * random.nextDouble());
            double phase = 0.0;

            for (int i = 0; i < length; ++i)
            {
                const double t = i / rate;
                // The sweep rises from frequency/8 at the first sample toward frequency at the
                // last: three octaves.
                const double f = kind == 1 ? frequency * std::pow (8.0, (double) i / length - 1.0) : frequency;
                // Accumulating the phase, rather than computing f·t, keeps the sweep free of phase
                // jumps as f changes.
                phase += twoPi * f / rate;
                double x = 0.0;

                if (kind == 0 || kind == 1) x = std::sin (phase);
                // The tremolo gain swings between 0 and 1 at 4 Hz, taking its time from t.
                if (kind == 2) x = std::sin (phase) * (0.5 + 0.5 * std::sin (twoPi * 4.0 * t));
                // Noise takes one draw from the shared Random per sample, so a noise stretch moves
                // every later draw of the material.
                if (kind == 3) x = 2.0 * random.nextDouble() - 1.0;

                signal.setSample (c, start + i, (float) (amplitude * x));
            }
        }
    }

    double rate;
    juce::Random random;
};

struct ComparisonCase
{
    const char* name;
    // A plain function pointer: the captureless lambdas in the table convert to it.
    juce::AudioBuffer<float> (*make) (Material&);
};

const std::vector<ComparisonCase> comparisonCases {
    // Near half the rate libebur128's four-times interpolator reads true peaks low (0.2 dB for
    // noise up to 20 kHz at 44.1 kHz, 1.5 dB for noise up to half the rate): there the meter is
    // held to an ideal reconstruction instead (below).
    { "WhiteNoise", [] (Material& m) { return m.bandLimitedNoise (20.0, 0.25f, 18000.0); } },
    { "PinkNoise", [] (Material& m) { return m.pinkNoise (20.0, 0.5f); } },
    { "Programme", [] (Material& m) { return m.programme (40.0, 0.0); } },
    { "LoudFloatProgramme", [] (Material& m) { return m.programme (40.0, 24.0); } }, // above 0 LUFS, as in bypass
    { "QuietProgramme", [] (Material& m) { return m.programme (40.0, -30.0); } }, // many blocks near -70 LUFS
};

void PrintTo (const ComparisonCase& c, std::ostream* os) { *os << c.name; }

class AgainstLibebur128 : public testing::TestWithParam<std::tuple<ComparisonCase, double>> {};

// The seed is the same, 2024, for every case and rate. Because lengths are in seconds, the sample
// counts still differ by rate.
TEST_P (AgainstLibebur128, AgreesOnEveryReading)
{
    const auto& [testCase, rate] = GetParam();
    Material material (rate, 2024);
    const auto signal = testCase.make (material);

    // Both meters measure the very same buffer, so only their algorithms differ.
    const auto ours = measureWithLoudnessMeter (signal, rate);
    const auto theirs = measureWithLibebur128 (signal, rate);

    EXPECT_NEAR (ours.integrated, theirs.integrated, 0.1);
    EXPECT_NEAR (ours.maxMomentary, theirs.maxMomentary, 0.1);
    EXPECT_NEAR (ours.maxShortTerm, theirs.maxShortTerm, 0.1);
    // Wider than the loudness tolerance because the two true-peak interpolators differ.
    EXPECT_NEAR (ours.maxTruePeak, theirs.maxTruePeak, 0.3);

    RecordProperty ("integratedDifference", juce::String (ours.integrated - theirs.integrated, 4).toStdString());
    RecordProperty ("maxMomentaryDifference", juce::String (ours.maxMomentary - theirs.maxMomentary, 4).toStdString());
    RecordProperty ("maxShortTermDifference", juce::String (ours.maxShortTerm - theirs.maxShortTerm, 4).toStdString());
    RecordProperty ("maxTruePeakDifference", juce::String (ours.maxTruePeak - theirs.maxTruePeak, 4).toStdString());
}

INSTANTIATE_TEST_SUITE_P (LoudnessMeter, AgainstLibebur128,
                          testing::Combine (testing::ValuesIn (comparisonCases), testing::Values (44100.0, 48000.0, 96000.0)),
                          [] (const auto& info)
                          { return std::string (std::get<0> (info.param).name) + "At" + std::to_string ((int) std::get<1> (info.param)); });

//==============================================================================
// True peak against an ideal reconstruction

// The largest magnitude of the band-limited signal through the samples: a Hann-windowed sinc
// of 128 taps evaluated at 16 points between samples (the ends, where the window is short of
// samples, are left out).
double idealTruePeakDb (const juce::AudioBuffer<float>& signal)
{
    // Evaluates 16 points per sample interval with 128 taps (64 on each side).
    constexpr int phases = 16, halfTaps = 64;
    const double pi = juce::MathConstants<double>::pi;
    // Holds 16 rows of 128 taps. Row p interpolates at fraction p/16 after a sample.
    std::vector<double> kernel ((size_t) (phases * 2 * halfTaps));

    for (int p = 0; p < phases; ++p)
    {
        for (int k = -halfTaps + 1; k <= halfTaps; ++k)
        {
            // The distance between tap k and the point being evaluated. For p = 0, t is an
            // integer, so the sinc is 1 at k = 0 and 0 elsewhere, and row 0 reproduces the sample
            // itself.
            const double t = k - (double) p / phases;
            const double sinc = t == 0.0 ? 1.0 : std::sin (pi * t) / (pi * t);
            // Maps k = -63…64 onto indices 0…127. The Hann window only reaches zero at |t| = 65,
            // one step past the outermost tap, so no tap is zeroed.
            kernel[(size_t) (p * 2 * halfTaps + k + halfTaps - 1)] = sinc * (0.5 + 0.5 * std::cos (pi * t / (halfTaps + 1)));
        }
    }

    double peak = 0.0;

    for (int c = 0; c < signal.getNumChannels(); ++c)
    {
        const float* x = signal.getReadPointer (c);

        // Skips 64 samples at each end so that every tap reads a real sample: at i = N-65 the last
        // tap reads x[N-1].
        for (int i = halfTaps; i < signal.getNumSamples() - halfTaps; ++i)
        {
            for (int p = 0; p < phases; ++p)
            {
                const double* h = kernel.data() + p * 2 * halfTaps;
                double sum = 0.0;

                for (int k = 0; k < 2 * halfTaps; ++k)
                    sum += x[i - halfTaps + 1 + k] * h[k];

                peak = std::max (peak, std::abs (sum));
            }
        }
    }

    // A buffer of all zeros would give the logarithm of zero. The noise here is never silent.
    return 20.0 * std::log10 (peak);
}

TEST (LoudnessMeterTruePeak, FollowsAnIdealReconstructionOfNoiseUpTo20kHz)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        Material material (rate, 99);
        // Noise up to 20 kHz: the region where, by the existing comment above, libebur128 reads
        // about 0.2 dB low.
        const auto signal = material.bandLimitedNoise (2.0, 0.25f, 20000.0);
        const auto ours = measureWithLoudnessMeter (signal, rate);
        const double ideal = idealTruePeakDb (signal);
        EXPECT_NEAR (ours.maxTruePeak, ideal, 0.1);
        RecordProperty ("difference" + std::to_string ((int) rate),
                        juce::String (ours.maxTruePeak - ideal, 4).toStdString());
        // Reported for information only. The test asserts nothing about libebur128 here.
        RecordProperty ("libebur128Difference" + std::to_string ((int) rate),
                        juce::String (measureWithLibebur128 (signal, rate).maxTruePeak - ideal, 4).toStdString());
    }
}

} // namespace
} // namespace tavrel
