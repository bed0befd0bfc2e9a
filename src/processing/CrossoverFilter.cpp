/*
 * Splits each channel of a block into four band buffers and sums them back into the block. For
 * each channel, processBuffer runs two branches. The f2 low-pass pair plus the f3 all-pass, then
 * the f1 split, yields Low and Mid. The f2 high-pass pair plus the f1 all-pass, then the f3 split,
 * yields High and Air. Band buffers always start at their sample 0, whatever the block's
 * startSample, and recombine reads them back into the block's own region. Filter states persist in
 * per-channel arrays between blocks, so blocks of one stream must arrive in order.
 */
#include "processing/CrossoverFilter.h"

#include "processing/FilterDesign.h"

#include <algorithm>

namespace tavrel
{

namespace
{
    // splitBranch writes the upper band of a pair at lowerBand + 1, so Low/Mid and High/Air must
    // stay adjacent indices.
    enum Band { low = 0, mid = 1, high = 2, air = 3 };

    using FilterPair = juce::IIRFilter[CrossoverFilter::maxChannels];

    void run (juce::IIRFilter& filter, juce::AudioBuffer<float>& bands, int band, int numSamples) noexcept
    {
        filter.processSamples (bands.getWritePointer (band), numSamples);
    }

    // One branch of a channel's split into a band pair: the input through the branch's three
    // shaping filters into the lower band, copied into the upper band, then the lower band
    // through the pair's two low-pass sections and the upper band through its two high-pass.
    void splitBranch (const juce::AudioBuffer<float>& input, int channel, int startSample, int n,
                      juce::AudioBuffer<float>& out, int lowerBand, juce::IIRFilter* const (&filters)[7]) noexcept
    {
        // The lower band serves as scratch: the three shaping filters run on it in place before
        // the copy, so both bands of the pair share that prefix.
        out.copyFrom (lowerBand, 0, input, channel, startSample, n);

        for (int i = 0; i < 3; ++i)
            run (*filters[i], out, lowerBand, n);

        out.copyFrom (lowerBand + 1, 0, out, lowerBand, 0, n);
        run (*filters[3], out, lowerBand, n);
        run (*filters[4], out, lowerBand, n);
        run (*filters[5], out, lowerBand + 1, n);
        run (*filters[6], out, lowerBand + 1, n);
    }

    // Both sections of each pair get one identical Butterworth design; cascading the two gives the
    // fourth-order Linkwitz-Riley slope. A null allPass (the middle split) designs no all-pass.
    void designSplit (FilterPair& lowPassA, FilterPair& lowPassB, FilterPair& highPassA, FilterPair& highPassB,
                      FilterPair* allPass, double frequency, double sampleRate) noexcept
    {
        const auto lowPass = makeLowPassSection (sampleRate, frequency);
        const auto highPass = makeHighPassSection (sampleRate, frequency);
        setCoefficientsOfBoth (lowPassA, lowPass);
        setCoefficientsOfBoth (lowPassB, lowPass);
        setCoefficientsOfBoth (highPassA, highPass);
        setCoefficientsOfBoth (highPassB, highPass);

        if (allPass != nullptr)
            setCoefficientsOfBoth (*allPass, makeAllPassSection (sampleRate, frequency));
    }
}

void CrossoverFilter::prepareToPlay (double f1, double f2, double f3, double sampleRate, int maximumBlockSizeToUse)
{
    changeCrossoverFrequency (0, f1, sampleRate);
    changeCrossoverFrequency (1, f2, sampleRate);
    changeCrossoverFrequency (2, f3, sampleRate);
    reset();

    // numBandChannels goes back to 0 so that a recombine before the next processBuffer clears the
    // block instead of summing stale bands.
    maximumBlockSize = std::max (0, maximumBlockSizeToUse);
    numBandChannels = 0;

    for (auto& channelBands : bands)
        channelBands.setSize (numBands, maximumBlockSize);
}

// The outer splits carry an all-pass that compensates the opposite branch: the one at f1
// sits in the High and Air branch, the one at f3 in the Low and Mid branch.
void CrossoverFilter::changeCrossoverFrequency (int point, double frequency, double sampleRate) noexcept
{
    if (point == 0)
        designSplit (lowPass1A, lowPass1B, highPass1A, highPass1B, &allPass1, frequency, sampleRate);
    else if (point == 1)
        designSplit (lowPass2A, lowPass2B, highPass2A, highPass2B, nullptr, frequency, sampleRate);
    else
        designSplit (lowPass3A, lowPass3B, highPass3A, highPass3B, &allPass3, frequency, sampleRate);
}

void CrossoverFilter::reset() noexcept
{
    // A member-pointer table over all fourteen filter arrays; with the channel loop outside, every
    // filter of channel 0 is cleared before any of channel 1.
    static constexpr FilterPair CrossoverFilter::*allFilters[] = {
        &CrossoverFilter::lowPass1A, &CrossoverFilter::lowPass1B, &CrossoverFilter::lowPass2A,
        &CrossoverFilter::lowPass2B, &CrossoverFilter::lowPass3A, &CrossoverFilter::lowPass3B,
        &CrossoverFilter::highPass1A, &CrossoverFilter::highPass1B, &CrossoverFilter::highPass2A,
        &CrossoverFilter::highPass2B, &CrossoverFilter::highPass3A, &CrossoverFilter::highPass3B,
        &CrossoverFilter::allPass1, &CrossoverFilter::allPass3
    };

    for (int channel = 0; channel < maxChannels; ++channel)
        for (auto filters : allFilters)
            (this->*filters)[channel].reset();
}

void CrossoverFilter::processBuffer (const juce::AudioSourceChannelInfo& bufferToFill) noexcept
{
    const auto& input = *bufferToFill.buffer;
    // Example: a 1024-sample block with maximumBlockSize 512 is split over its first 512 samples
    // only; a negative count splits nothing.
    const int numSamples = std::clamp (bufferToFill.numSamples, 0, maximumBlockSize);

    // Within the prepared size setSize only moves the channel pointers: no allocation.
    for (auto& channelBands : bands)
        channelBands.setSize (numBands, numSamples, false, false, true);

    // With a mono input only bands[0] is written and this becomes 1; inputs beyond two channels
    // are never split.
    numBandChannels = std::min (input.getNumChannels(), maxChannels);

    for (int channel = 0; channel < numBandChannels; ++channel)
        splitChannel (input, channel, bufferToFill.startSample, numSamples);
}

void CrossoverFilter::splitChannel (const juce::AudioBuffer<float>& input, int c, int startSample, int n) noexcept
{
    // Order follows splitBranch: three shaping filters, then the two sections making the lower
    // band, then the two making the upper band.
    juce::IIRFilter* const lowAndMid[] = { &lowPass2A[c], &lowPass2B[c], &allPass3[c],
                                           &lowPass1A[c], &lowPass1B[c], &highPass1A[c], &highPass1B[c] };
    juce::IIRFilter* const highAndAir[] = { &highPass2A[c], &highPass2B[c], &allPass1[c],
                                            &lowPass3A[c], &lowPass3B[c], &highPass3A[c], &highPass3B[c] };

    splitBranch (input, c, startSample, n, bands[c], low, lowAndMid);
    splitBranch (input, c, startSample, n, bands[c], high, highAndAir);
}

void CrossoverFilter::recombine (const juce::AudioSourceChannelInfo& bufferToFill) noexcept
{
    auto& output = *bufferToFill.buffer;
    const int numSamples = std::max (0, bufferToFill.numSamples);
    // bands[0] holds the length the last processBuffer set. Example: split over 512, recombined
    // with 1024 gives numSplit 512, and samples 512 to 1023 of each channel are cleared below.
    const int numSplit = std::min ({ numSamples, maximumBlockSize, bands[0].getNumSamples() });

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
    {
        // Channels the last split did not write, such as a third output channel, are cleared over
        // the whole block.
        const int numSummed = channel < numBandChannels ? numSplit : 0;

        if (numSummed > 0)
            sumBands (output, channel, bufferToFill.startSample, numSummed);

        if (numSamples > numSummed)
            output.clear (channel, bufferToFill.startSample + numSummed, numSamples - numSummed);
    }
}

void CrossoverFilter::sumBands (juce::AudioBuffer<float>& output, int c, int startSample, int n) noexcept
{
    // The low band is copied first and the others added, so the block is overwritten and none of
    // the unsplit input remains.
    output.copyFrom (c, startSample, bands[c], low, 0, n);

    for (int band = mid; band < numBands; ++band)
        output.addFrom (c, startSample, bands[c], band, 0, n);
}

} // namespace tavrel
