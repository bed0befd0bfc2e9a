#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The stereo-width stage: left := mid + side, right := mid - side, with mid = 0.5 * (L + R)
// and side = sideGain * (L - R). A side gain of 0.5 leaves the image unchanged, smaller
// narrows it, larger widens it; a mono pair (L = R) stays mono.
//
// The side gain belongs to each chain's owner (the main component, each job), which keeps it
// in an atomic when another thread sets it and hands it to applyStereoWidth once per block.

namespace tavrel
{

/** The width knob value is divided by this before it becomes a gain in dB. */
constexpr double defaultWidthDivisor = 2.25;

/** 0.5 * decibels-to-gain (stereoWidth / widthDivisor), the knob value first rounded to single
    precision; knob 0 gives exactly 0.5, the knob range -9 to +9 gives -4 to +4 dB. */
double sideGainForWidth (double stereoWidth, double widthDivisor) noexcept;

/** Applies the width to a block of exactly two channels; any other block is left alone. */
void applyStereoWidth (const juce::AudioSourceChannelInfo& bufferToFill, double sideGain) noexcept;

} // namespace tavrel
