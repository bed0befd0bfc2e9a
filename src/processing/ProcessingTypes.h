#pragma once

#include <cstdint>

// Small enumerations shared by the chain, the main window and the jobs. They are stored and
// exchanged as signed 32-bit integers (parameter slots, parameter files, atomics).

namespace tavrel
{

enum AudioProcessingMemory : std::int32_t
{
    Bypass = 0,
    MemoryA = 1,
    MemoryB = 2,
    MemoryC = 3,
    MemoryD = 4,
    MemoryE = 5,
    MemoryF = 6,
    Defaults = 7,
    Clipboard = 8
};

constexpr int numAudioProcessingMemories = 9;

enum CompressorMode : std::int32_t
{
    CompressorOff = 0,
    CompressorLow = 1,
    CompressorMedium = 2,
    CompressorHigh = 3
};

enum CompressorAttack : std::int32_t
{
    AttackTight = 0,       // 0.1 ms
    AttackDefault = 1,     // 5 ms
    AttackTransparent = 2  // 20 ms
};

enum CompressorRelease : std::int32_t
{
    ReleaseFast = 0,    // 1 ms
    ReleaseDefault = 1, // 40 ms
    ReleaseSlow = 2     // 100 ms
};

enum LimiterMode : std::int32_t
{
    LimiterOff = 0,
    LimiterSoft = 1, // soft stage only
    LimiterHard = 2, // true-peak stage only
    LimiterDual = 3  // both
};

enum ParametricFilterMode : std::int32_t
{
    FilterOn = 0,
    FilterOff = 1
};

} // namespace tavrel
