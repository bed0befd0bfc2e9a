/*
 * Copies the non-knob fields, one by one, between the active members and a ProcessingParameters,
 * in either direction. The constructor loads the defaults this way. The audio thread reads
 * compressorMode, so it is stored and loaded relaxed, while every other member is a plain copy.
 */
#include "application/ParameterState.h"

#include <algorithm>
#include <iterator>

namespace tavrel
{

// activeMemory and previousMemory start at MemoryA from their member initialisers.
ParameterState::ParameterState()
{
    // The nine slots hold the defaults already: a ProcessingParameters starts as the defaults.
    setActiveMembers (ProcessingParameters {});
}

void ParameterState::setActiveMembers (const ProcessingParameters& p) noexcept
{
    highPassMode = p.highPassMode;
    highPassFrequency = p.highPassFrequency;
    // std::copy takes its length from the source array, so each array here must be as long as its
    // counterpart in ProcessingParameters.
    std::copy (std::begin (p.parametricMode), std::end (p.parametricMode), parametricMode);
    std::copy (std::begin (p.parametricGain), std::end (p.parametricGain), parametricGain);
    std::copy (std::begin (p.parametricFrequency), std::end (p.parametricFrequency), parametricFrequency);
    std::copy (std::begin (p.parametricQ), std::end (p.parametricQ), parametricQ);
    std::copy (std::begin (p.crossoverFrequency), std::end (p.crossoverFrequency), crossoverFrequency);
    subBassFrequency = p.subBassFrequency;
    // Relaxed is enough: the audio thread needs only the whole value, with no ordering against the
    // plain members.
    compressorMode.store (p.compressorMode, std::memory_order_relaxed);
    compressorAttack = p.compressorAttack;
    compressorRelease = p.compressorRelease;
    limiterMode = p.limiterMode;
}

// Mirrors setActiveMembers field for field. A field added to only one of the two does not survive
// the round trip.
void ParameterState::copyActiveMembersTo (ProcessingParameters& p) const noexcept
{
    p.highPassMode = highPassMode;
    p.highPassFrequency = highPassFrequency;
    std::copy (std::begin (parametricMode), std::end (parametricMode), p.parametricMode);
    std::copy (std::begin (parametricGain), std::end (parametricGain), p.parametricGain);
    std::copy (std::begin (parametricFrequency), std::end (parametricFrequency), p.parametricFrequency);
    std::copy (std::begin (parametricQ), std::end (parametricQ), p.parametricQ);
    std::copy (std::begin (crossoverFrequency), std::end (crossoverFrequency), p.crossoverFrequency);
    p.subBassFrequency = subBassFrequency;
    p.compressorMode = compressorMode.load (std::memory_order_relaxed);
    p.compressorAttack = compressorAttack;
    p.compressorRelease = compressorRelease;
    p.limiterMode = limiterMode;
}

} // namespace tavrel
