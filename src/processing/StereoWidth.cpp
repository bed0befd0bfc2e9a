/*
 * Turns a width knob value into a side gain, and rewrites a stereo block in place from its mid and
 * side signals.
 */
#include "processing/StereoWidth.h"

#include "processing/Ballistics.h"

namespace tavrel
{

double sideGainForWidth (double stereoWidth, double widthDivisor) noexcept
{
    // Example: knob 4.5 / 2.25 = 2 dB, about 1.259 as a gain, so the side gain is about 0.629.
    return 0.5 * decibelsToGain ((double) (float) stereoWidth / widthDivisor);
}

void applyStereoWidth (const juce::AudioSourceChannelInfo& bufferToFill, double sideGain) noexcept
{
    auto& buffer = *bufferToFill.buffer;

    // A cleared buffer holds only zeros, which the transform would leave unchanged, so it is
    // skipped.
    if (buffer.getNumChannels() != 2 || buffer.hasBeenCleared())
        return;

    float* left = buffer.getWritePointer (0, bufferToFill.startSample);
    float* right = buffer.getWritePointer (1, bufferToFill.startSample);

    for (int i = 0; i < bufferToFill.numSamples; ++i)
    {
        // Sum and difference in single precision, the rest in double.
        const double mid = 0.5 * (double) (left[i] + right[i]);
        const double side = sideGain * (double) (left[i] - right[i]);
        // With sideGain 0.5, mid + side = 0.5(L+R) + 0.5(L-R) = L, so the original samples come
        // back.
        left[i] = (float) (mid + side);
        right[i] = (float) (mid - side);
    }
}

} // namespace tavrel
