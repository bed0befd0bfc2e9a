/*
 * Lets the parameter-file tests forge and inspect raw file images and judge decoded sets.
 * putInteger, putReal and getReal move little-endian 32-bit integers and 64-bit doubles at byte
 * offsets, and decodeBytes hands such an image to ParameterFile::decode. knobFields ties each knob
 * field to its offset, range and place in ProcessingParameters. ControlsCheck and distinctSet both
 * walk that list by index, so its order binds them. KnobOracle finds out what a knob keeps of a
 * value by asking a real slider.
 */
#pragma once

#include "application/ParameterFile.h"
#include "application/ParameterRanges.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// Shared by the parameter-file tests: raw little-endian field writing, knob oracles (real
// juce::Slider objects with the knobs' ranges) and a check that a loaded set is one the
// controls could hold.

namespace tavrel::test
{

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const std::uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

// Writes low byte first into bytes[offset] to bytes[offset + 3] with no bounds check, so the
// buffer must already be that long; -2 becomes 0xFFFFFFFE through the unsigned cast and lands as
// FE FF FF FF.
inline void putInteger (Bytes& bytes, int offset, std::int32_t value)
{
    const auto bits = std::uint32_t (value);

    for (int i = 0; i < 4; ++i)
        bytes[size_t (offset + i)] = std::uint8_t (bits >> (8 * i));
}

// Copies the double's raw pattern through memcpy, which keeps within the aliasing rules a pointer
// cast would break, and stores it low byte first; 1.0 (0x3FF0000000000000) lands as six zero
// bytes, then F0, then 3F.
inline void putReal (Bytes& bytes, int offset, double value)
{
    std::uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);

    for (int i = 0; i < 8; ++i)
        bytes[size_t (offset + i)] = std::uint8_t (bits >> (8 * i));
}

// Inverse of putReal: a value written and read back returns bit for bit, NaN patterns included.
inline double getReal (const Bytes& bytes, int offset)
{
    std::uint64_t bits = 0;

    for (int i = 0; i < 8; ++i)
        bits |= std::uint64_t (bytes[size_t (offset + i)]) << (8 * i);

    double value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

inline ParameterFile::LoadResult decodeBytes (const Bytes& bytes, const ProcessingParameters& current, double rate)
{
    return ParameterFile::decode (bytes.data(), bytes.size(), current, rate);
}

/** The offsets of the reals and of the mode fields in a file. */
inline const std::vector<int> realOffsets { 4, 16, 24, 32, 44, 52, 60, 80, 88, 96, 104, 112, 120,
                                            128, 136, 144, 152, 160, 168, 176, 188 };
// Integers take 4 bytes and reals 8, and the two lists tile the file with no gap or overlap: 21
// reals and 7 integers, with the last real at 188 ending the file at byte 196.
inline const std::vector<int> integerOffsets { 0, 12, 40, 68, 72, 76, 184 };

/** What a knob holds after being given a value: asks a real slider with the knob's range. */
class KnobOracle
{
public:
    explicit KnobOracle (ParameterRanges::KnobRange range)
    {
        slider.setRange (range.minimum, range.maximum, range.step);
    }

    // setValue clamps into the range and snaps to the step grid, and getValue returns what stuck,
    // so a value that comes back unchanged is one the knob can hold; with range 0 to 10 and step
    // 0.5, 1.3 comes back as 1.5 and 12 as 10.
    double operator() (double value)
    {
        slider.setValue (value, juce::dontSendNotification);
        return slider.getValue();
    }

private:
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };
};

/** The ten knob fields of a set, with their ranges, in file order. */
struct KnobField
{
    const char* name;
    int offset;
    ParameterRanges::KnobRange range;
    double ProcessingParameters::* member;
    int band; // for graphicEqualizerGain, else -1

    // Reads through the member pointer when band is negative and through the equalizer element
    // otherwise, so member must be set when band is -1; the non-const form lets distinctSet
    // assign.
    double& of (ProcessingParameters& p) const { return band < 0 ? p.*member : p.graphicEqualizerGain[band]; }
    double of (const ProcessingParameters& p) const { return band < 0 ? p.*member : p.graphicEqualizerGain[band]; }
};

// Built on the first call and returned by reference; ControlsCheck's oracles and distinctSet's
// knobValues are matched to these entries by position.
inline const std::vector<KnobField>& knobFields()
{
    namespace r = ParameterRanges;
    using P = ProcessingParameters;
    static const std::vector<KnobField> fields {
        { "masterVolume", 80, r::masterVolume, &P::masterVolume, -1 },
        { "softThreshold", 88, r::softThreshold, &P::softThreshold, -1 },
        { "limiterRelease", 96, r::limiterRelease, &P::limiterRelease, -1 },
        { "hardCeiling", 104, r::hardCeiling, &P::hardCeiling, -1 },
        { "subBassGain", 112, r::subBassGain, &P::subBassGain, -1 },
        { "stereoWidth", 120, r::stereoWidth, &P::stereoWidth, -1 },
        { "graphicEqualizerGain Low", 128, r::graphicEqualizerGain, nullptr, 0 },
        { "graphicEqualizerGain Mid", 136, r::graphicEqualizerGain, nullptr, 1 },
        { "graphicEqualizerGain High", 144, r::graphicEqualizerGain, nullptr, 2 },
        { "graphicEqualizerGain Air", 152, r::graphicEqualizerGain, nullptr, 3 },
    };
    return fields;
}

/** Checks that every value of a loaded set is finite and one its control could hold. */
class ControlsCheck
{
public:
    ControlsCheck()
    {
        // One oracle per knob field, in the same order, because expectHoldable indexes both lists
        // with i; the Slider inside cannot be copied, hence the pointers.
        for (const auto& knob : knobFields())
            oracles.push_back (std::make_unique<KnobOracle> (knob.range));
    }

    void expectHoldable (const ProcessingParameters& p, double rate, const std::string& context)
    {
        namespace r = ParameterRanges;
        SCOPED_TRACE (context);

        expectWithin (p.highPassFrequency, r::highPassFrequency, "highPassFrequency");

        for (int b = 0; b < 2; ++b)
        {
            expectWithin (p.parametricGain[b], r::parametricGain, "parametricGain");
            // The ceiling is half the sample rate: at 44100 a frequency of 22050 passes and
            // anything above it fails.
            expectWithin (p.parametricFrequency[b], { r::minimumParametricFrequency, rate / 2 }, "parametricFrequency");
            expectWithin (p.parametricQ[b], r::parametricQ, "parametricQ");
            EXPECT_TRUE (p.parametricMode[b] == FilterOn || p.parametricMode[b] == FilterOff);
        }

        for (int i = 0; i < 3; ++i)
            expectWithin (p.crossoverFrequency[i], r::crossoverFrequency[i], "crossoverFrequency");

        expectWithin (p.subBassFrequency, r::subBassFrequency, "subBassFrequency");

        for (size_t i = 0; i < knobFields().size(); ++i)
        {
            const auto& knob = knobFields()[i];
            const double value = knob.of (p);
            expectWithin (value, { knob.range.minimum, knob.range.maximum }, knob.name);
            // Exact comparison: the value must already sit on the knob's step grid, not merely
            // inside its range, or the oracle moves it and the check fails.
            EXPECT_EQ ((*oracles[i]) (value), value) << knob.name << " holds a value its knob cannot";
        }

        EXPECT_TRUE (p.highPassMode == FilterOn || p.highPassMode == FilterOff);
        EXPECT_TRUE (p.compressorMode >= CompressorOff && p.compressorMode <= CompressorHigh);
        EXPECT_TRUE (p.compressorAttack >= AttackTight && p.compressorAttack <= AttackTransparent);
        EXPECT_TRUE (p.compressorRelease >= ReleaseFast && p.compressorRelease <= ReleaseSlow);
        EXPECT_TRUE (p.limiterMode >= LimiterOff && p.limiterMode <= LimiterDual);
    }

private:
    static void expectWithin (double value, ParameterRanges::ValueRange range, const char* name)
    {
        EXPECT_TRUE (std::isfinite (value)) << name;
        EXPECT_GE (value, range.minimum) << name;
        EXPECT_LE (value, range.maximum) << name;
    }

    std::vector<std::unique_ptr<KnobOracle>> oracles;
};

/** A set in which every field differs from its default and from the others, every knob value
    one its knob can hold, and every mode inside its range. */
inline ProcessingParameters distinctSet()
{
    ProcessingParameters p;
    p.highPassMode = FilterOn;
    p.highPassFrequency = 87.0;
    p.parametricMode[0] = FilterOn;
    p.parametricMode[1] = FilterOff;
    p.parametricGain[0] = -7.3;
    p.parametricGain[1] = 11.9;
    p.parametricFrequency[0] = 1234.5;
    p.parametricFrequency[1] = 22050.0;
    p.parametricQ[0] = 0.7;
    p.parametricQ[1] = 2.9;
    p.compressorMode = CompressorHigh;
    p.compressorAttack = AttackTransparent;
    p.compressorRelease = ReleaseFast;

    const double knobValues[] = { -3.7, -6.2, 13.0, -0.3, 4.4, -8.1, -5.5, 1.1, 2.2, 5.9 };

    // knobValues needs one entry per knob field; each value passes through its knob's oracle, so
    // what is stored survives ControlsCheck's exact comparison.
    for (size_t i = 0; i < knobFields().size(); ++i)
        knobFields()[i].of (p) = KnobOracle (knobFields()[i].range) (knobValues[i]);

    p.crossoverFrequency[0] = 333.0;
    p.crossoverFrequency[1] = 1777.0;
    p.crossoverFrequency[2] = 12345.0;
    p.subBassFrequency = 67.0;
    p.limiterMode = LimiterDual;
    return p;
}

} // namespace tavrel::test
