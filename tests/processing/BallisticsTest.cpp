/*
 * Checks the Ballistics follower and the decibel helpers through the values they produce. The
 * first four constructor arguments act as the starting value, the attack fraction, the release
 * fraction and the hold length in steps. Each update moves value toward its input by one of these
 * fractions. While hold remains, an input that is not a rise spends one hold step instead of
 * letting the value fall. smoothingCoefficient turns a time and a rate into such a per-step
 * fraction. gainToDecibels and decibelsToGain convert in double and float with a floor of -100 dB.
 */
#include "processing/Ballistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tavrel
{
namespace
{

struct HoldCase
{
    double holdSteps;
    int expectedHeldSteps; // lower inputs that leave the value unchanged before it falls
};

class BallisticsHold : public testing::TestWithParam<HoldCase> {};

TEST_P (BallisticsHold, HoldsForTheNextWholeNumberOfStepsThenFalls)
{
    // Attack 1.0 makes the first rise jump straight to the input, and release 0.5 makes the first
    // fall land exactly halfway, at 0.5.
    const auto [holdSteps, expectedHeld] = GetParam();
    Ballistics b { 0.0, 1.0, 0.5, holdSteps, 0.0 };

    b.update (1.0);
    ASSERT_EQ (b.value, 1.0);

    // Each of the expectedHeld zero inputs spends one hold step and leaves the value alone; only
    // the one after them falls.
    for (int i = 0; i < expectedHeld; ++i)
    {
        b.update (0.0);
        ASSERT_EQ (b.value, 1.0) << "step " << i;
    }

    b.update (0.0);
    EXPECT_EQ (b.value, 0.5);
}

// A fractional hold rounds up: 88.2 holds for 89 steps and 0.5 for one step, while 0.0 falls on
// the very first lower input.
INSTANTIATE_TEST_SUITE_P (Ballistics, BallisticsHold,
                          testing::Values (HoldCase { 0.0, 0 }, HoldCase { 1.0, 1 }, HoldCase { 88.0, 88 },
                                           HoldCase { 88.2, 89 }, HoldCase { 0.5, 1 }),
                          [] (const auto& info) { return "Case" + std::to_string (info.index); });

TEST (Ballistics, RiseMovesByTheAttackFractionAndFallByTheReleaseFraction)
{
    // Rise: 0 + (1 - 0) * 0.25 = 0.25, then 0.25 + 0.75 * 0.25 = 0.4375; the fall then removes a
    // tenth of the current value on its way toward the zero input.
    Ballistics b { 0.0, 0.25, 0.1, 0.0, 0.0 };
    b.update (1.0);
    EXPECT_DOUBLE_EQ (b.value, 0.25);
    b.update (1.0);
    EXPECT_DOUBLE_EQ (b.value, 0.25 + 0.75 * 0.25);

    const double before = b.value;
    b.update (0.0);
    EXPECT_DOUBLE_EQ (b.value, before - before * 0.1);
}

TEST (Ballistics, RiseDuringHoldRestartsItAndEqualInputSpendsAStep)
{
    // With hold 3, the rise sets the counter to 3 and the two zero inputs spend it down to 1.
    Ballistics b { 0.0, 1.0, 1.0, 3.0, 0.0 };
    b.update (1.0);
    b.update (0.0);
    b.update (0.0);
    EXPECT_EQ (b.holdCounter, 1.0);

    b.update (2.0); // a rise restarts the hold
    EXPECT_EQ (b.value, 2.0);
    EXPECT_EQ (b.holdCounter, 3.0);

    b.update (2.0); // equal is not a rise: one hold step is spent
    EXPECT_EQ (b.holdCounter, 2.0);
    EXPECT_EQ (b.value, 2.0);

    // These two zero inputs spend the counter from 2 to 0; only the third one falls, and release
    // 1.0 drops the value to the input at once.
    b.update (0.0);
    b.update (0.0);
    EXPECT_EQ (b.value, 2.0);
    b.update (0.0);
    EXPECT_EQ (b.value, 0.0);
}

TEST (Ballistics, EqualInputWithoutHoldLeavesTheValue)
{
    // This input is neither a rise nor a fall, and with no hold the value stays exactly where it
    // is.
    Ballistics b { 0.5, 1.0, 0.3, 0.0, 0.0 };
    b.update (0.5);
    EXPECT_EQ (b.value, 0.5);
}

TEST (SmoothingCoefficient, FollowsTheExponentialFormula)
{
    // A zero time gives a coefficient of 1, so the follower jumps to its input. Otherwise the
    // coefficient is 1 - exp(-1 / (time * rate)); for example 0.002 s * 44100 Hz = 88.2 steps.
    EXPECT_EQ (smoothingCoefficient (0.0, 44100.0), 1.0);
    EXPECT_DOUBLE_EQ (smoothingCoefficient (0.002, 44100.0), 1.0 - std::exp (-1.0 / 88.2));
    EXPECT_DOUBLE_EQ (smoothingCoefficient (0.04, 48000.0), 1.0 - std::exp (-1.0 / 1920.0));
}

struct GainCase
{
    double gain;
    double expectedDb;
};

class GainToDecibels : public testing::TestWithParam<GainCase> {};

TEST_P (GainToDecibels, HasAFloorOfMinus100)
{
    const auto [gain, expected] = GetParam();
    // Both the double and the float overloads are checked against the same table, the float one
    // with a looser tolerance.
    EXPECT_NEAR (gainToDecibels (gain), expected, 1e-9);
    EXPECT_NEAR (gainToDecibels ((float) gain), (float) expected, 1e-4f);
}

// A gain of exactly 0.00001 is -100 dB and so sits on the floor, and the value just above it keeps
// its true level. Zero, negative and NaN gains are all clamped to -100.
INSTANTIATE_TEST_SUITE_P (DecibelRules, GainToDecibels,
                          testing::Values (GainCase { 0.0, -100.0 }, GainCase { -0.5, -100.0 },
                                           GainCase { 1.0, 0.0 }, GainCase { 0.5, 20.0 * std::log10 (0.5) },
                                           GainCase { 2.0, 20.0 * std::log10 (2.0) },
                                           GainCase { 0.00001, -100.0 }, GainCase { 0.000001, -100.0 },
                                           GainCase { 0.0000100001, 20.0 * std::log10 (0.0000100001) },
                                           GainCase { std::nan (""), -100.0 }),
                          [] (const auto& info) { return "Case" + std::to_string (info.index); });

struct DecibelCase
{
    double decibels;
    double expectedGain;
};

class DecibelsToGain : public testing::TestWithParam<DecibelCase> {};

TEST_P (DecibelsToGain, IsExactlyZeroAtOrBelowMinus100)
{
    const auto [db, expected] = GetParam();
    // The tolerance scales with the expected gain, so the zero cases must come out exactly zero.
    EXPECT_NEAR (decibelsToGain (db), expected, expected * 1e-12);
    EXPECT_NEAR (decibelsToGain ((float) db), (float) expected, (float) expected * 1e-6f);
}

// -100 dB and anything below it map to silence, while -99.9 dB still gives its small nonzero gain.
INSTANTIATE_TEST_SUITE_P (DecibelRules, DecibelsToGain,
                          testing::Values (DecibelCase { -100.0, 0.0 }, DecibelCase { -140.0, 0.0 },
                                           DecibelCase { -99.9, std::pow (10.0, -99.9 * 0.05) },
                                           DecibelCase { 0.0, 1.0 }, DecibelCase { -6.0, std::pow (10.0, -0.3) },
                                           DecibelCase { 12.0, std::pow (10.0, 0.6) }),
                          [] (const auto& info) { return "Case" + std::to_string (info.index); });

TEST (DecibelRules, ExactValuesAtTheEdges)
{
    EXPECT_EQ (decibelsToGain (-100.0), 0.0);
    EXPECT_EQ (decibelsToGain (-100.0f), 0.0f);
    EXPECT_EQ (decibelsToGain (0.0), 1.0);
    EXPECT_EQ (decibelsToGain (0.0f), 1.0f);
    EXPECT_EQ (gainToDecibels (1.0f), 0.0f);
    EXPECT_EQ (gainToDecibels (0.000001f), -100.0f);
    // The floor clamps only from below: an infinite gain stays infinite.
    EXPECT_TRUE (std::isinf (gainToDecibels (std::numeric_limits<double>::infinity())));
}

} // namespace
} // namespace tavrel
