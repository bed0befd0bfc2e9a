/*
 * Pins ProcessingParameters' defaults, ParameterState's starting slots and active set, the round
 * trip of the active members, and that operator== looks at every field; ParameterState's atomic
 * members are read with load().
 */
#include "application/ParameterState.h"

#include <gtest/gtest.h>

namespace tavrel
{
namespace
{

// Every default is compared exactly, so changing one in ProcessingParameters means changing it
// here too; exact double comparison holds because both sides come from the same literal.
TEST (ParameterState, EveryFieldStartsAtItsDefault)
{
    const ProcessingParameters p;
    EXPECT_EQ (p.compressorMode, CompressorOff);
    EXPECT_EQ (p.highPassMode, FilterOff);
    EXPECT_EQ (p.highPassFrequency, 20.0);
    EXPECT_EQ (p.parametricMode[0], FilterOff);
    EXPECT_EQ (p.parametricMode[1], FilterOff);
    EXPECT_EQ (p.parametricGain[0], -2.5);
    EXPECT_EQ (p.parametricGain[1], 2.5);
    EXPECT_EQ (p.parametricFrequency[0], 160.0);
    EXPECT_EQ (p.parametricFrequency[1], 8500.0);
    EXPECT_EQ (p.parametricQ[0], 1.2);
    EXPECT_EQ (p.parametricQ[1], 0.5);
    EXPECT_EQ (p.compressorAttack, AttackDefault);
    EXPECT_EQ (p.compressorRelease, ReleaseDefault);
    EXPECT_EQ (p.masterVolume, 0.0);
    EXPECT_EQ (p.softThreshold, -4.0);
    EXPECT_EQ (p.limiterRelease, 8.0); // a knob position, not a time
    EXPECT_EQ (p.hardCeiling, -1.0);
    EXPECT_EQ (p.subBassGain, 0.0);
    EXPECT_EQ (p.stereoWidth, 0.0);

    for (double gain : p.graphicEqualizerGain)
        EXPECT_EQ (gain, 0.0);

    EXPECT_EQ (p.crossoverFrequency[0], 120.0);
    EXPECT_EQ (p.crossoverFrequency[1], 2500.0);
    EXPECT_EQ (p.crossoverFrequency[2], 8500.0);
    EXPECT_EQ (p.subBassFrequency, 50.0);
    EXPECT_EQ (p.limiterMode, LimiterOff);
}

// At start each of the numAudioProcessingMemories slots equals a default set, and so does what the
// active members copy out, with MemoryA active.
TEST (ParameterState, AllNineSlotsAndTheActiveSetAgreeAtStart)
{
    const ParameterState state;
    EXPECT_EQ (state.activeMemory.load(), MemoryA);

    ProcessingParameters active;
    active.highPassFrequency = 99.0; // overwritten below: proves the copy covers it
    state.copyActiveMembersTo (active);

    for (int slot = 0; slot < numAudioProcessingMemories; ++slot)
    {
        EXPECT_EQ (state.memories[slot], ProcessingParameters {}) << "slot " << slot;
        EXPECT_EQ (state.memories[slot], active) << "slot " << slot;
    }
}

TEST (ParameterState, ActiveMembersRoundTripWithoutTouchingKnobFields)
{
    ProcessingParameters source;
    source.compressorMode = CompressorHigh;
    source.highPassMode = FilterOn;
    source.highPassFrequency = 80.0;
    source.parametricMode[1] = FilterOn;
    source.parametricGain[0] = 6.0;
    source.parametricFrequency[1] = 12000.0;
    source.parametricQ[0] = 2.0;
    source.crossoverFrequency[2] = 10000.0;
    source.subBassFrequency = 70.0;
    source.compressorAttack = AttackTight;
    source.compressorRelease = ReleaseSlow;
    source.limiterMode = LimiterDual;
    source.masterVolume = 3.0;

    ParameterState state;
    state.setActiveMembers (source);
    // The setter lands in the atomic members themselves, which can be read directly without a
    // copy.
    EXPECT_EQ (state.compressorMode.load(), CompressorHigh);

    ProcessingParameters copy;
    state.copyActiveMembersTo (copy);
    // masterVolume is not among the active members: the copy keeps its own 0.0 although the source
    // had 3.0.
    EXPECT_EQ (copy.masterVolume, 0.0);
    copy.masterVolume = 3.0;
    // With masterVolume put back, equality shows that every other changed field made the round
    // trip.
    EXPECT_EQ (copy, source);
}

// Nineteen changes, each touching one field and only one element of each array; a field left out
// of operator== shows up as the failing change's index, provided the new value differs from the
// default.
TEST (ParameterState, EqualityComparesEveryField)
{
    const ProcessingParameters base;
    auto changes = std::vector<std::function<void (ProcessingParameters&)>> {
        [] (auto& p) { p.compressorMode = CompressorLow; },       [] (auto& p) { p.highPassMode = FilterOn; },
        [] (auto& p) { p.highPassFrequency = 21; },               [] (auto& p) { p.parametricMode[1] = FilterOn; },
        [] (auto& p) { p.parametricGain[1] = 0; },                [] (auto& p) { p.parametricFrequency[0] = 1; },
        [] (auto& p) { p.parametricQ[1] = 1; },                   [] (auto& p) { p.compressorAttack = AttackTight; },
        [] (auto& p) { p.compressorRelease = ReleaseFast; },      [] (auto& p) { p.masterVolume = 1; },
        [] (auto& p) { p.softThreshold = 0; },                    [] (auto& p) { p.limiterRelease = 1; },
        [] (auto& p) { p.hardCeiling = 0; },                      [] (auto& p) { p.subBassGain = 1; },
        [] (auto& p) { p.stereoWidth = 1; },                      [] (auto& p) { p.graphicEqualizerGain[3] = 1; },
        [] (auto& p) { p.crossoverFrequency[1] = 1; },            [] (auto& p) { p.subBassFrequency = 1; },
        [] (auto& p) { p.limiterMode = LimiterHard; },
    };

    for (size_t i = 0; i < changes.size(); ++i)
    {
        // Each change starts from a fresh copy, so the changes do not add up.
        auto changed = base;
        changes[i] (changed);
        EXPECT_NE (changed, base) << "change " << i;
    }
}

} // namespace
} // namespace tavrel
