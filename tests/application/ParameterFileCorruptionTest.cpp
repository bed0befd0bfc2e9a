/*
 * Feeds damaged encodings of parameter sets to the decoder: every truncation of a whole file, each
 * non-finite or extreme value written into each field, and thousands of randomly mutated files.
 * Refusal texts are compared in full, and every loaded set goes to ControlsCheck::expectHoldable.
 * The random test also compares the decoder with expectedRefusal, a separate statement of the size
 * and finiteness rules, and with its own reading of the four mode fields.
 */
#include "ParameterFileTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <random>

// Damaged parameter files: whatever the bytes, loading either refuses the whole file or gives
// a set every control can hold; it never crashes and never lets a non-finite value through.

namespace tavrel
{
namespace
{

using namespace test;
namespace pf = ParameterFile;

// The exact refusal texts; comparing whole strings ties each refusal to its cause.
const juce::String tooShort = "The file is too short to be a parameter file.";
const juce::String notANumber = "The file is damaged: it holds a value that is not a number.";

// Reinterprets a 64-bit pattern as a double. memcpy avoids the undefined behaviour of a pointer
// cast.
double realWithBits (std::uint64_t bits)
{
    double value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// Each entry must fail std::isfinite. Both signs, quiet and signalling NaNs, and raw bit patterns
// are all present.
const double nonFiniteReals[] = {
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::signaling_NaN(), realWithBits (0x7ff0000000000001ull),
    realWithBits (0xffffffffffffffffull), std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
};

// Finite values that must be clamped or snapped rather than refused: the ends of the double range,
// subnormals, both zeros and -1.
const double extremeReals[] = {
    std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(), 1.0e308, -1.0e308,
    1.0e20, -1.0e20, std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(), 0.0, -0.0, -1.0,
};

// The ends of the int32 range together with small values on both sides of the valid mode codes.
const std::int32_t extremeIntegers[] = { INT_MIN, INT_MAX, -1, 0, 1, 2, 3, 4, 7 };

TEST (ParameterFileCorruption, EveryLengthBelowTheOlderLayoutIsRefusedAndEveryOtherLoads)
{
    ControlsCheck controls;
    const auto whole = bytesOf (pf::encode (distinctSet()));

    // Walks every prefix from 0 bytes up to the whole encoding. Below 184 bytes, the older
    // layout's length, each prefix is refused; from 184 on, each must load.
    for (size_t size = 0; size <= whole.size(); ++size)
    {
        const auto result = decodeBytes (Bytes (whole.begin(), whole.begin() + long (size)), {}, 44100.0);

        if (size < 184)
        {
            EXPECT_FALSE (result.wasLoaded()) << size;
            EXPECT_EQ (result.refusal, tooShort) << size;
        }
        else
        {
            ASSERT_TRUE (result.wasLoaded()) << size;
            controls.expectHoldable (*result.parameters, 44100.0, std::to_string (size) + " bytes");
        }
    }
}

TEST (ParameterFileCorruption, ANonFiniteRealAnywhereRefusesTheWholeFile)
{
    for (int offset : realOffsets)
    {
        for (double value : nonFiniteReals)
        {
            // A fresh default encoding for each value, so that exactly one field is damaged per
            // decode.
            auto bytes = bytesOf (pf::encode ({}));
            putReal (bytes, offset, value);
            const auto result = decodeBytes (bytes, {}, 44100.0);
            EXPECT_FALSE (result.wasLoaded()) << "offset " << offset;
            EXPECT_EQ (result.refusal, notANumber) << "offset " << offset;
        }
    }
}

TEST (ParameterFileCorruption, ExtremeValuesInEveryFieldLandInsideTheControlsRanges)
{
    ControlsCheck controls;

    const auto expectHoldable = [&controls] (Bytes bytes, int offset, const std::string& value)
    {
        const auto result = decodeBytes (bytes, {}, 48000.0);
        ASSERT_TRUE (result.wasLoaded());
        controls.expectHoldable (*result.parameters, 48000.0, "offset " + std::to_string (offset) + " value " + value);
    };

    for (int offset : realOffsets)
    {
        for (double value : extremeReals)
        {
            auto bytes = bytesOf (pf::encode ({}));
            putReal (bytes, offset, value);
            expectHoldable (bytes, offset, std::to_string (value));
        }
    }

    for (int offset : integerOffsets)
    {
        for (auto value : extremeIntegers)
        {
            auto bytes = bytesOf (pf::encode ({}));
            putInteger (bytes, offset, value);
            expectHoldable (bytes, offset, std::to_string (value));
        }
    }
}

// One random change to a file's bytes: a byte, a bit, the length, trailing junk, or a
// field set to an extreme or non-finite value.
void mutate (Bytes& bytes, std::mt19937& random)
{
    // random() % count picks an index below count; count must not be zero.
    const auto pick = [&random] (size_t count) { return size_t (random() % count); };

    switch (random() % 6)
    {
        // The first two cases skip an empty file, since pick would then take a remainder by zero.
        case 0: if (! bytes.empty()) bytes[pick (bytes.size())] = std::uint8_t (random()); break;
        case 1: if (! bytes.empty()) bytes[pick (bytes.size())] ^= std::uint8_t (1u << pick (8)); break;
        // Truncates to a length anywhere from 0 up to the current size; this case never lengthens
        // the file.
        case 2: bytes.resize (pick (bytes.size() + 1)); break;
        // Appends 1 to 40 random bytes past the end.
        case 3: for (size_t n = 1 + pick (40); n > 0; --n) bytes.push_back (std::uint8_t (random())); break;

        case 4:
        {
            const int offset = realOffsets[pick (realOffsets.size())];
            const bool nonFinite = random() % 2 == 0;
            const double value = nonFinite ? nonFiniteReals[pick (std::size (nonFiniteReals))]
                                           : extremeReals[pick (std::size (extremeReals))];
            // A field is written only if all of its bytes lie inside the possibly truncated file;
            // otherwise this mutation changes nothing.
            if (size_t (offset + 8) <= bytes.size())
                putReal (bytes, offset, value);
            break;
        }

        default:
        {
            const int offset = integerOffsets[pick (integerOffsets.size())];
            if (size_t (offset + 4) <= bytes.size())
                putInteger (bytes, offset, extremeIntegers[pick (std::size (extremeIntegers))]);
            break;
        }
    }
}

// What the loader must do with bytes, worked out independently of it.
juce::String expectedRefusal (const Bytes& bytes)
{
    // Refusal rules applied in order: a short file is refused first, then any non-finite real. A
    // real is checked only when all eight of its bytes lie inside both the file and the 196-byte
    // layout.
    if (bytes.size() < 184)
        return tooShort;

    for (int offset : realOffsets)
        if (size_t (offset + 8) <= std::min (bytes.size(), size_t (196)) && ! std::isfinite (getReal (bytes, offset)))
            return notANumber;

    return {};
}

TEST (ParameterFileCorruption, ThousandsOfRandomlyMutatedFilesNeverGiveAValueOutsideTheControls)
{
    ControlsCheck controls;
    // A fixed seed makes every run mutate the same files, so a failure can be reproduced.
    std::mt19937 random (20130613u);
    const Bytes bases[] = { bytesOf (pf::encode (distinctSet())), bytesOf (pf::encode ({})) };
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };

    ProcessingParameters current;
    current.compressorMode = CompressorMedium;
    current.compressorAttack = AttackTight;
    current.compressorRelease = ReleaseSlow;
    current.limiterMode = LimiterHard;
    const auto currentBefore = current;

    int refusals = 0;

    for (int i = 0; i < 4000; ++i)
    {
        // Even iterations start from the distinct set and odd ones from the defaults.
        auto bytes = bases[i % 2];

        // Applies one to four mutations on top of one another.
        for (auto n = 1 + random() % 4; n > 0; --n)
            mutate (bytes, random);

        const double rate = rates[random() % std::size (rates)];
        const auto result = decodeBytes (bytes, current, rate);
        const auto refusal = expectedRefusal (bytes);
        const auto context = "file " + std::to_string (i) + ", " + std::to_string (bytes.size()) + " bytes";

        EXPECT_EQ (result.refusal, refusal) << context;
        EXPECT_EQ (result.wasLoaded(), refusal.isEmpty()) << context;
        // current is passed in and must come back unchanged, whether the file was refused or
        // loaded.
        EXPECT_EQ (current, currentBefore) << context;

        if (! result.wasLoaded())
        {
            ++refusals;
            continue;
        }

        controls.expectHoldable (*result.parameters, rate, context);

        // A valid mode comes from the file, any other keeps the current one.
        const auto modeAt = [&bytes] (int offset, std::int32_t highest, std::int32_t currentValue) -> std::int32_t
        {
            // A mode field cut off by the end of the file reads as 0.
            if (size_t (offset + 4) > bytes.size())
                return 0;

            // Assembles a little-endian int32. A value outside 0..highest falls back to the
            // current mode: 7 at offset 68 gives CompressorMedium.
            std::int32_t value = 0;
            for (int b = 0; b < 4; ++b)
                value = std::int32_t (std::uint32_t (value) | std::uint32_t (bytes[size_t (offset + b)]) << (8 * b));
            return value >= 0 && value <= highest ? value : currentValue;
        };

        // Compressor and limiter modes accept 0 to 3, attack and release 0 to 2.
        EXPECT_EQ (result.parameters->compressorMode, modeAt (68, 3, current.compressorMode)) << context;
        EXPECT_EQ (result.parameters->compressorAttack, modeAt (72, 2, current.compressorAttack)) << context;
        EXPECT_EQ (result.parameters->compressorRelease, modeAt (76, 2, current.compressorRelease)) << context;
        EXPECT_EQ (result.parameters->limiterMode, modeAt (184, 3, current.limiterMode)) << context;
    }

    // The mix of mutations must exercise both outcomes plentifully.
    EXPECT_GT (refusals, 500);
    EXPECT_LT (refusals, 3500);
}

} // namespace
} // namespace tavrel
