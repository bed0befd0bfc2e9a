#pragma once

#include "processing/ProcessingParameters.h"

#include <atomic>

// The main component's parameter state: the active set (without the ten knob values, which
// live in the knobs) and the nine parameter slots. Written on the message thread only;
// activeMemory and compressorMode are also read by the audio thread once per block, so they
// are atomics (relaxed: each is one 32-bit value replaced whole).

namespace tavrel
{

struct ParameterState
{
    /** Fills the active members and all nine slots with the defaults; MemoryA is active. */
    ParameterState();

    /** Copies the non-knob fields of a set into the active members. */
    void setActiveMembers (const ProcessingParameters& source) noexcept;

    /** Writes the active members into the non-knob fields of a set; knob fields are untouched. */
    void copyActiveMembersTo (ProcessingParameters& target) const noexcept;

    std::atomic<AudioProcessingMemory> activeMemory { MemoryA };
    AudioProcessingMemory previousMemory = MemoryA; // read only when bypass is left
    ParametricFilterMode highPassMode {};
    double highPassFrequency {};
    ParametricFilterMode parametricMode[2] {};
    double parametricGain[2] {};
    double parametricFrequency[2] {};
    double parametricQ[2] {};
    double crossoverFrequency[3] {};
    double subBassFrequency {};
    std::atomic<CompressorMode> compressorMode { CompressorOff };
    CompressorAttack compressorAttack {};
    CompressorRelease compressorRelease {};
    LimiterMode limiterMode {};

    ProcessingParameters memories[numAudioProcessingMemories];
};

} // namespace tavrel
