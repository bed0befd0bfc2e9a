#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

// Converts a whole track, block by block, from its own sample rate to the export's.
//
// JUCE's Lagrange interpolator does the conversion, one per channel. Its state runs on from
// block to block and so does its input: whatever a block leaves unconsumed is carried into the
// next one, so no input sample is ever skipped. After the track the interpolator is fed
// silence until the output has its full length, round (L x new rate / old rate). The
// interpolator answers two input samples late; that delay is taken up before the first output,
// so output sample n lies exactly at input time n x (old rate / new rate).
//
// Before any downsampling, a linear-phase FIR low-pass at the old rate removes what would fold
// back below the new Nyquist frequency: a Kaiser-window design from juce::dsp::FilterDesign
// whose transition band runs from 0.45 to 0.55 of the new rate and whose stop band lies 100 dB
// down. Its delay (half its order, which is even) is skipped at the start and flushed out with
// silence at the end, so the output stays aligned. Upsampling uses the interpolator alone.
//
// prepare() allocates; process() and flush() do not. One thread at a time.

namespace tavrel
{

class SampleRateConverter
{
public:
    /** Sizes everything for a track of inputLength samples converted in blocks of at most
        maximumBlockSize samples, and clears all state. */
    void prepare (int numChannels, double inputRate, double outputRate, juce::int64 inputLength, int maximumBlockSize);

    /** Converts one block of the track (its first numChannels channels). Returns how many
        output samples are now at the start of getOutput(). */
    int process (const juce::AudioSourceChannelInfo& block);

    /** After the last block: converts the next piece of the silence that pushes the track's
        end out. Returns how many output samples are at the start of getOutput() (possibly 0);
        call until isComplete(). */
    int flush();

    bool isComplete() const noexcept { return produced >= outputLength; }
    const juce::AudioBuffer<float>& getOutput() const noexcept { return output; }
    juce::int64 getOutputLength() const noexcept { return outputLength; }

    /** Order of the anti-aliasing low-pass; 0 when none is used (upsampling). */
    int getAntiAliasingOrder() const noexcept { return antiAliasingOrder; }

    /** round (inputLength x outputRate / inputRate) */
    static juce::int64 outputLengthFor (juce::int64 inputLength, double inputRate, double outputRate) noexcept;

private:
    static constexpr int maxChannels = 2;

    void appendToPending (const juce::AudioBuffer<float>* source, int startSample, int numSamples);
    int interpolate();
    void consumePending (int numSamples) noexcept;

    int numChannels = 0;
    double ratio = 1.0; // input samples per output sample
    int maximumBlockSize = 0;

    juce::dsp::FIR::Filter<float> antiAliasing[maxChannels];
    int antiAliasingOrder = 0;
    int antiAliasingDelayToSkip = 0;
    int antiAliasingDelayToFlush = 0;

    juce::LagrangeInterpolator interpolators[maxChannels];
    bool interpolatorPrimed = false;
    double interpolatorPosition = 0.0; // follows the interpolator's own sub-sample position

    juce::AudioBuffer<float> pending; // input not yet consumed by the interpolators
    int pendingCount = 0;
    juce::AudioBuffer<float> output;
    float primingScratch = 0.0f;

    juce::int64 produced = 0;
    juce::int64 outputLength = 0;
};

} // namespace tavrel
