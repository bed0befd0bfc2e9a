#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Four-band split of each channel (Low, Mid, High, Air) at three frequencies f1 < f2 < f3,
// with fourth-order Linkwitz-Riley splits and all-pass compensation, so that the four bands
// add up to the input passed through second-order all-passes at f1, f2 and f3:
//
//   Low = LR4 low (f2), all-pass (f3), LR4 low (f1)    High = LR4 high (f2), all-pass (f1), LR4 low (f3)
//   Mid = LR4 low (f2), all-pass (f3), LR4 high (f1)   Air  = LR4 high (f2), all-pass (f1), LR4 high (f3)
//
// Use: prepareToPlay (message thread, never while a block is processed), then per block
// processBuffer, the band processors working in getBands(), and recombine, on one thread.
// changeCrossoverFrequency may run on the message thread while blocks are processed: it only
// hands coefficients to the filters under each filter's own lock and keeps their states.
//
// The band buffers are sized by prepareToPlay; per-block functions never allocate. A block
// longer than the prepared size is split only over its first maximumBlockSize samples and
// recombine leaves the rest of it silent (a chain runner should hand over blocks no longer
// than prepared). At most two channels are split; further channels are recombined silent.
// recombine writes only the block's own region of its buffer, so a runner can hand over a long
// device block piece by piece.

namespace tavrel
{

class CrossoverFilter
{
public:
    static constexpr int numBands = 4;      // Low, Mid, High, Air
    static constexpr int maxChannels = 2;

    CrossoverFilter() = default;
    CrossoverFilter (const CrossoverFilter&) = delete;
    CrossoverFilter& operator= (const CrossoverFilter&) = delete;

    /** Designs all filters of both channels, clears their states and sizes the band buffers. */
    void prepareToPlay (double f1, double f2, double f3, double sampleRate, int maximumBlockSize);

    /** Moves split 0 (f1), 1 (f2) or any other value (f3) to a new frequency; states are kept. */
    void changeCrossoverFrequency (int point, double frequency, double sampleRate) noexcept;

    /** Clears the states of all filters, channel 0 first; coefficients are kept. */
    void reset() noexcept;

    /** Fills the band buffers from the block; the block itself is left unchanged. */
    void processBuffer (const juce::AudioSourceChannelInfo& bufferToFill) noexcept;

    /** Overwrites the block with the sum of the bands of each channel. */
    void recombine (const juce::AudioSourceChannelInfo& bufferToFill) noexcept;

    /** The four bands of one input channel (0 or 1) of the current block. */
    juce::AudioBuffer<float>& getBands (int channel) noexcept { return bands[channel]; }

    /** How many band buffers the last processBuffer wrote: the band processors touch no others. */
    int getNumBandChannels() const noexcept { return numBandChannels; }

    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

private:
    void splitChannel (const juce::AudioBuffer<float>& input, int channel, int startSample, int numSamples) noexcept;
    void sumBands (juce::AudioBuffer<float>& output, int channel, int startSample, int numSamples) noexcept;

    juce::AudioBuffer<float> bands[maxChannels];
    int numBandChannels = 0;
    int maximumBlockSize = 0;

    juce::IIRFilter lowPass1A[maxChannels], lowPass1B[maxChannels];
    juce::IIRFilter lowPass2A[maxChannels], lowPass2B[maxChannels];
    juce::IIRFilter lowPass3A[maxChannels], lowPass3B[maxChannels];
    juce::IIRFilter highPass1A[maxChannels], highPass1B[maxChannels];
    juce::IIRFilter highPass2A[maxChannels], highPass2B[maxChannels];
    juce::IIRFilter highPass3A[maxChannels], highPass3B[maxChannels];
    juce::IIRFilter allPass1[maxChannels];
    juce::IIRFilter allPass3[maxChannels];
};

} // namespace tavrel
