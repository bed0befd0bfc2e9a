/*
 * Tests the filter design helpers in three ways. At the frequencies, Q values and gains the main
 * window can produce, each section must equal juce::IIRCoefficients' own factory bit for bit. The
 * clamping helpers must map out-of-range, infinite and NaN inputs onto their limits. Designs at
 * and beyond those limits must keep both poles inside the unit circle. The clamp and stability
 * tests share the per-rate frequency floor that lowestFilterFrequency returns.
 */
#include "processing/FilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrel
{
namespace
{

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::nan ("");

// Uses exact equality on all five stored values, so even a last-bit rounding difference from the
// framework's design fails and reports which index differs.
void expectSameCoefficients (const juce::IIRCoefficients& actual, const juce::IIRCoefficients& expected)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (actual.coefficients[i], expected.coefficients[i]) << "coefficient " << i;
}

/** A float biquad is stable when its poles lie inside the unit circle (the stability triangle). */
bool hasStablePoles (const juce::IIRCoefficients& c)
{
    // Indices 3 and 4 are read as the feedback terms a1 and a2. For example, a double pole at 0.9
    // gives a1 = -1.8 and a2 = 0.81; then 0.81 < 1 and 1.8 < 1.81, so it counts as stable.
    const double a1 = c.coefficients[3], a2 = c.coefficients[4];
    return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
}

TEST (FilterDesign, ValuesTheMainWindowProducesGetTheFrameworksCoefficientsUnchanged)
{
    using C = juce::IIRCoefficients;

    // Every value in these loops lies inside the safe ranges, so the clamps must leave them
    // untouched. Peak gains are turned into the linear factor the framework takes in single
    // precision; for example, -12 dB becomes 10^-0.6, about 0.251.
    for (double fs : { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
    {
        SCOPED_TRACE (fs);

        // Crossover splits across their ranges (50-500, 800-3500, 6000-16000 Hz); high-pass 20-125 Hz.
        for (double f : { 20.0, 50.0, 120.0, 125.0, 500.0, 800.0, 2500.0, 3500.0, 6000.0, 8500.0, 16000.0 })
        {
            expectSameCoefficients (makeLowPassSection (fs, f), C::makeLowPass (fs, f));
            expectSameCoefficients (makeHighPassSection (fs, f), C::makeHighPass (fs, f));
            expectSameCoefficients (makeAllPassSection (fs, f), C::makeAllPass (fs, f));
        }

        // Parametric bands: 20 Hz up to 0.49 fs, Q 0.1 to 3, gain -12 to +12 dB.
        for (double f : { 20.0, 160.0, 8500.0, 0.45 * fs, 0.49 * fs })
            for (double q : { 0.1, 0.5, 1.2, 3.0 })
                for (double g : { -12.0, -2.5, 0.0, 2.5, 12.0 })
                    expectSameCoefficients (makePeakSection (fs, f, q, g),
                                            C::makePeakFilter (fs, f, q, std::pow (10.0f, (float) g * 0.05f)));

        // Sub-bass: 20 to 100 Hz, Q 1.7, -9 to +9 dB.
        for (double f : { 20.0, 50.0, 100.0 })
            for (double g : { -9.0, 0.0, 9.0 })
                expectSameCoefficients (makeSubBassSection (fs, f, g),
                                        C::makePeakFilter (fs, f, 1.7, std::pow (10.0f, (float) g * 0.05f)));
    }
}

struct Limited
{
    // Sample rate is only used by the frequency cases; Q and gain cases set it to 0.
    double value, sampleRate, expected;
};

TEST (FilterDesign, FrequenciesAreHeldInsideTheSafeRange)
{
    // The floor is 2 Hz up to 20 kHz, then a ten-thousandth of the rate.
    const double floor48k = lowestFilterFrequency (48000);
    // 48000 / 10000 = 4.8 Hz, above the 2 Hz minimum; at 16 kHz the ratio would give 1.6, so 2 Hz
    // holds.
    EXPECT_NEAR (floor48k, 4.8, 1e-12);
    EXPECT_NEAR (lowestFilterFrequency (96000), 9.6, 1e-12);

    // Checks with exact equality, so the upper clamp must produce the same double as 0.49 * rate.
    // Non-finite and non-positive inputs all fall to the floor, +inf goes to the ceiling, and 3 Hz
    // at 44.1 kHz rises to 4.41.
    const Limited cases[] = {
        { 22050, 44100, 0.49 * 44100 },  { 44100, 44100, 0.49 * 44100 }, { 8500, 16000, 0.49 * 16000 },
        { inf, 48000, 0.49 * 48000 },    { nan, 48000, floor48k },        { 0, 48000, floor48k },
        { -5, 48000, floor48k },         { -inf, 48000, floor48k },       { 1, 16000, 2.0 },
        { 3, 44100, 4.41 },               { 20, 192000, 20 },              { 20000, 44100, 20000 }
    };

    for (const auto& c : cases)
        EXPECT_EQ (safeFilterFrequency (c.value, c.sampleRate), c.expected) << c.value << " Hz at " << c.sampleRate;
}

TEST (FilterDesign, QAndGainAreHeldInsideTheirSafeRanges)
{
    // Q is held between 0.01 and 100, and NaN and -inf go to the lower end. Gain is held between
    // -60 and +60 dB, with NaN giving 0 dB.
    const Limited qCases[] = { { 0, 0, 0.01 }, { -1, 0, 0.01 }, { nan, 0, 0.01 },  { -inf, 0, 0.01 },
                               { inf, 0, 100 }, { 1e9, 0, 100 }, { 1.2, 0, 1.2 }, { 0.01, 0, 0.01 } };
    const Limited gainCases[] = { { nan, 0, 0 },    { -inf, 0, -60 }, { inf, 0, 60 },
                                  { -200, 0, -60 }, { 100, 0, 60 },   { -12, 0, -12 } };

    for (const auto& c : qCases)
        EXPECT_EQ (safeFilterQ (c.value), c.expected) << "Q " << c.value;

    for (const auto& c : gainCases)
        EXPECT_EQ (safePeakGainDb (c.value), c.expected) << "gain " << c.value;
}

TEST (FilterDesign, EveryDesignAtTheEdgesOfTheSafeRangesHasStablePoles)
{
    for (double fs : { 8000.0, 16000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 })
    {
        // Both 0 Hz and 1e9 Hz lie outside the safe range, so they only pass if the design
        // functions clamp their inputs themselves.
        for (double f : { 0.0, lowestFilterFrequency (fs), 0.5 * fs, 1e9 })
        {
            SCOPED_TRACE (std::to_string (f) + " Hz at " + std::to_string (fs));
            EXPECT_TRUE (hasStablePoles (makeLowPassSection (fs, f)));
            EXPECT_TRUE (hasStablePoles (makeHighPassSection (fs, f)));
            EXPECT_TRUE (hasStablePoles (makeAllPassSection (fs, f)));

            // ASSERT rather than EXPECT, so the first unstable design ends the test instead of
            // flooding it with failures from the 49 combinations.
            for (double q : { 0.0, minimumFilterQ, 0.1, 1.7, 3.0, maximumFilterQ, inf })
                for (double g : { -1000.0, -60.0, -12.0, 0.0, 12.0, 60.0, nan })
                    ASSERT_TRUE (hasStablePoles (makePeakSection (fs, f, q, g))) << "Q " << q << ", " << g << " dB";
        }
    }
}

} // namespace
} // namespace tavrel
